#pragma once
// OzmBlendShape and OzmBlendShapeChannel: a blend shape morphs its
// geometry's control points towards target shapes. It holds channels; each
// channel holds target shapes (in-betweens) with the full weight, in
// percent, at which each is reached, and the percentage it is applied by.

#include "base/ozm_array.h"
#include "geometry/deformer.h"

class OzmShape;

class OzmBlendShapeChannel;

class OzmBlendShape : public OzmDeformer
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmBlendShape* Create(OzmManager* manager, const char* name);
    static OzmBlendShape* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Reset, the object part, then a new copy of every channel.
    OzmObject& CopyFrom(const OzmObject& source) override;
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;
    OzmStringList GetTypeFlags() const override;
    EDeformerType GetDeformerType() const override { return eBlendShape; }

    OzmGeometry* GetGeometry() const { return GetGeometryLink(); }
    bool SetGeometry(OzmGeometry* geometry) { return SetGeometryLink(geometry); }

    bool AddBlendShapeChannel(OzmBlendShapeChannel* channel);
    // The channel when it was one of this blend shape's, else null.
    OzmBlendShapeChannel* RemoveBlendShapeChannel(OzmBlendShapeChannel* channel);
    int GetBlendShapeChannelCount() const;
    OzmBlendShapeChannel* GetBlendShapeChannel(int index) const;
    // Disconnects every channel.
    void Reset();

protected:
    OzmBlendShape(OzmManager* manager, const char* name) : OzmDeformer(manager, name) {}
};

class OzmBlendShapeChannel : public OzmSubDeformer
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmBlendShapeChannel* Create(OzmManager* manager, const char* name);
    static OzmBlendShapeChannel* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Reset, the object part, the percentage, new copies of the targets and
    // the full weights.
    OzmObject& CopyFrom(const OzmObject& source) override;
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    EType GetSubDeformerType() const override { return eBlendShapeChannel; }

    // The weight is kept only when the shape becomes a new target; it lands
    // at that target's index, missing weights before it reading 100.
    bool AddTargetShape(OzmShape* shape, double fullWeight = 100.0);
    // The shape when it was a target (its weight goes too), else null.
    OzmShape* RemoveTargetShape(OzmShape* shape);
    int GetTargetShapeCount() const;
    OzmShape* GetTargetShape(int index) const;
    int GetTargetShapeIndex(const OzmShape* shape) const;

    // The stored full weights; a target can have none (it joined from its
    // own side), so there may be fewer than targets.
    const OzmArray<double>& GetTargetShapeFullWeights() const { return mFullWeights; }
    // Target index's full weight, 100 when it has none.
    double GetTargetShapeFullWeight(int index) const;
    // Exactly count entries, new ones 0; a negative count changes nothing.
    void SetFullWeightsCount(int count);

    OzmBlendShape* GetBlendShapeDeformer() const;
    bool SetBlendShapeDeformer(OzmBlendShape* blendShape);
    // Percentage 0, no full weights, no targets.
    void Reset();

    OzmPropertyT<double> DeformPercent;

protected:
    OzmBlendShapeChannel(OzmManager* manager, const char* name) : OzmSubDeformer(manager, name) {}

private:
    OzmArray<double> mFullWeights;
};
