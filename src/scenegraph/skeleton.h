#pragma once
// OzmSkeleton: the node attribute of a bone (a skeleton root, a limb, a limb
// node or an effector). The limb-node colour is the attribute's "Color";
// it is saved only for limbs and limb nodes.

#include "base/color.h"
#include "scenegraph/node_attribute.h"

class OzmSkeleton : public OzmNodeAttribute
{
public:
    enum EType : int
    {
        eRoot,
        eLimb,
        eLimbNode,
        eEffector
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSkeleton* Create(OzmManager* manager, const char* name);
    static OzmSkeleton* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    // "Root", "Limb" or "LimbNode"; "" for an unknown type.
    const char* GetTypeName() const override;
    OzmStringList GetTypeFlags() const override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eSkeleton; }

    // Type eRoot, default "Color", "Size" and "LimbLength", every set flag cleared.
    void Reset();

    void SetSkeletonType(EType type);
    EType GetSkeletonType() const { return mSkeletonType; }
    bool GetSkeletonTypeIsSet() const { return mSkeletonTypeIsSet; }
    EType GetSkeletonTypeDefaultValue() const { return eRoot; }
    double GetLimbLengthDefaultValue() const { return sDefaultLimbLength; }
    double GetLimbNodeSizeDefaultValue() const { return sDefaultSize; }

    // Only limbs and limb nodes take a colour; false otherwise.
    bool SetLimbNodeColor(const OzmColor& color);
    OzmColor GetLimbNodeColor() const;
    bool GetLimbNodeColorIsSet() const { return mLimbNodeColorIsSet; }
    OzmColor GetLimbNodeColorDefaultValue() const { return OzmColor(0.8, 0.8, 0.8, 1.0); }

    // On a node whose parent carries no skeleton (or that has no parent);
    // false when the attribute is on no node.
    bool IsSkeletonRoot() const;

    // The names under which skeletons made from now on declare their size
    // and limb length, and their defaults.
    static const char* sSize;
    static const char* sLimbLength;
    static const double sDefaultSize;
    static const double sDefaultLimbLength;

    OzmPropertyDouble1 Size;
    OzmPropertyDouble1 LimbLength;

protected:
    OzmSkeleton(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}

private:
    void ResetFlags();

    EType mSkeletonType = eRoot;
    bool mLimbLengthIsSet = false;
    bool mSizeIsSet = false;
    bool mLimbNodeColorIsSet = false;
    bool mSkeletonTypeIsSet = false;
};
