#pragma once
// OzmShape: a target shape of a blend-shape channel. Its control points are
// the morph target's positions; it belongs to one channel by being a source
// of it, and may list the base geometry's control points it stores.

#include "geometry/geometry_base.h"

class OzmBlendShapeChannel;
class OzmGeometry;

class OzmShape : public OzmGeometryBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmShape* Create(OzmManager* manager, const char* name);
    static OzmShape* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Reset, the geometry-base copy, then the source's channel (not while
    // copied for a clone) and its indices.
    OzmObject& CopyFrom(const OzmObject& source) override;
    // A deep clone belongs to no channel.
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;
    void CompactMemory() override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eShape; }

    bool IsLegacyStyle() const { return LegacyStyle.Get(); }
    void SetLegacyStyle(bool legacy);
    // A legacy shape never counts as absolute.
    bool IsAbsoluteMode() const { return !IsLegacyStyle() && AbsoluteMode.Get(); }
    void SetAbsoluteMode(bool absolute);

    // A negative index is ignored.
    void AddControlPointIndex(int index);
    const OzmArray<int>& GetControlPointIndices() const { return mIndices; }
    // New entries are 0; a negative count changes nothing.
    void SetControlPointIndicesCount(int count);

    OzmBlendShapeChannel* GetBlendShapeChannel() const;
    // Adds no full weight to the channel.
    bool SetBlendShapeChannel(OzmBlendShapeChannel* channel);
    OzmGeometry* GetBaseGeometry() const;
    // Drops the indices and leaves the channel.
    void Reset();

    OzmPropertyT<bool> LegacyStyle;
    OzmPropertyT<bool> AbsoluteMode;

protected:
    OzmShape(OzmManager* manager, const char* name) : OzmGeometryBase(manager, name) {}

private:
    OzmArray<int> mIndices;
};
