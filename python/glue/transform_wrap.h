#pragma once
// The glue of OzmTransform (python/sip/base/transform.sip). Included through
// the class's header code, after the SIP API.

// Wraps a member of the transform in place; the wrapper keeps the
// transform's wrapper (owner) alive. Null with a Python exception set on
// failure.
PyObject* ozmTransformMember(void* member, const sipTypeDef* type, PyObject* owner);
