/*
 * Creates a standard recursive mutex in the constructor, keeps it behind an untyped pointer that
 * Section casts back, and deletes it in the destructor.
 */
#include "base/ozm_mutex.h"

#include <mutex>
#include <new>

#include "base/alloc.h"
#include "base/hook_new.h"

namespace {
std::recursive_mutex& Section(void* block)
{
    return *static_cast<std::recursive_mutex*>(block);
}
}  // namespace

OzmMutex::OzmMutex(bool initiallyLocked)
{
    mSection = OzmHookNew<std::recursive_mutex>();
    if (initiallyLocked) Acquire();
}

OzmMutex::~OzmMutex()
{
    OzmHookDelete(&Section(mSection));
}

void OzmMutex::Acquire()
{
    Section(mSection).lock();
}

void OzmMutex::Release()
{
    Section(mSection).unlock();
}
