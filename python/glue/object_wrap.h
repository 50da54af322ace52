#pragma once
// The glue of OzmObject (python/sip/objects/object.sip). Included through the
// module's header code, after the SIP API.

class OzmObject;

// Detaches the wrappers of an object that the object model frees: the
// module's object-destroyed hook.
void ozmObjectDestroyed(OzmObject* object);
