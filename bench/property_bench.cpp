// Times property value reads and writes through a three-deep chain of
// tables (class root, object, reference clone) and counts the allocations
// each operation makes; run by hand to compare changes.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/alloc.h"
#include "base/symbol_pool.h"
#include "objects/property_table.h"

namespace {
long long gAllocations = 0;
void* CountingMalloc(size_t size)
{
    ++gAllocations;
    return std::malloc(size);
}
void* CountingCalloc(size_t count, size_t size)
{
    ++gAllocations;
    return std::calloc(count, size);
}
void* CountingRealloc(void* block, size_t size)
{
    ++gAllocations;
    return std::realloc(block, size);
}

double gSink = 0;

template <class F>
void Time(const char* label, long long operations, F&& body)
{
    long long before = gAllocations;
    auto start = std::chrono::steady_clock::now();
    body();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-52s %8.1f ns/op %8.3f allocations/op\n", label, elapsed.count() / double(operations),
                double(gAllocations - before) / double(operations));
}
}  // namespace

int main()
{
    OzmSetMemoryHooks(OzmMemoryHooks{&std::free, &CountingMalloc, &CountingCalloc, &CountingRealloc});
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

    Time("read double through the chain", reads, [&] {
        for (long long r = 0; r < kRounds; ++r)
            for (int i = 0; i < kProperties; ++i)
            {
                double value = 0;
                clone->GetValue(ids[i])->Get(&value, eOzmDouble);
                gSink += value;
            }
    });

    Time("read merged flags through the chain", reads, [&] {
        for (long long r = 0; r < kRounds; ++r)
            for (int i = 0; i < kProperties; ++i) gSink += clone->GetMergedFlags(ids[i]);
    });

    Time("write over an existing override (equality check)", reads, [&] {
        for (long long r = 0; r < kRounds; ++r)
            for (int i = 0; i < kProperties; i += 10)
                for (int k = 0; k < 10; ++k)
                {
                    double v = double(r % 7) + 1000;
                    clone->SetValue(ids[i], &v, eOzmDouble, true);
                }
    });

    Time("write the inherited value (stays inherited)", reads, [&] {
        for (long long r = 0; r < kRounds; ++r)
            for (int i = 1; i < kProperties; ++i)
            {
                if (i % 10 == 0) continue;
                double v = i % 4 == 0 ? double(i) : 0.0;
                clone->SetValue(ids[i], &v, eOzmDouble, true);
            }
    });

    const long long toggles = 200000;
    Time("override then revert (entry made and dropped)", toggles, [&] {
        for (long long t = 0; t < toggles / 2; ++t)
        {
            int id = ids[1 + (t % 3)];
            double other = 5, inherited = 0;
            clone->SetValue(id, &other, eOzmDouble, true);
            clone->SetValue(id, &inherited, eOzmDouble, true);
        }
    });

    clone->BeginCreateOrFind();
    Time("find by name with the bracket open", reads / 10, [&] {
        for (long long r = 0; r < kRounds / 10; ++r)
            for (int i = 0; i < kProperties; ++i)
            {
                std::snprintf(name, sizeof(name), "Property %d", i);
                gSink += clone->FindChild(0, name, nullptr, true);
            }
    });
    clone->EndCreateOrFind();

    delete clone;
    delete object;
    delete root;
    OzmPropertyTable::RemoveProperty(vector);
    OzmSymbolPool::Destroy();
    OzmResetMemoryHooks();
    std::printf("(checksum %g)\n", gSink);
    return 0;
}
