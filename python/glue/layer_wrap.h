#pragma once
// The glue of OzmLayer (python/sip/geometry/layer.sip). Included through
// the class's header code, after the SIP API.

class OzmLayer;

// New Python-owned copies of the layer's UV sets in channel order, as a
// list. Each works on the layer's own arrays and never frees them; its name
// and modes are its own. Null with a Python exception set on failure.
PyObject* ozmUVSetCopies(const OzmLayer& layer);
