#pragma once
// OzmMarker: the node attribute of a drawn marker that stands for an optical
// motion-capture marker or an IK or FK effector. The marker's type decides
// which extra properties it carries: an optical marker has "Occlusion", an
// IK effector its reach and pull values. They are made and dropped as the
// type changes.

#include "base/color.h"
#include "scenegraph/node_attribute.h"

class OzmMarker : public OzmNodeAttribute
{
public:
    enum EType : int
    {
        eStandard,
        eOptical,
        eEffectorFK,
        eEffectorIK
    };
    enum ELook : int
    {
        eCube,
        eHardCross,
        eLightCross,
        eSphere,
        eCapsule,
        eBox,
        eBone,
        eCircle,
        eSquare,
        eStick,
        eNone
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmMarker* Create(OzmManager* manager, const char* name);
    static OzmMarker* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object copy (dynamic properties included), then the source's type.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    // "OpticalMarker", "FKEffector", "IKEffector" or "Marker".
    const char* GetTypeName() const override;
    OzmStringList GetTypeFlags() const override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eMarker; }

    EType GetType() const { return mType; }
    // Drops the properties of the old type and adds those of the new one
    // (at 0, unless they exist already).
    void SetType(EType type);

    // Class defaults, a red colour and type eStandard; the type's
    // properties stay.
    void Reset();

    void SetDefaultColor(const OzmColor& color);
    // "Color" with alpha 1, also stored in color.
    OzmColor& GetDefaultColor(OzmColor& color) const;

    // The properties of that name, whatever the type; invalid when missing.
    OzmProperty GetOcclusion() const;
    OzmProperty GetIKReachTranslation() const;
    OzmProperty GetIKReachRotation() const;

    // Read and written only while the type owns the property; the getters
    // answer 0 otherwise.
    double GetDefaultOcclusion() const;
    void SetDefaultOcclusion(double value);
    double GetDefaultIKReachTranslation() const;
    void SetDefaultIKReachTranslation(double value);
    double GetDefaultIKReachRotation() const;
    void SetDefaultIKReachRotation(double value);
    void SetDefaultIKPull(double value);
    void SetDefaultIKPullHips(double value);

    OzmPropertyT<ELook> Look;
    OzmPropertyBool1 DrawLink;
    OzmPropertyDouble1 Size;
    OzmPropertyBool1 ShowLabel;
    OzmPropertyDouble3 IKPivot;

protected:
    OzmMarker(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}

private:
    double ReadFor(EType type, const char* name) const;
    void WriteFor(EType type, const char* name, double value);

    EType mType = eStandard;
};
