#include "objects/event_base.h"

#include "base/ozm_string.h"
#include "base/red_black_tree.h"

namespace {
typedef OzmStringMap<int> IdMap;

// Made on first use (a function-local static is made once, even when two
// threads ask at once) and gone at process exit.
IdMap& Ids()
{
    static IdMap ids;
    return ids;
}

// 0 means "not asked yet" to the event classes, so ids start above it.
int sNextId = 2;
}  // namespace

int OzmEventBase::TypeIdForName(const char* name)
{
    IdMap& ids = Ids();
    OzmString key(name ? name : "");
    if (auto* found = ids.Find(key)) return found->GetValue();
    ids.Insert(key, sNextId);
    return sNextId++;
}
