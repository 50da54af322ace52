#pragma once
// Version-7 document-level records: the "Documents" and "References"
// sections and "SceneInfo", the information record of a document (the
// written scene's own lies in the header extension).

class OzmDocumentInfo;
class OzmIO;
class OzmManager;
class OzmStatus;

// The "SceneInfo" record of the current block as a new information object
// of the manager; null when there is none or its type is not "UserData".
OzmDocumentInfo* OzmReadSceneInfoRecord(OzmIO& io, OzmManager& manager, OzmStatus& status);
