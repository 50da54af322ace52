// The whole-list path of OzmMeshAssembly: points and polygons handed over
// in one call each, and layer elements of any kind in any layer built from
// the reader's own lists.

#include <cmath>
#include <cstring>

#include "fileio/assemble/element_fill.h"
#include "fileio/assemble/mesh_assembly.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/status.h"

namespace {
// A kind without a case here gives eUnknown, which BuildElements passes over, so a new kind needs
// a case here and another in the switch there.
OzmLayerElement::EType LayerType(OzmMeshAssembly::EElement kind)
{
    switch (kind)
    {
    case OzmMeshAssembly::eElementNormal:
        return OzmLayerElement::eNormal;
    case OzmMeshAssembly::eElementTangent:
        return OzmLayerElement::eTangent;
    case OzmMeshAssembly::eElementBinormal:
        return OzmLayerElement::eBiNormal;
    case OzmMeshAssembly::eElementUV:
        return OzmLayerElement::eUV;
    case OzmMeshAssembly::eElementColor:
        return OzmLayerElement::eVertexColor;
    case OzmMeshAssembly::eElementMaterial:
        return OzmLayerElement::eMaterial;
    case OzmMeshAssembly::eElementSmoothing:
        return OzmLayerElement::eSmoothing;
    default:
        return OzmLayerElement::eUnknown;
    }
}

// CheckElements indexes this by mKind, so the names must stand in the order of EElement's values.
const char* const kElementNames[] = {"normal", "tangent", "binormal", "UV", "colour", "material", "smoothing"};

// The element's values, made from width doubles an item, replacing what
// the array held.
template <class T, class Make>
void FillValues(OzmLayerElementArrayTemplate<T>& target, const OzmMeshAssembly::Element& element, Make make)
{
    const int count = element.mValueCount;
    T* items = OzmLockUnset(target, count);
    // Without a buffer there is nothing to fill and nothing to unlock.
    if (!items) return;
    const double* values = element.mValues;
    const int width = element.mWidth;
    // Slices can run at the same time: each writes its own range of items, and make must keep no
    // state between calls.
    OzmForSlices(count, [&](int, int begin, int end) {
        // The offset is worked out in 64 bits because it can pass the range of int: at width 4,
        // item 600000000 begins at double 2400000000.
        for (int i = begin; i < end; ++i) items[i] = make(values + OzmInt64(i) * width);
    });
    OzmUnlock(target, items);
}

void FillIndices(OzmLayerElementArrayTemplate<int>& target, const int* indices, int count)
{
    OzmFillCopy(target, indices, count);
}

// Values and, unless the element is direct, indices.
template <class T, class Make>
void Fill(OzmLayerElementTemplate<T>& target, const OzmMeshAssembly::Element& element, Make make)
{
    // For a direct element mIndices is never read, and the target's index array stays as it was.
    FillValues(target.GetDirectArray(), element, make);
    if (element.mReference != OzmLayerElement::eDirect)
        FillIndices(target.GetIndexArray(), element.mIndices, element.mIndexCount);
}
}  // namespace

void OzmMeshAssembly::AddPoints(const double* xyz, int count)
{
    if (count <= 0) return;
    ReservePoints(mPoints.GetCount() + count);
    OzmVector4* out = mPoints.Extend(count);
    // Point i takes the three doubles from xyz[3 * i], and the fourth component is set to 1.
    for (int i = 0; i < count; ++i) out[i] = OzmVector4(xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2], 1.0);
}

// starts holds offsets into corners; a polygon ends where the next begins, and the last ends at
// cornerCount. With starts {0, 4} and cornerCount 7, the polygons have 4 and 3 corners.
void OzmMeshAssembly::AddPolygons(const int* starts, int polygons, const int* corners, int cornerCount,
                                  const int* materials)
{
    if (polygons <= 0) return;
    bool anyAttribute = false;
    for (int a = 0; a < eAttributeCount; ++a) anyAttribute |= mUsed[a];
    // Once an attribute is in use, polygons go through BeginPolygon and AddCorner one by one; the
    // block copy further down records only starts, corner points and materials.
    if (anyAttribute)
    {
        // Corners given one by one before: these name no attribute value.
        for (int p = 0; p < polygons; ++p)
        {
            BeginPolygon(materials ? materials[p] : -1);
            const int end = p + 1 < polygons ? starts[p + 1] : cornerCount;
            for (int c = starts[p]; c < end; ++c) AddCorner(corners[c]);
        }
        return;
    }
    // Taken before the corner list grows, since it turns the caller's offsets into places in the
    // whole list: with 12 corners held, starts {0, 4} are stored as 12 and 16.
    const int base = mCornerPoints.GetCount();
    ReservePolygons(polygons, cornerCount);
    int* outStarts = mPolygonStarts.Extend(polygons);
    for (int p = 0; p < polygons; ++p) outStarts[p] = base + starts[p];
    if (cornerCount > 0) std::memcpy(mCornerPoints.Extend(cornerCount), corners, size_t(cornerCount) * sizeof(int));
    if (!materials)
    {
        // mPolygonMaterials is filled only once some polygon has a material; from then on it holds
        // one entry a polygon, so polygons without one add -1.
        if (mAnyMaterial)
            for (int p = 0; p < polygons; ++p) mPolygonMaterials.Add(-1);
        return;
    }
    if (!mAnyMaterial)
    {
        // The polygons before had none.
        mAnyMaterial = true;
        // mPolygonStarts already counts this call's polygons: with 10 held before and 5 added it
        // says 15, and 10 entries of -1 are needed to keep entry p with polygon p.
        const int before = mPolygonStarts.GetCount() - polygons;
        mPolygonMaterials.Reserve(mPolygonStarts.GetCapacity());
        for (int p = 0; p < before; ++p) mPolygonMaterials.Add(-1);
    }
    std::memcpy(mPolygonMaterials.Extend(polygons), materials, size_t(polygons) * sizeof(int));
}

bool OzmMeshAssembly::CheckElements(OzmStatus& status) const
{
    for (int e = 0; e < mElements.GetCount(); ++e)
    {
        const Element& element = mElements.GetArray()[e];
        if (element.mReference == OzmLayerElement::eDirect) continue;
        const bool material = element.mKind == eElementMaterial;
        // -1 becomes 0 for materials: a polygon without one.
        const unsigned shift = material ? 1u : 0u;
        // Converting to unsigned lets one comparison catch both ends. With 3 values, index 3
        // fails, and so does -1, which turns into 4294967295. For materials the added 1 takes -1
        // to 0, which passes, while -2 becomes 4294967295 and fails.
        const unsigned count = material ? unsigned(INT32_MAX) : unsigned(element.mValueCount);
        bool bad = false;
        // This pass only learns whether some index is out of range, with no early exit, so that it
        // can vectorise. The slower pass below runs only after a failure, to find the first bad
        // index for the message.
        for (int i = 0; i < element.mIndexCount; ++i) bad |= unsigned(element.mIndices[i]) + shift >= count + shift;
        if (!bad) continue;
        for (int i = 0; i < element.mIndexCount; ++i)
        {
            const int index = element.mIndices[i];
            if (unsigned(index) + shift < count + shift) continue;
            if (material)
                status.SetCode(OzmStatus::eIndexOutOfRange, "layer %d material index %d at %d below -1", element.mLayer,
                               index, i);
            else
                status.SetCode(OzmStatus::eIndexOutOfRange, "layer %d %s index %d at %d outside 0..%d", element.mLayer,
                               kElementNames[element.mKind], index, i, int(count) - 1);
            return false;
        }
    }
    return true;
}

// Indices are copied as they stand, with no range test here; CheckElements is where they are
// tested.
void OzmMeshAssembly::BuildElements(OzmMesh& mesh) const
{
    for (int e = 0; e < mElements.GetCount(); ++e)
    {
        const Element& data = mElements.GetArray()[e];
        const OzmLayerElement::EType type = LayerType(data.mKind);
        // Such elements are dropped without an error.
        if (type == OzmLayerElement::eUnknown || data.mLayer < 0) continue;
        if (data.mKind == eElementMaterial && data.mLayer == 0)
        {
            // Layer 0's materials are the mesh's own, made as polygons
            // record them.
            mesh.InitMaterialIndices(data.mMapping);
            if (OzmLayerElementMaterial* materials = mesh.GetLayer(0)->GetMaterials())
                FillIndices(materials->GetIndexArray(), data.mIndices, data.mIndexCount);
            continue;
        }
        while (mesh.GetLayerCount() <= data.mLayer) mesh.CreateLayer();
        // Layers are made in sequence up to the one asked for, so an element in layer 2 of a mesh
        // with one layer also brings layer 1 into being.
        OzmLayer* layer = mesh.GetLayer(data.mLayer);
        if (!layer) continue;
        OzmLayerElement* element = layer->GetLayerElementOfType(type);
        // An element already in the layer is reused, so of two entries with the same kind and
        // layer, the later one's modes and values stand.
        if (!element) element = layer->CreateLayerElementOfType(type);
        if (!element) continue;
        element->SetMappingMode(data.mMapping);
        element->SetReferenceMode(data.mReference);
        // Reads four doubles whatever mWidth says, so these kinds need a width of at least 4;
        // colours need the same, UVs at least 2.
        auto vector4 = [](const double* v) { return OzmVector4(v[0], v[1], v[2], v[3]); };
        // The casts rely on LayerType having chosen the element's type from this same mKind; the
        // two switches must agree.
        switch (data.mKind)
        {
        case eElementNormal:
        case eElementTangent:
        case eElementBinormal:
            Fill(*static_cast<OzmLayerElementTemplate<OzmVector4>*>(element), data, vector4);
            break;
        case eElementUV:
            Fill(*static_cast<OzmLayerElementUV*>(element), data,
                 [](const double* v) { return OzmVector2(v[0], v[1]); });
            break;
        case eElementColor:
            Fill(*static_cast<OzmLayerElementVertexColor*>(element), data,
                 [](const double* v) { return OzmColor(v[0], v[1], v[2], v[3]); });
            break;
        case eElementMaterial:
            // Materials carry indices only; mValues is not read.
            FillIndices(static_cast<OzmLayerElementMaterial*>(element)->GetIndexArray(), data.mIndices,
                        data.mIndexCount);
            break;
        case eElementSmoothing:
            // Smoothing takes values only, whatever its reference mode. Rounding to nearest makes
            // 2.9999 a 3, where a plain cast would give 2.
            FillValues(static_cast<OzmLayerElementSmoothing*>(element)->GetDirectArray(), data,
                       [](const double* v) { return int(std::lround(v[0])); });
            break;
        default:
            break;
        }
    }
}
