// OzmAxisSystem's conversion of scenes and node subtrees from another axis
// system. The top-level nodes take the change: their translations and
// translation curves are remapped axis by axis, the rotation is folded into
// their pre-rotations and rotation offsets, and their translation limits
// follow; cameras, skin clusters and poses below them are transformed.

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/node_gatherer.h"
#include "animation/scene_conversion_steps.h"
#include "base/amatrix.h"
#include "base/axis_system.h"
#include "base/matrix.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/scene.h"

namespace {
// The conversion matrix is a signed permutation: row i holds the sign at
// the column of the axis that source axis i becomes.
struct AxisMapping
{
    int mTarget[3];  // -1 when the source axis maps nowhere
    int mSign[3];
};

// Reads each row up to its first non-zero entry. A row 1 of (0, 0, -1) gives mTarget[1] = 2 and
// mSign[1] = -1: source y becomes negative z. The comparison with 0.0 is exact, so the matrix must
// hold true zeros off the permutation.
AxisMapping MappingOf(const OzmAMatrix& m)
{
    AxisMapping mapping = {{-1, -1, -1}, {1, 1, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != 0.0)
            {
                mapping.mTarget[i] = j;
                mapping.mSign[i] = m[i][j] < 0.0 ? -1 : 1;
                break;
            }
    return mapping;
}

// Moves components without any rounding from a matrix product. With targets {0, 2, 1} and signs
// {1, 1, -1}, (1, 2, 3) becomes (1, -3, 2). The fourth component passes through, and a target no
// axis maps to stays 0.
OzmVector4 Mapped(const AxisMapping& mapping, const OzmVector4& v)
{
    OzmVector4 n(0.0, 0.0, 0.0, v[3]);
    for (int i = 0; i < 3; ++i)
        if (mapping.mTarget[i] >= 0) n[mapping.mTarget[i]] = mapping.mSign[i] * v[i];
    return n;
}

OzmDouble3 Triple(const OzmVector4& v)
{
    return OzmDouble3(v[0], v[1], v[2]);
}

void ConvertTranslationCurves(const OzmNodeGatherer& gatherer, const AxisMapping& mapping)
{
    // A curve node gathered more than once must be remapped once only; a second pass would permute
    // and negate its channels again.
    OzmCurveNodeOnce once;
    const OzmArray<OzmAnimCurveNode*>& curveNodes = gatherer.GetTranslationCurveNodes();
    for (int n = 0, count = curveNodes.GetCount(); n < count; ++n)
    {
        OzmAnimCurveNode* curveNode = curveNodes.GetAt(n);
        if (!curveNode || !once.First(curveNode)) continue;

        OzmVector4 values;
        // All three values are read before any is written, because a channel's new value comes
        // from another channel. A missing channel counts as 0.
        for (int i = 0; i < 3; ++i) values[i] = curveNode->GetChannelValue(i, 0.0);
        const OzmVector4 mapped = Mapped(mapping, values);
        const int channels = curveNode->GetChannelsCount();
        for (int i = 0; i < 3 && i < channels; ++i) curveNode->SetChannelValue(i, mapped[i]);

        // Every curve is detached before the first is attached again. Moving them one at a time
        // would put the y curve on channel z and then pick it up there as if it were the z curve.
        OzmAnimCurve* taken[3] = {nullptr, nullptr, nullptr};
        for (int i = 0; i < 3 && i < channels; ++i)
        {
            taken[i] = curveNode->GetCurve(i, 0, nullptr);
            if (taken[i]) curveNode->DisconnectFromChannel(taken[i], unsigned(i));
        }
        for (int i = 0; i < 3; ++i)
        {
            const int target = mapping.mTarget[i];
            if (!taken[i] || target < 0) continue;
            // The keys are negated in the curve itself, matching the sign that Mapped gave the
            // channel's static value.
            if (mapping.mSign[i] < 0) OzmScaleCurveKeys(taken[i], -1.0f);
            // In front: a channel holding further curves keeps the moved one
            // as the curve that drives it.
            curveNode->ConnectToChannel(taken[i], target, true);
        }
    }
}

void ConvertTranslation(OzmNode* node, const AxisMapping& mapping)
{
    const OzmDouble3 t = node->LclTranslation.Get();
    const OzmDouble3 mapped = Triple(Mapped(mapping, OzmVector4(t[0], t[1], t[2], 0.0)));
    node->LclTranslation.Set(&mapped, eOzmDouble3);
}

// The conversion goes to the left of the existing pre-rotation, so the node's local rotation and
// its curves can stay as they are.
void ConvertPreRotation(OzmNode* node, const OzmAMatrix& m)
{
    OzmAMatrix pre;
    pre.SetR(node->GetPreRotation(OzmNode::eSourcePivot));
    node->SetPreRotation(OzmNode::eSourcePivot, (m * pre).GetR());
}

// The pivot keeps its numbers, so the offset has to make up the difference: new offset + pivot
// must equal the converted old offset + pivot. With y becoming z, pivot (0, 10, 0) and no offset,
// the converted sum is (0, 0, 10) and the new offset is (0, -10, 10).
void ConvertRotationOffset(OzmNode* node, const OzmAMatrix& m)
{
    const OzmVector4 pivot = node->GetRotationPivot(OzmNode::eSourcePivot);
    const OzmVector4 offset = node->GetRotationOffset(OzmNode::eSourcePivot);
    OzmVector4 converted = m.MultT(offset) + m.MultT(pivot) - pivot;
    // The sum above also mixed the fourth components, so the old one is put back.
    converted[3] = offset[3];
    node->SetRotationOffset(OzmNode::eSourcePivot, converted);
}

void ConvertTranslationLimits(OzmNode* node, const AxisMapping& mapping)
{
    OzmNodeLimitsEditor editor(node);
    const OzmVector4 min = editor.GetMin(OzmNodeLimitsEditor::eTranslation);
    const OzmVector4 max = editor.GetMax(OzmNodeLimitsEditor::eTranslation);
    bool minActive[3], maxActive[3];
    const OzmLimits& limits = static_cast<const OzmNode*>(node)->GetTransform().GetTranslationLimits();
    limits.GetMinActive(minActive[0], minActive[1], minActive[2]);
    limits.GetMaxActive(maxActive[0], maxActive[1], maxActive[2]);

    // Starting from copies keeps the old limits on a target axis that nothing maps to, and lets
    // the loop read the untouched source values while it writes.
    OzmVector4 newMin = min, newMax = max;
    bool newMinActive[3] = {minActive[0], minActive[1], minActive[2]};
    bool newMaxActive[3] = {maxActive[0], maxActive[1], maxActive[2]};
    for (int i = 0; i < 3; ++i)
    {
        const int j = mapping.mTarget[i];
        if (j < 0) continue;
        // A negated axis swaps its bounds.
        newMin[j] = mapping.mSign[i] > 0 ? min[i] : -max[i];
        // For a source range of -1 to 5 on a negated axis, the target range becomes -5 to 1.
        newMax[j] = mapping.mSign[i] > 0 ? max[i] : -min[i];
        newMinActive[j] = minActive[i];
        newMaxActive[j] = maxActive[i];
    }
    OzmLimits& writable = node->GetTranslationLimits();
    writable.SetMinActive(newMinActive[0], newMinActive[1], newMinActive[2]);
    writable.SetMaxActive(newMaxActive[0], newMaxActive[1], newMaxActive[2]);
    editor.SetMin(OzmNodeLimitsEditor::eTranslation, newMin);
    editor.SetMax(OzmNodeLimitsEditor::eTranslation, newMax);
}

void ConvertCamera(OzmNode* node, const OzmAMatrix& m)
{
    OzmCamera* camera = OzmConversionCameraOf(node);
    if (!camera) return;
    for (OzmPropertyDouble3* property : {&camera->Position, &camera->UpVector, &camera->InterestPosition})
    {
        const OzmDouble3 v = property->Get();
        const OzmDouble3 converted = Triple(m.MultT(OzmVector4(v[0], v[1], v[2], 1.0)));
        property->Set(&converted, eOzmDouble3);
    }
}

// In root mode the caller has already put the change into the root's own rotation, so the
// children's transforms are left alone. Cameras and clusters are converted in both modes, over all
// descendants and not just the direct children.
void ConvertChildrenImpl(const OzmAxisSystem& target, OzmNode* root, const OzmAxisSystem& source, bool rootMode)
{
    if (source == target || !root) return;
    OzmAMatrix m;
    target.ComputeConversionMatrix(source, m);
    const AxisMapping mapping = MappingOf(m);

    OzmNodeGatherer gatherer;
    OzmArray<int> excluded;
    if (!rootMode)
    {
        gatherer.Gather(root, OzmNodeGatherer::eChildren, excluded);
        ConvertTranslationCurves(gatherer, mapping);
        const OzmArray<OzmNode*>& nodes = gatherer.GetNodes();
        for (int i = 0, count = nodes.GetCount(); i < count; ++i) ConvertTranslation(nodes.GetAt(i), mapping);
        for (int i = 0, count = nodes.GetCount(); i < count; ++i)
        {
            OzmNode* node = nodes.GetAt(i);
            if (!node->GetRotationActive())
            {
                // Pivot rotations and order are made neutral before the flag goes on, so that
                // switching it on brings in no values of its own and the conversion is the only
                // pre-rotation the node gets.
                const OzmVector4 zero(0.0, 0.0, 0.0, 0.0);
                node->SetPreRotation(OzmNode::eSourcePivot, zero);
                node->SetPostRotation(OzmNode::eSourcePivot, zero);
                node->SetRotationOrder(OzmNode::eSourcePivot, eEulerXYZ);
                node->SetRotationActive(true);
            }
            ConvertPreRotation(node, m);
            ConvertRotationOffset(node, m);
            ConvertTranslationLimits(node, mapping);
        }
    }

    gatherer.Clear();
    gatherer.Gather(root, OzmNodeGatherer::eDescendants, excluded);
    const OzmArray<OzmNode*>& nodes = gatherer.GetNodes();
    for (int i = 0, count = nodes.GetCount(); i < count; ++i)
    {
        ConvertCamera(nodes.GetAt(i), m);
        OzmConvertClusterMatrices(nodes.GetAt(i), m);
    }
}
}  // namespace

void OzmAxisSystem::ConvertScene(OzmScene* scene) const
{
    OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings) return;
    // The source system comes from the settings, so they are updated last. A second call then
    // finds both systems equal and returns without converting again.
    const OzmAxisSystem source = settings->GetAxisSystem();
    if (source == *this) return;
    ConvertChildrenImpl(*this, scene->GetRootNode(), source, false);
    OzmAMatrix m;
    ComputeConversionMatrix(source, m);
    // Poses belong to the scene and not to a node subtree, so they are converted here, once, and
    // not in ConvertChildrenImpl.
    OzmConvertPoseMatrices(scene, OzmMatrix(m));
    settings->SetAxisSystem(*this);
}

void OzmAxisSystem::ConvertScene(OzmScene* scene, OzmNode* root) const
{
    if (!scene || !root || !OzmIsConversionRoot(root)) return;
    OzmGlobalSettings* settings = scene->GetGlobalSettings();
    if (!settings) return;
    const OzmAxisSystem source = settings->GetAxisSystem();
    if (source == *this) return;
    OzmAMatrix m;
    ComputeConversionMatrix(source, m);
    const OzmDouble3 rotation = Triple(m.GetR());
    // Replaces the root's rotation with the conversion's angles; it is not combined with what the
    // root had before.
    root->LclRotation.Set(&rotation, eOzmDouble3);
    ConvertChildrenImpl(*this, root, source, true);
    OzmConvertPoseMatrices(scene, OzmMatrix(m));
    settings->SetAxisSystem(*this);
}

// Neither poses nor the scene's settings are touched, so nothing records the conversion: calling
// it twice with the same source converts the children twice.
void OzmAxisSystem::ConvertChildren(OzmNode* root, const OzmAxisSystem& sourceSystem) const
{
    ConvertChildrenImpl(*this, root, sourceSystem, false);
}
