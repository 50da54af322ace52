/*
 * Keeps the interpreter lock and Python-made importers in step with the worker of a non-blocking
 * import. Starting an import may give the importer's wrapper an extra reference, and initialising
 * again or finding the import finished takes it back.
 */
#include "sipAPIozm.h"

#include "glue/io_worker_wrap.h"

#include "fileio/importer.h"

namespace {

// Only an instance made from Python and still owned by it is transferred. The transfer clears that
// ownership, so a second call adds no second reference.
void HoldWhileImporting(PyObject* self)
{
    sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(self);
    if (sipIsDerivedClass(wrapper) && sipIsOwnedByPython(wrapper)) sipTransferTo(self, Py_None);
}

void ReleaseImportHold(PyObject* self)
{
    sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(self);
    // The reverse test: a wrapper Python already owns carries no hold, which makes repeated calls
    // harmless.
    if (sipIsDerivedClass(wrapper) && !sipIsOwnedByPython(wrapper)) sipTransferBack(self);
}

}  // namespace

void ozmWaitForIOWorker(void (*wait)(OzmThread*), OzmThread* thread)
{
    // Only a thread that holds the lock may let it go; others wait directly.
    if (Py_IsInitialized() && PyGILState_Check())
    {
        Py_BEGIN_ALLOW_THREADS wait(thread);
        Py_END_ALLOW_THREADS
    }
    else
    {
        wait(thread);
    }
}

// Waits for a non-blocking import that still runs (through the wait hook,
// which lets the interpreter lock go meanwhile).
bool ozmImporterInitialize(PyObject* self, OzmImporter* importer, bool baseOnly, const char* fileName, int fileFormat,
                           OzmIOSettings* settings)
{
    // The qualified call skips virtual dispatch, so a Python override calling its base does not
    // end up in itself.
    const bool initialized = baseOnly ? importer->OzmImporter::Initialize(fileName, fileFormat, settings)
                                      : importer->Initialize(fileName, fileFormat, settings);
    ReleaseImportHold(self);
    return initialized;
}

bool ozmImport(PyObject* self, OzmImporter* importer, OzmDocument* document, bool nonBlocking)
{
    const bool started = importer->Import(document, nonBlocking);
    // A blocking import is over by now and needs no hold.
    if (started && nonBlocking) HoldWhileImporting(self);
    return started;
}

bool ozmIsImporting(PyObject* self, OzmImporter* importer, bool& result)
{
    result = false;
    const bool importing = importer->IsImporting(result);
    if (!importing) ReleaseImportHold(self);
    return importing;
}
