#pragma once
// OzmHookVector: a std::vector whose storage comes from the memory hooks,
// for the SDK's own working arrays.

#include <vector>

#include "base/alloc.h"

template <class T>
using OzmHookVector = std::vector<T, OzmHookAllocator<T>>;
