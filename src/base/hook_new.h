#pragma once
// Objects allocated through the allocation hooks.
//
// OzmHookAllocated: the base of every class whose objects are made with
// new and ended with delete; its operators take the memory from the hooks.
// Through a virtual destructor, delete frees with the hooks whatever the
// object's class.
//
// OzmHookNew builds a T in a block from the hooks (for classes that do not
// derive from OzmHookAllocated), OzmHookDelete destroys it and frees the
// block.

#include <cstddef>
#include <new>
#include <utility>

#include "base/alloc.h"

class OzmHookAllocated
{
public:
    static void* operator new(size_t size) { return OzmMemAlloc(size); }
    static void operator delete(void* block) noexcept { OzmMemFree(block); }
    static void* operator new[](size_t size) { return OzmMemAlloc(size); }
    static void operator delete[](void* block) noexcept { OzmMemFree(block); }
};

template <class T, class... Args>
T* OzmHookNew(Args&&... args)
{
    void* block = OzmMemAlloc(sizeof(T));
    try
    {
        return ::new (block) T(std::forward<Args>(args)...);
    }
    catch (...)
    {
        OzmMemFree(block);
        throw;
    }
}

template <class T>
void OzmHookDelete(T* object)
{
    if (!object) return;
    object->~T();
    OzmMemFree(object);
}
