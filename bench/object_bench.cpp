// Many objects with properties: creating them, making them members of one
// collection, and destroying them first to last and last to first, each
// beside the same work on plain structs in a std::vector; then nodes (the
// scene graph's most common object, 71 properties each) made on their own
// and in a scene, beside plain structs of a node's size with a name.
// Per-object times should stay flat from 10,000 to 100,000 objects.
// Allocations and peak memory count every block and live byte, the SDK's
// (through the hooks) and the standard library's (through operator new)
// alike. "nodes" as the first argument runs the node phases alone, for the
// node counts that follow (for a profiler: CreateNodes and CreateSceneNodes
// are kept out of line).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "bench_timer.h"
#include "objects/collection.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
long long sLive = 0;
long long sPeak = 0;
long long sBlocks = 0;

void* Track(void* block)
{
    if (!block) return nullptr;
    ++sBlocks;
    sLive += (long long)malloc_usable_size(block);
    if (sLive > sPeak) sPeak = sLive;
    return block;
}
void Untrack(void* block)
{
    if (block) sLive -= (long long)malloc_usable_size(block);
}
void* HookMalloc(size_t size)
{
    return Track(std::malloc(size));
}
void* HookCalloc(size_t count, size_t size)
{
    return Track(std::calloc(count, size));
}
void* HookRealloc(void* block, size_t size)
{
    const long long before = block ? (long long)malloc_usable_size(block) : 0;
    void* grown = std::realloc(block, size);
    if (!grown) return nullptr;  // the old block stays as it was
    sLive -= before;
    return Track(grown);
}
void HookFree(void* block)
{
    Untrack(block);
    std::free(block);
}

long long Blocks()
{
    return sBlocks;
}

// The bytes a phase held at its peak above what was live when it began.
class PeakBytes
{
public:
    PeakBytes()
    {
        OzmBenchUntimed untimed;
        mBaseline = sLive;
        sPeak = sLive;
    }
    ~PeakBytes()
    {
        OzmBenchUntimed untimed;
        *mOut = sPeak - mBaseline;
    }
    void Into(long long* out) { mOut = out; }

private:
    long long mBaseline;
    long long* mOut = nullptr;
};

// One phase of ours beside the same phase of the plain structs, with the
// blocks per item (the benchmark's own count, standard library included)
// and each one's peak bytes per item.
template <class F, class G>
void Phase(const char* label, int items, F&& ours, G&& plain)
{
    long long ourPeak = 0, plainPeak = 0;
    const OzmBenchPair pair = OzmBenchCompare(
        label, {.ops = double(items), .unit = "item", .allocations = &Blocks},
        [&] {
            PeakBytes peak;
            peak.Into(&ourPeak);
            ours();
        },
        "plain structs",
        [&] {
            PeakBytes peak;
            peak.Into(&plainPeak);
            plain();
        });
    std::printf("  (peak bytes/item %.1f; plain structs %.1f peak bytes/item, %.3f allocations/item)\n",
                double(ourPeak) / items, double(plainPeak) / items, pair.peer.AllocationsPerOp());
}

struct Plain
{
    std::string mName;
    double mWeight = 0;
    int mCount = 0;
    std::vector<Plain*> mMembers;
    Plain* mContainer = nullptr;
    size_t mSlot = 0;  // where the container lists it
};

// Both shapes through the same phases: creation with a name and two
// numbers, membership of one collection (a member list for the plain
// structs), destruction in the given order.
void Run(OzmManager* manager, int count, bool lastFirst)
{
    std::vector<OzmObject*> objects(size_t(count), nullptr);
    OzmCollection* collection = OzmCollection::Create(manager, "collection");
    std::vector<Plain*> plains(size_t(count), nullptr);
    Plain container;
    Phase(
        "create with 2 properties", count,
        [&] {
            for (int i = 0; i < count; ++i)
            {
                OzmObject* object = OzmObject::Create(manager, "object");
                OzmProperty weight = OzmProperty::Create(object->RootProperty, OzmDoubleDT, "Weight");
                double value = i;
                weight.Set(&value, eOzmDouble);
                OzmProperty number = OzmProperty::Create(object->RootProperty, OzmIntDT, "Count");
                number.Set(&i, eOzmInt);
                objects[size_t(i)] = object;
            }
        },
        [&] {
            for (int i = 0; i < count; ++i)
            {
                Plain* plain = new Plain;
                plain->mName = "object";
                plain->mWeight = i;
                plain->mCount = i;
                plains[size_t(i)] = plain;
            }
        });
    Phase(
        "add to a collection", count,
        [&] {
            for (OzmObject* object : objects) collection->AddMember(object);
        },
        [&] {
            for (Plain* plain : plains)
            {
                plain->mSlot = container.mMembers.size();
                container.mMembers.push_back(plain);
                plain->mContainer = &container;
            }
        });
    Phase(
        lastFirst ? "destroy last to first" : "destroy first to last", count,
        [&] {
            if (lastFirst)
                for (int i = count - 1; i >= 0; --i) objects[size_t(i)]->Destroy();
            else
                for (OzmObject* object : objects) object->Destroy();
        },
        [&] {
            // Each leaves its container by moving the last member into its
            // slot (the order of the members is not kept).
            std::vector<Plain*>& members = container.mMembers;
            for (int n = 0; n < count; ++n)
            {
                Plain* plain = plains[size_t(lastFirst ? count - 1 - n : n)];
                members[plain->mSlot] = members.back();
                members[plain->mSlot]->mSlot = plain->mSlot;
                members.pop_back();
                delete plain;
            }
        });
    collection->Destroy();
}
__attribute__((noinline)) void CreateNodes(OzmManager* manager, std::vector<OzmNode*>& nodes)
{
    for (OzmNode*& node : nodes) node = OzmNode::Create(manager, "node");
}

__attribute__((noinline)) void CreateSceneNodes(OzmScene* scene, std::vector<OzmNode*>& nodes)
{
    for (OzmNode*& node : nodes) node = OzmNode::Create(scene, "node");
}

// As much memory as a node, written, with a name.
struct PlainNode
{
    std::string mName;
    unsigned char mBytes[sizeof(OzmNode)] = {};
};

// Nodes on their own, then in a scene (as a reader makes them), each batch
// destroyed again; two are made first so that the class's defaults and its
// record of what DefineProperties binds exist.
void RunNodes(OzmManager* manager, int count)
{
    std::vector<OzmNode*> nodes(size_t(count), nullptr);
    std::vector<PlainNode*> plains(size_t(count), nullptr);
    OzmNode* first = OzmNode::Create(manager, "first");
    OzmNode* second = OzmNode::Create(manager, "second");
    auto makePlains = [&] {
        for (PlainNode*& plain : plains)
        {
            plain = new PlainNode;
            plain->mName = "node";
        }
    };
    auto deletePlains = [&] {
        for (PlainNode* plain : plains) delete plain;
    };
    Phase(
        "create nodes", count, [&] { CreateNodes(manager, nodes); }, makePlains);
    Phase(
        "destroy nodes", count,
        [&] {
            for (OzmNode* node : nodes) node->Destroy();
        },
        deletePlains);
    OzmScene* scene = OzmScene::Create(manager, "scene");
    Phase(
        "create nodes in a scene", count, [&] { CreateSceneNodes(scene, nodes); }, makePlains);
    Phase(
        "destroy the scene's nodes", count,
        [&] {
            for (OzmNode* node : nodes) node->Destroy();
        },
        deletePlains);
    scene->Destroy();
    second->Destroy();
    first->Destroy();
}
}  // namespace

void* operator new(size_t size)
{
    void* block = Track(std::malloc(size ? size : 1));
    if (!block) throw std::bad_alloc();
    return block;
}
void operator delete(void* block) noexcept
{
    HookFree(block);
}
void operator delete(void* block, size_t) noexcept
{
    HookFree(block);
}

int main(int argc, char** argv)
{
    OzmSetMemoryHooks({&HookFree, &HookMalloc, &HookCalloc, &HookRealloc});
    OzmManager* manager = OzmManager::Create();
    const bool nodesOnly = argc > 1 && std::string(argv[1]) == "nodes";
    std::vector<int> nodeCounts;
    for (int i = 2; i < argc; ++i) nodeCounts.push_back(std::atoi(argv[i]));
    if (nodeCounts.empty()) nodeCounts = {10000, 100000};
    for (int count : nodeCounts)
    {
        std::printf("-- %d nodes\n", count);
        RunNodes(manager, count);
    }
    for (int count : {10000, 100000})
        for (bool lastFirst : {false, true})
        {
            if (nodesOnly) break;
            std::printf("-- %d objects, destroyed %s\n", count, lastFirst ? "last to first" : "first to last");
            Run(manager, count, lastFirst);
        }
    manager->Destroy();
    OzmResetMemoryHooks();
    return 0;
}
