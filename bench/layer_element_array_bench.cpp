// Times the layer-element array against plain std::vector code doing the
// same work; run by hand.
#include <vector>

#include "base/vector4.h"
#include "bench_timer.h"
#include "geometry/layer_element_array.h"

namespace {
// Each round handles ten million items. Loops count with int, which holds this easily; sizes that
// multiply it go through size_t.
constexpr int kCount = 10000000;
// Every Add and push_back round adds its final count here and main reads the sum at the end, so
// the optimiser cannot drop the loops as unused work.
double gSink = 0.0;
// The best of five runs, per item.
constexpr OzmBenchRun kRun{.ops = kCount, .unit = "item", .repeats = 5};
}  // namespace

int main()
{
    OzmBenchCompare(
        "Add int x1e7", kRun,
        [] {
            // Built inside the lambda, so each round starts empty and pays for growth and freeing.
            // Neither side reserves room first.
            OzmLayerElementArrayTemplate<int> array(eOzmInt);
            for (int i = 0; i < kCount; ++i) array.Add(i);
            gSink += array.GetStoredCount();
        },
        "std::vector push_back",
        [] {
            std::vector<int> array;
            for (int i = 0; i < kCount; ++i) array.push_back(i);
            gSink += double(array.size());
        });

    OzmBenchCompare(
        "Add OzmVector4 x1e7", kRun,
        [] {
            OzmLayerElementArrayTemplate<OzmVector4> array(eOzmDouble4);
            for (int i = 0; i < kCount; ++i) array.Add(OzmVector4(i, 0, 0, 1));
            gSink += array.GetStoredCount();
        },
        "std::vector push_back",
        [] {
            std::vector<OzmVector4> array;
            for (int i = 0; i < kCount; ++i) array.push_back(OzmVector4(i, 0, 0, 1));
            gSink += double(array.size());
        });

    // Made once, outside the timers, and shared by the two comparisons below. Allocation is
    // therefore not measured, and each round sees what the last one left.
    OzmLayerElementArrayTemplate<OzmVector4> filled(eOzmDouble4);
    filled.SetCount(kCount);
    std::vector<OzmVector4> plainFilled(kCount);
    OzmBenchCompare(
        "Fill OzmVector4 x1e7 through GetLocked", kRun,
        [&] {
            auto* items = static_cast<OzmVector4*>(filled.GetLocked(OzmLayerElementArray::eReadWriteLock));
            for (int i = 0; i < kCount; ++i) items[i] = OzmVector4(i, 1, 2, 1);
            // Release takes the address of a void pointer, so the typed pointer is copied first.
            void* data = items;
            filled.Release(&data);
        },
        "std::vector data()",
        [&] {
            OzmVector4* items = plainFilled.data();
            for (int i = 0; i < kCount; ++i) items[i] = OzmVector4(i, 1, 2, 1);
            gSink += plainFilled[kCount / 2][0];
        });

    // Converted out as three doubles and back, against the same conversion
    // written by hand (a double does not convert back into four doubles).
    std::vector<double> scratch;
    OzmBenchCompare(
        "Converted lock OzmVector4 as 3 doubles + copy-back", kRun,
        [&] {
            auto* items = static_cast<double*>(filled.GetLocked(OzmLayerElementArray::eReadWriteLock, eOzmDouble3));
            items[0] += 1.0;
            void* data = items;
            filled.Release(&data, eOzmDouble3);
        },
        "the same conversion by hand",
        [&] {
            // Allocates in the first round only; later the size already matches.
            scratch.resize(size_t(kCount) * 3);
            const OzmVector4* from = plainFilled.data();
            // Item i fills places 3i to 3i + 2, so item 2 fills 6, 7 and 8.
            for (int i = 0; i < kCount; ++i)
                for (int c = 0; c < 3; ++c) scratch[size_t(i) * 3 + c] = from[i][c];
            scratch[0] += 1.0;
            std::vector<OzmVector4> back(kCount);
            for (int i = 0; i < kCount; ++i)
                back[i] = OzmVector4(scratch[size_t(i) * 3], scratch[size_t(i) * 3 + 1], scratch[size_t(i) * 3 + 2], 0);
            // The swap keeps the new vector, and the old one is freed when back leaves the lambda.
            plainFilled.swap(back);
        });
    return gSink == 42.0;
}
