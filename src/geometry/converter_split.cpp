/*
 * Cuts a mesh into parts by the material index of each polygon, then rebuilds points, layer
 * elements, skins and blend shapes for each part. A first pass assigns polygons to groups. For
 * each used group a second pass fills the position lists in Group and the old-to-new point table,
 * and the copying steps read only those lists and that table. Elements are filled by their
 * mapping, deformers are cloned and renumbered, and the parts are attached to the nodes that hold
 * the source. The source is detached and destroyed last, because every part is read from it.
 */
#include "geometry/converter_split.h"

#include <cstring>
#include <string>

#include "base/color.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/converter_animation_hooks.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

using Element = OzmLayerElement;

// Holds an array's items under a lock for the length of a copy.
template <class T>
class Locked
{
public:
    // An empty array is not locked, and a refused lock sets the count to 0. Loops bounded by
    // Count() therefore never touch a null pointer.
    Locked(OzmLayerElementArrayTemplate<T>& array, OzmLayerElementArray::ELockMode mode) : mArray(array)
    {
        mCount = array.GetCount();
        if (mCount > 0) mData = array.GetLocked(mode);
        if (!mData) mCount = 0;
    }
    ~Locked()
    {
        // Releases only a lock that was obtained, so an empty array needs no matching release.
        if (mData) mArray.Release(&mData);
    }
    // A copy would hold the same pointer and release the same lock a second time.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    T* Data() const { return static_cast<T*>(mData); }
    int Count() const { return mCount; }

private:
    OzmLayerElementArrayTemplate<T>& mArray;
    void* mData = nullptr;
    int mCount = 0;
};

// What a group keeps of the source: its control points in first-use order,
// its corners as source polygon-vertex positions, and its polygons.
struct Group
{
    // Set while polygons are being assigned; a group that stays false yields no mesh.
    bool mUsed = false;
    OzmMesh* mMesh = nullptr;
    // The inverse of the split's newOfOld table. For polygons naming points 7, 3, 7 it holds {7,
    // 3}, and the corners are renumbered 0, 1, 0.
    OzmArray<int> mOldOfNew;  // new control point -> source control point
    // Holds positions in the polygon-vertex array, not control points, so two corners on the same
    // point keep separate values such as UVs.
    OzmArray<int> mCorners;   // source polygon-vertex position per new corner
    OzmArray<int> mPolygons;  // source polygon per new polygon
};

// Appends the source values at the positions (control points, corners or
// polygons, as the mapping says) to the target element; an indexed target
// gets each new value's position as its index.
template <class T>
void AppendValues(const OzmLayerElementTemplate<T>& from, OzmLayerElementTemplate<T>& to, const OzmArray<int>& at)
{
    // The reference modes of the two elements are read separately: the source's decides how a
    // value is looked up, the target's decides whether indices are written.
    const int count = at.GetCount();
    if (count == 0) return;
    Locked<T> direct(from.GetDirectArray(), OzmLayerElementArray::eReadLock);
    Locked<int> index(from.GetIndexArray(), OzmLayerElementArray::eReadLock);
    const bool viaIndex = from.GetReferenceMode() == Element::eIndexToDirect;
    OzmLayerElementArrayTemplate<T>& targetDirect = to.GetDirectArray();
    // New values go behind those already present, so a target that should hold only the group's
    // values must be empty beforehand.
    const int base = targetDirect.GetCount();
    if (!targetDirect.Resize(base + count, true)) return;
    {
        // The array is resized before this lock is taken, and the block ends the lock before the
        // index array is handled.
        Locked<T> out(targetDirect, OzmLayerElementArray::eWriteLock);
        T* values = out.Data();
        const int* positions = at.GetArray();
        for (int i = 0; values && i < count; ++i)
        {
            int s = positions[i];
            // With positions {4, 7} and source indices 2 at 4 and 0 at 7, the new values are
            // direct[2] and direct[0], and an indexed target gets indices 0 and 1. Values shared
            // in the source are thus repeated, one per position.
            if (viaIndex) s = s >= 0 && s < index.Count() ? index.Data()[s] : -1;
            // A position or index out of range still takes its slot with a default value; skipping
            // it would shift all later values onto the wrong points, corners or polygons.
            values[base + i] = s >= 0 && s < direct.Count() ? direct.Data()[s] : T();
        }
    }
    if (to.GetReferenceMode() == Element::eDirect) return;
    OzmLayerElementArrayTemplate<int>& targetIndex = to.GetIndexArray();
    const int indexBase = targetIndex.GetCount();
    if (!targetIndex.Resize(indexBase + count, true)) return;
    Locked<int> out(targetIndex, OzmLayerElementArray::eWriteLock);
    // base is added because the indices must point at the values just appended, not at the start
    // of the direct array.
    for (int i = 0; out.Data() && i < count; ++i) out.Data()[indexBase + i] = base + i;
}

// Copies both arrays unchanged, so the indices still fit the direct values. The target is cleared
// first because Add appends.
template <class T>
void CopyAll(const OzmLayerElementTemplate<T>& from, OzmLayerElementTemplate<T>& to)
{
    to.GetDirectArray().Clear();
    to.GetIndexArray().Clear();
    for (int i = 0; i < from.GetDirectArray().GetCount(); ++i) to.GetDirectArray().Add(from.GetDirectArray().GetAt(i));
    for (int i = 0; i < from.GetIndexArray().GetCount(); ++i) to.GetIndexArray().Add(from.GetIndexArray().GetAt(i));
}

// The values of one element for the group, by its mapping. Mappings the
// split cannot follow (by edge, none) leave the element empty.
template <class T>
void FillElement(const OzmLayerElementTemplate<T>& from, OzmLayerElementTemplate<T>& to, const Group& group)
{
    // Only the source's mapping is consulted; the caller must have given the target the same
    // mapping, or the number of values will not match it.
    switch (from.GetMappingMode())
    {
    case Element::eByControlPoint:
        AppendValues(from, to, group.mOldOfNew);
        break;
    case Element::eByPolygonVertex:
        AppendValues(from, to, group.mCorners);
        break;
    case Element::eByPolygon:
        AppendValues(from, to, group.mPolygons);
        break;
    case Element::eAllSame:
        CopyAll(from, to);
        break;
    default:
        break;
    }
}

// A new element of the source's kind, mapping, reference mode and name in
// the target layer, filled for the group.
template <class E>
void CarryElement(OzmLayer& target, const E* source, Element::EType type, bool isUV, const Group& group)
{
    // A null source is accepted, so callers can pass a layer's getter result without testing it.
    if (!source) return;
    auto* element = static_cast<E*>(target.CreateLayerElementOfType(type, isUV));
    if (!element) return;
    element->SetName(source->GetName());
    // The modes must be set before FillElement runs, because AppendValues reads the target's
    // reference mode to decide whether to write indices.
    element->SetMappingMode(source->GetMappingMode());
    static_cast<OzmLayerElement*>(element)->SetReferenceMode(source->GetReferenceMode());
    FillElement(*source, *element, group);
}

// The source positions a by-control-point, by-corner or by-polygon element
// takes its values from; null for any other mapping.
const OzmArray<int>* Positions(const OzmLayerElement& element, const Group& group)
{
    // The result points into the group, so it is valid only while the group lives and its lists
    // stay unchanged.
    switch (element.GetMappingMode())
    {
    case Element::eByControlPoint:
        return &group.mOldOfNew;
    case Element::eByPolygonVertex:
        return &group.mCorners;
    case Element::eByPolygon:
        return &group.mPolygons;
    default:
        return nullptr;
    }
}

// A user-data element with the source's columns, modes and name, each
// column holding the group's values (the whole source for eAllSame).
void CarryUserData(OzmMesh& target, OzmLayer& layer, const OzmLayerElementUserData* source, const Group& group)
{
    const OzmArray<int>* at = source ? Positions(*source, group) : nullptr;
    // A null list has two meanings here: eAllSame goes on without positions, while every other
    // mapping outside the three followed ones ends the copy.
    if (!source || (!at && source->GetMappingMode() != Element::eAllSame)) return;
    OzmLayerElementUserData* element = OzmLayerElementUserData::Create(&target, *source);
    if (!element) return;
    element->SetName(source->GetName());
    element->SetMappingMode(source->GetMappingMode());
    static_cast<OzmLayerElement*>(element)->SetReferenceMode(source->GetReferenceMode());
    layer.SetUserData(element);
    if (!at)
    {
        // This branch adds only the indices and leaves the columns as Create made them.
        for (int i = 0; i < source->GetIndexArray().GetCount(); ++i)
            element->GetIndexArray().Add(source->GetIndexArray().GetAt(i));
        return;
    }
    Locked<int> index(const_cast<OzmLayerElementUserData*>(source)->GetIndexArray(), OzmLayerElementArray::eReadLock);
    const bool viaIndex = source->GetReferenceMode() == Element::eIndexToDirect;
    const int count = at->GetCount();
    for (int c = 0; c < element->GetDirectArrayCount(); ++c)
    {
        OzmLayerElementArray* from = source->GetDirectArrayVoid(c);
        OzmLayerElementArray* to = element->GetDirectArrayVoid(c);
        if (!from || !to) continue;
        // Columns are handled as untyped arrays, so items are copied as raw bytes of this size.
        const size_t size = to->GetItemSize();
        const int available = from->GetCount();
        to->SetCount(0, true);
        // The column was just emptied, so a group without positions or a differing item size
        // leaves it empty instead of holding mismatched bytes.
        if (count == 0 || size == 0 || size != from->GetItemSize() || !to->SetCount(count, true)) continue;
        void* in = available > 0 ? from->GetLocked(OzmLayerElementArray::eReadLock) : nullptr;
        void* out = to->GetLocked(OzmLayerElementArray::eReadWriteLock);
        for (int i = 0; out && i < count; ++i)
        {
            int s = at->GetAt(i);
            if (viaIndex) s = s >= 0 && s < index.Count() ? index.Data()[s] : -1;
            // Byte offset of item i: with 8-byte items, item 3 starts at byte 24.
            char* item = static_cast<char*>(out) + size * size_t(i);
            // A missing source item is zeroed rather than skipped, so item i keeps belonging to
            // position i.
            if (in && s >= 0 && s < available)
                std::memcpy(item, static_cast<const char*>(in) + size * size_t(s), size);
            else
                std::memset(item, 0, size);
        }
        if (out) to->Release(&out);
        if (in) from->Release(&in);
    }
    if (source->GetReferenceMode() == Element::eDirect) return;
    // Each column now holds one value per position, so the indices simply count 0, 1, 2 and so on.
    for (int i = 0; i < count; ++i) element->GetIndexArray().Add(i);
}

// Used where an element with another mapping, such as smoothing by edge, should not be created at
// all; CarryElement alone would create it and leave it empty.
bool Followable(const OzmLayerElement* element)
{
    if (!element) return false;
    const auto mapping = element->GetMappingMode();
    return mapping == Element::eByControlPoint || mapping == Element::eByPolygonVertex ||
           mapping == Element::eByPolygon || mapping == Element::eAllSame;
}

// Every layer of the source with the elements a group can carry: normals,
// vertex colours, the UV sets (without the displacement-vector channel),
// smoothing, vertex creases, holes and visibility, by-polygon textures, and
// user data, and a material element naming material g (none for the extra
// group).
void BuildLayers(OzmMesh& target, const OzmMesh& source, const Group& group, int g, bool extra)
{
    for (int i = 0; i < source.GetLayerCount(); ++i)
    {
        const OzmLayer* from = source.GetLayer(i);
        // Layers are created until index i exists, so each source layer keeps its number in the
        // part; a negative result from CreateLayer ends the work.
        while (target.GetLayerCount() <= i)
            if (target.CreateLayer() < 0) return;
        OzmLayer* to = target.GetLayer(i);
        if (!from || !to) return;
        CarryElement(*to, from->GetNormals(), Element::eNormal, false, group);
        CarryElement(*to, from->GetVertexColors(), Element::eVertexColor, false, group);
        for (int c = Element::eTextureDiffuse; c < Element::eTextureDisplacementVector; ++c)
            CarryElement(*to, from->GetUVs(Element::EType(c)), Element::EType(c), true, group);
        if (Followable(from->GetSmoothing()))
            CarryElement(*to, from->GetSmoothing(), Element::eSmoothing, false, group);
        if (Followable(from->GetVertexCrease()))
            CarryElement(*to, from->GetVertexCrease(), Element::eVertexCrease, false, group);
        if (Followable(from->GetHole())) CarryElement(*to, from->GetHole(), Element::eHole, false, group);
        if (Followable(from->GetVisibility()))
            CarryElement(*to, from->GetVisibility(), Element::eVisibility, false, group);
        CarryUserData(target, *to, from->GetUserData(), group);
        for (int c = Element::sTypeTextureStartIndex; c <= Element::sTypeTextureEndIndex; ++c)
        {
            const OzmLayerElementTexture* textures = from->GetTextures(Element::EType(c));
            // Textures with any other mapping, eAllSame included, are not carried.
            if (!textures || textures->GetMappingMode() != Element::eByPolygon) continue;
            auto* element = static_cast<OzmLayerElementTexture*>(to->CreateLayerElementOfType(Element::EType(c)));
            if (!element) continue;
            element->SetName(textures->GetName());
            element->SetBlendMode(textures->GetBlendMode());
            element->SetAlpha(textures->GetAlpha());
            element->SetMappingMode(textures->GetMappingMode());
            element->SetReferenceMode(textures->GetReferenceMode());
            FillElement(*textures, *element, group);
        }
        const OzmLayerElementMaterial* materials = from->GetMaterials();
        // The extra group collects polygons whose index names no material of the node, so there is
        // no valid index to store for it.
        if (materials && !extra)
        {
            auto* element = static_cast<OzmLayerElementMaterial*>(to->CreateLayerElementOfType(Element::eMaterial));
            if (!element) continue;
            element->SetName(materials->GetName());
            // All polygons of a part share one material, so a single index replaces the list by
            // polygon.
            element->SetMappingMode(Element::eAllSame);
            element->SetReferenceMode(Element::eIndexToDirect);
            // The group number is also the index in the node's material list. It stays right
            // because the parts are attached to the mesh's own nodes and the material list is not
            // reordered.
            element->GetIndexArray().Add(g);
        }
    }
}

// Skin and cluster pairs whose control point the group uses, renumbered.
void RemapSkin(const OzmSkin& from, OzmSkin& to, const OzmArray<int>& newOfOld)
{
    const OzmArray<int>& indices = from.GetControlPointIndices();
    const OzmArray<double>& weights = from.GetControlPointBlendWeights();
    // The target is a clone that may already hold pairs in source numbering; they must go before
    // renumbered ones are added.
    to.SetControlPointIWCount(0);
    for (int i = 0; i < indices.GetCount(); ++i)
    {
        const int o = indices.GetAt(i);
        // With newOfOld {-1, 0, 1}, a pair on point 0 is dropped and one on point 2 moves to point
        // 1. A missing weight counts as 0.
        if (o >= 0 && o < newOfOld.GetCount() && newOfOld.GetAt(o) >= 0)
            to.AddControlPointIndex(newOfOld.GetAt(o), i < weights.GetCount() ? weights.GetAt(i) : 0.0);
    }
    // Clusters are paired by position, which relies on the clone keeping the source's cluster
    // order.
    for (int l = 0; l < from.GetClusterCount() && l < to.GetClusterCount(); ++l)
    {
        const OzmCluster* source = from.GetCluster(l);
        OzmCluster* target = to.GetCluster(l);
        if (!source || !target) continue;
        const OzmArray<int>& points = source->GetControlPointIndices();
        const OzmArray<double>& values = source->GetControlPointWeights();
        target->SetControlPointIWCount(0);
        for (int i = 0; i < points.GetCount(); ++i)
        {
            const int o = points.GetAt(i);
            if (o >= 0 && o < newOfOld.GetCount() && newOfOld.GetAt(o) >= 0)
                target->AddControlPointIndex(newOfOld.GetAt(o), i < values.GetCount() ? values.GetAt(i) : 0.0);
        }
    }
}

// Clears the target first because AppendValues writes behind existing values. Both elements must
// exist; none is created here.
template <class E>
void Refill(const E* from, E* to, const Group& group)
{
    if (!from || !to) return;
    to->GetDirectArray().Clear();
    to->GetIndexArray().Clear();
    FillElement(*from, *to, group);
}

// The animation of each source channel's "DeformPercent", layer by layer,
// taken over by the same channel of the copy: the curves are shared.
void ShareChannelAnimation(const OzmBlendShape& from, OzmBlendShape& to, const OzmArray<OzmAnimLayer*>& layers)
{
    const OzmConverterAnimationHooks* hooks = OzmGetConverterAnimationHooks();
    // Without hooks or collected layers nothing is shared, and the split goes on.
    if (!hooks || layers.GetCount() == 0) return;
    for (int h = 0; h < from.GetBlendShapeChannelCount() && h < to.GetBlendShapeChannelCount(); ++h)
    {
        OzmBlendShapeChannel* fromChannel = from.GetBlendShapeChannel(h);
        OzmBlendShapeChannel* toChannel = to.GetBlendShapeChannel(h);
        if (!fromChannel || !toChannel) continue;
        for (int l = 0; l < layers.GetCount(); ++l)
        {
            OzmAnimCurveNode* source = fromChannel->DeformPercent.GetCurveNode(layers.GetAt(l), false);
            // A layer on which the source channel has no curve node is skipped, so the copy's
            // curve node is not requested there either.
            if (!source) continue;
            hooks->mShareCurveNode(toChannel->DeformPercent.GetCurveNode(layers.GetAt(l), true), source);
        }
    }
}

// Target shapes rebuilt on the group's control points. A target with fewer
// points than the mesh takes the missing ones from the mesh.
void RemapBlendShape(const OzmBlendShape& from, OzmBlendShape& to, const OzmMesh& source, const Group& group,
                     const OzmArray<int>& newOfOld)
{
    const int newCount = group.mOldOfNew.GetCount();
    for (int h = 0; h < from.GetBlendShapeChannelCount() && h < to.GetBlendShapeChannelCount(); ++h)
    {
        const OzmBlendShapeChannel* fromChannel = from.GetBlendShapeChannel(h);
        OzmBlendShapeChannel* toChannel = to.GetBlendShapeChannel(h);
        if (!fromChannel || !toChannel) continue;
        for (int l = 0; l < fromChannel->GetTargetShapeCount() && l < toChannel->GetTargetShapeCount(); ++l)
        {
            const OzmShape* shapeFrom = fromChannel->GetTargetShape(l);
            OzmShape* shapeTo = toChannel->GetTargetShape(l);
            if (!shapeFrom || !shapeTo) continue;
            // Comes before the count, points and indices are set, so that what follows describes
            // only the group's numbering.
            shapeTo->Reset();
            shapeTo->SetBlendShapeChannel(toChannel);
            shapeTo->SetControlPointCount(newCount);
            const int available = shapeFrom->GetControlPointsCount();
            const OzmVector4* points = shapeFrom->GetControlPoints();
            const OzmVector4* meshPoints = source.GetControlPoints();
            OzmVector4* out = shapeTo->GetControlPoints();
            for (int n = 0; out && n < newCount; ++n)
            {
                const int o = group.mOldOfNew.GetAt(n);
                // With a target of 8 points and a mesh of 10, source point 9 takes the mesh
                // position, which means no displacement there. Every o is a valid mesh point,
                // because the split range-checks it before adding it to mOldOfNew.
                out[n] = points && o < available ? points[o] : meshPoints ? meshPoints[o] : OzmVector4();
            }
            const OzmArray<int>& sparse = shapeFrom->GetControlPointIndices();
            for (int i = 0; i < sparse.GetCount(); ++i)
            {
                const int o = sparse.GetAt(i);
                // A listed point that the group does not use has no new number and is left out.
                if (o >= 0 && o < newOfOld.GetCount() && newOfOld.GetAt(o) >= 0)
                    shapeTo->AddControlPointIndex(newOfOld.GetAt(o));
            }
            // The shape's own normals, tangents, binormals, colours and UVs
            // follow the new numbering.
            const OzmLayer* layerFrom = shapeFrom->GetLayer(0);
            OzmLayer* layerTo = shapeTo->GetLayer(0);
            if (!layerFrom || !layerTo) continue;
            // The same position lists serve mesh and shape, so the shape's elements must be laid
            // out in the mesh's point, corner and polygon order.
            Refill(layerFrom->GetNormals(), layerTo->GetNormals(), group);
            Refill(layerFrom->GetTangents(), layerTo->GetTangents(), group);
            Refill(layerFrom->GetBinormals(), layerTo->GetBinormals(), group);
            Refill(layerFrom->GetVertexColors(), layerTo->GetVertexColors(), group);
            Refill(layerFrom->GetUVs(), layerTo->GetUVs(), group);
        }
    }
}

OzmString GroupName(const OzmNode& node, int g)
{
    // Built on the node's name, not the mesh's; the group number tells the parts apart.
    OzmString name = node.GetName();
    name += "_Material";
    name += g;
    return name;
}

}  // namespace

// Returns false when the input cannot be handled and true both after a split and when there is
// nothing to split. With replace set, the mesh is destroyed only if a split took place, so true
// alone does not tell the caller whether its pointer is still valid.
bool OzmSplitMeshPerMaterial(OzmGeometryConverter& converter, OzmMesh* mesh, bool replace)
{
    if (!mesh || !converter.GetManager()) return false;
    OzmNode* node = mesh->GetNode(0);
    if (!node) return false;
    OzmGeometry* geometry = node->GetGeometry();
    if (!geometry) return false;
    // With several material layers a polygon could have more than one material, so no single group
    // would fit it.
    if (geometry->GetLayerCount(Element::eMaterial) > 1) return false;
    const OzmLayer* materialLayer = geometry->GetLayer(0, Element::eMaterial);
    const OzmLayerElementMaterial* materials = materialLayer ? materialLayer->GetMaterials() : nullptr;
    if (!materials || materials->GetMappingMode() != Element::eByPolygon) return true;

    // Which group each polygon goes to; an index outside the node's
    // materials goes to one extra group after them.
    const int materialCount = node->GetMaterialCount();
    const int polygonCount = mesh->GetPolygonCount();
    OzmArray<int> groupOf;
    groupOf.Resize(polygonCount);
    OzmArray<Group*> groups;
    // One more group than materials: the last, at index materialCount, is the extra one.
    for (int g = 0; g <= materialCount; ++g) groups.Add(OzmHookNew<Group>());
    // Frees the groups on every return below. It does not touch the meshes they point to.
    struct Release
    {
        OzmArray<Group*>& mGroups;
        ~Release()
        {
            for (int i = 0; i < mGroups.GetCount(); ++i) OzmHookDelete(mGroups.GetAt(i));
        }
    } release{groups};
    {
        Locked<int> index(materials->GetIndexArray(), OzmLayerElementArray::eReadLock);
        for (int p = 0; p < polygonCount; ++p)
        {
            // A polygon beyond the end of the index array is treated like one with an invalid
            // index.
            const int m = p < index.Count() ? index.Data()[p] : -1;
            // With 3 materials, index 1 goes to group 1, while 5 or -1 goes to group 3.
            const int g = m >= 0 && m < materialCount ? m : materialCount;
            groupOf.GetArray()[p] = g;
            groups.GetAt(g)->mUsed = true;
        }
    }
    const bool extra = groups.GetAt(materialCount)->mUsed;
    // Counts the node's materials, not the groups in use. One material and no stray polygon gives
    // 1 and ends here; one material with a stray polygon gives 2 and is split. Three materials
    // with only one used still produce a new mesh.
    if (materialCount + (extra ? 1 : 0) < 2) return true;

    // Control points, corners and polygons of each group in one pass.
    const int pointCount = mesh->GetControlPointsCount();
    const int* vertices = mesh->GetPolygonVertices();
    // One table serves all groups in turn, so it is valid only for the group being processed.
    OzmArray<int> newOfOld;
    newOfOld.Resize(pointCount);
    OzmArray<int> list;
    const OzmLayer* sourceLayer0 = mesh->GetLayer(0);
    const bool tangents = sourceLayer0 && sourceLayer0->GetTangents();
    OzmArray<OzmNode*> nodes;
    const OzmCriteria nodeKind = OzmCriteria::ObjectType(OzmNode::ClassId);
    // The nodes are collected up front because the steps below change the connections between
    // nodes and meshes. Every node sharing the mesh receives all parts.
    for (int i = 0; i < mesh->GetDstObjectCount(nodeKind); ++i)
        nodes.Add(static_cast<OzmNode*>(mesh->GetDstObject(nodeKind, i)));
    bool blendShapes = false;
    OzmArray<OzmAnimLayer*> layers;
    OzmDocument* document = node->GetDocument();
    const OzmConverterAnimationHooks* hooks = OzmGetConverterAnimationHooks();
    // When the document is not a scene the layer list stays empty, and channel animation is not
    // shared.
    if (hooks && document && document->Is(OzmScene::ClassId))
        hooks->mCollectLayers(static_cast<OzmScene*>(document), layers);
    for (int g = 0; g <= materialCount; ++g)
    {
        Group& group = *groups.GetAt(g);
        if (!group.mUsed) continue;
        // Bytes of 0xFF make every int -1, the mark for a point the group has not met; without
        // this, numbers from the previous group would leak in.
        std::memset(newOfOld.GetArray(), 0xFF, sizeof(int) * size_t(pointCount));
        list.Clear();
        for (int p = 0; p < polygonCount; ++p)
        {
            if (groupOf.GetAt(p) != g) continue;
            const int start = mesh->GetPolygonVertexIndex(p);
            const int size = mesh->GetPolygonSize(p);
            const int before = list.GetCount();
            for (int j = 0; j < size; ++j)
            {
                const int o = vertices[start + j];
                // An invalid corner is left out of both list and mCorners, which must stay in step
                // for by-corner values to match their corners.
                if (o < 0 || o >= pointCount) continue;
                int& n = newOfOld.GetArray()[o];
                if (n < 0)
                {
                    n = group.mOldOfNew.GetCount();
                    group.mOldOfNew.Add(o);
                }
                list.Add(n);
                group.mCorners.Add(start + j);
            }
            // A polygon left with no corner is dropped before mPolygons grows, so by-polygon
            // values still line up with the polygons actually made.
            if (list.GetCount() == before) continue;
            // The last corner of each polygon is stored as its bitwise complement to mark the end:
            // 0, 1, 2 becomes 0, 1, -3. This also works for point 0, which plain negation could
            // not mark.
            list.GetArray()[list.GetCount() - 1] = ~list.GetLast();
            group.mPolygons.Add(p);
        }
        OzmMesh* part = OzmMesh::Create(converter.GetManager(), GroupName(*node, g).Buffer());
        group.mMesh = part;
        for (int i = 0; i < nodes.GetCount(); ++i) nodes.GetAt(i)->AddNodeAttribute(part);
        const int newCount = group.mOldOfNew.GetCount();
        part->InitControlPoints(newCount);
        const OzmVector4* from = mesh->GetControlPoints();
        OzmVector4* to = part->GetControlPoints();
        for (int n = 0; to && from && n < newCount; ++n) to[n] = from[group.mOldOfNew.GetAt(n)];
        BuildLayers(*part, *mesh, group, g, extra && g == materialCount);
        part->AppendPolygonList(list.GetArray(), list.GetCount());
        // BuildLayers does not carry the mesh's tangents; they are generated anew once the
        // normals, UVs and polygons they depend on are in place.
        if (tangents) part->GenerateTangentsDataForAllUVSets(false, false);

        // Deformers: deep clones, skins and blend shapes renumbered.
        for (int k = 0; k < mesh->GetDeformerCount(); ++k)
        {
            OzmDeformer* deformer = mesh->GetDeformer(k);
            if (!deformer) continue;
            auto* clone = OzmCast<OzmDeformer>(deformer->Clone(OzmObject::eDeepClone));
            if (!clone) continue;
            part->AddDeformer(clone);
            // The type is tested on the source and the clone is cast without a check, relying on a
            // clone having its source's class. The remapping must run inside this group's turn,
            // while newOfOld still holds its numbers.
            if (auto* skin = OzmCast<OzmSkin>(deformer))
                RemapSkin(*skin, *static_cast<OzmSkin*>(clone), newOfOld);
            else if (auto* blend = OzmCast<OzmBlendShape>(deformer))
            {
                blendShapes = true;
                RemapBlendShape(*blend, *static_cast<OzmBlendShape*>(clone), *mesh, group, newOfOld);
                ShareChannelAnimation(*blend, *static_cast<OzmBlendShape*>(clone), layers);
            }
        }
    }
    // Without replace the source stays on its nodes beside the new parts.
    if (!replace) return true;
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        nodes.GetAt(i)->RemoveNodeAttribute(mesh);
        const int first = 0;
        // Removing the mesh changes the attribute list, so the default is set to the first
        // attribute instead of keeping an index made for the old list.
        nodes.GetAt(i)->DefaultAttributeIndex.Set(&first, eOzmInt);
    }
    // The new channels share the source channels' curves, so those go only
    // when no blend shape was carried.
    converter.DestroyBlendShapes(mesh, !blendShapes);
    // Comes after the mesh has left every node and its blend shapes are gone; no part refers to
    // its points or layers, since those were copied.
    mesh->Destroy();
    return true;
}

bool OzmSplitMeshesPerMaterial(OzmGeometryConverter& converter, OzmScene* scene, bool replace)
{
    if (!scene) return false;
    // The meshes are listed before any is split, because splitting creates and destroys meshes and
    // could upset a walk over the live scene.
    OzmArray<OzmMesh*> meshes;
    const OzmCriteria meshKind = OzmCriteria::ObjectType(OzmMesh::ClassId);
    for (int i = 0; i < scene->GetSrcObjectCount(meshKind); ++i)
        meshes.Add(static_cast<OzmMesh*>(scene->GetSrcObject(meshKind, i)));
    bool all = true;
    // A mesh that fails does not stop the others; it only turns the result false. A scene without
    // meshes gives true.
    for (int i = 0; i < meshes.GetCount(); ++i)
        if (!OzmSplitMeshPerMaterial(converter, meshes.GetAt(i), replace)) all = false;
    return all;
}
