// Times OzmArray growth and element moves; run by hand to compare changes.
#include <chrono>
#include <cstdio>

#include "base/ozm_array.h"

namespace {
struct Vector4
{
    double v[4];
    bool operator==(const Vector4& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};

template <class F>
void Time(const char* label, int rounds, int perRound, F&& body)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) body();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-36s %10.2f ns/element\n", label, elapsed.count() / (double(rounds) * perRound));
}

long long gSink = 0;
}  // namespace

int main()
{
    constexpr int kLarge = 1000000;
    Time("Add int x1e6", 20, kLarge, [] {
        OzmArray<int> array;
        for (int i = 0; i < kLarge; ++i) array.Add(i);
        gSink = gSink + array.GetLast();
    });
    Time("Add 32-byte vector x1e6", 10, kLarge, [] {
        OzmArray<Vector4> array;
        for (int i = 0; i < kLarge; ++i) array.Add(Vector4{{double(i), 0, 0, 1}});
        gSink = gSink + array.GetCount();
    });
    Time("Resize(1e6, reserve) then SetAt", 20, kLarge, [] {
        OzmArray<int> array;
        array.Resize(kLarge, true);
        for (int i = 0; i < kLarge; ++i) array.SetAt(i, i);
        gSink = gSink + array.GetLast();
    });
    constexpr int kSmall = 20000;
    Time("InsertAt(0) int x2e4", 5, kSmall, [] {
        OzmArray<int> array;
        for (int i = 0; i < kSmall; ++i) array.InsertAt(0, i);
        gSink = gSink + array.GetFirst();
    });
    Time("InsertAt(middle, compact) int x2e4", 5, kSmall, [] {
        OzmArray<int> array;
        for (int i = 0; i < kSmall; ++i) array.InsertAt(array.GetCount() / 2, i, true);
        gSink = gSink + array.GetFirst();
    });
    Time("RemoveAt(0) int x2e4", 5, kSmall, [] {
        OzmArray<int> array;
        for (int i = 0; i < kSmall; ++i) array.Add(i);
        while (array.GetCount() > 0) gSink = gSink + array.RemoveAt(0);
    });
    Time("RemoveLast int x1e6", 20, kLarge, [] {
        OzmArray<int> array;
        for (int i = 0; i < kLarge; ++i) array.Add(i);
        while (array.GetCount() > 0) gSink = gSink + array.RemoveLast();
    });
    return gSink == 42;
}
