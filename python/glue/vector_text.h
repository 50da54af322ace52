#pragma once
// The text of str() and repr() of the vector wrappers:
// "ozm.<name>(<c0>, <c1>, ...)", each component in fixed-point notation.

// A new str, or null with MemoryError set.
PyObject* ozmVectorText(const char* name, const double* components, int count);
