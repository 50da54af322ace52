/*
 * Gives the four import and export event classes their type ids, each looked up by name once and
 * then kept in a static.
 */
#include "objects/import_export_events.h"

namespace {
// 0 until the class is first asked for its id.
int sPreImportId = 0;
int sPostImportId = 0;
int sPreExportId = 0;
int sPostExportId = 0;

int CachedId(int& id, const char* name)
{
    // Written back through the reference; 0 can mean empty because ids start at 2.
    if (id == 0) id = OzmEventBase::TypeIdForName(name);
    return id;
}
}  // namespace

int OzmEventPreImport::StaticTypeId()
{
    return CachedId(sPreImportId, "OzmEventPreImport");
}

int OzmEventPostImport::StaticTypeId()
{
    return CachedId(sPostImportId, "OzmEventPostImport");
}

int OzmEventPreExport::StaticTypeId()
{
    return CachedId(sPreExportId, "OzmEventPreExport");
}

int OzmEventPostExport::StaticTypeId()
{
    return CachedId(sPostExportId, "OzmEventPostExport");
}
