#pragma once
// OzmDocumentInfo: where a document's content came from and when it was
// last saved, plus six free texts. One document at most holds an info; an
// info destroyed by any road is forgotten by its document.

#include "objects/object.h"

class OzmDocument;
class OzmThumbnail;  // bodies in geometry/document_thumbnail.cpp

class OzmDocumentInfo : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmDocumentInfo* Create(OzmManager* manager, const char* name);
    static OzmDocumentInfo* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object copy and the six texts; only from another document info.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;

    // Empties the texts, the thumbnail and the origin and save records;
    // the two document addresses stay.
    void Clear();

    // The first source of "SceneThumbnail" when it is a thumbnail.
    OzmThumbnail* GetSceneThumbnail() const;
    // "SceneThumbnail" holds thumbnail alone; null empties it.
    void SetSceneThumbnail(OzmThumbnail* thumbnail);

    OzmString mTitle;
    OzmString mSubject;
    OzmString mAuthor;
    OzmString mKeywords;
    OzmString mRevision;
    OzmString mComment;

    OzmPropertyString DocumentUrl;
    OzmPropertyString SrcDocumentUrl;
    OzmProperty Original;
    OzmPropertyString Original_ApplicationVendor;
    OzmPropertyString Original_ApplicationName;
    OzmPropertyString Original_ApplicationVersion;
    OzmPropertyDateTime Original_DateTime_GMT;
    OzmPropertyString Original_FileName;
    OzmProperty LastSaved;
    OzmPropertyString LastSaved_ApplicationVendor;
    OzmPropertyString LastSaved_ApplicationName;
    OzmPropertyString LastSaved_ApplicationVersion;
    OzmPropertyDateTime LastSaved_DateTime_GMT;
    OzmPropertyString DocumentEmbeddedUrl;
    OzmPropertyOzmReference SceneThumbnail;

protected:
    OzmDocumentInfo(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    ~OzmDocumentInfo() override;

private:
    friend class OzmDocument;
    // The document that holds this info, kept by OzmDocument.
    OzmDocument* mDocument = nullptr;
};
