#pragma once
// The glue of OzmSystemUnit (python/sip/base/system_unit.sip). Included
// through the class's header code, after the SIP API.

// Stores value, an OzmSystemUnit or None, as the first unit of the table the
// SDK points at. The unit stored last from Python is kept alive while the
// SDK may point at it. Non-zero with a Python exception set on failure.
int ozmSetPredefinedUnits(PyObject* value);
