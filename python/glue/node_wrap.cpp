#include "sipAPIozm.h"

#include "glue/node_wrap.h"

#include <cstdint>
#include <new>

#include "base/hook_new.h"
#include "objects/emitter.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// A node's wrapper holds the views it handed out under these keys (negative
// keys are what the object-destroyed hook detaches with the node), and the
// evaluator they came from under the last one. Each view holds the node's
// wrapper, so the wrapper is there to be found while a view lives.
const int kViewKey = -0x7e00;
const int kViewCount = 5;
const int kEvaluatorKey = kViewKey - kViewCount;
const int kOwnerKey = -0x7e10;

// Weak references to the node wrappers that hold views, by wrapper address.
PyObject* gViewOwners = NULL;

void DetachViews(PyObject* nodeWrapper)
{
    for (int which = 0; which < kViewCount; ++which)
    {
        PyObject* view = sipGetReference(nodeWrapper, kViewKey - which);
        if (view && view != Py_None && PyObject_TypeCheck(view, sipSimpleWrapper_Type))
        {
            sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(view);
            sipInstanceDestroyedEx(&wrapper);
        }
        Py_XDECREF(view);
        sipKeepReference(nodeWrapper, kViewKey - which, Py_None);
    }
}

// Detaches the views taken from either evaluator (null matches nothing).
void DetachViewsFrom(void* first, void* second)
{
    if (!gViewOwners) return;
    PyObject* items = PyDict_Items(gViewOwners);
    if (!items)
    {
        PyErr_Clear();
        return;
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items); ++i)
    {
        PyObject* item = PyList_GET_ITEM(items, i);
        PyObject* owner = PyWeakref_GetObject(PyTuple_GET_ITEM(item, 1));
        if (owner == Py_None || !sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(owner)))
        {
            // Gone, or its node was destroyed (its views went with it).
            PyDict_DelItem(gViewOwners, PyTuple_GET_ITEM(item, 0));
            continue;
        }
        PyObject* evaluator = sipGetReference(owner, kEvaluatorKey);
        void* from = evaluator && PyLong_Check(evaluator) ? PyLong_AsVoidPtr(evaluator) : NULL;
        Py_XDECREF(evaluator);
        if (from && (from == first || from == second)) DetachViews(owner);
    }
    Py_DECREF(items);
    PyErr_Clear();
}

// Attached to an evaluator that views were taken from: the evaluator's end
// deletes it, and the views of its records are detached then.
class EvaluatorWatch : public OzmEventHandler, public OzmHookAllocated
{
public:
    explicit EvaluatorWatch(void* evaluator) : mEvaluator(evaluator) {}
    // Evaluators may go on any thread, so the interpreter lock is taken.
    ~EvaluatorWatch() override
    {
        if (!Py_IsInitialized()) return;
        PyGILState_STATE state = PyGILState_Ensure();
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        DetachViewsFrom(mEvaluator, NULL);
        PyErr_Restore(type, value, traceback);
        PyGILState_Release(state);
    }
    // No event has id 0: the watch is never called.
    int GetHandlerEventType() const override { return 0; }
    void FunctionCall(const OzmEventBase&) override {}

private:
    void* mEvaluator;
};

// The evaluator's user data marks that it is watched.
char gEvaluatorWatchKey;

void WatchEvaluator(OzmAnimEvaluator* evaluator)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(&gEvaluatorWatchKey);
    if (!evaluator || evaluator->GetUserData(key)) return;
    EvaluatorWatch* watch = new EvaluatorWatch(evaluator);
    try
    {
        evaluator->SetUserData(key, watch);
    }
    catch (...)
    {
        delete watch;
        throw;
    }
    evaluator->AttachHandler(watch);
}

}  // namespace

PyObject* ozmNodeEvaluationView(PyObject* nodeWrapper, OzmNode* node, void* field, const sipTypeDef* type, int which)
{
    PyObject* view = sipConvertFromType(field, type, NULL);
    if (!view) return NULL;
    PyObject* previous = sipGetReference(nodeWrapper, kViewKey - which);
    if (previous && previous != view && previous != Py_None && PyObject_TypeCheck(previous, sipSimpleWrapper_Type))
    {
        // The record moved (another evaluator): the old view is not followed
        // any more, so it is detached rather than left to dangle.
        sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(previous);
        sipInstanceDestroyedEx(&wrapper);
    }
    Py_XDECREF(previous);
    try
    {
        WatchEvaluator(node->GetAnimationEvaluator());
    }
    catch (const std::bad_alloc&)
    {
        Py_DECREF(view);
        PyErr_NoMemory();
        return NULL;
    }
    PyObject* evaluator = PyLong_FromVoidPtr(node->GetAnimationEvaluator());
    if (!gViewOwners) gViewOwners = PyDict_New();
    PyObject* address = PyLong_FromVoidPtr(nodeWrapper);
    PyObject* weak = PyWeakref_NewRef(nodeWrapper, NULL);
    if (!evaluator || !gViewOwners || !address || !weak || PyDict_SetItem(gViewOwners, address, weak) < 0)
    {
        Py_XDECREF(evaluator);
        Py_XDECREF(address);
        Py_XDECREF(weak);
        Py_DECREF(view);
        return NULL;
    }
    Py_DECREF(address);
    Py_DECREF(weak);
    sipKeepReference(nodeWrapper, kEvaluatorKey, evaluator);
    Py_DECREF(evaluator);
    sipKeepReference(nodeWrapper, kViewKey - which, view);
    sipKeepReference(view, kOwnerKey, nodeWrapper);
    return view;
}

void ozmDetachSceneEvaluationViews(OzmScene* scene)
{
    OzmManager* manager = scene->GetManager();
    DetachViewsFrom(scene->GetAnimationEvaluator(), manager ? OzmFindDefaultEvaluator(manager) : NULL);
}
