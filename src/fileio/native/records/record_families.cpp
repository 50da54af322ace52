/*
 * Turns tables of record rows into lookups for one file version: by type words for reading, by
 * class for writing, and by step for the writing order. The constructors resolve each row's class
 * through the manager and keep pointers to the rows that cover the version, so the tables must
 * outlive the object. The lookups scan those rows in table order, which makes that order a
 * priority, and fall back to the any-type row. Only the lookup by class keeps its answers between
 * calls.
 */
#include "fileio/native/records/record_families.h"

#include <cstring>
#include <functional>

#include "objects/manager.h"

namespace {
using enum OzmRecordMake;

// The any-type row of a table that has none.
const OzmRecordFamily kNoFamily{.mType = kOzmAnyRecordType, .mRead = {.mMake = eGeneric}, .mWrite = {.mGeneric = true}};
}  // namespace

OzmRecordFamilies::OzmRecordFamilies(const OzmRecordFamily* rows, int count, unsigned version,
                                     const OzmManager& manager)
    : mTable(rows), mTableCount(count)
{
    AddTable(rows, count, version, manager);
    // The fallback row lies in neither table and never enters mRows, so ClassOf answers an invalid
    // id for it.
    if (!mAnyType) mAnyType = &kNoFamily;
}

OzmRecordFamilies::OzmRecordFamilies(const OzmRecordFamily* own, int ownCount, const OzmRecordFamily* base,
                                     int baseCount, unsigned version, const OzmManager& manager)
    : mTable(own), mTableCount(ownCount), mBase(base)
{
    AddTable(own, ownCount, version, manager);
    AddTable(base, baseCount, version, manager);
    if (!mAnyType) mAnyType = &kNoFamily;
}

void OzmRecordFamilies::AddTable(const OzmRecordFamily* rows, int count, unsigned version, const OzmManager& manager)
{
    for (int i = 0; i < count; ++i)
    {
        const OzmRecordFamily& row = rows[i];
        // Added before the version test, so that rows of other versions take a place too: ClassOf
        // finds a class by its row's position in the table, not in mRows.
        mClasses.Add(row.mClass ? manager.FindClass(row.mClass) : OzmClassId());
        if (!(row.mVersions & version)) continue;
        mRows.Add(&row);
        if (!mAnyType && row.mType && std::strcmp(row.mType, kOzmAnyRecordType) == 0) mAnyType = &row;
    }
}

const OzmClassId& OzmRecordFamilies::ClassOf(const OzmRecordFamily& family) const
{
    static const OzmClassId kNone;
    // std::less orders pointers into unrelated arrays, which the built-in < does not guarantee.
    const std::less<const OzmRecordFamily*> before;
    if (!before(&family, mTable) && before(&family, mTable + mTableCount)) return mClasses.GetArray()[&family - mTable];
    // With 5 own rows and 17 classes the base table has 12 rows, and its row 2 has its class at
    // index 7.
    const int baseCount = mClasses.GetCount() - mTableCount;
    if (mBase && !before(&family, mBase) && before(&family, mBase + baseCount))
        return mClasses.GetArray()[mTableCount + (&family - mBase)];
    return kNone;
}

const OzmRecordFamily& OzmRecordFamilies::Find(const char* type, const char* subType) const
{
    if (!type) return *mAnyType;
    if (!subType) subType = "";
    for (int i = 0; i < mRows.GetCount(); ++i)
    {
        const OzmRecordFamily* row = mRows.GetAt(i);
        // The first match wins, so a row with a null sub-type hides later rows of the same type
        // word.
        if (row->mType && std::strcmp(row->mType, type) == 0 &&
            (!row->mSubType || std::strcmp(row->mSubType, subType) == 0))
            return *row;
    }
    return *mAnyType;
}

const OzmRecordFamily& OzmRecordFamilies::ForClass(const OzmClassId& classId) const
{
    const unsigned slot = classId.GetSlot();
    if (slot == 0) return *mAnyType;
    // A destroyed class frees its slot for another.
    if (mDestroyCount != OzmClassId::GetDestroyCount())
    {
        mByClassSlot.Clear();
        mDestroyCount = OzmClassId::GetDestroyCount();
    }
    if (slot < unsigned(mByClassSlot.GetCount()) && mByClassSlot.GetAt(int(slot)) > 0)
        return *mRows.GetAt(mByClassSlot.GetAt(int(slot)) - 1);

    int best = -1;
    OzmClassId bestClass;
    for (int i = 0; i < mRows.GetCount(); ++i)
    {
        const OzmClassId& own = ClassOf(*mRows.GetAt(i));
        if (!own.IsValid() || !classId.Is(own)) continue;
        // The nearest class wins; the first row of a class over the later ones.
        if (best < 0 || (own != bestClass && own.Is(bestClass)))
        {
            best = i;
            bestClass = own;
        }
    }
    // This answer is not cached, so a class without a row scans again on each call.
    if (best < 0) return *mAnyType;
    while (slot >= unsigned(mByClassSlot.GetCount())) mByClassSlot.Add(0);
    // Zero marks a slot not yet answered, hence the plus one: row 3 is stored as 4.
    mByClassSlot.SetAt(int(slot), best + 1);
    return *mRows.GetAt(best);
}

void OzmRecordFamilies::GetWriteOrder(bool scene, OzmArray<const OzmRecordFamily*>& order) const
{
    order.Clear();
    auto step = [scene](const OzmRecordFamily* row) {
        return scene ? row->mWrite.mSceneStep : row->mWrite.mDocumentStep;
    };
    for (int i = 0; i < mRows.GetCount(); ++i)
    {
        const OzmRecordFamily* row = mRows.GetAt(i);
        if (step(row) <= 0 || !row->mWrite.mBody) continue;
        // Insertion by step; few rows write, so this stays short.
        int at = order.GetCount();
        while (at > 0 && step(order.GetAt(at - 1)) > step(row)) --at;
        // Equal steps keep table order, since only greater steps are passed: 10, 30, 20 becomes
        // 10, 20, 30.
        order.InsertAt(at, row);
    }
}
