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

    // The colour property's name (which the declaration itself does not
    // read) and default.
    static const char* sColor;
    static const OzmDouble3 sDefaultColor;
    // While the attribute classes are registered, objects made after one of
    // their property name variables (this class's, the null's and the
    // skeleton's) changed declare their properties again
    // (objects/define_record.h).
    static void WatchPropertyNames();
    static void UnwatchPropertyNames();

    // The nodes that use this attribute (its OzmNode destinations), in
    // connection order; null outside [0, count).
    int GetNodeCount() const;
    OzmNode* GetNode(int index = 0) const;

    OzmPropertyDouble3 Color;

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
    double GetSizeDefaultValue() const { return sDefaultSize; }

    // The names under which nulls made from now on declare their size and
    // look, and their defaults.
    static const char* sSize;
    static const char* sLook;
    static const double sDefaultSize;
    static const ELook sDefaultLook;

    OzmPropertyDouble1 Size;
    OzmPropertyT<ELook> Look;

protected:
    OzmNull(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
};
