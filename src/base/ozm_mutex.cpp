#include "base/ozm_mutex.h"

#include <mutex>
#include <new>

#include "base/alloc.h"

namespace {
std::recursive_mutex& Section(void* block)
{
    return *static_cast<std::recursive_mutex*>(block);
}
}  // namespace

OzmMutex::OzmMutex(bool initiallyLocked)
{
    mSection = new (OzmMemAlloc(sizeof(std::recursive_mutex))) std::recursive_mutex();
    if (initiallyLocked) Acquire();
}

OzmMutex::~OzmMutex()
{
    Section(mSection).~recursive_mutex();
    OzmMemFree(mSection);
}

void OzmMutex::Acquire()
{
    Section(mSection).lock();
}

void OzmMutex::Release()
{
    Section(mSection).unlock();
}
