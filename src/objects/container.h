#pragma once
// OzmContainer and OzmContainerTemplate: a packaged asset built from a
// template, and the template it names. A template can read its description
// file, an XML tree of "templates" / "template" / "extends" elements, to
// learn which templates it extends.

#include "base/ozm_array.h"
#include "base/xml_reader.h"
#include "objects/object.h"

class OzmContainerTemplate : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmContainerTemplate* Create(OzmManager* manager, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;

    // Parses the description file (a regular file, read without network,
    // DTD or entities) and appends to names, in document order, the
    // "template" attribute of every "extends" element of every "template"
    // element under a root "templates" element (an absent attribute gives
    // ""); the caller owns the new strings. The names are also kept for
    // GetExtendTemplateName. A file that cannot be read or parsed adds
    // nothing. An earlier parse's tree is released first.
    void ParseTemplateFile(const char* fileName, OzmArray<OzmString*>& names);
    int GetExtendTemplateCount() const { return mExtendTemplates.GetCount(); }
    // index in [0, count).
    const char* GetExtendTemplateName(int index) const { return mExtendTemplates.GetAt(index)->Buffer(); }
    // Whether a parsed tree is held.
    bool HasParsedDocument() const { return mDocument && mDocument->mTree.Root(); }

    OzmPropertyString ContainerTemplateName;
    OzmPropertyString ContainerTemplatePath;
    OzmPropertyString ContainerTemplatePackageName;
    OzmPropertyString ContainerTemplateVersion;

protected:
    OzmContainerTemplate(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    // The parsed tree, kept from the last parse.
    struct Document
    {
        OzmXmlReader mTree;
    };

    void FreeDocument();
    void ClearExtendTemplates();

    Document* mDocument = nullptr;
    OzmArray<OzmString*> mExtendTemplates;
};

class OzmContainer : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmContainer* Create(OzmManager* manager, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object initialisation, then a new template of this container's
    // name in the same manager.
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;

    OzmPropertyString TemplateName;
    OzmPropertyString TemplatePath;
    OzmPropertyString TemplateVersion;
    OzmPropertyString ViewName;

    // Made with the container and owned by the manager like every object;
    // null when it could not be made.
    OzmContainerTemplate* mContainerTemplate = nullptr;

protected:
    OzmContainer(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};
