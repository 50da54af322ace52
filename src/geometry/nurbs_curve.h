#pragma once
// OzmNurbsCurve: a NURBS curve through the geometry's control points (the
// fourth component of each is its weight), with an order, a form and one
// knot vector. Also the 2D curves of trimming boundaries and curves on
// surface. Curves are stored and checked here, not evaluated.

#include "base/ozm_array.h"
#include "geometry/geometry.h"

class OzmNurbsCurve : public OzmGeometry
{
public:
    // Numbered the other way round from the surfaces' forms.
    enum EType : int
    {
        eOpen,
        eClosed,
        ePeriodic
    };
    enum EDimension : int
    {
        e2D = 2,
        e3D = 3
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmNurbsCurve* Create(OzmManager* manager, const char* name);
    static OzmNurbsCurve* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Order, dimension, form, control points and knots; the stored rational
    // flag of the copy stays true.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eNurbsCurve; }

    // Releases the knots and restores order -1, eOpen, e3D and the rational
    // flag; the control points stay.
    void Reset();

    // count points of the given form; the knots are then sized for the
    // order in force (kept values stay, new ones are 0), so set the order
    // first.
    void InitControlPoints(int count, EType type);
    // Keeps the knot storage sized for the new order.
    void SetOrder(int order);
    int GetOrder() const { return mOrder; }
    void SetDimension(EDimension dimension) { mDimension = dimension; }
    EDimension GetDimension() const { return mDimension; }
    EType GetType() const { return mType; }

    // Points + order (open), + order + 1 (closed), + 2 * order - 1 (periodic).
    int GetKnotCount() const;
    // The knot storage; null when it holds none. Its length is
    // GetKnotVectorSize: the knot count whenever the points were last set
    // through this class and the order is a sane one (OzmSizeKnotStorage).
    double* GetKnotVector() const { return mKnots.GetArray(); }
    int GetKnotVectorSize() const { return mKnots.GetCount(); }
    // -1 without points; otherwise points - order + 1 (open), + 2
    // (closed), points (periodic).
    int GetSpanCount() const;

    bool IsPolyline() const { return mOrder == 2; }
    // The interior knots come in runs of order - 1 equal values.
    bool IsBezier() const;
    // Some weight further than 1e-6 from 1 (or not a number).
    bool IsRational() const;

    // The "Rational" value a file gave; nothing here reads it.
    void SetStoredRational(bool rational) { mStoredRational = rational; }
    bool GetStoredRational() const { return mStoredRational; }

protected:
    OzmNurbsCurve(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}

private:
    void SizeKnots();

    OzmArray<double> mKnots;
    bool mStoredRational = true;
    EType mType = eOpen;
    int mOrder = -1;
    EDimension mDimension = e3D;
};

// Whether some control point's weight lies further than 1e-6 from 1; a
// weight that is not a number counts as different.
bool OzmHasRationalWeight(const OzmGeometryBase& geometry);
// Sets storage to max(count, 0) values, keeping those it has (new ones 0).
// An order far beyond any curve's (count more than 2 * kOzmMaxKnotOrder
// above the points) leaves no storage rather than gigabytes of zeros.
constexpr int kOzmMaxKnotOrder = 1 << 16;
void OzmSizeKnotStorage(OzmArray<double>& storage, int count, int points);
