#pragma once
// The worker thread of a non-blocking import or export and the interpreter
// lock (python/sip/fileio/io_base.sip, importer.sip). Included through the
// module's header code, after the SIP API.

class OzmDocument;
class OzmImporter;
class OzmIOSettings;
class OzmThread;

// Every wrapper keeps the interpreter lock around its SDK call, blocking
// imports and exports included, so imports on two threads run one after the
// other. The lock is let go only where a thread waits for a worker that
// needs it: the module's IO wait hook runs wait(thread) with the lock let go
// when the caller holds it. The SDK waits for the worker (at Initialize,
// Destroy, the manager's end) on the caller's thread, and the worker takes
// the lock for Python readers, methods and object hooks, holding no lock of
// the SDK meanwhile.
void ozmWaitForIOWorker(void (*wait)(OzmThread*), OzmThread* thread);

// While a non-blocking import runs, its worker may call the Python methods
// of a Python-made importer: the SDK side holds the importer's Python object
// (self), so that dropping it cannot delete the importer under the worker,
// until the worker is collected or forgotten. baseOnly calls the class's own
// Initialize rather than a re-implementation.
bool ozmImporterInitialize(PyObject* self, OzmImporter* importer, bool baseOnly, const char* fileName, int fileFormat,
                           OzmIOSettings* settings);
bool ozmImport(PyObject* self, OzmImporter* importer, OzmDocument* document, bool nonBlocking);
// True while the import runs; result receives the finished import's result.
bool ozmIsImporting(PyObject* self, OzmImporter* importer, bool& result);
