#pragma once

// OzmAnimCurveAccessor: reads and writes either an animation curve object
// or a bare legacy curve through one interface, for the older native
// readers and writers. An empty accessor answers null, 0 and extrapolation
// mode 1.

class OzmAnimCurve;
class OzmObject;
class VFCurve;

class OzmAnimCurveAccessor
{
public:
    // Holds the object when it is an animation curve; else nothing.
    explicit OzmAnimCurveAccessor(OzmObject* object);
    explicit OzmAnimCurveAccessor(VFCurve* curve);

    bool IsModern() const { return mModern; }
    VFCurve* GetVFCurve() const;
    // Animation curves only: the object takes curve as its engine (the
    // engine held before is deleted), and curve-node mirrors that borrowed
    // the old engine borrow the new one.
    void SetVFCurve(VFCurve* curve);

    float GetValue() const;
    void SetValue(double value);
    int KeyGetCount() const;
    int GetPreExtrapolation() const;
    int GetPreExtrapolationCount() const;
    int GetPostExtrapolation() const;
    int GetPostExtrapolationCount() const;
    // The destination's engine becomes a copy of this curve with its keys.
    void CopyInto(OzmAnimCurve* destination) const;

private:
    OzmAnimCurve* mObject = nullptr;
    VFCurve* mCurve = nullptr;
    bool mModern = false;
};
