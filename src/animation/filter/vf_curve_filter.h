#pragma once

// VFCurveFilter: the base of the filters on legacy curves and curve-node
// trees. Messages go to the filter's own status, which only Reset clears.

#include "base/hook_new.h"
#include "base/ozm_time.h"
#include "objects/status.h"

class VFCurve;
class VFCurveNode;

class VFCurveFilter : public OzmHookAllocated
{
public:
    explicit VFCurveFilter(const char* name);
    virtual ~VFCurveFilter();

    const char* GetName() const { return mName; }

    virtual bool NeedApply(VFCurve* curve);
    virtual bool NeedApply(VFCurve** curves, int count);
    virtual bool NeedApply(VFCurveNode* node, bool recurse);
    virtual bool Apply(VFCurve* curve) = 0;
    virtual bool Apply(VFCurve** curves, int count);
    virtual bool Apply(VFCurveNode* node, bool recurse) = 0;
    virtual void Reset();

    OzmTime GetStartTime() const { return mStart; }
    void SetStartTime(OzmTime time) { mStart = time; }
    OzmTime GetStopTime() const { return mStop; }
    void SetStopTime(OzmTime time) { mStop = time; }
    OzmStatus& GetStatus() { return mStatus; }

    // As the animation-curve filters' key range, rounded toward zero.
    int GetStartKey(VFCurve& curve) const;
    int GetStopKey(VFCurve& curve) const;

    // The import pass over a freshly read rotation node: runs the rotation
    // filter that the import setting selects (this folder's rotation filters
    // unless another pass is installed).
    using RotationPass = bool (*)(int kind, VFCurveNode* node, OzmTime start, OzmTime stop);
    static bool ApplyImportRotationFilter(VFCurveNode* node, OzmTime start, OzmTime stop);
    static void SetImportRotationPass(RotationPass pass);

protected:
    const char* mName;
    OzmTime mStart;
    OzmTime mStop;
    OzmStatus mStatus;
};
