/*
 * Rewrites node transforms so that pivots and offsets can change without moving the result.
 * HookConvertRecursive goes from one pivot set to the other: per node, SetupPivotConverter loads
 * the differences between two SetViews into a filter, ConvertStack applies it to each stack or to
 * the static values, and ShiftTranslation adds the rotation offset difference.
 * HookFoldPivotsIntoOffsets works within the source set alone and passes a correction down from
 * parent to child, while FollowFrameMove adjusts skin clusters and bind poses. The scene graph
 * reaches both through the table kHooks.
 */
#include "animation/pivot_conversion.h"

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_stack.h"
#include "animation/filter/anim_curve_filter_matrix_converter.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "base/matrix.h"
#include "base/red_black_tree.h"
#include "geometry/cluster.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/property_define.h"
#include "scenegraph/scene.h"
#include "scenegraph/scene_operation_hooks.h"

namespace {
typedef OzmNode::EPivotSet Set;
typedef OzmAnimCurveFilterMatrixConverter Converter;
// Geometry already baked in this run: shared geometry is converted once.
typedef OzmSet<const OzmGeometry*> GeometrySet;

OzmVector4 Point(double x, double y, double z)
{
    return OzmVector4(x, y, z, 1.0);
}

OzmVector4 Difference(const OzmVector4& a, const OzmVector4& b)
{
    // The fourth component is fixed at 0, so the w of the inputs has no influence on the
    // difference.
    return OzmVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
}

bool IsZero(const OzmVector4& v)
{
    return v.Compare(OzmVector4()) == 0;
}

OzmAMatrix Translation(const OzmVector4& t)
{
    OzmAMatrix m;
    m.SetT(t);
    return m;
}

OzmAMatrix Rotation(const OzmVector4& r)
{
    OzmAMatrix m;
    m.SetR(r);
    return m;
}

// Null when the node's document is not a scene; ConvertPivotAnimation then leaves the node alone.
OzmScene* SceneOf(const OzmNode& node)
{
    return OzmCast<OzmScene>(node.GetDocument());
}

// One pivot set of a node as the conversion reads it: an inactive set
// counts as zero offsets and pivots and no pre- or post-rotation.
struct SetView
{
    // The active and limit-only states are copied at construction, while the vectors are read from
    // the node at each call. Switching pivots off later in the conversion therefore does not
    // change what an existing view counts as active.
    SetView(const OzmNode& node, Set set)
        : mNode(node), mSet(set), mActive(node.GetPivotState(set) == OzmNode::ePivotActive),
          mLimitOnly(node.GetUseRotationSpaceForLimitOnly(set))
    {}
    OzmVector4 Of(const OzmVector4& v) const { return mActive ? v : OzmVector4(); }
    OzmVector4 RotationOffset() const { return Of(mNode.GetRotationOffset(mSet)); }
    OzmVector4 RotationPivot() const { return Of(mNode.GetRotationPivot(mSet)); }
    OzmVector4 ScalingPivot() const { return Of(mNode.GetScalingPivot(mSet)); }
    OzmVector4 ScalingOffset() const { return Of(mNode.GetScalingOffset(mSet)); }
    OzmVector4 PreRotation() const { return Of(mNode.GetPreRotation(mSet)); }
    OzmVector4 PostRotation() const { return Of(mNode.GetPostRotation(mSet)); }
    // Pre- or post-rotation v takes part in the rotation space.
    bool Rotates(const OzmVector4& v) const { return mActive && !mLimitOnly && !IsZero(v); }
    // Identity when the rotation space serves limits only, so such a pre- or post-rotation drops
    // out of the products below.
    OzmAMatrix RotationMatrix(const OzmVector4& v) const { return mActive && !mLimitOnly ? Rotation(v) : OzmAMatrix(); }
    // Geometric translation, rotation and scaling as one matrix.
    OzmAMatrix Geometric() const
    {
        if (!mActive) return OzmAMatrix();
        return OzmAMatrix(mNode.GetGeometricTranslation(mSet), mNode.GetGeometricRotation(mSet),
                          mNode.GetGeometricScaling(mSet));
    }
    // Two sets that are both limit-only compare as having the same order, whatever orders they
    // store.
    int Order() const { return mLimitOnly ? 0 : int(mNode.GetRotationOrder(mSet)); }

    const OzmNode& mNode;
    Set mSet;
    bool mActive;
    bool mLimitOnly;
};

// The geometric offsets of the set converted from go into the geometry's
// points, once per geometry and run.
void ConvertGeometricPivot(OzmNode& node, const SetView& src, const SetView& dst, GeometrySet& geometries)
{
    OzmGeometry* geometry = node.GetGeometry();
    if (!geometry) return;
    // Only geometry with more than one node is recorded. Insert reports in mSecond whether the
    // entry is new, so the second node that shares the geometry returns here and the points are
    // not moved twice.
    if (geometry->GetDstObjectCount(OzmCriteria::ObjectType(OzmNode::ClassId)) > 1 &&
        !geometries.Insert(geometry).mSecond)
        return;
    OzmAMatrix pivot;
    geometry->GetPivot(pivot);
    // With equal geometric offsets the product is identity and the pivot stays as it was. With
    // translations of 5 in src and 2 in dst, and no rotation or scaling, the points move by 3.
    geometry->SetPivot(pivot * (src.Geometric() * dst.Geometric().Inverse()));
    geometry->ApplyPivot();
}

// Fills the converter with what separates src from dst; true when there is
// anything to convert.
bool SetupPivotConverter(OzmNode& node, Converter& converter, const SetView& src, const SetView& dst, double frameRate,
                         bool keyReduce, GeometrySet& geometries)
{
    bool needed = false;
    auto pivotLike = [&](int index, const OzmVector4& a, const OzmVector4& b) {
        const OzmVector4 d = Difference(a, b);
        // A zero difference leaves the converter's matrix unset and does not by itself call for a
        // conversion. From (1, 2, 3) to (1, 0, 3) the matrix is a translation by (0, 2, 0).
        if (IsZero(d)) return;
        converter.SetSourceMatrix(index, Translation(d));
        needed = true;
    };
    pivotLike(Converter::eRotationPivot, src.RotationPivot(), dst.RotationPivot());
    ConvertGeometricPivot(node, src, dst, geometries);
    pivotLike(Converter::eScalingPivot, src.ScalingPivot(), dst.ScalingPivot());
    pivotLike(Converter::eScaleOffset, src.ScalingOffset(), dst.ScalingOffset());

    if (node.RotationActive.Get())
    {
        const OzmVector4 srcPre = src.PreRotation(), dstPre = dst.PreRotation();
        if (src.Rotates(srcPre) || dst.Rotates(dstPre))
        {
            const OzmAMatrix a = src.RotationMatrix(srcPre), b = dst.RotationMatrix(dstPre);
            // What remains of the source pre-rotation once the target's own is taken off: 90
            // degrees about X against 30 about X leaves 60.
            const OzmAMatrix c = b.Inverse() * a;
            if (!IsZero(c.GetR()))
            {
                converter.SetSourceMatrix(Converter::ePreRotate, c);
                needed = true;
            }
            else
                converter.SetSourceMatrix(Converter::eInactivePre, a);
        }
        const OzmVector4 srcPost = src.PostRotation(), dstPost = dst.PostRotation();
        if (src.Rotates(srcPost) || dst.Rotates(dstPost))
        {
            const OzmAMatrix a = src.RotationMatrix(srcPost), b = dst.RotationMatrix(dstPost);
            // The factors are swapped compared with the pre-rotation because a post-rotation
            // enters the node's transform as its inverse. With 90 degrees about X in the source
            // and 30 in the target, the result is -60.
            const OzmAMatrix c = a.Inverse() * b;
            if (!IsZero(c.GetR()))
            {
                converter.SetSourceMatrix(Converter::ePostRotate, c);
                needed = true;
            }
            else
                converter.SetSourceMatrix(Converter::eInactivePost, b.Inverse());
        }
    }

    converter.SetSrcRotateOrder(OzmEuler::EOrder(src.Order()));
    converter.SetDestRotateOrder(OzmEuler::EOrder(dst.Order()));
    // A change of rotation order or interpolation alters the curves even when no matrix differs,
    // so the converter is forced to apply.
    if (src.Order() != dst.Order() ||
        node.GetQuaternionInterpolation(src.mSet) != node.GetQuaternionInterpolation(dst.mSet))
    {
        needed = true;
        converter.SetForceApply(true);
    }

    OzmTime period;
    // The period is one frame: a rate of 25 gives 0.04 seconds. The rate is a divisor and must not
    // be zero.
    period.SetSecondDouble(1.0 / frameRate);
    converter.SetResamplingPeriod(period);
    converter.SetGenerateLastKeyExactlyAtEndTime(true);
    converter.SetApplyUnroll(true);
    converter.SetApplyConstantKeyReducer(keyReduce);
    converter.SetResampleTranslation(false);
    converter.SetTranslationLimits(node.GetTranslationLimits());
    converter.SetRotationLimits(node.GetRotationLimits());
    converter.SetScalingLimits(node.GetScalingLimits());
    return needed;
}

OzmDouble3 Double3(const OzmProperty& property)
{
    // Starts from zeros, so the result is defined even if the property yields no value.
    OzmDouble3 v(0.0, 0.0, 0.0);
    property.Get(&v, eOzmDouble3);
    return v;
}

// Resamples the node's transform curves in stack (none: its static values
// alone, through curve nodes made for the purpose) from src to dst.
void ConvertStack(OzmNode& node, OzmScene& scene, OzmAnimStack* stack, Converter& converter, int interpolation)
{
    // The order translation, rotation, scaling matters: index 1 is treated as the rotation below,
    // and the converter receives the array in this order.
    OzmProperty* properties[3] = {&node.LclTranslation, &node.LclRotation, &node.LclScaling};
    OzmAnimCurveNode* curveNodes[3] = {};
    for (int i = 0; i < 3; ++i)
        curveNodes[i] = stack ? properties[i]->GetCurveNode(stack, true)
                              : OzmAnimCurveNode::CreateTypedCurveNode(*properties[i], &scene);
    // The converter runs only with all three curve nodes present; if one is missing, the values
    // are left as they are.
    if (curveNodes[0] && curveNodes[1] && curveNodes[2])
    {
        // The source set's interpolation is put on the rotation before the filter runs, so that
        // the filter finds the curves marked as they are meant to be read.
        curveNodes[1]->SetQuaternionInterpolate(OzmUInt16(interpolation));
        converter.Apply(curveNodes, nullptr);
    }
    if (stack) return;
    // Without a stack the converted channel values are the static values.
    for (int i = 0; i < 3; ++i)
    {
        OzmDouble3 value = Double3(*properties[i]);
        if (OzmAnimCurveNode* curveNode = curveNodes[i])
        {
            // A component without a valid channel keeps the value the property already has.
            for (int c = 0; c < 3; ++c)
                if (curveNode->GetChannel(c).IsValid()) value[c] = curveNode->GetChannelValue(c, value[c]);
        }
        OzmSetIfChanged(*properties[i], value, eOzmDouble3);
    }
    // These curve nodes were made for this call only, so they are destroyed once their values have
    // been copied. With a stack the method has already returned and its curve nodes live on.
    for (OzmAnimCurveNode* curveNode : curveNodes)
        if (curveNode) curveNode->Destroy();
}

// The rotation offset difference moves the translation animation.
void ShiftTranslation(OzmNode& node, OzmAnimStack* stack, const OzmVector4& d)
{
    OzmAnimCurveNode* curveNode = stack ? node.LclTranslation.GetCurveNode(stack, true) : nullptr;
    // Without a stack there is nothing to shift here; ConvertPivotAnimation adds the difference to
    // the static translation itself.
    if (!curveNode) return;
    for (int c = 0; c < 3; ++c)
    {
        if (OzmAnimCurve* curve = curveNode->GetCurve(c))
        {
            curve->KeyModifyBegin();
            // Each key moves by the same amount, which keeps the shape of the curve: keys of 1 and
            // 4 with a difference of 2 become 3 and 6.
            for (int k = 0, keys = curve->KeyGetCount(); k < keys; ++k) curve->KeyIncValue(k, OzmFloat(d[c]));
            curve->KeyModifyEnd();
        }
        else if (curveNode->GetChannel(c).IsValid())
        {
            // In double precision: a float would lose what a large
            // translation carries.
            curveNode->SetChannelValue(c, curveNode->GetChannelValue(c, 0.0) + d[c]);
        }
    }
}

void ConvertPivotAnimation(OzmNode& node, OzmAnimStack* stack, Set dstSet, double frameRate, bool keyReduce,
                           GeometrySet& geometries)
{
    // The stacks and the curve nodes of the conversion are the scene's.
    OzmScene* scene = SceneOf(node);
    if (!scene) return;
    // Must come before the views are built, since they read the pivot states and the set-up reads
    // properties such as RotationActive.
    node.SyncPropertiesFromPivotData();
    const Set srcSet = dstSet == OzmNode::eSourcePivot ? OzmNode::eDestinationPivot : OzmNode::eSourcePivot;
    const SetView src(node, srcSet), dst(node, dstSet);

    Converter converter;
    // This call also bakes the geometric offsets into the geometry, even when it returns false.
    const bool needed = SetupPivotConverter(node, converter, src, dst, frameRate, keyReduce, geometries);
    const OzmVector4 d = Difference(src.RotationOffset(), dst.RotationOffset());
    const int interpolation = int(node.GetQuaternionInterpolation(srcSet));

    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    // A given stack limits the conversion to that stack; null means all stacks of the scene. With
    // none in the scene the loop still runs once, with a null stack.
    const int stackCount = stack ? 1 : scene->GetSrcObjectCount(stacks);
    // Without stacks the static values are still converted, once.
    for (int s = 0; s < (stackCount > 0 ? stackCount : 1); ++s)
    {
        OzmAnimStack* visited = stack;
        if (!visited && stackCount > 0) visited = static_cast<OzmAnimStack*>(scene->GetSrcObject(stacks, s));
        if (interpolation != 0 && visited)
        {
            // Passing false asks for an existing curve node only, so a rotation without animation
            // in this stack gets none just for unrolling. The unroll comes before the resampling,
            // which then starts from the unrolled curves.
            if (OzmAnimCurveNode* rotation = node.LclRotation.GetCurveNode(visited, false))
            {
                rotation->SetQuaternionInterpolate(OzmUInt16(interpolation));
                OzmAnimCurveFilterUnroll unroll;
                unroll.Apply(rotation);
            }
        }
        if (needed) ConvertStack(node, *scene, visited, converter, interpolation);
        // Shifted after the conversion, so the filter works on the translation as the source set
        // had it. The shift does not depend on needed: a rotation offset difference alone is
        // handled here.
        ShiftTranslation(node, visited, d);
    }

    if (needed)
    {
        if (converter.GetResampleTranslation()) OzmSetIfChanged(node.TranslationActive, OzmBool(false), eOzmBool);
        // The full vectors are compared here, including rotations that serve limits only, unlike
        // the test in the set-up.
        const bool postDiffers = src.PostRotation().Compare(dst.PostRotation()) != 0;
        const bool preDiffers = src.PreRotation().Compare(dst.PreRotation()) != 0;
        if (postDiffers || preDiffers)
            node.SetRotationActive(false);
        else
            OzmSetIfChanged(node.RotationActive, OzmBool(false), eOzmBool);
        OzmSetIfChanged(node.ScalingActive, OzmBool(false), eOzmBool);
    }
    // Read again at this point because ConvertStack may have written a new static value. With a
    // translation of 1 and rotation offsets of 5 in src and 2 in dst, the result is 4.
    OzmDouble3 translation = Double3(node.LclTranslation);
    for (int c = 0; c < 3; ++c) translation[c] += d[c];
    OzmSetIfChanged(node.LclTranslation, translation, eOzmDouble3);
}

void ConvertRecursive(OzmNode& node, OzmAnimStack* stack, Set target, double frameRate, bool keyReduce,
                      GeometrySet& geometries)
{
    ConvertPivotAnimation(node, stack, target, frameRate, keyReduce, geometries);
    // The same geometry set goes through the whole subtree, so geometry shared between distant
    // nodes is also recognised. The recursion is as deep as the hierarchy.
    for (int i = 0, count = node.GetChildCount(); i < count; ++i)
        if (OzmNode* child = node.GetChild(i))
            ConvertRecursive(*child, stack, target, frameRate, keyReduce, geometries);
}

void HookConvertRecursive(OzmNode& node, OzmObject* stack, int target, double frameRate, bool keyReduce)
{
    // The set lives for one call, so a later run converts the geometry again. An object that is
    // not an animation stack casts to null, which selects all stacks.
    GeometrySet geometries;
    ConvertRecursive(node, OzmCast<OzmAnimStack>(stack), Set(target), frameRate, keyReduce, geometries);
}

// Clusters and bind poses that place the node's frame or its skinned
// geometry follow a move of the frame by m.
void FollowFrameMove(OzmNode& node, const OzmAMatrix& m)
{
    // Clusters that link to this node store its frame, so that matrix takes the move too; nodes
    // with a skeleton are left out. Multiplying by m on the right applies the move in the node's
    // own space.
    if (!node.GetSkeleton())
    {
        const OzmCriteria clusters = OzmCriteria::ObjectType(OzmCluster::ClassId);
        for (int i = 0, count = node.GetDstObjectCount(clusters); i < count; ++i)
        {
            auto* cluster = static_cast<OzmCluster*>(node.GetDstObject(clusters, i));
            OzmAMatrix link;
            cluster->GetTransformLinkMatrix(link);
            cluster->SetTransformLinkMatrix(link * m);
        }
    }
    OzmGeometry* geometry = node.GetGeometry();
    const int skins = geometry ? geometry->GetDeformerCount(OzmDeformer::eSkin) : 0;
    if (skins == 0) return;
    OzmArray<OzmPose*> poses;
    OzmArray<int> indices;
    if (OzmPose::GetBindPoseContaining(SceneOf(node), &node, poses, indices))
    {
        for (int p = 0; p < poses.GetCount(); ++p)
        {
            OzmPose* pose = poses.GetAt(p);
            // The matrix is read before the entry is removed, and the node is then added again
            // with the moved one.
            const OzmMatrix moved = pose->GetMatrix(indices.GetAt(p)) * OzmMatrix(m);
            pose->Remove(indices.GetAt(p));
            pose->Add(&node, moved, false, true);
        }
    }
    for (int s = 0; s < skins; ++s)
    {
        auto* skin = static_cast<OzmSkin*>(geometry->GetDeformer(s, OzmDeformer::eSkin));
        for (int c = 0, count = skin ? skin->GetClusterCount() : 0; c < count; ++c)
        {
            OzmCluster* cluster = skin->GetCluster(c);
            if (!cluster) continue;
            OzmAMatrix transform;
            cluster->GetTransformMatrix(transform);
            // The skin's clusters also store the placement of the geometry, which moves by the
            // same m as the node's frame.
            cluster->SetTransformMatrix(transform * m);
        }
    }
}

void HookFoldPivotsIntoOffsets(OzmNode& node, const OzmVector4& offset)
{
    const OzmVector4 none = Point(0.0, 0.0, 0.0);
    const Set src = OzmNode::eSourcePivot;
    OzmVector4 handed = none;
    // A node without a parent keeps its pivots and hands a zero correction to its children.
    if (node.GetParent())
    {
        const OzmVector4 rp = node.GetRotationPivot(src);
        const OzmVector4 so = node.GetScalingOffset(src);
        if (offset != none || rp != none || so != none)
        {
            // The distance the node's frame moves. All old values are read before the first setter
            // runs, since the new ones are worked out from them.
            const OzmVector4 v = Difference(rp, so);
            const OzmVector4 ro = node.GetRotationOffset(src);
            const OzmVector4 sp = node.GetScalingPivot(src);
            const OzmVector4 gt = node.GetGeometricTranslation(src);
            // Take x values of 5 for the rotation pivot, 2 for the scaling offset, 1 for the
            // scaling pivot and 0 for the rest. Then v is 3, the rotation offset becomes 5, the
            // scaling pivot -2 and the geometric translation -3, while the rotation pivot and
            // scaling offset become 0.
            node.SetRotationOffset(
                src, Point(ro[0] + rp[0] + offset[0], ro[1] + rp[1] + offset[1], ro[2] + rp[2] + offset[2]));
            node.SetRotationPivot(src, none);
            node.SetScalingPivot(src, Point(sp[0] - v[0], sp[1] - v[1], sp[2] - v[2]));
            node.SetScalingOffset(src, none);
            node.SetGeometricTranslation(src, Point(gt[0] - v[0], gt[1] - v[1], gt[2] - v[2]));
            // The children sit in the moved frame, so each takes the opposite shift into its own
            // rotation offset and stays in place. The correction goes down one level only; each
            // child works out its own for the next.
            handed = Point(-v[0], -v[1], -v[2]);
            FollowFrameMove(node, Translation(v));
        }
    }
    for (int i = 0, count = node.GetChildCount(); i < count; ++i)
        if (OzmNode* child = node.GetChild(i)) HookFoldPivotsIntoOffsets(*child, handed);
}

// The table has static storage, so the pointer given to the scene graph stays valid after the
// install call returns.
const OzmNodePivotConversionHooks kHooks = {&HookConvertRecursive, &HookFoldPivotsIntoOffsets};
}  // namespace

void OzmNode::ConvertPivotAnimationRecursive(OzmAnimStack* stack, EPivotSet conversionTarget, double frameRate,
                                             bool keyReduce)
{
    OzmRunPivotConversion(*this, stack, conversionTarget, frameRate, keyReduce);
}

void OzmInstallPivotConversionHooks()
{
    OzmSetNodePivotConversionHooks(&kHooks);
}

void OzmRemovePivotConversionHooks()
{
    OzmSetNodePivotConversionHooks(nullptr);
}
