#include "sipAPIozm.h"

#include "glue/object_wrap.h"

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "objects/class_id.h"
#include "objects/object.h"
#include "objects/property.h"

namespace {

// The property attributes an object's wrapper hands out (its root property
// and the typed properties of derived classes) lie inside the object, the
// evaluation views of a node inside its evaluator's records, and a scene's
// settings inside the scene: the wrapper keeps each of them under a negative
// key of its references. Views handed out by those views (a settings'
// shadow planes and their vectors) are kept the same way, directly or in a
// list, and go with them.
bool IsDependentView(PyObject* value)
{
    return PyObject_TypeCheck(value, sipSimpleWrapper_Type) &&
           !PyObject_TypeCheck(value, sipTypeAsPyTypeObject(sipType_OzmObject)) &&
           !sipIsPyOwned(reinterpret_cast<sipSimpleWrapper*>(value)) &&
           sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(value)) != nullptr;
}

void AddView(PyObject* found, PyObject* value)
{
    if (!IsDependentView(value)) return;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(found); ++i)
    {
        if (PyList_GET_ITEM(found, i) == value) return;
    }
    PyList_Append(found, value);
}

void CollectViews(sipSimpleWrapper* wrapper, PyObject* found)
{
    PyObject* refs = wrapper->extra_refs;
    if (!refs || !PyDict_Check(refs)) return;
    PyObject* key;
    PyObject* value;
    Py_ssize_t pos = 0;
    while (PyDict_Next(refs, &pos, &key, &value))
    {
        if (!PyLong_Check(key) || PyLong_AsLong(key) >= 0) continue;
        if (PyList_Check(value))
        {
            for (Py_ssize_t i = 0; i < PyList_GET_SIZE(value); ++i) AddView(found, PyList_GET_ITEM(value, i));
        }
        else
        {
            AddView(found, value);
        }
    }
}

void ozmDetachPropertyAttributes(sipSimpleWrapper* wrapper)
{
    PyObject* found = PyList_New(0);
    if (!found) return;
    CollectViews(wrapper, found);
    // The list grows while it is walked: views of views are added behind.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(found); ++i)
        CollectViews(reinterpret_cast<sipSimpleWrapper*>(PyList_GET_ITEM(found, i)), found);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(found); ++i)
    {
        sipSimpleWrapper* view = reinterpret_cast<sipSimpleWrapper*>(PyList_GET_ITEM(found, i));
        sipInstanceDestroyedEx(&view);
    }
    Py_DECREF(found);
}

// The wrapped type of a class, found by walking its chain of names.
const sipTypeDef* FindWrappedType(const OzmClassId& classId)
{
    const PyTypeObject* base = sipTypeAsPyTypeObject(sipType_OzmObject);
    for (OzmClassId id = classId; id.IsValid(); id = id.GetParent())
    {
        const sipTypeDef* type = sipFindType(id.GetName());
        // A target shape reached through a base-class result arrives as
        // OzmGeometryBase; only results typed OzmShape give an OzmShape.
        if (type == sipType_OzmShape) continue;
        if (type && sipTypeIsClass(type) &&
            PyType_IsSubtype(sipTypeAsPyTypeObject(type), const_cast<PyTypeObject*>(base)))
            return type;
    }
    return nullptr;
}

// Answers kept per class slot; a destroyed class may free its slot for
// another, so they hold while no class was destroyed. Used under the
// interpreter lock.
struct WrappedTypeSlot
{
    unsigned mSlot = 0;
    unsigned mDestroyCount = 0;
    const sipTypeDef* mType = nullptr;
};
constexpr unsigned kWrappedTypeSlots = 256;
WrappedTypeSlot sWrappedTypes[kWrappedTypeSlots];

}  // namespace

const sipTypeDef* ozmWrappedTypeOfClass(const OzmClassId& classId)
{
    const unsigned slot = classId.GetSlot();
    if (slot == 0) return nullptr;
    WrappedTypeSlot& kept = sWrappedTypes[slot % kWrappedTypeSlots];
    const unsigned destroyed = OzmClassId::GetDestroyCount();
    if (kept.mSlot == slot && kept.mDestroyCount == destroyed) return kept.mType;
    kept.mType = FindWrappedType(classId);
    kept.mSlot = slot;
    kept.mDestroyCount = destroyed;
    return kept.mType;
}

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

// Instances may go on any thread, so the interpreter lock is taken first.
void ozmDetachFreedWrappers(void* instance, const sipTypeDef* type)
{
    if (!Py_IsInitialized()) return;
    PyGILState_STATE state = PyGILState_Ensure();
    PyObject *errorType, *value, *traceback;
    PyErr_Fetch(&errorType, &value, &traceback);
    sipSimpleWrapper* wrapper;
    while ((wrapper = reinterpret_cast<sipSimpleWrapper*>(sipGetPyObject(instance, type))) != nullptr)
        sipInstanceDestroyedEx(&wrapper);
    PyErr_Clear();
    PyErr_Restore(errorType, value, traceback);
    PyGILState_Release(state);
}

// The parts are the SDK's, made for the caller: they are freed here.
PyObject* ozmNameSpaceParts(const OzmObject& object, char separator)
{
    OzmArray<OzmString*>* parts = object.GetNameSpaceArray(separator);
    int count = parts ? parts->GetCount() : 0;
    PyObject* list = PyList_New(count);
    for (int i = 0; list && i < count; ++i)
    {
        const OzmString* part = parts->GetAt(i);
        PyObject* item = PyUnicode_DecodeASCII(part->Buffer(), part->Size(), NULL);
        if (!item)
        {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, i, item);
    }
    for (int i = 0; i < count; ++i) OzmHookDelete(parts->GetAt(i));
    OzmHookDelete(parts);
    return list;
}

OzmClassId ozmCallClassIdMethod(PyObject* method, const OzmClassId& own, int* isErr)
{
    OzmClassId answer;
    PyObject* result = sipCallMethod(isErr, method, "");
    if (!result) return answer;
    if (sipParseResult(isErr, method, result, "H5", sipType_OzmClassId, &answer) == 0 && answer.IsValid() &&
        !own.Is(answer))
    {
        PyErr_Format(PyExc_TypeError, "'%s' is neither %s nor one of its bases", answer.GetName(), own.GetName());
        sipBadCatcherResult(method);
        *isErr = 1;
        answer = OzmClassId();
    }
    Py_DECREF(result);
    return answer;
}
