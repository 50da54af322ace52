#pragma once
// OzmIOAnimFields: a native file as the animation layer's curve storage
// sees it (OzmAnimFieldIO), with the status that data problems are reported
// into. The curve storage (curve_storage.h) reads and writes the fields
// through the codec itself.

#include "animation/curve/vf_curve_storage.h"
#include "fileio/native/codec/ozm_io.h"
#include "objects/status.h"

class OzmPtrPairSet;

class OzmIOAnimFields : public OzmAnimFieldIO
{
public:
    // status is the one the codec reports into.
    OzmIOAnimFields(OzmIO& io, OzmStatus& status) : mIO(io), mStatus(status) {}

    OzmIO& IO() const { return mIO; }
    void ReportFailure(const char* text) { mStatus.SetCode(OzmStatus::eFailure, text); }
    // A missing field, or one without values, reads as the default.
    int ReadFieldInt(const char* name, int defaultValue) const
    {
        if (!mIO.BeginFieldRead(name)) return defaultValue;
        const int value = mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueInt() : defaultValue;
        mIO.EndFieldRead();
        return value;
    }
    char ReadFieldChar(const char* name, char defaultValue) const
    {
        if (!mIO.BeginFieldRead(name)) return defaultValue;
        const char value = mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueChar() : defaultValue;
        mIO.EndFieldRead();
        return value;
    }

    // The file behind a handle the animation layer hands back: only this
    // codec makes them.
    static OzmIOAnimFields& Of(OzmAnimFieldIO& file) { return static_cast<OzmIOAnimFields&>(file); }

    // The calling thread's time-warp set, (32-bit id, time-warp VFCurveNode)
    // pairs, installed around a read or write of curve-node trees; null
    // removes it. Reads and writes on other threads neither see nor disturb
    // it.
    static void SetTimeWarpSet(OzmPtrPairSet* set);
    static OzmPtrPairSet* GetTimeWarpSet();

private:
    OzmIO& mIO;
    OzmStatus& mStatus;
};
