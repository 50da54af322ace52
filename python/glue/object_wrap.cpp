#include "sipAPIozm.h"

#include "glue/object_wrap.h"

#include "objects/object.h"
#include "objects/property.h"

namespace {

// The property attributes an object's wrapper hands out (its root property
// and the typed properties of derived classes) lie inside the object, and
// the evaluation views of a node inside its evaluator's records: the
// wrapper keeps each of them under a negative key of its references.
void ozmDetachPropertyAttributes(sipSimpleWrapper* wrapper)
{
    PyObject* refs = wrapper->extra_refs;
    if (!refs || !PyDict_Check(refs)) return;
    PyObject* found = PyList_New(0);
    if (!found) return;
    PyObject* key;
    PyObject* value;
    Py_ssize_t pos = 0;
    while (PyDict_Next(refs, &pos, &key, &value))
    {
        if (PyLong_Check(key) && PyLong_AsLong(key) < 0 && PyObject_TypeCheck(value, sipSimpleWrapper_Type) &&
            !PyObject_TypeCheck(value, sipTypeAsPyTypeObject(sipType_OzmObject)) &&
            !sipIsPyOwned(reinterpret_cast<sipSimpleWrapper*>(value)))
            PyList_Append(found, value);
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(found); ++i)
    {
        sipSimpleWrapper* property = reinterpret_cast<sipSimpleWrapper*>(PyList_GET_ITEM(found, i));
        sipInstanceDestroyedEx(&property);
    }
    Py_DECREF(found);
}

}  // namespace

// Objects may go on any thread, so the interpreter lock is taken first.
void ozmObjectDestroyed(OzmObject* object)
{
    if (!Py_IsInitialized()) return;
    PyGILState_STATE state = PyGILState_Ensure();
    // An exception pending in the caller is kept; ours are dropped.
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    sipSimpleWrapper* wrapper;
    while ((wrapper = reinterpret_cast<sipSimpleWrapper*>(sipGetPyObject(object, sipType_OzmObject))) != nullptr)
    {
        ozmDetachPropertyAttributes(wrapper);
        sipInstanceDestroyedEx(&wrapper);
    }
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    PyGILState_Release(state);
}
