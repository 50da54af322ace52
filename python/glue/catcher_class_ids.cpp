/*
 * Hands out references to the static class ids of two SDK classes, so nothing is copied.
 */
#include "sipAPIozm.h"

#include "glue/catcher_class_ids.h"

#include "fileio/importer.h"
#include "scenegraph/global_settings.h"

const OzmClassId& ozmGlobalSettingsClassId()
{
    return OzmGlobalSettings::ClassId;
}

const OzmClassId& ozmImporterClassId()
{
    return OzmImporter::ClassId;
}
