#pragma once
// OzmSceneReference: records that part of a scene was brought in from
// another scene file (the file, the name space and node it came under, its
// nesting depth, load and lock state and proxy information). Readers and
// writers fill and read its properties; it has no behaviour of its own.

#include "objects/object.h"

class OzmSceneReference : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSceneReference* Create(OzmManager* manager, const char* name);
    static OzmSceneReference* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    OzmPropertyString ReferenceFilePath;
    OzmPropertyString ReferenceNameSpace;
    OzmPropertyString ReferenceNodeName;
    OzmPropertyInteger1 ReferenceDepth;
    OzmPropertyBool1 IsLoaded;
    OzmPropertyBool1 IsLocked;
    OzmPropertyBool1 IsOriginalProxy;
    OzmPropertyBool1 IsActiveProxy;
    OzmPropertyString ProxyManagerName;
    OzmPropertyString ProxyTag;

protected:
    OzmSceneReference(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};
