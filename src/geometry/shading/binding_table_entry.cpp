#include "geometry/shading/binding_table_entry.h"

#include "geometry/shading/entry_accessor.h"

OzmBindingTableEntry::OzmBindingTableEntry()
{
    // Both sides start of the neutral kind, source first.
    OzmEntryAccessor source(this, true, true);
    OzmEntryAccessor destination(this, false, true);
}

void OzmBindingTableEntry::SetEntryType(const char* kind, bool asSource)
{
    (asSource ? mSourceType : mDestinationType) = kind;
}
