#pragma once
// Conversions between Python values and the plain values SDK calls take or
// answer, for wrappers that build their results themselves. Each answer is a
// new reference, or null with a Python exception set. Included through the
// module's header code, after the SIP API.

// The text as a str, None for no text.
PyObject* ozmTextOrNone(const char* text);

// (True, the member of the enumeration type for value) when found, else
// (False, None).
PyObject* ozmFoundEnum(bool found, int value, const sipTypeDef* type);

// (True, member for value, number) when found, else (False, None, -1).
PyObject* ozmFoundEnumInt(bool found, int value, const sipTypeDef* type, int number);

// (True, the wrapper of instance) when found, else (False, None).
PyObject* ozmFoundInstance(bool found, void* instance, const sipTypeDef* type);

// A bool member set from Python: a bool or an int, nothing else. Non-zero
// with a Python exception set on failure, leaving value as it was.
int ozmStrictBool(PyObject* object, bool& value);
