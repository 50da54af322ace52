// OzmMesh: per-polygon-vertex data and layer 0's UV, material and texture
// helpers.

#include <cstring>

#include "geometry/layer.h"
#include "geometry/mesh.h"

namespace {
// Reads per-polygon-vertex normals and UVs, and sets up and edits the UV, material and texture
// elements of layer 0. Lookups by UV set name search the texture channels of every layer, while
// lookups by channel look at layer 0 only. The Init methods create a missing element and prepare
// its arrays; the Get, Add and Set methods never create one and report failure or do nothing
// instead. GetTextureUVIndex and SetTextureUVIndex work only on an element that maps by polygon
// vertex with index-to-direct reference, which InitTextureUVIndices sets up when called with
// eByPolygonVertex.
bool IsChannel(OzmLayerElement::EType channel)
{
    return channel >= OzmLayerElement::sTypeTextureStartIndex && channel <= OzmLayerElement::sTypeTextureEndIndex;
}

// Accepts a null element and answers false, so callers can test it before they dereference the
// element.
bool UsesIndexArray(const OzmLayerElement* element)
{
    return element && (element->GetReferenceMode() == OzmLayerElement::eIndex ||
                       element->GetReferenceMode() == OzmLayerElement::eIndexToDirect);
}
}  // namespace

// ---- Normals and UVs ---------------------------------------------------------------------

bool OzmMesh::GetPolygonVertexNormal(int polygon, int position, OzmVector4& normal) const
{
    // Without a normal element the call fails before normal is touched.
    const OzmLayerElementNormal* element = GetElementNormal(0);
    return element && GetLayerElementValue<OzmVector4>(*element, polygon, position, normal, false);
}

// All or nothing: if one corner has no readable normal, the array is emptied and the result is
// false. A mesh without polygon vertices succeeds with an empty array, even without a normal
// element.
bool OzmMesh::GetPolygonVertexNormals(OzmArray<OzmVector4>& normals) const
{
    const int count = mPolygonVertices.GetCount();
    normals.Resize(count);
    const OzmLayerElementNormal* element = GetElementNormal(0);
    if (count > 0 && !element)
    {
        normals.Clear();
        return false;
    }
    // h runs on across the polygons, so the normals come out in polygon order, corner by corner.
    int h = 0;
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const int size = mPolygons.GetAt(p).mSize;
        for (int k = 0; k < size; ++k, ++h)
        {
            OzmVector4 normal;
            // The test of h must come first: it keeps writes inside the array, and with no polygon
            // vertices it also stops a null element from being dereferenced.
            if (h >= count || !GetLayerElementValue<OzmVector4>(*element, p, k, normal, false))
            {
                normals.Clear();
                return false;
            }
            normals.SetAt(h, normal);
        }
    }
    return true;
}

namespace {
// Returns the first match, going through the layers in ascending order and through the channels
// within each layer. If two sets share a name, the later one can't be reached this way.
const OzmLayerElementUV* FindUVSet(const OzmMesh& mesh, const char* name)
{
    if (!name) return nullptr;
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
    {
        const OzmLayer* layer = mesh.GetLayer(i);
        for (int c = OzmLayerElement::sTypeTextureStartIndex; c <= OzmLayerElement::sTypeTextureEndIndex; ++c)
        {
            const OzmLayerElementUV* uvs = layer->GetUVs(OzmLayerElement::EType(c));
            if (uvs && std::strcmp(uvs->GetName(), name) == 0) return uvs;
        }
    }
    return nullptr;
}
}  // namespace

// There are three outcomes: false when the set or corner can't be resolved, true with unmapped set
// and uv left alone, and true with uv filled in. Callers must check unmapped before they use uv.
bool OzmMesh::GetPolygonVertexUV(int polygon, int position, const char* uvSet, OzmVector2& uv, bool& unmapped) const
{
    unmapped = false;
    const OzmLayerElementUV* element = FindUVSet(*this, uvSet);
    if (!element) return false;
    int index;
    // The index is looked up before the value because -1 means a corner without a UV, which is a
    // valid answer and not a failure.
    if (!GetLayerElementDirectIndex(*element, polygon, position, index)) return false;
    if (index == -1)
    {
        unmapped = true;
        return true;
    }
    return GetLayerElementValue<OzmVector2>(*element, polygon, position, uv, false);
}

// The result has one entry per polygon vertex. If corner 2 of 4 has index -1, uvs still has 4
// entries, entry 2 holds the default vector and unmapped receives 2. Use unmapped only after a
// true result: a failure empties uvs but leaves positions that were already added.
bool OzmMesh::GetPolygonVertexUVs(const char* uvSet, OzmArray<OzmVector2>& uvs, OzmArray<int>* unmapped) const
{
    if (unmapped) unmapped->Clear();
    const int count = mPolygonVertices.GetCount();
    uvs.Resize(count);
    // Unmapped corners are skipped in the loop below, so their entries need a defined value
    // beforehand.
    for (int i = 0; i < count; ++i) uvs.SetAt(i, OzmVector2());
    const OzmLayerElementUV* element = FindUVSet(*this, uvSet);
    if (count > 0 && !element)
    {
        uvs.Clear();
        return false;
    }
    int h = 0;
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const int size = mPolygons.GetAt(p).mSize;
        for (int k = 0; k < size; ++k, ++h)
        {
            int index;
            OzmVector2 uv;
            // The value is requested only for a mapped corner; asking for it at index -1 could
            // turn an unmapped corner into a failure.
            if (h >= count || !GetLayerElementDirectIndex(*element, p, k, index) ||
                (index != -1 && !GetLayerElementValue<OzmVector2>(*element, p, k, uv, false)))
            {
                uvs.Clear();
                return false;
            }
            if (index == -1)
            {
                if (unmapped) unmapped->Add(h);
                continue;
            }
            uvs.SetAt(h, uv);
        }
    }
    return true;
}

// ---- Layer 0's UV elements ------------------------------------------------------------------

void OzmMesh::InitTextureUV(int count, OzmLayerElement::EType channel)
{
    // A type outside the texture channels is ignored before layer 0 could be created for it.
    if (!IsChannel(channel)) return;
    OzmLayer* layer = Layer0OrCreate();
    OzmLayerElementUV* uvs = layer->GetUVs(channel);
    if (!uvs)
    {
        uvs = OzmLayerElementUV::Create(this, "");
        layer->SetUVs(uvs, channel);
    }
    OzmLayerElementArrayTemplate<OzmVector2>* direct = uvs->GetDirectArrayPointer();
    if (!direct) return;
    // Clearing before resizing drops the old UVs, so a reused element doesn't keep them. Its
    // mapping and reference modes aren't changed here.
    direct->Clear();
    direct->SetCount(count < 0 ? 0 : count);
}

// Appends behind the entries already present: after InitTextureUV with a count of 4 the first
// added UV has index 4, so start with a count of 0 to fill the array by adding.
void OzmMesh::AddTextureUV(const OzmVector2& uv, OzmLayerElement::EType channel)
{
    OzmLayer* layer = GetLayer(0);
    OzmLayerElementUV* uvs = layer ? layer->GetUVs(channel) : nullptr;
    if (uvs && uvs->GetDirectArrayPointer()) uvs->GetDirectArray().Add(uv);
}

bool OzmMesh::GetTextureUV(OzmLayerElementArrayTemplate<OzmVector2>** uvs, OzmLayerElement::EType channel) const
{
    OzmLayer* layer = GetLayer(0);
    OzmLayerElementUV* element = layer ? layer->GetUVs(channel) : nullptr;
    if (!element || !element->GetDirectArrayPointer()) return false;
    // Hands out the element's own array, so changes made through the pointer change the mesh. A
    // null uvs just asks whether the array exists.
    if (uvs) *uvs = element->GetDirectArrayPointer();
    return true;
}

int OzmMesh::GetTextureUVCount(OzmLayerElement::EType channel) const
{
    OzmLayerElementArrayTemplate<OzmVector2>* uvs = nullptr;
    return GetTextureUV(&uvs, channel) ? uvs->GetCount() : 0;
}

void OzmMesh::InitTextureUVIndices(OzmLayerElement::EMappingMode mode, OzmLayerElement::EType channel)
{
    if (!IsChannel(channel)) return;
    OzmLayer* layer = Layer0OrCreate();
    OzmLayerElementUV* uvs = layer->GetUVs(channel);
    if (!uvs)
    {
        uvs = OzmLayerElementUV::Create(this, "");
        layer->SetUVs(uvs, channel);
    }
    // Clear is called on the whole element, not just its index array, so fill in UVs and indices
    // after this call.
    uvs->Clear();
    switch (mode)
    {
    case OzmLayerElement::eByControlPoint:
        uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
        uvs->SetReferenceMode(OzmLayerElement::eDirect);
        break;
    // The only mode set up with indices; the others are direct, and modes not listed here end up
    // as eNone.
    case OzmLayerElement::eByPolygonVertex:
        uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        break;
    case OzmLayerElement::eAllSame:
        uvs->SetMappingMode(OzmLayerElement::eAllSame);
        uvs->SetReferenceMode(OzmLayerElement::eDirect);
        break;
    default:
        uvs->SetMappingMode(OzmLayerElement::eNone);
        uvs->SetReferenceMode(OzmLayerElement::eDirect);
        break;
    }
}

namespace {
// Layer 0's UV element of the channel when it is by polygon vertex, index
// to direct, with an index array.
OzmLayerElementArrayTemplate<int>* UVIndexArray(const OzmMesh& mesh, OzmLayerElement::EType channel)
{
    OzmLayer* layer = mesh.GetLayer(0);
    OzmLayerElementUV* uvs = layer ? layer->GetUVs(channel) : nullptr;
    if (!uvs || uvs->GetMappingMode() != OzmLayerElement::eByPolygonVertex ||
        uvs->GetReferenceMode() != OzmLayerElement::eIndexToDirect)
        return nullptr;
    return uvs->GetIndexArrayPointer();
}
}  // namespace

// Returns -1 for each kind of failure, so the caller can't tell a failed lookup from a stored -1.
// For a polygon starting at 4, position 2 reads entry 6.
int OzmMesh::GetTextureUVIndex(int polygon, int position, OzmLayerElement::EType channel) const
{
    OzmLayerElementArrayTemplate<int>* indices = UVIndexArray(*this, channel);
    if (!indices) return -1;
    const int first = GetPolygonVertexIndex(polygon);
    if (first < 0 || position < 0 || position >= GetPolygonSize(polygon)) return -1;
    // The index array can be shorter than the polygon vertex list, because InitTextureUVIndices
    // doesn't size it.
    if (first + position >= indices->GetCount()) return -1;
    return indices->GetAt(first + position);
}

void OzmMesh::SetTextureUVIndex(int polygon, int position, int index, OzmLayerElement::EType channel)
{
    OzmLayerElementArrayTemplate<int>* indices = UVIndexArray(*this, channel);
    if (!indices) return;
    const int first = GetPolygonVertexIndex(polygon);
    if (first < 0 || position < 0 || position >= GetPolygonSize(polygon)) return;
    // Grows to the full number of polygon vertices at once, so corners can be set in whatever
    // order. The index itself is stored without comparing it with the number of UVs.
    if (indices->GetCount() < mPolygonVertices.GetCount()) indices->SetCount(mPolygonVertices.GetCount());
    indices->SetAt(first + position, index);
}

// Counts layers, not UV sets: a layer with two sets adds one.
int OzmMesh::GetUVLayerCount() const
{
    int count = 0;
    for (int i = 0; i < GetLayerCount(); ++i)
        if (GetLayer(i)->GetUVSetCount() > 0) ++count;
    return count;
}

OzmArray<OzmLayerElement::EType> OzmMesh::GetAllChannelUV(int layer) const
{
    const OzmLayer* found = GetLayer(layer);
    // A layer that doesn't exist gives an empty list, just like one without UV sets.
    return found ? found->GetUVSetChannels() : OzmArray<OzmLayerElement::EType>();
}

// ---- Material and texture assignments --------------------------------------------------------

namespace {
// A template because material and texture elements hold different value types but share the same
// kind of index array. The mapping mode is set even when there is no index array to size.
template <class T>
void SizeIndices(OzmLayerElementTemplate<T>* element, OzmLayerElement::EMappingMode mode, int count)
{
    element->SetMappingMode(mode);
    if (OzmLayerElementArrayTemplate<int>* indices = element->GetIndexArrayPointer()) indices->SetCount(count);
}
}  // namespace

void OzmMesh::InitMaterialIndices(OzmLayerElement::EMappingMode mode)
{
    OzmLayer* layer = Layer0OrCreate();
    OzmLayerElementMaterial* materials = layer->GetMaterials();
    if (!materials)
    {
        materials = OzmLayerElementMaterial::Create(this, "");
        layer->SetMaterials(materials);
    }
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // Emptied first so that old assignments don't survive the resizing below.
    if (OzmLayerElementArrayTemplate<int>* indices = materials->GetIndexArrayPointer()) indices->Clear();
    if (mode == OzmLayerElement::eByControlPoint)
    {
        // Without control points the mapping mode keeps its former value and the index array stays
        // empty.
        if (GetControlPointsCount() > 0)
            SizeIndices(materials, OzmLayerElement::eByControlPoint, GetControlPointsCount());
    }
    else if (mode == OzmLayerElement::eByPolygon)
    {
        SizeIndices(materials, OzmLayerElement::eByPolygon, GetPolygonCount());
    }
    else
    {
        // Every other mode, by polygon vertex included, becomes one index for the whole mesh.
        SizeIndices(materials, OzmLayerElement::eAllSame, 1);
    }
}

bool OzmMesh::GetMaterialIndices(OzmLayerElementArrayTemplate<int>** indices) const
{
    OzmLayer* layer = GetLayer(0);
    OzmLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    // UsesIndexArray rejects a missing element, which makes the dereference after it valid.
    // Elements with direct reference fail too, even if they have an index array.
    if (!UsesIndexArray(materials) || !materials->GetIndexArrayPointer()) return false;
    if (indices) *indices = materials->GetIndexArrayPointer();
    return true;
}

void OzmMesh::InitTextureIndices(OzmLayerElement::EMappingMode mode, OzmLayerElement::EType channel)
{
    if (!IsChannel(channel)) return;
    OzmLayer* layer = Layer0OrCreate();
    OzmLayerElementTexture* textures = layer->GetTextures(channel);
    if (!textures)
    {
        textures = OzmLayerElementTexture::Create(this, "");
        layer->SetTextures(channel, textures);
    }
    textures->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    if (OzmLayerElementArrayTemplate<int>* indices = textures->GetIndexArrayPointer()) indices->Clear();
    // Only by-polygon mapping is kept. Unlike with materials, by control point also ends up as a
    // single index for the whole mesh.
    if (mode == OzmLayerElement::eByPolygon)
        SizeIndices(textures, OzmLayerElement::eByPolygon, GetPolygonCount());
    else
        SizeIndices(textures, OzmLayerElement::eAllSame, 1);
}

bool OzmMesh::GetTextureIndices(OzmLayerElementArrayTemplate<int>** indices, OzmLayerElement::EType channel) const
{
    OzmLayer* layer = GetLayer(0);
    OzmLayerElementTexture* textures = layer ? layer->GetTextures(channel) : nullptr;
    if (!UsesIndexArray(textures) || !textures->GetIndexArrayPointer()) return false;
    // Written only on success, so on false the caller's pointer keeps its old value. The array
    // belongs to the element, and edits through it change the mesh.
    if (indices) *indices = textures->GetIndexArrayPointer();
    return true;
}
