#include "fileio/native/records/media_fields.h"

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "geometry/media_clip.h"
#include "objects/manager.h"
#include "objects/user_notification.h"
#include "platform/file_system.h"

namespace {
// Only a regular file is embedded: a folder or a device is no media.
bool IsRegularFile(const char* path)
{
    OzmPlatformFileInfo info;
    return path && *path && OzmPlatformGetFileInfo(path, info) && info.type == eOzmPlatformRegularFile;
}
}  // namespace

void OzmWriteClipContent(OzmIO& io, OzmMediaClip& clip, const OzmString& fileName, const OzmString& relative,
                         bool imageSequence)
{
    const bool callback = io.HasEmbeddedFileCallback();
    if (imageSequence && !callback) return;
    if (!callback && !IsRegularFile(fileName.Buffer()) && !IsRegularFile(relative.Buffer()))
    {
        OzmUserNotification* notification = clip.GetManager()->GetUserNotification();
        if (notification && notification->IsInitialized())
            notification->AddDetail(OzmUserNotification::eEmbedMediaNotify, fileName.Buffer());
        return;
    }
    io.BeginFieldWrite("Content");
    io.EmbedFile(fileName.Buffer(), relative.Buffer(), &clip);
    io.EndFieldWrite();
}

void OzmReadClipMedia(OzmIO& io, OzmMediaClip& clip, OzmString fileName, OzmString relative, bool extract,
                      const OzmString& folder)
{
    const bool callback = io.HasEmbeddedFileCallback();
    if (extract && io.BeginFieldRead("Content"))
    {
        // Without a callback the bytes go to disk, and only into the folder
        // the reader chose; without one they stay in the file.
        if (callback || !folder.IsEmpty())
        {
            bool written = false;
            io.ExtractEmbeddedFile(fileName, relative, folder.Buffer(), written, &clip);
        }
        io.EndFieldRead();
    }
    clip.SetFileName(fileName.Buffer());
    clip.SetRelativeFileName(relative.Buffer());
    // A clip whose file moved with the scene is found beside it.
    if (extract && !callback && !OzmFileExists(fileName.Buffer()) && *io.GetFullPath() && !relative.IsEmpty())
    {
        OzmString besideFile = OzmPathUtils::Clean(io.GetFullPathOf(relative.Buffer()));
        if (OzmFileExists(besideFile.Buffer())) clip.SetFileName(besideFile.Buffer());
    }
}
