#pragma once
// An OzmDocumentArray keeps its elements' wrappers as an OzmObjectArray does
// (glue/object_array_wrap.h). Included through the module's header code,
// after the SIP API.

#include "base/ozm_array.h"
#include "glue/object_array_wrap.h"
#include "objects/document.h"

namespace ozmArrayWrap {

template <class F>
bool Store(PyObject* self, OzmArray<OzmDocument*>* array, OzmDocument* argument, PyObject* argumentObject, F&& store)
{
    return StoreObject(self, array, argument, argumentObject, store);
}

inline bool MergeKeeps(PyObject* self, const OzmArray<OzmDocument*>* array, PyObject* other)
{
    return MergeKeptObjects(self, other) && PruneKept(self, array);
}

inline void SetResult(OzmDocument*& result, OzmDocument* const& value)
{
    result = static_cast<OzmDocument*>(LiveElement(value, "OzmDocument"));
}

// Runs fill(), which lets the SDK fill array, and keeps the wrappers of
// what it added.
template <class T, class F>
bool Fill(PyObject* self, OzmArray<T*>* array, F&& fill)
{
    PyObject* before = Snapshot(array);
    bool ok = before && Run([&] {
                  fill();
                  return true;
              }) &&
              KeepFilled(self, array, before);
    Py_XDECREF(before);
    return ok;
}

// As Fill, for a call that empties the array first: every element it holds
// afterwards is one the call put there, alive, and gets a kept wrapper.
template <class T, class F>
bool FillEmptied(PyObject* self, OzmArray<T*>* array, F&& fill)
{
    return Run([&] {
               fill();
               return true;
           }) &&
           KeepFilled(self, array, Py_None);
}

}  // namespace ozmArrayWrap
