#pragma once
// OzmAnimUtilities: static helpers around legacy curve nodes.

class OzmAnimCurveNode;
class OzmAnimCurveNodeHandle;
class OzmAnimStack;
class OzmObject;
class OzmProperty;
class OzmPtrPairSet;
class VFCurveNode;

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
    // Its steps, for a reader that holds the legacy node it read: the
    // node's further layers baked into its base curves (through its time
    // warp) and the rotation filter; false, changing nothing, for a node
    // without layers. Then the constant keys of the curve node reduced.
    static bool BakeImportedLayers(VFCurveNode* node);
    static void ReduceImportedKeys(OzmAnimCurveNode* node);
    // In every layer of the stack where source is animated, destination's
    // curve node (made when missing) is driven by the same curves.
    static void ShareLayerCurves(OzmProperty& destination, OzmProperty& source, OzmAnimStack* stack);
    // The handle's node gets as time warp the node the set registers under
    // the id the curve node's curve has in its scene's take object map.
    static void ApplyTimeWarp(OzmObject* curveNode, const OzmAnimCurveNodeHandle& handle, OzmPtrPairSet* set);
    static void ReleaseVFCurveNode(OzmObject* curveNode);
};
