#pragma once
// Runs of equal names in entries sorted by name, found by name through a
// flat hash index built once: a look-up hashes the name and compares text
// with the runs of its hash only, where a binary search compares at every
// step. The names are the entries' own and must outlive the index.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/name_slots.h"

class OzmColladaNameRuns
{
public:
    // names[i] is the name of entry i; equal names lie next to each other.
    void Build(const std::vector<const char*>& names);
    void Clear();
    // The run of entries named text: [first, last), empty when none.
    void Find(const char* text, int& first, int& last) const;

private:
    struct Run
    {
        const char* mName;
        uint32_t mLength;
        int mFirst, mLast;
        uint64_t mHash;
    };
    std::vector<Run> mRuns;
    OzmNameSlots mSlots;
};
