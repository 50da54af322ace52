// Internal helpers of the mesh algorithms: element walk, compaction and
// carrying of array items.

#include "geometry/mesh_algorithms.h"

namespace {
// The cast is unchecked, so T has to be the item type that the element's class really holds;
// FillArrays picks it from the view's type and UV flag.
template <class T>
void TakeArrays(OzmElementView& view)
{
    auto* typed = static_cast<OzmLayerElementTemplate<T>*>(view.mElement);
    view.mDirect = typed->GetDirectArrayPointer();
    view.mIndex = typed->GetIndexArrayPointer();
}

void FillArrays(OzmElementView& view)
{
    using E = OzmLayerElement;
    switch (view.mType)
    {
    case E::eNormal:
    case E::eBiNormal:
    case E::eTangent:
        TakeArrays<OzmVector4>(view);
        break;
    case E::eMaterial:
        // Materials follow the topology through their index array only.
        TakeArrays<OzmSurfaceMaterial*>(view);
        // With the value array dropped, OzmForEachValueArray finds nothing to visit, so a material
        // mapped with eDirect is left alone by Apply.
        view.mDirect = nullptr;
        break;
    case E::ePolygonGroup:
    case E::eSmoothing:
        TakeArrays<int>(view);
        break;
    case E::eUV:
        TakeArrays<OzmVector2>(view);
        break;
    case E::eVertexColor:
        TakeArrays<OzmColor>(view);
        break;
    case E::eVertexCrease:
    case E::eEdgeCrease:
        TakeArrays<double>(view);
        break;
    case E::eHole:
    case E::eVisibility:
        TakeArrays<bool>(view);
        break;
    case E::eUserData:
        // mDirect stays null here, because OzmForEachValueArray tests mUserData first and walks
        // the columns instead.
        view.mUserData = static_cast<OzmLayerElementUserData*>(view.mElement);
        view.mIndex = view.mUserData->GetIndexArrayPointer();
        break;
    default:
        if (view.mType >= E::sTypeTextureStartIndex && view.mType <= E::sTypeTextureEndIndex)
        {
            // A texture slot number alone does not tell the item type: the same number is asked
            // for twice, once for UVs and once for textures, and the flag says which element came
            // back.
            if (view.mIsUV)
                TakeArrays<OzmVector2>(view);
            else
                TakeArrays<OzmTexture*>(view);
        }
        break;
    }
}

// Compares by pointer, so an element reachable through several slots or layers is compacted once.
// A second pass with the same mask would remove further items.
bool Seen(const OzmHookVector<OzmElementView>& views, const OzmLayerElement* element)
{
    for (const OzmElementView& view : views)
        if (view.mElement == element) return true;
    return false;
}
}  // namespace

OzmHookVector<OzmElementView> OzmCollectLayerElements(const OzmLayerContainer& container)
{
    OzmHookVector<OzmElementView> views;
    for (int l = 0; l < container.GetLayerCount(); ++l)
    {
        const OzmLayer* layer = container.GetLayer(l);
        if (!layer) continue;
        auto take = [&](OzmLayerElement::EType type, bool isUV) {
            OzmLayerElement* element = layer->GetLayerElementOfType(type, isUV);
            // The first slot that reaches an element fixes its type and layer. One shared by
            // layers 0 and 1 is therefore recorded under layer 0 and still passes the layer0Only
            // test.
            if (!element || Seen(views, element)) return;
            OzmElementView view;
            view.mElement = element;
            view.mType = type;
            view.mLayer = l;
            view.mIsUV = isUV;
            FillArrays(view);
            views.push_back(view);
        };
        for (int t = OzmLayerElement::sTypeNonTextureStartIndex; t <= OzmLayerElement::sTypeNonTextureEndIndex; ++t)
            take(OzmLayerElement::EType(t), false);
        for (int t = OzmLayerElement::sTypeTextureStartIndex; t <= OzmLayerElement::sTypeTextureEndIndex; ++t)
        {
            take(OzmLayerElement::EType(t), true);
            take(OzmLayerElement::EType(t), false);
        }
    }
    return views;
}

// Works on raw bytes, so one routine serves any item type. With keep = {1, 0, 1}, keepCount = 3
// and five items a b c d e, the result is a c d e: b goes, and d and e lie past the mask and stay.
bool OzmCompactArray(OzmLayerElementArray* array, const uint8_t* keep, int keepCount)
{
    if (!array) return false;
    const int count = array->GetCount();
    if (count == 0) return true;
    const size_t size = array->GetItemSize();
    int kept = 0;
    {
        // The inner block ends the lock before SetCount shortens the array below.
        OzmLockedItems items(array);
        if (!items.IsValid()) return false;
        char* bytes = items.Bytes();
        for (int i = 0; i < count; ++i)
        {
            // The bound is tested first, so keep is not read past its end and an empty mask is not
            // read at all.
            if (i < keepCount && !keep[i]) continue;
            // kept never exceeds i, so an item is written only over places already read. Items
            // before the first gap are not copied.
            if (kept != i) std::memmove(bytes + size_t(kept) * size, bytes + size_t(i) * size, size);
            ++kept;
        }
    }
    if (kept != count) array->SetCount(kept);
    return true;
}

bool OzmCarryArrayItems(OzmLayerElementArray* array, int first, const int* sources, int sourceCount)
{
    // With nothing to carry, an existing array counts as success and only a null one fails.
    if (!array || first < 0 || sourceCount <= 0) return array != nullptr;
    // Taken before the array grows, so a source naming one of the new positions counts as missing
    // and gives zero. With 4 old items, first = 4 and sources = {1, 4}, item 4 copies item 1 and
    // item 5 is zeroed.
    const int old = array->GetCount();
    const int count = first + sourceCount;
    if (count > old && !array->SetCount(count)) return false;
    const size_t size = array->GetItemSize();
    // Locked only after SetCount, so that the pointer refers to the array at its final length.
    OzmLockedItems items(array);
    if (!items.IsValid()) return false;
    char* bytes = items.Bytes();
    for (int k = 0; k < sourceCount; ++k)
    {
        const int from = sources[k];
        char* to = bytes + size_t(first + k) * size;
        if (from >= 0 && from < old)
            std::memcpy(to, bytes + size_t(from) * size, size);
        else
            std::memset(to, 0, size);
    }
    return true;
}

namespace {
// Which array of an element follows a removal for its mapping: the index
// array (eIndex, eIndexToDirect), the value arrays (eDirect), or none.
enum class Follows
{
    eNothing,
    eIndex,
    eValues
};

Follows ForPolygonsOrCorners(const OzmElementView& view)
{
    return view.mElement->GetReferenceMode() == OzmLayerElement::eDirect ? Follows::eValues : Follows::eIndex;
}

Follows ForEdges(const OzmElementView& view)
{
    switch (view.mElement->GetReferenceMode())
    {
    case OzmLayerElement::eDirect:
        return Follows::eValues;
    case OzmLayerElement::eIndexToDirect:
        return Follows::eIndex;
    // An element mapped by edge with plain eIndex keeps all its arrays, unlike one mapped by
    // polygon or corner.
    default:
        return Follows::eNothing;
    }
}

// Which mappings of an element's kind follow removals.
struct KindRule
{
    bool mByPolygon;
    bool mByCorner;
    bool mByEdge;
};

KindRule RuleOf(const OzmElementView& view)
{
    using E = OzmLayerElement;
    switch (view.mType)
    {
    case E::eSmoothing:
        // The three flags stand in the order polygon, corner, edge.
        return {true, false, true};
    case E::eUserData:
    case E::eVisibility:
        return {true, true, true};
    case E::eEdgeCrease:
        return {false, false, true};
    case E::eHole:
        return {true, false, false};
    case E::eVertexCrease:
        return {false, false, false};
    default:
        return {true, true, false};
    }
}

void Apply(const OzmElementView& view, Follows follows, const uint8_t* keep, int keepCount)
{
    // A null index array needs no test here, since OzmCompactArray answers false and changes
    // nothing.
    if (follows == Follows::eIndex)
        OzmCompactArray(view.mIndex, keep, keepCount);
    else if (follows == Follows::eValues)
        OzmForEachValueArray(view, [&](OzmLayerElementArray* array) { OzmCompactArray(array, keep, keepCount); });
}

}  // namespace

void OzmFollowRemoval(const OzmHookVector<OzmElementView>& views, const OzmHookVector<uint8_t>& keepPolygons,
                      const OzmHookVector<uint8_t>& keepCorners, const OzmHookVector<uint8_t>& keepEdges,
                      bool layer0Only, bool edgesOnly)
{
    // The masks are indexed by the numbering from before the removal, the one the arrays still
    // have at this point.
    for (const OzmElementView& view : views)
    {
        if (layer0Only && view.mLayer != 0) continue;
        const KindRule rule = RuleOf(view);
        switch (view.mElement->GetMappingMode())
        {
        case OzmLayerElement::eByPolygon:
            // With edgesOnly set, the polygon and corner masks are not consulted, which lets
            // RemoveDuplicatedEdges pass empty ones.
            if (rule.mByPolygon && !edgesOnly)
                Apply(view, ForPolygonsOrCorners(view), keepPolygons.data(), int(keepPolygons.size()));
            break;
        case OzmLayerElement::eByPolygonVertex:
            if (rule.mByCorner && !edgesOnly)
                Apply(view, ForPolygonsOrCorners(view), keepCorners.data(), int(keepCorners.size()));
            break;
        case OzmLayerElement::eByEdge:
            if (rule.mByEdge) Apply(view, ForEdges(view), keepEdges.data(), int(keepEdges.size()));
            break;
        // Other mappings, such as by control point, stay as they are, since a removal of polygons
        // or edges leaves the control points in place.
        default:
            break;
        }
    }
}
