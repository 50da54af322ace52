// Times OzmArray growth and element moves; run by hand to compare changes.
#include <cstdio>

#include "base/ozm_array.h"
#include "bench_timer.h"

namespace {
struct Vector4
{
    double v[4];
    bool operator==(const Vector4& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};

long long gSink = 0;
}  // namespace

int main()
{
    constexpr int kLarge = 1000000;
    OzmBenchTime(
        "Add int x1e6", 20,
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kLarge; ++i) array.Add(i);
            gSink = gSink + array.GetLast();
        },
        kLarge);
    OzmBenchTime(
        "Add 32-byte vector x1e6", 10,
        [](int) {
            OzmArray<Vector4> array;
            for (int i = 0; i < kLarge; ++i) array.Add(Vector4{{double(i), 0, 0, 1}});
            gSink = gSink + array.GetCount();
        },
        kLarge);
    OzmBenchTime(
        "Resize(1e6, reserve) then SetAt", 20,
        [](int) {
            OzmArray<int> array;
            array.Resize(kLarge, true);
            for (int i = 0; i < kLarge; ++i) array.SetAt(i, i);
            gSink = gSink + array.GetLast();
        },
        kLarge);
    constexpr int kSmall = 20000;
    OzmBenchTime(
        "InsertAt(0) int x2e4", 5,
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kSmall; ++i) array.InsertAt(0, i);
            gSink = gSink + array.GetFirst();
        },
        kSmall);
    OzmBenchTime(
        "InsertAt(middle, compact) int x2e4", 5,
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kSmall; ++i) array.InsertAt(array.GetCount() / 2, i, true);
            gSink = gSink + array.GetFirst();
        },
        kSmall);
    OzmBenchTime(
        "RemoveAt(0) int x2e4", 5,
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kSmall; ++i) array.Add(i);
            while (array.GetCount() > 0) gSink = gSink + array.RemoveAt(0);
        },
        kSmall);
    OzmBenchTime(
        "RemoveLast int x1e6", 20,
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kLarge; ++i) array.Add(i);
            while (array.GetCount() > 0) gSink = gSink + array.RemoveLast();
        },
        kLarge);
    return gSink == 42;
}
