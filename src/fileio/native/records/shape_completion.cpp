// The completion of sparse blend-shape targets after import: full copies
// of their bases.
#include "fileio/native/records/geometry_records_impl.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/alloc.h"
#include "base/color.h"
#include "base/hook_new.h"
#include "base/hook_vector.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/array_pair.h"
#include "geometry/blend_shape.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/pod_buffer.h"
#include "geometry/shape.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace OzmGeometryRecords {
namespace {
// Expands a sparse index-to-direct element of the target to one direct value per mapping slot of
// the base's element. A slot whose index names a kept value takes that value (absolute) or the
// base's value plus it (relative); other slots take fillValue when fill is set, else the base's
// value.
template <class E, class T, class Get>
void CompleteShapeElement(const OzmGeometryBase& base, OzmShape& shape, bool absolute, Get get, bool fill,
                          const T& fillValue)
{
    // Layers are paired by number, so layers that only one side has are left alone.
    const int layers = shape.GetLayerCount() < base.GetLayerCount() ? shape.GetLayerCount() : base.GetLayerCount();
    for (int g = 0; g < layers; ++g)
    {
        E* eS = get(shape.GetLayer(g));
        E* eB = get(base.GetLayer(g));
        if (!eS || !eB || eS->GetReferenceMode() != Element::eIndexToDirect) continue;
        const int slots = SlotCount(eB);
        // The index array must have one entry per slot of the base; otherwise slots and indices
        // would not correspond, and the element stays as read.
        if (eS->GetIndexArray().GetCount() != slots) continue;
        // Both arrays are copied out first, because the element is cleared and refilled in place
        // below.
        OzmHookVector<T> kept;
        OzmHookVector<int> keptIndices;
        kept.reserve(size_t(eS->GetDirectArray().GetCount()));
        keptIndices.reserve(size_t(slots));
        for (int i = 0; i < eS->GetDirectArray().GetCount(); ++i) kept.push_back(eS->GetDirectArray().GetAt(i));
        for (int i = 0; i < slots; ++i) keptIndices.push_back(eS->GetIndexArray().GetAt(i));
        eS->GetDirectArray().Clear();
        eS->GetIndexArray().Clear();
        eS->SetMappingMode(eB->GetMappingMode());
        eS->SetReferenceMode(eB->GetReferenceMode());
        // For a relative target with two kept values and indices -1, 0, 1, slot 0 keeps the base's
        // value (or the fill), slot 1 becomes base plus kept[0], and slot 2 base plus kept[1].
        for (int i = 0; i < slots; ++i)
        {
            T b{};
            SlotValue(eB, i, b);
            const int u = keptIndices[size_t(i)];
            T value = b;
            if (u < 0 || u >= int(kept.size()))
                value = fill ? fillValue : b;
            else if (absolute)
                value = kept[size_t(u)];
            else if constexpr (std::is_same_v<T, OzmColor>)
            {
                // Colour sums are held to 0..1 per component: 0.8 plus 0.5 gives 1.0, and 0.2 plus
                // -0.5 gives 0.0. Absolute colours are taken over without this limit.
                auto clamp = [](double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; };
                const T d = kept[size_t(u)];
                value = OzmColor(clamp(b.mRed + d.mRed), clamp(b.mGreen + d.mGreen), clamp(b.mBlue + d.mBlue),
                                 clamp(b.mAlpha + d.mAlpha));
            }
            else if constexpr (std::is_same_v<T, OzmVector4>)
            {
                const T d = kept[size_t(u)];
                // Only x, y and z are offset; the fourth component stays the base's.
                value = OzmVector4(b[0] + d[0], b[1] + d[1], b[2] + d[2], b[3]);
            }
            else
            {
                const T d = kept[size_t(u)];
                value = OzmVector2(b[0] + d[0], b[1] + d[1]);
            }
            eS->GetDirectArray().Add(value);
            // Values are added in slot order, one per slot, so the index of slot i is i itself. An
            // element in direct mode gets no index array.
            if (eB->GetReferenceMode() == Element::eIndexToDirect) eS->GetIndexArray().Add(i);
        }
    }
}

// Runs each kind of layer element through the same expansion. The lambdas accept a null layer and
// return null for it, which makes the expansion skip that layer.
void CompleteShapeElements(const OzmGeometryBase& base, OzmShape& shape)
{
    if (base.GetAttributeType() != OzmNodeAttribute::eMesh) return;
    const bool absolute = shape.IsAbsoluteMode();
    const OzmVector4 noVector;
    CompleteShapeElement<OzmLayerElementNormal, OzmVector4>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetNormals() : nullptr; }, false, noVector);
    CompleteShapeElement<OzmLayerElementBinormal, OzmVector4>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetBinormals() : nullptr; }, false, noVector);
    CompleteShapeElement<OzmLayerElementTangent, OzmVector4>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetTangents() : nullptr; }, false, noVector);
    // Vertex colours are the one kind with a fill: a slot without a value becomes (0, 0, 0, 0),
    // where normals, binormals, tangents and UVs fall back to the base's value.
    CompleteShapeElement<OzmLayerElementVertexColor, OzmColor>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetVertexColors() : nullptr; }, true,
        OzmColor(0, 0, 0, 0));
    // UV elements are kept per channel, so each channel is expanded separately; the element types
    // of the channels are consecutive, starting at kFirstChannel.
    for (int c = 0; c < kChannelCount; ++c)
    {
        const auto channel = Element::EType(kFirstChannel + c);
        CompleteShapeElement<OzmLayerElementUV, OzmVector2>(
            base, shape, absolute, [channel](OzmLayer* l) { return l ? l->GetUVs(channel) : nullptr; }, false,
            OzmVector2());
    }
}

// The values of every mapping slot of element, a zero vector where a slot
// names no value.
void SlotValues(OzmLayerElementNormal* element, OzmPodBuffer<OzmVector4>& values)
{
    // Emptied first, so that a null element yields an empty buffer and not the values of the
    // previous target.
    values.Resize(0);
    if (!element) return;
    const int slots = SlotCount(element);
    values.Resize(slots);
    for (int i = 0; i < slots; ++i)
    {
        OzmVector4 value;
        SlotValue(element, i, value);
        values.SetAt(i, value);
    }
}

// Replaces the direct array in one block copy. The array is sized before it is locked, since the
// copy needs room for all values, and the lock is given back through Release. If the lock fails
// the array is emptied, so no entries remain that were sized but not filled.
void SetDirectValues(OzmLayerElementNormal& element, const OzmPodBuffer<OzmVector4>& values)
{
    auto& direct = element.GetDirectArray();
    direct.Clear();
    const int count = values.GetCount();
    if (count == 0 || !direct.SetCount(count, true)) return;
    void* items = direct.GetLocked(OzmLayerElementArray::eReadWriteLock);
    if (!items)
    {
        direct.Clear();
        return;
    }
    std::memcpy(items, values.GetArray(), size_t(count) * sizeof(OzmVector4));
    direct.Release(&items);
}

bool IsZero(const OzmVector4& v)
{
    return Near(v[0], 0.0) && Near(v[1], 0.0) && Near(v[2], 0.0) && Near(v[3], 0.0);
}

// The fourth component of both inputs is dropped, so only the direction counts: base (0, 0, 1)
// plus offset (1, 0, 0) gives about (0.707, 0, 0.707).
OzmVector4 Normalized(const OzmVector4& base, const OzmVector4& offset)
{
    OzmVector4 sum(base[0] + offset[0], base[1] + offset[1], base[2] + offset[2], 0.0);
    sum.Normalize();
    return sum;
}

// Normals of legacy targets, whose files hold offsets by changed control
// point: generated on a copy of the base deformed by the target, with the
// offsets added where the file gives them. The work mesh and the base's
// adjacency tables serve every target of the same base.
class LegacyShapeNormals
{
public:
    LegacyShapeNormals(OzmManager* manager, OzmStatus& status) : mManager(manager), mStatus(status) {}
    ~LegacyShapeNormals()
    {
        if (mWork) mWork->Destroy();
    }
    LegacyShapeNormals(const LegacyShapeNormals&) = delete;
    LegacyShapeNormals& operator=(const LegacyShapeNormals&) = delete;

    // indices are the target's changed control points as the file gave
    // them (n entries); the target's points are complete already.
    void Complete(OzmMesh& base, OzmShape& shape, const int* indices, int n);

private:
    // Makes the work mesh and tables fit base. False means that no work mesh could be created, and
    // the target's normals then stay untouched.
    bool Prepare(OzmMesh& base);

    OzmManager* mManager;
    OzmStatus& mStatus;
    OzmMesh* mWork = nullptr;
    // The base the tables were built for, compared by address. Its points and polygons must
    // therefore stay unchanged while its targets are completed.
    const OzmMesh* mBase = nullptr;
    OzmArrayPair mCorners;        // polygon vertices per control point
    OzmArrayPair mNeighbours;     // control points joined by an edge
    OzmPodBuffer<int> mPosition;  // per control point: its place in indices, -1 added, -2 none
    OzmPodBuffer<int> mSeen;      // per control point: the last target that marked it
    // Raised before use, so the first target has stamp 1 and never matches the initial 0 in mSeen.
    // A new stamp invalidates all old marks without clearing the table.
    int mStamp = 0;
    OzmPodBuffer<int> mAffected;
    // Scratch buffers kept as members to reuse their storage; each is refilled before it is read.
    OzmPodBuffer<OzmVector4> mGenerated, mReference, mOffsets, mOut;
};

bool LegacyShapeNormals::Prepare(OzmMesh& base)
{
    // Consecutive targets of one base share the tables; a switch to another base rebuilds them.
    if (mBase == &base && mWork) return true;
    if (!mWork) mWork = OzmMesh::Create(mManager, "tempWork");
    if (!mWork) return false;
    mWork->CopyFrom(base);
    // The generated normals are read from layer 0 of the work mesh, so it needs one even when the
    // base has none.
    if (mWork->GetLayerCount() == 0) mWork->CreateLayer();
    mBase = &base;
    const int points = base.GetControlPointsCount();
    mCorners.BuildControlPointPolygonVertices(base);
    // Edges are built on the copy, which leaves the base without an edge array if it had none.
    if (mWork->GetMeshEdgeCount() == 0) mWork->BuildMeshEdgeArray();
    mNeighbours.Release();
    if (points > 0 && !mNeighbours.BuildControlPointNeighbours(mWork, points))
    {
        // A bad edge is reported but does not stop the completion: the copy loses its edges and
        // Prepare still succeeds.
        mStatus.SetCode(OzmStatus::eIndexOutOfRange, "%s",
                        "Bad value in array (EdgeVertices) would cause an out of bounds access");
        mWork->SetMeshEdgeCount(0);
    }
    mPosition.Resize(points);
    mSeen.Resize(points);
    // Every point starts without a place in indices (-2) and without a mark (0). Complete relies
    // on this state and restores the places before it returns.
    for (int i = 0; i < points; ++i)
    {
        mPosition.SetAt(i, -2);
        mSeen.SetAt(i, 0);
    }
    mStamp = 0;
    return true;
}

// Takes the file's offsets out of the normals element, generates normals on the work mesh in the
// target's pose, then combines the two. With normals by control point, each listed point is simply
// overwritten. With another mapping, the work is limited to the corners of changed points and
// their direct neighbours.
void LegacyShapeNormals::Complete(OzmMesh& base, OzmShape& shape, const int* indices, int n)
{
    if (!Prepare(base)) return;
    if (shape.GetLayerCount() == 0) shape.CreateLayer();
    OzmLayer* layer = shape.GetLayer(0);
    if (!layer) return;
    OzmLayerElementNormal* normals = layer->GetNormals();
    if (!normals)
    {
        normals = OzmLayerElementNormal::Create(&shape, "");
        if (!normals) return;
        layer->SetNormals(normals);
    }
    OzmLayer* baseLayer = base.GetLayer(0);
    OzmLayerElementNormal* reference = baseLayer ? baseLayer->GetNormals() : nullptr;
    // The target takes the mapping of the base's normals, or one normal per control point when the
    // base has none.
    const Element::EMappingMode mapping = reference ? reference->GetMappingMode() : Element::eByControlPoint;
    const bool byPoint = mapping == Element::eByControlPoint;

    // The file's offsets, one per entry of indices.
    SlotValues(normals, mOffsets);
    bool allZero = true;
    // Also stays true when the file gave no offsets at all; in both cases no offset is applied
    // below.
    for (int i = 0; i < mOffsets.GetCount() && allZero; ++i) allZero = IsZero(mOffsets.GetAt(i));
    // The offsets are already copied out, so the element can now change its mapping.
    normals->SetMappingMode(mapping);
    normals->SetReferenceMode(Element::eDirect);

    const int points = base.GetControlPointsCount();
    // The copy covers points entries on both sides, so both counts must agree first.
    if (mWork->GetControlPointsCount() == points && shape.GetControlPointsCount() == points && points > 0)
        std::memcpy(mWork->GetControlPoints(), shape.GetControlPoints(), size_t(points) * sizeof(OzmVector4));
    OzmLayer* workLayer = mWork->GetLayer(0);
    const bool generated = mWork->GenerateNormals(true, byPoint, false);
    const bool same = !byPoint && generated && mWork->UnifySharedNormals(&base);
    SlotValues(generated && workLayer ? workLayer->GetNormals() : nullptr, mGenerated);
    SlotValues(reference, mReference);
    // Without normals on the base, offsets are added to the generated ones.
    if (!reference) mReference = mGenerated;
    // From here both buffers have the same count, so slots bounds either one. This also covers a
    // failed generation, where mGenerated is empty and the base's normals take its place.
    if (mGenerated.GetCount() != mReference.GetCount()) mGenerated = mReference;
    const int slots = mReference.GetCount();
    // The places -1 and -2, and any entry past the file's offsets, give false, so callers can pass
    // a place from mPosition unchecked.
    auto offsetAt = [&](int j, OzmVector4& offset) {
        if (j < 0 || j >= mOffsets.GetCount()) return false;
        offset = mOffsets.GetAt(j);
        return true;
    };

    // A slot is a control point here, so c indexes the normals directly. Points with an offset get
    // the base's normal plus it, the others the generated normal. If a point is listed twice, the
    // last entry stands.
    if (byPoint)
    {
        mOut = mGenerated;
        for (int j = 0; !allZero && j < n; ++j)
        {
            const int c = indices[j];
            OzmVector4 offset;
            if (c < 0 || c >= slots || !offsetAt(j, offset)) continue;
            mOut.SetAt(c, Normalized(mReference.GetAt(c), offset));
        }
        SetDirectValues(*normals, mOut);
        return;
    }

    // The changed points, their neighbours, and the polygon vertices of all.
    const int stamp = ++mStamp;
    mAffected.Resize(0);
    // Adds a valid point to mAffected once per target, however many lists or neighbours lead to
    // it.
    auto mark = [&](int c) {
        if (c < 0 || c >= points || mSeen.GetAt(c) == stamp) return;
        mSeen.SetAt(c, stamp);
        mAffected.Add(c);
    };
    for (int j = 0; j < n; ++j)
    {
        const int c = indices[j];
        if (c < 0 || c >= points) continue;
        // The first entry of a point listed twice keeps its place, so its offset is the one used.
        if (mPosition.GetAt(c) == -2) mPosition.SetAt(c, j);
        mark(c);
    }
    // Fixed before the loop, because mark appends to the array being walked. Only the neighbours
    // of changed points are added, not the neighbours of those.
    const int changed = mAffected.GetCount();
    for (int k = 0; k < changed; ++k)
    {
        const int c = mAffected.GetAt(k);
        for (int e = 0; e < mNeighbours.GetGroupCount(c); ++e) mark(mNeighbours.GetGroupItem(c, e));
    }

    // With same set, the result starts as the base's normals and only corners that differ are
    // replaced; otherwise it starts as the generated normals.
    mOut = same ? mReference : mGenerated;
    const int* corners = base.GetPolygonVertices();
    const int cornerCount = base.GetPolygonVertexCount();
    for (int k = 0; k < mAffected.GetCount(); ++k)
    {
        const int c = mAffected.GetAt(k);
        for (int e = 0; e < mCorners.GetGroupCount(c); ++e)
        {
            const int p = mCorners.GetGroupItem(c, e);
            // p indexes both the normals and the base's polygon vertices, so it must fit both, and
            // that corner must really use point c.
            if (p < 0 || p >= slots || p >= cornerCount || !corners || corners[p] != c) continue;
            const int j = mPosition.GetAt(c);
            OzmVector4 offset;
            if (!same)
            {
                if (!allZero && offsetAt(j, offset)) mOut.SetAt(p, Normalized(mReference.GetAt(p), offset));
                continue;
            }
            const OzmVector4 g = mGenerated.GetAt(p);
            const OzmVector4 r = mReference.GetAt(p);
            // A corner whose generated normal matches the base's keeps the base's value and takes
            // no offset.
            if (Near(g[0], r[0]) && Near(g[1], r[1]) && Near(g[2], r[2]) && Near(g[3], r[3])) continue;
            mOut.SetAt(p, g);
            // A neighbour the file did not list has a changed normal, so it joins the target's
            // index list. Its place becomes -1, which keeps its other corners from adding it again
            // and still yields no offset.
            if (j == -2)
            {
                shape.AddControlPointIndex(c);
                mPosition.SetAt(c, -1);
            }
            else if (!allZero && offsetAt(j, offset) && !IsZero(offset))
                mOut.SetAt(p, Normalized(r, offset));
        }
    }
    SetDirectValues(*normals, mOut);
    // The table goes back to "none" for the next target.
    const OzmArray<int>& kept = shape.GetControlPointIndices();
    // The target's own list is walked and not indices, because it also holds the neighbours added
    // above. A place left behind would give the next target of this base a wrong offset.
    for (int j = 0; j < kept.GetCount(); ++j)
    {
        const int c = kept.GetAt(j);
        if (c >= 0 && c < points) mPosition.SetAt(c, -2);
    }
}

// Older files animate a target's weight on a property of its base (or of
// the base's first node) named like the target. Its value and curves move
// to the channel's "DeformPercent"; the property goes.
void MoveLegacyWeight(OzmScene& scene, OzmGeometry& base, OzmShape& shape, OzmBlendShapeChannel& channel)
{
    const char* name = shape.GetName();
    // The name is the search key, so an unnamed target has no weight to move.
    if (!name || !*name) return;
    OzmProperty weight = base.FindProperty(name);
    if (!weight.IsValid())
        if (OzmNode* node = base.GetNode(0)) weight = node->FindProperty(name);
    // Only a property the file added: one the class defines never goes.
    if (!weight.IsValid() ||
        !(weight.GetFlag(OzmPropertyFlags::eUserDefined) || weight.GetFlag(OzmPropertyFlags::eImported)))
        return;
    double value = 0.0;
    // The plain value moves even when no layer animates the property.
    if (weight.Get(&value, eOzmDouble)) channel.DeformPercent.Set(&value, eOzmDouble);

    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    for (int s = 0; s < scene.GetSrcObjectCount(stacks); ++s)
    {
        auto* stack = static_cast<OzmAnimStack*>(scene.GetSrcObject(stacks, s));
        for (int l = 0; l < stack->GetLayerCount(); ++l)
        {
            OzmAnimLayer* layer = stack->GetLayer(l);
            OzmAnimCurveNode* from = layer ? OzmAnimEvalClassic::GetPropertyCurveNode(weight, layer) : nullptr;
            if (!from) continue;
            OzmAnimCurveNode* to = OzmAnimEvalClassic::GetPropertyCurveNode(channel.DeformPercent, layer);
            // A curve node is created only in layers where the old property has one, so other
            // layers gain no animation.
            if (!to) to = layer->CreateCurveNode(channel.DeformPercent);
            if (!to) continue;
            const int channels =
                from->GetChannelsCount() < to->GetChannelsCount() ? from->GetChannelsCount() : to->GetChannelsCount();
            for (int c = 0; c < channels; ++c)
            {
                // The value passes through single precision: 0.1 arrives as about 0.100000001.
                to->SetChannelValue(c, double(float(from->GetChannelValue(c, 0.0))));
                // Each disconnect removes the curve from the channel, so the next GetCurve finds
                // the following one. The break matters: if a curve could not be disconnected, the
                // loop would find it again forever.
                while (OzmAnimCurve* curve = from->GetCurve(c))
                {
                    if (!from->DisconnectFromChannel(curve, unsigned(c))) break;
                    to->ConnectToChannel(curve, c);
                }
            }
            // Done after its curves are moved, so they now hang on the channel's node.
            from->Destroy();
        }
    }
    // Must come after the loop, which uses the property to find its curve node in each layer.
    weight.Destroy();
}
}  // namespace
}  // namespace OzmGeometryRecords

using namespace OzmGeometryRecords;

// Gives every target with a base a full set of control points, then completes its layer elements
// or, for legacy targets, its normals, and last moves an old weight property to the channel. The
// points come first because the legacy normals are generated from them. Shapes without a channel,
// deformer or base geometry are skipped unchanged.
void OzmCompleteShapes(OzmScene* scene, OzmStatus& status, const OzmGeometryReadOptions& options)
{
    if (!scene) return;
    OzmArray<OzmObject*> shapes;
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria::ObjectType(OzmShape::ClassId), shapes);
    OzmArray<OzmShape*> found;
    for (int s = 0; s < shapes.GetCount(); ++s) found.Add(static_cast<OzmShape*>(shapes.GetAt(s)));
    // One instance serves the whole loop, so that its work mesh and tables carry over between
    // targets of the same base.
    LegacyShapeNormals legacyNormals(scene->GetManager(), status);
    OzmPodBuffer<int> indices;
    OzmPodBuffer<OzmVector4> sparse;
    bool reported = false;
    for (int s = 0; s < found.GetCount(); ++s)
    {
        OzmShape* shape = found.GetAt(s);
        OzmBlendShapeChannel* channel = shape ? shape->GetBlendShapeChannel() : nullptr;
        OzmBlendShape* blend = channel ? channel->GetBlendShapeDeformer() : nullptr;
        OzmGeometry* base = blend ? blend->GetGeometry() : nullptr;
        if (!base) continue;
        const OzmArray<int>& kept = shape->GetControlPointIndices();
        // Indices and points are used in pairs; surplus entries on either side are ignored.
        const int n =
            kept.GetCount() < shape->GetControlPointsCount() ? kept.GetCount() : shape->GetControlPointsCount();
        indices.Resize(n);
        sparse.Resize(n);
        // Copied out because the target's points are re-initialised to the base's count and
        // overwritten just below.
        for (int j = 0; j < n; ++j)
        {
            indices.SetAt(j, kept.GetAt(j));
            sparse.SetAt(j, shape->GetControlPoints()[j]);
        }
        const bool absolute = shape->IsAbsoluteMode();
        const int points = base->GetControlPointsCount();
        shape->InitControlPoints(points);
        OzmVector4* target = shape->GetControlPoints();
        const OzmVector4* source = base->GetControlPoints();
        if (target && points > 0) std::memcpy(target, source, size_t(points) * sizeof(OzmVector4));
        // A single entry at the zero position, with index -1 (absolute) or 0 (relative), means no
        // change, and the target stays a plain copy of the base. Without this test the -1 would be
        // reported as an index out of range.
        const bool marker = n == 1 && indices.GetAt(0) == (absolute ? -1 : 0) && Near(sparse.GetAt(0)[0], 0.0) &&
                            Near(sparse.GetAt(0)[1], 0.0) && Near(sparse.GetAt(0)[2], 0.0);
        for (int j = 0; !marker && target && j < n; ++j)
        {
            const int c = indices.GetAt(j);
            if (c < 0 || c >= points)
            {
                // The status is set once for all targets; a bad entry is skipped and the remaining
                // ones still apply.
                if (!reported)
                    status.SetCode(OzmStatus::eIndexOutOfRange, "%s",
                                   "Bad value in array (Shape) would cause an out of bounds access");
                reported = true;
                continue;
            }
            const OzmVector4 v = sparse.GetAt(j);
            // With a base point (1, 2, 3) and a sparse value (0.5, 0, 0), an absolute target gets
            // (0.5, 0, 0) and a relative one (1.5, 2, 3). The fourth component is the base's in
            // both cases.
            if (absolute)
                target[c] = OzmVector4(v[0], v[1], v[2], source[c][3]);
            else
                target[c] = OzmVector4(source[c][0] + v[0], source[c][1] + v[1], source[c][2] + v[2], source[c][3]);
        }
        // Legacy targets never go through the element expansion; their normals are completed only
        // on a mesh base with both options on. The mesh test is also what makes the cast to
        // OzmMesh valid.
        if (!shape->IsLegacyStyle())
            CompleteShapeElements(*base, *shape);
        else if (base->GetAttributeType() == OzmNodeAttribute::eMesh && options.mNormal && options.mLegacyShapeNormals)
            legacyNormals.Complete(*static_cast<OzmMesh*>(base), *shape, indices.GetArray(), n);
        MoveLegacyWeight(*scene, *base, *shape, *channel);
    }
}
