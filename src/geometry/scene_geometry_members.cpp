// The scene's geometry, material, texture and video members: OzmScene's queries
// that name classes of this layer.

#include "geometry/geometry.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "geometry/video.h"
#include "scenegraph/scene.h"

namespace {
// Rebuilds array as the scene's list of one kind: entry i is what the member query answers for
// index i. Old contents are dropped first, and with count 0 the array ends empty. The caller takes
// the count once, so the scene must not gain or lose members while the loop runs.
template <class T>
void FillWith(const OzmScene& scene, OzmArray<T*>& array, int count, T* (OzmScene::*member)(int) const)
{
    array.Clear();
    // Sizing has to come first, because SetAt below writes to places that must already exist. With
    // count 3 it fills places 0, 1 and 2.
    array.Resize(count);
    for (int i = 0; i < count; ++i) array.SetAt(i, (scene.*member)(i));
}
}  // namespace

// ---- Geometry ------------------------------------------------------------------------------

int OzmScene::GetGeometryCount() const
{
    return CountMembers(OzmGeometry::ClassId);
}

OzmGeometry* OzmScene::GetGeometry(int index) const
{
    // The cast rests on the class id asked for here: id and target type have to be changed
    // together.
    return static_cast<OzmGeometry*>(MemberAt(OzmGeometry::ClassId, index));
}

bool OzmScene::AddGeometry(OzmGeometry* geometry)
{
    // A null pointer answers false before any connection is tried.
    return geometry && ConnectSrcObject(geometry);
}

bool OzmScene::RemoveGeometry(OzmGeometry* geometry)
{
    return geometry && DisconnectSrcObject(geometry);
}

// ---- Materials -----------------------------------------------------------------------------

int OzmScene::GetMaterialCount() const
{
    return CountMembers(OzmSurfaceMaterial::ClassId);
}

OzmSurfaceMaterial* OzmScene::GetMaterial(int index) const
{
    return static_cast<OzmSurfaceMaterial*>(MemberAt(OzmSurfaceMaterial::ClassId, index));
}

OzmSurfaceMaterial* OzmScene::GetMaterial(const char* name) const
{
    return static_cast<OzmSurfaceMaterial*>(FindMember(OzmSurfaceMaterial::ClassId, name));
}

bool OzmScene::AddMaterial(OzmSurfaceMaterial* material)
{
    return material && ConnectSrcObject(material);
}

bool OzmScene::RemoveMaterial(OzmSurfaceMaterial* material)
{
    return material && DisconnectSrcObject(material);
}

void OzmScene::FillMaterialArray(OzmArray<OzmSurfaceMaterial*>& materials) const
{
    // GetMaterial has one overload by index and one by name; the parameter type of FillWith, fixed
    // by the explicit template argument, picks the one that takes an int.
    FillWith<OzmSurfaceMaterial>(*this, materials, GetMaterialCount(), &OzmScene::GetMaterial);
}

// ---- Textures ------------------------------------------------------------------------------

int OzmScene::GetTextureCount() const
{
    return CountMembers(OzmTexture::ClassId);
}

OzmTexture* OzmScene::GetTexture(int index) const
{
    return static_cast<OzmTexture*>(MemberAt(OzmTexture::ClassId, index));
}

OzmTexture* OzmScene::GetTexture(const char* name) const
{
    return static_cast<OzmTexture*>(FindMember(OzmTexture::ClassId, name));
}

bool OzmScene::AddTexture(OzmTexture* texture)
{
    return texture && ConnectSrcObject(texture);
}

bool OzmScene::RemoveTexture(OzmTexture* texture)
{
    return texture && DisconnectSrcObject(texture);
}

void OzmScene::FillTextureArray(OzmArray<OzmTexture*>& textures) const
{
    // The count and the index query must name the same class id, or FillWith would walk indexes
    // that belong to another list.
    FillWith<OzmTexture>(*this, textures, GetTextureCount(), &OzmScene::GetTexture);
}

// ---- Videos --------------------------------------------------------------------------------

int OzmScene::GetVideoCount() const
{
    return CountMembers(OzmVideo::ClassId);
}

OzmVideo* OzmScene::GetVideo(int index) const
{
    return static_cast<OzmVideo*>(MemberAt(OzmVideo::ClassId, index));
}

bool OzmScene::AddVideo(OzmVideo* video)
{
    return video && ConnectSrcObject(video);
}

bool OzmScene::RemoveVideo(OzmVideo* video)
{
    return video && DisconnectSrcObject(video);
}
