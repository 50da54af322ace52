/*
 * Decides which file on disk is opened for a texture. The marks take two steps: the constructor
 * records the ids of the textures already in the document, and Mark later tags those that appeared
 * since with the folder of the file read. OzmOpenTextureSource then opens untagged textures by
 * their path and looks for tagged ones only inside that folder or the document's media folder.
 */
#include "fileio/texture_sources.h"

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "geometry/file_texture.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "platform/file_inside.h"

namespace {
template <class Visit>
void ForEachFileTexture(OzmDocument* document, Visit visit)
{
    OzmArray<OzmObject*> textures;
    OzmCollectSrcObjects(document->RootProperty, OzmCriteria::ObjectType(OzmFileTexture::ClassId), textures);
    for (int i = 0, count = textures.GetCount(); i < count; ++i)
        if (OzmFileTexture* texture = OzmCast<OzmFileTexture>(textures.GetAt(i))) visit(*texture);
}
}  // namespace

OzmTextureSourceMarks::OzmTextureSourceMarks(OzmDocument* document) : mDocument(document)
{
    if (!mDocument) return;
    ForEachFileTexture(mDocument, [this](OzmFileTexture& texture) { mBefore.insert(texture.GetUniqueID()); });
}

void OzmTextureSourceMarks::Mark(const char* fileName)
{
    if (!mDocument) return;
    const OzmString folder =
        fileName && *fileName ? OzmPathUtils::GetFolderName(OzmPathUtils::Resolve(fileName).Buffer()) : OzmString();
    ForEachFileTexture(mDocument, [&](OzmFileTexture& texture) {
        // Textures already tagged are skipped, so a nested read that called Mark first keeps its
        // own folder instead of the outer file's.
        if (!texture.IsNamedByRead() && !mBefore.count(texture.GetUniqueID())) texture.SetNamedByRead(folder.Buffer());
    });
}

FILE* OzmOpenTextureSource(const OzmFileTexture& texture, OzmPlatformFileInfo& info, OzmString& refusal)
{
    refusal.Clear();
    const char* path = texture.GetFileName();
    if (!texture.IsNamedByRead()) return OzmFileOpenRegular(path, info);
    OzmString media;
    if (const OzmDocument* document = texture.GetDocument())
        if (const OzmDocumentInfo* about = document->GetDocumentInfo()) media = about->DocumentEmbeddedUrl.Get();
    OzmString file;
    if (!OzmToNativePath(path, file)) return nullptr;
    // The most telling answer of the folders tried; with none to try (a
    // stream read, no media folder) nothing is inside.
    EOzmPlatformInside worst = eOzmPlatformInsideMissing;
    // With both folders empty the loop below tries nothing, so a path that does exist is reported
    // here as outside instead of leaving the refusal empty.
    if (!*texture.GetSourceFolder() && media.IsEmpty() && OzmFileOrFolderExists(path))
        worst = eOzmPlatformInsideOutside;
    const char* const folders[] = {texture.GetSourceFolder(), media.Buffer()};
    for (const char* folder : folders)
    {
        OzmString native;
        if (!*folder || !OzmToNativePath(folder, native)) continue;
        EOzmPlatformInside result = eOzmPlatformInsideMissing;
        if (FILE* opened = OzmPlatformOpenRegularFileInside(native.Buffer(), file.Buffer(), info, result))
            return opened;
        // Compares enumerator values, so the order of EOzmPlatformInside decides which folder's
        // answer shapes the refusal.
        if (result > worst) worst = result;
    }
    if (worst == eOzmPlatformInsideNotRegular)
        refusal = "is not a regular file";
    else if (worst == eOzmPlatformInsideOutside)
        refusal = "lies outside the folder of the file that named it and the scene's media folder";
    return nullptr;
}
