#pragma once
// The glue of the binding-table entries that tables hand out in place
// (python/sip/geometry/shading/binding_table.sip). Included through the
// module's header code, after the SIP API.

class OzmBindingTableEntry;

// The wrapper of an entry stored in the table that tableWrapper wraps,
// made or found again, not owned by Python; it keeps tableWrapper alive.
// None for a null entry. A new reference, or null with an exception set.
PyObject* ozmBindingEntryView(PyObject* tableWrapper, OzmBindingTableEntry* entry);

// Detaches the wrapper of an entry its table is destroying, so that using
// it raises the deleted-object error: the tables' entry-released hook.
void ozmBindingEntryReleased(const OzmBindingTableEntry* entry);
