// Version-5 mesh records: a mesh's fields inline in its model record. The
// older layout keeps normals, material and texture indices, UVs, colours and
// polygon groups as plain fields, with the node's materials and the diffuse
// textures as records nested in the model and further textured layers as
// "GeometryLayer" records; the 5.8 layout keeps layer elements as later
// versions do, with materials, textures, videos, skins and clusters as
// objects of their own. Control points, polygons, "Link" clusters and
// embedded "Shape" targets go through the geometry records every version
// shares.
//
// Version 5 cannot hold in-betweens and full weights (a channel's first
// target travels), the mapping of normals, UVs of a mesh without a diffuse
// texture, crease, smoothing and user-data elements.

#include <cstring>

#include "base/amatrix.h"
#include "base/color.h"
#include "base/vector2.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/geometry_fields.h"
#include "fileio/native/v5/media_records.h"
#include "fileio/native/v5/scene_objects.h"
#include "fileio/native/v5/shading_records.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/pod_buffer.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
using Element = OzmLayerElement;
using OzmGeometryRecords::ReadState;
using OzmGeometryRecords::Report;

// Locks an element array for writing in place and gives its items as a typed pointer. The readers
// here resize an array first, then lock it, and test the pointer before the fill loop, so a null
// one just skips the copy. Pair each successful call with Unlock.
template <class T>
T* Lock(OzmLayerElementArrayTemplate<T>& array)
{
    return static_cast<T*>(array.GetLocked(OzmLayerElementArray::eReadWriteLock));
}

// Ends a Lock. Release wants the address of a void pointer, which a T* variable cannot supply
// directly, so the pointer goes through a local copy. The caller's pointer is then set to null, so
// that it no longer refers to items whose lock is gone.
template <class T>
void Unlock(OzmLayerElementArrayTemplate<T>& array, T*& items)
{
    void* data = items;
    array.Release(&data);
    items = nullptr;
}

// The first layer's element of a kind, or the first layer holding one.
template <class E>
E* FirstElement(const OzmMesh& mesh, E* (OzmLayer::*get)() const)
{
    // Layers are asked in ascending order and the first non-null answer wins, so an element on
    // layer 0 hides those on later layers. The getter is passed as a member pointer, which lets
    // one loop serve normals and vertex colours alike; null means no layer has the kind.
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
        if (E* element = (mesh.GetLayer(i)->*get)()) return element;
    return nullptr;
}

// Does the work of FirstElement for diffuse UVs. GetUVs is called with a texture type, so it does
// not fit the argumentless member pointer that FirstElement takes. Null when no layer has diffuse
// UVs.
OzmLayerElementUV* FirstDiffuseUVs(const OzmMesh& mesh)
{
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
        if (OzmLayerElementUV* uvs = mesh.GetLayer(i)->GetUVs(Element::eTextureDiffuse)) return uvs;
    return nullptr;
}

// The diffuse texture counterpart of FirstDiffuseUVs: the lowest layer that holds such an element,
// or null. WriteMesh takes its inline texture fields from this layer, and WriteGeometryLayers
// passes over the same one.
OzmLayerElementTexture* FirstDiffuseTextures(const OzmMesh& mesh)
{
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
        if (OzmLayerElementTexture* textures = mesh.GetLayer(i)->GetTextures(Element::eTextureDiffuse)) return textures;
    return nullptr;
}

// Wraps an int array in a named field of its own. The field is opened and closed even when count
// is 0, so the name still goes through the stream.
void WriteInts(OzmIO& io, const char* field, const int* values, int count)
{
    io.BeginFieldWrite(field);
    OzmWriteFieldArray(io, count, values);
    io.EndFieldWrite();
}

// The polygon groups, written only when they are not all the same.
void WriteGroups(OzmIO& io, const int* groups, int count)
{
    // Each group is compared with the first: for 0 0 3 the third differs and all three values are
    // written. Uniform groups, and meshes of one polygon or none, fall through without a field,
    // and ReadPolygonGroups then gives each polygon group 0.
    for (int p = 1; p < count; ++p)
        if (groups[p] != groups[0])
        {
            WriteInts(io, "PolygonGroup", groups, count);
            return;
        }
}

// Item i of indices for positions 0..count-1, 0 past its end.
void WriteIndexItems(OzmIO& io, const char* field, OzmLayerElementArrayTemplate<int>& indices, int count)
{
    // An array that is long enough is written straight from the locked data, cut off at count. A
    // shorter one is copied and padded so that the field still has count items: held 7 8 9 with
    // count 5 becomes 7 8 9 0 0.
    const OzmGeometryRecords::LockedRead<int> read(indices);
    if (read.mCount >= count)
    {
        WriteInts(io, field, read.mData, count);
        return;
    }
    OzmPodBuffer<int> values;
    values.Resize(count);
    int* out = values.GetArray();
    for (int i = 0; i < count; ++i) out[i] = i < read.mCount ? read.mData[i] : 0;
    WriteInts(io, field, out, count);
}

// The values of index field checked against limit; false, with the status
// naming the field, when one is negative or at or above it.
bool CheckIndices(ReadState& state, const int* values, int count, int limit, const char* field)
{
    // A limit of 4 accepts 0 to 3; a limit of 0 rejects whatever index is given. With count 0 the
    // loop does not touch values, so callers may pass a null array as long as they also pass 0 for
    // its length. Only the first bad value is reported.
    for (int i = 0; i < count; ++i)
        if (values[i] < 0 || values[i] >= limit)
        {
            OzmString text("Bad value in array (");
            text += field;
            text += ") would cause an out of bounds access";
            Report(state, OzmStatus::eIndexOutOfRange, text.Buffer());
            return false;
        }
    return true;
}

// Gives the readers a first layer to hang their elements on, creating one when the mesh has none
// yet.
OzmLayer* Layer0(OzmMesh& mesh)
{
    if (mesh.GetLayerCount() == 0) mesh.CreateLayer();
    return mesh.GetLayer(0);
}

// Fills the mesh's normals from the flat "Normals" field. A file without the field leaves the mesh
// as it was, and no mapping word is read: only the number of normals is handed to InitNormals.
void ReadNormals(OzmIO& io, OzmMesh& mesh)
{
    if (!io.BeginFieldRead("Normals")) return;
    int n = 0;
    const double* values = OzmReadFieldArrayDouble(io, n);
    // Three numbers make one normal and a remainder is dropped, so 10 values give 3 normals.
    const int count = values ? n / 3 : 0;
    mesh.InitNormals(count);
    OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
    // The array is fetched again after InitNormals and its size compared with count, because the
    // loop writes count items and must not run past what was really allocated.
    if (mesh.GetNormals(&normals) && normals && normals->GetCount() >= count)
    {
        OzmVector4* items = Lock(*normals);
        for (int i = 0; items && i < count; ++i)
            items[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        if (items) Unlock(*normals, items);
    }
    io.EndFieldRead();
}

// Sets the group of each polygon twice over, in layer 0's group element and through the mesh's own
// SetPolygonGroup, so both views agree. The polygons must have been read before, since their
// number decides whether the field is usable.
void ReadPolygonGroups(OzmIO& io, OzmMesh& mesh)
{
    const int polygons = mesh.GetPolygonCount();
    int n = 0;
    const int* values = nullptr;
    const bool present = io.BeginFieldRead("PolygonGroup");
    if (present) values = OzmReadFieldArrayInt(io, n);
    // The field counts only when it has exactly one value per polygon. Otherwise, or when it is
    // absent, the element is left alone and each polygon is put in group 0.
    if (values && n == polygons && polygons > 0)
    {
        OzmLayer* layer = Layer0(mesh);
        OzmLayerElementPolygonGroup* groups = layer->GetPolygonGroups();
        if (!groups)
        {
            groups = OzmLayerElementPolygonGroup::Create(&mesh, "");
            layer->SetPolygonGroups(groups);
        }
        // By polygon with plain index reference is the form WriteMesh looks for when it decides to
        // take the groups from the element, so groups read here are written back from it.
        groups->SetMappingMode(Element::eByPolygon);
        groups->SetReferenceMode(Element::eIndex);
        auto& indices = groups->GetIndexArray();
        indices.Resize(n);
        int* items = Lock(indices);
        for (int i = 0; items && i < n; ++i) items[i] = values[i];
        if (items) Unlock(indices, items);
        for (int i = 0; i < n; ++i) mesh.SetPolygonGroup(i, values[i]);
    }
    else
        for (int i = 0; i < polygons; ++i) mesh.SetPolygonGroup(i, 0);
    if (present) io.EndFieldRead();
}

// False when a colour index names no colour.
bool ReadVertexColors(ReadState& state, OzmMesh& mesh)
{
    OzmIO& io = state.mIO;
    // A mesh without this field simply has no colours, which is success, not failure. False comes
    // back only for an index that names no colour.
    if (!io.BeginFieldRead("VertexColorInfo")) return true;
    bool read = true;
    if (io.BeginBlockRead())
    {
        OzmLayer* layer = Layer0(mesh);
        OzmLayerElementVertexColor* colors = layer->GetVertexColors();
        if (!colors)
        {
            colors = OzmLayerElementVertexColor::Create(&mesh, "");
            layer->SetVertexColors(colors);
        }
        const OzmString mapping(io.ReadFieldString("MappingInformationType", ""));
        auto& direct = colors->GetDirectArray();
        auto& indices = colors->GetIndexArray();
        direct.Clear();
        indices.Clear();
        int colorCount = 0;
        if (io.BeginFieldRead("Colors"))
        {
            int n = 0;
            const double* values = OzmReadFieldArrayDouble(io, n);
            // Each colour is four numbers in the order red, green, blue, alpha; values left over
            // after the last full four are ignored.
            colorCount = values ? n / 4 : 0;
            direct.Resize(colorCount);
            OzmColor* items = Lock(direct);
            for (int i = 0; items && i < colorCount; ++i)
                items[i] = OzmColor(values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]);
            if (items) Unlock(direct, items);
            io.EndFieldRead();
        }
        int indexCount = 0;
        if (io.BeginFieldRead("ColorIndex"))
        {
            const int* values = OzmReadFieldArrayInt(io, indexCount);
            if (!values) indexCount = 0;
            // The colours are read before their indices because colorCount is the limit the
            // indices are checked against. If "Colors" was absent the limit is 0, and one index is
            // enough to fail the read.
            read = CheckIndices(state, values, indexCount, colorCount, "ColorIndex");
            if (read)
            {
                indices.Resize(indexCount);
                int* items = Lock(indices);
                for (int i = 0; items && i < indexCount; ++i) items[i] = values[i];
                if (items) Unlock(indices, items);
            }
            io.EndFieldRead();
        }
        const bool byVertex = mapping == "ByVertice";
        // The number of entries must match the mapping: indices when there are some, else the
        // colours themselves. For a cube with 8 control points and 24 polygon vertices,
        // "ByPolygonVertex" fits with 24 colours, or with 6 colours and 24 indices, while
        // "ByVertice" needs 8 entries.
        const int expected = byVertex ? mesh.GetControlPointsCount() : mesh.GetPolygonVertexCount();
        const bool indexed = indexCount > 0;
        if (!read || colorCount == 0 || (!byVertex && mapping != "ByPolygonVertex") ||
            expected != (indexed ? indexCount : colorCount))
        {
            // Colours that do not fit the mesh leave an empty element.
            direct.Clear();
            indices.Clear();
        }
        else
        {
            // The modes are set only once the counts are known to fit, so an element carrying one
            // of these mappings also has the entries that go with it.
            colors->SetMappingMode(byVertex ? Element::eByControlPoint : Element::eByPolygonVertex);
            colors->SetReferenceMode(indexed ? Element::eIndexToDirect : Element::eDirect);
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
    return read;
}

// "Materials" into layer 0's material element; false when an index names
// no material of the element.
bool ReadMaterialIndices(ReadState& state, OzmMesh& mesh)
{
    OzmIO& io = state.mIO;
    // A word other than the three tested here leaves the material element as it stands, with
    // whatever mapping it already had. When there is no element at all, one is made below.
    const OzmString assignation(io.ReadFieldString("MaterialAssignation", ""));
    if (assignation == "ByVertice")
        mesh.InitMaterialIndices(Element::eByControlPoint);
    else if (assignation == "ByPolygon")
        mesh.InitMaterialIndices(Element::eByPolygon);
    else if (assignation == "AllSame")
        mesh.InitMaterialIndices(Element::eAllSame);
    OzmLayer* layer = Layer0(mesh);
    OzmLayerElementMaterial* materials = layer->GetMaterials();
    if (!materials)
    {
        materials = OzmLayerElementMaterial::Create(&mesh, "");
        layer->SetMaterials(materials);
    }
    bool read = true;
    // Both are taken after the indices were initialised and after ReadGeometryObjects has added
    // the model's nested materials. held is therefore the number of materials that the file's
    // indices may name.
    const Element::EReferenceMode reference = materials->GetReferenceMode();
    const int held = materials->GetDirectArray().GetCount();
    if (reference != Element::eDirect && io.BeginFieldRead("Materials"))
    {
        int n = 0;
        const int* values = OzmReadFieldArrayInt(io, n);
        if (!values) n = 0;
        // Without materials of its own the element goes below: its
        // indices name nothing to check.
        read = held == 0 || CheckIndices(state, values, n, held, "Materials");
        auto& indices = materials->GetIndexArray();
        // When the check fails the index array is emptied instead of keeping part of the values,
        // and the loop below is skipped through the read flag.
        indices.Resize(read ? n : 0);
        int* items = Lock(indices);
        for (int i = 0; read && items && i < n; ++i) items[i] = values[i];
        if (items) Unlock(indices, items);
        io.EndFieldRead();
    }
    if (reference == Element::eIndexToDirect && held == 0)
    {
        // The layer lets go of the element before it is destroyed, so it is not left pointing at a
        // dead object.
        layer->SetMaterials(nullptr);
        materials->Destroy();
    }
    return read;
}

// ---- Further textured layers ("GeometryLayer") ------------------------------------

// The "LayerTextureInfo" of a layer whose diffuse textures are element; first
// is the position of its first texture among the geometry's texture records.
// Nothing when the element's form cannot be said.
void WriteLayerTextureInfo(OzmIO& io, OzmGeometry& geometry, OzmLayer& layer, OzmLayerElementTexture& element,
                           int first)
{
    // Checks first whether the element can be said: it must be index-to-direct, and unmapped,
    // all-same with at most one index, or by-polygon with one index per polygon. On the early
    // return the enclosing "GeometryLayer" holds just its index, and ReadGeometryLayers makes no
    // layer for such a record.
    OzmMesh* mesh = OzmCast<OzmMesh>(&geometry);
    const Element::EMappingMode mapping = element.GetMappingMode();
    const int indexCount = element.GetIndexArray().GetCount();
    // By-polygon mapping needs a mesh to count polygons on; for other geometry it is treated as a
    // form that cannot be written.
    const bool byPolygon = mapping == Element::eByPolygon && mesh;
    if (element.GetReferenceMode() != Element::eIndexToDirect ||
        (mapping != Element::eNone && mapping != Element::eAllSame && !byPolygon) ||
        (mapping == Element::eAllSame && indexCount > 1) || (byPolygon && indexCount != mesh->GetPolygonCount()))
        return;
    io.BeginFieldWrite("LayerTextureInfo");
    io.BeginBlockWrite();
    io.WriteFieldInt("TextureBlendMode", int(element.GetBlendMode()));
    // The numbers are the ones ReadLayerTextureInfo understands: 0 for no mapping, 2 for one
    // texture on the whole geometry, 6 for one per polygon. Change both functions together.
    io.WriteFieldInt("TextureMode", mapping == Element::eNone ? 0 : byPolygon ? 6 : 2);
    io.WriteFieldInt("TextureIdCount", indexCount);
    {
        // Readers look the ids up among all the geometry's texture records,
        // so each names the record of its texture.
        const int textures = element.GetDirectArray().GetCount();
        const OzmGeometryRecords::LockedRead<int> read(element.GetIndexArray());
        OzmPodBuffer<int> ids;
        ids.Resize(read.mCount);
        // Turns positions within the element into positions among all texture records. With first
        // 3 and two textures in the element, indices 0 1 -1 become 3 4 3: an index out of range
        // falls back to the element's first texture.
        for (int i = 0; i < read.mCount; ++i)
            ids.SetAt(i, first + (read.mData[i] >= 0 && read.mData[i] < textures ? read.mData[i] : 0));
        WriteInts(io, "TextureId", ids.GetArray(), read.mCount);
    }
    if (OzmLayerElementUV* uvs = layer.GetUVs(Element::eTextureDiffuse))
    {
        // A form the record cannot say is written as no UVs; the element stays.
        const Element::EMappingMode uvMapping = uvs->GetMappingMode();
        const Element::EReferenceMode reference = uvs->GetReferenceMode();
        const bool indexed = reference == Element::eIndexToDirect;
        // The array that has one entry per point or polygon vertex is the index array when the UVs
        // are indexed, else the UVs themselves. Its length is what must match the geometry before
        // a mode other than 0 is chosen.
        const int held = indexed ? uvs->GetIndexArray().GetCount() : uvs->GetDirectArray().GetCount();
        int mode = 0;
        if (reference == Element::eDirect || indexed)
        {
            // Direct UVs by control point are mode 3 and indexed ones 4; by polygon vertex they
            // are 7 and 8. For example, 24 indices on a mesh with 24 polygon vertices give mode 8.
            // A length that does not match leaves the mode at 0.
            if (uvMapping == Element::eByControlPoint && held == geometry.GetControlPointsCount())
                mode = indexed ? 4 : 3;
            else if (uvMapping == Element::eByPolygonVertex && mesh && held == mesh->GetPolygonVertexCount())
                mode = indexed ? 8 : 7;
        }
        io.WriteFieldInt("UVMode", mode);
        // With mode 0 no UV fields follow, and ReadLayerTextureInfo returns as soon as it sees
        // that mode.
        if (mode != 0)
        {
            const OzmGeometryRecords::LockedRead<OzmVector2> direct(uvs->GetDirectArray());
            OzmPodBuffer<double> values;
            values.Resize(2 * direct.mCount);
            for (int i = 0; i < direct.mCount; ++i)
            {
                values.SetAt(2 * i, direct.mData[i][0]);
                values.SetAt(2 * i + 1, direct.mData[i][1]);
            }
            // "UVCount" counts pairs, not numbers: 4 UVs are announced as 4 and stored as 8
            // doubles, hence the component count of 2 in the array call.
            io.WriteFieldInt("UVCount", direct.mCount);
            io.BeginFieldWrite("UV");
            OzmWriteFieldArray(io, direct.mCount, values.GetArray(), 2);
            io.EndFieldWrite();
            if (indexed)
            {
                const OzmGeometryRecords::LockedRead<int> read(uvs->GetIndexArray());
                OzmPodBuffer<int> ids;
                ids.Resize(read.mCount);
                // An index that names no UV is written as 0, matching what ReadLayerTextureInfo
                // does with such ids, so the file itself holds only ids that exist whenever there
                // is at least one UV.
                for (int i = 0; i < read.mCount; ++i)
                    ids.SetAt(i, read.mData[i] >= 0 && read.mData[i] < direct.mCount ? read.mData[i] : 0);
                io.WriteFieldInt("UVIdCount", read.mCount);
                WriteInts(io, "UVId", ids.GetArray(), read.mCount);
            }
        }
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// One "GeometryLayer" per layer holding diffuse textures; a mesh's first
// such layer is the inline fields.
void WriteGeometryLayers(OzmIO& io, OzmGeometry& geometry)
{
    // Only a mesh has inline texture fields, so only there is the first textured layer skipped;
    // other geometry gets a record for each layer with a diffuse texture element.
    const bool mesh = OzmCast<OzmMesh>(&geometry) != nullptr;
    bool skip = mesh;
    int first = 0;
    int written = 0;
    for (int l = 0; l < geometry.GetLayerCount(); ++l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        OzmLayerElementTexture* element = layer ? layer->GetTextures(Element::eTextureDiffuse) : nullptr;
        // first must advance past the textures of skipped layers too, because WriteGeometryObjects
        // wrote records for all layers. With 2, 0 and 3 textures on a mesh's layers, where the
        // middle one has no element, the only record is for the third layer, and its ids start at
        // 2.
        const int textures = geometry.GetTextureCount(l, Element::eTextureDiffuse);
        if (element && !skip)
        {
            io.BeginFieldWrite("GeometryLayer");
            io.BeginBlockWrite();
            // The number counts the records written, not the layers of the geometry, so it runs 0,
            // 1, 2 without gaps even when layers are passed over.
            io.WriteFieldInt("LayerIndex", written++);
            WriteLayerTextureInfo(io, geometry, *layer, *element, first);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        // Cleared by the first layer that really has an element, so leading layers without
        // textures do not use up the skip.
        if (element) skip = false;
        first += textures;
    }
}

// ---- Reading the nested objects and the texture fields ----------------------------

// The current "LayerTextureInfo" block, entered, into layer: the diffuse
// textures by the geometry's texture records and their UVs. False (the
// status names the array) when a per-polygon id names no texture record.
bool ReadLayerTextureInfo(ReadState& state, OzmGeometry& geometry, OzmLayer& layer,
                          const OzmArray<OzmTexture*>& textures)
{
    OzmIO& io = state.mIO;
    OzmMesh* mesh = OzmCast<OzmMesh>(&geometry);
    OzmLayerElementTexture* element = layer.GetTextures(Element::eTextureDiffuse);
    if (!element)
    {
        element = OzmLayerElementTexture::Create(&geometry, "");
        layer.SetTextures(Element::eTextureDiffuse, element);
    }
    element->SetReferenceMode(Element::eIndexToDirect);
    const int mode = io.ReadFieldInt("TextureMode", 0);
    // Mode 6 on something other than a mesh has no polygons to map to and ends up unmapped, with a
    // single id read in the else branch.
    const bool byPolygon = mode == 6 && mesh;
    element->SetMappingMode(mode == 2 ? Element::eAllSame : byPolygon ? Element::eByPolygon : Element::eNone);
    element->SetBlendMode(OzmLayerElementTexture::EBlendMode(io.ReadFieldInt("TextureBlendMode", 2)));
    auto& direct = element->GetDirectArray();
    auto& indices = element->GetIndexArray();
    const int polygons = mesh ? mesh->GetPolygonCount() : 0;
    if (byPolygon && polygons > 0)
    {
        int n = 0;
        const int* ids = nullptr;
        const bool present = io.BeginFieldRead("TextureId");
        if (present) ids = OzmReadFieldArrayInt(io, n);
        if (!ids) n = 0;
        // This has to come before the ids are used: below they index both positions and the list
        // of texture records without a further test. An absent field counts as 0 ids and passes
        // here.
        bool fits = CheckIndices(state, ids, n, textures.GetCount(), "TextureId");
        if (present) io.EndFieldRead();
        if (!fits) return false;
        if (n != polygons)
        {
            // Ids that do not cover the polygons name nothing usable.
            element->SetMappingMode(Element::eNone);
            n = 0;
        }
        // Each texture once, in the order of first use; its position per polygon.
        OzmPodBuffer<int> positions;
        // positions maps a texture record to its place in this element, with -1 for not used yet.
        // Ids 4 2 4 add record 4 at place 0 and record 2 at place 1, giving the indices 0 1 0, so
        // the element holds two textures rather than one per polygon. This assumes the element's
        // direct array starts empty.
        positions.Resize(textures.GetCount());
        for (int i = 0; i < textures.GetCount(); ++i) positions.SetAt(i, -1);
        indices.Resize(n);
        int* items = n > 0 ? Lock(indices) : nullptr;
        for (int i = 0; items && i < n; ++i)
        {
            if (positions.GetAt(ids[i]) < 0) positions.SetAt(ids[i], direct.Add(textures.GetAt(ids[i])));
            items[i] = positions.GetAt(ids[i]);
        }
        if (items) Unlock(indices, items);
    }
    else
    {
        // One id serves the whole geometry. If it names no record nothing is added, and both
        // arrays stay as they were without failing the read.
        const int id = io.ReadFieldInt("TextureId", 0);
        if (id >= 0 && id < textures.GetCount()) indices.Add(direct.Add(textures.GetAt(id)));
    }
    const int uvMode = io.ReadFieldInt("UVMode", 0);
    if (uvMode == 0) return true;
    // The element is attached to the layer before the mode is examined, so an unknown mode, or a
    // per-polygon-vertex mode on something that is not a mesh, leaves a UV element without values.
    OzmLayerElementUV* uvs = OzmLayerElementUV::Create(&geometry, "");
    layer.SetUVs(uvs, Element::eTextureDiffuse);
    const bool byVertex = uvMode == 7 || uvMode == 8;
    if ((uvMode != 3 && uvMode != 4 && !byVertex) || (byVertex && !mesh)) return true;
    uvs->SetMappingMode(byVertex ? Element::eByPolygonVertex : Element::eByControlPoint);
    const bool indexed = uvMode == 4 || uvMode == 8;
    uvs->SetReferenceMode(indexed ? Element::eIndexToDirect : Element::eDirect);
    const int count = io.ReadFieldInt("UVCount", 0);
    auto& uvDirect = uvs->GetDirectArray();
    if (count > 0 && io.BeginFieldRead("UV"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        // The smaller of the announced count and the pairs really present is used: a count of 5
        // with 8 numbers gives 4 UVs, so the copy does not read past the field.
        const int pairs = values ? (count < n / 2 ? count : n / 2) : 0;
        uvDirect.Resize(pairs);
        OzmVector2* items = pairs > 0 ? Lock(uvDirect) : nullptr;
        for (int i = 0; items && i < pairs; ++i) items[i] = OzmVector2(values[2 * i], values[2 * i + 1]);
        if (items) Unlock(uvDirect, items);
        io.EndFieldRead();
    }
    if (!indexed) return true;
    // The index array is sized by the geometry, not by the field, so the element gets one index
    // for each polygon vertex or control point whatever length "UVId" has.
    const int m = byVertex ? mesh->GetPolygonVertexCount() : geometry.GetControlPointsCount();
    if (m <= 0) return true;
    int n = 0;
    const int* ids = nullptr;
    const bool present = io.BeginFieldRead("UVId");
    if (present) ids = OzmReadFieldArrayInt(io, n);
    if (!ids) n = 0;
    const int held = uvDirect.GetCount();
    auto& uvIndices = uvs->GetIndexArray();
    uvIndices.Resize(m);
    int* items = Lock(uvIndices);
    // Ids past the UVs, and missing ones, name the first.
    for (int i = 0; items && i < m; ++i) items[i] = i < n && ids[i] >= 0 && ids[i] < held ? ids[i] : 0;
    if (items) Unlock(uvIndices, items);
    if (present) io.EndFieldRead();
    return true;
}

// "TextureMode" and "TextureId" into layer 0's diffuse texture element, once
// the model has textures; false when an id names no texture record.
bool ReadTextureIndices(ReadState& state, OzmMesh& mesh, int textures)
{
    OzmIO& io = state.mIO;
    // Index fields are ignored when the model brought no texture records, since there would be
    // nothing for them to name. This is why ReadMesh calls this only after ReadGeometryObjects has
    // filled the list.
    if (textures == 0) return true;
    const OzmString mode(io.ReadFieldString("TextureMode", ""));
    mesh.InitTextureIndices(mode == "ByPolygon" ? Element::eByPolygon : Element::eAllSame, Element::eTextureDiffuse);
    OzmLayerElementTexture* element = mesh.GetLayer(0)->GetTextures(Element::eTextureDiffuse);
    if (!element) return true;
    auto& indices = element->GetIndexArray();
    if (io.BeginFieldRead("TextureId"))
    {
        int n = 0;
        const int* values = OzmReadFieldArrayInt(io, n);
        if (!values) n = 0;
        // The limit is the number of texture records of the model, not of layer 0's own textures.
        // FixTexturedLayers later extends the elements of older files that have several textured
        // layers, so that such indices find their texture.
        const bool read = CheckIndices(state, values, n, textures, "TextureId");
        indices.Resize(read ? n : 0);
        int* items = read && n > 0 ? Lock(indices) : nullptr;
        for (int i = 0; items && i < n; ++i) items[i] = values[i];
        if (items) Unlock(indices, items);
        io.EndFieldRead();
        return read;
    }
    // One texture for the whole mesh: the last of layer 0's.
    indices.Clear();
    // WriteMesh writes no ids for a texture mapped all-same, so files it wrote that way come
    // through here. With three textures on layer 0 the index becomes 2; with none the array stays
    // empty.
    const int last = mesh.GetTextureCount(0, Element::eTextureDiffuse) - 1;
    if (last >= 0) indices.Add(last);
    return true;
}

// The diffuse UVs of the model block (in "GeometryUVInfo" when there is
// one), once the model has textures; false when a UV index names no UV.
bool ReadTextureUVs(ReadState& state, OzmMesh& mesh, int textures)
{
    OzmIO& io = state.mIO;
    if (textures == 0) return true;
    // When there is no "GeometryUVInfo" the same field names are looked up directly in the model
    // block, so the code below serves both arrangements.
    const bool block = io.BeginFieldRead("GeometryUVInfo");
    const bool entered = block && io.BeginBlockRead();
    // The field is there but holds no block: it is closed again and the mesh gets no UVs from it,
    // which does not count as a failure.
    if (block && !entered)
    {
        io.EndFieldRead();
        return true;
    }
    Element::EMappingMode mapping = Element::eAllSame;
    bool named = false;
    if (io.BeginFieldRead("MappingInformationType"))
    {
        // Only a string value counts as naming the mapping. An empty field, or one of another
        // type, leaves named false and sends the choice on to the older fields below.
        if (io.GetRemainingValueCount() > 0 && io.GetNextValueType() == 'S')
        {
            named = true;
            // "ByPolygon" here means one UV per polygon vertex, the same use WriteMesh makes of
            // the word. Other words, among them the "NoMappingInformation" that WriteMesh writes
            // for a mesh without usable UVs, become all-same.
            const OzmString text(io.ReadValueString());
            mapping = text == "ByVertice"   ? Element::eByControlPoint
                      : text == "ByPolygon" ? Element::eByPolygonVertex
                                            : Element::eAllSame;
        }
        io.EndFieldRead();
    }
    if (!named)
    {
        // Older files: an int UV type, else a texture type word.
        const int type = io.ReadFieldInt("UVType", 0);
        // UV type 1 is per polygon vertex and 2 per polygon. For other numbers the word in
        // "TextureType" decides, where only "ByFace" gives per polygon and the rest fall back to
        // per polygon vertex.
        if (type == 1)
            mapping = Element::eByPolygonVertex;
        else if (type == 2)
            mapping = Element::eByPolygon;
        else
            mapping = OzmString(io.ReadFieldString("TextureType", "")) == "ByFace" ? Element::eByPolygon
                                                                                   : Element::eByPolygonVertex;
    }
    mesh.InitTextureUVIndices(mapping, Element::eTextureDiffuse);
    OzmLayerElementUV* uvs = mesh.GetLayer(0)->GetUVs(Element::eTextureDiffuse);
    bool read = true;
    if (uvs && (io.BeginFieldRead("TextureUV") || io.BeginFieldRead("TexturePUV")))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        if (!values) n = 0;
        const bool byVertex = mapping == Element::eByPolygonVertex;
        // Per polygon vertex, the data says how many UVs there are, and indices refer to them. In
        // the other mappings the array is sized to the control points whatever the field's length,
        // so extra pairs are dropped.
        const int count = byVertex ? n / 2 : mesh.GetControlPointsCount();
        auto& direct = uvs->GetDirectArray();
        direct.Resize(count);
        OzmVector2* items = count > 0 ? Lock(direct) : nullptr;
        // A short field leaves the UVs past its end at 0.
        for (int i = 0; items && i < count; ++i)
            items[i] = 2 * i + 1 < n ? OzmVector2(values[2 * i], values[2 * i + 1]) : OzmVector2(0.0, 0.0);
        if (items) Unlock(direct, items);
        io.EndFieldRead();
        if (byVertex)
        {
            auto& indices = uvs->GetIndexArray();
            // Two names are tried in turn, and the one that opened is kept both to know that a
            // field needs closing and to name it in an error.
            const char* field = io.BeginFieldRead("TextureVertexIndex")      ? "TextureVertexIndex"
                                : io.BeginFieldRead("TextureUVVerticeIndex") ? "TextureUVVerticeIndex"
                                                                             : nullptr;
            // Without an index field m stays at the number of UVs and the indices become 0, 1, 2
            // and so on, each polygon vertex taking the next UV. With a field, m is replaced by
            // the length read from it.
            int m = count;
            const int* ids = nullptr;
            if (field)
            {
                ids = OzmReadFieldArrayInt(io, m);
                if (!ids) m = 0;
                read = CheckIndices(state, ids, m, count, field);
                io.EndFieldRead();
            }
            indices.Resize(read ? m : 0);
            int* out = read && m > 0 ? Lock(indices) : nullptr;
            for (int i = 0; out && i < m; ++i) out[i] = ids ? ids[i] : i;
            if (out) Unlock(indices, out);
        }
    }
    // Each is closed only if it was opened: neither when the fields lay directly in the model
    // block, both when "GeometryUVInfo" was entered.
    if (entered) io.EndBlockRead();
    if (block) io.EndFieldRead();
    return read;
}

// Files up to "GeometryVersion" 123 index a textured layer's textures by
// the model's texture records: each element's textures grow to cover its
// indices, never past the records.
void FixTexturedLayers(OzmGeometry& geometry, const OzmArray<OzmTexture*>& textures)
{
    // With fewer than two textured layers there is nothing to adjust, and the elements keep the
    // textures they were read with.
    if (textures.GetCount() == 0 || geometry.GetLayerCount(Element::eTextureDiffuse) < 2) return;
    for (int l = 0; l < geometry.GetLayerCount(); ++l)
    {
        OzmLayerElementTexture* element = geometry.GetLayer(l)->GetTextures(Element::eTextureDiffuse);
        if (!element || element->GetReferenceMode() != Element::eIndexToDirect) continue;
        auto& direct = element->GetDirectArray();
        // Starts below 0 so that an element without indices gives an end of 0 and takes no
        // textures.
        int largest = -1;
        {
            const OzmGeometryRecords::LockedRead<int> read(element->GetIndexArray());
            for (int i = 0; i < read.mCount; ++i)
                if (read.mData[i] > largest) largest = read.mData[i];
        }
        // The element must hold largest + 1 textures, capped at the records there are. With one
        // texture held, a largest index of 4 and three records, end is 3 and records 1 and 2 are
        // added. Each new texture comes from the record at the position it fills, so index and
        // record number agree there.
        const int end = largest < textures.GetCount() ? largest + 1 : textures.GetCount();
        while (direct.GetCount() < end) direct.Add(textures.GetAt(direct.GetCount()));
    }
}

// The "GeometryLayer" records: each with a "LayerTextureInfo" makes a new
// layer. A mesh without any takes the model's textures into layer 0.
// False when a layer's ids named no texture record.
bool ReadGeometryLayers(ReadState& state, OzmGeometry& geometry, const OzmArray<OzmTexture*>& textures)
{
    OzmIO& io = state.mIO;
    bool read = true;
    bool any = false;
    while (io.BeginFieldRead("GeometryLayer"))
    {
        any = true;
        // After a failure the remaining records are still opened and closed, which keeps the loop
        // moving to its end, but their blocks are no longer entered and no more layers are made.
        if (read && io.BeginBlockRead())
        {
            if (io.BeginFieldRead("LayerTextureInfo"))
            {
                if (io.BeginBlockRead())
                {
                    // A fresh layer is created for each record rather than an existing one filled,
                    // and "LayerIndex" is not consulted: the order of the records gives the order
                    // of the layers.
                    OzmLayer* layer = geometry.GetLayer(geometry.CreateLayer());
                    read = layer && ReadLayerTextureInfo(state, geometry, *layer, textures);
                    io.EndBlockRead();
                }
                io.EndFieldRead();
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    if (!any && OzmCast<OzmMesh>(&geometry))
        for (int i = 0; i < textures.GetCount(); ++i)
            geometry.AddTexture(textures.GetAt(i), 0, Element::eTextureDiffuse);
    return read;
}
}  // namespace

// ---- Writing ----------------------------------------------------------------------

void OzmVersion5Records::WriteGeometryObjects(OzmRecordWriter& writer, OzmGeometry& geometry, OzmNode* node)
{
    // Writes the nested records that the index fields of the model count in. Materials belong to
    // the node, so a null node just means none are written.
    OzmIO& io = writer.GetIO();
    for (int i = 0; node && i < node->GetMaterialCount(); ++i)
        if (OzmSurfaceMaterial* material = node->GetMaterial(i)) OzmWriteMaterial5(io, *material);
    // Every layer's diffuse textures in layer order: the reader's list that
    // texture indices count in.
    for (int l = 0; l < geometry.GetLayerCount(); ++l)
        for (int t = 0; t < geometry.GetTextureCount(l, Element::eTextureDiffuse); ++t)
            if (OzmTexture* texture = geometry.GetTexture(t, l, Element::eTextureDiffuse))
                OzmWriteTexture5(io, *texture);
    // Only the first skin is written. Its clusters become "Link" records named after the bone, so
    // a cluster without a link node has no name to go under and is passed over.
    if (OzmSkin* skin = static_cast<OzmSkin*>(geometry.GetDeformer(0, OzmDeformer::eSkin)))
        for (int i = 0; i < skin->GetClusterCount(); ++i)
        {
            OzmCluster* cluster = skin->GetCluster(i);
            OzmNode* link = cluster ? cluster->GetLink() : nullptr;
            if (!link) continue;
            io.BeginFieldWrite("Link");
            io.WriteValueString(link->GetNameWithNameSpacePrefix().Buffer());
            io.BeginBlockWrite();
            OzmGeometryRecords::WriteCluster(io, *cluster, true);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
    // Shapes and further layers follow the textures. The ids in the layer records count in the
    // texture order used above, so the two loops over layers must keep walking them alike.
    OzmGeometryRecords::WriteEmbeddedShapes(io, geometry, &writer.GetStatus());
    WriteGeometryLayers(io, geometry);
}

// Writes a mesh's inline fields, from nested objects through points, normals, materials, textures,
// polygons and groups to UVs and colours. A mesh without control points writes nothing, not even
// its nested objects. The pivot is worked into the points and normals here.
void OzmVersion5Records::WriteMesh(OzmRecordWriter& writer, OzmMesh& mesh)
{
    OzmIO& io = writer.GetIO();
    const int points = mesh.GetControlPointsCount();
    if (points <= 0) return;
    const int polygons = mesh.GetPolygonCount();
    WriteGeometryObjects(writer, mesh, mesh.GetNode(0));
    io.WriteFieldInt("GeometryVersion", 123);

    OzmAMatrix pivot;
    mesh.GetPivot(pivot);
    OzmGeometryRecords::WriteControlPoints(io, "Vertices", points, mesh.GetControlPoints(), pivot);
    if (OzmLayerElementNormal* normals = FirstElement(mesh, &OzmLayer::GetNormals))
    {
        // The direct values only: a reader tells the mapping by the count.
        const OzmGeometryRecords::LockedRead<OzmVector4> direct(normals->GetDirectArray());
        const int count = direct.mCount;
        // Normals are directions, so the translation is taken off a copy of the pivot before they
        // are transformed. If what is left is the identity within 1e-6, the values go out
        // unchanged straight from the locked array, stepping over the fourth component of each
        // vector.
        OzmAMatrix rotation = pivot;
        rotation.SetT(OzmVector4(0, 0, 0));
        io.BeginFieldWrite("Normals");
        if (count > 0 && !rotation.IsIdentity(1e-6))
        {
            OzmPodBuffer<double> values;
            values.Resize(3 * count);
            double* out = values.GetArray();
            for (int i = 0; i < count; ++i)
            {
                const OzmVector4 normal = rotation.MultT(direct.mData[i]);
                for (int k = 0; k < 3; ++k) out[3 * i + k] = normal[k];
            }
            OzmWriteFieldArray(io, count, out, 3);
        }
        else if (count > 0)
            OzmWriteFieldArray(io, count, &direct.mData[0][0], 3, sizeof(OzmVector4));
        io.EndFieldWrite();
    }

    OzmLayerElementMaterial* materials = mesh.GetLayer(0) ? mesh.GetLayer(0)->GetMaterials() : nullptr;
    const Element::EMappingMode materialMapping = materials ? materials->GetMappingMode() : Element::eNone;
    // The number of indices the mapping calls for: one per control point, one per polygon, or a
    // single one for the remaining mappings and for a mesh without a material element. The
    // assignation word below follows the same three cases.
    const int materialCount = materialMapping == Element::eByControlPoint ? points
                              : materialMapping == Element::eByPolygon    ? polygons
                                                                          : 1;
    io.WriteFieldString("MaterialAssignation", materialMapping == Element::eByControlPoint ? "ByVertice"
                                               : materialMapping == Element::eByPolygon    ? "ByPolygon"
                                                                                           : "AllSame");
    const int nodeMaterials = mesh.GetNodeMaterialCount();
    if (nodeMaterials > 0 && materials && materials->GetReferenceMode() != Element::eDirect)
        WriteIndexItems(io, "Materials", materials->GetIndexArray(), materialCount);
    else
    {
        OzmPodBuffer<int> values;
        values.Resize(materialCount);
        // Without usable indices each item names the node's last material: three materials on a
        // mesh of four polygons mapped by polygon give 2 2 2 2. With no materials at all the items
        // are 0, which ReadMaterialIndices does not check because its element then holds none.
        for (int i = 0; i < materialCount; ++i) values.SetAt(i, nodeMaterials > 0 ? nodeMaterials - 1 : 0);
        WriteInts(io, "Materials", values.GetArray(), materialCount);
    }
    if (OzmLayerElementTexture* textures = FirstDiffuseTextures(mesh))
    {
        // Only two mappings have a word here; for others neither field is written. "ByModel" goes
        // without ids, which ReadTextureIndices takes as the last texture of layer 0.
        if (textures->GetMappingMode() == Element::eByPolygon)
        {
            io.WriteFieldString("TextureMode", "ByPolygon");
            WriteIndexItems(io, "TextureId", textures->GetIndexArray(), polygons);
        }
        else if (textures->GetMappingMode() == Element::eAllSame)
            io.WriteFieldString("TextureMode", "ByModel");
    }
    OzmGeometryRecords::WritePolygonVertexIndex(io, mesh);
    // A by-polygon group element holds the groups when there is one (files
    // of later versions fill only the element).
    const OzmLayerElementPolygonGroup* groupElement = mesh.GetLayer(0) ? mesh.GetLayer(0)->GetPolygonGroups() : nullptr;
    // The element is trusted only in the exact form ReadPolygonGroups creates: by polygon, plain
    // indices, one for each polygon. In other cases the groups are asked from the mesh one polygon
    // at a time.
    const bool byElement = groupElement && groupElement->GetMappingMode() == Element::eByPolygon &&
                           groupElement->GetReferenceMode() == Element::eIndex &&
                           groupElement->GetIndexArray().GetCount() == polygons;
    if (byElement)
    {
        const OzmGeometryRecords::LockedRead<int> read(groupElement->GetIndexArray());
        WriteGroups(io, read.mData, read.mCount < polygons ? read.mCount : polygons);
    }
    else
    {
        OzmPodBuffer<int> groups;
        groups.Resize(polygons);
        for (int p = 0; p < polygons; ++p) groups.SetAt(p, mesh.GetPolygonGroup(p));
        WriteGroups(io, groups.GetArray(), polygons);
    }

    io.BeginFieldWrite("GeometryUVInfo");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 240);
    // The mapping comes from the first layer with diffuse UVs and the values from layer 0.
    // Whenever uvCount is above 0 layer 0 has such an element, which is then also the first one
    // found, so in the else branch below uvs is not null and both pointers mean the same element.
    const OzmLayerElementUV* uvs = FirstDiffuseUVs(mesh);
    const OzmLayerElementUV* layer0 = mesh.GetLayer(0) ? mesh.GetLayer(0)->GetUVs(Element::eTextureDiffuse) : nullptr;
    const int uvCount = layer0 ? layer0->GetDirectArray().GetCount() : 0;
    const Element::EMappingMode uvMapping = uvs ? uvs->GetMappingMode() : Element::eNone;
    // A mapping the file cannot say is written as none; the element stays.
    if (uvCount == 0 || (uvMapping != Element::eByControlPoint && uvMapping != Element::eByPolygonVertex))
        io.WriteFieldString("MappingInformationType", "NoMappingInformation");
    else
    {
        io.WriteFieldString("MappingInformationType",
                            uvMapping == Element::eByControlPoint ? "ByVertice" : "ByPolygon");
        OzmPodBuffer<double> values;
        values.Resize(2 * uvCount);
        for (int i = 0; i < uvCount; ++i)
        {
            const OzmVector2 uv = layer0->GetDirectArray().GetAt(i);
            values.SetAt(2 * i, uv[0]);
            values.SetAt(2 * i + 1, uv[1]);
        }
        io.BeginFieldWrite("TextureUV");
        OzmWriteFieldArray(io, uvCount, values.GetArray(), 2);
        io.EndFieldWrite();
        // Indices are written only for per-polygon-vertex UVs that have some. When the array is
        // empty the field is left out, and ReadTextureUVs numbers the UVs in order instead.
        const int indexCount = uvs->GetIndexArray().GetCount();
        if (uvMapping == Element::eByPolygonVertex && indexCount > 0)
            WriteIndexItems(io, "TextureUVVerticeIndex", uvs->GetIndexArray(), indexCount);
    }
    io.EndBlockWrite();
    io.EndFieldWrite();

    OzmLayerElementVertexColor* colors = FirstElement(mesh, &OzmLayer::GetVertexColors);
    if (!colors) return;
    const Element::EMappingMode colorMapping = colors->GetMappingMode();
    const Element::EReferenceMode colorReference = colors->GetReferenceMode();
    // The unsupported cases use different markers, -1 for the mapping and -2 for the reference, so
    // that two unsupported modes do not compare equal. Colours are written only when the count the
    // mapping asks for is the count held.
    const int expected = colorMapping == Element::eByControlPoint    ? points
                         : colorMapping == Element::eByPolygonVertex ? mesh.GetPolygonVertexCount()
                                                                     : -1;
    const int held = colorReference == Element::eDirect          ? colors->GetDirectArray().GetCount()
                     : colorReference == Element::eIndexToDirect ? colors->GetIndexArray().GetCount()
                                                                 : -2;
    // Returning here is fine only because the colours are the last thing written; a field added
    // after them must not sit behind this test or the one for a null element.
    if (expected != held) return;
    io.BeginFieldWrite("VertexColorInfo");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    io.WriteFieldString("MappingInformationType",
                        colorMapping == Element::eByControlPoint ? "ByVertice" : "ByPolygonVertex");
    const OzmGeometryRecords::LockedRead<OzmColor> direct(colors->GetDirectArray());
    const int colorCount = direct.mCount;
    io.BeginFieldWrite("Colors");
    // Red, green, blue and alpha lie in that order in each colour.
    static_assert(sizeof(OzmColor) == 4 * sizeof(double));
    // Passes the address of the first red value with the size of a whole colour as the stride, so
    // four doubles per colour are taken in place without a copy. An empty array has no first item
    // to point at, hence the count test.
    if (colorCount > 0) OzmWriteFieldArray(io, colorCount, &direct.mData[0].mRed, 4, sizeof(OzmColor));
    io.EndFieldWrite();
    if (colorReference == Element::eIndexToDirect)
        WriteIndexItems(io, "ColorIndex", colors->GetIndexArray(), colors->GetIndexArray().GetCount());
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Reading ----------------------------------------------------------------------

bool OzmVersion5Records::ReadMesh(OzmRecordReader& reader, OzmMesh& mesh)
{
    OzmIO& io = reader.GetIO();
    OzmStatus& status = reader.GetStatus();
    OzmScene* scene = reader.GetRecordScene();
    OzmArray<OzmTexture*>& modelTextures = *reader.GetRecordTextures();
    const OzmGeometryReadOptions& options = reader.GetGeometryOptions();
    ReadState state{io, status, options, &mesh};
    state.mTextureElements = true;
    state.mContainer = scene;
    // Trouble can be recorded in two places, the out-of-range flag in state and an invalid-file
    // code in the status. Steps below are followed by this test because a record reader may note a
    // problem there while its own result looks fine.
    auto failed = [&] { return state.mOutOfRange || status.GetCode() == OzmStatus::eInvalidFile; };
    // In the 5.8 layout the layer elements are read as in later versions, so the shared reader
    // does the mesh and only the remaining geometry objects are handled here. The inline fields
    // below belong to the legacy layout.
    if (!io.IsLegacyLayout())
        return OzmGeometryRecords::ReadMesh(state, mesh) && !failed() && ReadGeometryObjects(reader, mesh);
    const int geometryVersion = io.ReadFieldInt("GeometryVersion", 0);
    // Points and polygons come first: groups, colours and UV indices are all judged against their
    // counts.
    if (!OzmGeometryRecords::ReadPointsAndPolygons(state, mesh) || failed()) return false;
    if (options.mNormal) ReadNormals(io, mesh);
    ReadPolygonGroups(io, mesh);
    if (!ReadVertexColors(state, mesh) || failed()) return false;
    // Must run before the index fields are read. It adds the nested materials and fills
    // modelTextures, and those counts are the limits for the material and texture indices that
    // follow.
    if (!ReadGeometryObjects(reader, mesh)) return false;
    const int textures = modelTextures.GetCount();
    if (!ReadMaterialIndices(state, mesh) || failed()) return false;
    if (!ReadTextureIndices(state, mesh, textures) || failed()) return false;
    if (!ReadTextureUVs(state, mesh, textures) || failed()) return false;
    // Comes last because it looks at the texture indices of the finished layers. A file without
    // "GeometryVersion" reads as 0 and is therefore treated as an older one.
    if (geometryVersion <= 123) FixTexturedLayers(mesh, modelTextures);
    return true;
}

// Reads what hangs on a geometry: nested materials, the texture list, clusters, shapes and further
// textured layers. It keeps a ReadState of its own, so problems noted here reach ReadMesh through
// the return value or the shared status, not through the caller's out-of-range flag.
bool OzmVersion5Records::ReadGeometryObjects(OzmRecordReader& reader, OzmGeometry& geometry)
{
    OzmIO& io = reader.GetIO();
    OzmStatus& status = reader.GetStatus();
    OzmScene* scene = reader.GetRecordScene();
    OzmArray<OzmTexture*>& textures = *reader.GetRecordTextures();
    const OzmGeometryReadOptions& options = reader.GetGeometryOptions();
    ReadState state{io, status, options, &geometry};
    state.mContainer = scene;
    state.mVersion5 = true;
    // The list belongs to the reader and is used again for each geometry. Texture ids count from
    // the start of the current model's records, so entries from an earlier one would shift them.
    textures.Clear();
    const bool legacy = io.IsLegacyLayout();
    if (legacy && reader.ReadsNestedMaterials())
        while (io.BeginFieldRead("Material"))
        {
            // Without a scene the objects are made under the manager, so a geometry can be read on
            // its own. The field is closed whether or not the creation succeeded, since the loop
            // depends on moving past the record.
            OzmSurfacePhong* material =
                scene ? OzmSurfacePhong::Create(scene, "") : OzmSurfacePhong::Create(&reader.GetManager(), "");
            if (material)
            {
                OzmReadMaterial5(io, *material);
                geometry.AddMaterial(material, 0, nullptr, true);
            }
            io.EndFieldRead();
        }
    // The model's texture list, which texture indices and layers refer to.
    if (legacy && reader.ReadsNestedTextures())
        while (io.BeginFieldRead("Texture"))
        {
            OzmFileTexture* texture =
                scene ? OzmFileTexture::Create(scene, "") : OzmFileTexture::Create(&reader.GetManager(), "");
            if (texture)
            {
                OzmReadTexture5(io, *texture);
                // The position in this list is the id that "TextureId" fields use, so textures
                // must be added in file order.
                textures.Add(texture);
            }
            io.EndFieldRead();
        }
    if (options.mLink) OzmGeometryRecords::ReadLinkClusters(state, geometry);
    if (options.mShape) OzmGeometryRecords::ReadLegacyShapes(state, geometry);
    // Needs the complete texture list from the loop above, since the layers' ids are checked
    // against it and resolved through it.
    if (legacy && !ReadGeometryLayers(state, geometry, textures)) return false;
    return !state.mOutOfRange && status.GetCode() != OzmStatus::eInvalidFile;
}

// Undoes ReadGeometryObjects for a geometry that is dropped. Everything to destroy is gathered
// first and destroyed at the end, because the loops walk the geometry's own lists and destroying
// on the way could change them underfoot. The geometry itself is left to the caller.
void OzmVersion5Records::DiscardGeometryObjects(OzmRecordReader& reader, OzmGeometry& geometry)
{
    OzmArray<OzmTexture*>& textures = *reader.GetRecordTextures();
    // What the records made for a geometry that is not kept goes with it.
    OzmArray<OzmObject*> doomed;
    for (int i = 0; i < geometry.GetDeformerCount(OzmDeformer::eSkin); ++i)
    {
        auto* skin = static_cast<OzmSkin*>(geometry.GetDeformer(i, OzmDeformer::eSkin));
        // Clusters are listed ahead of their skin, and below shapes ahead of their channel and
        // channels ahead of their blend shape, so parts are destroyed before the object that holds
        // them.
        for (int c = 0; c < skin->GetClusterCount(); ++c) doomed.Add(skin->GetCluster(c));
        doomed.Add(skin);
    }
    for (int i = 0; i < geometry.GetDeformerCount(OzmDeformer::eBlendShape); ++i)
    {
        auto* blend = static_cast<OzmBlendShape*>(geometry.GetDeformer(i, OzmDeformer::eBlendShape));
        for (int c = 0; c < blend->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            for (int t = 0; t < channel->GetTargetShapeCount(); ++t) doomed.Add(channel->GetTargetShape(t));
            doomed.Add(channel);
        }
        doomed.Add(blend);
    }
    for (int l = 0; l < geometry.GetLayerCount(); ++l)
        if (OzmLayerElementMaterial* materials = geometry.GetLayer(l)->GetMaterials())
            for (int i = 0; i < materials->GetDirectArray().GetCount(); ++i)
                if (OzmSurfaceMaterial* material = materials->GetDirectArray().GetAt(i))
                    if (doomed.Find(material) < 0) doomed.Add(material);
    for (int i = 0; i < textures.GetCount(); ++i) doomed.Add(textures.GetAt(i));
    // The reader's list and the layers are emptied before the objects go, so neither keeps
    // pointers to destroyed textures or materials. The material loop above looks in the list
    // before adding, because two layers may share a material and it must be destroyed only once.
    textures.Clear();
    geometry.ClearLayers();
    for (int i = 0; i < doomed.GetCount(); ++i)
        if (doomed.GetAt(i)) doomed.GetAt(i)->Destroy();
}

// ---- Objects of the 5.8 layout that geometry uses -------------------------------------

bool OzmVersion5Records::ReadSceneObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // Creates and fills the object for one record, choosing by type. The result has three cases:
    // an unhandled type returns true with nothing read, a failed creation returns false, and a
    // finished object is handed to the reader and returns true.
    OzmIO& io = reader.GetIO();
    OzmObject* object = nullptr;
    const OzmString type(head.mType);
    // The subtype may be null, and an empty string stands in for it so the comparisons work. Only
    // "Deformer" looks at it; other deformer kinds go to the branch that ignores the record.
    const OzmString subType(head.mSubType ? head.mSubType : "");
    if (type == "Material")
    {
        if (OzmSurfacePhong* material = OzmSurfacePhong::Create(head.mContainer, head.mName))
        {
            OzmReadMaterialObject5(io, *material);
            object = material;
        }
    }
    else if (type == "Texture")
    {
        if (OzmFileTexture* texture = OzmFileTexture::Create(head.mContainer, head.mName))
        {
            OzmReadTextureObject5(io, *texture);
            object = texture;
        }
    }
    else if (type == "Video")
    {
        if (OzmVideo* video = OzmVideo::Create(head.mContainer, head.mName))
        {
            OzmReadVideoObject5(io, *video, reader.GetRecordSettings());
            object = video;
        }
    }
    else if (type == "Deformer" && (subType == "Skin" || subType == "Cluster"))
    {
        io.ReadFieldInt("Version", 100);
        // A cluster keeps no multi-layer switch of its own.
        const bool multiLayer = io.ReadFieldInt("MultiLayer", 0) != 0;
        if (subType == "Skin")
        {
            if (OzmSkin* skin = OzmSkin::Create(head.mContainer, head.mName))
            {
                skin->SetMultiLayer(multiLayer);
                OzmGeometryRecords::ReadSkin(io, *skin, 100);
                object = skin;
            }
        }
        else if (OzmCluster* cluster = OzmCluster::Create(head.mContainer, head.mName))
        {
            OzmGeometryRecords::ReadCluster(io, *cluster);
            // Clusters are registered with the reader separately, in addition to the general
            // registration that every object created here gets at the end.
            reader.KeepRecordCluster(*cluster);
            object = cluster;
        }
    }
    else
        return true;
    // Reached with null only when the type was recognised but Create gave nothing, because
    // unhandled types have already returned.
    if (!object) return false;
    reader.KeepRecordObject(object);
    return true;
}
