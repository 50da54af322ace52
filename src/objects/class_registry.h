#pragma once
// The class registry: the process-wide set of registered classes ordered by
// name, which owns their records, and the per-manager file-class map that
// takes the (file type name, file sub-type name) pair of a native file back
// to a class. The manager (objects/manager.h) offers these as its class
// operations; the first manager registers the built-in classes (a table
// kept by the SDK's start-up file) and the last one unregisters everything.
//
// Nothing here is locked: classes are registered and looked up from the
// thread that owns the managers.

#include "base/red_black_tree.h"
#include "objects/class_id.h"

struct OzmClassIdFileNameLess
{
    bool operator()(const OzmClassId& a, const OzmClassId& b) const;
};

// Classes keyed by (file type name, file sub-type name), byte-wise.
typedef OzmSet<OzmClassId, OzmClassIdFileNameLess> OzmFileClassMap;

// Registers a class. A name that is already registered is refused: the
// answer is an invalid id and nothing is kept. With a file type name (an
// empty one counts), the class also enters fileClasses unless the pair is
// taken there, in which case the map keeps the first class.
OzmClassId OzmRegisterClass(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                            const char* fileTypeName, const char* fileSubTypeName, OzmFileClassMap* fileClasses);
// The class of exactly this name (byte-wise, case-sensitive), or invalid.
OzmClassId OzmFindClass(const char* name);
// The class registered under exactly this pair, or invalid. Null texts
// count as empty.
OzmClassId OzmFindFileClass(const OzmFileClassMap& fileClasses, const char* fileTypeName, const char* fileSubTypeName);
// Walks the classes in name order: an invalid id gives the first class; the
// last class, or a class whose name is not registered, gives an invalid id.
OzmClassId OzmGetNextClass(const OzmClassId& classId);
int OzmGetClassCount();
// Whether an object of classId or of a class derived from it lives, in any
// manager: each class counts only its own instances, so this asks them all
// when classId has none. Walks over every object for one class can be
// spared where it answers false.
bool OzmAnyInstanceOf(const OzmClassId& classId);

// One row of a class registration table.
struct OzmBuiltInClass
{
    const char* mName;
    const char* mParent;        // the parent's row, before this one; null for the root
    const char* mFileTypeName;  // null: not entered in the file-class map
    const char* mFileSubTypeName;
    const char* mPrefix;  // null: no prefix of its own
    OzmClassId* mSlot;    // the class's ClassId; null: the row is skipped
    OzmObjectAllocateFunc mAllocate;
};

// The index of the row that row names as its parent, among the rows before
// it; -1 for none.
int OzmClassTableParentRow(const OzmBuiltInClass* rows, int row);

// Set-up that runs between the rows of a table: mRegister right after the
// row named mAfterClass (whether or not that row has a slot), mUnregister
// when the table is unregistered, in the reverse order of the steps.
struct OzmClassTableStep
{
    const char* mAfterClass;
    void (*mRegister)();
    void (*mUnregister)();
};

// Registers every row with a slot, in table order, storing each id in its
// slot and entering it into fileClasses; runs the steps between the rows.
void OzmRegisterClassTable(const OzmBuiltInClass* rows, int count, const OzmClassTableStep* steps, int stepCount,
                           OzmFileClassMap* fileClasses);
// Enters the classes the rows registered (those with a file type name) into
// fileClasses, in table order, as registration does: for a manager made
// while the classes are registered already.
void OzmEnterClassTableFileClasses(const OzmBuiltInClass* rows, int count, OzmFileClassMap* fileClasses);
// Undoes the steps, empties the class set (OzmUnregisterClasses) and makes
// the slots of the rows invalid.
void OzmUnregisterClassTable(const OzmBuiltInClass* rows, int count, const OzmClassTableStep* steps, int stepCount);
// Empties the class set, smallest name first, destroying every record.
void OzmUnregisterClasses();
