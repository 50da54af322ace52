/*
 * Keeps the strings an array points at alive through a dict on the array's wrapper, keyed by
 * element address. KeepString turns an argument into a storable element and records its owner
 * through KeepAddress; MergeKeeps brings in the entries of another array's wrapper after a copy, a
 * join or an assignment.
 */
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
        // The wrapper takes over the new dict's reference, so callers of Keeps get a borrowed one.
        if (keeps) sipSetUserObject(wrapper, keeps);
    }
    return keeps;
}

bool KeepAddress(PyObject* self, const void* element, PyObject* owner)
{
    PyObject* keeps = Keeps(self, true);
    PyObject* key = keeps ? PyLong_FromVoidPtr(const_cast<void*>(element)) : nullptr;
    if (!key) return false;
    // The dict takes its own references, and storing the same address again replaces the earlier
    // owner.
    int failed = PyDict_SetItem(keeps, key, owner);
    Py_DECREF(key);
    return failed == 0;
}

bool MergeKeeps(PyObject* self, const OzmArray<OzmString*>* array, PyObject* other)
{
    PyObject* theirs = other && other != self ? Keeps(other, false) : nullptr;
    if (!theirs || PyDict_Size(theirs) == 0) return true;
    PyObject* keeps = Keeps(self, true);
    if (!keeps || PyDict_Update(keeps, theirs) < 0) return false;
    // The merged entries may name addresses this array does not hold, so the dict is pruned once
    // it has grown too large.
    return PruneKept(self, array);
}

bool KeepString(PyObject* self, OzmString* argument, PyObject* argumentObject, OzmString*& element, PyObject*& created)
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
        // From here the wrapper owns the copy and deletes it when it goes; if wrapping fails, the
        // copy must be deleted by hand.
        created = sipConvertFromNewType(element, sipType_OzmString, NULL);
        if (!created)
        {
            delete element;
            return false;
        }
        owner = created;
    }
    if (element && !KeepAddress(self, element, owner))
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
    // Arrays other than string arrays keep object wrappers instead, which MergeKeptObjects carries
    // over.
    if (!PyObject_TypeCheck(dst, sipTypeAsPyTypeObject(sipType_OzmStringArray)))
        return ozmArrayWrap::MergeKeptObjects(dst, src) ? 0 : -1;
    const OzmStringArray* array =
        reinterpret_cast<const OzmStringArray*>(sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(dst)));
    return array && ozmArrayWrap::MergeKeeps(dst, array, src) ? 0 : -1;
}
