#include "sipAPIozm.h"

#include "glue/array_wrap.h"

namespace ozmArrayWrap {

bool CheckIndex(int index, int count)
{
    if (index >= 0 && index < count) return true;
    PyErr_SetString(PyExc_IndexError, "sequence index out of range");
    return false;
}

void RaiseCurrentException()
{
    sipRaiseUnknownException();
}

PyObject* Keeps(PyObject* self, bool create)
{
    sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(self);
    PyObject* keeps = sipGetUserObject(wrapper);
    if (!keeps && create)
    {
        keeps = PyDict_New();
        if (keeps) sipSetUserObject(wrapper, keeps);
    }
    return keeps;
}

bool Keep(PyObject* self, OzmString* element, PyObject* owner)
{
    PyObject* keeps = Keeps(self, true);
    PyObject* key = keeps ? PyLong_FromVoidPtr(element) : nullptr;
    if (!key) return false;
    int failed = PyDict_SetItem(keeps, key, owner);
    Py_DECREF(key);
    return failed == 0;
}

// The rebuild is paid for by the stores before it.
bool PruneKeeps(PyObject* self, const OzmArray<OzmString*>* array)
{
    PyObject* keeps = Keeps(self, false);
    if (!keeps || PyDict_Size(keeps) <= 2 * Py_ssize_t(array->GetCount()) + 8) return true;
    PyObject* kept = PyDict_New();
    if (!kept) return false;
    for (int i = 0; i < array->GetCount(); ++i)
    {
        OzmString* element = array->GetAt(i);
        if (!element) continue;
        PyObject* key = PyLong_FromVoidPtr(element);
        PyObject* value = key ? PyDict_GetItemWithError(keeps, key) : nullptr;
        if (!key || (!value && PyErr_Occurred()) || (value && PyDict_SetItem(kept, key, value) < 0))
        {
            Py_XDECREF(key);
            Py_DECREF(kept);
            return false;
        }
        Py_DECREF(key);
    }
    sipSetUserObject(reinterpret_cast<sipSimpleWrapper*>(self), kept);
    Py_DECREF(keeps);
    return true;
}

bool MergeKeeps(PyObject* self, const OzmArray<OzmString*>* array, PyObject* other)
{
    PyObject* theirs = other && other != self ? Keeps(other, false) : nullptr;
    if (!theirs || PyDict_Size(theirs) == 0) return true;
    PyObject* keeps = Keeps(self, true);
    if (!keeps || PyDict_Update(keeps, theirs) < 0) return false;
    return PruneKeeps(self, array);
}

bool KeepString(PyObject* self, OzmString* argument, PyObject* argumentObject, OzmString*& element,
                PyObject*& created)
{
    element = argument;
    created = nullptr;
    PyObject* owner = argumentObject;
    if (element && PyUnicode_Check(argumentObject))
    {
        // The converted str is a temporary of this call: store a copy.
        if (!Run([&] {
                element = new OzmString(*argument);
                return true;
            }))
            return false;
        created = sipConvertFromNewType(element, sipType_OzmString, NULL);
        if (!created)
        {
            delete element;
            return false;
        }
        owner = created;
    }
    if (element && !Keep(self, element, owner))
    {
        Py_XDECREF(created);
        created = nullptr;
        return false;
    }
    return true;
}

}  // namespace ozmArrayWrap

// The strings that the source's Python object keeps alive must be kept by
// the target's too, and so must the wrappers that an array of objects keeps
// (python/sip/objects/object.sip).
extern "C" int ozmAfterAssign(PyObject* dst, PyObject* src)
{
    if (!PyObject_TypeCheck(dst, sipTypeAsPyTypeObject(sipType_OzmStringArray)))
        return ozmArrayWrap::MergeKeptObjects(dst, src) ? 0 : -1;
    const OzmStringArray* array =
        reinterpret_cast<const OzmStringArray*>(sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(dst)));
    return array && ozmArrayWrap::MergeKeeps(dst, array, src) ? 0 : -1;
}
