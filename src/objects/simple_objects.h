#pragma once
// Small object classes with no behaviour of their own beyond their class:
// an environment, an object metadata record and a generic node. Readers
// and writers of native files create and fill them.

#include "objects/object.h"

class OzmEnvironment : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

protected:
    OzmEnvironment(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};

class OzmObjectMetaData : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmObjectMetaData* Create(OzmManager* manager, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

protected:
    OzmObjectMetaData(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};

class OzmGenericNode : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmGenericNode* Create(OzmManager* manager, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // "GenericNode", and the one flag "GenericNode".
    const char* GetTypeName() const override;
    OzmStringList GetTypeFlags() const override;

protected:
    OzmGenericNode(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};
