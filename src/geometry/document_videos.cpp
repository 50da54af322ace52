// OzmDocument::ConnectVideos: the video clips of the members that name
// media files, made so that writers find the files as video records.

#include "base/path_utils.h"
#include "geometry/file_texture.h"
#include "geometry/shading/binding_table.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"

namespace {
// A clip of name for the file, not yet connected; null without the class.
OzmVideo* MakeClip(OzmDocument& document, const char* name, const char* fileName, const char* relativeName)
{
    OzmVideo* clip = OzmVideo::Create(document.GetManager(), name);
    if (!clip) return nullptr;
    clip->SetFileName(fileName);
    if (relativeName && *relativeName) clip->SetRelativeFileName(relativeName);
    return clip;
}

// The clip of a property: made and connected unless one feeds it already.
void EnsureClip(OzmDocument& document, OzmProperty& property, const char* name, const char* fileName,
                const char* relativeName, bool alsoMember)
{
    if (property.GetSrcObject(OzmCriteria::ObjectType(OzmVideo::ClassId), 0)) return;
    OzmVideo* clip = MakeClip(document, name, fileName, relativeName);
    if (!clip) return;
    property.ConnectSrcObject(clip);
    if (alsoMember) document.ConnectSrcObject(clip);
}
}  // namespace

void OzmDocument::ConnectVideos()
{
    if (!OzmVideo::ClassId.IsValid()) return;
    const int count = GetSrcObjectCount();
    // The members as they are now: the clips made below join the document.
    OzmArray<OzmObject*> members;
    members.Resize(count);
    for (int i = 0; i < count; ++i) members.SetAt(i, GetSrcObject(i));

    for (int i = 0; i < count; ++i)
    {
        OzmFileTexture* texture = OzmCast<OzmFileTexture>(members.GetAt(i));
        if (!texture || texture->IsAReferenceTo()) continue;
        const char* media = texture->GetMediaString().Buffer();
        if (!*texture->GetFileName() && !*texture->GetRelativeFileName() && !*media) continue;
        EnsureClip(*this, texture->RootProperty, *media ? media : texture->GetName(), texture->GetFileName(),
                   texture->GetRelativeFileName(), false);
    }
    for (int i = 0; i < count; ++i)
    {
        OzmNode* node = OzmCast<OzmNode>(members.GetAt(i));
        OzmLight* light = node && !node->IsAReferenceTo() ? node->GetLight() : nullptr;
        if (!light || light->IsAReferenceTo()) continue;
        const OzmString gobo = light->FileName.Get();
        if (gobo.IsEmpty()) continue;
        EnsureClip(*this, node->RootProperty, OzmPathUtils::GetFileName(gobo.Buffer(), true).Buffer(), gobo.Buffer(),
                   nullptr, false);
    }
    for (int i = 0; i < count; ++i)
    {
        OzmBindingTable* table = OzmCast<OzmBindingTable>(members.GetAt(i));
        if (!table) continue;
        const OzmString absolute = table->DescAbsoluteURL.Get();
        const OzmString relative = table->DescRelativeURL.Get();
        if (absolute.IsEmpty() && relative.IsEmpty()) continue;
        EnsureClip(*this, table->DescAbsoluteURL, table->GetNameWithoutNameSpacePrefix(), absolute.Buffer(),
                   relative.Buffer(), true);
    }
}
