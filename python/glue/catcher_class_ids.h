#pragma once
// The class ids that the GetClassId catchers check a Python answer against
// (glue/object_wrap.h, ozmCallClassIdMethod). The virtual handlers are built
// without the classes' headers, so they reach each id through a function.
// Included through the module's header code, after the SIP API.

class OzmClassId;

const OzmClassId& ozmGlobalSettingsClassId();
const OzmClassId& ozmImporterClassId();
