/*
 * Gets the event's type id by name on first use and caches it, with 0 meaning not yet known.
 */
#include "objects/referenced_document_event.h"

namespace {
int sTypeId = 0;
}  // namespace

int OzmEventReferencedDocument::StaticTypeId()
{
    if (sTypeId == 0) sTypeId = OzmEventBase::TypeIdForName("OzmEventReferencedDocument");
    return sTypeId;
}
