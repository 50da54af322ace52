// Times the global transforms of every node of a 100,000-node hierarchy
// (5,000 chains of depth 20 under one root; every node translated, rotated,
// scaled (uniformly, so that every inherit type composes as a plain matrix
// product) and with rotation and scaling pivots) through the evaluator: the
// first evaluation (records made), an evaluation after a time change
// (records reused) and a cached one, beside a bare loop composing the same
// matrices with Imath and a loop reading stored matrices, and the cost of
// writing as much fresh memory as the first evaluation's records take.
// Run by hand.
#include <malloc.h>

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrix.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "objects/manager.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kDepth = 20;

// Live bytes taken through the allocation hooks.
long long gLiveBytes = 0;
void* CountMalloc(size_t size)
{
    void* block = std::malloc(size);
    gLiveBytes += (long long)malloc_usable_size(block);
    return block;
}
void* CountCalloc(size_t count, size_t size)
{
    void* block = std::calloc(count, size);
    gLiveBytes += (long long)malloc_usable_size(block);
    return block;
}
void* CountRealloc(void* block, size_t size)
{
    gLiveBytes -= (long long)malloc_usable_size(block);
    block = std::realloc(block, size);
    gLiveBytes += (long long)malloc_usable_size(block);
    return block;
}
void CountFree(void* block)
{
    gLiveBytes -= (long long)malloc_usable_size(block);
    std::free(block);
}

struct Values
{
    double t[3], r[3], s[3], rp[3], sp[3];
};

Values ValuesOf(int i)
{
    const double a = double(i % 97) * 0.01;
    const double s = 1 + a * 0.1;
    return {{1 + a, 2 - a, 0.5}, {10 + a, 20, 30 - a}, {s, s, s}, {0.5, a, 0}, {0, 0.25, a}};
}

template <class F>
double Seconds(F&& body)
{
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double gSink = 0;

void Run(int kChains)
{
    const int kNodes = kChains * kDepth;
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    std::vector<OzmNode*> nodes;
    std::vector<int> parents;  // index into nodes, -1 for a chain's head
    nodes.reserve(kNodes);
    parents.reserve(kNodes);
    const long long beforeNodes = gLiveBytes;
    for (int c = 0; c < kChains; ++c)
        for (int d = 0; d < kDepth; ++d)
        {
            const int i = int(nodes.size());
            OzmNode* node = OzmNode::Create(manager, "n");
            scene->AddNode(node);
            const int parent = d == 0 ? -1 : i - 1;
            (parent < 0 ? scene->GetRootNode() : nodes[size_t(parent)])->AddChild(node);
            const Values v = ValuesOf(i);
            const OzmDouble3 t(v.t[0], v.t[1], v.t[2]), r(v.r[0], v.r[1], v.r[2]), s(v.s[0], v.s[1], v.s[2]);
            node->LclTranslation.Set(&t, eOzmDouble3);
            node->LclRotation.Set(&r, eOzmDouble3);
            node->LclScaling.Set(&s, eOzmDouble3);
            node->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(v.rp[0], v.rp[1], v.rp[2], 1));
            node->SetScalingPivot(OzmNode::eSourcePivot, OzmVector4(v.sp[0], v.sp[1], v.sp[2], 1));
            nodes.push_back(node);
            parents.push_back(parent);
        }
    const long long nodeBytes = gLiveBytes - beforeNodes;
    OzmAnimEvaluator* evaluator = scene->GetAnimationEvaluator();

    // The bare loop: local = scaling pivot and scaling, rotation pivot and
    // rotation, translation (row vectors, so left to right), global = local
    // times the parent's global.
    std::vector<Imath::M44d> bare(kNodes);
    const double bareSeconds = Seconds([&] {
        for (int i = 0; i < kNodes; ++i)
        {
            const Values v = ValuesOf(i);
            const Imath::V3d sp(v.sp[0], v.sp[1], v.sp[2]), rp(v.rp[0], v.rp[1], v.rp[2]);
            Imath::M44d m;
            m.setTranslation(-sp);
            Imath::M44d step;
            step.setScale(Imath::V3d(v.s[0], v.s[1], v.s[2]));
            m *= step;
            step.setTranslation(sp - rp);
            m *= step;
            const double k = M_PI / 180.0;
            m *= Imath::Eulerd(v.r[0] * k, v.r[1] * k, v.r[2] * k, Imath::Eulerd::XYZ).toMatrix44();
            step.setTranslation(rp + Imath::V3d(v.t[0], v.t[1], v.t[2]));
            m *= step;
            bare[size_t(i)] = parents[size_t(i)] < 0 ? m : m * bare[size_t(parents[size_t(i)])];
        }
    });
    for (const Imath::M44d& m : bare) gSink += m[3][0];

    const long long beforeEvaluation = gLiveBytes;
    const double firstSeconds = Seconds([&] {
        for (OzmNode* node : nodes) gSink += node->EvaluateGlobalTransform()[3][0];
    });
    const long long recordBytes = gLiveBytes - beforeEvaluation;
    // The floor under a first evaluation: the records' memory is new to the
    // process, and writing as many fresh bytes costs this much alone.
    const size_t freshBytes = size_t(kNodes) * sizeof(OzmNodeEvaluationRecord);
    const double freshSeconds = Seconds([&] {
        char* fresh = static_cast<char*>(std::malloc(freshBytes));
        std::memset(fresh, 1, freshBytes);
        gSink += fresh[freshBytes / 2];
        std::free(fresh);
    });
    // Same check as above: the two agree on a deep node.
    const OzmAMatrix& deep = nodes[kDepth - 1]->EvaluateGlobalTransform();
    const Imath::M44d& deepBare = bare[kDepth - 1];
    double difference = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) difference = std::max(difference, std::fabs(deep[r][c] - deepBare[r][c]));

    const double timeChangeSeconds = Seconds([&] {
        const OzmTime time(OzmTime::kTicksPerSecond);
        for (OzmNode* node : nodes) gSink += evaluator->GetNodeGlobalTransform(node, time)[3][0];
    });
    // Back to the static time, evaluated once, then cached.
    for (OzmNode* node : nodes) gSink += node->EvaluateGlobalTransform()[3][0];
    constexpr int kRounds = 20;
    const double cachedSeconds = Seconds([&] {
                                     for (int round = 0; round < kRounds; ++round)
                                         for (OzmNode* node : nodes) gSink += node->EvaluateGlobalTransform()[3][0];
                                 }) /
                                 kRounds;
    const double cachedEvaluatorSeconds = Seconds([&] {
                                              for (int round = 0; round < kRounds; ++round)
                                                  for (OzmNode* node : nodes)
                                                      gSink += evaluator->GetNodeGlobalTransform(node)[3][0];
                                          }) /
                                          kRounds;
    std::vector<OzmAMatrix> stored(kNodes);
    for (int i = 0; i < kNodes; ++i) stored[size_t(i)] = nodes[size_t(i)]->EvaluateGlobalTransform();
    const double storedSeconds = Seconds([&] {
                                     for (int round = 0; round < kRounds; ++round)
                                         for (const OzmAMatrix& m : stored) gSink += m[3][0];
                                 }) /
                                 kRounds;
    // The same cached matrices read through each node's record pointer,
    // without any check: the memory walk a cached query cannot avoid.
    const double storedInNodeSeconds = Seconds([&] {
                                           for (int round = 0; round < kRounds; ++round)
                                               for (OzmNode* node : nodes)
                                                   gSink += node->GetPivotData().mEvalRecord->mGlobalTransform[3][0];
                                       }) /
                                       kRounds;

    const double perNode = 1e9 / kNodes;
    std::printf("nodes %d (depth %d); evaluated and bare results differ by at most %.3g\n", kNodes, kDepth, difference);
    std::printf("%-44s %10.1f ns/node\n", "bare Imath composition", bareSeconds * perNode);
    std::printf("%-44s %10.1f ns/node  %.2fx bare\n", "first evaluation (records made)", firstSeconds * perNode,
                firstSeconds / bareSeconds);
    std::printf("%-44s %10.1f ns/node  %.2fx bare\n", "writing fresh memory the size of the records",
                freshSeconds * perNode, freshSeconds / bareSeconds);
    std::printf("%-44s %10.1f ns/node  %.2fx bare\n", "evaluation after a time change", timeChangeSeconds * perNode,
                timeChangeSeconds / bareSeconds);
    std::printf("%-44s %10.1f ns/node\n", "reading stored matrices from an array", storedSeconds * perNode);
    std::printf("%-44s %10.1f ns/node\n", "reading the stored matrix via each node", storedInNodeSeconds * perNode);
    std::printf("%-44s %10.1f ns/node  %.2fx array, %.2fx via node\n", "cached, through the node",
                cachedSeconds * perNode, cachedSeconds / storedSeconds, cachedSeconds / storedInNodeSeconds);
    std::printf("%-44s %10.1f ns/node  %.2fx array, %.2fx via node\n", "cached, through the evaluator",
                cachedEvaluatorSeconds * perNode, cachedEvaluatorSeconds / storedSeconds,
                cachedEvaluatorSeconds / storedInNodeSeconds);
    std::printf("memory: node with its properties and pivot records %.0f bytes, evaluation record %.0f bytes "
                "(record %zu, index %.0f)\n",
                double(nodeBytes) / kNodes, double(recordBytes) / kNodes, sizeof(OzmNodeEvaluationRecord),
                double(evaluator->GetEvaluationState()->GetNodeMemoryUsage()) / kNodes -
                    double(sizeof(OzmNodeEvaluationRecord)));
    manager->Destroy();
}
}  // namespace

int main()
{
    OzmSetMemoryHooks(OzmMemoryHooks{CountFree, CountMalloc, CountCalloc, CountRealloc});
    // The full hierarchy, then one small enough to stay in the caches.
    Run(5000);
    std::printf("\n");
    Run(100);
    std::printf("(sink %g)\n", gSink);
    return 0;
}
