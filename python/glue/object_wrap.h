#pragma once
// The glue of OzmObject (python/sip/objects/object.sip). Included through the
// module's header code, after the SIP API.

class OzmClassId;
class OzmObject;

// Calls a Python re-implementation of GetClassId for an object of class
// own (the virtual catcher's method and error flag). The SDK takes an object
// for the class its id names and casts it so: an answer other than own, one
// of its bases or no id is a wrong result, reported as such, and gives no id.
OzmClassId ozmCallClassIdMethod(PyObject* method, const OzmClassId& own, int* isErr);

// Detaches the wrappers of an object that the object model frees: the
// module's object-destroyed hook.
void ozmObjectDestroyed(OzmObject* object);

// The wrapped class an object of this class is handed out as: the nearest
// class of its class chain that the module wraps (an OzmShape only where a
// result is typed so); null when none. Kept per class.
const sipTypeDef* ozmWrappedTypeOfClass(const OzmClassId& classId);
