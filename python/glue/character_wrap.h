#pragma once
// The glue of OzmCharacter (python/sip/animation/character.sip). Included
// through the module's header code, after the SIP API.

class OzmControlSet;

// The wrapper of a character's own control set, held by the character's
// wrapper under a negative key, so that it is detached with the character,
// and holding it back. Null with a Python exception set on failure.
PyObject* ozmControlSetView(PyObject* characterWrapper, OzmControlSet* set);
