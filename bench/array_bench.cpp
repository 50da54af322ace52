// Times OzmArray growth and element moves beside std::vector doing the same;
// run by hand to compare changes.
#include <vector>

#include "base/ozm_array.h"
#include "bench_timer.h"

namespace {
// Runs each array operation on OzmArray and on std::vector with the same element counts, one
// printed row per operation. Every body builds its container from empty and destroys it again, so
// allocation, growth and release are part of each figure. Each body also feeds a result into one
// shared sum, which the exit code reads so that the work cannot be dropped.
struct Vector4
{
    double v[4];
    bool operator==(const Vector4& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};

// Needs 64 bits: a single RemoveLast body adds 0 to 999999, which is 499,999,500,000.
long long gSink = 0;
}  // namespace

int main()
{
    constexpr int kLarge = 1000000;
    OzmBenchCompare(
        "Add int x1e6", {.rounds = 20, .ops = kLarge},
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kLarge; ++i) array.Add(i);
            gSink = gSink + array.GetLast();
        },
        "std::vector push_back",
        [](int) {
            std::vector<int> array;
            for (int i = 0; i < kLarge; ++i) array.push_back(i);
            gSink = gSink + array.back();
        });
    OzmBenchCompare(
        "Add 32-byte vector x1e6", {.rounds = 10, .ops = kLarge},
        [](int) {
            OzmArray<Vector4> array;
            for (int i = 0; i < kLarge; ++i) array.Add(Vector4{{double(i), 0, 0, 1}});
            gSink = gSink + array.GetCount();
        },
        "std::vector push_back",
        [](int) {
            std::vector<Vector4> array;
            for (int i = 0; i < kLarge; ++i) array.push_back(Vector4{{double(i), 0, 0, 1}});
            gSink = gSink + (long long)array.size();
        });
    OzmBenchCompare(
        "Resize(1e6, reserve) then SetAt", {.rounds = 20, .ops = kLarge},
        [](int) {
            OzmArray<int> array;
            array.Resize(kLarge, true);
            for (int i = 0; i < kLarge; ++i) array.SetAt(i, i);
            gSink = gSink + array.GetLast();
        },
        "std::vector resize, []",
        [](int) {
            std::vector<int> array;
            // resize sets every int to zero first, so the peer writes each element twice.
            array.resize(kLarge);
            for (int i = 0; i < kLarge; ++i) array[size_t(i)] = i;
            gSink = gSink + array.back();
        });
    // Inserting at the front moves every element already there, so the work grows with the square
    // of the count: 20,000 inserts move 19999 * 20000 / 2, about 200 million ints. A million would
    // take far too long.
    constexpr int kSmall = 20000;
    OzmBenchCompare(
        "InsertAt(0) int x2e4", {.rounds = 5, .ops = kSmall},
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kSmall; ++i) array.InsertAt(0, i);
            gSink = gSink + array.GetFirst();
        },
        "std::vector insert(begin)",
        [](int) {
            std::vector<int> array;
            for (int i = 0; i < kSmall; ++i) array.insert(array.begin(), i);
            gSink = gSink + array.front();
        });
    OzmBenchCompare(
        "InsertAt(middle, compact) int x2e4", {.rounds = 5, .ops = kSmall},
        [](int) {
            OzmArray<int> array;
            // The index comes from the count before the insert: 0 for the empty array, 1 when it
            // holds three. About half the elements move, so roughly 100 million in all.
            for (int i = 0; i < kSmall; ++i) array.InsertAt(array.GetCount() / 2, i, true);
            gSink = gSink + array.GetFirst();
        },
        "std::vector insert(middle)",
        [](int) {
            std::vector<int> array;
            for (int i = 0; i < kSmall; ++i) array.insert(array.begin() + ptrdiff_t(array.size() / 2), i);
            gSink = gSink + array.front();
        });
    OzmBenchCompare(
        "RemoveAt(0) int x2e4", {.rounds = 5, .ops = kSmall},
        [](int) {
            OzmArray<int> array;
            // Filling is timed along with the removal but not counted as an operation, so each
            // figure covers one Add and one RemoveAt.
            for (int i = 0; i < kSmall; ++i) array.Add(i);
            while (array.GetCount() > 0) gSink = gSink + array.RemoveAt(0);
        },
        "std::vector erase(begin)",
        [](int) {
            std::vector<int> array;
            for (int i = 0; i < kSmall; ++i) array.push_back(i);
            while (!array.empty())
            {
                // erase does not return the removed value, so it is read first; RemoveAt hands it
                // back itself.
                gSink = gSink + array.front();
                array.erase(array.begin());
            }
        });
    OzmBenchCompare(
        "RemoveLast int x1e6", {.rounds = 20, .ops = kLarge},
        [](int) {
            OzmArray<int> array;
            for (int i = 0; i < kLarge; ++i) array.Add(i);
            while (array.GetCount() > 0) gSink = gSink + array.RemoveLast();
        },
        "std::vector pop_back",
        [](int) {
            std::vector<int> array;
            for (int i = 0; i < kLarge; ++i) array.push_back(i);
            while (!array.empty())
            {
                // pop_back returns nothing, so the value has to be read before it.
                gSink = gSink + array.back();
                array.pop_back();
            }
        });
    return gSink == 42;
}
