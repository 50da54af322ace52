#include "sipAPIozm.h"

#include "glue/binding_entry_wrap.h"

#include "geometry/shading/binding_table_entry.h"

namespace {
// The view keeps its table's wrapper alive under this key.
const int kTableKey = 0x7e30;
}  // namespace

PyObject* ozmBindingEntryView(PyObject* tableWrapper, OzmBindingTableEntry* entry)
{
    if (!entry)
    {
        Py_INCREF(Py_None);
        return Py_None;
    }
    PyObject* view = sipConvertFromType(entry, sipType_OzmBindingTableEntry, NULL);
    if (view) sipKeepReference(view, kTableKey, tableWrapper);
    return view;
}

// Tables may go on any thread, so the interpreter lock is taken first.
void ozmBindingEntryReleased(const OzmBindingTableEntry* entry)
{
    if (!Py_IsInitialized()) return;
    PyGILState_STATE state = PyGILState_Ensure();
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    // Only views live at an entry's address: a Python-owned entry is a
    // copy elsewhere.
    sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(
        sipGetPyObject(const_cast<OzmBindingTableEntry*>(entry), sipType_OzmBindingTableEntry));
    if (wrapper) sipInstanceDestroyedEx(&wrapper);
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    PyGILState_Release(state);
}
