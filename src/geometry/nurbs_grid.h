#pragma once
// OzmNurbsGrid: what the two NURBS surface kinds (OzmNurbs, OzmNurbsSurface)
// share: a grid of control points (U running fastest, the fourth component
// the weight), an order, form, step and knot vector per direction, the
// display mode and the two apply-flip flags. Not a class of its own: the
// kinds derive from it and give the forms their own enumeration.
//
// The knot storage of a direction always holds its knot count (none while
// that is 0 or less, or for an order no surface has: OzmSizeKnotStorage):
// SetOrder and InitControlPoints resize it, keeping the values it has and
// adding zeros.

#include "base/ozm_array.h"
#include "geometry/geometry.h"

class OzmNurbsGrid : public OzmGeometry
{
public:
    // The forms, numbered as both kinds' EType.
    static constexpr int kPeriodic = 0;
    static constexpr int kClosed = 1;
    static constexpr int kOpen = 2;

    void TearDown(bool recursive) override;

    void SetOrder(unsigned uOrder, unsigned vOrder);
    int GetUOrder() const { return mUOrder; }
    int GetVOrder() const { return mVOrder; }
    void SetStep(int uStep, int vStep)
    {
        mUStep = uStep;
        mVStep = vStep;
    }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    void SetSurfaceMode(ESurfaceMode mode) { mSurfaceMode = mode; }
    ESurfaceMode GetSurfaceMode() const { return mSurfaceMode; }
    void SetApplyFlipUV(bool flip) { mApplyFlipUV = flip; }
    bool GetApplyFlipUV() const { return mApplyFlipUV; }
    void SetApplyFlipLinks(bool flip) { mApplyFlipLinks = flip; }
    bool GetApplyFlipLinks() const { return mApplyFlipLinks; }
    bool GetApplyFlip() const { return mApplyFlipUV || mApplyFlipLinks; }

    // Count + order (open), + order + 1 (closed), + 2 * order - 1 (periodic).
    int GetUKnotCount() const { return KnotCount(mUCount, mUOrder, mUType); }
    int GetVKnotCount() const { return KnotCount(mVCount, mVOrder, mVType); }
    // The storage, null when it holds none; GetUKnotVectorSize values.
    double* GetUKnotVector() const { return mUKnots.GetArray(); }
    double* GetVKnotVector() const { return mVKnots.GetArray(); }
    int GetUKnotVectorSize() const { return mUKnots.GetCount(); }
    int GetVKnotVectorSize() const { return mVKnots.GetCount(); }
    // -1 without control points; count (periodic), count - order + 2
    // (closed), count - order + 1 (open).
    int GetUSpanCount() const { return SpanCount(mUCount, mUOrder, mUType); }
    int GetVSpanCount() const { return SpanCount(mVCount, mVOrder, mVType); }

    // Both vectors exist, no knot is followed within order knots by a
    // smaller one, and no value repeats more than order times. Only the
    // first knot count - order knots are compared with their followers.
    bool IsKnotVectorValid() const;

    // The forms as stored (the kinds' EType values, or whatever was given).
    int GetUTypeValue() const { return mUType; }
    int GetVTypeValue() const { return mVType; }

    static int KnotCount(int count, int order, int type);

    // Exchanges the U and V orders, counts, steps, forms and knot vectors
    // and transposes the control points (new u + V count x v is old v + U
    // count x u). False, changing nothing, when the storage holds fewer
    // than U count x V count points.
    bool ExchangeDirections();

protected:
    OzmNurbsGrid(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}

    // U count x V count points (none when the product is negative or does
    // not fit), the counts and forms, and knots sized for them.
    void InitGrid(int uCount, int uType, int vCount, int vType);
    // Releases the knots and restores the defaults.
    void ResetGrid();
    // The shared fields and the knots of other, of the same kind.
    void CopyGrid(const OzmNurbsGrid& other);

private:
    int SpanCount(int count, int order, int type) const;
    void SizeKnots();

    int mUOrder = 0;
    int mVOrder = 0;
    int mUCount = 0;
    int mVCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    int mUType = kOpen;
    int mVType = kOpen;
    OzmArray<double> mUKnots;
    OzmArray<double> mVKnots;
    ESurfaceMode mSurfaceMode = eHigh;
    bool mApplyFlipUV = false;
    bool mApplyFlipLinks = false;
};

// The number of points of a count x count grid; -1 when either is negative
// or the product does not fit an int.
int OzmGridPointCount(int uCount, int vCount);
