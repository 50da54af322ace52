#pragma once
// OzmTypeCopy: converts one value between two value types. Property values,
// limits and readers and writers that hold a value of another type than the
// property's all go through it.
//
// The destination must already hold a constructed value of its type
// (strings, blobs, distances and date-times are assigned). Numbers narrow
// without range checks: an integer destination keeps the low bits, a float
// or double is truncated towards zero first. Text goes to numbers as the C
// runtime's strtol/strtoul/strtoll/strtoull/strtod read it in the C locale
// (decimal only, whatever the process locale), and to bool only for the
// exact text "true". Numbers go to text in full ("%d", "%u", "%lld",
// "%llu"; "%f" for floating values; "true"/"false" for bool); tuples and
// matrices as every component "%f" joined by ",". Every locale spells them
// alike.

#include "base/ozm_types.h"

// True when the pair converts and destination was written; false for a pair
// that does not convert (destination untouched) and for text that is not a
// date going to a date-time.
bool OzmTypeCopy(void* destination, EOzmType destinationType, const void* source, EOzmType sourceType);

// True for the single-number types (integers of every width, bool, floats,
// enumerations), which convert to and from one another.
bool OzmTypeIsNumeric(EOzmType type);
