#pragma once
// The "Material" and "Texture" records of version-5 files, both ways: a
// material as flat legacy colours (each colour times its factor) with
// shininess, alpha and reflectivity; a texture as its placement, mapping
// and use. The records stand where the caller is (inside a geometry's
// "Model" block in the legacy layout).

#include "base/double_tuples.h"
#include "base/ozm_string.h"

class OzmFileTexture;
class OzmIO;
class OzmSurfaceMaterial;
class OzmSurfacePhong;
class OzmTexture;

// A material's legacy values, any material class alike: colours and
// values looked up by property name ("AmbientColor" with
// "AmbientFactor", ..., "ShininessExponent", "TransparentColor" with
// "TransparencyFactor", "ReflectionFactor"); what the material lacks stays
// black, 0 (alpha 1).
struct OzmLegacyMaterial5
{
    OzmString mShadingModel;
    OzmDouble3 mAmbient, mDiffuse, mSpecular, mEmissive;
    double mShininess = 0.0;
    double mAlpha = 1.0;
    double mReflectivity = 0.0;
};
OzmLegacyMaterial5 OzmComputeLegacyMaterial5(const OzmSurfaceMaterial& material);

// The records with the names of their animated channels ("AnimatedProperty"
// and "Animated" lists): a material's colours, a texture's translation,
// rotation and scaling, when a curve of the property has keys. Opacity,
// reflectivity, shininess and texture alpha are never listed.
void OzmWriteMaterial5(OzmIO& io, OzmSurfaceMaterial& material);
void OzmWriteTexture5(OzmIO& io, OzmTexture& texture);

// The current "Material" or "Texture" field (legacy layout), its block not
// yet entered, into a new object; the name without its type prefix.
// "Shininess" of files whose section version is below 3000 is divided by 1.28.
void OzmReadMaterial5(OzmIO& io, OzmSurfacePhong& material);
void OzmReadTexture5(OzmIO& io, OzmFileTexture& texture);
// The bodies of the 5.8 layout's "Material" and "Texture" object records,
// their block entered; their "Properties" blocks are passed over.
void OzmReadMaterialObject5(OzmIO& io, OzmSurfacePhong& material);
void OzmReadTextureObject5(OzmIO& io, OzmFileTexture& texture);
