#pragma once
// The glue of OzmGlobalLightSettings
// (python/sip/scenegraph/global_light_settings.sip): views of the stored
// shadow planes. The settings' wrapper remembers the views it handed out, so
// that adding or removing planes (which may move or free them) detaches
// them. Included through the class's header code, after the SIP API.

#include "scenegraph/global_light_settings.h"

class OzmStatus;

// The stored plane at index in place, None outside the planes; null with a
// Python exception set on failure.
PyObject* ozmGetShadowPlane(PyObject* self, OzmGlobalLightSettings* settings, int index, OzmStatus* status);

// The calls that add or remove planes, each detaching the plane views first.
void ozmRestoreDefaultLightSettings(PyObject* self, OzmGlobalLightSettings* settings);
void ozmAddShadowPlane(PyObject* self, OzmGlobalLightSettings* settings,
                       const OzmGlobalLightSettings::ShadowPlane& plane);
void ozmRemoveAllShadowPlanes(PyObject* self, OzmGlobalLightSettings* settings);
