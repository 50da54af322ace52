#pragma once
// Handling a property value of any EOzmType without knowing its class: size,
// component count, default construction (in place or on the heap),
// destruction and equality. A value whose size exceeds its slot's capacity
// lives on the heap and the slot holds a pointer to it.

#include <cstddef>

#include "base/ozm_types.h"

// Bytes of a value of the type; 0 for eOzmUndefined and unknown types.
size_t OzmTypeSizeOf(EOzmType type);
// Numbers that make up the value (0 for strings, references, times and the
// class-like types).
size_t OzmTypeComponentCount(EOzmType type);

// A new default value allocated through the hooks; null for a type without
// a size. OzmTypeDeallocate destroys and frees one; false for a type
// without a size or a null value.
void* OzmTypeAllocate(EOzmType type);
bool OzmTypeDeallocate(EOzmType type, void* value);

// Constructs the default value in a slot of capacity bytes, or stores a
// pointer to a new heap value when the value does not fit. False for a type
// without a size, or when the value fits neither the slot nor a pointer in it.
bool OzmTypeConstruct(EOzmType type, void* slot, size_t capacity);
// The inverse of OzmTypeConstruct with the same capacity. False for
// eOzmUndefined and unknown types.
bool OzmTypeDestruct(EOzmType type, void* slot, size_t capacity);

// Equality of two values of the type. References, NaN numbers and unknown
// types are never equal.
bool OzmTypeCompare(EOzmType type, const void* a, const void* b);
