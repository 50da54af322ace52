// The completion of sparse blend-shape targets after import: full copies
// of their bases.
#include "fileio/native/v7/geometry_records_impl.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "base/alloc.h"
#include "base/color.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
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
// Rewrites one kind of layer element of a sparse shape as a full copy laid out like the base's.
// Layers are paired by number, and a pair is left alone unless the shape's element is
// eIndexToDirect with one index per slot of the base. Each index then picks the shape's own value
// for that slot. In relative mode with indices {-1, 0, -1} and one stored vector d, the result is
// b0, b1 + d, b2.
template <class E, class T, class Get>
void CompleteShapeElement(const OzmGeometryBase& base, OzmShape& shape, bool absolute, Get get, bool fill,
                          const T& fillValue)
{
    const int layers = shape.GetLayerCount() < base.GetLayerCount() ? shape.GetLayerCount() : base.GetLayerCount();
    for (int g = 0; g < layers; ++g)
    {
        E* eS = get(shape.GetLayer(g));
        E* eB = get(base.GetLayer(g));
        if (!eS || !eB || eS->GetReferenceMode() != Element::eIndexToDirect) continue;
        const int slots = SlotCount(eB);
        if (eS->GetIndexArray().GetCount() != slots) continue;
        // The arrays are copied out first because the same element is cleared and refilled below,
        // while every slot still needs the old indices and values.
        std::vector<T, OzmHookAllocator<T>> kept;
        std::vector<int, OzmHookAllocator<int>> keptIndices;
        kept.reserve(size_t(eS->GetDirectArray().GetCount()));
        keptIndices.reserve(size_t(slots));
        for (int i = 0; i < eS->GetDirectArray().GetCount(); ++i) kept.push_back(eS->GetDirectArray().GetAt(i));
        for (int i = 0; i < slots; ++i) keptIndices.push_back(eS->GetIndexArray().GetAt(i));
        eS->GetDirectArray().Clear();
        eS->GetIndexArray().Clear();
        // Taking over the base's modes makes the rebuilt arrays mean the same slots as the base's.
        eS->SetMappingMode(eB->GetMappingMode());
        eS->SetReferenceMode(eB->GetReferenceMode());
        for (int i = 0; i < slots; ++i)
        {
            T b{};
            SlotValue(eB, i, b);
            const int u = keptIndices[size_t(i)];
            T value = b;
            // An index outside the stored values, such as -1, means the shape holds nothing for
            // this slot. It then gets the base's value, or fillValue when fill is set, in relative
            // mode too.
            if (u < 0 || u >= int(kept.size()))
                value = fill ? fillValue : b;
            else if (absolute)
                value = kept[size_t(u)];
            else if constexpr (std::is_same_v<T, OzmColor>)
            {
                // Colour offsets are clamped per channel: a base of 0.9 plus 0.3 gives 1.0, and
                // 0.2 minus 0.5 gives 0.0.
                auto clamp = [](double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; };
                const T d = kept[size_t(u)];
                value = OzmColor(clamp(b.mRed + d.mRed), clamp(b.mGreen + d.mGreen), clamp(b.mBlue + d.mBlue),
                                 clamp(b.mAlpha + d.mAlpha));
            }
            else if constexpr (std::is_same_v<T, OzmVector4>)
            {
                const T d = kept[size_t(u)];
                // Only three components are offsets; the fourth comes from the base.
                value = OzmVector4(b[0] + d[0], b[1] + d[1], b[2] + d[2], b[3]);
            }
            else
            {
                const T d = kept[size_t(u)];
                value = OzmVector2(b[0] + d[0], b[1] + d[1]);
            }
            eS->GetDirectArray().Add(value);
            // Each slot has added exactly one direct value, so slot i points at value i. Equal
            // values are not merged.
            if (eB->GetReferenceMode() == Element::eIndexToDirect) eS->GetIndexArray().Add(i);
        }
    }
}

void CompleteShapeElements(const OzmGeometryBase& base, OzmShape& shape)
{
    // Only mesh bases are completed; for other geometry the shape's elements stay as imported.
    if (base.GetAttributeType() != OzmNodeAttribute::eMesh) return;
    const bool absolute = shape.IsAbsoluteMode();
    // Just a placeholder argument: with fill false, fillValue is not used.
    const OzmVector4 noVector;
    CompleteShapeElement<OzmLayerElementNormal, OzmVector4>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetNormals() : nullptr; }, false, noVector);
    CompleteShapeElement<OzmLayerElementBinormal, OzmVector4>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetBinormals() : nullptr; }, false, noVector);
    CompleteShapeElement<OzmLayerElementTangent, OzmVector4>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetTangents() : nullptr; }, false, noVector);
    CompleteShapeElement<OzmLayerElementVertexColor, OzmColor>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetVertexColors() : nullptr; }, true,
        OzmColor(0, 0, 0, 0));
    // UV sets are held per texture channel, so each channel is completed separately.
    for (int c = 0; c < kChannelCount; ++c)
    {
        const auto channel = Element::EType(kFirstChannel + c);
        CompleteShapeElement<OzmLayerElementUV, OzmVector2>(
            base, shape, absolute, [channel](OzmLayer* l) { return l ? l->GetUVs(channel) : nullptr; }, false,
            OzmVector2());
    }
}
}  // namespace
}  // namespace OzmGeometryRecords

using namespace OzmGeometryRecords;

// Run this once per import. It replaces the sparse points with full ones, so a second pass would
// take full positions for sparse entries.
void OzmCompleteShapes(OzmScene* scene, OzmStatus& status)
{
    if (!scene) return;
    const OzmCriteria shapes = OzmCriteria::ObjectType(OzmShape::ClassId);
    const int count = scene->GetSrcObjectCount(shapes);
    for (int s = 0; s < count; ++s)
    {
        auto* shape = static_cast<OzmShape*>(scene->GetSrcObject(shapes, s));
        OzmBlendShapeChannel* channel = shape ? shape->GetBlendShapeChannel() : nullptr;
        OzmBlendShape* blend = channel ? channel->GetBlendShapeDeformer() : nullptr;
        OzmGeometry* base = blend ? blend->GetGeometry() : nullptr;
        // A shape whose chain of channel, deformer and geometry is broken has no base to copy and
        // is skipped.
        if (!base) continue;
        const OzmArray<int>& indices = shape->GetControlPointIndices();
        const int n =
            indices.GetCount() < shape->GetControlPointsCount() ? indices.GetCount() : shape->GetControlPointsCount();
        // InitControlPoints below resizes the shape's own array, so the sparse points are saved
        // first.
        OzmPodBuffer<double> sparse;
        sparse.Resize(n * 3);
        for (int j = 0; j < n; ++j)
        {
            const OzmVector4 v = shape->GetControlPoints()[j];
            for (int k = 0; k < 3; ++k) sparse.SetAt(3 * j + k, v[k]);
        }
        const bool absolute = shape->IsAbsoluteMode();
        const int points = base->GetControlPointsCount();
        shape->InitControlPoints(points);
        OzmVector4* target = shape->GetControlPoints();
        const OzmVector4* source = base->GetControlPoints();
        // Every point starts as the base's, so points the shape does not list remain undeformed.
        for (int i = 0; target && i < points; ++i) target[i] = source[i];
        // A single zero entry, at index -1 in absolute mode or 0 in relative mode, stands for a
        // shape without changes. Without this test the absolute form would be reported as an
        // out-of-range index.
        const bool marker = n == 1 && indices.GetAt(0) == (absolute ? -1 : 0) && Near(sparse.GetAt(0), 0.0) &&
                            Near(sparse.GetAt(1), 0.0) && Near(sparse.GetAt(2), 0.0);
        bool reported = false;
        for (int j = 0; !marker && target && j < n; ++j)
        {
            const int c = indices.GetAt(j);
            if (c < 0 || c >= points)
            {
                // The error is set once per shape; later bad entries are skipped silently and the
                // valid ones still apply.
                if (!reported)
                    status.SetCode(OzmStatus::eIndexOutOfRange, "%s",
                                   "Bad value in array (Shape) would cause an out of bounds access");
                reported = true;
                continue;
            }
            const double* v = sparse.GetArray() + 3 * j;
            // With a base point (1, 2, 3) and an entry (0, 1, 0), absolute mode gives (0, 1, 0)
            // and relative mode (1, 3, 3). The fourth component is the base's in both.
            if (absolute)
                target[c] = OzmVector4(v[0], v[1], v[2], source[c][3]);
            else
                target[c] = OzmVector4(source[c][0] + v[0], source[c][1] + v[1], source[c][2] + v[2], source[c][3]);
        }
        if (!shape->IsLegacyStyle()) CompleteShapeElements(*base, *shape);
    }
}
