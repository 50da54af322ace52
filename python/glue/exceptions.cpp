#include "sipAPIozm.h"

#include "glue/exceptions.h"

#include <new>

namespace {

void RaiseCurrentException()
{
    SIP_BLOCK_THREADS
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        PyErr_NoMemory();
    }
    catch (...)
    {
        PyErr_SetString(PyExc_Exception, "unknown");
    }
    SIP_UNBLOCK_THREADS
}

sipAPIDef sApi;

}  // namespace

void ozmInstallExceptionHandler()
{
    sApi = *sipAPI_ozm;
    sApi.api_raise_unknown_exception = RaiseCurrentException;
    sipAPI_ozm = &sApi;
}

void ozmRaiseCaughtException()
{
    // Code that let the interpreter lock go around a long SDK call never
    // took it back when the call threw: take it as its end would have.
    if (!PyGILState_Check()) PyEval_RestoreThread(PyGILState_GetThisThreadState());
    RaiseCurrentException();
}
