#include "objects/define_record.h"

#include <cstring>
#include <type_traits>

#include "base/alloc.h"
#include "objects/object.h"
#include "objects/property_table.h"

// Handles are found and written in an object's bytes.
static_assert(std::is_trivially_copyable_v<OzmProperty>, "handles are plain bytes");

namespace {
struct AllowedList
{
    const void* const* mMarks;
    int mCount;
};
constexpr int kAllowedRoom = 8;
AllowedList sAllowed[kAllowedRoom];
int sAllowedCount = 0;

struct WatchedName
{
    const void* mMark;
    const char* const* mVariable;
};
// Few classes read names from variables: a fixed room. A list that
// outgrows it leaves every record stale.
constexpr int kWatchedRoom = 128;
WatchedName sWatched[kWatchedRoom];
int sWatchedCount = 0;
bool sWatchedOverflow = false;
// Grows with every change of the list, so records made before know it.
uint64_t sWatchChanges = 0;
}  // namespace

bool OzmAllowDefineRecords(const void* const* marks, int count)
{
    if (!marks || count <= 0) return true;
    if (sAllowedCount == kAllowedRoom) return false;
    sAllowed[sAllowedCount++] = {marks, count};
    return true;
}

void OzmDisallowDefineRecords(const void* const* marks)
{
    for (int i = 0; i < sAllowedCount; ++i)
        if (sAllowed[i].mMarks == marks)
        {
            sAllowed[i] = sAllowed[--sAllowedCount];
            return;
        }
}

bool OzmIsDefineRecordAllowed(const void* mark)
{
    if (!mark) return false;
    for (int list = 0; list < sAllowedCount; ++list)
        for (int i = 0; i < sAllowed[list].mCount; ++i)
            if (sAllowed[list].mMarks[i] == mark) return true;
    return false;
}

void OzmWatchDefineNames(const void* mark, const char* const* const* variables, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (sWatchedCount == kWatchedRoom)
        {
            sWatchedOverflow = true;
            break;
        }
        sWatched[sWatchedCount++] = {mark, variables[i]};
    }
    ++sWatchChanges;
}

void OzmUnwatchDefineNames(const void* mark, const char* const* const* variables, int count)
{
    for (int i = 0; i < count; ++i)
        for (int w = 0; w < sWatchedCount; ++w)
            if (sWatched[w].mMark == mark && sWatched[w].mVariable == variables[i])
            {
                sWatched[w] = sWatched[--sWatchedCount];
                break;
            }
    ++sWatchChanges;
}

bool OzmDefineRecord::Covers(const OzmPropertyTable& classRoot, const void* mark) const
{
    const OzmHandleRef& handle = classRoot.GetHandle();
    if (mark != mMark || handle.mIndex != mClassRoot.mIndex || handle.mSerial != mClassRoot.mSerial ||
        classRoot.GetChangeCount() != mClassRootChanges || mWatchChanges != sWatchChanges || sWatchedOverflow)
        return false;
    const Name* names = mNames.GetArray();
    for (int i = 0, count = mNames.GetCount(); i < count; ++i)
        if (*names[i].mVariable != names[i].mText) return false;
    return true;
}

void OzmDefineRecord::Bind(OzmObject& object, const OzmPropertyTable& table) const
{
    // Copies first: the handles written might otherwise be taken to alias
    // the table's slot and the bindings, which would be read again each time.
    const OzmHandleRef handle = table.GetHandle();
    char* const base = reinterpret_cast<char*>(&object);
    const Binding* const bindings = mBindings.GetArray();
    const int count = mBindings.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const Binding binding = bindings[i];
        *reinterpret_cast<OzmProperty*>(base + binding.mOffset) = OzmProperty(handle, binding.mId);
    }
}

OzmDefineRecorder::OzmDefineRecorder(const OzmObject& object, const void* block, size_t size,
                                     const OzmPropertyTable& table, const OzmPropertyTable& classRoot, const void* mark)
    : mObject(object), mBlock(static_cast<const unsigned char*>(block)), mSize(size), mMark(mark),
      mTable(table.GetHandle()), mClassRoot(classRoot.GetHandle()),
      mBefore(static_cast<unsigned char*>(OzmMemAlloc(size ? size : 1))), mClassRootChanges(classRoot.GetChangeCount()),
      mWatchChanges(sWatchChanges), mTableEntries(table.GetEntryCount())
{
    std::memcpy(mBefore, mBlock, size);
    for (int w = 0; w < sWatchedCount; ++w)
        if (sWatched[w].mMark == mark) mNames.Add({sWatched[w].mVariable, *sWatched[w].mVariable});
}

OzmDefineRecorder::~OzmDefineRecorder()
{
    OzmMemFree(mBefore);
}

bool OzmDefineRecorder::IsBoundHandle(size_t offset, const OzmPropertyTable& table, int& id) const
{
    if (offset % alignof(OzmProperty) != 0 || offset + sizeof(OzmProperty) > mSize) return false;
    // Unbound before, as a member handle is constructed.
    const OzmProperty unbound;
    if (std::memcmp(mBefore + offset, &unbound, sizeof(OzmProperty)) != 0) return false;
    OzmProperty bound;
    std::memcpy(static_cast<void*>(&bound), mBlock + offset, sizeof(OzmProperty));
    if (bound.GetTable() != &table) return false;
    id = bound.GetId();
    return id >= 0 && table.FindEntry(id);
}

void OzmDefineRecorder::Finish(OzmDefineRecord& record, bool objectsMade) const
{
    record.mBindings.Clear();
    record.mNames = mNames;
    record.mUsable = false;
    record.mMark = mMark;
    record.mWatchChanges = mWatchChanges;
    // The class root as the pass found it: a pass that changed it leaves a
    // record the next object does not find covering it, so that object's
    // pass, on the class root as it is now, is watched in turn.
    const OzmPropertyTable* classRoot = static_cast<const OzmPropertyTable*>(OzmHandleTable::Resolve(mClassRoot));
    record.mClassRoot = classRoot ? mClassRoot : OzmHandleRef{0, 0};
    record.mClassRootChanges = mClassRootChanges;
    const OzmPropertyTable* table = static_cast<const OzmPropertyTable*>(OzmHandleTable::Resolve(mTable));
    if (!classRoot || !table || objectsMade || table->GetParent() != classRoot) return;
    // The object's table may have made entries and dropped them again
    // (flags set to what the class has): it must hold none.
    if (table->GetEntryCount() != 0 || mTableEntries != 0 || classRoot->GetChangeCount() != mClassRootChanges) return;

    // Every changed byte must lie in a handle that went from unbound to one
    // of the table's ids. A handle's first changed word is its table slot,
    // or the serial or id after it.
    const long base = long(reinterpret_cast<const unsigned char*>(&mObject) - mBlock);
    size_t explained = 0;
    for (size_t at = 0; at < mSize;)
    {
        const size_t width = mSize - at < 4 ? mSize - at : 4;
        if (std::memcmp(mBefore + at, mBlock + at, width) == 0)
        {
            at += width;
            continue;
        }
        int id = -1;
        size_t start = at;
        bool found = false;
        for (size_t back = 0; back <= 8 && !found && at >= explained + back; back += 4)
        {
            start = at - back;
            found = IsBoundHandle(start, *table, id);
        }
        if (!found)
        {
            record.mBindings.Clear();
            return;
        }
        record.mBindings.Add({int32_t(long(start) - base), id});
        explained = at = start + sizeof(OzmProperty);
    }
    record.mUsable = true;
}
