// Blend-shape targets: sparse "Shape" records in their three layouts.
#include "fileio/native/records/geometry_records_impl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/alloc.h"
#include "base/amatrix.h"
#include "base/color.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/pod_buffer.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace OzmGeometryRecords {
namespace {
// The changed control points of shape against base, ascending.
// With common, a shape of another point count than its base is compared
// over the points both hold; else it counts as unchanged.
void FindChangedControlPoints(const OzmGeometryBase& base, const OzmShape& shape, OzmPodBuffer<int>& changed,
                              bool common = false)
{
    // A shape with another point count leaves changed as it was passed in unless common is set.
    // WriteShapeRecord relies on this: its list stays empty and the empty marker is written.
    int count = base.GetControlPointsCount();
    if (count != shape.GetControlPointsCount())
    {
        if (!common) return;
        // The smaller count bounds both arrays. With 8 base points and 6 shape points, only points
        // 0 to 5 are compared.
        if (shape.GetControlPointsCount() < count) count = shape.GetControlPointsCount();
    }
    const OzmVector4* b = base.GetControlPoints();
    const OzmVector4* s = shape.GetControlPoints();
    // Only x, y and z decide; a difference in the fourth component alone does not count as a
    // change.
    for (int i = 0; i < count; ++i)
        if (!Near(b[i][0], s[i][0]) || !Near(b[i][1], s[i][1]) || !Near(b[i][2], s[i][2])) changed.Add(i);
}

// Gives the geometry's pivot, or a default-constructed matrix when base is not an OzmGeometry, so
// callers can apply the result without testing the type.
OzmAMatrix PivotOf(const OzmGeometryBase& base)
{
    OzmAMatrix pivot;
    if (base.Is(OzmGeometry::ClassId)) static_cast<const OzmGeometry&>(base).GetPivot(pivot);
    return pivot;
}

// Writes "Indexes" and then "Vertices", with three doubles for each index in the same order. The
// order matters to the readers, which size the shape's points from the index count before they
// take the vertices. With absolute the shape's own positions are stored, otherwise offsets from
// the base.
void WriteShapeGeometry(OzmIO& io, const OzmGeometryBase& base, const OzmShape& shape, const OzmPodBuffer<int>& changed,
                        bool absolute)
{
    const int count = changed.GetCount();
    io.BeginFieldWrite("Indexes");
    if (count == 0)
    {
        // The empty marker: the completed shape equals its base.
        const int marker = absolute ? -1 : 0;
        // One index goes with the one zero triple below, so the two arrays still match in length.
        // In the relative form this reads as point 0 moved by nothing.
        OzmWriteFieldArray(io, 1, &marker);
        io.EndFieldWrite();
        const double zeros[3] = {0.0, 0.0, 0.0};
        io.BeginFieldWrite("Vertices");
        OzmWriteFieldArray(io, 3, zeros);
        io.EndFieldWrite();
        return;
    }
    OzmWriteFieldArray(io, count, changed.GetArray());
    io.EndFieldWrite();
    const OzmAMatrix pivot = PivotOf(base);
    const OzmVector4* b = base.GetControlPoints();
    const OzmVector4* s = shape.GetControlPoints();
    OzmPodBuffer<double> values;
    // The buffer is flat: entry j of changed fills out[3 * j] to out[3 * j + 2]. With changed
    // holding 2 and 5, point 5 lands in out[3] to out[5].
    values.Resize(count * 3);
    double* out = values.GetArray();
    for (int j = 0; j < count; ++j)
    {
        const int c = changed.GetAt(j);
        OzmVector4 value = s[c];
        if (!absolute)
        {
            // Both points go through the pivot before the subtraction, so the offset is measured
            // after the pivot is applied. If they come out as (3, 2, 0) and (1, 2, 0), the stored
            // triple is (2, 0, 0). Absolute values skip this and stay as the shape holds them.
            const OzmVector4 moved = pivot.MultT(s[c]);
            const OzmVector4 from = pivot.MultT(b[c]);
            value = OzmVector4(moved[0] - from[0], moved[1] - from[1], moved[2] - from[2], 0.0);
        }
        for (int k = 0; k < 3; ++k) out[3 * j + k] = value[k];
    }
    io.BeginFieldWrite("Vertices");
    OzmWriteFieldArray(io, count * 3, out);
    io.EndFieldWrite();
}

// The fourth component is ignored, so a tangent that differs from the base's in that component
// alone counts as unchanged.
bool SameValue(const OzmVector4& a, const OzmVector4& b)
{
    return Near(a[0], b[0]) && Near(a[1], b[1]) && Near(a[2], b[2]);
}

// Unlike the vector overload this one compares all four channels, so a change in alpha alone is
// enough to store the colour.
bool SameValue(const OzmColor& a, const OzmColor& b)
{
    return Near(a.mRed, b.mRed) && Near(a.mGreen, b.mGreen) && Near(a.mBlue, b.mBlue) && Near(a.mAlpha, b.mAlpha);
}

// Texture coordinates are compared exactly, with no tolerance, so even a tiny difference is
// stored.
bool SameValue(const OzmVector2& a, const OzmVector2& b)
{
    return a[0] == b[0] && a[1] == b[1];
}

// The difference is taken after the pivot, as for control points, but the fourth component is
// copied from s and not subtracted.
OzmVector4 Offset(const OzmVector4& s, const OzmVector4& b, const OzmAMatrix& pivot)
{
    const OzmVector4 ps = pivot.MultT(s);
    const OzmVector4 pb = pivot.MultT(b);
    return OzmVector4(ps[0] - pb[0], ps[1] - pb[1], ps[2] - pb[2], s[3]);
}

// The matrix is unused; it is there so that MakeShapeElementDeltas can call every Offset overload
// in the same way. Channels can become negative: 0.25 against 1.0 gives -0.75.
OzmColor Offset(const OzmColor& s, const OzmColor& b, const OzmAMatrix&)
{
    OzmColor c;
    c.mRed = s.mRed - b.mRed;
    c.mGreen = s.mGreen - b.mGreen;
    c.mBlue = s.mBlue - b.mBlue;
    c.mAlpha = s.mAlpha - b.mAlpha;
    return c;
}

OzmVector2 Offset(const OzmVector2& s, const OzmVector2& b, const OzmAMatrix&)
{
    return OzmVector2(s[0] - b[0], s[1] - b[1]);
}

// Fills the sparse form of one kind of shape's elements into out, a
// scratch shape whose layers mirror shape's: one index per slot of the
// base's element, -1 where the slot keeps the base value.
template <class E, class T, class Get, class Set>
void MakeShapeElementDeltas(const OzmGeometryBase& base, const OzmShape& shape, OzmShape& out, bool absolute, Get get,
                            Set set)
{
    const OzmAMatrix pivot = PivotOf(base);
    // Layers are paired by index, and layers that only one side has are left out. A shape with 3
    // layers on a base with 2 is handled for layers 0 and 1.
    const int layers = shape.GetLayerCount() < base.GetLayerCount() ? shape.GetLayerCount() : base.GetLayerCount();
    for (int g = 0; g < layers; ++g)
    {
        E* eS = get(shape.GetLayer(g));
        E* eB = get(base.GetLayer(g));
        if (!eS || !eB) continue;
        const int slots = SlotCount(eB);
        const auto mapping = eB->GetMappingMode();
        // Slots are compared by their number, which only makes sense when both elements have the
        // same slot count and the same mapping. Other mapping modes than the two named here are
        // left out as well.
        if (SlotCount(eS) != slots || eS->GetMappingMode() != mapping ||
            (mapping != Element::eByControlPoint && mapping != Element::eByPolygonVertex))
            continue;
        while (out.GetLayerCount() <= g) out.CreateLayer();
        // The element is created on the scratch shape but keeps the name of the shape's own
        // element.
        E* sparse = E::Create(&out, eS->GetName());
        if (!sparse) continue;
        sparse->SetMappingMode(mapping);
        // The index array gets an entry for every slot while the direct array holds just the
        // changed values. With four slots of which 1 and 3 changed, the indices are -1, 0, -1, 1
        // and the direct array has two values.
        sparse->SetReferenceMode(Element::eIndexToDirect);
        auto& indices = sparse->GetIndexArray();
        auto& direct = sparse->GetDirectArray();
        for (int i = 0; i < slots; ++i)
        {
            T s{}, b{};
            const bool hasS = SlotValue(eS, i, s);
            const bool hasB = SlotValue(eB, i, b);
            // A slot without a value in the shape keeps the base. A slot without a value in the
            // base is stored even if it cannot be compared.
            if (!hasS || (hasB && SameValue(s, b)))
            {
                indices.Add(-1);
                continue;
            }
            // In the relative form a shape colour that is zero in all four channels counts as not
            // set. Over a base of (1, 1, 1, 1) it gives -1 and not an offset of -1 per channel.
            // The absolute form stores such a colour as it is.
            if constexpr (std::is_same_v<T, OzmColor>)
                if (!absolute && SameValue(s, OzmColor(0, 0, 0, 0)))
                {
                    indices.Add(-1);
                    continue;
                }
            // With no base value there is nothing to subtract, so the shape's value goes in whole
            // even in the relative form.
            indices.Add(direct.Add(absolute || !hasB ? s : Offset(s, b, pivot)));
        }
        set(out.GetLayer(g), sparse);
    }
}

void WriteShapeLayerElements(WriteState& state, OzmManager* manager, const OzmGeometryBase& base, const OzmShape& shape)
{
    // Bases other than meshes get no layer elements; their shape record ends after the vertices.
    if (base.GetAttributeType() != OzmNodeAttribute::eMesh) return;
    // The sparse elements go to a scratch shape with no connections, so the
    // shape itself is never changed.
    OzmShape* out = OzmShape::Create(manager, "");
    if (!out) return;
    const bool absolute = shape.IsAbsoluteMode();
    // Every pass pairs a getter, used on the layers of both shape and base, with a setter for the
    // scratch layer. The getters accept a null layer and give a null element, which the template
    // then skips.
    MakeShapeElementDeltas<OzmLayerElementNormal, OzmVector4>(
        base, shape, *out, absolute, [](OzmLayer* l) { return l ? l->GetNormals() : nullptr; },
        [](OzmLayer* l, OzmLayerElementNormal* e) { l->SetNormals(e); });
    MakeShapeElementDeltas<OzmLayerElementBinormal, OzmVector4>(
        base, shape, *out, absolute, [](OzmLayer* l) { return l ? l->GetBinormals() : nullptr; },
        [](OzmLayer* l, OzmLayerElementBinormal* e) { l->SetBinormals(e); });
    MakeShapeElementDeltas<OzmLayerElementTangent, OzmVector4>(
        base, shape, *out, absolute, [](OzmLayer* l) { return l ? l->GetTangents() : nullptr; },
        [](OzmLayer* l, OzmLayerElementTangent* e) { l->SetTangents(e); });
    MakeShapeElementDeltas<OzmLayerElementVertexColor, OzmColor>(
        base, shape, *out, absolute, [](OzmLayer* l) { return l ? l->GetVertexColors() : nullptr; },
        [](OzmLayer* l, OzmLayerElementVertexColor* e) { l->SetVertexColors(e); });
    // UVs are held per channel, so each channel gets a pass of its own, with channel captured by
    // value in both lambdas.
    for (int c = 0; c < kChannelCount; ++c)
    {
        const auto channel = Element::EType(kFirstChannel + c);
        MakeShapeElementDeltas<OzmLayerElementUV, OzmVector2>(
            base, shape, *out, absolute, [channel](OzmLayer* l) { return l ? l->GetUVs(channel) : nullptr; },
            [channel](OzmLayer* l, OzmLayerElementUV* e) { l->SetUVs(e, channel); });
    }
    // Both writers need the filled scratch shape, so it is destroyed only after they have run.
    WriteLayerElements(state, out);
    WriteLayers(state, out);
    out->Destroy();
}

// Offsets of the shape's layer-0 normals from the base's, one per changed
// control point; zeros when the two cannot be compared.
void WriteLegacyShapeNormals(OzmIO& io, const OzmGeometryBase& base, const OzmShape& shape,
                             const OzmPodBuffer<int>& changed)
{
    if (base.GetAttributeType() != OzmNodeAttribute::eMesh) return;
    const OzmMesh& mesh = static_cast<const OzmMesh&>(base);
    // At least one triple is written, to go with the single marker index that WriteShapeGeometry
    // writes when nothing changed.
    const int count = changed.GetCount() > 0 ? changed.GetCount() : 1;
    OzmPodBuffer<double> values;
    values.Resize(count * 3);
    OzmLayer* layerB = base.GetLayer(0);
    OzmLayer* layerS = shape.GetLayer(0);
    OzmLayerElementNormal* nB = layerB ? layerB->GetNormals() : nullptr;
    OzmLayerElementNormal* nS = layerS ? layerS->GetNormals() : nullptr;
    // Slots are matched by number further down, so the two elements must agree in direct count,
    // mapping and reference mode, and the mapping must be one that can be reached from a control
    // point.
    const bool comparable =
        changed.GetCount() > 0 && nB && nS && nB->GetDirectArray().GetCount() == nS->GetDirectArray().GetCount() &&
        nB->GetMappingMode() == nS->GetMappingMode() && nB->GetReferenceMode() == nS->GetReferenceMode() &&
        (nB->GetMappingMode() == Element::eByControlPoint || nB->GetMappingMode() == Element::eByPolygonVertex);
    if (comparable)
    {
        const OzmAMatrix pivot = PivotOf(base);
        // First polygon vertex of every control point, one table for all.
        OzmPodBuffer<int> firstVertex;
        const bool byVertex = nB->GetMappingMode() == Element::eByPolygonVertex;
        if (byVertex)
        {
            firstVertex.Resize(base.GetControlPointsCount());
            for (int i = 0; i < firstVertex.GetCount(); ++i) firstVertex.SetAt(i, -1);
            const int* vertices = mesh.GetPolygonVertices();
            // Going from the last polygon vertex to the first lets the lowest position win.
            // Vertices 4, 2, 4 give position 0 for point 4 and 1 for point 2. A point that no
            // polygon uses keeps -1, and values outside the table are passed over.
            for (int p = mesh.GetPolygonVertexCount() - 1; vertices && p >= 0; --p)
                if (vertices[p] >= 0 && vertices[p] < firstVertex.GetCount()) firstVertex.SetAt(vertices[p], p);
        }
        double* out = values.GetArray();
        for (int j = 0; j < changed.GetCount(); ++j)
        {
            const int c = changed.GetAt(j);
            // A point has a single normal in this layout, so under polygon-vertex mapping its
            // first corner stands for all the others.
            const int slot = byVertex ? firstVertex.GetAt(c) : c;
            OzmVector4 s, b;
            // A point that has no polygon vertex, or no normal on either side, is skipped, but its
            // triple keeps its place so later ones still line up with their indices.
            if (slot < 0 || !SlotValue(nS, slot, s) || !SlotValue(nB, slot, b)) continue;
            const OzmVector4 offset = Offset(s, b, pivot);
            for (int k = 0; k < 3; ++k) out[3 * j + k] = offset[k];
        }
    }
    io.BeginFieldWrite("Normals");
    OzmWriteFieldArray(io, count * 3, values.GetArray());
    io.EndFieldWrite();
}

}  // namespace
void WriteShapeRecord(WriteState& state, OzmShape& shape)
{
    OzmGeometry* base = shape.GetBaseGeometry();
    // Every layout is measured against a base, so a shape without one writes no fields at all.
    if (!base) return;
    OzmIO& io = state.mIO;
    OzmPodBuffer<int> changed;
    FindChangedControlPoints(*base, shape, changed);
    // The older layout, version 100, always holds offsets, whatever the shape's absolute mode, and
    // carries its normals in a "Normals" field. Version 101 respects the mode and uses sparse
    // layer elements. ReadShape tells them apart by this number.
    if (state.mExportVersion < 2019 || shape.IsLegacyStyle())
    {
        io.WriteFieldInt("Version", 100);
        WriteShapeGeometry(io, *base, shape, changed, false);
        WriteLegacyShapeNormals(io, *base, shape, changed);
        return;
    }
    io.WriteFieldInt("Version", 101);
    WriteShapeGeometry(io, *base, shape, changed, shape.IsAbsoluteMode());
    WriteShapeLayerElements(state, shape.GetManager(), *base, shape);
}

// The embedded layout: one "Shape" field per channel of the geometry's
// blend shapes, holding the channel's first target.
void WriteEmbeddedShapes(OzmIO& io, const OzmGeometry& geometry, OzmStatus* status)
{
    const int deformers = geometry.GetDeformerCount(OzmDeformer::eBlendShape);
    for (int d = 0; d < deformers; ++d)
    {
        auto* blend = static_cast<OzmBlendShape*>(geometry.GetDeformer(d, OzmDeformer::eBlendShape));
        for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            // Only target 0 is taken; further targets of the channel have no place in this layout.
            OzmShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            if (!shape) continue;
            OzmPodBuffer<int> changed;
            // A given status also turns on the comparison over common points, because there is
            // then somewhere to report the mismatch. Without one, a shape of another point count
            // is written with the empty marker.
            FindChangedControlPoints(geometry, *shape, changed, status != nullptr);
            if (status && shape->GetControlPointsCount() != geometry.GetControlPointsCount())
            {
                // The fixed buffer takes just the part with the numbers, where snprintf cuts
                // anything too long. The name can have any length and goes through OzmString.
                char text[96];
                std::snprintf(text, sizeof(text), " has %d points, its base %d: written over the points both hold",
                              shape->GetControlPointsCount(), geometry.GetControlPointsCount());
                OzmString warning("Shape \"");
                warning += shape->GetName();
                warning += "\"";
                warning += text;
                status->AddWarning(warning.Buffer());
            }
            io.BeginFieldWrite("Shape");
            io.WriteValueString(shape->GetName());
            io.BeginBlockWrite();
            // This layout carries no version and no mode of its own, so the values are always
            // offsets.
            WriteShapeGeometry(io, geometry, *shape, changed, false);
            WriteLegacyShapeNormals(io, geometry, *shape, changed);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
    }
}

namespace {

// Reads what WriteShapeGeometry wrote. Missing fields are accepted; false comes back only when
// there are more vertices than indexes.
bool ReadShapeGeometry(ReadState& state, OzmShape& shape)
{
    OzmIO& io = state.mIO;
    if (io.BeginFieldRead("Indexes"))
    {
        int n = 0;
        const int* values = OzmReadFieldArrayInt(io, n);
        if (!values) n = 0;
        shape.SetControlPointIndicesCount(n);
        // The shape hands out its index array as const, so the cast lets the entries be filled in
        // place. They are stored as read, which lets the -1 marker of an absolute shape through.
        auto& indices = const_cast<OzmArray<int>&>(shape.GetControlPointIndices());
        for (int i = 0; i < n && i < indices.GetCount(); ++i) indices.SetAt(i, values[i]);
        // The shape gets one point per index, not one per base point. The vertex count below is
        // checked against this size, so this has to come first.
        shape.InitControlPoints(n);
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("Vertices"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        if (!values) n = 0;
        // Integer division drops an incomplete triple: 8 values make 2 vertices.
        const int count = n / 3;
        if (count > shape.GetControlPointsCount())
        {
            Report(state, OzmStatus::eInvalidParameter, "Invalid parameter while reading shape vertices");
            io.EndFieldRead();
            return false;
        }
        OzmVector4* points = shape.GetControlPoints();
        // Values within kShapeTolerance of zero become exactly zero.
        auto clean = [](double v) { return std::abs(v) <= kShapeTolerance ? 0.0 : v; };
        for (int i = 0; points && i < count; ++i)
            points[i] = OzmVector4(clean(values[3 * i]), clean(values[3 * i + 1]), clean(values[3 * i + 2]), 0.0);
        io.EndFieldRead();
    }
    return true;
}

// Gives the normals of layer 0, creating the layer and the element where they are missing. The
// result is null only if one of them could not be made, so callers test it.
OzmLayerElementNormal* LayerZeroNormals(OzmGeometryBase& geometry)
{
    if (geometry.GetLayerCount() == 0) geometry.CreateLayer();
    OzmLayer* layer = geometry.GetLayer(0);
    if (!layer) return nullptr;
    if (!layer->GetNormals()) layer->SetNormals(OzmLayerElementNormal::Create(&geometry, ""));
    return layer->GetNormals();
}

bool ReadShapeNormals(ReadState& state, OzmShape& shape)
{
    // Normals the options leave out are not a failure, while a missing field returns false.
    if (!state.mOptions.mNormal) return true;
    OzmIO& io = state.mIO;
    if (!io.BeginFieldRead("Normals")) return false;
    int n = 0;
    const double* values = OzmReadFieldArrayDouble(io, n);
    if (!values) n = 0;
    if (OzmLayerElementNormal* normals = LayerZeroNormals(shape))
    {
        // The file has one normal per stored index, so the mapping is by control point even where
        // the base maps its normals by polygon vertex.
        normals->SetMappingMode(Element::eByControlPoint);
        normals->SetReferenceMode(Element::eDirect);
        auto clean = [](double v) { return std::abs(v) <= kShapeTolerance ? 0.0 : v; };
        for (int i = 0; i + 2 < n; i += 3)
            normals->GetDirectArray().Add(
                OzmVector4(clean(values[i]), clean(values[i + 1]), clean(values[i + 2]), 0.0));
    }
    io.EndFieldRead();
    return true;
}

}  // namespace
bool ReadShape(ReadState& state, OzmShape& shape)
{
    // A record without a version field is taken as the older layout.
    const int version = state.mIO.ReadFieldInt("Version", 100);
    const bool geometry = ReadShapeGeometry(state, shape);
    if (version > 100)
    {
        // The flag is set before the shared layer-element reader runs, since that reader is given
        // nothing but the state.
        state.mIsShape = true;
        ReadLayerElements(state);
        return true;
    }
    const bool normals = ReadShapeNormals(state, shape);
    // One part is enough. False needs both: more vertices than indexes, and normals that were
    // wanted but have no field.
    return geometry || normals;
}

namespace {
// A version-5 shape record mended in place: the text, then which shape and
// what it holds.
void ShapeWarning(ReadState& state, const char* text, const OzmShape& shape, const char* cause)
{
    // The opening quote of the name is added here and the closing one must start cause, giving for
    // example: shape "Smile" names point 9 of 8.
    OzmString warning(text);
    warning += ": shape \"";
    warning += shape.GetName();
    warning += cause;
    state.mStatus.AddWarning(warning.Buffer());
}

// One embedded "Shape" field's block into shape, on base.
void ReadLegacyShape(ReadState& state, OzmShape& shape, const OzmGeometry& base)
{
    OzmIO& io = state.mIO;
    if (!io.BeginBlockRead()) return;
    // The index count is kept beyond its field because it sizes the points and the normals below.
    // Without "Indexes" it stays 0, and any vertices then count as too many.
    int n = 0;
    if (io.BeginFieldRead("Indexes"))
    {
        const int* values = OzmReadFieldArrayInt(io, n);
        if (!values) n = 0;
        shape.SetControlPointIndicesCount(n);
        auto& indices = const_cast<OzmArray<int>&>(shape.GetControlPointIndices());
        const int points = base.GetControlPointsCount();
        int bad = -1;  // the first index naming no point
        for (int i = 0; i < n && i < indices.GetCount(); ++i)
        {
            int value = values[i];
            // An index outside the base's points is replaced by 0 and reading goes on. Only the
            // position of the first one is kept, for the message.
            if (value < 0 || value >= points)
            {
                if (bad < 0) bad = i;
                value = 0;
            }
            indices.SetAt(i, value);
        }
        if (bad >= 0 && state.mVersion5)
        {
            char cause[64];
            std::snprintf(cause, sizeof(cause), "\" names point %d of %d", values[bad], points);
            ShapeWarning(state, "Invalid parameter while reading shape indices", shape, cause);
        }
        else if (bad >= 0)
            Report(state, OzmStatus::eIndexOutOfRange,
                   "Bad value in array (Shape) would cause an out of bounds access");
        io.EndFieldRead();
    }
    shape.InitControlPoints(n);
    if (io.BeginFieldRead("Vertices"))
    {
        int m = 0;
        const double* values = OzmReadFieldArrayDouble(io, m);
        if (!values) m = 0;
        int count = m / 3;
        // Surplus offsets are cut off to match the indices. In a version-5 file with 8 indices, 10
        // base points and 12 offsets, both warnings are added, and the first 8 offsets are kept.
        if (count > shape.GetControlPointsCount())
        {
            if (!state.mVersion5)
                Report(state, OzmStatus::eInvalidParameter, "[Shape] Bad number of elements in array (Control Points)");
            else
            {
                char cause[64];
                std::snprintf(cause, sizeof(cause), "\" holds %d offsets and %d indices", count, n);
                if (count > base.GetControlPointsCount())
                    ShapeWarning(state, "Invalid shape control points size", shape, cause);
                ShapeWarning(state, "Invalid shape control points size greater than indices array", shape, cause);
            }
            count = shape.GetControlPointsCount();
        }
        OzmVector4* points = shape.GetControlPoints();
        // Small offsets are kept as read here, unlike in ReadShapeGeometry, which turns them into
        // zero.
        for (int i = 0; points && i < count; ++i)
            points[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        io.EndFieldRead();
    }
    if (state.mOptions.mNormal && io.BeginFieldRead("Normals"))
    {
        int m = 0;
        const double* values = OzmReadFieldArrayDouble(io, m);
        if (!values) m = 0;
        if (OzmLayerElementNormal* normals = LayerZeroNormals(shape))
        {
            normals->SetMappingMode(Element::eByControlPoint);
            normals->SetReferenceMode(Element::eDirect);
            auto& direct = normals->GetDirectArray();
            // The array always has one normal per index, even when the field is shorter. With 4
            // indices and 9 values, normals 0 to 2 are set from the file.
            direct.Resize(n);
            for (int i = 0; i < n && 3 * i + 2 < m; ++i)
                direct.SetAt(i, OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0));
        }
        io.EndFieldRead();
    }
    io.EndBlockRead();
}

}  // namespace
void ReadLegacyShapes(ReadState& state, OzmGeometry& geometry)
{
    OzmIO& io = state.mIO;
    if (io.GetFieldInstanceCount("Shape") <= 0) return;
    OzmObject* container = state.mContainer;
    OzmManager* manager = geometry.GetManager();
    // The blend shape, its shapes and its channels are created on the container if the state has
    // one, otherwise on the geometry's manager.
    OzmBlendShape* blend = container ? OzmBlendShape::Create(container, "") : OzmBlendShape::Create(manager, "");
    if (!blend) return;
    OzmString blendName;
    for (int i = 0; io.BeginFieldRead("Shape"); ++i)
    {
        OzmString name(OzmObject::StripPrefix(io.ReadValueString()));
        OzmString channelName = name;
        // The last dot separates the blend shape's name from the channel's: "Face.Smile" gives
        // channel "Smile" and blend shape "Face", while the shape keeps the full name. Only the
        // first field names the blend shape; if it has no dot, the name stays empty.
        const char* dot = std::strrchr(name.Buffer(), '.');
        if (dot)
        {
            channelName = OzmString(dot + 1);
            if (i == 0) blendName = OzmString(name.Buffer(), size_t(dot - name.Buffer()));
        }
        OzmShape* shape =
            container ? OzmShape::Create(container, name.Buffer()) : OzmShape::Create(manager, name.Buffer());
        OzmBlendShapeChannel* channel = nullptr;
        if (shape)
        {
            ReadLegacyShape(state, *shape, geometry);
            channel = container ? OzmBlendShapeChannel::Create(container, channelName.Buffer())
                                : OzmBlendShapeChannel::Create(manager, channelName.Buffer());
        }
        // The field is closed before the failure test so that leaving the loop does not leave it
        // open.
        io.EndFieldRead();
        if (!shape || !channel)
        {
            // A failed creation ends the loop, but channels added before it are kept.
            if (shape) shape->Destroy();
            break;
        }
        // The mark makes WriteShapeRecord choose the version 100 layout when this shape is saved
        // again.
        shape->SetLegacyStyle(true);
        if (channel->AddTargetShape(shape, 100.0))
            blend->AddBlendShapeChannel(channel);
        else
        {
            // A shape the channel does not accept is destroyed together with its channel, and the
            // loop goes on with the next field.
            shape->Destroy();
            channel->Destroy();
        }
    }
    blend->SetName(blendName.Buffer());
    // The geometry gets the deformer only if at least one channel was added; an empty one is
    // destroyed here.
    if (blend->GetBlendShapeChannelCount() > 0)
        geometry.AddDeformer(blend);
    else
        blend->Destroy();
}

}  // namespace OzmGeometryRecords
