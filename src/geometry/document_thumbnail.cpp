// The document information's scene thumbnail: OzmDocumentInfo's queries
// that name a class of this layer.

#include "geometry/thumbnail.h"
#include "objects/document_info.h"

OzmThumbnail* OzmDocumentInfo::GetSceneThumbnail() const
{
    if (!SceneThumbnail.IsValid() || !OzmThumbnail::ClassId.IsValid()) return nullptr;
    OzmObject* first = SceneThumbnail.Get().mObject;
    return first && first->Is(OzmThumbnail::ClassId) ? static_cast<OzmThumbnail*>(first) : nullptr;
}

void OzmDocumentInfo::SetSceneThumbnail(OzmThumbnail* thumbnail)
{
    if (!SceneThumbnail.IsValid()) return;
    SceneThumbnail.DisconnectAllSrcObject();
    if (thumbnail && SceneThumbnail.ConnectSrcObject(thumbnail))
        SceneThumbnail.SetValueInheritType(OzmPropertyFlags::eOverride);
}
