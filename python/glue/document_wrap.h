#pragma once
// The glue of OzmDocument (python/sip/objects/document.sip). Included
// through the wrapper's type header code, after the SIP API.

#include "base/ozm_array.h"

class OzmDocument;
class OzmObject;
class OzmString;

// Keeps peripheral (None: nothing) alive for the document; false with a
// Python exception set on failure.
bool ozmKeepPeripheral(OzmDocument* document, PyObject* peripheral);

// Keeps for copy, when it is a document sharing source's peripheral, what
// source keeps for it; false with a Python exception set on failure.
bool ozmKeepCopiedPeripheral(OzmObject* copy, const OzmDocument* source);

// Fills array, a Python OzmStringArray (arrayWrapper its wrapper), with the
// names of the document's animation stacks. The SDK would delete the strings
// the array holds, but those of a Python array belong to Python objects: the
// array lets go of them, and each name becomes a new string that the array's
// Python object keeps. False with a Python exception set on failure.
bool ozmFillAnimStackNames(const OzmDocument& document, OzmArray<OzmString*>& array, PyObject* arrayWrapper);
