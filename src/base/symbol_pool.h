#pragma once
// Process-wide text tables.
//
// OzmSymbolPool interns texts: each distinct text is stored once and callers
// keep a handle (a pointer to the stored OzmString) that stays valid until
// the pool is destroyed. The pool lives from the first manager of the
// process to the last one; without a pool, interning gives null handles.
//
// OzmGetSymbolId hands out a stable small id for each (name, realm) pair,
// 1, 2, 3 ... in the order in which pairs are first seen.
//
// Neither table is locked: like the object model, they are used from one
// thread at a time.

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "base/red_black_tree.h"

class OzmSymbolPool : public OzmHookAllocated
{
public:
    typedef OzmStringMap<int> MapType;
    typedef MapType::RecordType RecordType;

    // Creates the empty pool unless one exists.
    static void Create();
    // Frees every pooled text and the pool; handles become invalid.
    static void Destroy();
    // The pool, null while none exists.
    static OzmSymbolPool* Get();

    // Handle of the pooled copy of text (null text: the empty text),
    // inserted when absent; null when no pool exists.
    static const OzmString* Intern(const char* text);
    // As Intern, but a null text gives a null handle.
    static const OzmString* InternOptional(const char* text);
    // Handle of text when it is already pooled, else null; never inserts
    // and never allocates, for lookups.
    static const OzmString* Find(const char* text);

    // The node holding text, inserted with value when absent; an existing
    // node is returned unchanged.
    MapType::InsertResult FindOrInsert(const char* text, int value);
    int GetCount() const { return mMap.GetCount(); }

private:
    OzmSymbolPool() {}
    ~OzmSymbolPool() {}
    RecordType* FindNode(const char* text) const;
    // The slot of mRecent for text.
    static unsigned RecentSlot(const char* text);

    MapType mMap;
    // Handles given lately, by a hash of their text: property names come
    // back again and again (every object of a class, every channel), and a
    // hit costs one comparison instead of a walk down the tree.
    static constexpr unsigned kRecent = 256;
    const OzmString* mRecent[kRecent] = {};
};

// Id of the (name, realm) pair; null texts count as empty. Never fails.
int OzmGetSymbolId(const char* name, const char* realm);
