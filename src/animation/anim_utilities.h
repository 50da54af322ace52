#pragma once
// OzmAnimUtilities: static helpers around legacy curve nodes.

class OzmAnimCurveNodeHandle;
class OzmAnimStack;
class OzmObject;
class OzmProperty;
class OzmPtrPairSet;

class OzmAnimUtilities
{
public:
    // Whether an animatable property of the object has, on its first curve
    // node, a channel whose first curve has keys.
    static bool IsAnimated(OzmObject* object);
    // The same for one channel of the named property; null channel name:
    // the first channel.
    static bool IsChannelAnimated(OzmObject* object, const char* propertyName, const char* channelName = nullptr);

    // The pass the older native readers run over an object's curve nodes of
    // one layer: layered mirrors are baked into their base layer, the import
    // rotation filter runs, then the constant key reducer.
    static void FilterImportedCurveNodes(OzmObject* object, OzmObject* layer);
    // In every layer of the stack where source is animated, destination's
    // curve node (made when missing) is driven by the same curves.
    static void ShareLayerCurves(OzmProperty& destination, OzmProperty& source, OzmAnimStack* stack);
    // The handle's node gets as time warp the node the set registers under
    // the id the curve node's curve has in its scene's take object map.
    static void ApplyTimeWarp(OzmObject* curveNode, const OzmAnimCurveNodeHandle& handle, OzmPtrPairSet* set);
    static void ReleaseVFCurveNode(OzmObject* curveNode);
};
