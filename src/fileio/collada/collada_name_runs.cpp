#include "fileio/collada/collada_name_runs.h"

#include <cstring>

namespace {
std::uint32_t Hash(const char* text)
{
    // FNV-1a: names differ mostly in their digits, which it spreads well.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) hash = (hash ^ *p) * 16777619u;
    return hash;
}
}  // namespace

void OzmColladaNameRuns::Clear()
{
    mRuns.clear();
    mSlots.clear();
}

void OzmColladaNameRuns::Build(const std::vector<const char*>& names)
{
    Clear();
    const int count = int(names.size());
    for (int first = 0; first < count;)
    {
        int last = first + 1;
        while (last < count && std::strcmp(names[size_t(last)], names[size_t(first)]) == 0) ++last;
        mRuns.push_back(Run{names[size_t(first)], Hash(names[size_t(first)]), first, last});
        first = last;
    }
    // At most half full: probes stay short.
    size_t size = 16;
    while (size < 2 * mRuns.size()) size *= 2;
    mSlots.assign(size, -1);
    for (size_t r = 0; r < mRuns.size(); ++r)
    {
        size_t slot = mRuns[r].mHash & (size - 1);
        while (mSlots[slot] >= 0) slot = (slot + 1) & (size - 1);
        mSlots[slot] = int(r);
    }
}

void OzmColladaNameRuns::Find(const char* text, int& first, int& last) const
{
    first = last = 0;
    if (mSlots.empty() || !text) return;
    const std::uint32_t hash = Hash(text);
    const size_t mask = mSlots.size() - 1;
    for (size_t slot = hash & mask; mSlots[slot] >= 0; slot = (slot + 1) & mask)
    {
        const Run& run = mRuns[size_t(mSlots[slot])];
        if (run.mHash != hash || std::strcmp(run.mName, text) != 0) continue;
        first = run.mFirst;
        last = run.mLast;
        return;
    }
}
