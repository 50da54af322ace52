// Times property value reads and writes through a three-deep chain of
// tables (class root, object, reference clone) and counts the allocations
// each operation makes; run by hand to compare changes.
#include <cstdio>

#include "base/symbol_pool.h"
#include "bench_timer.h"
#include "objects/property_table.h"

namespace {
double gSink = 0;
}  // namespace

int main()
{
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
