/*
 * Gathers equal neighbouring names into runs and finds a run by its name through hashed slots;
 * Find gives an empty range until Build has run.
 */
#include "fileio/collada/collada_name_runs.h"

void OzmColladaNameRuns::Clear()
{
    mRuns.clear();
    mSlots.Clear();
}

void OzmColladaNameRuns::Build(const std::vector<const char*>& names)
{
    Clear();
    const int count = int(names.size());
    for (int first = 0; first < count;)
    {
        const std::string_view name(names[size_t(first)]);
        int last = first + 1;
        while (last < count && std::string_view(names[size_t(last)]) == name) ++last;
        // last is one past the run: equal names in entries 3 to 5 give 3 and 6.
        mRuns.push_back(Run{name.data(), uint32_t(name.size()), first, last, OzmNameSlots::Hash(name)});
        first = last;
    }
    mSlots.Room(mRuns.size());
    // Slots hold positions in mRuns, so mRuns must not change after this.
    for (size_t r = 0; r < mRuns.size(); ++r) mSlots.Place(r, mRuns[r].mHash);
}

void OzmColladaNameRuns::Find(const char* text, int& first, int& last) const
{
    first = last = 0;
    if (!text) return;
    const std::string_view name(text);
    const ptrdiff_t run = mSlots.FindName(mRuns, name, OzmNameSlots::Hash(name));
    if (run < 0) return;
    first = mRuns[size_t(run)].mFirst;
    last = mRuns[size_t(run)].mLast;
}
