#pragma once

// OzmAnimCurveFilter: the base of the filters that rewrite the keys of
// animation curves. Subclasses supply the single-curve Apply; the curve
// array, curve node, object-in-stack and stack forms fan out to it.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_time.h"

class OzmAnimCurve;
class OzmAnimCurveNode;
class OzmAnimStack;
class OzmObject;
class OzmStatus;

class OzmAnimCurveFilter : public OzmHookAllocated
{
public:
    static constexpr OzmLongLong kMinusInfinity = -0x7FFFFFFFFFFFFFFFLL;
    static constexpr OzmLongLong kPlusInfinity = 0x7FFFFFFFFFFFFFFFLL;

    OzmAnimCurveFilter();
    virtual ~OzmAnimCurveFilter();

    virtual const char* GetName() const;

    virtual bool NeedApply(OzmAnimCurve* curve, OzmStatus* status = nullptr);
    virtual bool NeedApply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr);
    virtual bool NeedApply(OzmAnimCurveNode* node, OzmStatus* status = nullptr);
    virtual bool NeedApply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status = nullptr);
    virtual bool NeedApply(OzmAnimStack* stack, OzmStatus* status = nullptr);

    virtual bool Apply(OzmAnimCurve* curve, OzmStatus* status = nullptr) = 0;
    virtual bool Apply(OzmAnimCurve** curves, int count, OzmStatus* status = nullptr);
    virtual bool Apply(OzmAnimCurveNode* node, OzmStatus* status = nullptr);
    virtual bool Apply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status = nullptr);
    virtual bool Apply(OzmAnimStack* stack, OzmStatus* status = nullptr);

    virtual void Reset();

    OzmTime GetStartTime() const { return mStart; }
    void SetStartTime(OzmTime time) { mStart = time; }
    OzmTime GetStopTime() const { return mStop; }
    void SetStopTime(OzmTime time) { mStop = time; }
    // The span's ends themselves, for callers that edit them in place.
    OzmTime& StartTime() { return mStart; }
    OzmTime& StopTime() { return mStop; }

    // The key range of the span, including the keys that bracket its ends;
    // -1 for a curve without keys.
    int GetStartKey(OzmAnimCurve& curve) const;
    int GetStopKey(OzmAnimCurve& curve) const;

    // Every non-null curve of every channel of every curve node of every
    // layer of the stack. The array is emptied first.
    static void CollectStackCurves(OzmAnimStack* stack, OzmArray<OzmAnimCurve*>& curves);
    // The curves of the object's properties that have a curve node in a
    // layer of the stack.
    static void CollectObjectCurves(OzmObject* object, OzmAnimStack* stack, OzmArray<OzmAnimCurve*>& curves);

    // The same walks over a stack given as an object (its layers are its
    // sources of class OzmAnimLayer).
    static void CollectStackCurvesOf(OzmObject* stack, OzmArray<OzmAnimCurve*>& curves);
    static void CollectObjectCurvesOf(OzmObject* object, OzmObject* stack, OzmArray<OzmAnimCurve*>& curves);
    // Appends every non-null curve of every channel of the node.
    static void CollectNodeCurves(OzmAnimCurveNode* node, OzmArray<OzmAnimCurve*>& curves);

protected:
    // The curve-array form run on a collected array with status; false for
    // an empty array.
    bool ApplyCollected(OzmArray<OzmAnimCurve*>& curves, OzmStatus* status, bool need);

    OzmTime mStart;
    OzmTime mStop;
};
