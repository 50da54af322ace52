#pragma once
// OzmNodeAttribute: the base of what a node places in the scene (null,
// marker, skeleton, camera, light, level-of-detail group, geometry). An
// attribute is a source object of each node that uses it, so one attribute
// can serve several nodes. OzmNull is the simplest attribute: a locator.

#include "objects/object.h"

class OzmNode;

class OzmNodeAttribute : public OzmObject
{
public:
    enum EType : int
    {
        eUnknown,
        eNull,
        eMarker,
        eSkeleton,
        eMesh,
        eNurbs,
        ePatch,
        eCamera,
        eCameraStereo,
        eCameraSwitcher,
        eLight,
        eOpticalReference,
        eOpticalMarker,
        eNurbsCurve,
        eTrimNurbsSurface,
        eBoundary,
        eNurbsSurface,
        eShape,
        eLODGroup,
        eSubDiv,
        eCachedEffect,
        eLine
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmNodeAttribute* Create(OzmManager* manager, const char* name);
    static OzmNodeAttribute* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;
    virtual EType GetAttributeType() const { return eUnknown; }

    // The nodes that use this attribute (its OzmNode destinations), in
    // connection order; null outside [0, count).
    int GetNodeCount() const;
    OzmNode* GetNode(int index = 0) const;

    OzmPropertyDouble3 Color;

    // The colour property's name and default. The property is declared
    // under the literal name; sColor only reports it.
    static const char* sColor;
    static const OzmDouble3 sDefaultColor;

protected:
    OzmNodeAttribute(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};

class OzmNull : public OzmNodeAttribute
{
public:
    enum ELook : int
    {
        eNone,
        eCross
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmNull* Create(OzmManager* manager, const char* name);
    static OzmNull* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    EType GetAttributeType() const override { return eNull; }

    // "Size" and "Look" back to 100 and eCross.
    void Reset();
    double GetSizeDefaultValue() const { return 100.0; }

    OzmPropertyDouble1 Size;
    OzmPropertyT<ELook> Look;

    // The names under which nulls declare their properties (read each time
    // a null declares them, so a new name holds for nulls made afterwards)
    // and the properties' defaults.
    static const char* sSize;
    static const char* sLook;
    static const double sDefaultSize;
    static const ELook sDefaultLook;

protected:
    OzmNull(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
};
