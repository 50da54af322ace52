// Global transforms of animated nodes through the classic evaluator (two
// layers: an additive one and an override one with an animated weight),
// next to a bare loop evaluating the same curves with the engine and
// composing with Imath; then BakeLayers of the scene next to the same bare
// loop storing the blended values of every frame in std::vector. Processor
// time, not wall time: the ratios stay meaningful on a busy machine. Run by
// hand:
//   anim_stack_bench [nodes] [keys] [frames] [bake: 1 or 0]
#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrix.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "bench_timer.h"
#include "objects/manager.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
const OzmLongLong kFrame = OzmTime::kTicksPerSecond / 30;

void AnimateProperty(OzmAnimLayer* layer, OzmProperty& property, int keys, float scale,
                     std::vector<OzmAnimCurve*>& curves)
{
    OzmAnimCurveNode* node = layer->CreateCurveNode(property);
    for (int c = 0; c < 3; ++c)
    {
        OzmAnimCurve* curve = node->CreateCurve(node->GetName(), c);
        curve->ResizeKeyBuffer(keys);
        curve->KeyModifyBegin();
        for (int k = 0; k < keys; ++k)
        {
            int index = curve->KeyAdd(OzmTime(k * kFrame));
            curve->KeySetValue(index, scale * float((k * 7 + c * 3) % 11) / 11.0f);
        }
        curve->KeyModifyEnd();
        curves.push_back(curve);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    const int nodes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int keys = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 1000;
    const bool bake = argc > 4 ? std::atoi(argv[4]) != 0 : true;
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    OzmAnimStack* stack = OzmAnimStack::Create(scene, "take");
    scene->ConnectSrcObject(stack);
    OzmAnimLayer* layers[2] = {OzmAnimLayer::Create(scene, "additive"), OzmAnimLayer::Create(scene, "override")};
    for (OzmAnimLayer* layer : layers) stack->AddMember(layer);
    OzmEnum override = OzmAnimLayer::eBlendOverride;
    layers[1]->BlendMode.Set(&override, eOzmEnum);
    std::vector<OzmAnimCurve*> weightCurves;
    {
        OzmAnimCurveNode* weight = layers[1]->CreateCurveNode(layers[1]->Weight);
        OzmAnimCurve* curve = weight->CreateCurve(weight->GetName(), 0);
        curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 0.0f);
        curve->KeySetValue(curve->KeyAdd(OzmTime(keys * kFrame)), 100.0f);
        weightCurves.push_back(curve);
    }

    // Chains of depth 10 under the root; 9 curves per node and layer.
    std::vector<OzmNode*> all;
    std::vector<OzmAnimCurve*> curves;  // per node: layer 0 T R S, layer 1 T R S
    for (int i = 0; i < nodes; ++i)
    {
        OzmNode* node = OzmNode::Create(scene, "n");
        OzmNode* parent = i % 10 == 0 ? scene->GetRootNode() : all.back();
        parent->AddChild(node);
        all.push_back(node);
        for (int l = 0; l < 2; ++l)
        {
            AnimateProperty(layers[l], node->LclTranslation, keys, 1.0f, curves);
            AnimateProperty(layers[l], node->LclRotation, keys, 90.0f, curves);
            AnimateProperty(layers[l], node->LclScaling, keys, 1.0f, curves);
        }
    }
    OzmAnimEvaluator* evaluator = scene->GetAnimationEvaluator();

    double sink = 0;
    const OzmBenchRun run{.ops = double(nodes) * frames, .unit = "node-frame", .processTime = true};
    // The bare loop: the same curves, blended by hand, composed with Imath
    // (or, for the bake, stored).
    auto blend = [&](size_t n, const OzmTime& time, double w, double v[3][3]) {
        OzmAnimCurve* const* c = &curves[n * 18];
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < 3; ++k)
            {
                const double a = c[p * 3 + k]->Evaluate(time), b = c[9 + p * 3 + k]->Evaluate(time);
                v[p][k] = p == 2 ? b * w + a * (1 - w) : w * b;
            }
    };
    std::vector<Imath::M44d> globals(all.size());
    OzmBenchCompare(
        OzmBenchLabel("evaluator, %d nodes, %d keys, %d frames", nodes, keys, frames), run,
        [&] {
            for (int f = 0; f < frames; ++f)
                for (OzmNode* node : all) sink += evaluator->GetNodeGlobalTransform(node, OzmTime(f * kFrame))[3][0];
        },
        "bare loop with Imath",
        [&] {
            for (int f = 0; f < frames; ++f)
            {
                const OzmTime time(f * kFrame);
                const double w = weightCurves[0]->Evaluate(time) / 100.0;
                for (size_t n = 0; n < all.size(); ++n)
                {
                    double v[3][3];
                    blend(n, time, w, v);
                    Imath::M44d m;
                    m.setEulerAngles(Imath::V3d(v[1][0], v[1][1], v[1][2]) * (M_PI / 180.0));
                    m.scale(Imath::V3d(v[2][0], v[2][1], v[2][2]));
                    m[3][0] = v[0][0];
                    m[3][1] = v[0][1];
                    m[3][2] = v[0][2];
                    globals[n] = n % 10 == 0 ? m : m * globals[n - 1];
                    sink += globals[n][3][0];
                }
            }
        });

    if (bake)
    {
        bool baked = false;
        std::vector<float> stored;
        OzmBenchCompare(
            OzmBenchLabel("BakeLayers, %d samples", frames), run,
            [&] { baked = stack->BakeLayers(evaluator, OzmTime(0), OzmTime((frames - 1) * kFrame), OzmTime(kFrame)); },
            "bare loop into std::vector",
            [&] {
                stored.clear();
                for (int f = 0; f < frames; ++f)
                {
                    const OzmTime time(f * kFrame);
                    const double w = weightCurves[0]->Evaluate(time) / 100.0;
                    for (size_t n = 0; n < all.size(); ++n)
                    {
                        double v[3][3];
                        blend(n, time, w, v);
                        for (int p = 0; p < 3; ++p)
                            for (int k = 0; k < 3; ++k) stored.push_back(float(v[p][k]));
                    }
                }
                sink += stored.back();
            });
        if (!baked) std::printf("BakeLayers failed\n");
    }
    manager->Destroy();
    return sink == 0.123 ? 1 : 0;
}
