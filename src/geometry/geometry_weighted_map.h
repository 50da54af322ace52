#pragma once
// OzmGeometryWeightedMap: how the control points of one geometry (its first
// source geometry) relate to those of another (its first destination
// geometry), as a weighted mapping it owns.

#include "objects/object.h"

class OzmGeometry;
class OzmWeightedMapping;

class OzmGeometryWeightedMap : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmGeometryWeightedMap* Create(OzmManager* manager, const char* name);
    static OzmGeometryWeightedMap* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object part and a copy of the source's values.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;

    // The map keeps its own copy; null leaves it without values.
    void SetValues(const OzmWeightedMapping* values);
    OzmWeightedMapping* GetValues() const { return mValues; }
    OzmGeometry* GetSourceGeometry() const;
    OzmGeometry* GetDestinationGeometry() const;

protected:
    OzmGeometryWeightedMap(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    ~OzmGeometryWeightedMap() override;

private:
    OzmWeightedMapping* mValues = nullptr;
};
