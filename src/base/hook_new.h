#pragma once
// Single objects allocated through the allocation hooks: OzmHookNew builds a
// T in an OzmMemAlloc block, OzmHookDelete destroys it and frees the block.

#include <new>
#include <utility>

#include "base/alloc.h"

template <class T, class... Args>
T* OzmHookNew(Args&&... args)
{
    void* block = OzmMemAlloc(sizeof(T));
    try
    {
        return new (block) T(std::forward<Args>(args)...);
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
