#pragma once
// The worker thread of a non-blocking import or export and the interpreter
// lock (python/sip/fileio/io_base.sip, importer.sip). Included through the
// module's header code, after the SIP API.

class OzmDocument;
class OzmImporter;
class OzmIOSettings;
class OzmThread;

// The module's IO wait hook: runs wait(thread) with the interpreter lock let
// go when the caller holds it. The SDK waits for the worker (at Initialize,
// Destroy, the manager's end) on the caller's thread, and the worker takes
// the lock for Python readers and methods.
void ozmWaitForIOWorker(void (*wait)(OzmThread*), OzmThread* thread);

// While a non-blocking import runs, its worker may call the Python methods
// of a Python-made importer: the SDK side holds the importer's Python object
// (self), so that dropping it cannot delete the importer under the worker,
// until the worker is collected or forgotten. Each call below runs without
// the interpreter lock where it may wait or import; baseOnly calls the
// class's own Initialize rather than a re-implementation.
bool ozmImporterInitialize(PyObject* self, OzmImporter* importer, bool baseOnly, const char* fileName, int fileFormat,
                           OzmIOSettings* settings);
bool ozmImport(PyObject* self, OzmImporter* importer, OzmDocument* document, bool nonBlocking);
// True while the import runs; result receives the finished import's result.
bool ozmIsImporting(PyObject* self, OzmImporter* importer, bool& result);
