#pragma once
// OzmAnimUtilities: static helpers around legacy curve nodes. The time-warp
// set, (32-bit id, time-warp VFCurveNode) pairs, is installed around a
// native read or write and used by the curve-node storage. It belongs to the
// installing thread, so reads and writes on other threads neither see nor
// disturb it.

class OzmPtrPairSet;

class OzmAnimUtilities
{
public:
    // Installs the calling thread's time-warp set; null removes it.
    static void SetTimeWarpSet(OzmPtrPairSet* set);
    static OzmPtrPairSet* GetTimeWarpSet();
};
