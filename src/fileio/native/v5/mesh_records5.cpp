// Version-5 mesh records: a mesh's fields inline in its model record. The
// older layout keeps normals, material and texture indices, UVs, colours and
// polygon groups as plain fields; the 5.8 layout keeps layer elements as
// later versions do. Control points, polygons, "Link" clusters and embedded
// "Shape" targets go through the geometry records every version shares.
//
// Version 5 cannot hold in-betweens and full weights (a channel's first
// target travels), the mapping of normals, UVs of a mesh without a diffuse
// texture, crease, smoothing and user-data elements.

#include <cstring>

#include "base/amatrix.h"
#include "base/color.h"
#include "base/vector2.h"
#include "fileio/io_settings.h"
#include "fileio/native/geometry_records_impl.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/record_fields.h"
#include "fileio/native/v5/model_records5.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/pod_buffer.h"
#include "geometry/skin.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
using Element = OzmLayerElement;
using OzmGeometryRecords::ReadState;
using OzmGeometryRecords::Report;

// Takes a read-write lock on the array and returns its items typed. The result can be null, so
// every caller tests it before copying, and each successful lock is paired with Unlock.
template <class T>
T* Lock(OzmLayerElementArrayTemplate<T>& array)
{
    return static_cast<T*>(array.GetLocked(OzmLayerElementArray::eReadWriteLock));
}

// Ends what Lock began. Release takes the address of a void pointer, so the typed pointer is
// copied into a local first; the caller's pointer is then nulled so that it cannot be used after
// the release.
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
    // Layers are searched in order from 0. The getter is passed as a pointer to a const member
    // without arguments, which is why diffuse UVs and textures, whose getters take a texture type,
    // have loops of their own below.
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
        if (E* element = (mesh.GetLayer(i)->*get)()) return element;
    return nullptr;
}

// Layers are tried from 0 upwards, so when layer 0 has diffuse UVs the result is layer 0's
// element. WriteMesh relies on this when it takes the mapping from here and the values from layer
// 0. Null when no layer has any.
OzmLayerElementUV* FirstDiffuseUVs(const OzmMesh& mesh)
{
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
        if (OzmLayerElementUV* uvs = mesh.GetLayer(i)->GetUVs(Element::eTextureDiffuse)) return uvs;
    return nullptr;
}

OzmLayerElementTexture* FirstDiffuseTextures(const OzmMesh& mesh)
{
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
        if (OzmLayerElementTexture* textures = mesh.GetLayer(i)->GetTextures(Element::eTextureDiffuse)) return textures;
    return nullptr;
}

// One complete integer array field. The begin and end calls must enclose the array, so callers use
// this between other fields, not inside an open one.
void WriteInts(OzmIO& io, const char* field, const int* values, int count)
{
    io.BeginFieldWrite(field);
    OzmWriteFieldArray(io, count, values);
    io.EndFieldWrite();
}

// Item i of indices for positions 0..count-1, 0 past its end.
void WriteIndexItems(OzmIO& io, const char* field, OzmLayerElementArrayTemplate<int>& indices, int count)
{
    const OzmGeometryRecords::LockedRead<int> read(indices);
    // An array at least as long as asked is written straight from the locked memory, cut to count
    // items. Only a shorter one needs the padded copy below.
    if (read.mCount >= count)
    {
        WriteInts(io, field, read.mData, count);
        return;
    }
    // With count 6 and indices 1, 0, 2, 2 the field becomes 1, 0, 2, 2, 0, 0, so the file has one
    // item per position even when the element is short.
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
    // With limit 4 the values 0 to 3 pass, while -1 and 4 fail. A count of 0 passes without
    // touching values, so callers may hand in null once they have set the count to 0. With limit 0
    // every index fails.
    for (int i = 0; i < count; ++i)
        if (values[i] < 0 || values[i] >= limit)
        {
            // The first bad value ends the check, so one array yields at most one report.
            OzmString text("Bad value in array (");
            text += field;
            text += ") would cause an out of bounds access";
            Report(state, OzmStatus::eIndexOutOfRange, text.Buffer());
            return false;
        }
    return true;
}

// The element readers below need a layer to attach to, and a mesh fresh from the points and
// polygons may have none. A layer is created only when the mesh has no layers, so existing
// elements are kept.
OzmLayer* Layer0(OzmMesh& mesh)
{
    if (mesh.GetLayerCount() == 0) mesh.CreateLayer();
    return mesh.GetLayer(0);
}

void ReadNormals(OzmIO& io, OzmMesh& mesh)
{
    // Without the field the mesh keeps whatever normals it has.
    if (!io.BeginFieldRead("Normals")) return;
    int n = 0;
    const double* values = OzmReadFieldArrayDouble(io, n);
    // The field is a flat list of doubles, three to a normal: 24 doubles give 8 normals, and a
    // remainder of one or two is dropped. An unreadable array counts as 0.
    const int count = values ? n / 3 : 0;
    mesh.InitNormals(count);
    OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
    // InitNormals must run first, since it prepares the array fetched here. The copy goes ahead
    // only if that array has room for all count normals; otherwise the values from the file are
    // skipped.
    if (mesh.GetNormals(&normals) && normals && normals->GetCount() >= count)
    {
        OzmVector4* items = Lock(*normals);
        for (int i = 0; items && i < count; ++i)
            items[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        if (items) Unlock(*normals, items);
    }
    io.EndFieldRead();
}

// Needs the polygons in place, because their count decides whether the field is accepted. The
// groups go both into layer 0's element and onto the polygons themselves, so the two agree for
// later users.
void ReadPolygonGroups(OzmIO& io, OzmMesh& mesh)
{
    const int polygons = mesh.GetPolygonCount();
    int n = 0;
    const int* values = nullptr;
    const bool present = io.BeginFieldRead("PolygonGroup");
    if (present) values = OzmReadFieldArrayInt(io, n);
    // Only an exact match is taken: for 6 polygons, an array of 5 or 7 is ignored as a whole and
    // every polygon goes to group 0, just as when the field is absent.
    if (values && n == polygons && polygons > 0)
    {
        OzmLayer* layer = Layer0(mesh);
        OzmLayerElementPolygonGroup* groups = layer->GetPolygonGroups();
        if (!groups)
        {
            groups = OzmLayerElementPolygonGroup::Create(&mesh, "");
            layer->SetPolygonGroups(groups);
        }
        // WriteMesh takes groups from the element only with this mapping, this reference mode and
        // one index per polygon, so all three are set together.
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
    // The end call belongs to a successful begin, so it is skipped when the field was not found.
    if (present) io.EndFieldRead();
}

// False when a colour index names no colour.
bool ReadVertexColors(ReadState& state, OzmMesh& mesh)
{
    OzmIO& io = state.mIO;
    if (!io.BeginFieldRead("VertexColorInfo")) return true;
    bool read = true;
    if (io.BeginBlockRead())
    {
        // An element already on the layer is reused and emptied, so nothing from before mixes with
        // the file's colours.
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
            // Four doubles make a colour, in the order red, green, blue, alpha that WriteMesh
            // uses. The resulting count is also the limit for the indices, so "Colors" has to be
            // read before "ColorIndex".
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
            // A bad index is remembered instead of returned at once, so that the open field and
            // block are still closed and the element is emptied before the function reports
            // failure.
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
        // The number of entries the mapping calls for. They are counted in the indices if there
        // are any, else in the colours: a cube with 24 polygon vertices accepts 24 indices into 4
        // colours, or 24 colours without indices, but not 4 colours alone. A wrong count or an
        // unknown mapping only empties the element; the read still succeeds.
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
    // An assignation other than these three, or a missing one, leaves the material mapping as it
    // stands.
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
    const Element::EReferenceMode reference = materials->GetReferenceMode();
    // The number of materials the element holds is the upper limit for the indices, so the
    // materials must be attached to the mesh before this function runs. ReadMesh therefore calls
    // it last.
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
        // After a failed check the index array is emptied, so no index past the materials stays in
        // the mesh.
        indices.Resize(read ? n : 0);
        int* items = Lock(indices);
        for (int i = 0; read && items && i < n; ++i) items[i] = values[i];
        if (items) Unlock(indices, items);
        io.EndFieldRead();
    }
    // Indices that refer to an empty direct array would point at nothing. The element is detached
    // from the layer before it is destroyed, so the layer keeps no pointer to it.
    if (reference == Element::eIndexToDirect && held == 0)
    {
        layer->SetMaterials(nullptr);
        materials->Destroy();
    }
    return read;
}
}  // namespace

// ---- Writing ----------------------------------------------------------------------

void OzmWriterOzm5Impl::WriteGeometryObjects(OzmGeometry& geometry)
{
    // Seam(OzmReaderOzm5::RecordFamilies): the node's "Material" and the diffuse "Texture" records
    if (OzmSkin* skin = static_cast<OzmSkin*>(geometry.GetDeformer(0, OzmDeformer::eSkin)))
        for (int i = 0; i < skin->GetClusterCount(); ++i)
        {
            OzmCluster* cluster = skin->GetCluster(i);
            // The record is identified by the name of the linked node, so a cluster without a link
            // has nothing to be written under and is skipped.
            OzmNode* link = cluster ? cluster->GetLink() : nullptr;
            if (!link) continue;
            mIO.BeginFieldWrite("Link");
            mIO.WriteValueString(link->GetNameWithNameSpacePrefix().Buffer());
            mIO.BeginBlockWrite();
            OzmGeometryRecords::WriteCluster(mIO, *cluster, true);
            mIO.EndBlockWrite();
            mIO.EndFieldWrite();
        }
    // Shapes follow the links and are written for geometry without a skin too; problems go to the
    // writer's status.
    OzmGeometryRecords::WriteEmbeddedShapes(mIO, geometry, &mStatus);
}

// Writes the mesh's fields straight into the record that is open, adding no block around them.
// Conditions the format cannot express are settled field by field: some fields are left out,
// others get a default. A mesh without control points writes nothing at all.
void OzmWriterOzm5Impl::WriteMesh(OzmMesh& mesh)
{
    const int points = mesh.GetControlPointsCount();
    if (points <= 0) return;
    const int polygons = mesh.GetPolygonCount();
    WriteGeometryObjects(mesh);
    mIO.WriteFieldInt("GeometryVersion", 123);

    // The pivot is applied to the points as they are written, and its rotation to the normals, so
    // both end up in the same space.
    OzmAMatrix pivot;
    mesh.GetPivot(pivot);
    OzmGeometryRecords::WriteControlPoints(mIO, "Vertices", points, mesh.GetControlPoints(), pivot);
    if (OzmLayerElementNormal* normals = FirstElement(mesh, &OzmLayer::GetNormals))
    {
        // The direct values only: a reader tells the mapping by the count.
        const OzmGeometryRecords::LockedRead<OzmVector4> direct(normals->GetDirectArray());
        const int count = direct.mCount;
        OzmAMatrix rotation = pivot;
        // Normals are directions, so the translation must not shift them. With the translation
        // gone, a pivot that only moves the mesh counts as identity here and the normals are
        // written unchanged.
        rotation.SetT(OzmVector4(0, 0, 0));
        const bool moved = !rotation.IsIdentity(1e-6);
        OzmPodBuffer<double> values;
        values.Resize(3 * count);
        double* out = values.GetArray();
        for (int i = 0; i < count; ++i)
        {
            const OzmVector4 normal = moved ? rotation.MultT(direct.mData[i]) : direct.mData[i];
            for (int k = 0; k < 3; ++k) out[3 * i + k] = normal[k];
        }
        mIO.BeginFieldWrite("Normals");
        OzmWriteFieldArray(mIO, count, out, 3);
        mIO.EndFieldWrite();
    }

    OzmLayerElementMaterial* materials = mesh.GetLayer(0) ? mesh.GetLayer(0)->GetMaterials() : nullptr;
    const Element::EMappingMode materialMapping = materials ? materials->GetMappingMode() : Element::eNone;
    // For a mesh of 8 points and 6 polygons this is 8 by control point, 6 by polygon and 1 for
    // anything else. The assignation string below makes the same choice in the same order; change
    // both together, or the count will not match the mapping the file names.
    const int materialCount = materialMapping == Element::eByControlPoint ? points
                              : materialMapping == Element::eByPolygon    ? polygons
                                                                          : 1;
    mIO.WriteFieldString("MaterialAssignation", materialMapping == Element::eByControlPoint ? "ByVertice"
                                                : materialMapping == Element::eByPolygon    ? "ByPolygon"
                                                                                            : "AllSame");
    const int nodeMaterials = mesh.GetNodeMaterialCount();
    if (nodeMaterials > 0 && materials && materials->GetReferenceMode() != Element::eDirect)
        WriteIndexItems(mIO, "Materials", materials->GetIndexArray(), materialCount);
    else
    {
        // Without usable indices each position gets the node's last material: with 3 materials
        // that is 2, and with none it is 0.
        OzmPodBuffer<int> values;
        values.Resize(materialCount);
        for (int i = 0; i < materialCount; ++i) values.SetAt(i, nodeMaterials > 0 ? nodeMaterials - 1 : 0);
        WriteInts(mIO, "Materials", values.GetArray(), materialCount);
    }
    if (OzmLayerElementTexture* textures = FirstDiffuseTextures(mesh))
    {
        // The mode is written only for the two mappings handled here; any other mapping leaves out
        // both texture fields. A single texture for the whole model needs no "TextureId" list.
        if (textures->GetMappingMode() == Element::eByPolygon)
        {
            mIO.WriteFieldString("TextureMode", "ByPolygon");
            WriteIndexItems(mIO, "TextureId", textures->GetIndexArray(), polygons);
        }
        else if (textures->GetMappingMode() == Element::eAllSame)
            mIO.WriteFieldString("TextureMode", "ByModel");
    }
    OzmGeometryRecords::WritePolygonVertexIndex(mIO, mesh);
    // A by-polygon group element holds the groups when there is one (files
    // of later versions fill only the element).
    OzmPodBuffer<int> groups;
    groups.Resize(polygons);
    const OzmLayerElementPolygonGroup* groupElement = mesh.GetLayer(0) ? mesh.GetLayer(0)->GetPolygonGroups() : nullptr;
    const bool byElement = groupElement && groupElement->GetMappingMode() == Element::eByPolygon &&
                           groupElement->GetReferenceMode() == Element::eIndex &&
                           groupElement->GetIndexArray().GetCount() == polygons;
    if (byElement)
    {
        const OzmGeometryRecords::LockedRead<int> read(groupElement->GetIndexArray());
        for (int p = 0; p < polygons; ++p) groups.SetAt(p, p < read.mCount ? read.mData[p] : 0);
    }
    else
        for (int p = 0; p < polygons; ++p) groups.SetAt(p, mesh.GetPolygonGroup(p));
    // The field is written once, at the first polygon whose group differs from that of polygon 0,
    // and the break prevents a second copy. Groups 0, 0, 1 are written; a mesh with one group
    // throughout, or with fewer than two polygons, gets no field.
    for (int p = 1; p < polygons; ++p)
        if (groups.GetAt(p) != groups.GetAt(0))
        {
            WriteInts(mIO, "PolygonGroup", groups.GetArray(), polygons);
            break;
        }

    mIO.BeginFieldWrite("GeometryUVInfo");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 240);
    // A uvCount above 0 means layer 0 has diffuse UVs, and the search starts at layer 0, so uvs
    // and layer0 are then the same element. That is why the else branch below can use both without
    // a null test.
    const OzmLayerElementUV* uvs = FirstDiffuseUVs(mesh);
    const OzmLayerElementUV* layer0 = mesh.GetLayer(0) ? mesh.GetLayer(0)->GetUVs(Element::eTextureDiffuse) : nullptr;
    const int uvCount = layer0 ? layer0->GetDirectArray().GetCount() : 0;
    const Element::EMappingMode uvMapping = uvs ? uvs->GetMappingMode() : Element::eNone;
    // A mapping the file cannot say is written as none; the element stays.
    if (uvCount == 0 || (uvMapping != Element::eByControlPoint && uvMapping != Element::eByPolygonVertex))
        mIO.WriteFieldString("MappingInformationType", "NoMappingInformation");
    else
    {
        // Here "ByPolygon" stands for the by-polygon-vertex mapping, while the vertex colours
        // below call the same mapping "ByPolygonVertex". The two strings are not interchangeable.
        mIO.WriteFieldString("MappingInformationType",
                             uvMapping == Element::eByControlPoint ? "ByVertice" : "ByPolygon");
        OzmPodBuffer<double> values;
        values.Resize(2 * uvCount);
        for (int i = 0; i < uvCount; ++i)
        {
            const OzmVector2 uv = layer0->GetDirectArray().GetAt(i);
            values.SetAt(2 * i, uv[0]);
            values.SetAt(2 * i + 1, uv[1]);
        }
        mIO.BeginFieldWrite("TextureUV");
        OzmWriteFieldArray(mIO, uvCount, values.GetArray(), 2);
        mIO.EndFieldWrite();
        // Asking for exactly as many items as the array holds means no padding is added. By
        // control point no indices are written, only the UV values.
        const int indexCount = uvs->GetIndexArray().GetCount();
        if (uvMapping == Element::eByPolygonVertex && indexCount > 0)
            WriteIndexItems(mIO, "TextureUVVerticeIndex", uvs->GetIndexArray(), indexCount);
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();

    // Colours are the last fields of the mesh, so the early returns from here on lose nothing
    // else. Anything added after them must not sit behind these returns.
    OzmLayerElementVertexColor* colors = FirstElement(mesh, &OzmLayer::GetVertexColors);
    if (!colors) return;
    const Element::EMappingMode colorMapping = colors->GetMappingMode();
    const Element::EReferenceMode colorReference = colors->GetReferenceMode();
    // The defaults -1 here and -2 below differ from each other and from every real count, so an
    // unsupported mapping or reference mode can never compare equal and the colours are left out.
    // ReadVertexColors makes the same comparison of entries against the mesh.
    const int expected = colorMapping == Element::eByControlPoint    ? points
                         : colorMapping == Element::eByPolygonVertex ? mesh.GetPolygonVertexCount()
                                                                     : -1;
    const int held = colorReference == Element::eDirect          ? colors->GetDirectArray().GetCount()
                     : colorReference == Element::eIndexToDirect ? colors->GetIndexArray().GetCount()
                                                                 : -2;
    if (expected != held) return;
    mIO.BeginFieldWrite("VertexColorInfo");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    mIO.WriteFieldString("MappingInformationType",
                         colorMapping == Element::eByControlPoint ? "ByVertice" : "ByPolygonVertex");
    const OzmGeometryRecords::LockedRead<OzmColor> direct(colors->GetDirectArray());
    const int colorCount = direct.mCount;
    OzmPodBuffer<double> values;
    values.Resize(4 * colorCount);
    for (int i = 0; i < colorCount; ++i)
    {
        const OzmColor& color = direct.mData[i];
        values.SetAt(4 * i, color.mRed);
        values.SetAt(4 * i + 1, color.mGreen);
        values.SetAt(4 * i + 2, color.mBlue);
        values.SetAt(4 * i + 3, color.mAlpha);
    }
    mIO.BeginFieldWrite("Colors");
    OzmWriteFieldArray(mIO, colorCount, values.GetArray(), 4);
    mIO.EndFieldWrite();
    // Directly referenced colours need no index field; its absence makes the reader match the
    // colours themselves against the mesh.
    if (colorReference == Element::eIndexToDirect)
        WriteIndexItems(mIO, "ColorIndex", colors->GetIndexArray(), colors->GetIndexArray().GetCount());
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// ---- Reading ----------------------------------------------------------------------

bool OzmReaderOzm5Impl::ReadMesh(OzmMesh& mesh)
{
    const OzmGeometryReadOptions options = GeometryOptions();
    ReadState state{mIO, mStatus, options, &mesh};
    state.mTextureElements = true;
    state.mContainer = mScene;
    // Captures by reference, so each call sees the state and status as they are at that moment. It
    // has to be asked again after each step that may have changed them.
    auto failed = [&] { return state.mOutOfRange || mStatus.GetCode() == OzmStatus::eInvalidFile; };
    // The newer layout gets its layer elements from the shared reader, so the field readers of
    // this file are not used for it. The && chain stops before the links and shapes once the mesh
    // itself has failed.
    if (!mIO.IsLegacyLayout())
        return OzmGeometryRecords::ReadMesh(state, mesh) && !failed() && ReadGeometryObjects(mesh);
    // Seam(OzmReaderOzm5::RecordFamilies): "GeometryVersion" 123 and below: textured layers fixed up
    if (!OzmGeometryRecords::ReadPointsAndPolygons(state, mesh) || failed()) return false;
    // From here the order matters: groups and colours are checked against the polygon and point
    // counts read above, and material indices against the materials present once the nested
    // objects are read. Switching normals off skips just this field.
    if (options.mNormal) ReadNormals(mIO, mesh);
    ReadPolygonGroups(mIO, mesh);
    if (!ReadVertexColors(state, mesh) || failed()) return false;
    if (!ReadGeometryObjects(mesh)) return false;
    return ReadMaterialIndices(state, mesh) && !failed();
}

OzmGeometryReadOptions OzmReaderOzm5Impl::GeometryOptions() const
{
    // Each option counts as on when there are no settings or when the property is missing, so a
    // reader without settings imports everything.
    OzmGeometryReadOptions options;
    auto option = [this](const char* name) {
        OzmString path("Import|AdvOptGrp|FileFormat|Ozm|");
        path += name;
        return !mSettings || mSettings->GetBoolProp(path.Buffer(), true);
    };
    options.mLink = option("Link");
    options.mShape = option("Shape");
    options.mNormal = option("LayerElementNormal");
    return options;
}

bool OzmReaderOzm5Impl::ReadGeometryObjects(OzmGeometry& geometry)
{
    const OzmGeometryReadOptions options = GeometryOptions();
    // This state is separate from the one in ReadMesh, so an out-of-range flag raised here would
    // not be seen there. The return value carries it back, together with the invalid-file status
    // that both share through mStatus.
    ReadState state{mIO, mStatus, options, &geometry};
    state.mContainer = mScene;
    // Seam(OzmReaderOzm5::RecordFamilies): the nested "Material" and "Texture" records, which
    // fill the model texture list that "TextureMode", "TextureId" and the UVs refer to
    if (options.mLink) OzmGeometryRecords::ReadLinkClusters(state, geometry);
    if (options.mShape) OzmGeometryRecords::ReadLegacyShapes(state, geometry);
    return !state.mOutOfRange && mStatus.GetCode() != OzmStatus::eInvalidFile;
}

void OzmReaderOzm5Impl::CompleteShapes(OzmScene& scene)
{
    const OzmGeometryReadOptions options = GeometryOptions();
    // Depends on the same option as reading the shapes, so nothing is completed when shapes were
    // not imported.
    if (options.mShape) OzmCompleteShapes(&scene, mStatus, options);
}

// Turns the names kept in the clusters into node pointers. The models under root must exist by the
// time it runs, because a cluster may name a node that comes later in the file than its mesh.
void OzmReaderOzm5Impl::ResolveClusterLinks(OzmNode& root)
{
    if (!mIO.IsLegacyLayout()) return;
    // The same property and default as the link option in GeometryOptions: with links switched
    // off, none were read and there is nothing to resolve.
    if (mSettings && !mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Link", true)) return;
    for (int i = 0; i < mModels.GetCount(); ++i)
    {
        // Models without a mesh, or whose mesh has no skin, give a null skin, and the loop
        // condition then skips them.
        OzmMesh* mesh = mModels.GetAt(i)->GetMesh();
        OzmSkin* skin = mesh ? static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin)) : nullptr;
        for (int c = 0; skin && c < skin->GetClusterCount(); ++c)
        {
            OzmCluster* cluster = skin->GetCluster(c);
            if (!cluster) continue;
            // A name that matches no node leaves the cluster's link as it was; it is not treated
            // as an error.
            if (OzmNode* link = root.FindChild(OzmString(cluster->GetLinkName()).Buffer(), true))
                cluster->SetLink(link);
            // The associate model is optional, so an empty name is not searched for.
            const OzmString associate(cluster->GetAssociateModelName());
            if (!associate.IsEmpty())
                if (OzmNode* node = root.FindChild(associate.Buffer(), true)) cluster->SetAssociateModel(node);
        }
    }
}
