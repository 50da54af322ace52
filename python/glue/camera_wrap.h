#pragma once
// The glue of OzmCamera (python/sip/scenegraph/camera.sip). Included through
// the class's header code, after the SIP API.

#include "base/vector4.h"

// The eight corners of IsBoundingBoxInView's box from a sequence of exactly
// eight OzmVector4: the camera reads eight, so a shorter sequence never
// reaches it, and a lone vector (a sequence of four numbers) is refused.
// False with a Python exception set on failure.
bool ozmBoundingBoxCorners(PyObject* sequence, OzmVector4 (&corners)[8]);
