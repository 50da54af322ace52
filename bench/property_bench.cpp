// Times property value reads and writes through a three-deep chain of
// tables (class root, object, reference clone), then the same kind of work
// through property handles kept for many nodes (where a handle's check of
// its table counts), each beside plain C++ doing the same (a struct per
// node with its members, a kept pointer and a std::unordered_map of its
// dynamic values; per table a std::vector of values, set marks and flags
// that a lookup walks up the chain), and counts the allocations each
// operation makes; run by hand to compare changes.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/symbol_pool.h"
#include "bench_timer.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "scenegraph/node.h"

namespace {
// Results of the timed reads are added here and main prints the sum, which keeps the compiler from
// dropping loops whose results nobody uses.
double gSink = 0;

// A node the plain way.
struct PlainNode
{
    double mTranslation[3] = {0, 0, 0};
    bool mVisibilityAnimatable = true;
    std::unordered_map<std::string, double> mDynamic{};
    // mWeight points at a value inside this map. Its elements stay where they are when the map
    // grows, so the pointer holds until the entry or the node goes.
    double* mWeight = nullptr;     // kept, as a handle is
    std::vector<int> mChildren{};  // its properties in order
};

// A table the plain way: values set here, and the parent's otherwise.
struct PlainTable
{
    // Not owned: the parent has to outlive this table, and both need the same count because one id
    // indexes every table of the chain.
    const PlainTable* mParent = nullptr;
    std::vector<double> mValues{};
    std::vector<char> mSet{};
    std::vector<unsigned> mFlags{};

    // Starts with nothing set and all values and flags at zero.
    explicit PlainTable(int count, const PlainTable* parent = nullptr)
        : mParent(parent), mValues(size_t(count)), mSet(size_t(count)), mFlags(size_t(count))
    {}
    // The nearest table with the id set wins, and null means that none has it. The benchmark loops
    // read through the result unchecked, which holds because main marks every id as set in the
    // root.
    const double* Find(int id) const
    {
        for (const PlainTable* table = this; table; table = table->mParent)
            if (table->mSet[size_t(id)]) return &table->mValues[size_t(id)];
        return nullptr;
    }
    // Flags are joined from every table, so this walk always goes to the end of the chain, where
    // Find stops at the first hit.
    unsigned MergedFlags(int id) const
    {
        unsigned flags = 0;
        for (const PlainTable* table = this; table; table = table->mParent) flags |= table->mFlags[size_t(id)];
        return flags;
    }
    // The inherited value drops the override; an equal value changes nothing.
    void Set(int id, double value)
    {
        // The search starts at the parent, since this table's own override would otherwise hide
        // the inherited value. With 0 inherited, Set(1, 5) makes an override and Set(1, 0) then
        // clears its mark. The old 5 stays in mValues, but Find no longer looks at it.
        const double* inherited = mParent ? mParent->Find(id) : nullptr;
        if (inherited && *inherited == value)
            mSet[size_t(id)] = 0;
        else if (!mSet[size_t(id)] || mValues[size_t(id)] != value)
            mValues[size_t(id)] = value, mSet[size_t(id)] = 1;
    }
};

// Handles of 100,000 nodes: a kept handle of a dynamic property and the
// nodes' member properties, read and written in creation order.
void RunHandles()
{
    constexpr int kNodes = 100000;
    constexpr int kRounds = 20;
    // One call of a timed body does 20 rounds over 100,000 nodes, 2,000,000 operations. This count
    // has to follow the loops below, or the cost per operation comes out wrong.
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
    std::vector<PlainNode> plain(static_cast<size_t>(kNodes));
    // The plain nodes get twelve children, enough for a walk of ten steps that does not run out.
    // If the library's root property has no child, they get none either.
    const int childCount = nodes[0]->RootProperty.GetChild().IsValid() ? 12 : 0;
    for (int i = 0; i < kNodes; ++i)
    {
        PlainNode& node = plain[size_t(i)];
        // The assignment makes the map entry and yields a reference to it, whose address is kept.
        // The vector of nodes already has its full size and is not resized later.
        node.mWeight = &(node.mDynamic["Weight"] = i);
        for (int k = 0; k < childCount; ++k) node.mChildren.push_back(k);
    }
    // Made once ahead of the timing, so the map lookup does not pay for building a string on every
    // find.
    const std::string weightName = "Weight";
    std::printf("-- %d nodes, sizeof(OzmProperty) = %zu\n", kNodes, sizeof(OzmProperty));
    const OzmBenchRun run{.ops = double(ops)};

    OzmBenchCompare(
        "handle: IsValid of a kept handle", run,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const OzmProperty& weight : weights) gSink += weight.IsValid();
        },
        "kept pointer != null",
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const PlainNode& node : plain) gSink += node.mWeight != nullptr;
        });
    OzmBenchCompare(
        "handle: read a kept dynamic property", run,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const OzmProperty& weight : weights) gSink += weight.GetDouble();
        },
        "read through a kept pointer",
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const PlainNode& node : plain) gSink += *node.mWeight;
        });
    OzmBenchCompare(
        "handle: write a kept dynamic property", run,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmProperty& weight : weights)
                {
                    // The value follows the round number, so a write differs from what the
                    // previous round left there.
                    double value = r;
                    weight.Set(&value, eOzmDouble);
                }
        },
        "write through a kept pointer",
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (PlainNode& node : plain) *node.mWeight = r;
        });
    OzmBenchCompare(
        "handle: read a member property (LclTranslation)", run,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes) gSink += node->LclTranslation.Get()[0];
        },
        "read a struct member",
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const PlainNode& node : plain) gSink += node.mTranslation[0];
        });
    OzmBenchCompare(
        "handle: read a member flag (Visibility animatable)", run,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes) gSink += node->Visibility.GetFlag(OzmPropertyFlags::eAnimatable);
        },
        "read a struct member",
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const PlainNode& node : plain) gSink += node.mVisibilityAnimatable;
        });
    OzmBenchCompare(
        "handle: find a property by name and read it", run,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes) gSink += node->RootProperty.Find("Weight").GetDouble();
        },
        "std::unordered_map find",
        [&](int) {
            // The result is used without a check against end(), as the setup gave every plain node
            // a \"Weight\" entry.
            for (int r = 0; r < kRounds; ++r)
                for (const PlainNode& node : plain) gSink += node.mDynamic.find(weightName)->second;
        });
    OzmBenchCompare(
        "handle: walk the root's first ten children", run,
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (OzmNode* node : nodes)
                {
                    // One step to the first child and then up to ten to the next sibling, ending
                    // early when a handle is no longer valid.
                    OzmProperty child = node->RootProperty.GetChild();
                    for (int k = 0; k < 10 && child.IsValid(); ++k) child = child.GetSibling();
                    gSink += child.GetId();
                }
        },
        "std::vector of its properties",
        [&](int) {
            for (int r = 0; r < kRounds; ++r)
                for (const PlainNode& node : plain)
                {
                    // Steps one by one, like the sibling walk, instead of indexing directly. With
                    // twelve children k stops at 10, with fewer at the last one, and an empty list
                    // adds -1.
                    size_t k = 0;
                    while (k < 10 && k + 1 < node.mChildren.size()) ++k;
                    gSink += node.mChildren.empty() ? -1 : node.mChildren[k];
                }
        });
    // The handles refer to properties of the manager's nodes, so they are dropped before the
    // manager is destroyed.
    weights.clear();
    manager->Destroy();
}
}  // namespace

// "handles" or "tables" runs only that half.
int main(int argc, char** argv)
{
    const char* only = argc > 1 ? argv[1] : "";
    if (std::strcmp(only, "tables") != 0) RunHandles();
    // Leaves before the symbol pool and the tables exist, so there is nothing to clean up on this
    // path.
    if (std::strcmp(only, "handles") == 0) return 0;
    // This half works on bare tables with no manager, so it creates the symbol pool itself and
    // destroys it after the last table is gone.
    OzmSymbolPool::Create();

    // A class with as many properties as a camera, a few of them compound.
    constexpr int kProperties = 400;
    // Serves as the type of the compound properties below and is removed only after the tables
    // that use it are deleted.
    OzmPropertyReference vector = OzmPropertyTable::CreateTypeTable("Vector3D", eOzmDouble3);
    OzmPropertyTable* root = new OzmPropertyTable();
    int ids[kProperties];
    char name[32];
    for (int i = 0; i < kProperties; ++i)
    {
        std::snprintf(name, sizeof(name), "Property %d", i);
        // Every eighth property is compound, 50 of the 400. The returned ids are stored and used
        // from here on, so nothing assumes that an id equals i.
        ids[i] = i % 8 == 0 ? root->AddProperty(0, name, vector.mTable) : root->AddProperty(0, name, eOzmDouble);
    }
    // Each table takes the one before it as its parent: the clone looks to the object and the
    // object to the root. They are made parent first and deleted in the opposite order.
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
        // The negative sign makes the clone's value differ from the object's where both override:
        // property 20 is 20 in the object and -20 in the clone. Property 0 is the exception, with
        // 0 in both.
        double v = -i;
        clone->SetValue(ids[i], &v, eOzmDouble, true);
    }

    // The same chain the plain way, with the same overrides.
    PlainTable plainRoot(kProperties), plainObject(kProperties, &plainRoot), plainClone(kProperties, &plainObject);
    std::unordered_map<std::string, int> plainNames;
    for (int i = 0; i < kProperties; ++i)
    {
        // Marks the root's zeros as real values. Find then has a result for every id, and writing
        // 0 to a property nobody else overrides counts as writing the inherited value.
        plainRoot.mSet[size_t(i)] = 1;
        std::snprintf(name, sizeof(name), "Property %d", i);
        plainNames[name] = i;
    }
    for (int i = 0; i < kProperties; i += 4) plainObject.Set(i, i);
    for (int i = 0; i < kProperties; i += 10) plainClone.Set(i, -i);

    constexpr long long kRounds = 5000;
    const long long reads = kRounds * kProperties;
    const OzmBenchRun run{.ops = double(reads)};

    OzmBenchCompare(
        "read double through the chain", run,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; ++i)
                {
                    double value = 0;
                    clone->GetValue(ids[i])->Get(&value, eOzmDouble);
                    gSink += value;
                }
        },
        "std::vector chain lookup",
        [&](int) {
            // Of the 400 lookups in a round 39 end at the clone, 80 at the object and 281 at the
            // root. Property 0 goes to the root, because setting 0 over an inherited 0 made no
            // override.
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; ++i) gSink += *plainClone.Find(i);
        });

    OzmBenchCompare(
        "read merged flags through the chain", run,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; ++i) gSink += clone->GetMergedFlags(ids[i]);
        },
        "std::vector chain of flags",
        [&](int) {
            // No plain table has a flag set, so the sum stays zero and only the walk over the
            // three tables is measured.
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; ++i) gSink += plainClone.MergedFlags(i);
        });

    OzmBenchCompare(
        "write over an existing override (equality check)", run,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; i += 10)
                    for (int k = 0; k < 10; ++k)
                    {
                        // The value runs from 1000 to 1006 and changes with each round. Of the ten
                        // writes in a row the first changes the override and the other nine find
                        // an equal value. No inherited value reaches 1000, the highest being 396,
                        // so the override is never dropped.
                        double v = double(r % 7) + 1000;
                        clone->SetValue(ids[i], &v, eOzmDouble, true);
                    }
        },
        "std::vector set with checks",
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 0; i < kProperties; i += 10)
                    for (int k = 0; k < 10; ++k) plainClone.Set(i, double(r % 7) + 1000);
        });

    OzmBenchCompare(
        "write the inherited value (stays inherited)", run,
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 1; i < kProperties; ++i)
                {
                    // Multiples of ten are the clone's own overrides and are left out, since
                    // writing the inherited value there would remove them.
                    if (i % 10 == 0) continue;
                    // Works out what the object or the root supplies: 12 is a multiple of four and
                    // gets the object's 12, while 13 gets the root's 0.
                    double v = i % 4 == 0 ? double(i) : 0.0;
                    clone->SetValue(ids[i], &v, eOzmDouble, true);
                }
        },
        "std::vector set with checks",
        [&](int) {
            for (long long r = 0; r < kRounds; ++r)
                for (int i = 1; i < kProperties; ++i)
                {
                    if (i % 10 == 0) continue;
                    plainClone.Set(i, i % 4 == 0 ? double(i) : 0.0);
                }
        });

    const long long toggles = 200000;
    OzmBenchCompare(
        "override then revert (entry made and dropped)", {.ops = double(toggles)},
        [&](int) {
            // Each pass makes two writes, so half as many passes give the 200,000 operations
            // reported.
            for (long long t = 0; t < toggles / 2; ++t)
            {
                // Only properties 1, 2 and 3 are used. Neither the object nor the clone overrides
                // them, so they inherit 0: writing 5 makes an override and writing 0 takes it away
                // again.
                int id = ids[1 + (t % 3)];
                double other = 5, inherited = 0;
                clone->SetValue(id, &other, eOzmDouble, true);
                clone->SetValue(id, &inherited, eOzmDouble, true);
            }
        },
        "std::vector set with checks",
        [&](int) {
            for (long long t = 0; t < toggles / 2; ++t)
            {
                const int id = int(1 + (t % 3));
                plainClone.Set(id, 5);
                plainClone.Set(id, 0);
            }
        });

    // The bracket opens before the measurement and closes after it, so its own cost is not part of
    // a lookup.
    clone->BeginCreateOrFind();
    OzmBenchCompare(
        "find by name with the bracket open", {.ops = double(reads / 10)},
        [&](int) {
            for (long long r = 0; r < kRounds / 10; ++r)
                for (int i = 0; i < kProperties; ++i)
                {
                    // Both sides format the name inside the loop, so this cost is in both results
                    // and the difference comes from the lookup.
                    std::snprintf(name, sizeof(name), "Property %d", i);
                    gSink += clone->FindChild(0, name, nullptr, true);
                }
        },
        "std::unordered_map find",
        [&](int) {
            for (long long r = 0; r < kRounds / 10; ++r)
                for (int i = 0; i < kProperties; ++i)
                {
                    std::snprintf(name, sizeof(name), "Property %d", i);
                    gSink += plainNames.find(name)->second;
                }
        });
    clone->EndCreateOrFind();

    // Children go before their parents, then the type table the root's compound properties use,
    // and the symbol pool last.
    delete clone;
    delete object;
    delete root;
    OzmPropertyTable::RemoveProperty(vector);
    OzmSymbolPool::Destroy();
    std::printf("(checksum %g)\n", gSink);
    return 0;
}
