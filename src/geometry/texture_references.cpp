// The texture accessors of cameras and lights. The scene graph declares
// them; their bodies live here, where the texture class is known.

#include "geometry/texture.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"

OzmTexture* OzmCamera::GetForegroundTexture() const
{
    return OzmCast<OzmTexture>(ForegroundTexture.Get().mObject);
}

bool OzmCamera::SetForegroundTexture(OzmTexture* texture)
{
    return SetReference(ForegroundTexture, texture);
}

OzmTexture* OzmLight::GetShadowTexture() const
{
    if (!OzmTexture::ClassId.IsValid()) return nullptr;
    return static_cast<OzmTexture*>(GetSrcObject(OzmCriteria::ObjectType(OzmTexture::ClassId), 0));
}

void OzmLight::SetShadowTexture(OzmTexture* texture)
{
    if (texture) ConnectSrcObject(texture, OzmConnection::eNone);
}
