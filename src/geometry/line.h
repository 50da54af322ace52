#pragma once
// OzmLine: polylines through the geometry's control points: a list of
// control-point indices in path order, cut into pieces by end points
// (positions in that list where a piece ends, strictly increasing).

#include "base/ozm_array.h"
#include "geometry/geometry.h"

class OzmLine : public OzmGeometry
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmLine* Create(OzmManager* manager, const char* name);
    static OzmLine* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The geometry's copy, then both arrays.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eLine; }

    // Frees the control points, both arrays and the layers.
    void Reset();

    // Exactly size entries, new ones 0; a negative size changes nothing.
    void SetIndexArraySize(int size);
    int GetIndexArraySize() const { return mPointIndices.GetCount(); }
    // The line's own array; changes through it skip the checks below.
    OzmArray<int>& GetIndexArray() { return mPointIndices; }
    // Stores pointIndex (a control point) at position (within the array);
    // with asEndPoint the position must then be accepted as an end point.
    bool SetPointIndexAt(int pointIndex, int position, bool asEndPoint = false);
    // -1 outside the array.
    int GetPointIndexAt(int position) const;
    // Appends pointIndex (a control point); with asEndPoint its position
    // must then be accepted as an end point.
    bool AddPointIndex(int pointIndex, bool asEndPoint = false);

    // Within the index array and past the last end point.
    bool AddEndPoint(int position);
    OzmArray<int>& GetEndPointArray() { return mEndPoints; }
    int GetEndPointCount() const { return mEndPoints.GetCount(); }
    // -1 outside the array.
    int GetEndPointAt(int index) const;

    OzmPropertyT<bool> Renderable;

protected:
    OzmLine(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}

private:
    bool IsControlPoint(int pointIndex) const { return pointIndex >= 0 && pointIndex < GetControlPointsCount(); }

    OzmArray<int> mPointIndices;
    OzmArray<int> mEndPoints;
};
