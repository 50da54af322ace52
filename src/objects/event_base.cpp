#include "objects/event_base.h"

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "base/red_black_tree.h"

namespace {
typedef OzmStringMap<int> IdMap;
IdMap* sIds = nullptr;
int sNextId = 1;
}  // namespace

int OzmEventBase::TypeIdForName(const char* name)
{
    if (!sIds) sIds = OzmHookNew<IdMap>();
    OzmString key(name ? name : "");
    if (auto* found = sIds->Find(key)) return found->GetValue();
    sIds->Insert(key, sNextId);
    return sNextId++;
}
