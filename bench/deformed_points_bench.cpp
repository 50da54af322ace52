// Control points deformed at a time: a mesh of 200,000 points with one
// blend-shape channel at 50 % and a linear skin of 64 clusters, 4 weights a
// point, followed by the box of the result. Ours binds the evaluator once
// and applies blend shapes and skin per call, and, as a second row, asks
// the node for its global box at the time (which binds an evaluator per
// call); the peer is the same blend, skinning and box as a bare loop over
// the same arrays. The numpy peer (PyPI) runs in deformed_points_bench.py,
// which takes our figures from --points.
//
// The scene is built the same way as deformed_points_bench.py builds its
// arrays, so both deform the same points.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/control_point_evaluator.h"
#include "bench_timer.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kPoints = 200000;
constexpr int kBones = 64;
constexpr int kInfluences = 4;

OzmVector4 Point(int i)
{
    return OzmVector4(10.0 * std::sin(i * 0.001), 10.0 * std::cos(i * 0.0013), (i % 1000) * 0.01, 1.0);
}

OzmVector4 Target(int i)
{
    const OzmVector4 p = Point(i);
    return OzmVector4(p[0] + 0.5, p[1] + std::sin(double(i)), p[2], 1.0);
}

// Influence j of point i: its bone and weight (the four weights sum to 1).
int BoneOf(int i, int j)
{
    return (i + 16 * j) % kBones;
}
double WeightOf(int j)
{
    return (j + 1) / 10.0;
}

struct Scene
{
    Scene()
    {
        manager = OzmManager::Create();
        scene = OzmScene::Create(manager, "scene");
        OzmAnimStack* stack = OzmAnimStack::Create(scene, "take");
        layer = OzmAnimLayer::Create(scene, "base");
        stack->AddMember(layer);
        node = OzmNode::Create(scene, "body");
        scene->GetRootNode()->AddChild(node);
        mesh = OzmMesh::Create(scene, "mesh");
        mesh->InitControlPoints(kPoints);
        for (int i = 0; i < kPoints; ++i) mesh->SetControlPointAt(Point(i), i);
        node->AddNodeAttribute(mesh);

        OzmBlendShape* blend = OzmBlendShape::Create(scene, "blend");
        mesh->AddDeformer(blend);
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, "channel");
        blend->AddBlendShapeChannel(channel);
        OzmShape* shape = OzmShape::Create(scene, "target");
        shape->InitControlPoints(kPoints);
        for (int i = 0; i < kPoints; ++i) shape->SetControlPointAt(Target(i), i);
        channel->AddTargetShape(shape, 100.0);
        OzmAnimCurve* curve = mesh->GetShapeChannel(0, 0, layer, true);
        curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 50.0f);

        OzmSkin* skin = OzmSkin::Create(scene, "skin");
        skin->SetSkinningType(OzmSkin::eLinear);
        mesh->AddDeformer(skin);
        for (int k = 0; k < kBones; ++k)
        {
            OzmNode* bone = OzmNode::Create(scene, ("bone" + std::to_string(k)).c_str());
            scene->GetRootNode()->AddChild(bone);
            OzmDouble3 t(0.1 * k, 0.0, 0.0), r(0.0, 0.0, 2.0 * k);
            bone->LclTranslation.Set(&t, eOzmDouble3);
            bone->LclRotation.Set(&r, eOzmDouble3);
            OzmCluster* cluster = OzmCluster::Create(scene, "cluster");
            cluster->SetLink(bone);
            cluster->SetLinkMode(OzmCluster::eNormalize);
            clusters.push_back(cluster);
            skin->AddCluster(cluster);
        }
        for (int i = 0; i < kPoints; ++i)
            for (int j = 0; j < kInfluences; ++j) clusters[size_t(BoneOf(i, j))]->AddControlPointIndex(i, WeightOf(j));
        for (int k = 0; k < kBones; ++k)
            bones.push_back(clusters[size_t(k)]->GetLink()->EvaluateGlobalTransform(OzmTime(0)));
    }
    ~Scene() { manager->Destroy(); }

    OzmManager* manager;
    OzmScene* scene;
    OzmAnimLayer* layer;
    OzmNode* node;
    OzmMesh* mesh;
    std::vector<OzmCluster*> clusters;
    std::vector<OzmAMatrix> bones;
};

struct Box
{
    double min[3], max[3];
};

Box BoxOf(const OzmVector4* points, int count)
{
    Box box{{1e308, 1e308, 1e308}, {-1e308, -1e308, -1e308}};
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
        {
            box.min[c] = std::fmin(box.min[c], points[i][c]);
            box.max[c] = std::fmax(box.max[c], points[i][c]);
        }
    return box;
}

// The same deformation written directly over plain arrays: blend, then the
// weighted sum of the bone transforms per point.
Box BareLoop(const Scene& s, const std::vector<double>& base, const std::vector<double>& target,
             const std::vector<int>& bones, const std::vector<double>& weights, std::vector<double>& out)
{
    Box box{{1e308, 1e308, 1e308}, {-1e308, -1e308, -1e308}};
    for (int i = 0; i < kPoints; ++i)
    {
        double p[3];
        for (int c = 0; c < 3; ++c) p[c] = base[3 * i + c] + (target[3 * i + c] - base[3 * i + c]) * 0.5;
        double q[3] = {0.0, 0.0, 0.0};
        for (int j = 0; j < kInfluences; ++j)
        {
            const OzmAMatrix& m = s.bones[size_t(bones[size_t(kInfluences * i + j)])];
            const double w = weights[size_t(kInfluences * i + j)];
            for (int c = 0; c < 3; ++c) q[c] += w * (p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c]);
        }
        for (int c = 0; c < 3; ++c)
        {
            out[size_t(3 * i + c)] = q[c];
            box.min[c] = std::fmin(box.min[c], q[c]);
            box.max[c] = std::fmax(box.max[c], q[c]);
        }
    }
    return box;
}
}  // namespace

int main(int argc, char** argv)
{
    Scene s;
    OzmControlPointEvaluator evaluator;
    if (!evaluator.Bind(s.node, s.mesh))
    {
        std::fprintf(stderr, "the evaluator did not bind\n");
        return 1;
    }
    std::vector<OzmVector4> points(kPoints);
    const OzmVector4* source = s.mesh->GetControlPoints();
    Box ours{};
    auto deform = [&] {
        std::memcpy(static_cast<void*>(points.data()), source, sizeof(OzmVector4) * kPoints);
        evaluator.ApplyBlendShapes(points.data(), OzmTime(0));
        evaluator.ApplySkin(points.data(), OzmTime(0));
        ours = BoxOf(points.data(), kPoints);
    };

    // The first call fills the connection look-up caches the later ones use.
    deform();
    if (argc > 1 && std::strcmp(argv[1], "--points") == 0)
    {
        const OzmBenchResult result = OzmBenchMeasure({.ops = kPoints, .repeats = 7}, deform);
        OzmVector4 low, high, centre;
        const OzmBenchResult box = OzmBenchMeasure({.ops = kPoints, .repeats = 7}, [&] {
            s.node->EvaluateGlobalBoundingBoxMinMaxCenter(low, high, centre, OzmTime(0));
        });
        std::printf("%.4f %.9g %.9g %.9g %.9g %.9g %.9g %.3g %.4f %.9g %.9g %.9g %.9g %.9g %.9g %.3g\n",
                    result.NsPerOp(), ours.min[0], ours.min[1], ours.min[2], ours.max[0], ours.max[1], ours.max[2],
                    result.allocations, box.NsPerOp(), low[0], low[1], low[2], high[0], high[1], high[2],
                    box.allocations);
        return 0;
    }

    std::vector<double> base(3 * kPoints), target(3 * kPoints), weights(kInfluences * kPoints), out(3 * kPoints);
    std::vector<int> bones(kInfluences * kPoints);
    for (int i = 0; i < kPoints; ++i)
    {
        const OzmVector4 p = Point(i), t = Target(i);
        for (int c = 0; c < 3; ++c)
        {
            base[size_t(3 * i + c)] = p[c];
            target[size_t(3 * i + c)] = t[c];
        }
        for (int j = 0; j < kInfluences; ++j)
        {
            bones[size_t(kInfluences * i + j)] = BoneOf(i, j);
            weights[size_t(kInfluences * i + j)] = WeightOf(j);
        }
    }
    Box bare{};
    std::printf("Deformed control points: %d points, 1 blend-shape channel, linear skin of %d clusters, %d weights a "
                "point, then their box\n",
                kPoints, kBones, kInfluences);
    OzmBenchCompare("blend shapes and skin (bound once)", {.ops = kPoints, .unit = "point", .repeats = 7}, deform,
                    "bare loop over plain arrays", [&] { bare = BareLoop(s, base, target, bones, weights, out); });
    OzmVector4 low, high, centre;
    OzmBenchCompare(
        "the node's global box at the time", {.ops = kPoints, .unit = "point", .repeats = 7},
        [&] { s.node->EvaluateGlobalBoundingBoxMinMaxCenter(low, high, centre, OzmTime(0)); },
        "bare loop over plain arrays", [&] { bare = BareLoop(s, base, target, bones, weights, out); });
    std::printf("  boxes: ours (%.6g %.6g %.6g)-(%.6g %.6g %.6g)   bare (%.6g %.6g %.6g)-(%.6g %.6g %.6g)\n",
                ours.min[0], ours.min[1], ours.min[2], ours.max[0], ours.max[1], ours.max[2], bare.min[0], bare.min[1],
                bare.min[2], bare.max[0], bare.max[1], bare.max[2]);
    return 0;
}
