#pragma once
// OzmEventReferencedDocument: told to the handlers of a document being read
// for each other document whose objects the file refers to and whose file
// it names, so that the application may load that file.

#include "base/ozm_string.h"
#include "objects/event_base.h"

class OzmEventReferencedDocument : public OzmEventBase
{
public:
    OzmEventReferencedDocument(const char* documentName, const char* objectType, const char* parentPath,
                               const char* filePath)
        : mDocumentName(documentName ? documentName : ""), mObjectType(objectType ? objectType : ""),
          mParentPath(parentPath ? parentPath : ""), mFilePath(filePath ? filePath : "")
    {}
    int GetTypeId() const override { return StaticTypeId(); }
    const char* GetEventName() const override { return "OzmEventReferencedDocument"; }
    static int StaticTypeId();

    // The last name of the document's path.
    OzmString mDocumentName;
    // "Library", or the file type name of the document's class.
    OzmString mObjectType;
    // The names of the documents above it joined by "::"; empty for a
    // top-level document.
    OzmString mParentPath;
    // Where its file lies, relative to the folder of the file read.
    OzmString mFilePath;
};
