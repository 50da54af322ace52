#pragma once
// The glue of OzmDocument (python/sip/objects/document.sip). Included
// through the wrapper's type header code, after the SIP API.

class OzmDocument;
class OzmObject;

// Keeps peripheral (None: nothing) alive for the document; false with a
// Python exception set on failure.
bool ozmKeepPeripheral(OzmDocument* document, PyObject* peripheral);

// Keeps for copy, when it is a document sharing source's peripheral, what
// source keeps for it; false with a Python exception set on failure.
bool ozmKeepCopiedPeripheral(OzmObject* copy, const OzmDocument* source);
