// Times property value reads and writes through a three-deep chain of
// tables (class root, object, reference clone), then the same kind of work
// through property handles kept for many nodes (where a handle's check of
// its table counts), and counts the allocations each operation makes; run
// by hand to compare changes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/symbol_pool.h"
#include "bench_timer.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "scenegraph/node.h"

namespace {
double gSink = 0;

// Handles of 100,000 nodes: a kept handle of a dynamic property and the
// nodes' member properties, read and written in creation order.
void RunHandles()
{
    constexpr int kNodes = 100000;
    constexpr int kRounds = 20;
    const long long ops = (long long)kNodes * kRounds;
    OzmManager* manager = OzmManager::Create();
    std::vector<OzmNode*> nodes;
    std::vector<OzmProperty> weights;
    nodes.reserve(kNodes);
    weights.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        OzmNode* node = OzmNode::Create(manager, "node");
        OzmProperty weight = OzmProperty::Create(node, OzmDoubleDT, "Weight");
        double value = i;
        weight.Set(&value, eOzmDouble);
        nodes.push_back(node);
        weights.push_back(weight);
    }
    std::printf("-- %d nodes, sizeof(OzmProperty) = %zu\n", kNodes, sizeof(OzmProperty));

    OzmBenchTime(
        "handle: IsValid of a kept handle", 1,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const OzmProperty& weight : weights) gSink += weight.IsValid();
        },
        ops);
    OzmBenchTime(
        "handle: read a kept dynamic property", 1,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const OzmProperty& weight : weights) gSink += weight.GetDouble();
        },
        ops);
    OzmBenchTime(
        "handle: write a kept dynamic property", 1,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmProperty& weight : weights)
                {
                    double value = r;
                    weight.Set(&value, eOzmDouble);
                }
        },
        ops);
    OzmBenchTime(
        "handle: read a member property (LclTranslation)", 1,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes) gSink += node->LclTranslation.Get()[0];
        },
        ops);
    OzmBenchTime(
        "handle: read a member flag (Visibility animatable)", 1,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes) gSink += node->Visibility.GetFlag(OzmPropertyFlags::eAnimatable);
        },
        ops);
    OzmBenchTime(
        "handle: find a property by name and read it", 1,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes) gSink += node->RootProperty.Find("Weight").GetDouble();
        },
        ops);
    OzmBenchTime(
        "handle: walk the root's first ten children", 1,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes)
                {
                    OzmProperty child = node->RootProperty.GetChild();
                    for (int k = 0; k < 10 && child.IsValid(); ++k) child = child.GetSibling();
                    gSink += child.GetId();
                }
        },
        ops);
    weights.clear();
    manager->Destroy();
}
}  // namespace

// "handles" or "tables" runs only that half.
int main(int argc, char** argv)
{
    const char* only = argc > 1 ? argv[1] : "";
    if (std::strcmp(only, "tables") != 0) RunHandles();
    if (std::strcmp(only, "handles") == 0) return 0;
    OzmSymbolPool::Create();

    // A class with as many properties as a camera, a few of them compound.
    constexpr int kProperties = 400;
    OzmPropertyReference vector = OzmPropertyTable::CreateTypeTable("Vector3D", eOzmDouble3);
    OzmPropertyTable* root = new OzmPropertyTable();
    int ids[kProperties];
    char name[32];
    for (int i = 0; i < kProperties; ++i)
    {
        std::snprintf(name, sizeof(name), "Property %d", i);
        ids[i] = i % 8 == 0 ? root->AddProperty(0, name, vector.mTable) : root->AddProperty(0, name, eOzmDouble);
    }
    OzmPropertyTable* object = new OzmPropertyTable(root);
    OzmPropertyTable* clone = new OzmPropertyTable(object);
    // The object overrides every fourth property, the clone every tenth.
    for (int i = 0; i < kProperties; i += 4)
    {
        double v = i;
        object->SetValue(ids[i], &v, eOzmDouble, true);
    }
    for (int i = 0; i < kProperties; i += 10)
    {
        double v = -i;
        clone->SetValue(ids[i], &v, eOzmDouble, true);
    }

    constexpr long long kRounds = 5000;
    const long long reads = kRounds * kProperties;

    OzmBenchTime(
        "read double through the chain", 1,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; ++i)
                {
                    double value = 0;
                    clone->GetValue(ids[i])->Get(&value, eOzmDouble);
                    gSink += value;
                }
        },
        reads);

    OzmBenchTime(
        "read merged flags through the chain", 1,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; ++i) gSink += clone->GetMergedFlags(ids[i]);
        },
        reads);

    OzmBenchTime(
        "write over an existing override (equality check)", 1,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; i += 10)
                    for (int k = 0; k < 10; ++k)
                    {
                        double v = double(r % 7) + 1000;
                        clone->SetValue(ids[i], &v, eOzmDouble, true);
                    }
        },
        reads);

    OzmBenchTime(
        "write the inherited value (stays inherited)", 1,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 1; i < kProperties; ++i)
                {
                    if (i % 10 == 0) continue;
                    double v = i % 4 == 0 ? double(i) : 0.0;
                    clone->SetValue(ids[i], &v, eOzmDouble, true);
                }
        },
        reads);

    const long long toggles = 200000;
    OzmBenchTime(
        "override then revert (entry made and dropped)", 1,
        [&](int) {
            for (long long t = 0; t < toggles / 2; ++t)
            {
                int id = ids[1 + (t % 3)];
                double other = 5, inherited = 0;
                clone->SetValue(id, &other, eOzmDouble, true);
                clone->SetValue(id, &inherited, eOzmDouble, true);
            }
        },
        toggles);

    clone->BeginCreateOrFind();
    OzmBenchTime(
        "find by name with the bracket open", 1,
        [&](int) {
            for (long long r = 0; r < kRounds / 10; ++r)
                for (int i = 0; i < kProperties; ++i)
                {
                    std::snprintf(name, sizeof(name), "Property %d", i);
                    gSink += clone->FindChild(0, name, nullptr, true);
                }
        },
        reads / 10);
    clone->EndCreateOrFind();

    delete clone;
    delete object;
    delete root;
    OzmPropertyTable::RemoveProperty(vector);
    OzmSymbolPool::Destroy();
    std::printf("(checksum %g)\n", gSink);
    return 0;
}
