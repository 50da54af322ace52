/*
 * Reads and writes the record with a document's title, author and similar texts, followed by its
 * property table. Reading opens the field and its block, checks the type before it makes an
 * information object, and closes both again however far it got. Callbacks let the caller handle
 * the thumbnail, and on writing the property table too, while the block of the record is open.
 */
#include "fileio/native/records/scene_info_record.h"

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_record.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "platform/text_case.h"

void OzmReadSceneInfoMetaData(OzmIO& io, OzmDocumentInfo& info)
{
    if (!io.BeginFieldRead("MetaData")) return;
    if (io.BeginBlockRead())
    {
        // Read without using the number; the fields below are taken the same way for any version.
        io.ReadFieldInt("Version", 100);
        info.mTitle = io.ReadFieldString("Title", "");
        info.mSubject = io.ReadFieldString("Subject", "");
        info.mAuthor = io.ReadFieldString("Author", "");
        info.mKeywords = io.ReadFieldString("Keywords", "");
        info.mRevision = io.ReadFieldString("Revision", "");
        info.mComment = io.ReadFieldString("Comment", "");
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

OzmDocumentInfo* OzmReadSceneInfoRecord(OzmIO& io, OzmManager& manager, OzmStatus& status,
                                        const std::function<void(OzmDocumentInfo&)>& readThumbnail)
{
    if (!io.BeginFieldRead("SceneInfo")) return nullptr;
    if (!io.BeginBlockRead())
    {
        io.EndFieldRead();
        return nullptr;
    }
    OzmDocumentInfo* info = nullptr;
    if (OzmPlatformCompareNoCase(io.ReadFieldString("Type", ""), "UserData") == 0)
    {
        // Made only for the right type, so a foreign record leaves no object behind in the
        // manager. If it cannot be made, the block is still closed and the caller gets null.
        info = OzmDocumentInfo::Create(&manager, "");
        if (info)
        {
            io.ReadFieldInt("Version", 100);
            if (readThumbnail) readThumbnail(*info);
            OzmReadSceneInfoMetaData(io, *info);
            OzmReadPropertyTable(io, *info, status);
        }
    }
    io.EndBlockRead();
    io.EndFieldRead();
    return info;
}

void OzmWriteSceneInfoRecord(OzmIO& io, const OzmDocumentInfo& info,
                             const std::function<void(const OzmObject&)>& writeProperties,
                             const std::function<void()>& writeThumbnail)
{
    io.BeginFieldWrite("SceneInfo");
    io.WriteValueString("SceneInfo::GlobalInfo");
    io.WriteValueString("UserData");
    io.BeginBlockWrite();
    io.WriteFieldString("Type", "UserData");
    io.WriteFieldInt("Version", 100);
    if (writeThumbnail) writeThumbnail();
    io.BeginFieldWrite("MetaData");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    io.WriteFieldString("Title", info.mTitle.Buffer());
    io.WriteFieldString("Subject", info.mSubject.Buffer());
    io.WriteFieldString("Author", info.mAuthor.Buffer());
    io.WriteFieldString("Keywords", info.mKeywords.Buffer());
    io.WriteFieldString("Revision", info.mRevision.Buffer());
    io.WriteFieldString("Comment", info.mComment.Buffer());
    io.EndBlockWrite();
    io.EndFieldWrite();
    // Called without a test, unlike writeThumbnail, so the caller has to pass a function: an empty
    // one would throw here, with the record's block still open.
    writeProperties(info);
    io.EndBlockWrite();
    io.EndFieldWrite();
}
