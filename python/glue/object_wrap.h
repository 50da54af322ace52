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

// Detaches the wrappers of an instance of type (not an object) that the SDK
// frees, on any thread: what the destroyed hooks of such classes do.
void ozmDetachFreedWrappers(void* instance, const sipTypeDef* type);

// The parts of the object's name split at separator, as a new list of str;
// null with a Python exception set on failure.
PyObject* ozmNameSpaceParts(const OzmObject& object, char separator);

// The wrapped class an object of this class is handed out as: the nearest
// class of its class chain that the module wraps (an OzmShape only where a
// result is typed so); null when none. Kept per class.
const sipTypeDef* ozmWrappedTypeOfClass(const OzmClassId& classId);
