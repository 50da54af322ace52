/*
 * Ties Python objects to the life of SDK documents and arrays. A document's peripheral is held by
 * a handler object, stored as user data to be found again and attached so that it dies with the
 * document; copying a document looks up the source's handler and gives the copy a hold of its own.
 * Animation stack names pass through a local array and reach the Python array as copies with
 * wrappers.
 */
#include "sipAPIozm.h"

#include "glue/document_wrap.h"

#include <cstdint>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "glue/array_wrap.h"
#include "objects/document.h"
#include "objects/emitter.h"
#include "objects/peripheral.h"

namespace {

// A handler attached to the document only to be destroyed with it; event
// type 0 is no event's, so it is never called.
class ozmPeripheralKeeper : public OzmEventHandler
{
public:
    static void* operator new(size_t size) { return OzmMemAlloc(size); }
    static void operator delete(void* block) noexcept { OzmMemFree(block); }

    ~ozmPeripheralKeeper() override { Keep(NULL); }
    int GetHandlerEventType() const override { return 0; }
    void FunctionCall(const OzmEventBase&) override {}

    // Holds kept (may be null) in place of what was held. Documents may go
    // on any thread, so the interpreter lock is taken.
    void Keep(PyObject* kept)
    {
        // Once the interpreter is gone no reference count may be touched, so the held reference is
        // simply left.
        if (!Py_IsInitialized()) return;
        PyGILState_STATE state = PyGILState_Ensure();
        Py_XINCREF(kept);
        PyObject* previous = mKept;
        // The new object is in place before the old one is released, since that release can run
        // Python code which comes back here.
        mKept = kept;
        Py_XDECREF(previous);
        PyGILState_Release(state);
    }

    PyObject* Kept() const { return mKept; }

private:
    PyObject* mKept = NULL;
};

// Only the address matters: it is unique in the process, so it serves as the user data key.
char ozmPeripheralKeeperKey;

}  // namespace

bool ozmKeepPeripheral(OzmDocument* document, PyObject* peripheral)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(&ozmPeripheralKeeperKey);
    ozmPeripheralKeeper* keeper = static_cast<ozmPeripheralKeeper*>(document->GetUserData(key));
    if (peripheral == Py_None) peripheral = NULL;
    if (!keeper)
    {
        // With no keeper and nothing to hold there is nothing to clear, so none is made.
        if (!peripheral) return true;
        try
        {
            keeper = new ozmPeripheralKeeper;
            document->SetUserData(key, keeper);
        }
        catch (...)
        {
            // Null when the allocation itself threw, which delete accepts; otherwise the keeper
            // was made but not stored.
            delete keeper;
            sipRaiseUnknownException();
            return false;
        }
        document->AttachHandler(keeper);
    }
    keeper->Keep(peripheral);
    return true;
}

// A copy of a document borrows the source's peripheral as well.
bool ozmKeepCopiedPeripheral(OzmObject* copy, const OzmDocument* source)
{
    if (!copy || !copy->Is(OzmDocument::ClassId) || !copy->GetPeripheral()) return true;
    OzmDocument* document = static_cast<OzmDocument*>(copy);
    const uint64_t key = reinterpret_cast<uintptr_t>(&ozmPeripheralKeeperKey);
    ozmPeripheralKeeper* keeper = static_cast<ozmPeripheralKeeper*>(source->GetUserData(key));
    // The source's kept object is used only if both documents point to the same peripheral;
    // otherwise the copy's keeper is emptied.
    PyObject* kept = keeper && document->GetPeripheral() == const_cast<OzmDocument*>(source)->GetPeripheral()
                         ? keeper->Kept()
                         : NULL;
    return ozmKeepPeripheral(document, kept ? kept : Py_None);
}

bool ozmFillAnimStackNames(const OzmDocument& document, OzmArray<OzmString*>& array, PyObject* arrayWrapper)
{
    // The user object holds the wrappers of the old strings. The array is emptied and the slot
    // cleared before the release, so neither points at anything freed by it.
    PyObject* held = sipGetUserObject(reinterpret_cast<sipSimpleWrapper*>(arrayWrapper));
    array.Clear();
    sipSetUserObject(reinterpret_cast<sipSimpleWrapper*>(arrayWrapper), NULL);
    Py_XDECREF(held);
    OzmArray<OzmString*> names;
    bool ok = ozmArrayWrap::Run([&] {
        document.FillAnimStackNameArray(names);
        return true;
    });
    for (int i = 0; i < names.GetCount() && ok; ++i)
    {
        // The SDK's strings come from its allocation hooks; Python gets
        // copies of its own.
        OzmString* name = NULL;
        ok = ozmArrayWrap::Run([&] {
            name = new OzmString(*names.GetAt(i));
            return true;
        });
        // Ownership of the copy passes to its wrapper here; until then a failure has to delete it
        // by hand.
        PyObject* owner = ok ? sipConvertFromNewType(name, sipType_OzmString, NULL) : NULL;
        if (!owner)
        {
            delete name;
            ok = false;
            break;
        }
        // The wrapper is kept before the string is added, so the array never holds a string that
        // the release below could free.
        ok = ozmArrayWrap::KeepAddress(arrayWrapper, name, owner) && ozmArrayWrap::Run([&] {
                 array.Add(name);
                 return true;
             });
        Py_DECREF(owner);
    }
    // Runs after a failure too: if copying the third of five names fails, the array holds two
    // copies and all five SDK strings are freed.
    for (int i = 0; i < names.GetCount(); ++i) OzmHookDelete(names.GetAt(i));
    return ok;
}
