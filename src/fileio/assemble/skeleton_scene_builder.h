#pragma once
// What the skeleton-and-animation readers share to put a skeleton and its
// animation into a scene: joints as skeleton nodes with their rotation
// orders, and per joint the transform curves of one animation layer, made
// once and then filled frame by frame with keys appended at the end of each
// curve.
//
// A reader parses channels and frames in its own grammar and hands over
// one frame of values per joint; the curves are reserved for the frame
// count up front and kept inside their modification brackets until End,
// so appending a key allocates nothing.

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/ozm_types.h"
#include "objects/property.h"
#include "scenegraph/skeleton.h"

class OzmAnimCurve;
class OzmAnimCurveNode;
class OzmAnimLayer;
class OzmAnimStack;
class OzmNode;
class OzmScene;
class VFCurve;

// The rotation order whose axes come in the order of the letters of axes
// ("XYZ", "zxy"; three distinct letters of X, Y, Z in either case); false
// and order untouched for anything else.
bool OzmRotationOrderFromAxes(const char* axes, EOzmRotationOrder& order);

// The "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" curves of one node
// in one layer.
class OzmNodeChannelCurves
{
public:
    enum EChannel
    {
        eTranslationX,
        eTranslationY,
        eTranslationZ,
        eRotationX,
        eRotationY,
        eRotationZ,
        eScalingX,
        eScalingY,
        eScalingZ,
        eChannelCount
    };
    // A mask of the channels above.
    static constexpr unsigned Bit(EChannel channel) { return 1u << channel; }
    static constexpr unsigned kTranslation = 7u;
    static constexpr unsigned kRotation = 7u << 3;
    static constexpr unsigned kScaling = 7u << 6;

    OzmNodeChannelCurves() = default;
    ~OzmNodeChannelCurves() { End(); }
    OzmNodeChannelCurves(const OzmNodeChannelCurves&) = delete;
    OzmNodeChannelCurves& operator=(const OzmNodeChannelCurves&) = delete;

    // Finds or makes the curve nodes of the properties the channels touch,
    // and the curves of those channels ("X", "Y", "Z"), and opens their
    // modification brackets. A channel gets room for keyCount keys more
    // when its first key comes one at a time (AddKey); runs (AddKeys of a
    // channel) make their own room, the blocks they fill whole without a
    // zero fill, so a reader that hands over whole runs reserves nothing.
    // False when a curve cannot be had (the ones made stay).
    bool Begin(OzmNode& node, OzmAnimLayer& layer, unsigned channels, int keyCount);
    // One key at time on every channel Begin opened, its value
    // values[channel] (one value per EChannel; the others are not read).
    void AddKeys(OzmTime time, const float* values);
    void AddKey(EChannel channel, OzmTime time, float value);
    // AddKey of count keys at once (times in ticks), in one run into the key
    // store when they follow the curve's last key in increasing order.
    void AddKeys(EChannel channel, int count, const OzmInt64* times, const float* values);
    // Closes the brackets; nothing when not begun.
    void End();

    // True when every channel of the mask has a curve, none with keys
    // from before Begin.
    bool IsFresh(unsigned channels) const;

    OzmAnimCurve* GetCurve(EChannel channel) const { return mCurves[channel]; }
    OzmAnimCurveNode* GetCurveNode(EChannel channel) const { return mCurveNodes[channel / 3]; }

private:
    OzmAnimCurve* mCurves[eChannelCount] = {};
    // The curves' engines: a key after the last one goes straight to the
    // end of the key store with the default key attribute.
    VFCurve* mEngines[eChannelCount] = {};
    // The time of each curve's last key (valid when the curve has keys),
    // so that appending needs no look into the curve.
    OzmInt64 mLastTimes[eChannelCount] = {};
    bool mHasKeys[eChannelCount] = {};
    // The room Begin was asked for, made at the first key appended one at
    // a time; 0 once made.
    int mReserve[eChannelCount] = {};
    OzmAnimCurveNode* mCurveNodes[3] = {};
    bool mOpen = false;
};

// The legacy engine's filters on the three curves of one property that
// start at channel first: unroll (rotations the reader has not unrolled
// itself), then constant-key reduction; a curve left without keys gives its value to the curve node
// and to property.
void OzmFilterChannelCurves(OzmNodeChannelCurves& curves, int first, bool unroll, OzmPropertyDouble3& property);

// The scene's animation stack named name; null when it has none.
OzmAnimStack* OzmFindAnimStack(OzmScene& scene, const char* name);
// The first layer of the stack named take, the stack and a "Layer0" made
// when missing; null when either cannot be made.
OzmAnimLayer* OzmReadTakeLayer(OzmScene& scene, const char* take);

// The take such a reader made: the scene's take information for take
// over start to stop (local and reference span alike), and take as the
// active animation stack.
void OzmSetReadTake(OzmScene& scene, const OzmString& take, OzmTime start, OzmTime stop);

// Joints of one skeleton, built under a scene.
class OzmSkeletonSceneBuilder
{
public:
    explicit OzmSkeletonSceneBuilder(OzmScene& scene) : mScene(scene) {}

    // A node named name with a skeleton attribute of type (eRoot for a
    // joint without a parent joint, else eLimbNode unless given), child of
    // parent's node or of the scene's root node for -1, rotating in order
    // (its source pivot's rotation order).
    // Answers the joint's number, -1 when the node cannot be made or parent
    // is no earlier joint.
    int AddJoint(const char* name, int parent, EOzmRotationOrder order, OzmSkeleton::EType type);
    int AddJoint(const char* name, int parent, EOzmRotationOrder order = eEulerXYZ);
    int GetJointCount() const { return mNodes.GetCount(); }
    OzmNode* GetNode(int joint) const
    {
        return joint >= 0 && joint < mNodes.GetCount() ? mNodes.GetAt(joint) : nullptr;
    }
    int GetParent(int joint) const { return joint >= 0 && joint < mParents.GetCount() ? mParents.GetAt(joint) : -1; }

private:
    OzmScene& mScene;
    OzmArray<OzmNode*> mNodes;
    OzmArray<int> mParents;
};
