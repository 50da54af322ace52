/*
 * Gives Python a view of the value inside an evaluation result and ties the result's life to that
 * view. The result goes into a capsule, the value's wrapper keeps the capsule under a private key,
 * and the capsule's destructor deletes the result when the last reference goes. The same key leads
 * from a wrapper back to its result when the value must be forgotten.
 */
#include "sipAPIozm.h"

#include "glue/evaluation_result_wrap.h"

#include "scenegraph/evaluation_result.h"

namespace {
// The key under which a value's wrapper keeps the capsule of its result.
const int kResultKey = -0x7e50;
const char* const kCapsuleName = "ozm.OzmEvaluationResult";

void DeleteResult(PyObject* capsule)
{
    delete static_cast<OzmEvaluationResult*>(PyCapsule_GetPointer(capsule, kCapsuleName));
}
}  // namespace

PyObject* ozmWrapEvaluationResult(OzmEvaluationResult* result)
{
    void* value = nullptr;
    const sipTypeDef* type = nullptr;
    // The kind decides both the address and the wrapper type; the two must match, as the
    // conversion takes an untyped pointer.
    switch (result->GetKind())
    {
    case OzmEvaluationResult::eGlobalTransform:
    case OzmEvaluationResult::eLocalTransform:
        value = &result->GetMatrix();
        type = sipType_OzmAMatrix;
        break;
    case OzmEvaluationResult::eLocalTranslation:
    case OzmEvaluationResult::eLocalRotation:
    case OzmEvaluationResult::eLocalScaling:
        value = &result->GetVector();
        type = sipType_OzmVector4;
        break;
    case OzmEvaluationResult::ePropertyValue:
        value = result->GetValue();
        type = sipType_OzmPropertyValue;
        break;
    }
    PyObject* capsule = PyCapsule_New(result, kCapsuleName, DeleteResult);
    if (!capsule)
    {
        // No capsule exists to delete the result, yet the caller has already given it up.
        delete result;
        return nullptr;
    }
    // Not owned by Python: the capsule frees the value with the result.
    PyObject* wrapper = sipConvertFromType(value, type, nullptr);
    if (wrapper)
    {
        sipKeepReference(wrapper, kResultKey, capsule);
        // Keeping a reference reports no failure, so it is read back and compared. The extra
        // reference this returns is dropped at once, as only the pointer's identity is needed.
        PyObject* kept = sipGetReference(wrapper, kResultKey);
        Py_XDECREF(kept);
        if (kept != capsule)
        {
            // The wrapper could not keep the result: it must not outlive it.
            sipSimpleWrapper* simple = reinterpret_cast<sipSimpleWrapper*>(wrapper);
            // Clears the wrapper's address before the capsule is released below and deletes the
            // value with the result.
            sipInstanceDestroyedEx(&simple);
            Py_DECREF(wrapper);
            wrapper = nullptr;
            if (!PyErr_Occurred()) PyErr_NoMemory();
        }
    }
    // On success the wrapper's reference remains; on failure this was the last one, and the result
    // is deleted.
    Py_DECREF(capsule);
    return wrapper;
}

void ozmForgetEvaluationResult(PyObject* self)
{
    PyObject* capsule = sipGetReference(self, kResultKey);
    // Wrappers that came from elsewhere have no such capsule and are left alone.
    if (capsule && PyCapsule_IsValid(capsule, kCapsuleName))
        static_cast<OzmEvaluationResult*>(PyCapsule_GetPointer(capsule, kCapsuleName))->ForgetValue();
    Py_XDECREF(capsule);
}
