#pragma once
// The glue of the array family (python/sip/base/ozm_array.sip): the element
// type decides how arguments and results convert, the rest is shared here.
// Included through the module's header code, after the SIP API.
//
// An OzmStringArray holds pointers to OzmString objects it does not own.
// Every string stored into one from Python is kept alive by the array's
// Python object, and a str is first copied into a new OzmString for it, so
// no element ever points at a string that Python has released. Copies,
// AddArray and the runtime's assign() carry the kept strings over.

#include <type_traits>

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/vector2.h"
#include "base/vector4.h"

typedef OzmString* OzmStringPtr;

// The instances: one Python class per element type.
typedef OzmArray<bool> BoolArray;
typedef OzmArray<int> IntArray;
typedef OzmArray<double> DoubleArray;
typedef OzmArray<OzmStringPtr> OzmStringArray;
typedef OzmArray<OzmVector2> OzmVector2Array;
typedef OzmArray<OzmVector4> OzmVector4Array;

// Called by the runtime's assign() once it copied an array's elements.
extern "C" int ozmAfterAssign(PyObject* dst, PyObject* src);

namespace ozmArrayWrap {

// False with IndexError set when index is not one of count elements.
bool CheckIndex(int index, int count);

// Raises the Python exception of the C++ exception being handled.
void RaiseCurrentException();

// Thrown by glue that has set a Python exception itself.
struct ErrorSet
{};

// Runs one SDK call; a C++ exception becomes the Python exception of the
// module's handler (MemoryError for a failed allocation). False on error.
template <class F>
bool Run(F&& call)
{
    try
    {
        return call();
    }
    catch (const ErrorSet&)
    {
        return false;
    }
    catch (...)
    {
        RaiseCurrentException();
        return false;
    }
}

// Results: SIP takes an element of class type as a new heap copy.
template <class T>
void SetResult(T*& result, const T& value)
{
    result = new T(value);
}
template <class T>
void SetResult(T& result, const T& value)
{
    result = value;
}

// Arguments: SIP hands an element of class type over as a pointer.
template <class T, class A>
const T& Element(const OzmArray<T>*, const A& argument)
{
    if constexpr (std::is_same_v<T, A>)
        return argument;
    else
        return *argument;
}

// What an array object keeps alive: a dict from element address to the
// Python object kept for it, held as the wrapper's user object (null when
// there is none and create is false, or on error).
PyObject* Keeps(PyObject* self, bool create);

// Keeps owner (the Python object of element) alive for as long as the
// array object self points at element. False with a Python exception set on
// error.
bool KeepAddress(PyObject* self, const void* element, PyObject* owner);

// Keeps only what is kept for current elements, once stale entries clearly
// outnumber the elements (or always); the rebuild is paid for by the stores
// before it. False with a Python exception set on error.
template <class T>
bool PruneKept(PyObject* self, const OzmArray<T*>* array, bool always = false)
{
    PyObject* keeps = Keeps(self, false);
    if (!keeps || (!always && PyDict_Size(keeps) <= 2 * Py_ssize_t(array->GetCount()) + 8)) return true;
    PyObject* kept = PyDict_New();
    if (!kept) return false;
    for (int i = 0; i < array->GetCount(); ++i)
    {
        T* element = array->GetAt(i);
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

// Adds the strings kept by another array object (copies and AddArray).
template <class T>
bool MergeKeeps(PyObject*, const OzmArray<T>*, PyObject*)
{
    return true;
}
bool MergeKeeps(PyObject* self, const OzmArray<OzmString*>* array, PyObject* other);

// A copy of source; null with a Python exception set on error. The caller
// then merges what source's object keeps (MergeKeeps, whose overloads for
// other element types the module declares later).
template <class T>
OzmArray<T>* Copy(const OzmArray<T>& source)
{
    OzmArray<T>* copy = nullptr;
    Run([&] {
        copy = new OzmArray<T>(source);
        return true;
    });
    return copy;
}

// Prepares an element for storing and runs store(element). Plain elements
// pass through; a string is kept alive first (a str as a new OzmString).
template <class T, class A, class F>
bool Store(PyObject*, OzmArray<T>* array, const A& argument, PyObject*, F&& store)
{
    return Run([&] {
        store(Element(array, argument));
        return true;
    });
}

// The string to store for argument, kept alive by self; created holds the
// new wrapper of a copied str (or null). False on error.
bool KeepString(PyObject* self, OzmString* argument, PyObject* argumentObject, OzmString*& element, PyObject*& created);

template <class F>
bool Store(PyObject* self, OzmArray<OzmString*>* array, OzmString* argument, PyObject* argumentObject, F&& store)
{
    OzmString* element = nullptr;
    PyObject* created = nullptr;
    bool ok = KeepString(self, argument, argumentObject, element, created) && Run([&] {
                  store(element);
                  return true;
              }) &&
              PruneKept(self, array);
    Py_XDECREF(created);
    return ok;
}

}  // namespace ozmArrayWrap
