#pragma once
// Scene-wide operations of OzmNode and OzmScene whose work needs the
// geometry and animation layers above the scene graph: pivot conversion
// (curve filters, clusters and bind poses) and the conversion of material
// and texture assignments between layer elements and connections. The
// members stay on the scene-graph classes; the layers above install the
// bodies at start-up. Without them the operations change nothing.

class OzmNode;
class OzmObject;
class OzmScene;
class OzmVector4;

struct OzmNodePivotConversionHooks
{
    // Bakes the difference between the other pivot set and target (an
    // OzmNode::EPivotSet) into the animation of node and its subtree; a
    // null stack (an OzmAnimStack) means every stack of the node's scene.
    // Callers have checked the frame rate.
    void (*mConvertRecursive)(OzmNode& node, OzmObject* stack, int target, double frameRate, bool keyReduce);
    // Moves the source set's rotation pivot and scaling offset of node and
    // its subtree into offsets that keep the geometry in place, with the
    // clusters and bind poses that refer to the nodes following.
    void (*mFoldPivotsIntoOffsets)(OzmNode& node, const OzmVector4& offset);
};
// Null removes them. Process-wide.
void OzmSetNodePivotConversionHooks(const OzmNodePivotConversionHooks* hooks);
// Whether pivot conversion may resample at frameRate: a positive finite
// rate whose period is at least one tick.
bool OzmPivotConversionFrameRateUsable(double frameRate);
// Runs the installed conversion (nothing without one); stack is an
// OzmAnimStack or null.
void OzmRunPivotConversion(OzmNode& node, OzmObject* stack, int target, double frameRate, bool keyReduce);

struct OzmSceneLayerConversionHooks
{
    void (*mFillMaterialLayersFromConnections)(OzmScene& scene);
    void (*mFillTextureLayersFromConnections)(OzmScene& scene);
    void (*mConvertMaterialIndicesToDirect)(OzmScene& scene);
    void (*mConnectMaterialsFromLayers)(OzmScene& scene);
    void (*mConnectTexturesFromLayers)(OzmScene& scene);
};
// Null removes them. Process-wide.
void OzmSetSceneLayerConversionHooks(const OzmSceneLayerConversionHooks* hooks);
