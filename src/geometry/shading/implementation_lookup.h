#pragma once
// Finding the shading implementation that realises a material or texture
// for one technology, chosen by naming one of six properties:
//
//   property                   render API         shading language
//   "ImplementationHLSL"       "DirectX"          "HLSL"
//   "ImplementationCGFX"       any                "CGFX"
//   "ImplementationSFX"        any                "SFX"
//   "ImplementationMentalRay"  "MentalRay"        "MentalRaySL"
//   "ImplementationSSSL"       any                "StandardSSL"
//   "ImplementationPreview"    "PreviewColorAPI"  any
//
// (any version of either). The property of the object holds the path of an
// implementation file, loaded when no suitable implementation is
// connected yet.

#include "base/ozm_string.h"
#include "objects/object_filter.h"

class OzmImplementation;
class OzmObject;

// Accepts implementations whose four texts equal its own; "*" accepts any.
class OzmImplementationFilter : public OzmObjectFilter
{
public:
    OzmImplementationFilter(const char* renderAPI, const char* renderAPIVersion, const char* language,
                            const char* languageVersion);
    bool Match(const OzmObject* object) const override;

private:
    OzmString mRenderAPI;
    OzmString mRenderAPIVersion;
    OzmString mLanguage;
    OzmString mLanguageVersion;
};

// The filter of one of the six property names (exact), or null.
const OzmImplementationFilter* OzmFindImplementationFilter(const char* propertyName);

// The implementation of object for the technology of propertyName:
//  - the last of object's connected implementations that the filter
//    accepts;
//  - else, when object has the property: the first accepted
//    implementation among its source objects, or the one loaded from the
//    file the property names (with the file's folder registered as the
//    project "Implementation Path" while it loads; the loader connects it,
//    so it is found again without reading the file);
//  - else the same for the object object refers to, and so on.
// An implementation that refers to another is answered as that one. Null
// for a null object or name, another name, or when nothing is found.
OzmImplementation* GetImplementation(OzmObject* object, const char* propertyName);
