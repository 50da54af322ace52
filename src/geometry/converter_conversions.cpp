// Patches into NURBS of either kind and the two NURBS kinds into each
// other, as new geometries or in place on a node.
#include "geometry/blend_shape.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_grid.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/shape.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// The source's deformers (deep clones), layers and pivot, the way the
// geometry copy gives them.
void CopyDeformersLayersPivot(OzmGeometry& target, const OzmGeometry& source)
{
    // Deformers the target already has go first, so that afterwards it holds clones of the
    // source's, in the source's order.
    while (target.GetDeformerCount() > 0)
        if (OzmDeformer* deformer = target.RemoveDeformer(0)) deformer->Destroy();
    for (int i = 0; i < source.GetDeformerCount(); ++i)
    {
        // Deep clones give the target deformers of its own, so the source can be destroyed later
        // without taking them along. A clone of an unexpected class is destroyed instead of being
        // left without an owner.
        OzmObject* clone = source.GetDeformer(i)->Clone(OzmObject::eDeepClone);
        if (clone && clone->Is(OzmDeformer::ClassId))
            target.AddDeformer(static_cast<OzmDeformer*>(clone));
        else if (clone)
            clone->Destroy();
    }
    target.ClearLayers();
    for (int i = 0; i < source.GetLayerCount(); ++i)
    {
        const int index = target.CreateLayer();
        if (OzmLayer* layer = target.GetLayer(index)) layer->CopyFrom(*source.GetLayer(i));
    }
    OzmAMatrix pivot;
    source.GetPivot(pivot);
    OzmAMatrix own;
    target.GetPivot(own);
    // Skipped only when both pivots are identity; an identity source pivot still has to overwrite
    // a target pivot that is not.
    if (!own.IsIdentity() || !pivot.IsIdentity()) target.SetPivot(pivot);
}

// Order and form of a NURBS direction from a patch type; false for the
// types no NURBS holds exactly.
bool NurbsDirection(OzmPatch::EType type, bool closed, int& order, int& form)
{
    // Order is degree plus one: 4 for cubic, 2 for straight segments. A Bezier direction comes out
    // open even when closed is set, and an unsupported type leaves order and form untouched.
    switch (type)
    {
    case OzmPatch::eBezier:
        order = 4;
        form = OzmNurbsGrid::kOpen;
        return true;
    case OzmPatch::eBSpline:
        order = 4;
        form = closed ? OzmNurbsGrid::kPeriodic : OzmNurbsGrid::kOpen;
        return true;
    case OzmPatch::eLinear:
        order = 2;
        form = closed ? OzmNurbsGrid::kClosed : OzmNurbsGrid::kOpen;
        return true;
    default:
        return false;
    }
}

// Bezier and linear knots repeat the end values 4 or 2 times, with whole steps between. Ten Bezier
// knots give 0 0 0 0 1 2 3 3 3 3, eight give 0 0 0 0 1 1 1 1 with no inner knots, and five linear
// ones give 0 0 1 2 2. A B-spline counts evenly from 0 without repeats.
void FillKnots(double* knots, int count, OzmPatch::EType type)
{
    if (!knots || count <= 0) return;
    int at = 0;
    // Stops at count, so a vector shorter than its leading zeros is filled but not overrun. Each
    // accepted value advances at, which is what ends the closing loop.
    auto put = [&](double value) {
        if (at < count) knots[at++] = value;
    };
    switch (type)
    {
    case OzmPatch::eBezier:
    case OzmPatch::eLinear:
    {
        const int ends = type == OzmPatch::eBezier ? 4 : 2;
        for (int i = 0; i < ends; ++i) put(0.0);
        const int inner = count - 2 * ends;
        for (int i = 1; i <= inner; ++i) put(double(i));
        const double last = inner > 0 ? double(inner + 1) : 1.0;
        while (at < count) put(last);
        break;
    }
    case OzmPatch::eBSpline:
        for (int i = 0; i < count; ++i) put(double(i));
        break;
    default:
        break;
    }
}

// Carries the grid of one NURBS kind into the other: forms, orders,
// counts, points, knots, steps and flip flags, then deformers, layers and
// pivot.
template <class Target, class Source>
void CopyGrid(Target& target, const Source& source)
{
    // Any form value other than periodic or closed becomes open. The casts below rely on Target's
    // EType using the same numbers as OzmNurbsGrid.
    auto form = [](int value) {
        return value == OzmNurbsGrid::kPeriodic || value == OzmNurbsGrid::kClosed ? value : OzmNurbsGrid::kOpen;
    };
    target.SetOrder(unsigned(source.GetUOrder()), unsigned(source.GetVOrder()));
    target.InitControlPoints(source.GetUCount(), typename Target::EType(form(source.GetUTypeValue())),
                             source.GetVCount(), typename Target::EType(form(source.GetVTypeValue())));
    const int total = OzmGridPointCount(source.GetUCount(), source.GetVCount());
    OzmVector4* to = target.GetControlPoints();
    const OzmVector4* from = source.GetControlPoints();
    // Copies no more than the grid, the source array and the target array all hold: for a 4 x 5
    // grid with 18 source points, 18 are copied. The fourth component, the weight, travels along.
    const int points = total < source.GetControlPointsCount() ? total : source.GetControlPointsCount();
    for (int i = 0; to && from && i < points && i < target.GetControlPointsCount(); ++i) to[i] = from[i];
    // Bounded by both lengths; knots past the shorter one keep what the target already had.
    auto copyKnots = [](double* into, int room, const double* values, int held) {
        for (int i = 0; into && values && i < room && i < held; ++i) into[i] = values[i];
    };
    copyKnots(target.GetUKnotVector(), target.GetUKnotVectorSize(), source.GetUKnotVector(),
              source.GetUKnotVectorSize());
    copyKnots(target.GetVKnotVector(), target.GetVKnotVectorSize(), source.GetVKnotVector(),
              source.GetVKnotVectorSize());
    target.SetStep(source.GetUStep(), source.GetVStep());
    target.SetApplyFlipLinks(source.GetApplyFlipLinks());
    target.SetApplyFlipUV(source.GetApplyFlipUV());
    CopyDeformersLayersPivot(target, source);
}

// With every weight at 1 the surface is non-rational: its shape depends on points, knots and
// orders alone. Unlike FixShapeWeights, this also overwrites positive weights.
void ResetWeights(OzmGeometry& geometry)
{
    OzmVector4* points = geometry.GetControlPoints();
    for (int i = 0; points && i < geometry.GetControlPointsCount(); ++i) points[i][3] = 1.0;
}

}  // namespace

// Directions are kept here, patch U to target U, while ConvertNurbsToNurbsSurface exchanges them.
template <class Target>
Target* OzmGeometryConverter::PatchToGrid(OzmPatch* patch)
{
    if (!patch || !mManager) return nullptr;
    int uOrder = 0, vOrder = 0, uForm = 0, vForm = 0;
    // Both types are checked before anything is created, so a refusal leaves nothing to destroy.
    if (!NurbsDirection(patch->GetPatchUType(), patch->GetUClosed(), uOrder, uForm) ||
        !NurbsDirection(patch->GetPatchVType(), patch->GetVClosed(), vOrder, vForm))
        return nullptr;
    Target* target = Target::Create(mManager, "");
    if (!target) return nullptr;
    CopyDeformersLayersPivot(*target, *patch);
    target->SetOrder(unsigned(uOrder), unsigned(vOrder));
    target->InitControlPoints(patch->GetUCount(), typename Target::EType(uForm), patch->GetVCount(),
                              typename Target::EType(vForm));
    target->SetStep(patch->GetUStep(), patch->GetVStep());
    FillKnots(target->GetUKnotVector(), target->GetUKnotVectorSize(), patch->GetPatchUType());
    FillKnots(target->GetVKnotVector(), target->GetVKnotVectorSize(), patch->GetPatchVType());
    OzmVector4* to = target->GetControlPoints();
    const OzmVector4* from = patch->GetControlPoints();
    const int count = patch->GetControlPointsCount();
    for (int i = 0; to && from && i < count && i < target->GetControlPointsCount(); ++i) to[i] = from[i];
    ResetWeights(*target);
    // Works on the target's cloned shapes, so it must follow CopyDeformersLayersPivot; the patch
    // keeps its own values.
    FixShapeWeights(target);
    return target;
}

OzmNurbs* OzmGeometryConverter::ConvertPatchToNurbs(OzmPatch* patch)
{
    return PatchToGrid<OzmNurbs>(patch);
}

OzmNurbsSurface* OzmGeometryConverter::ConvertPatchToNurbsSurface(OzmPatch* patch)
{
    return PatchToGrid<OzmNurbsSurface>(patch);
}

OzmNurbsSurface* OzmGeometryConverter::ConvertNurbsToNurbsSurface(OzmNurbs* nurbs)
{
    if (!nurbs || !mManager) return nullptr;
    // Exchanging U and V turns a 4 x 6 NURBS into a 6 x 4 surface; the second flag renumbers the
    // skin's clusters to match. The flipped copy is a temporary, destroyed below whether or not
    // the surface could be made.
    OzmNurbs* flipped = FlipNurbs(nurbs, true, true);
    if (!flipped) return nullptr;
    OzmNurbsSurface* surface = OzmNurbsSurface::Create(mManager, nurbs->GetName());
    if (surface) CopyGrid(*surface, *flipped);
    flipped->Destroy();
    return surface;
}

OzmNurbs* OzmGeometryConverter::ConvertNurbsSurfaceToNurbs(OzmNurbsSurface* surface)
{
    if (!surface || !mManager) return nullptr;
    OzmNurbs* nurbs = OzmNurbs::Create(mManager, surface->GetName());
    if (!nurbs) return nullptr;
    // With the flip-normals flag the directions are copied as they stand; otherwise U and V are
    // exchanged first.
    if (surface->GetFlipNormals())
        CopyGrid(*nurbs, *surface);
    else if (OzmNurbsSurface* flipped = FlipNurbsSurface(surface, true, true))
    {
        // The flipped copy joins the source's node; it only passes through.
        CopyGrid(*nurbs, *flipped);
        flipped->Destroy();
    }
    else
    {
        // A surface that cannot be flipped gives no NURBS rather than an
        // empty one.
        nurbs->Destroy();
        mError = "ConvertNurbsSurfaceToNurbs: the surface's data is not valid";
        return nullptr;
    }
    // Applies to both branches, so weights held by the surface do not reach the NURBS.
    // ConvertNurbsToNurbsSurface has no such reset.
    ResetWeights(*nurbs);
    return nurbs;
}

// Walks each target shape of each channel and changes only weights of 0 or less: 0 becomes 1,
// while 0.5 stays.
void OzmGeometryConverter::FixShapeWeights(OzmGeometry* geometry)
{
    if (!geometry) return;
    for (int b = 0, shapes = geometry->GetDeformerCount(OzmDeformer::eBlendShape); b < shapes; ++b)
    {
        auto* blend = static_cast<OzmBlendShape*>(geometry->GetDeformer(b, OzmDeformer::eBlendShape));
        for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t)
            {
                OzmShape* shape = channel->GetTargetShape(t);
                if (!shape) continue;
                OzmVector4* points = shape->GetControlPoints();
                for (int i = 0; points && i < shape->GetControlPointsCount(); ++i)
                    if (points[i][3] <= 0.0) points[i][3] = 1.0;
                for (int l = 0, layers = shape->GetLayerCount(OzmLayerElement::eNormal); l < layers; ++l)
                {
                    OzmLayer* layer = shape->GetLayer(l, OzmLayerElement::eNormal);
                    OzmLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
                    if (!normals) continue;
                    auto& direct = normals->GetDirectArray();
                    if (direct.GetCount() == 0) continue;
                    // The normals are edited in place under a read-write lock, which is released
                    // only when locking gave a pointer.
                    void* data = direct.GetLocked(OzmLayerElementArray::eReadWriteLock);
                    auto* normal = static_cast<OzmVector4*>(data);
                    for (int i = 0; normal && i < direct.GetCount(); ++i)
                        if (normal[i][3] <= 0.0) normal[i][3] = 1.0;
                    if (data) direct.Release(&data);
                }
            }
        }
    }
}

// ---- In place ----------------------------------------------------------------------------------

template <class Convert>
bool OzmGeometryConverter::ConvertInPlace(OzmNode* node, OzmNodeAttribute::EType kind, Convert convert)
{
    if (!node) return false;
    OzmGeometry* old = node->GetGeometry();
    // This kind check is what makes the downcasts in the callers' lambdas valid.
    if (!old || old->GetAttributeType() != kind) return false;
    OzmGeometry* made = convert(old);
    if (!made) return false;
    // The animation is read from old, so it has to move before ReplaceNodeAttribute destroys old.
    // A node whose document is not a scene skips the step.
    OzmDocument* document = node->GetDocument();
    if (document && document->Is(OzmScene::ClassId))
        TransferBlendShapeAnimation(static_cast<OzmScene*>(document), old, made);
    ReplaceNodeAttribute(node, made);
    return true;
}

// A patch with a direction type that NurbsDirection refuses gives false and stays on the node.
bool OzmGeometryConverter::ConvertPatchToNurbsInPlace(OzmNode* node)
{
    return ConvertInPlace(node, OzmNodeAttribute::ePatch, [&](OzmGeometry* g) -> OzmGeometry* {
        return ConvertPatchToNurbs(static_cast<OzmPatch*>(g));
    });
}

bool OzmGeometryConverter::ConvertPatchToNurbsSurfaceInPlace(OzmNode* node)
{
    return ConvertInPlace(node, OzmNodeAttribute::ePatch, [&](OzmGeometry* g) -> OzmGeometry* {
        return ConvertPatchToNurbsSurface(static_cast<OzmPatch*>(g));
    });
}

// The result has U and V exchanged, so grid point indices kept from the old NURBS no longer fit
// after this call.
bool OzmGeometryConverter::ConvertNurbsToNurbsSurfaceInPlace(OzmNode* node)
{
    return ConvertInPlace(node, OzmNodeAttribute::eNurbs, [&](OzmGeometry* g) -> OzmGeometry* {
        return ConvertNurbsToNurbsSurface(static_cast<OzmNurbs*>(g));
    });
}

// The flipped copy that joins the node during the conversion is destroyed before the replacement
// starts.
bool OzmGeometryConverter::ConvertNurbsSurfaceToNurbsInPlace(OzmNode* node)
{
    return ConvertInPlace(node, OzmNodeAttribute::eNurbsSurface, [&](OzmGeometry* g) -> OzmGeometry* {
        return ConvertNurbsSurfaceToNurbs(static_cast<OzmNurbsSurface*>(g));
    });
}
