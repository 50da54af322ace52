#pragma once
// The glue of the arrays of objects (python/sip/objects/object.sip).
// Included through the module's header code, after the SIP API and the
// array glue (glue/array_wrap.h).

#include "base/ozm_array.h"
#include "glue/array_wrap.h"
#include "objects/object.h"

// Arrays of objects (OzmObjectArray, OzmDocumentArray) hold bare addresses,
// and an object may be destroyed while an array lists it. The array's Python
// object keeps the wrapper of every object stored into it, by Python or by
// the glue of a method that fills it (which calls KeepFilled), and the
// wrappers of a destroyed object are detached. So an element without a live
// wrapper is a destroyed object: reading it raises the deleted-object error
// without touching the object.
namespace ozmArrayWrap {

inline bool IsDetached(PyObject* wrapper)
{
    return sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(wrapper)) == NULL;
}

// Adds the wrappers kept by another array object (copies, AddArray and the
// runtime's assign()). Where both keep one for an address, a live wrapper
// wins: a live object sits at that address now.
inline bool MergeKeptObjects(PyObject* self, PyObject* other)
{
    PyObject* theirs = other && other != self ? Keeps(other, false) : nullptr;
    if (!theirs || PyDict_Size(theirs) == 0) return true;
    PyObject* keeps = Keeps(self, true);
    if (!keeps) return false;
    PyObject* key;
    PyObject* value;
    Py_ssize_t pos = 0;
    while (PyDict_Next(theirs, &pos, &key, &value))
    {
        PyObject* ours = PyDict_GetItemWithError(keeps, key);
        if (!ours && PyErr_Occurred()) return false;
        if ((!ours || IsDetached(ours)) && PyDict_SetItem(keeps, key, value) < 0) return false;
    }
    return true;
}

// The addresses an array lists, as a set of ints for KeepFilled; null with
// the Python error set on failure.
template <class T>
PyObject* Snapshot(const OzmArray<T*>* array)
{
    PyObject* before = PySet_New(NULL);
    for (int i = 0; before && i < array->GetCount(); ++i)
    {
        PyObject* key = PyLong_FromVoidPtr(array->GetAt(i));
        if (!key || PySet_Add(before, key) < 0) Py_CLEAR(before);
        Py_XDECREF(key);
    }
    return before;
}

// After an SDK call filled the array: elements without a live wrapper that
// were not listed before (a Snapshot; None when the call emptied the array
// first) are objects the SDK just added, alive, and get one.
template <class T>
bool KeepFilled(PyObject* self, const OzmArray<T*>* array, PyObject* before)
{
    for (int i = 0; i < array->GetCount(); ++i)
    {
        T* element = array->GetAt(i);
        if (!element) continue;
        PyObject* wrapper = sipGetPyObject(element, sipType_OzmObject);
        if (wrapper)
        {
            if (!KeepAddress(self, element, wrapper)) return false;
            continue;
        }
        int listed = 0;
        if (before != Py_None)
        {
            PyObject* key = PyLong_FromVoidPtr(element);
            listed = key ? PySet_Contains(before, key) : -1;
            Py_XDECREF(key);
        }
        if (listed < 0) return false;
        if (listed) continue;
        wrapper = sipConvertFromType(element, sipType_OzmObject, NULL);
        bool kept = wrapper && KeepAddress(self, element, wrapper);
        Py_XDECREF(wrapper);
        if (!kept) return false;
    }
    return PruneKept(self, array, true);
}

template <class T, class F>
bool StoreObject(PyObject* self, OzmArray<T*>* array, T* element, PyObject* owner, F&& store)
{
    return (!element || KeepAddress(self, element, owner)) && Run([&] {
               store(element);
               return true;
           }) &&
           PruneKept(self, array);
}

// An element read for Python; ErrorSet (with the Python error set) when its
// object was destroyed.
inline void* LiveElement(void* element, const char* type)
{
    if (element && !sipGetPyObject(element, sipType_OzmObject))
    {
        PyErr_Format(PyExc_RuntimeError, "wrapped C/C++ object of type %s has been deleted", type);
        throw ErrorSet();
    }
    return element;
}

template <class F>
bool Store(PyObject* self, OzmArray<OzmObject*>* array, OzmObject* argument, PyObject* argumentObject, F&& store)
{
    return StoreObject(self, array, argument, argumentObject, store);
}

inline bool MergeKeeps(PyObject* self, const OzmArray<OzmObject*>* array, PyObject* other)
{
    return MergeKeptObjects(self, other) && PruneKept(self, array);
}

inline void SetResult(OzmObject*& result, OzmObject* const& value)
{
    result = static_cast<OzmObject*>(LiveElement(value, "OzmObject"));
}

}  // namespace ozmArrayWrap
