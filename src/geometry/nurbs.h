#pragma once
// OzmNurbs: the older NURBS surface kind, kept for older files and the
// conversions between the kinds; besides the grid of OzmNurbsGrid it holds
// a multiplicity per control point of each direction.

#include "base/ozm_array.h"
#include "geometry/nurbs_grid.h"

class OzmNurbs : public OzmNurbsGrid
{
public:
    // Numbered the other way round from OzmNurbsCurve::EType.
    enum EType : int
    {
        ePeriodic = kPeriodic,
        eClosed = kClosed,
        eOpen = kOpen
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmNurbs* Create(OzmManager* manager, const char* name);
    static OzmNurbs* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Flags, mode, orders, steps, the grid with its knots and
    // multiplicities, then the geometry's copy.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eNurbs; }

    // Releases the vectors and restores the defaults; the control points
    // and layers stay.
    void Reset();
    // Also gives each direction count multiplicities of 1.
    void InitControlPoints(int uCount, EType uType, int vCount, EType vType);
    EType GetNurbsUType() const { return EType(GetUTypeValue()); }
    EType GetNurbsVType() const { return EType(GetVTypeValue()); }

    // Null when the direction has no control point; GetUCount values.
    int* GetUMultiplicityVector() const { return mUMultiplicity.GetArray(); }
    int* GetVMultiplicityVector() const { return mVMultiplicity.GetArray(); }
    int GetUMultiplicityCount() const { return mUMultiplicity.GetCount(); }
    int GetVMultiplicityCount() const { return mVMultiplicity.GetCount(); }

    // The grid's exchange, the multiplicity vectors following.
    bool ExchangeDirections();

protected:
    OzmNurbs(OzmManager* manager, const char* name) : OzmNurbsGrid(manager, name) {}

private:
    OzmArray<int> mUMultiplicity;
    OzmArray<int> mVMultiplicity;
};
