#pragma once
// OzmPatch: a parametric surface given by a grid of control points (point
// (u, v) is point u + U count * v) and a basis per direction, with steps,
// closed directions, end caps and a display mode. Its content (Write/
// ReadContentFrom) is a 34-byte header before the geometry base's content.

#include "geometry/geometry.h"

class OzmPatch : public OzmGeometry
{
public:
    enum EType : int
    {
        eBezier,
        eBezierQuadric,
        eCardinal,
        eBSpline,
        eLinear
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmPatch* Create(OzmManager* manager, const char* name);
    static OzmPatch* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmObject& CopyFrom(const OzmObject& source) override;
    // Types, counts, steps and flags (int32 little-endian, flags one byte
    // each), the surface mode, then the geometry base's content. Reading
    // stores each field as it comes; counts that are negative, whose
    // product does not fit, or that the points following do not match fail
    // without sizing anything from them.
    bool WriteContentTo(OzmUserStream& stream) const override;
    bool ReadContentFrom(OzmUserStream& stream) override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::ePatch; }

    // The defaults: both eLinear, counts and steps 0, flags false, eHigh.
    // Control points and layers stay.
    void Reset();

    // U count x V count points (none when the product is negative or does
    // not fit); the counts and types are stored as given.
    void InitControlPoints(int uCount, EType uType, int vCount, EType vType);
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    EType GetPatchUType() const { return mUType; }
    EType GetPatchVType() const { return mVType; }

    void SetStep(int uStep, int vStep)
    {
        mUStep = uStep;
        mVStep = vStep;
    }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    void SetClosed(bool u, bool v)
    {
        mUClosed = u;
        mVClosed = v;
    }
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    void SetUCapped(bool bottom, bool top)
    {
        mUCappedBottom = bottom;
        mUCappedTop = top;
    }
    bool GetUCappedBottom() const { return mUCappedBottom; }
    bool GetUCappedTop() const { return mUCappedTop; }
    void SetVCapped(bool bottom, bool top)
    {
        mVCappedBottom = bottom;
        mVCappedTop = top;
    }
    bool GetVCappedBottom() const { return mVCappedBottom; }
    bool GetVCappedTop() const { return mVCappedTop; }
    void SetSurfaceMode(ESurfaceMode mode) { mSurfaceMode = mode; }
    ESurfaceMode GetSurfaceMode() const { return mSurfaceMode; }

    // The size of the content header.
    static constexpr int kContentHeaderSize = 34;

protected:
    OzmPatch(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}

private:
    EType mUType = eLinear;
    EType mVType = eLinear;
    int mUCount = 0;
    int mVCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    bool mUClosed = false;
    bool mVClosed = false;
    bool mUCappedBottom = false;
    bool mUCappedTop = false;
    bool mVCappedBottom = false;
    bool mVCappedTop = false;
    ESurfaceMode mSurfaceMode = eHigh;
};
