#include "sipAPIozm.h"

#include "glue/io_plugin_registry_wrap.h"

#include "base/alloc.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/reader.h"
#include "glue/object_wrap.h"
#include "objects/manager.h"

namespace {

// Readers from a Python callable. The callable is kept while an entry of
// the registry (or of a copy) names it.
class ozmPythonReaderFactory : public OzmIOFormatFactory
{
public:
    explicit ozmPythonReaderFactory(PyObject* callable) : mCallable(callable) { Py_INCREF(mCallable); }
    ~ozmPythonReaderFactory() override
    {
        if (!Py_IsInitialized()) return;
        PyGILState_STATE state = PyGILState_Ensure();
        Py_DECREF(mCallable);
        PyGILState_Release(state);
    }

    OzmReader* CreateReader(OzmManager& manager, OzmImporter*, int subFormat, int formatId) override
    {
        if (!Py_IsInitialized()) return nullptr;
        PyGILState_STATE state = PyGILState_Ensure();
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        OzmReader* reader = nullptr;
        PyObject* pyManager = sipConvertFromType(&manager, sipType_OzmManager, NULL);
        PyObject* result = pyManager ? PyObject_CallFunction(mCallable, "Oii", pyManager, subFormat, formatId) : NULL;
        Py_XDECREF(pyManager);
        if (result && result != Py_None)
        {
            int error = 0;
            if (sipCanConvertToType(result, sipType_OzmReader, SIP_NOT_NONE | SIP_NO_CONVERTORS))
                reader = reinterpret_cast<OzmReader*>(
                    sipConvertToType(result, sipType_OzmReader, NULL, SIP_NOT_NONE | SIP_NO_CONVERTORS, NULL, &error));
            if (!reader || error)
            {
                reader = nullptr;
                PyErr_Format(PyExc_TypeError, "a reader factory must return an OzmReader or None, not %s",
                             Py_TYPE(result)->tp_name);
            }
            else
            {
                // The SDK owns the reader now; its Python object lives on
                // until the SDK deletes the reader.
                sipTransferTo(result, Py_None);
            }
        }
        Py_XDECREF(result);
        if (PyErr_Occurred()) PyErr_Print();
        PyErr_Restore(type, value, traceback);
        PyGILState_Release(state);
        return reader;
    }

private:
    PyObject* mCallable;
};

// The texts of a Python list of str, as a null-terminated array from the
// allocation hooks (the caller frees it with OzmMemFree); the bytes they
// point into are kept in holder. Null after a Python error.
const char** TextList(PyObject* list, PyObject* holder, const char* what)
{
    const Py_ssize_t count = PyList_GET_SIZE(list);
    const char** texts = static_cast<const char**>(OzmMemAlloc(size_t(count + 1) * sizeof(const char*)));
    for (Py_ssize_t i = 0; i < count; ++i)
    {
        PyObject* item = PyList_GET_ITEM(list, i);
        if (!PyUnicode_Check(item))
        {
            PyErr_Format(PyExc_TypeError, "%s must be a list of str, not of %s", what, Py_TYPE(item)->tp_name);
            OzmMemFree(texts);
            return nullptr;
        }
        PyObject* bytes = PyUnicode_AsUTF8String(item);
        if (!bytes || PyList_Append(holder, bytes) < 0)
        {
            Py_XDECREF(bytes);
            OzmMemFree(texts);
            return nullptr;
        }
        Py_DECREF(bytes);
        texts[i] = PyBytes_AS_STRING(bytes);
    }
    texts[count] = nullptr;
    return texts;
}

}  // namespace

void ozmIOPluginRegistryDestroyed(OzmIOPluginRegistry* registry)
{
    ozmDetachFreedWrappers(registry, sipType_OzmIOPluginRegistry);
}

bool ozmRegisterPythonReader(OzmIOPluginRegistry& registry, PyObject* factory, PyObject* extensions,
                             PyObject* descriptions, int& firstId, int& count, bool replace)
{
    firstId = -1;
    count = 0;
    PyObject* holder = PyList_New(0);
    const char** extensionTexts = holder ? TextList(extensions, holder, "extensions") : nullptr;
    const char** descriptionTexts = extensionTexts ? TextList(descriptions, holder, "descriptions") : nullptr;
    const bool listed = descriptionTexts != nullptr;
    if (listed)
        // The registry copies the texts and takes the factory.
        registry.RegisterReader(new ozmPythonReaderFactory(factory), extensionTexts, descriptionTexts, firstId, count,
                                replace);
    OzmMemFreeIfSet(extensionTexts);
    OzmMemFreeIfSet(descriptionTexts);
    Py_XDECREF(holder);
    return listed;
}

PyObject* ozmCreateReader(const OzmIOPluginRegistry& registry, OzmManager& manager, int formatId)
{
    OzmReader* reader = registry.CreateReader(manager, nullptr, formatId);
    if (!reader) Py_RETURN_NONE;
    PyObject* existing = sipGetPyObject(reader, sipType_OzmReader);
    if (!existing) return sipConvertFromNewType(reader, sipType_OzmReader, NULL);
    // A Python reader: its own object, given back to Python.
    Py_INCREF(existing);
    sipTransferBack(existing);
    return existing;
}
