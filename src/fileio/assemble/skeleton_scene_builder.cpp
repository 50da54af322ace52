/*
 * Turns joints and sampled transform values into scene nodes with animation curves. AddJoint
 * builds the nodes, parents before children; OzmReadTakeLayer supplies the layer in which Begin
 * then opens the curves of one node. Keys go in between Begin and End, appended straight to the
 * key store when their times increase and inserted through the curve otherwise. A channel without
 * a curve drops its keys silently, so the result of Begin is the only notice of it. The filters
 * work on the curves that Begin found, and take effect only when all three of a property are
 * there.
 */
#include "fileio/assemble/skeleton_scene_builder.h"

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "animation/legacy/vf_curve_node.h"
#include "objects/criteria.h"
#include "objects/take_info.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

// Reads the letters as digits of a base 3 number, X as 0, Y as 1 and Z as 2, so that each
// permutation has its own value: "zxy" gives 2, 0, 1 and so 2 * 9 + 0 * 3 + 1 = 19. A repeated
// letter is caught by its bit in seen.
bool OzmRotationOrderFromAxes(const char* axes, EOzmRotationOrder& order)
{
    if (!axes) return false;
    int sequence = 0;
    int seen = 0;
    for (int i = 0; i < 3; ++i)
    {
        const char letter = char(axes[i] & ~0x20);  // upper case
        // The terminator fails this test too, so a string shorter than three letters is left
        // before anything past its end is read.
        if (letter < 'X' || letter > 'Z') return false;
        const int axis = letter - 'X';
        if (seen & (1 << axis)) return false;
        seen |= 1 << axis;
        sequence = sequence * 3 + axis;
    }
    if (axes[3] != '\0') return false;
    // XYZ, XZY, YZX, YXZ, ZXY, ZYX as numbers in base 3.
    switch (sequence)
    {
    case 0 * 9 + 1 * 3 + 2:
        order = eEulerXYZ;
        return true;
    case 0 * 9 + 2 * 3 + 1:
        order = eEulerXZY;
        return true;
    case 1 * 9 + 2 * 3 + 0:
        order = eEulerYZX;
        return true;
    case 1 * 9 + 0 * 3 + 2:
        order = eEulerYXZ;
        return true;
    case 2 * 9 + 0 * 3 + 1:
        order = eEulerZXY;
        return true;
    // Three distinct digits allow six sequences, so only 2, 1, 0 is left to arrive here.
    default:
        order = eEulerZYX;
        return true;
    }
}

bool OzmNodeChannelCurves::Begin(OzmNode& node, OzmAnimLayer& layer, unsigned channels, int keyCount)
{
    // Brackets still open from an earlier Begin must close before the loop overwrites the pointers
    // End needs.
    End();
    OzmPropertyDouble3* properties[3] = {&node.LclTranslation, &node.LclRotation, &node.LclScaling};
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    bool complete = true;
    for (int c = 0; c < eChannelCount; ++c)
    {
        mCurves[c] = nullptr;
        mEngines[c] = nullptr;
        if (!(channels & Bit(EChannel(c)))) continue;
        // c / 3 picks the property and c % 3 the axis: eRotationY is 4, hence properties[1] and
        // "Y".
        OzmPropertyDouble3& property = *properties[c / 3];
        if (!mCurveNodes[c / 3]) mCurveNodes[c / 3] = property.GetCurveNode(&layer, true);
        OzmAnimCurve* curve = property.GetCurve(&layer, kAxes[c % 3], true);
        if (!curve)
        {
            complete = false;
            continue;
        }
        const int count = curve->KeyGetCount();
        curve->KeyModifyBegin();
        mCurves[c] = curve;
        mEngines[c] = curve->GetVFCurve();
        mReserve[c] = keyCount > 0 ? keyCount : 0;
        mHasKeys[c] = count > 0;
        mLastTimes[c] = count > 0 ? curve->KeyGetTime(count - 1).Get() : 0;
    }
    // Set even when a curve is missing, so that End closes the brackets of the curves that were
    // had.
    mOpen = true;
    return complete;
}

void OzmNodeChannelCurves::AddKey(EChannel channel, OzmTime time, float value)
{
    OzmAnimCurve* curve = mCurves[channel];
    if (!curve) return;
    // Runs once per curve: with 10 keys present and 200 asked for, the buffer is sized for 210,
    // and the zero keeps later keys from enlarging it again.
    if (mReserve[channel] > 0)
    {
        curve->ResizeKeyBuffer(curve->KeyGetCount() + mReserve[channel]);
        mReserve[channel] = 0;
    }
    // The key KeyAdd makes (cubic, automatic tangent) is the store's
    // default attribute, so appending is the same key without a record of
    // its own; an equal or earlier time takes the general path.
    VFCurve* engine = mEngines[channel];
    const bool after = !mHasKeys[channel] || mLastTimes[channel] < time.Get();
    if (engine && after && engine->KeyAppend(time, value) >= 0)
    {
        mHasKeys[channel] = true;
        mLastTimes[channel] = time.Get();
        return;
    }
    int last = curve->KeyGetCount() - 1;
    const int index = curve->KeyAdd(time, &last);
    if (index < 0) return;
    curve->KeySetValue(index, value);
    // An earlier or equal time leaves the last key where it was.
    if (after)
    {
        mHasKeys[channel] = true;
        mLastTimes[channel] = time.Get();
    }
}

void OzmNodeChannelCurves::AddKeys(EChannel channel, int count, const OzmInt64* times, const float* values)
{
    if (!mCurves[channel] || count <= 0) return;
    // The store takes the run only after its last key; the last time is
    // remembered for the keys appended after the run.
    if (VFCurve* engine = mEngines[channel])
        if (engine->KeysAppendDefault(count, times, values))
        {
            mHasKeys[channel] = true;
            mLastTimes[channel] = times[count - 1];
            return;
        }
    // A curve without an engine, or a run the store refuses, goes key by key, so times out of
    // order still reach the general path of AddKey.
    for (int k = 0; k < count; ++k) AddKey(channel, OzmTime(times[k]), values[k]);
}

void OzmNodeChannelCurves::AddKeys(OzmTime time, const float* values)
{
    // values is indexed by channel, not packed: with only the rotation open, values[3] to
    // values[5] are read.
    for (int c = 0; c < eChannelCount; ++c)
        if (mCurves[c]) AddKey(EChannel(c), time, values[c]);
}

bool OzmNodeChannelCurves::IsFresh(unsigned channels) const
{
    // The count is taken at the time of the call, so keys added since Begin also make this false;
    // ask before the first key goes in.
    for (int c = 0; c < eChannelCount; ++c)
        if ((channels & Bit(EChannel(c))) && (!mCurves[c] || mCurves[c]->KeyGetCount() != 0)) return false;
    return true;
}

void OzmNodeChannelCurves::End()
{
    // Lets the destructor follow an explicit End without closing twice. The pointers stay in
    // place, so GetCurve still answers them afterwards.
    if (!mOpen) return;
    for (OzmAnimCurve* curve : mCurves)
        if (curve) curve->KeyModifyEnd();
    mOpen = false;
}

int OzmSkeletonSceneBuilder::AddJoint(const char* name, int parent, EOzmRotationOrder order)
{
    return AddJoint(name, parent, order, parent < 0 ? OzmSkeleton::eRoot : OzmSkeleton::eLimbNode);
}

int OzmSkeletonSceneBuilder::AddJoint(const char* name, int parent, EOzmRotationOrder order, OzmSkeleton::EType type)
{
    // Refusing numbers not yet given out keeps a parent's number below its child's, so a walk in
    // joint order meets parents first.
    if (parent >= mNodes.GetCount()) return -1;
    OzmNode* parentNode = parent >= 0 ? mNodes.GetAt(parent) : mScene.GetRootNode();
    if (!parentNode) return -1;
    OzmNode* node = OzmNode::Create(&mScene, name);
    if (!node) return -1;
    OzmSkeleton* skeleton = OzmSkeleton::Create(&mScene, name);
    // A joint whose skeleton attribute cannot be made still gets its node and its number.
    if (skeleton)
    {
        skeleton->SetSkeletonType(type);
        node->SetNodeAttribute(skeleton);
    }
    node->SetRotationOrder(OzmNode::eSourcePivot, order);
    parentNode->AddChild(node);
    // Both arrays grow together, after the last failure exit, so one index means the same joint in
    // both.
    mParents.Add(parent);
    return mNodes.Add(node);
}

// The legacy engine's filters on one property's three curves: unroll
// when asked, then constant-key reduction; a curve left without keys gives
// its value to the curve node.
void OzmFilterChannelCurves(OzmNodeChannelCurves& curves, int first, bool unroll, OzmPropertyDouble3& property)
{
    // first has to be a multiple of 3: 3 gives the rotation curves and their curve node, while 4
    // would mix rotation with scaling.
    OzmAnimCurve* three[3] = {curves.GetCurve(OzmNodeChannelCurves::EChannel(first)),
                              curves.GetCurve(OzmNodeChannelCurves::EChannel(first + 1)),
                              curves.GetCurve(OzmNodeChannelCurves::EChannel(first + 2))};
    if (!three[0] || !three[1] || !three[2]) return;
    if (unroll && VFCurveSettings::GetRotationFilter() == 2)
    {
        OzmAnimCurveFilterUnroll filter;
        filter.Apply(three, 3);
    }
    if (!VFCurveSettings::GetConstantKeyReduction()) return;
    // Read before the reducer can remove keys, and after unrolling, so the unrolled value is the
    // one kept.
    float values[3];
    for (int axis = 0; axis < 3; ++axis)
        values[axis] = three[axis]->KeyGetCount() > 0 ? three[axis]->KeyGetValue(0) : 0.0f;
    // The first and last frames stay as the file gives them: the reducer's
    // window at a span's ends would otherwise drop the first keys of a
    // slowly drifting run and move the pose at the first frame.
    OzmAnimCurveFilterConstantKeyReducer reducer;
    reducer.SetKeepFirstAndLastKeys(true);
    reducer.Apply(three, 3);
    OzmAnimCurveNode* node = curves.GetCurveNode(OzmNodeChannelCurves::EChannel(first));
    // Starting from the current value leaves axes that still have keys unchanged: if only Y lost
    // its keys and began at 5, the property gets its old X, 5 and its old Z.
    OzmDouble3 rest = property.Get();
    for (int axis = 0; axis < 3; ++axis)
    {
        if (three[axis]->KeyGetCount() > 0) continue;
        if (node) node->SetChannelValue(axis, double(values[axis]));
        rest[axis] = double(values[axis]);
    }
    property.Set(&rest, eOzmDouble3);
}

OzmAnimStack* OzmFindAnimStack(OzmScene& scene, const char* name)
{
    return OzmCast<OzmAnimStack>(scene.FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), name, 0));
}

void OzmSetReadTake(OzmScene& scene, const OzmString& take, OzmTime start, OzmTime stop)
{
    // No stack is looked up or made here; take has to be the name given to OzmReadTakeLayer for
    // that stack to become the active one.
    OzmTakeInfo info;
    info.mName = take;
    info.mLocalTimeSpan = OzmTimeSpan(start, stop);
    info.mReferenceTimeSpan = OzmTimeSpan(start, stop);
    scene.SetTakeInfo(info);
    scene.ActiveAnimStackName.Set(&info.mName, eOzmString);
}

OzmAnimLayer* OzmReadTakeLayer(OzmScene& scene, const char* take)
{
    OzmAnimStack* stack = OzmFindAnimStack(scene, take);
    if (!stack && scene.CreateAnimStack(take)) stack = OzmFindAnimStack(scene, take);
    if (!stack) return nullptr;
    // An existing layer is reused, so its curves may already hold keys; IsFresh tells after Begin.
    OzmAnimLayer* layer = stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
    if (!layer)
    {
        layer = OzmAnimLayer::Create(&scene, "Layer0");
        if (layer) stack->AddMember(layer);
    }
    return layer;
}
