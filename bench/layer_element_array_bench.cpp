// Times the layer-element array against plain std::vector code doing the
// same work; run by hand. Each pair prints both timings and their ratio.
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/vector4.h"
#include "geometry/layer_element_array.h"

namespace {
constexpr int kCount = 10000000;
constexpr int kRounds = 5;
double gSink = 0.0;

// The best of kRounds runs, in nanoseconds per item.
template <class F>
double Best(F&& body)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        body();
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() < best) best = elapsed.count();
    }
    return best / kCount;
}

void Report(const char* label, double ours, double plain)
{
    std::printf("%-48s %7.2f ns/item  plain %7.2f ns/item  ratio %5.2f\n", label, ours, plain, ours / plain);
}
}  // namespace

int main()
{
    Report("Add int x1e7", Best([] {
               OzmLayerElementArrayTemplate<int> array(eOzmInt);
               for (int i = 0; i < kCount; ++i) array.Add(i);
               gSink += array.GetStoredCount();
           }),
           Best([] {
               std::vector<int> array;
               for (int i = 0; i < kCount; ++i) array.push_back(i);
               gSink += double(array.size());
           }));

    Report("Add OzmVector4 x1e7", Best([] {
               OzmLayerElementArrayTemplate<OzmVector4> array(eOzmDouble4);
               for (int i = 0; i < kCount; ++i) array.Add(OzmVector4(i, 0, 0, 1));
               gSink += array.GetStoredCount();
           }),
           Best([] {
               std::vector<OzmVector4> array;
               for (int i = 0; i < kCount; ++i) array.push_back(OzmVector4(i, 0, 0, 1));
               gSink += double(array.size());
           }));

    OzmLayerElementArrayTemplate<OzmVector4> filled(eOzmDouble4);
    filled.SetCount(kCount);
    std::vector<OzmVector4> plainFilled(kCount);
    Report("Fill OzmVector4 x1e7 through GetLocked", Best([&] {
               auto* items = static_cast<OzmVector4*>(filled.GetLocked(OzmLayerElementArray::eReadWriteLock));
               for (int i = 0; i < kCount; ++i) items[i] = OzmVector4(i, 1, 2, 1);
               void* data = items;
               filled.Release(&data);
           }),
           Best([&] {
               OzmVector4* items = plainFilled.data();
               for (int i = 0; i < kCount; ++i) items[i] = OzmVector4(i, 1, 2, 1);
               gSink += plainFilled[kCount / 2][0];
           }));

    // Converted out as three doubles and back, against the same conversion
    // written by hand (a double does not convert back into four doubles).
    std::vector<double> scratch;
    Report("Converted lock OzmVector4 as 3 doubles + copy-back", Best([&] {
               auto* items = static_cast<double*>(filled.GetLocked(OzmLayerElementArray::eReadWriteLock, eOzmDouble3));
               items[0] += 1.0;
               void* data = items;
               filled.Release(&data, eOzmDouble3);
           }),
           Best([&] {
               scratch.resize(size_t(kCount) * 3);
               const OzmVector4* from = plainFilled.data();
               for (int i = 0; i < kCount; ++i)
                   for (int c = 0; c < 3; ++c) scratch[size_t(i) * 3 + c] = from[i][c];
               scratch[0] += 1.0;
               std::vector<OzmVector4> back(kCount);
               for (int i = 0; i < kCount; ++i)
                   back[i] =
                       OzmVector4(scratch[size_t(i) * 3], scratch[size_t(i) * 3 + 1], scratch[size_t(i) * 3 + 2], 0);
               plainFilled.swap(back);
           }));
    return gSink == 42.0;
}
