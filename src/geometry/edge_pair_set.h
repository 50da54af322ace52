#pragma once
// OzmEdgePairSet: a set of control-point pairs for the mesh's edge walks,
// open-addressed in one flat array (no allocation per pair). A pair is
// stored unordered (smaller, larger) or directed (start, end) as the caller
// keys it; both values must be non-negative.

#include <cstdint>

#include "base/ozm_array.h"

class OzmEdgePairSet
{
public:
    static uint64_t Unordered(int a, int b) { return a < b ? Directed(a, b) : Directed(b, a); }
    static uint64_t Directed(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

    // Room for count pairs without growing.
    void Reserve(int count);
    // True when the key was not there yet.
    bool Insert(uint64_t key);
    bool Contains(uint64_t key) const;
    int GetCount() const { return mCount; }
    // Frees the storage.
    void Clear();

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    static uint32_t Slot(uint64_t key, uint32_t mask) { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
    void Rehash(int slots);

    OzmArray<uint64_t> mSlots;
    int mCount = 0;
};
