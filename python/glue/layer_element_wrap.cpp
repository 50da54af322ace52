#include "sipAPIozm.h"

#include "glue/layer_element_wrap.h"

namespace {
// Runs with the interpreter lock; an exception pending in the caller is
// kept, ours are dropped.
template <class F>
void WithPython(F&& run)
{
    if (!Py_IsInitialized()) return;
    PyGILState_STATE state = PyGILState_Ensure();
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    run();
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    PyGILState_Release(state);
}

void Detach(void* address, const sipTypeDef* type)
{
    sipSimpleWrapper* wrapper;
    while ((wrapper = reinterpret_cast<sipSimpleWrapper*>(sipGetPyObject(address, type))) != nullptr)
        sipInstanceDestroyedEx(&wrapper);
}

// An element that Python owns passes to C++ (with a reference that keeps its
// Python object alive) while a slot holds it, and comes back afterwards.
bool Hold(OzmLayerElement* element, bool held)
{
    bool took = false;
    WithPython([&] {
        PyObject* object = sipGetPyObject(element, sipType_OzmLayerElement);
        if (!object) return;
        if (held)
        {
            if (!sipIsOwnedByPython(reinterpret_cast<sipSimpleWrapper*>(object))) return;
            sipTransferTo(object, Py_None);
            took = true;
        }
        else
        {
            sipTransferBack(object);
        }
    });
    return took;
}

void ElementDestroyed(OzmLayerElement* element, OzmLayerElementArray* direct, OzmLayerElementArray* index)
{
    WithPython([&] {
        Detach(element, sipType_OzmLayerElement);
        if (direct) Detach(direct, sipType_OzmLayerElementArray);
        if (index) Detach(index, sipType_OzmLayerElementArray);
    });
}

void LayerDestroyed(OzmLayer* layer)
{
    WithPython([&] { Detach(layer, sipType_OzmLayer); });
}
}  // namespace

void ozmInstallLayerHooks()
{
    OzmLayerElement::SetBindingHooks(&Hold, &ElementDestroyed);
    OzmLayer::SetDestroyedHook(&LayerDestroyed);
}

bool ozmCheckTableIndex(int index, int size)
{
    if (index >= 0 && index < size) return true;
    PyErr_SetString(PyExc_IndexError, "sequence index out of range");
    return false;
}
