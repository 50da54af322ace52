/*
 * Points the SDK's predefined units at a unit owned by a Python object and keeps that object
 * referenced.
 */
#include "sipAPIozm.h"

#include "glue/system_unit_wrap.h"

#include "base/system_unit.h"

namespace {

PyObject* sPredefinedUnitsOwner = NULL;

}  // namespace

int ozmSetPredefinedUnits(PyObject* value)
{
    int error = 0;
    OzmSystemUnit* unit = reinterpret_cast<OzmSystemUnit*>(
        sipForceConvertToType(value, sipType_OzmSystemUnit, NULL, SIP_NO_CONVERTORS, NULL, &error));
    if (error) return error;
    PyObject* owner = unit ? value : NULL;
    // The new reference is taken before the old one is dropped, so storing the same object again
    // cannot free it.
    Py_XINCREF(owner);
    Py_XDECREF(sPredefinedUnitsOwner);
    sPredefinedUnitsOwner = owner;
    OzmSystemUnit::sPredefinedUnits = unit;
    return 0;
}
