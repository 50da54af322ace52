/*
 * Holds the registered classes in a tree sorted by name and answers lookups by searching it with
 * plain text. The trees store ids, not names: each comparison reads the name from the class
 * record, so an id must leave the set before its record is destroyed. Table registration runs on
 * top of this, passing parents from earlier rows to later ones and writing the ids into the rows'
 * slots, which unregistering resets.
 */
#include "objects/class_registry.h"

#include <cstring>

#include "base/ozm_array.h"

namespace {
int CompareBytes(const char* a, const char* b)
{
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

struct NameLess
{
    bool operator()(const OzmClassId& a, const OzmClassId& b) const
    {
        return CompareBytes(a.GetName(), b.GetName()) < 0;
    }
};

typedef OzmSet<OzmClassId, NameLess> ClassSet;

// Emptied by OzmUnregisterClasses; at exit only its nodes remain to free.
ClassSet sClasses;

// Binary search of a tree by a probe that need not be a key; compare(key)
// answers <0, 0, >0 as the probe is below, at or above the key.
template <class Tree, class Compare>
typename Tree::RecordType* FindBy(const Tree& tree, Compare compare)
{
    // Finds a node only if compare orders keys the same way as the tree's own comparison.
    typename Tree::RecordType* node = tree.GetRoot();
    while (node)
    {
        int order = compare(node->GetKey());
        if (order < 0)
            node = node->GetLeft();
        else if (order > 0)
            node = node->GetRight();
        else
            return node;
    }
    return nullptr;
}

ClassSet::RecordType* FindByName(const char* name)
{
    return FindBy(sClasses, [name](const OzmClassId& key) { return CompareBytes(name, key.GetName()); });
}
}  // namespace

bool OzmClassIdFileNameLess::operator()(const OzmClassId& a, const OzmClassId& b) const
{
    // The sub-type decides only between equal types: ("A", "z") comes before ("B", "a").
    int order = CompareBytes(a.GetOzmFileTypeName(), b.GetOzmFileTypeName());
    if (order == 0) order = CompareBytes(a.GetOzmFileSubTypeName(), b.GetOzmFileSubTypeName());
    return order < 0;
}

OzmClassId OzmRegisterClass(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                            const char* fileTypeName, const char* fileSubTypeName, OzmFileClassMap* fileClasses)
{
    // Tested before a record is made, so a refusal has nothing to undo. A null name counts as "",
    // so only one class can have it.
    if (FindByName(name ? name : "")) return OzmClassId();
    OzmClassId classId = OzmClassId::CreateRecord(name, parent, allocate, fileTypeName, fileSubTypeName);
    try
    {
        sClasses.Insert(classId);
        if (fileTypeName && fileClasses) fileClasses->Insert(classId);
    }
    catch (...)
    {
        // Removed while the record still lives, because the search for the entry compares names.
        sClasses.Remove(classId);
        classId.Destroy();
        throw;
    }
    return classId;
}

OzmClassId OzmFindClass(const char* name)
{
    ClassSet::RecordType* node = FindByName(name ? name : "");
    return node ? node->GetKey() : OzmClassId();
}

OzmClassId OzmFindFileClass(const OzmFileClassMap& fileClasses, const char* fileTypeName, const char* fileSubTypeName)
{
    const char* type = fileTypeName ? fileTypeName : "";
    const char* subType = fileSubTypeName ? fileSubTypeName : "";
    OzmFileClassMap::RecordType* node = FindBy(fileClasses, [type, subType](const OzmClassId& key) {
        // Same order as OzmClassIdFileNameLess, type first, as the search depends on it.
        int order = CompareBytes(type, key.GetOzmFileTypeName());
        return order != 0 ? order : CompareBytes(subType, key.GetOzmFileSubTypeName());
    });
    return node ? node->GetKey() : OzmClassId();
}

OzmClassId OzmGetNextClass(const OzmClassId& classId)
{
    ClassSet::RecordType* node;
    if (!classId.IsValid())
        node = sClasses.Minimum();
    else
    {
        // Finds its place again by name, so a caller keeps only the last id: start with a default
        // id, pass each answer back in and stop at an invalid one.
        node = FindByName(classId.GetName());
        if (node) node = node->Successor();
    }
    return node ? node->GetKey() : OzmClassId();
}

bool OzmAnyInstanceOf(const OzmClassId& classId)
{
    if (classId.GetInstanceRef() > 0) return true;
    for (ClassSet::RecordType* node = sClasses.Minimum(); node; node = node->Successor())
    {
        const OzmClassId& other = node->GetKey();
        // The count is tested first, which spares the ancestry test for classes without objects.
        if (other.GetInstanceRef() > 0 && other.Is(classId)) return true;
    }
    return false;
}

int OzmGetClassCount()
{
    return sClasses.GetCount();
}

int OzmClassTableParentRow(const OzmBuiltInClass* rows, int row)
{
    if (!rows[row].mParent) return -1;
    // Searches backwards, so of several earlier rows with that name the nearest one wins.
    for (int i = row - 1; i >= 0; --i)
        if (std::strcmp(rows[i].mName, rows[row].mParent) == 0) return i;
    return -1;
}

void OzmRegisterClassTable(const OzmBuiltInClass* rows, int count, const OzmClassTableStep* steps, int stepCount,
                           OzmFileClassMap* fileClasses)
{
    // Row by row, the id registered for it (invalid for a skipped row).
    OzmArray<OzmClassId> ids;
    for (int i = 0; i < count; ++i)
    {
        const OzmBuiltInClass& row = rows[i];
        OzmClassId id;
        if (row.mSlot)
        {
            const int parentRow = OzmClassTableParentRow(rows, i);
            // A parent whose row was skipped or refused has an invalid id here, and the class is
            // then registered as a root.
            OzmClassId parent = parentRow >= 0 ? ids.GetAt(parentRow) : OzmClassId();
            id = OzmRegisterClass(row.mName, parent, row.mAllocate, row.mFileTypeName, row.mFileSubTypeName,
                                  fileClasses);
            if (row.mPrefix) id.SetObjectTypePrefix(row.mPrefix);
            *row.mSlot = id;
        }
        // Added for skipped rows too, so that ids and rows share their index. If row 1 is skipped,
        // row 2 still lands at index 2, where its children look for it.
        ids.Add(id);
        // Runs after the slot is filled, so a step can already use the class it follows.
        for (int s = 0; s < stepCount; ++s)
            if (std::strcmp(steps[s].mAfterClass, row.mName) == 0 && steps[s].mRegister) steps[s].mRegister();
    }
}

void OzmEnterClassTableFileClasses(const OzmBuiltInClass* rows, int count, OzmFileClassMap* fileClasses)
{
    if (!fileClasses) return;
    for (int i = 0; i < count; ++i)
    {
        const OzmBuiltInClass& row = rows[i];
        // A row whose name was refused left an invalid id in its slot and is passed over.
        if (row.mSlot && row.mFileTypeName && row.mSlot->IsValid()) fileClasses->Insert(*row.mSlot);
    }
}

void OzmUnregisterClassTable(const OzmBuiltInClass* rows, int count, const OzmClassTableStep* steps, int stepCount)
{
    // Runs while the classes still exist, so the steps can use their ids. Each mUnregister that is
    // set is called, whether or not its step had an mRegister.
    for (int s = stepCount - 1; s >= 0; --s)
        if (steps[s].mUnregister) steps[s].mUnregister();
    OzmUnregisterClasses();
    // The slots would dangle; invalid, they answer as before the first manager.
    for (int i = 0; i < count; ++i)
        if (rows[i].mSlot) *rows[i].mSlot = OzmClassId();
}

void OzmUnregisterClasses()
{
    while (ClassSet::RecordType* first = sClasses.Minimum())
    {
        // Copied out because the node goes first; destroying through this copy invalidates the
        // others as well.
        OzmClassId classId = first->GetKey();
        sClasses.RemoveNode(first);
        classId.Destroy();
    }
}
