/*
 * Builds and answers queries about a mesh's polygons. Each polygon record gives a first corner, a
 * size and a group, and points into one flat array of control-point indices shared by all
 * polygons. Polygons are made corner by corner with BeginPolygon and AddPolygon, or in bulk by
 * methods that write whole records, while elements on layer 0 carry material, texture and UV
 * indices beside them. Edge tables are derived from this topology, so methods that replace or
 * renumber it wholesale drop them.
 */
#include "geometry/mesh.h"

#include <climits>
#include <new>

#include "geometry/layer.h"
#include "objects/object_manager_link.h"

OzmClassId OzmMesh::ClassId;

OzmMesh* OzmMesh::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmMesh*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmMesh* OzmMesh::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmMesh*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmMesh::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmMesh(manager, name), source);
}

OzmMesh::~OzmMesh()
{
    EndGetMeshEdgeVertices();
    EndAddMeshEdgeIndex();
}

void OzmMesh::InitializeFrom(const OzmObject* source)
{
    OzmGeometry::InitializeFrom(source);
    Reset();
}

void OzmMesh::TearDown(bool recursive)
{
    // Must come before the base teardown, since Reset still calls the geometry to empty its
    // control points and layers.
    Reset();
    OzmGeometry::TearDown(recursive);
}

OzmObject& OzmMesh::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmMesh&>(source);
    OzmGeometry::CopyFrom(source);
    mPolygons = other.mPolygons;
    mPolygonVertices = other.mPolygonVertices;
    mEdges = other.mEdges;
    mSmoothness = other.mSmoothness;
    mPreviewLevels = other.mPreviewLevels;
    mRenderLevels = other.mRenderLevels;
    mDisplaySubdivisions = other.mDisplaySubdivisions;
    mBoundaryRule = other.mBoundaryRule;
    mPreserveBorders = other.mPreserveBorders;
    mPreserveHardEdges = other.mPreserveHardEdges;
    mPropagateEdgeHardness = other.mPropagateEdgeHardness;
    // Tables of the old topology would answer for the new one.
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();
    return *this;
}

void OzmMesh::CompactMemory()
{
    // Resizing an array to its own count keeps every entry; only the storage behind it can change.
    mPolygons.Resize(mPolygons.GetCount());
    mPolygonVertices.Resize(mPolygonVertices.GetCount());
    mEdges.Resize(mEdges.GetCount());
    mSideEdges.Resize(mSideEdges.GetCount());
    mEdgeEnds.Resize(mEdgeEnds.GetCount());
    OzmGeometry::CompactMemory();
}

void OzmMesh::ResetSettings()
{
    mSmoothness = eHull;
    mPreviewLevels = 0;
    mRenderLevels = 0;
    mDisplaySubdivisions = false;
    mBoundaryRule = eLegacy;
    mPreserveBorders = false;
    mPreserveHardEdges = false;
    mPropagateEdgeHardness = false;
}

void OzmMesh::Reset()
{
    mPolygons.Clear();
    mPolygonVertices.Clear();
    mEdges.Clear();
    SetControlPointCount(0);
    ClearLayers();
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();
    ResetSettings();
    mPreTriangulationPolygons.Clear();
    mPreTriangulationVertices.Clear();
    mPreTriangulationPointCount = 0;
}

void OzmMesh::ClearPolygons()
{
    // Control points, layers and settings stay, unlike in Reset.
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();
    mPolygons.Clear();
    mPolygonVertices.Clear();
}

void OzmMesh::SetPreTriangulation(const OzmArray<OzmPolygonRecord>& polygons, const OzmIntBuffer& vertices,
                                  int controlPointCount)
{
    // The three values form one snapshot, kept apart from the live polygons; Reset clears them
    // together.
    mPreTriangulationPolygons = polygons;
    mPreTriangulationVertices = vertices;
    mPreTriangulationPointCount = controlPointCount;
}

// ---- Building ------------------------------------------------------------------------

OzmLayer* OzmMesh::Layer0OrCreate()
{
    // Lets the building methods use layer 0 without testing for it.
    if (GetLayerCount() == 0) CreateLayer();
    return GetLayer(0);
}

namespace {
// Stores value at the last polygon's entry of an element mapped by polygon
// through an index array; other modes record nothing.
template <class T>
void RecordPolygonIndex(OzmLayerElementTemplate<T>* element, int count, int value, bool exactCount)
{
    if (!element || element->GetMappingMode() != OzmLayerElement::eByPolygon) return;
    if (element->GetReferenceMode() == OzmLayerElement::eDirect) return;
    OzmLayerElementArrayTemplate<int>* indices = element->GetIndexArrayPointer();
    if (!indices) return;
    // With exactCount the array is also cut back, otherwise it only grows. For polygon count 3 and
    // an array of 5, true leaves 3 entries and false leaves 5; either way the value goes to index
    // 2.
    if (exactCount ? indices->GetCount() != count : indices->GetCount() < count) indices->SetCount(count);
    indices->SetAt(count - 1, value);
}
}  // namespace

void OzmMesh::BeginPolygon(int material, int texture, int group, bool legacy)
{
    // The polygon starts empty at the current end of the corner array; AddPolygon then raises its
    // size.
    mPolygons.Add(OzmPolygonRecord{mPolygonVertices.GetCount(), 0, group});
    OzmLayer* layer = Layer0OrCreate();
    const bool first = mPolygons.GetCount() == 1;
    OzmLayerElementMaterial* materials = layer->GetMaterials();
    // An element is created only with the first polygon. If a later polygon brings the first
    // material, there is still no element and RecordPolygonIndex ignores the value.
    if (!materials && first && material != -1)
    {
        materials = OzmLayerElementMaterial::Create(this, "");
        layer->SetMaterials(materials);
    }
    RecordPolygonIndex(materials, mPolygons.GetCount(), material, false);
    // The texture argument has an effect only in legacy mode.
    if (!legacy) return;
    OzmLayerElementTexture* textures = layer->GetTextures(OzmLayerElement::eTextureDiffuse);
    if (!textures && first && texture != -1)
    {
        textures = OzmLayerElementTexture::Create(this, "");
        layer->SetTextures(OzmLayerElement::eTextureDiffuse, textures);
    }
    RecordPolygonIndex(textures, mPolygons.GetCount(), texture, false);
}

void OzmMesh::BeginPolygonExt(int material, const int* textures)
{
    mPolygons.Add(OzmPolygonRecord{mPolygonVertices.GetCount(), 0, -1});
    OzmLayer* layer = Layer0OrCreate();
    const bool first = mPolygons.GetCount() == 1;
    OzmLayerElementMaterial* materials = layer->GetMaterials();
    if (!materials && first && material != -1)
    {
        materials = OzmLayerElementMaterial::Create(this, "");
        layer->SetMaterials(materials);
    }
    RecordPolygonIndex(materials, mPolygons.GetCount(), material, true);
    for (int k = 0; k < OzmLayerElement::sTypeTextureCount; ++k)
    {
        const auto channel = OzmLayerElement::EType(OzmLayerElement::sTypeTextureStartIndex + k);
        // A null list counts as -1 for every channel. Elements that already exist still get that
        // -1, so their index arrays keep pace with the polygons. A non-null list must hold
        // sTypeTextureCount values.
        const int value = textures ? textures[k] : -1;
        OzmLayerElementTexture* element = layer->GetTextures(channel);
        if (!element && first && value != -1)
        {
            element = OzmLayerElementTexture::Create(this, "");
            layer->SetTextures(channel, element);
        }
        RecordPolygonIndex(element, mPolygons.GetCount(), value, true);
    }
}

void OzmMesh::AddPolygon(int controlPoint, int uvIndex)
{
    // A corner needs a polygon to grow: the first one is begun for it.
    if (mPolygons.GetCount() == 0) BeginPolygon();
    mPolygonVertices.Add(controlPoint);
    if (uvIndex != -1)
    {
        OzmLayer* layer = Layer0OrCreate();
        OzmLayerElementUV* uvs = layer->GetUVs(OzmLayerElement::eTextureDiffuse);
        if (!uvs)
        {
            uvs = OzmLayerElementUV::Create(this, "");
            layer->SetUVs(uvs, OzmLayerElement::eTextureDiffuse);
        }
        if (uvs->GetMappingMode() == OzmLayerElement::eByPolygonVertex &&
            uvs->GetReferenceMode() == OzmLayerElement::eIndexToDirect)
        {
            if (OzmLayerElementArrayTemplate<int>* indices = uvs->GetIndexArrayPointer())
            {
                const int count = mPolygonVertices.GetCount();
                // The index array is sized to all corners so far, including those added without a
                // UV. If three corners had none and the fourth brings index 7, the array grows to
                // 4 entries and entry 3 becomes 7.
                indices->SetCount(count);
                indices->SetAt(count - 1, uvIndex);
            }
        }
    }
    // Only the last polygon can grow, because its corners end where the array ends. The record is
    // a copy, so it has to be written back.
    OzmPolygonRecord last = mPolygons.GetLast();
    ++last.mSize;
    mPolygons.SetLast(last);
}

namespace {
// RecordPolygonIndex(element, c, -1, false) for each c in (from, to].
template <class T>
void RecordUnsetPolygons(OzmLayerElementTemplate<T>* element, int from, int to)
{
    if (!element || element->GetMappingMode() != OzmLayerElement::eByPolygon) return;
    if (element->GetReferenceMode() == OzmLayerElement::eDirect) return;
    OzmLayerElementArrayTemplate<int>* indices = element->GetIndexArrayPointer();
    if (!indices) return;
    if (indices->GetCount() < to) indices->SetCount(to);
    // One lock covers the whole range, and each successful lock must reach the Release below, so
    // no return may be added between them.
    int* out = static_cast<int*>(indices->GetLocked(OzmLayerElementArray::eReadWriteLock));
    if (!out) return;
    for (int i = from; i < to; ++i) out[i] = -1;
    indices->Release(reinterpret_cast<void**>(&out));
}
}  // namespace

void OzmMesh::AppendPolygonList(const int* values, int count)
{
    if (!values || count <= 0) return;
    int added = 0;
    // A negative value is the complement of a polygon's last corner. {0, 1, -3, 3, 4, 5, -7}
    // therefore holds two polygons, 0 1 2 and 3 4 5 6.
    for (int i = 0; i < count; ++i) added += values[i] < 0;
    // A list that ends without a marked corner still closes its last polygon.
    if (values[count - 1] >= 0) ++added;
    const int firstPolygon = mPolygons.GetCount();
    const int firstVertex = mPolygonVertices.GetCount();
    // Checked in 64 bits before either array grows, so a list that is too long throws with the
    // mesh unchanged.
    if (static_cast<long long>(firstPolygon) + added > INT_MAX || static_cast<long long>(firstVertex) + count > INT_MAX)
        throw std::bad_alloc();
    // Both grow by doubling, so appending list after list stays linear;
    // every new record and vertex is written below.
    OzmPolygonRecord* polygons = mPolygons.Extend(added);
    int* vertices = mPolygonVertices.Extend(count);
    int start = 0;
    for (int i = 0; i < count; ++i)
    {
        const int v = values[i];
        // The complement, unlike a minus sign, can mark control point 0: ~0 is -1, and ~(-1) gives
        // 0 back.
        vertices[i] = v >= 0 ? v : ~v;
        if (v < 0)
        {
            *polygons++ = OzmPolygonRecord{firstVertex + start, i + 1 - start, -1};
            start = i + 1;
        }
    }
    if (start < count) *polygons = OzmPolygonRecord{firstVertex + start, count - start, -1};
    OzmLayer* layer = Layer0OrCreate();
    // Polygons added in bulk carry no material or texture, so existing elements get -1 for them;
    // no element is created here.
    RecordUnsetPolygons(layer->GetMaterials(), firstPolygon, firstPolygon + added);
    RecordUnsetPolygons(layer->GetTextures(OzmLayerElement::eTextureDiffuse), firstPolygon, firstPolygon + added);
}

// Takes over the corners and leaves the caller's buffer empty on every path. Polygon p runs from
// starts[p] up to the next start, and the last one up to the end: starts {0, 3} with 7 corners
// give sizes 3 and 4. The starts must begin at 0 and strictly increase.
void OzmMesh::AdoptPolygons(OzmIntBuffer& vertices, const int* starts, int polygons)
{
    const int count = vertices.GetCount();
    if (polygons <= 0 || count <= 0)
    {
        vertices.Clear();
        return;
    }
    if (mPolygons.GetCount() > 0 || mPolygonVertices.GetCount() > 0)
    {
        // Not a fresh mesh: appended as a list.
        int* list = vertices.GetArray();
        for (int p = 1; p <= polygons; ++p)
        {
            const int end = p < polygons ? starts[p] : count;
            // Puts the corners into the form AppendPolygonList reads by marking each polygon's
            // last one. An empty polygon would complement the same entry twice and erase the mark.
            list[end - 1] = ~list[end - 1];
        }
        AppendPolygonList(list, count);
        vertices.Clear();
        return;
    }
    // Cannot be null here: the checks above have already ruled out each case in which that method
    // refuses.
    OzmPolygonRecord* records = AdoptPolygonsUnset(vertices, polygons);
    for (int p = 0; p + 1 < polygons; ++p) records[p] = OzmPolygonRecord{starts[p], starts[p + 1] - starts[p], -1};
    records[polygons - 1] = OzmPolygonRecord{starts[polygons - 1], count - starts[polygons - 1], -1};
}

OzmPolygonRecord* OzmMesh::AdoptPolygonsUnset(OzmIntBuffer& vertices, int polygons)
{
    // On refusal neither the mesh nor the caller's buffer has changed.
    if (polygons <= 0 || vertices.GetCount() <= 0 || mPolygons.GetCount() > 0 || mPolygonVertices.GetCount() > 0)
        return nullptr;
    // Swapping hands over the storage without copying the corners.
    mPolygonVertices.Swap(vertices);
    vertices.Clear();
    // Every record is written by the caller: no zero fill first.
    mPolygons.Reserve(polygons);
    OzmPolygonRecord* records = mPolygons.Extend(polygons);
    OzmLayer* layer = Layer0OrCreate();
    RecordUnsetPolygons(layer->GetMaterials(), 0, polygons);
    RecordUnsetPolygons(layer->GetTextures(OzmLayerElement::eTextureDiffuse), 0, polygons);
    // The records hold no usable values yet; the caller must fill every one before the mesh is
    // queried.
    return records;
}

int* OzmMesh::ExtendPolygonsUnset(int polygons, int corners, OzmPolygonRecord*& records)
{
    // Set first, so that a refused call leaves both the output and the result null.
    records = nullptr;
    if (polygons <= 0 || corners <= 0 || mPolygons.GetCount() > 0 || mPolygonVertices.GetCount() > 0) return nullptr;
    mPolygons.Reserve(polygons);
    records = mPolygons.Extend(polygons);
    int* vertices = mPolygonVertices.Extend(corners);
    OzmLayer* layer = Layer0OrCreate();
    RecordUnsetPolygons(layer->GetMaterials(), 0, polygons);
    RecordUnsetPolygons(layer->GetTextures(OzmLayerElement::eTextureDiffuse), 0, polygons);
    // Both pointers lead into the mesh's own arrays, and the caller must fill all records and
    // corners before adding more polygons, since growth may move the storage.
    return vertices;
}

int* OzmMesh::AppendPolygonsOfSize(int count, int size)
{
    if (count <= 0 || size <= 0) return nullptr;
    const int firstPolygon = mPolygons.GetCount();
    const int firstVertex = mPolygonVertices.GetCount();
    // Multiplied in 64 bits: 600,000,000 polygons of size 4 make 2,400,000,000 corners, more than
    // an int holds, and the check below throws before anything grows.
    const long long corners = static_cast<long long>(count) * size;
    if (static_cast<long long>(firstPolygon) + count > INT_MAX || firstVertex + corners > INT_MAX)
        throw std::bad_alloc();
    // Every record is written here and every vertex by the caller: neither
    // is zeroed first.
    OzmPolygonRecord* records = mPolygons.Extend(count);
    // Starts are evenly spaced: with 6 corners present and size 4, the new polygon 2 begins at 14.
    for (int p = 0; p < count; ++p) records[p] = OzmPolygonRecord{firstVertex + p * size, size, -1};
    int* vertices = mPolygonVertices.Extend(int(corners));
    OzmLayer* layer = Layer0OrCreate();
    RecordUnsetPolygons(layer->GetMaterials(), firstPolygon, firstPolygon + count);
    RecordUnsetPolygons(layer->GetTextures(OzmLayerElement::eTextureDiffuse), firstPolygon, firstPolygon + count);
    // Points at the first new corner; corner c of new polygon p belongs at p * size + c.
    return vertices;
}

// ---- Queries ---------------------------------------------------------------------------

int OzmMesh::GetPolygonSize(int polygon) const
{
    // A polygon begun without corners reports 0, so -1 always means a bad index.
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return -1;
    return mPolygons.GetAt(polygon).mSize;
}

int OzmMesh::GetPolygonGroup(int polygon) const
{
    // Polygons added in bulk also have group -1, so this result alone does not show that the index
    // was bad.
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return -1;
    return mPolygons.GetAt(polygon).mGroup;
}

void OzmMesh::SetPolygonGroup(int polygon, int group)
{
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return;
    OzmPolygonRecord record = mPolygons.GetAt(polygon);
    record.mGroup = group;
    mPolygons.SetAt(polygon, record);
}

int OzmMesh::GetPolygonVertex(int polygon, int position) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return -1;
    const OzmPolygonRecord record = mPolygons.GetAt(polygon);
    if (position < 0 || position >= record.mSize) return -1;
    // Turns a place in the polygon into a place in the shared array: first corner 3 and position 1
    // read entry 4. The test that follows is needed because callers of the bulk methods may write
    // the records themselves.
    const int h = record.mFirst + position;
    if (h < 0 || h >= mPolygonVertices.GetCount()) return -1;
    return mPolygonVertices.GetAt(h);
}

void OzmMesh::SetPolygonVerticesToIdentity()
{
    // The corners are about to change, so edge tables built from them must go.
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();
    int* vertices = mPolygonVertices.GetArray();
    // Gives every corner its own control point and leaves the polygon records alone. The result is
    // valid only with at least as many control points as corners.
    for (int i = 0; i < mPolygonVertices.GetCount(); ++i) vertices[i] = i;
}

const int* OzmMesh::GetPolygonVertices() const
{
    return mPolygonVertices.GetCount() ? mPolygonVertices.GetArray() : nullptr;
}

int OzmMesh::GetPolygonVertexIndex(int polygon) const
{
    if (polygon < 0 || polygon >= mPolygons.GetCount()) return -1;
    // This is the polygon's offset into the array that GetPolygonVertices returns.
    return mPolygons.GetAt(polygon).mFirst;
}

bool OzmMesh::IsTriangleMesh() const
{
    for (int i = 0; i < mPolygons.GetCount(); ++i)
        if (mPolygons.GetAt(i).mSize != 3) return false;
    // A mesh without polygons also counts as a triangle mesh.
    return true;
}

int OzmMesh::ControlPointAt(int polygonVertex) const
{
    if (polygonVertex < 0 || polygonVertex >= mPolygonVertices.GetCount()) return -1;
    const int controlPoint = mPolygonVertices.GetAt(polygonVertex);
    // Unlike GetPolygonVertex, this also checks the stored index against the control points, so a
    // result other than -1 refers to an existing one.
    return controlPoint >= 0 && controlPoint < GetControlPointsCount() ? controlPoint : -1;
}
