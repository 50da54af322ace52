#pragma once
// "SceneInfo": the information record of a document (title, author and the
// like, then its property table), alike in versions 6 and 7.

#include <functional>

class OzmDocumentInfo;
class OzmIO;
class OzmManager;
class OzmObject;
class OzmStatus;

// The "MetaData" field of the current block (title, subject, author,
// keywords, revision, comment) into info; nothing without one.
void OzmReadSceneInfoMetaData(OzmIO& io, OzmDocumentInfo& info);

// The "SceneInfo" record of the current block as a new information object
// of the manager; null when there is none or its type is not "UserData"
// (in any letter case). Its property table may be of either dialect.
// readThumbnail, when given, reads the inline thumbnail that follows the
// record's version into the new information.
OzmDocumentInfo* OzmReadSceneInfoRecord(OzmIO& io, OzmManager& manager, OzmStatus& status,
                                        const std::function<void(OzmDocumentInfo&)>& readThumbnail = {});

// Writes the record; writeProperties writes the information's property
// table in the file's dialect, writeThumbnail (when given) the inline
// thumbnail after the record's version.
void OzmWriteSceneInfoRecord(OzmIO& io, const OzmDocumentInfo& info,
                             const std::function<void(const OzmObject&)>& writeProperties,
                             const std::function<void()>& writeThumbnail = {});
