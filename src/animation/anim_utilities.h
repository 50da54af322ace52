#pragma once
// OzmAnimUtilities: static helpers around legacy curve nodes. The time-warp
// set, (32-bit id, time-warp VFCurveNode) pairs, is installed around a
// native read or write and used by the curve-node storage. It belongs to the
// installing thread, so reads and writes on other threads neither see nor
// disturb it.

class OzmObject;
class OzmPtrPairSet;

class OzmAnimUtilities
{
public:
    // Whether some animatable property of the object has, on its first
    // curve node (whatever the layer), a channel whose first curve holds a
    // key. False for null.
    static bool IsAnimated(OzmObject* object);
    // The same for one property, found by name below the object's root, and
    // one channel of its first curve node (the first channel for a null or
    // empty name). False for a null object or name, or an unknown channel.
    static bool IsChannelAnimated(OzmObject* object, const char* propertyName, const char* channelName = nullptr);

    // Installs the calling thread's time-warp set; null removes it.
    static void SetTimeWarpSet(OzmPtrPairSet* set);
    static OzmPtrPairSet* GetTimeWarpSet();
};
