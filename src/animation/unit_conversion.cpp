// OzmSystemUnit's conversion of scenes and node subtrees from another unit.
// The top-level nodes take the change: their translations and scalings
// (values and curves) are multiplied by the factor and their pivots are
// recomputed so that each keeps its frame, scaled, and so carries its
// subtree along. Skin clusters, poses, lights and camera clip planes below
// are rescaled as the options say.

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/node_gatherer.h"
#include "animation/scene_conversion_steps.h"
#include "base/amatrix.h"
#include "base/matrix.h"
#include "base/system_unit.h"
#include "objects/criteria.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/scene.h"

namespace {
// Translation lives in row 3 and the default-constructed matrix supplies the rest. Products apply
// their rightmost factor first, an order RecomputePivots depends on throughout.
OzmAMatrix Translation(const OzmVector4& v)
{
    OzmAMatrix m;
    m[3][0] = v[0];
    m[3][1] = v[1];
    m[3][2] = v[2];
    return m;
}

OzmAMatrix Scaling(double x, double y, double z)
{
    OzmAMatrix m;
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

// Drops whatever w the source carried and sets it to 1, so values read from a node or taken out of
// a matrix go on as plain positions.
OzmVector4 Point(const OzmVector4& v)
{
    return OzmVector4(v[0], v[1], v[2], 1.0);
}

OzmVector4 Vector(const OzmDouble3& v)
{
    return OzmVector4(v[0], v[1], v[2], 1.0);
}

// Changes only the property's own value. Animation on the same property has to be multiplied
// separately through ScaleCurveNodes, or the two would disagree.
void MultiplyDouble3(OzmProperty& property, double factor)
{
    OzmDouble3 v;
    property.Get(&v, eOzmDouble3);
    v = OzmDouble3(v[0] * factor, v[1] * factor, v[2] * factor);
    property.Set(&v, eOzmDouble3);
}

void MultiplyDouble(OzmProperty& property, double factor)
{
    const double v = property.GetDouble() * factor;
    property.Set(&v, eOzmDouble);
}

// Multiplies up to three channels per curve node, both the stored channel value and the keys. The
// filter lets each curve node through once per call: one listed twice with a factor of 2.54 would
// otherwise end up multiplied by 6.4516. It is local to the call, so the scaling and translation
// lists are filtered independently.
void ScaleCurveNodes(const OzmArray<OzmAnimCurveNode*>& curveNodes, double factor)
{
    OzmCurveNodeOnce once;
    for (int n = 0, count = curveNodes.GetCount(); n < count; ++n)
    {
        OzmAnimCurveNode* curveNode = curveNodes.GetAt(n);
        if (!curveNode || !once.First(curveNode)) continue;
        for (int channel = 0; channel < 3; ++channel)
        {
            if (!curveNode->GetChannel(channel).IsValid()) continue;
            curveNode->SetChannelValue(channel, curveNode->GetChannelValue(channel, 0.0) * factor);
            OzmScaleCurveKeys(curveNode->GetCurve(channel, 0, nullptr), float(factor));
        }
    }
}

// Keeps the node's frame, scaled by f about the parent's origin: the pivots
// are recomputed around the already multiplied translation and scaling so
// that the local transform becomes S(f) * before.
void RecomputePivots(OzmNode* node, const OzmAMatrix& before, double f)
{
    typedef OzmNode N;
    // The translation and scaling read here must already carry f, while the three pivot values are
    // still the old ones. Everything is read before the first setter runs, so the setters below
    // cannot disturb the inputs.
    const OzmVector4 t = Vector(node->LclTranslation.Get());
    const OzmDouble3 s = node->LclScaling.Get();
    const OzmVector4 ro = Point(node->GetRotationOffset(N::eSourcePivot));
    const OzmVector4 rp = Point(node->GetRotationPivot(N::eSourcePivot));
    const OzmVector4 sp = Point(node->GetScalingPivot(N::eSourcePivot));

    // The rotation as evaluation builds it (order, pre- and post-rotation,
    // whether the rotation space is used), so that the scaling offset found
    // last is a pure translation.
    OzmAMatrix rot;
    const OzmDouble3 r = node->LclRotation.Get();
    static_cast<const OzmNode*>(node)->GetTransform().DoF2LRM(rot, OzmVector4(r[0], r[1], r[2], 0.0), false);

    const OzmAMatrix scale = Scaling(f, f, f);
    const OzmAMatrix aroundPivot = Translation(rp) * rot * Translation(rp).Inverse();
    // Where the old rotation pivot lands in the parent's space once the frame is scaled. Dividing
    // t by f recovers the old translation, and a rotation about rp leaves rp in place, so p equals
    // t + f * (ro + rp).
    const OzmVector4 p = (scale * Translation(t / f) * Translation(ro) * aroundPivot).MultT(rp);
    const OzmAMatrix k = Translation(t) * Translation(ro) * aroundPivot;
    // Takes p back through the new translation and the old offset and rotation, giving the local
    // point that now sits at p. Without rotation, with ro = 0, rp at x = 10 and f = 2.54, p is t +
    // 25.4 and the new pivot is 25.4.
    const OzmVector4 newPivot = Point(k.Inverse().MultT(p));
    node->SetRotationPivot(N::eSourcePivot, newPivot);

    const OzmAMatrix aroundNewPivot = Translation(newPivot) * rot * Translation(newPivot).Inverse();
    // Moving the pivot changes what the rotation does to positions, and the new offset makes up
    // for it. Both factors hold the same rotation, so it cancels and only a translation remains.
    // The new offset plus the new pivot equals f * (ro + rp); in the example above that is 25.4,
    // so the offset stays 0.
    const OzmVector4 newOffset = Point((Translation(ro) * aroundPivot * aroundNewPivot.Inverse()).GetT());
    node->SetRotationOffset(N::eSourcePivot, newOffset);

    const OzmAMatrix q = Translation(t) * Translation(newOffset) * aroundNewPivot;
    const OzmAMatrix scalingAroundPivot = Translation(sp) * Scaling(s[0], s[1], s[2]) * Translation(sp).Inverse();
    // Solves for the one unknown left in the local transform, so it has to follow the new pivot
    // and offset. f is uniform and therefore commutes with the rotation, and s already contains
    // it, so rotation and scaling cancel out. The scaling pivot itself is kept: with no rotation,
    // offset or rotation pivot, an old scaling of 1, sp at x = 10 and f = 2.54, the scaling offset
    // becomes 15.4.
    const OzmVector4 scalingOffset = (q.Inverse() * scale * before * scalingAroundPivot.Inverse()).GetT();
    node->SetScalingOffset(N::eSourcePivot, Point(scalingOffset));
}

void ConvertLimits(OzmNode* node, double f, bool translation)
{
    OzmNodeLimitsEditor editor(node);
    editor.SetMin(OzmNodeLimitsEditor::eScaling, editor.GetMin(OzmNodeLimitsEditor::eScaling) * f);
    editor.SetMax(OzmNodeLimitsEditor::eScaling, editor.GetMax(OzmNodeLimitsEditor::eScaling) * f);
    if (!translation) return;
    editor.SetMin(OzmNodeLimitsEditor::eTranslation, editor.GetMin(OzmNodeLimitsEditor::eTranslation) * f);
    editor.SetMax(OzmNodeLimitsEditor::eTranslation, editor.GetMax(OzmNodeLimitsEditor::eTranslation) * f);
}

// Light that decays with the n-th power of distance needs f to the power n more intensity once all
// lengths grow by f. With f = 2.54, linear decay gives 2.54 and quadratic 6.4516. Other decay
// types do not depend on length and return early. The factor is applied to the intensity's curve
// node in each layer of each animation stack.
void ConvertLightIntensity(OzmNode* node, double f)
{
    OzmLight* light = OzmConversionLightOf(node);
    if (!light) return;
    int exponent = 0;
    switch (light->DecayType.Get())
    {
    case OzmLight::eLinear:
        exponent = 1;
        break;
    case OzmLight::eQuadratic:
        exponent = 2;
        break;
    case OzmLight::eCubic:
        exponent = 3;
        break;
    default:
        return;
    }
    const double c = std::pow(f, exponent);
    if (c == 1.0) return;
    OzmScene* scene = OzmConversionSceneOf(node);
    if (!scene) return;
    const float factor = float(c);
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    for (int i = 0, count = scene->GetSrcObjectCount(stacks); i < count; ++i)
    {
        auto* stack = static_cast<OzmAnimStack*>(scene->GetSrcObject(stacks, i));
        if (!stack) continue;
        for (int l = 0, layers = stack->GetLayerCount(); l < layers; ++l)
        {
            OzmAnimCurveNode* curveNode =
                OzmAnimEvalClassic::GetPropertyCurveNode(light->Intensity, stack->GetLayer(l));
            if (!curveNode) continue;
            if (curveNode->GetChannel(0).IsValid())
                curveNode->SetChannelValue(0, double(float(curveNode->GetChannelValue(0, 0.0)) * factor));
            // A negative index means there is no such channel and hence no curve to scale.
            const int channel = curveNode->GetChannelIndex("Intensity");
            OzmAnimCurve* curve = channel >= 0 ? curveNode->GetCurve(channel, 0, nullptr) : nullptr;
            if (!curve) continue;
            for (int k = 0, keys = curve->KeyGetCount(); k < keys; ++k)
            {
                curve->KeyMultValue(k, factor);
                // Tangents are slopes of the value over time, so they need the same factor as the
                // keys for the curve to keep its shape.
                curve->KeyMultTangent(k, factor);
            }
        }
    }
}

void ConvertPhotometricProperties(OzmNode* node, double f)
{
    OzmLight* light = OzmConversionLightOf(node);
    if (!light) return;
    // These are looked up by name because a light need not have them; the absent ones are skipped.
    for (const char* name :
         {"illuminanceAt", "disc_radius", "cylinder_radius", "sphere_radius", "rectangle_width", "rectangle_length"})
    {
        OzmProperty property = light->FindProperty(name, true);
        if (property.IsValid()) MultiplyDouble(property, f);
    }
    OzmProperty axis = light->FindProperty("cylinder_axis", true);
    if (axis.IsValid()) MultiplyDouble3(axis, f);
}

void ConvertCameraClipPlanes(OzmNode* node, double f)
{
    OzmCamera* camera = OzmConversionCameraOf(node);
    if (!camera) return;
    MultiplyDouble(camera->NearPlane, f);
    MultiplyDouble(camera->FarPlane, f);
}

// Multiplies scaling values only, not their curves. For a whole scene the direct children of the
// root take the multiplier, otherwise the given node alone does. A multiplier of 1 changes
// nothing.
void ApplyMultiplier(const OzmSystemUnit& unit, OzmNode* root, bool wholeScene)
{
    const double multiplier = unit.GetMultiplier();
    if (multiplier == 1.0 || !root) return;
    if (!wholeScene)
    {
        MultiplyDouble3(root->LclScaling, multiplier);
        return;
    }
    OzmNodeGatherer gatherer;
    OzmArray<int> excluded;
    gatherer.Gather(root, OzmNodeGatherer::eChildren, excluded);
    const OzmArray<OzmNode*>& nodes = gatherer.GetNodes();
    for (int i = 0, count = nodes.GetCount(); i < count; ++i) MultiplyDouble3(nodes.GetAt(i)->LclScaling, multiplier);
}

// A unit of no length gives no factor: rescaling by an infinite or zero
// factor would leave nothing but NaNs and zeros in the scene.
bool UsableFactor(double f)
{
    // isfinite turns away NaN as well as both infinities.
    return std::isfinite(f) && f != 0.0;
}

// With sceneRootMode set, the caller has already put the factor on the root's own scaling, so the
// nodes below keep their transforms; converting them too would apply f twice. The pass over the
// descendants runs in both modes, because its data does not follow from node transforms.
void ConvertChildrenImpl(const OzmSystemUnit& target, OzmNode* root, const OzmSystemUnit& source, bool sceneRootMode,
                         const OzmSystemUnit::ConversionOptions& options)
{
    if (source == target || !root) return;
    const double f = target.GetConversionFactorFrom(source);
    if (!UsableFactor(f)) return;
    OzmNodeGatherer gatherer;
    OzmArray<int> excluded;

    if (!sceneRootMode)
    {
        gatherer.Gather(root, OzmNodeGatherer::eChildren, excluded);
        const OzmArray<OzmNode*>& nodes = gatherer.GetNodes();
        OzmArray<OzmAMatrix> before;
        for (int i = 0, count = nodes.GetCount(); i < count; ++i)
        {
            OzmNode* node = nodes.GetAt(i);
            // These transforms must be taken before anything is multiplied, since RecomputePivots
            // needs the unscaled frame. Entry i belongs to node i, so nulls or reordering in
            // between would pair a node with the wrong frame.
            before.Add(node->EvaluateLocalTransform(OZMSDK_TIME_INFINITE, OzmNode::eSourcePivot, false, true));
        }

        ScaleCurveNodes(gatherer.GetScalingCurveNodes(), f);
        ScaleCurveNodes(gatherer.GetTranslationCurveNodes(), f);
        for (int i = 0, count = nodes.GetCount(); i < count; ++i)
        {
            MultiplyDouble3(nodes.GetAt(i)->LclTranslation, f);
            MultiplyDouble3(nodes.GetAt(i)->LclScaling, f);
        }
        for (int i = 0, count = nodes.GetCount(); i < count; ++i)
        {
            RecomputePivots(nodes.GetAt(i), before.GetAt(i), f);
            // Limits follow the values they bound: only where the
            // translation and scaling were multiplied.
            if (options.mConvertLimits) ConvertLimits(nodes.GetAt(i), f, true);
        }

        if (options.mConvertRrsNodes)
        {
            // The gatherer is reused, so the work on the children, including the pivots and
            // limits, has to be finished before this clears it.
            gatherer.Clear();
            gatherer.Gather(root, OzmNodeGatherer::eRrsNodes, excluded);
            ScaleCurveNodes(gatherer.GetScalingCurveNodes(), f);
            const double scaling = f * target.GetMultiplier();
            const OzmArray<OzmNode*>& rrsNodes = gatherer.GetNodes();
            for (int i = 0, count = rrsNodes.GetCount(); i < count; ++i)
            {
                MultiplyDouble3(rrsNodes.GetAt(i)->LclScaling, scaling);
                if (options.mConvertLimits) ConvertLimits(rrsNodes.GetAt(i), f, false);
            }
        }
    }

    gatherer.Clear();
    gatherer.Gather(root, OzmNodeGatherer::eDescendants, excluded);
    const OzmArray<OzmNode*>& nodes = gatherer.GetNodes();
    const OzmAMatrix scale = Scaling(f, f, f);
    for (int i = 0, count = nodes.GetCount(); i < count; ++i)
    {
        OzmNode* node = nodes.GetAt(i);
        if (options.mConvertClusters) OzmConvertClusterMatrices(node, scale);
        if (options.mConvertLightIntensity) ConvertLightIntensity(node, f);
        if (options.mConvertPhotometricLProperties) ConvertPhotometricProperties(node, f);
        if (options.mConvertCameraClipPlanes) ConvertCameraClipPlanes(node, f);
    }
}
}  // namespace

// The source unit comes from the scene's settings, so they are updated last. When the units
// already match, no geometry changes, but the settings are still written and the original unit
// becomes the current one.
void OzmSystemUnit::ConvertScene(OzmScene* scene, const ConversionOptions& options) const
{
    OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings) return;
    const OzmSystemUnit source = settings->GetSystemUnit();
    if (source != *this)
    {
        OzmNode* root = scene->GetRootNode();
        // Runs before the conversion so that the frames captured there already include the
        // multiplier. A scaling of 1 with multiplier 10 and factor 2.54 goes to 10 and then to
        // 25.4.
        ApplyMultiplier(*this, root, true);
        ConvertChildrenImpl(*this, root, source, false, options);
        const double f = GetConversionFactorFrom(source);
        // Poses hang on the scene and not on the gathered nodes, so they are converted here, with
        // the factor tested again because the check inside ConvertChildrenImpl only ends that
        // function.
        if (UsableFactor(f)) OzmConvertPoseMatrices(scene, OzmMatrix(Scaling(f, f, f)));
    }
    settings->SetOriginalSystemUnit(source);
    settings->SetSystemUnit(*this);
}

// Converts by scaling a single root instead of its children. Unlike the other overload, it leaves
// the settings alone when the units match and does not record an original unit.
void OzmSystemUnit::ConvertScene(OzmScene* scene, OzmNode* root, const ConversionOptions& options) const
{
    if (!scene || !root || !OzmIsConversionRoot(root)) return;
    OzmGlobalSettings* settings = scene->GetGlobalSettings();
    if (!settings) return;
    const OzmSystemUnit source = settings->GetSystemUnit();
    if (source == *this) return;
    const double f = GetConversionFactorFrom(source);
    if (!UsableFactor(f)) return;
    const OzmDouble3 scaling(f, f, f);
    // Replaces the root's scaling instead of multiplying it, so any earlier value is lost. It has
    // to come before ApplyMultiplier, whose result it would otherwise overwrite.
    root->LclScaling.Set(&scaling, eOzmDouble3);
    ApplyMultiplier(*this, root, false);
    ConvertChildrenImpl(*this, root, source, true, options);
    OzmConvertPoseMatrices(scene, OzmMatrix(Scaling(f, f, f)));
    settings->SetSystemUnit(*this);
}

// The caller names the source unit, since the scene's settings are not consulted. They are not
// updated either, and poses stay as they are, so a caller that needs those changed must do it
// separately.
void OzmSystemUnit::ConvertChildren(OzmNode* root, const OzmSystemUnit& sourceUnit,
                                    const ConversionOptions& options) const
{
    ConvertChildrenImpl(*this, root, sourceUnit, false, options);
}
