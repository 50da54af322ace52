#include "fileio/native/v7/geometry_records.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <type_traits>
#include <vector>

#include "base/alloc.h"
#include "base/amatrix.h"
#include "base/color.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/native/ozm_io.h"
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

namespace {
using Element = OzmLayerElement;

constexpr int kFirstChannel = OzmLayerElement::eTextureDiffuse;
constexpr int kChannelCount = OzmLayerElement::eTextureDisplacementVector - kFirstChannel + 1;

const char* const kUVNames[kChannelCount] = {"LayerElementUV",
                                             "LayerElementDiffuseFactorUV",
                                             "LayerElementEmissiveUV",
                                             "LayerElementEmissiveFactorUV",
                                             "LayerElementAmbientUV",
                                             "LayerElementAmbientFactorUV",
                                             "LayerElementSpecularUV",
                                             "LayerElementSpecularFactorUV",
                                             "LayerElementShininessUV",
                                             "LayerElementNormalMapUV",
                                             "LayerElementBumpUV",
                                             "LayerElementTransparentUV",
                                             "LayerElementTransparencyFactorUV",
                                             "LayerElementReflectionUV",
                                             "LayerElementReflectionFactorUV",
                                             "LayerElementDisplacementUV",
                                             "LayerElementVectorDisplacementUV"};
const char* const kTextureNames[kChannelCount] = {"LayerElementTexture",
                                                  "LayerElementDiffuseFactorTextures",
                                                  "LayerElementEmissive_Textures",
                                                  "LayerElementEmissiveFactorTextures",
                                                  "LayerElementAmbientTextures",
                                                  "LayerElementAmbientFactorTextures",
                                                  "LayerElementSpecularTextures",
                                                  "LayerElementSpecularFactorTextures",
                                                  "LayerElementShininessTextures",
                                                  "LayerElementNormalMapTextures",
                                                  "LayerElementBumpTextures",
                                                  "LayerElementTransparentTextures",
                                                  "LayerElementTransparencyFactorTextures",
                                                  "LayerElementReflectionTextures",
                                                  "LayerElementReflectionFactorTextures",
                                                  "LayerElementDisplacementTextures",
                                                  "LayerElementVectorDisplacementTextures"};

// Record names of the kinds 1 to 13 (index 6, UV, is per channel).
const char* const kKindNames[14] = {nullptr,
                                    "LayerElementNormal",
                                    "LayerElementBinormal",
                                    "LayerElementTangent",
                                    "LayerElementMaterial",
                                    "LayerElementPolygonGroup",
                                    nullptr,
                                    "LayerElementColor",
                                    "LayerElementSmoothing",
                                    "LayerElementVertexCrease",
                                    "LayerElementEdgeCrease",
                                    "LayerElementHole",
                                    "LayerElementUserData",
                                    "LayerElementVisibility"};

const char* MappingName(Element::EMappingMode mode)
{
    switch (mode)
    {
    case Element::eByControlPoint:
        return "ByVertice";
    case Element::eByPolygonVertex:
        return "ByPolygonVertex";
    case Element::eByPolygon:
        return "ByPolygon";
    case Element::eByEdge:
        return "ByEdge";
    case Element::eAllSame:
        return "AllSame";
    default:
        return "NoMappingInformation";
    }
}

const char* ReferenceName(Element::EReferenceMode mode)
{
    switch (mode)
    {
    case Element::eIndex:
        return "Index";
    case Element::eIndexToDirect:
        return "IndexToDirect";
    default:
        return "Direct";
    }
}

Element::EMappingMode MappingFromName(const char* name)
{
    for (Element::EMappingMode mode : {Element::eByControlPoint, Element::eByPolygonVertex, Element::eByPolygon,
                                       Element::eByEdge, Element::eAllSame})
        if (std::strcmp(name, MappingName(mode)) == 0) return mode;
    return Element::eNone;
}

Element::EReferenceMode ReferenceFromName(const char* name)
{
    if (std::strcmp(name, "Index") == 0) return Element::eIndex;
    if (std::strcmp(name, "IndexToDirect") == 0) return Element::eIndexToDirect;
    return Element::eDirect;
}

// ---- Writing ------------------------------------------------------------------

// Element to number for one geometry record. Numbers count the elements of
// a kind actually written, so "TypedIndex" finds each again.
class ElementTable
{
public:
    void Add(const Element* element, int number)
    {
        mElements.Add(element);
        mNumbers.Add(number);
    }
    int Find(const Element* element) const
    {
        for (int i = 0; i < mElements.GetCount(); ++i)
            if (mElements.GetAt(i) == element) return mNumbers.GetAt(i);
        return -1;
    }

private:
    OzmArray<const Element*> mElements;
    OzmArray<int> mNumbers;
};

struct WriteState
{
    WriteState(OzmIO& io, int exportVersion) : mIO(io), mExportVersion(exportVersion) {}
    OzmIO& mIO;
    int mExportVersion;
    ElementTable mTable;
    int mWritten[31] = {};  // per kind (UV: per channel)
};

template <class T>
struct LockedRead
{
    explicit LockedRead(OzmLayerElementArrayTemplate<T>& array) : mArray(array)
    {
        mData = static_cast<T*>(mArray.GetLocked(OzmLayerElementArray::eReadLock));
        mCount = mData ? mArray.GetCount() : 0;
    }
    ~LockedRead()
    {
        if (mData) mArray.Release(reinterpret_cast<void**>(&mData));
    }
    OzmLayerElementArrayTemplate<T>& mArray;
    T* mData = nullptr;
    int mCount = 0;
};

void BeginElement(WriteState& state, const char* recordName, const Element* element, int slot, int version)
{
    int number = state.mWritten[slot]++;
    state.mTable.Add(element, number);
    OzmIO& io = state.mIO;
    io.BeginFieldWrite(recordName);
    io.WriteValueInt(number);
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", version);
    io.WriteFieldString("Name", element->GetName());
    io.WriteFieldString("MappingInformationType", MappingName(element->GetMappingMode()));
    io.WriteFieldString("ReferenceInformationType", ReferenceName(element->GetReferenceMode()));
}

void EndElement(OzmIO& io)
{
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WriteIndexField(OzmIO& io, const char* field, OzmLayerElementArrayTemplate<int>& indices)
{
    LockedRead<int> read(indices);
    if (read.mCount <= 0) return;
    io.BeginFieldWrite(field);
    io.WriteArrayInt(read.mCount, read.mData);
    io.EndFieldWrite();
}

template <class E>
void WriteVectorElement(WriteState& state, const char* recordName, const E* element, int kind, const char* values,
                        const char* wValues, const char* indexField)
{
    const bool withW = state.mExportVersion >= 2014;
    BeginElement(state, recordName, element, kind, withW ? 102 : 101);
    OzmIO& io = state.mIO;
    {
        LockedRead<OzmVector4> read(element->GetDirectArray());
        if (read.mCount > 0)
        {
            io.BeginFieldWrite(values);
            io.WriteArrayDouble(read.mCount, &read.mData[0][0], 3, sizeof(OzmVector4));
            io.EndFieldWrite();
            if (withW)
            {
                io.BeginFieldWrite(wValues);
                io.WriteArrayDouble(read.mCount, &read.mData[0][3], 1, sizeof(OzmVector4));
                io.EndFieldWrite();
            }
        }
    }
    if (element->GetReferenceMode() != Element::eDirect) WriteIndexField(io, indexField, element->GetIndexArray());
    EndElement(io);
}

template <class T>
void WriteDirectValues(OzmIO& io, const char* field, OzmLayerElementArrayTemplate<T>& array)
{
    LockedRead<T> read(array);
    if (read.mCount <= 0) return;
    io.BeginFieldWrite(field);
    if constexpr (std::is_same_v<T, bool>)
        io.WriteArrayBool(read.mCount, read.mData);
    else if constexpr (std::is_same_v<T, int>)
        io.WriteArrayInt(read.mCount, read.mData);
    else
        io.WriteArrayDouble(read.mCount, read.mData);
    io.EndFieldWrite();
}

void WriteUserDataColumn(OzmIO& io, const OzmLayerElementUserData& element, int column)
{
    const OzmDataType type = element.GetDataType(column);
    io.BeginFieldWrite("UserDataArray");
    io.BeginBlockWrite();
    io.WriteFieldString("UserDataType", type.GetName());
    io.WriteFieldString("UserDataName", element.GetDataName(column));
    OzmLayerElementArray* array = element.GetDirectArrayVoid(column);
    const EOzmType kind = type.GetType();
    const bool plain = kind == eOzmBool || kind == eOzmInt || kind == eOzmFloat || kind == eOzmDouble;
    if (array && plain && array->GetCount() > 0)
    {
        void* data = array->GetLocked(OzmLayerElementArray::eReadLock, kind);
        const int count = data ? array->GetCount() : 0;
        if (count > 0)
        {
            io.BeginFieldWrite("UserData");
            if (kind == eOzmBool)
                io.WriteArrayBool(count, static_cast<const bool*>(data));
            else if (kind == eOzmInt)
                io.WriteArrayInt(count, static_cast<const int*>(data));
            else if (kind == eOzmFloat)
                io.WriteArrayFloat(count, static_cast<const float*>(data));
            else
                io.WriteArrayDouble(count, static_cast<const double*>(data));
            io.EndFieldWrite();
        }
        if (data) array->Release(&data, kind);
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// A mesh writes every kind; a shape's sparse copy only its vector, colour
// and UV elements; other geometry only materials.
void WriteLayerElements(WriteState& state, const OzmLayerContainer* geometry)
{
    OzmIO& io = state.mIO;
    const int layerCount = geometry->GetLayerCount();
    const bool shape = geometry->GetAttributeType() == OzmNodeAttribute::eShape;
    const bool mesh = shape || geometry->GetAttributeType() == OzmNodeAttribute::eMesh;
    auto forEach = [&](auto get, auto write) {
        for (int l = 0; l < layerCount; ++l)
            if (OzmLayer* layer = geometry->GetLayer(l))
                if (auto* element = get(layer)) write(element);
    };
    if (mesh)
    {
        forEach([](OzmLayer* l) { return l->GetNormals(); },
                [&](auto* e) {
                    WriteVectorElement(state, "LayerElementNormal", e, 1, "Normals", "NormalsW", "NormalsIndex");
                });
        forEach([](OzmLayer* l) { return l->GetBinormals(); },
                [&](auto* e) {
                    WriteVectorElement(state, "LayerElementBinormal", e, 2, "Binormals", "BinormalsW",
                                       "BinormalsIndex");
                });
        forEach([](OzmLayer* l) { return l->GetTangents(); },
                [&](auto* e) {
                    WriteVectorElement(state, "LayerElementTangent", e, 3, "Tangents", "TangentsW", "TangentsIndex");
                });
        forEach([](OzmLayer* l) { return l->GetPolygonGroups(); },
                [&](OzmLayerElementPolygonGroup* e) {
                    if (shape || e->GetReferenceMode() == Element::eDirect) return;
                    BeginElement(state, "LayerElementPolygonGroup", e, 5, 101);
                    WriteIndexField(io, "PolygonGroup", e->GetIndexArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetVertexColors(); },
                [&](OzmLayerElementVertexColor* e) {
                    if (e->GetReferenceMode() == Element::eIndex) return;
                    BeginElement(state, "LayerElementColor", e, 7, 101);
                    {
                        LockedRead<OzmColor> read(e->GetDirectArray());
                        if (read.mCount > 0)
                        {
                            io.BeginFieldWrite("Colors");
                            io.WriteArrayDouble(read.mCount, &read.mData[0][0], 4, sizeof(OzmColor));
                            io.EndFieldWrite();
                        }
                    }
                    if (e->GetReferenceMode() == Element::eIndexToDirect)
                        WriteIndexField(io, "ColorIndex", e->GetIndexArray());
                    EndElement(io);
                });
        for (int c = 0; c < kChannelCount; ++c)
        {
            const auto channel = Element::EType(kFirstChannel + c);
            forEach([channel](OzmLayer* l) { return l->GetUVs(channel); },
                    [&](OzmLayerElementUV* e) {
                        if (e->GetReferenceMode() == Element::eIndex) return;
                        BeginElement(state, kUVNames[c], e, kFirstChannel + c, 101);
                        {
                            LockedRead<OzmVector2> read(e->GetDirectArray());
                            if (read.mCount > 0)
                            {
                                io.BeginFieldWrite("UV");
                                io.WriteArrayDouble(read.mCount, &read.mData[0][0], 2, sizeof(OzmVector2));
                                io.EndFieldWrite();
                            }
                        }
                        if (e->GetReferenceMode() == Element::eIndexToDirect)
                            WriteIndexField(io, "UVIndex", e->GetIndexArray());
                        EndElement(io);
                    });
        }
        forEach([](OzmLayer* l) { return l->GetSmoothing(); },
                [&](OzmLayerElementSmoothing* e) {
                    const auto mapping = e->GetMappingMode();
                    if (shape || (mapping != Element::eByPolygon && mapping != Element::eByEdge) ||
                        e->GetReferenceMode() != Element::eDirect)
                        return;
                    BeginElement(state, "LayerElementSmoothing", e, 8, 102);
                    WriteDirectValues(io, "Smoothing", e->GetDirectArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetUserData(); },
                [&](OzmLayerElementUserData* e) {
                    if (shape) return;
                    BeginElement(state, "LayerElementUserData", e, 12, 101);
                    io.WriteFieldInt("UserDataId", e->GetId());
                    for (int c = 0; c < e->GetDirectArrayCount(); ++c) WriteUserDataColumn(io, *e, c);
                    if (e->GetReferenceMode() == Element::eIndexToDirect)
                        WriteIndexField(io, "UserDataIndex", e->GetIndexArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetVisibility(); },
                [&](OzmLayerElementVisibility* e) {
                    if (shape) return;
                    BeginElement(state, "LayerElementVisibility", e, 13, 101);
                    WriteDirectValues(io, "Visibility", e->GetDirectArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetEdgeCrease(); },
                [&](OzmLayerElementCrease* e) {
                    if (shape) return;
                    BeginElement(state, "LayerElementEdgeCrease", e, 10, 101);
                    WriteDirectValues(io, "EdgeCrease", e->GetDirectArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetVertexCrease(); },
                [&](OzmLayerElementCrease* e) {
                    if (shape) return;
                    BeginElement(state, "LayerElementVertexCrease", e, 9, 101);
                    WriteDirectValues(io, "VertexCrease", e->GetDirectArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetHole(); },
                [&](OzmLayerElementHole* e) {
                    if (shape) return;
                    BeginElement(state, "LayerElementHole", e, 11, 101);
                    WriteDirectValues(io, "Hole", e->GetDirectArray());
                    EndElement(io);
                });
    }
    forEach([](OzmLayer* l) { return l->GetMaterials(); },
            [&](OzmLayerElementMaterial* e) {
                if (shape || e->GetReferenceMode() == Element::eDirect) return;
                BeginElement(state, "LayerElementMaterial", e, 4, 101);
                {
                    LockedRead<int> read(e->GetIndexArray());
                    if (read.mCount > 0)
                    {
                        io.BeginFieldWrite("Materials");
                        io.WriteArrayInt(e->GetMappingMode() == Element::eAllSame ? 1 : read.mCount, read.mData);
                        io.EndFieldWrite();
                    }
                }
                EndElement(io);
            });
}

void WriteLayerEntry(OzmIO& io, const char* type, int typedIndex)
{
    io.BeginFieldWrite("LayerElement");
    io.BeginBlockWrite();
    io.WriteFieldString("Type", type);
    io.WriteFieldInt("TypedIndex", typedIndex);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WriteLayers(WriteState& state, const OzmLayerContainer* geometry)
{
    OzmIO& io = state.mIO;
    int written = 0;
    for (int l = 0; l < geometry->GetLayerCount(); ++l)
    {
        OzmLayer* layer = geometry->GetLayer(l);
        if (!layer) continue;
        bool any = false;
        for (int t = 1; t <= 30 && !any; ++t)
            any = layer->GetLayerElementOfType(Element::EType(t)) ||
                  (t >= kFirstChannel && layer->GetLayerElementOfType(Element::EType(t), true));
        if (!any) continue;
        io.BeginFieldWrite("Layer");
        io.WriteValueInt(written++);
        io.BeginBlockWrite();
        io.WriteFieldInt("Version", 100);
        for (int t = 1; t <= 13; ++t)
        {
            if (t == Element::eUV) continue;
            const Element* element = layer->GetLayerElementOfType(Element::EType(t));
            if (!element) continue;
            // An element left out of the file is left out of its layer too.
            int number = state.mTable.Find(element);
            if (number >= 0) WriteLayerEntry(io, kKindNames[t], number);
        }
        for (int c = 0; c < kChannelCount; ++c)
        {
            const auto channel = Element::EType(kFirstChannel + c);
            if (layer->GetLayerElementOfType(channel)) WriteLayerEntry(io, kTextureNames[c], 0);
            if (const Element* uv = layer->GetLayerElementOfType(channel, true))
            {
                int number = state.mTable.Find(uv);
                if (number >= 0) WriteLayerEntry(io, kUVNames[c], number);
            }
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

void WriteControlPoints(OzmIO& io, const char* field, int count, const OzmVector4* points, const OzmAMatrix& pivot)
{
    if (count <= 0 || !points) return;
    io.BeginFieldWrite(field);
    if (!pivot.IsIdentity(1e-6))
    {
        OzmPodBuffer<double> values;
        values.Resize(count * 3);
        double* out = values.GetArray();
        for (int i = 0; i < count; ++i)
        {
            OzmVector4 moved = pivot.MultT(points[i]);
            for (int k = 0; k < 3; ++k) out[3 * i + k] = moved[k];
        }
        io.WriteArrayDouble(count, out, 3);
    }
    else
        io.WriteArrayDouble(count, &points[0][0], 3, sizeof(OzmVector4));
    io.EndFieldWrite();
}

void WriteMesh(OzmIO& io, const OzmMesh& mesh, int exportVersion)
{
    if (mesh.GetControlPointsCount() <= 0) return;
    if (mesh.GetMeshSmoothness() >= OzmMesh::eMedium)
    {
        io.WriteFieldInt("Smoothness", int(mesh.GetMeshSmoothness()));
        io.WriteFieldInt("PreviewDivisionLevels", mesh.GetMeshPreviewDivisionLevels());
        io.WriteFieldInt("RenderDivisionLevels", mesh.GetMeshRenderDivisionLevels());
        io.WriteFieldInt("DisplaySubdivisions", mesh.GetDisplaySubdivisions() ? 1 : 0);
        io.WriteFieldInt("BoundaryRule", int(mesh.GetBoundaryRule()));
        io.WriteFieldInt("PreserveBorders", mesh.GetPreserveBorders() ? 1 : 0);
        io.WriteFieldInt("PreserveHardEdges", mesh.GetPreserveHardEdges() ? 1 : 0);
        io.WriteFieldInt("PropagateEdgeHardness", mesh.GetPropagateEdgeHardness() ? 1 : 0);
    }
    OzmAMatrix pivot;
    mesh.GetPivot(pivot);
    WriteControlPoints(io, "Vertices", mesh.GetControlPointsCount(), mesh.GetControlPoints(), pivot);

    const int polygons = mesh.GetPolygonCount();
    const int count = mesh.GetPolygonVertexCount();
    const int* vertices = mesh.GetPolygonVertices();
    if (polygons > 0 && count > 0 && vertices)
    {
        // Every polygon ends with a complemented index, an empty one too, so
        // that polygons never merge on reading.
        OzmPodBuffer<int> values;
        values.Resize(count + polygons);
        int* out = values.GetArray();
        int written = 0;
        for (int p = 0; p < polygons; ++p)
        {
            const int start = mesh.GetPolygonVertexIndex(p);
            const int size = mesh.GetPolygonSize(p);
            if (start < 0 || size <= 0 || start + size > count) continue;
            for (int k = 0; k < size; ++k) out[written++] = vertices[start + k];
            out[written - 1] = ~out[written - 1];
        }
        if (written > 0)
        {
            io.BeginFieldWrite("PolygonVertexIndex");
            io.WriteArrayInt(written, out);
            io.EndFieldWrite();
        }
    }
    if (mesh.GetMeshEdgeCount() > 0)
    {
        OzmPodBuffer<int> edges;
        edges.Resize(mesh.GetMeshEdgeCount());
        for (int i = 0; i < edges.GetCount(); ++i) edges.SetAt(i, mesh.GetMeshEdgeArray().GetAt(i));
        io.BeginFieldWrite("Edges");
        io.WriteArrayInt(edges.GetCount(), edges.GetArray());
        io.EndFieldWrite();
    }
    io.WriteFieldInt("GeometryVersion", 124);
    WriteState state(io, exportVersion);
    WriteLayerElements(state, &mesh);
    WriteLayers(state, &mesh);
}

void WriteMatrixField(OzmIO& io, const char* field, const OzmAMatrix& matrix)
{
    io.BeginFieldWrite(field);
    io.WriteArrayDouble(16, matrix.Buffer());
    io.EndFieldWrite();
}

void WriteSkin(OzmIO& io, const OzmSkin& skin, int exportVersion)
{
    io.WriteFieldDouble("Link_DeformAcuracy", skin.GetDeformAccuracy());
    if (exportVersion <= 2011) return;
    static const char* const kTypes[] = {nullptr, "Linear", "DualQuaternion", "Blend"};
    const int type = skin.GetSkinningType();
    if (type >= 1 && type <= 3) io.WriteFieldString("SkinningType", kTypes[type]);
    const int count = skin.GetControlPointIndicesCount();
    if (count <= 0) return;
    OzmPodBuffer<int> indices;
    indices.Resize(count);
    for (int i = 0; i < count; ++i) indices.SetAt(i, skin.GetControlPointIndices().GetAt(i));
    io.BeginFieldWrite("Indexes");
    io.WriteArrayInt(count, indices.GetArray());
    io.EndFieldWrite();
    if (type == OzmSkin::eBlend)
    {
        OzmPodBuffer<double> weights;
        weights.Resize(count);
        for (int i = 0; i < count; ++i) weights.SetAt(i, skin.GetControlPointBlendWeights().GetAt(i));
        io.BeginFieldWrite("BlendWeights");
        io.WriteArrayDouble(count, weights.GetArray());
        io.EndFieldWrite();
    }
}

void WriteCluster(OzmIO& io, const OzmCluster& cluster)
{
    if (cluster.GetLinkMode() == OzmCluster::eAdditive)
        io.WriteFieldString("Mode", "Additive");
    else if (cluster.GetLinkMode() != OzmCluster::eNormalize)
        io.WriteFieldString("Mode", "Total1");
    io.BeginFieldWrite("UserData");
    io.WriteValueString(cluster.GetUserDataId());
    io.WriteValueString(cluster.GetUserDataValue());
    io.EndFieldWrite();
    const int count = cluster.GetControlPointIndicesCount();
    if (count > 0)
    {
        OzmPodBuffer<int> indices;
        OzmPodBuffer<double> weights;
        indices.Resize(count);
        weights.Resize(count);
        for (int i = 0; i < count; ++i)
        {
            indices.SetAt(i, cluster.GetControlPointIndices().GetAt(i));
            weights.SetAt(i, cluster.GetControlPointWeights().GetAt(i));
        }
        io.BeginFieldWrite("Indexes");
        io.WriteArrayInt(count, indices.GetArray());
        io.EndFieldWrite();
        io.BeginFieldWrite("Weights");
        io.WriteArrayDouble(count, weights.GetArray());
        io.EndFieldWrite();
    }
    OzmAMatrix transform, link;
    cluster.GetTransformMatrix(transform);
    cluster.GetTransformLinkMatrix(link);
    const OzmAMatrix inverseLink = link.Inverse();
    WriteMatrixField(io, "Transform", inverseLink * transform);
    WriteMatrixField(io, "TransformLink", link);
    if (cluster.GetAssociateModel())
    {
        OzmAMatrix associate;
        cluster.GetTransformAssociateModelMatrix(associate);
        io.BeginFieldWrite("AssociateModel");
        io.BeginBlockWrite();
        WriteMatrixField(io, "Transform", inverseLink * associate);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    if (cluster.IsTransformParentSet())
    {
        OzmAMatrix parent;
        cluster.GetTransformParentMatrix(parent);
        WriteMatrixField(io, "TransformParent", parent);
    }
}

void WriteChannel(OzmIO& io, OzmBlendShapeChannel& channel)
{
    io.WriteFieldDouble("DeformPercent", channel.DeformPercent.Get());
    const int count = channel.GetTargetShapeCount();
    if (count <= 0) return;
    OzmPodBuffer<double> weights;
    weights.Resize(count);
    for (int i = 0; i < count; ++i) weights.SetAt(i, channel.GetTargetShapeFullWeight(i));
    io.BeginFieldWrite("FullWeights");
    io.WriteArrayDouble(count, weights.GetArray());
    io.EndFieldWrite();
}
}  // namespace

int OzmLayerElementExpectedCount(const OzmGeometryBase* geometry, int mappingMode)
{
    if (!geometry) return 1;
    const OzmMesh* mesh =
        geometry->GetAttributeType() == OzmNodeAttribute::eMesh ? static_cast<const OzmMesh*>(geometry) : nullptr;
    switch (mappingMode)
    {
    case Element::eByControlPoint:
        return geometry->GetControlPointsCount();
    case Element::eByPolygonVertex:
        return mesh ? mesh->GetPolygonVertexCount() : 1;
    case Element::eByPolygon:
        return mesh ? mesh->GetPolygonCount() : 1;
    case Element::eByEdge:
        return mesh ? mesh->GetMeshEdgeCount() : 1;
    default:
        return 1;
    }
}

namespace {
// ---- Reading ------------------------------------------------------------------

struct ReadState
{
    OzmIO& mIO;
    OzmStatus& mStatus;
    const OzmGeometryReadOptions& mOptions;
    OzmGeometryBase* mGeometry;
    bool mIsShape = false;
    OzmObject* mContainer = nullptr;  // where embedded targets are created
};

void Report(ReadState& state, OzmStatus::EStatusCode code, const char* text)
{
    state.mStatus.SetCode(code, "%s", text);
}

void ReadHead(ReadState& state, Element* element, bool nameAlways = false, bool withReference = true)
{
    OzmIO& io = state.mIO;
    const int version = io.ReadFieldInt("Version", 0);
    if (nameAlways || version >= 101) element->SetName(OzmObject::StripPrefix(io.ReadFieldString("Name", "")));
    element->SetMappingMode(MappingFromName(io.ReadFieldString("MappingInformationType", "")));
    const Element::EReferenceMode reference = ReferenceFromName(io.ReadFieldString("ReferenceInformationType", ""));
    if (withReference) element->SetReferenceMode(reference);
}

// Copies an int array field into indices; in strict mode every value must
// lie in the range the element's mapping allows. Answers the count kept.
template <class E>
int ReadIndexArray(ReadState& state, const char* field, E* element, const char* arrayName, int valueCount = -1)
{
    OzmIO& io = state.mIO;
    OzmLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    if (!io.BeginFieldRead(field)) return 0;
    int n = 0;
    const int* values = io.ReadArrayInt(n);
    if (!values) n = 0;
    const int expected = OzmLayerElementExpectedCount(state.mGeometry, element->GetMappingMode());
    const auto mapping = element->GetMappingMode();
    // A shape's sparse elements mark unchanged slots with -1 and may hold
    // more slots than the shape has points.
    const bool sparse = state.mIsShape && element->GetReferenceMode() != Element::eDirect;
    // Polygon groups carry group numbers from -1 up, not positions in a
    // direct array.
    const bool unbounded = std::is_same_v<E, OzmLayerElementPolygonGroup>;
    const int low = (sparse || unbounded || mapping == Element::eByPolygonVertex || mapping == Element::eByPolygon ||
                     mapping == Element::eByEdge)
                        ? -1
                        : 0;
    // valueCount, when given, is the count of values the indices name (the
    // columns of user data); else the direct array's.
    const int high = element->GetReferenceMode() == Element::eDirect
                         ? expected - 1
                         : (valueCount >= 0 ? valueCount : element->GetDirectArray().GetCount()) - 1;
    char message[160];
    bool badCount = false;
    if (state.mOptions.mStrict && (sparse ? n < expected : n != expected))
    {
        std::snprintf(message, sizeof(message), "[LayerElement] Bad number of elements in array (%s)", arrayName);
        Report(state, OzmStatus::eInvalidParameter, message);
        badCount = true;
    }
    indices.Resize(n);
    int* out = n > 0 ? static_cast<int*>(indices.GetLocked(OzmLayerElementArray::eWriteLock)) : nullptr;
    bool badValue = false;
    for (int i = 0; out && i < n; ++i)
    {
        const int v = values[i];
        if (state.mOptions.mStrict && (v < low || (!unbounded && v > high)))
        {
            std::snprintf(message, sizeof(message),
                          "[LayerElement] Bad value in array (%s) would cause an out of bounds access", arrayName);
            Report(state, OzmStatus::eIndexOutOfRange, message);
            badValue = true;
            break;
        }
        out[i] = v;
    }
    if (out) indices.Release(reinterpret_cast<void**>(&out));
    io.EndFieldRead();
    if (badValue || badCount)
    {
        element->Clear();
        return 0;
    }
    return n;
}

// Reads n / width values of a double array field into the direct array;
// width is 3 for vectors (w 1), 4 for colours (clamped), 2 for UVs.
template <class T>
int ReadDirectDoubles(ReadState& state, const char* field, OzmLayerElementArrayTemplate<T>& direct, int width)
{
    OzmIO& io = state.mIO;
    if (!io.BeginFieldRead(field)) return -1;
    int n = 0;
    const double* values = io.ReadArrayDouble(n);
    const int count = values ? n / width : 0;
    direct.Resize(count);
    T* out = count > 0 ? static_cast<T*>(direct.GetLocked(OzmLayerElementArray::eWriteLock)) : nullptr;
    for (int i = 0; out && i < count; ++i)
    {
        const double* v = values + size_t(i) * width;
        if constexpr (std::is_same_v<T, OzmVector4>)
            out[i] = OzmVector4(v[0], v[1], v[2], 1.0);
        else if constexpr (std::is_same_v<T, OzmColor>)
        {
            auto clamp = [](double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; };
            out[i] = OzmColor(clamp(v[0]), clamp(v[1]), clamp(v[2]), clamp(v[3]));
        }
        else
            out[i] = OzmVector2(v[0], v[1]);
    }
    if (out) direct.Release(reinterpret_cast<void**>(&out));
    io.EndFieldRead();
    return count;
}

template <class E>
void CheckDirectCount(ReadState& state, E* element, int count, const char* arrayName)
{
    if (!state.mOptions.mStrict) return;
    const int expected = element->GetReferenceMode() == Element::eIndexToDirect
                             ? count
                             : OzmLayerElementExpectedCount(state.mGeometry, element->GetMappingMode());
    if (count == expected) return;
    char message[128];
    std::snprintf(message, sizeof(message), "[LayerElement] Bad number of elements in array (%s)", arrayName);
    Report(state, OzmStatus::eInvalidParameter, message);
    element->Clear();
}

template <class E>
void ReadVectorElements(ReadState& state, const char* record, OzmArray<Element*>& list, const char* values,
                        const char* wField, const char* indexField)
{
    OzmIO& io = state.mIO;
    while (io.BeginFieldRead(record))
    {
        E* element = E::Create(state.mGeometry, "");
        list.Add(element);
        if (element && io.BeginBlockRead())
        {
            const int version = io.ReadFieldInt("Version", 0);
            if (version >= 101) element->SetName(OzmObject::StripPrefix(io.ReadFieldString("Name", "")));
            element->SetMappingMode(MappingFromName(io.ReadFieldString("MappingInformationType", "")));
            element->SetReferenceMode(ReferenceFromName(io.ReadFieldString("ReferenceInformationType", "")));
            int count = ReadDirectDoubles(state, values, element->GetDirectArray(), 3);
            if (count >= 0)
            {
                CheckDirectCount(state, element, count, values);
                count = element->GetDirectArray().GetCount();
            }
            if (version >= 102 && count > 0 && io.BeginFieldRead(wField))
            {
                int n = 0;
                const double* w = io.ReadArrayDouble(n);
                if (!w) n = 0;
                if (n != count)
                {
                    char message[128];
                    std::snprintf(message, sizeof(message), "[LayerElement] Bad number of elements in array (%s)",
                                  wField);
                    Report(state, OzmStatus::eInvalidParameter, message);
                }
                auto* out =
                    static_cast<OzmVector4*>(element->GetDirectArray().GetLocked(OzmLayerElementArray::eReadWriteLock));
                for (int i = 0; out && i < count && i < n; ++i) out[i][3] = w[i];
                if (out) element->GetDirectArray().Release(reinterpret_cast<void**>(&out));
                io.EndFieldRead();
            }
            if (element->GetReferenceMode() != Element::eDirect) ReadIndexArray(state, indexField, element, indexField);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

template <class E, class T>
void ReadSimpleElements(ReadState& state, const char* record, OzmArray<Element*>& list, const char* field,
                        const char* arrayName, bool nameAlways)
{
    OzmIO& io = state.mIO;
    while (io.BeginFieldRead(record))
    {
        E* element = E::Create(state.mGeometry, "");
        list.Add(element);
        if (element && io.BeginBlockRead())
        {
            const int version = io.ReadFieldInt("Version", 0);
            if (nameAlways || version >= 101) element->SetName(OzmObject::StripPrefix(io.ReadFieldString("Name", "")));
            element->SetMappingMode(MappingFromName(io.ReadFieldString("MappingInformationType", "")));
            const auto reference = ReferenceFromName(io.ReadFieldString("ReferenceInformationType", ""));
            if constexpr (std::is_same_v<E, OzmLayerElementVisibility>) element->SetReferenceMode(reference);
            int count = 0;
            OzmLayerElementArrayTemplate<T>& direct = element->GetDirectArray();
            if (io.BeginFieldRead(field))
            {
                // Smoothing before version 102 is stored as bools.
                const bool asBool =
                    std::is_same_v<T, bool> || (std::is_same_v<E, OzmLayerElementSmoothing> && version < 102);
                int n = 0;
                const bool* bools = asBool ? io.ReadArrayBool(n) : nullptr;
                const int* ints = !asBool && std::is_same_v<T, int> ? io.ReadArrayInt(n) : nullptr;
                const double* doubles = !asBool && std::is_same_v<T, double> ? io.ReadArrayDouble(n) : nullptr;
                if (!bools && !ints && !doubles) n = 0;
                direct.Resize(n);
                T* out = n > 0 ? static_cast<T*>(direct.GetLocked(OzmLayerElementArray::eWriteLock)) : nullptr;
                for (int i = 0; out && i < n; ++i) out[i] = bools ? T(bools[i]) : ints ? T(ints[i]) : T(doubles[i]);
                if (out) direct.Release(reinterpret_cast<void**>(&out));
                count = n;
                io.EndFieldRead();
            }
            CheckDirectCount(state, element, count, arrayName);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

void ReadUserDataElements(ReadState& state, OzmArray<Element*>& list)
{
    OzmIO& io = state.mIO;
    OzmManager* manager = state.mGeometry->GetManager();
    while (io.BeginFieldRead("LayerElementUserData"))
    {
        if (!io.BeginBlockRead())
        {
            list.Add(nullptr);
            io.EndFieldRead();
            continue;
        }
        const int id = io.ReadFieldInt("UserDataId", 0);
        OzmArray<OzmDataType> types;
        OzmArray<OzmString*> names;
        bool plain = true;
        while (io.BeginFieldRead("UserDataArray"))
        {
            if (io.BeginBlockRead())
            {
                names.Add(OzmHookNew<OzmString>(io.ReadFieldString("UserDataName", "")));
                const OzmDataType type =
                    manager ? manager->GetDataTypeFromName(io.ReadFieldString("UserDataType", "")) : OzmDataType();
                const EOzmType kind = type.GetType();
                plain = plain && (kind == eOzmBool || kind == eOzmInt || kind == eOzmFloat || kind == eOzmDouble);
                types.Add(type);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        OzmLayerElementUserData* element = nullptr;
        if (plain)
        {
            OzmArray<const char*> columnNames;
            for (int i = 0; i < names.GetCount(); ++i) columnNames.Add(names.GetAt(i)->Buffer());
            element = OzmLayerElementUserData::Create(state.mGeometry, "", id, types, columnNames);
        }
        for (int i = 0; i < names.GetCount(); ++i) OzmHookDelete(names.GetAt(i));
        if (element)
        {
            list.Add(element);
            ReadHead(state, element);
            io.ClearCurrentBlock();
            int values = -1;
            for (int column = 0; io.BeginFieldRead("UserDataArray"); ++column)
            {
                OzmLayerElementArray* array = element->GetDirectArrayVoid(column);
                int count = 0;
                if (array && io.BeginBlockRead())
                {
                    const EOzmType kind = element->GetDataType(column).GetType();
                    if (io.BeginFieldRead("UserData"))
                    {
                        const void* data = nullptr;
                        size_t size = 0;
                        if (kind == eOzmBool)
                            data = io.ReadArrayBool(count), size = sizeof(bool);
                        else if (kind == eOzmInt)
                            data = io.ReadArrayInt(count), size = sizeof(int);
                        else if (kind == eOzmFloat)
                            data = io.ReadArrayFloat(count), size = sizeof(float);
                        else
                            data = io.ReadArrayDouble(count), size = sizeof(double);
                        if (!data) count = 0;
                        array->Resize(count);
                        void* out = count > 0 ? array->GetLocked(OzmLayerElementArray::eWriteLock, kind) : nullptr;
                        if (out)
                        {
                            std::memcpy(out, data, size * size_t(count));
                            array->Release(&out, kind);
                        }
                        io.EndFieldRead();
                    }
                    io.EndBlockRead();
                }
                io.EndFieldRead();
                if (!array) continue;
                const auto mapping = element->GetMappingMode();
                const int expected = element->GetReferenceMode() == Element::eIndexToDirect ||
                                             mapping == Element::eNone || mapping == Element::eAllSame
                                         ? count
                                         : OzmLayerElementExpectedCount(state.mGeometry, mapping);
                if (state.mOptions.mStrict && count != expected)
                {
                    Report(state, OzmStatus::eInvalidParameter,
                           "[LayerElement] Bad number of elements in array (UserData)");
                    count = 0;
                }
                // Every column keeps the count of the last one read.
                values = count;
                for (int c = 0; c < element->GetDirectArrayCount(); ++c)
                    if (OzmLayerElementArray* each = element->GetDirectArrayVoid(c)) each->Resize(count);
            }
            if (element->GetReferenceMode() == Element::eIndexToDirect)
                ReadIndexArray(state, "UserDataIndex", element, "UserData", values < 0 ? 0 : values);
        }
        io.EndBlockRead();
        io.EndFieldRead();
    }
}

struct ReadLists
{
    OzmArray<Element*> mKinds[14];
    OzmArray<Element*> mUVs[kChannelCount];
};

void ReadLayerElements(ReadState& state)
{
    OzmIO& io = state.mIO;
    const OzmGeometryReadOptions& o = state.mOptions;
    ReadLists lists;
    while (io.BeginFieldRead("LayerElementMaterial"))
    {
        auto* element = OzmLayerElementMaterial::Create(state.mGeometry, "");
        lists.mKinds[4].Add(element);
        if (element && io.BeginBlockRead())
        {
            ReadHead(state, element);
            int n = 0;
            const int* values = nullptr;
            if (io.BeginFieldRead("Materials"))
            {
                values = io.ReadArrayInt(n);
                if (!values) n = 0;
                // Below -1 no material index is meaningful.
                for (int i = 0; i < n; ++i)
                    if (values[i] < -1) n = 0;
                OzmLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
                indices.Resize(n);
                int* out = n > 0 ? static_cast<int*>(indices.GetLocked(OzmLayerElementArray::eWriteLock)) : nullptr;
                for (int i = 0; out && i < n; ++i) out[i] = values[i];
                if (out) indices.Release(reinterpret_cast<void**>(&out));
                io.EndFieldRead();
            }
            if (n == 0)
            {
                Report(state, OzmStatus::eInvalidParameter,
                       "[LayerElement] Bad value in array (Materials) would cause an out of bounds access");
                element->SetMappingMode(Element::eAllSame);
                element->SetReferenceMode(Element::eIndexToDirect);
                element->GetIndexArray().Clear();
                element->GetIndexArray().Add(-1);
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    if (o.mNormal)
        ReadVectorElements<OzmLayerElementNormal>(state, "LayerElementNormal", lists.mKinds[1], "Normals", "NormalsW",
                                                  "NormalsIndex");
    if (o.mBinormal)
        ReadVectorElements<OzmLayerElementBinormal>(state, "LayerElementBinormal", lists.mKinds[2], "Binormals",
                                                    "BinormalsW", "BinormalsIndex");
    if (o.mTangent)
        ReadVectorElements<OzmLayerElementTangent>(state, "LayerElementTangent", lists.mKinds[3], "Tangents",
                                                   "TangentsW", "TangentsIndex");
    if (o.mVertexColor)
        while (io.BeginFieldRead("LayerElementColor"))
        {
            auto* element = OzmLayerElementVertexColor::Create(state.mGeometry, "");
            lists.mKinds[7].Add(element);
            if (element && io.BeginBlockRead())
            {
                ReadHead(state, element);
                int count = ReadDirectDoubles(state, "Colors", element->GetDirectArray(), 4);
                if (count >= 0) CheckDirectCount(state, element, count, "VertexColor");
                if (element->GetReferenceMode() == Element::eIndexToDirect)
                    ReadIndexArray(state, "ColorIndex", element, "VertexColorsIndex");
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
    if (o.mPolygroup)
        while (io.BeginFieldRead("LayerElementPolygonGroup"))
        {
            auto* element = OzmLayerElementPolygonGroup::Create(state.mGeometry, "");
            lists.mKinds[5].Add(element);
            if (element && io.BeginBlockRead())
            {
                ReadHead(state, element);
                ReadIndexArray(state, "PolygonGroup", element, "PolygonGroup");
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
    if (o.mSmoothing)
        ReadSimpleElements<OzmLayerElementSmoothing, int>(state, "LayerElementSmoothing", lists.mKinds[8], "Smoothing",
                                                          "Smoothing", false);
    if (o.mUserData) ReadUserDataElements(state, lists.mKinds[12]);
    if (o.mVisibility)
        ReadSimpleElements<OzmLayerElementVisibility, bool>(state, "LayerElementVisibility", lists.mKinds[13],
                                                            "Visibility", "Visibility", false);
    if (o.mEdgeCrease)
        ReadSimpleElements<OzmLayerElementCrease, double>(state, "LayerElementEdgeCrease", lists.mKinds[10],
                                                          "EdgeCrease", "Crease", true);
    if (o.mVertexCrease)
        ReadSimpleElements<OzmLayerElementCrease, double>(state, "LayerElementVertexCrease", lists.mKinds[9],
                                                          "VertexCrease", "Crease", true);
    if (o.mHole)
        ReadSimpleElements<OzmLayerElementHole, bool>(state, "LayerElementHole", lists.mKinds[11], "Hole", "Hole",
                                                      true);
    for (int c = 0; c < kChannelCount; ++c)
        while (io.BeginFieldRead(kUVNames[c]))
        {
            auto* element = OzmLayerElementUV::Create(state.mGeometry, "");
            lists.mUVs[c].Add(element);
            if (element && io.BeginBlockRead())
            {
                ReadHead(state, element);
                int count = ReadDirectDoubles(state, "UV", element->GetDirectArray(), 2);
                if (count >= 0) CheckDirectCount(state, element, count, "UV");
                if (element->GetReferenceMode() == Element::eIndexToDirect)
                    ReadIndexArray(state, "UVIndex", element, "UVIndex");
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }

    OzmGeometryBase* geometry = state.mGeometry;
    while (io.BeginFieldRead("Layer"))
    {
        const int n = io.ReadValueInt();
        if (io.BeginBlockRead())
        {
            while (io.BeginFieldRead("LayerElement"))
            {
                if (io.BeginBlockRead())
                {
                    if (n >= 0 && geometry->GetLayer(n) == nullptr) geometry->CreateLayer();
                    OzmLayer* layer = n >= 0 ? geometry->GetLayer(n) : nullptr;
                    char type[64];
                    std::snprintf(type, sizeof(type), "%s", io.ReadFieldString("Type", ""));
                    const int typed = io.ReadFieldInt("TypedIndex", 0);
                    if (layer && typed >= 0)
                    {
                        bool done = false;
                        for (int t = 1; t <= 13 && !done; ++t)
                        {
                            if (!kKindNames[t] || std::strcmp(type, kKindNames[t]) != 0) continue;
                            done = true;
                            OzmArray<Element*>& list = lists.mKinds[t];
                            Element* element = typed < list.GetCount() ? list.GetAt(typed) : nullptr;
                            if (!element && t == Element::eMaterial && typed == 0)
                            {
                                element = OzmLayerElementMaterial::Create(geometry, "");
                                if (element)
                                {
                                    element->SetMappingMode(Element::eAllSame);
                                    element->SetReferenceMode(Element::eDirect);
                                }
                            }
                            if (element) layer->SetLayerElementOfType(element, Element::EType(t));
                        }
                        for (int c = 0; c < kChannelCount && !done; ++c)
                        {
                            const auto channel = Element::EType(kFirstChannel + c);
                            if (std::strcmp(type, kTextureNames[c]) == 0)
                            {
                                done = true;
                                if (typed == 0)
                                    if (auto* texture = OzmLayerElementTexture::Create(geometry, ""))
                                    {
                                        texture->SetMappingMode(Element::eAllSame);
                                        texture->SetReferenceMode(Element::eDirect);
                                        layer->SetTextures(channel, texture);
                                    }
                            }
                            else if (std::strcmp(type, kUVNames[c]) == 0)
                            {
                                done = true;
                                if (typed < lists.mUVs[c].GetCount() && lists.mUVs[c].GetAt(typed))
                                    layer->SetUVs(static_cast<OzmLayerElementUV*>(lists.mUVs[c].GetAt(typed)), channel);
                            }
                        }
                    }
                    io.EndBlockRead();
                }
                io.EndFieldRead();
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

bool ReadMesh(ReadState& state, OzmMesh& mesh)
{
    OzmIO& io = state.mIO;
    if (io.BeginFieldRead("Smoothness"))
    {
        mesh.SetMeshSmoothness(OzmMesh::ESmoothness(io.ReadValueInt()));
        io.EndFieldRead();
        if (io.BeginFieldRead("PreviewDivisionLevels"))
        {
            mesh.SetMeshPreviewDivisionLevels(io.ReadValueInt());
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("RenderDivisionLevels"))
        {
            mesh.SetMeshRenderDivisionLevels(io.ReadValueInt());
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("DisplaySubdivisions"))
        {
            mesh.SetDisplaySubdivisions(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("BoundaryRule"))
        {
            mesh.SetBoundaryRule(OzmMesh::EBoundaryRule(io.ReadValueInt()));
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("PreserveBorders"))
        {
            mesh.SetPreserveBorders(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("PreserveHardEdges"))
        {
            mesh.SetPreserveHardEdges(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("PropagateEdgeHardness"))
        {
            mesh.SetPropagateEdgeHardness(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
    }
    if (io.BeginFieldRead("Vertices"))
    {
        int n = 0;
        const double* values = io.ReadArrayDouble(n);
        const int count = values ? n / 3 : 0;
        mesh.InitControlPoints(count);
        OzmVector4* points = mesh.GetControlPoints();
        for (int i = 0; points && i < count; ++i)
            points[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("PolygonVertexIndex"))
    {
        int n = 0;
        const int* values = io.ReadArrayInt(n);
        if (!values) n = 0;
        const int points = mesh.GetControlPointsCount();
        bool open = false;
        for (int i = 0; i < n; ++i)
        {
            const int v = values[i];
            const int d = v >= 0 ? v : ~v;
            if (state.mOptions.mStrict && (d < 0 || d >= points))
            {
                Report(state, OzmStatus::eIndexOutOfRange,
                       "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
                io.EndFieldRead();
                return false;
            }
            if (!open)
            {
                mesh.BeginPolygon(-1, -1, -1, true);
                open = true;
            }
            mesh.AddPolygon(d, -1);
            if (v < 0)
            {
                mesh.EndPolygon();
                open = false;
            }
        }
        if (open) mesh.EndPolygon();
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("Edges"))
    {
        int n = 0;
        const int* values = io.ReadArrayInt(n);
        if (!values) n = 0;
        mesh.SetMeshEdgeCount(n);
        const int limit = mesh.GetPolygonVertexCount();
        bool bad = false;
        for (int i = 0; i < n; ++i)
        {
            if (values[i] >= 0 && values[i] < limit)
                mesh.SetMeshEdge(i, values[i]);
            else
                bad = true;
        }
        io.EndFieldRead();
        if (bad)
            Report(state, OzmStatus::eIndexOutOfRange,
                   "[Mesh] Bad value in array (Edges) would cause an out of bounds access");
    }
    ReadLayerElements(state);
    return true;
}

// Up to 16 values, missing ones 0; identity when the field is absent.
OzmAMatrix ReadMatrixField(OzmIO& io, const char* field, bool& present)
{
    OzmAMatrix matrix;
    present = io.BeginFieldRead(field);
    if (!present) return matrix;
    int n = 0;
    const double* values = io.ReadArrayDouble(n);
    if (!values) n = 0;
    double* out = matrix.Buffer();
    for (int i = 0; i < 16; ++i) out[i] = i < n ? values[i] : 0.0;
    io.EndFieldRead();
    return matrix;
}

void ReadSkin(OzmIO& io, OzmSkin& skin, int version)
{
    if (io.BeginFieldRead("Link_DeformAcuracy"))
    {
        skin.SetDeformAccuracy(io.ReadValueDouble());
        io.EndFieldRead();
    }
    if (version <= 100) return;
    OzmSkin::EType type = OzmSkin::eRigid;
    if (io.BeginFieldRead("SkinningType"))
    {
        const char* text = io.ReadValueString();
        static const char* const kTypes[] = {"Linear", "DualQuaternion", "Blend"};
        for (int i = 0; i < 3; ++i)
            if (strcasecmp(text, kTypes[i]) == 0) type = OzmSkin::EType(i + 1);
        io.EndFieldRead();
    }
    skin.SetSkinningType(type);
    // Indexes are written for every type, so they are read for every type.
    int count = 0;
    if (io.BeginFieldRead("Indexes"))
    {
        const int* values = io.ReadArrayInt(count);
        if (!values) count = 0;
        skin.SetControlPointIWCount(count);
        auto& indices = const_cast<OzmArray<int>&>(skin.GetControlPointIndices());
        for (int i = 0; i < count; ++i) indices.SetAt(i, values[i]);
        io.EndFieldRead();
    }
    if (count > 0 && type == OzmSkin::eBlend && io.BeginFieldRead("BlendWeights"))
    {
        int n = 0;
        const double* values = io.ReadArrayDouble(n);
        if (!values) n = 0;
        auto& weights = const_cast<OzmArray<double>&>(skin.GetControlPointBlendWeights());
        for (int i = 0; i < count; ++i) weights.SetAt(i, i < n ? values[i] : 0.0);
        io.EndFieldRead();
    }
}

void ReadCluster(OzmIO& io, OzmCluster& cluster)
{
    cluster.SetLinkMode(OzmCluster::eNormalize);
    if (io.BeginFieldRead("Mode"))
    {
        const char* text = io.ReadValueString();
        if (strcasecmp(text, "Additive") == 0)
            cluster.SetLinkMode(OzmCluster::eAdditive);
        else if (strcasecmp(text, "Total1") == 0)
            cluster.SetLinkMode(OzmCluster::ELinkMode(2));
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("UserData"))
    {
        char id[1024];
        std::snprintf(id, sizeof(id), "%s", io.ReadValueString());
        cluster.SetUserData(id, io.ReadValueString());
        io.EndFieldRead();
    }
    int count = 0;
    if (io.BeginFieldRead("Indexes"))
    {
        const int* values = io.ReadArrayInt(count);
        if (!values) count = 0;
        cluster.SetControlPointIWCount(count);
        auto& indices = const_cast<OzmArray<int>&>(cluster.GetControlPointIndices());
        for (int i = 0; i < count; ++i) indices.SetAt(i, values[i]);
        io.EndFieldRead();
    }
    if (count > 0 && io.BeginFieldRead("Weights"))
    {
        int n = 0;
        const double* values = io.ReadArrayDouble(n);
        if (!values) n = 0;
        auto& weights = const_cast<OzmArray<double>&>(cluster.GetControlPointWeights());
        for (int i = 0; i < count; ++i) weights.SetAt(i, i < n ? values[i] : 0.0);
        io.EndFieldRead();
    }
    bool present = false;
    const OzmAMatrix transform = ReadMatrixField(io, "Transform", present);
    const OzmAMatrix link = ReadMatrixField(io, "TransformLink", present);
    cluster.SetTransformMatrix(link * transform);
    cluster.SetTransformLinkMatrix(link);
    if (io.BeginFieldRead("AssociateModel"))
    {
        if (io.BeginBlockRead())
        {
            const OzmAMatrix associate = ReadMatrixField(io, "Transform", present);
            if (present) cluster.SetTransformAssociateModelMatrix(link * associate);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    const OzmAMatrix parent = ReadMatrixField(io, "TransformParent", present);
    if (present) cluster.SetTransformParentMatrix(parent);
}

void ReadChannel(OzmIO& io, OzmBlendShapeChannel& channel)
{
    if (!io.BeginFieldRead("FullWeights")) return;
    int n = 0;
    const double* values = io.ReadArrayDouble(n);
    if (!values) n = 0;
    channel.SetFullWeightsCount(n);
    auto& weights = const_cast<OzmArray<double>&>(channel.GetTargetShapeFullWeights());
    for (int i = 0; i < n; ++i) weights.SetAt(i, values[i]);
    io.EndFieldRead();
}
}  // namespace

namespace {
// ---- Blend-shape targets --------------------------------------------------------

constexpr double kShapeTolerance = 1e-6;

bool Near(double a, double b)
{
    return std::abs(a - b) <= kShapeTolerance;
}

// The changed control points of shape against base, ascending.
void FindChangedControlPoints(const OzmGeometryBase& base, const OzmShape& shape, OzmPodBuffer<int>& changed)
{
    const int count = base.GetControlPointsCount();
    if (count != shape.GetControlPointsCount()) return;
    const OzmVector4* b = base.GetControlPoints();
    const OzmVector4* s = shape.GetControlPoints();
    for (int i = 0; i < count; ++i)
        if (!Near(b[i][0], s[i][0]) || !Near(b[i][1], s[i][1]) || !Near(b[i][2], s[i][2])) changed.Add(i);
}

OzmAMatrix PivotOf(const OzmGeometryBase& base)
{
    OzmAMatrix pivot;
    if (base.Is(OzmGeometry::ClassId)) static_cast<const OzmGeometry&>(base).GetPivot(pivot);
    return pivot;
}

void WriteShapeGeometry(OzmIO& io, const OzmGeometryBase& base, const OzmShape& shape, const OzmPodBuffer<int>& changed,
                        bool absolute)
{
    const int count = changed.GetCount();
    io.BeginFieldWrite("Indexes");
    if (count == 0)
    {
        // The empty marker: the completed shape equals its base.
        const int marker = absolute ? -1 : 0;
        io.WriteArrayInt(1, &marker);
        io.EndFieldWrite();
        const double zeros[3] = {0.0, 0.0, 0.0};
        io.BeginFieldWrite("Vertices");
        io.WriteArrayDouble(3, zeros);
        io.EndFieldWrite();
        return;
    }
    io.WriteArrayInt(count, changed.GetArray());
    io.EndFieldWrite();
    const OzmAMatrix pivot = PivotOf(base);
    const OzmVector4* b = base.GetControlPoints();
    const OzmVector4* s = shape.GetControlPoints();
    OzmPodBuffer<double> values;
    values.Resize(count * 3);
    double* out = values.GetArray();
    for (int j = 0; j < count; ++j)
    {
        const int c = changed.GetAt(j);
        OzmVector4 value = s[c];
        if (!absolute)
        {
            const OzmVector4 moved = pivot.MultT(s[c]);
            const OzmVector4 from = pivot.MultT(b[c]);
            value = OzmVector4(moved[0] - from[0], moved[1] - from[1], moved[2] - from[2], 0.0);
        }
        for (int k = 0; k < 3; ++k) out[3 * j + k] = value[k];
    }
    io.BeginFieldWrite("Vertices");
    io.WriteArrayDouble(count * 3, out);
    io.EndFieldWrite();
}

// The value of a mapping slot of element: its direct value at the slot's
// index (or at the slot); false when the slot names no value.
template <class E, class T>
bool SlotValue(E* element, int slot, T& value)
{
    int position = slot;
    if (element->GetReferenceMode() != Element::eDirect)
    {
        auto& indices = element->GetIndexArray();
        if (slot < 0 || slot >= indices.GetCount()) return false;
        position = indices.GetAt(slot);
    }
    auto& direct = element->GetDirectArray();
    if (position < 0 || position >= direct.GetCount()) return false;
    value = direct.GetAt(position);
    return true;
}

template <class E>
int SlotCount(E* element)
{
    return element->GetReferenceMode() != Element::eDirect ? element->GetIndexArray().GetCount()
                                                           : element->GetDirectArray().GetCount();
}

bool SameValue(const OzmVector4& a, const OzmVector4& b)
{
    return Near(a[0], b[0]) && Near(a[1], b[1]) && Near(a[2], b[2]);
}
bool SameValue(const OzmColor& a, const OzmColor& b)
{
    return Near(a.mRed, b.mRed) && Near(a.mGreen, b.mGreen) && Near(a.mBlue, b.mBlue) && Near(a.mAlpha, b.mAlpha);
}
bool SameValue(const OzmVector2& a, const OzmVector2& b)
{
    return a[0] == b[0] && a[1] == b[1];
}

OzmVector4 Offset(const OzmVector4& s, const OzmVector4& b, const OzmAMatrix& pivot)
{
    const OzmVector4 ps = pivot.MultT(s);
    const OzmVector4 pb = pivot.MultT(b);
    return OzmVector4(ps[0] - pb[0], ps[1] - pb[1], ps[2] - pb[2], s[3]);
}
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
    const int layers = shape.GetLayerCount() < base.GetLayerCount() ? shape.GetLayerCount() : base.GetLayerCount();
    for (int g = 0; g < layers; ++g)
    {
        E* eS = get(shape.GetLayer(g));
        E* eB = get(base.GetLayer(g));
        if (!eS || !eB) continue;
        const int slots = SlotCount(eB);
        const auto mapping = eB->GetMappingMode();
        if (SlotCount(eS) != slots || eS->GetMappingMode() != mapping ||
            (mapping != Element::eByControlPoint && mapping != Element::eByPolygonVertex))
            continue;
        while (out.GetLayerCount() <= g) out.CreateLayer();
        E* sparse = E::Create(&out, eS->GetName());
        if (!sparse) continue;
        sparse->SetMappingMode(mapping);
        sparse->SetReferenceMode(Element::eIndexToDirect);
        auto& indices = sparse->GetIndexArray();
        auto& direct = sparse->GetDirectArray();
        for (int i = 0; i < slots; ++i)
        {
            T s{}, b{};
            const bool hasS = SlotValue(eS, i, s);
            const bool hasB = SlotValue(eB, i, b);
            if (!hasS || (hasB && SameValue(s, b)))
            {
                indices.Add(-1);
                continue;
            }
            if constexpr (std::is_same_v<T, OzmColor>)
                if (!absolute && SameValue(s, OzmColor(0, 0, 0, 0)))
                {
                    indices.Add(-1);
                    continue;
                }
            indices.Add(direct.Add(absolute || !hasB ? s : Offset(s, b, pivot)));
        }
        set(out.GetLayer(g), sparse);
    }
}

void WriteShapeLayerElements(WriteState& state, OzmManager* manager, const OzmGeometryBase& base, const OzmShape& shape)
{
    if (base.GetAttributeType() != OzmNodeAttribute::eMesh) return;
    // The sparse elements go to a scratch shape with no connections, so the
    // shape itself is never changed.
    OzmShape* out = OzmShape::Create(manager, "");
    if (!out) return;
    const bool absolute = shape.IsAbsoluteMode();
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
    for (int c = 0; c < kChannelCount; ++c)
    {
        const auto channel = Element::EType(kFirstChannel + c);
        MakeShapeElementDeltas<OzmLayerElementUV, OzmVector2>(
            base, shape, *out, absolute, [channel](OzmLayer* l) { return l ? l->GetUVs(channel) : nullptr; },
            [channel](OzmLayer* l, OzmLayerElementUV* e) { l->SetUVs(e, channel); });
    }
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
    const int count = changed.GetCount() > 0 ? changed.GetCount() : 1;
    OzmPodBuffer<double> values;
    values.Resize(count * 3);
    OzmLayer* layerB = base.GetLayer(0);
    OzmLayer* layerS = shape.GetLayer(0);
    OzmLayerElementNormal* nB = layerB ? layerB->GetNormals() : nullptr;
    OzmLayerElementNormal* nS = layerS ? layerS->GetNormals() : nullptr;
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
            for (int p = mesh.GetPolygonVertexCount() - 1; vertices && p >= 0; --p)
                if (vertices[p] >= 0 && vertices[p] < firstVertex.GetCount()) firstVertex.SetAt(vertices[p], p);
        }
        double* out = values.GetArray();
        for (int j = 0; j < changed.GetCount(); ++j)
        {
            const int c = changed.GetAt(j);
            const int slot = byVertex ? firstVertex.GetAt(c) : c;
            OzmVector4 s, b;
            if (slot < 0 || !SlotValue(nS, slot, s) || !SlotValue(nB, slot, b)) continue;
            const OzmVector4 offset = Offset(s, b, pivot);
            for (int k = 0; k < 3; ++k) out[3 * j + k] = offset[k];
        }
    }
    io.BeginFieldWrite("Normals");
    io.WriteArrayDouble(count * 3, values.GetArray());
    io.EndFieldWrite();
}

void WriteShapeRecord(WriteState& state, OzmShape& shape)
{
    OzmGeometry* base = shape.GetBaseGeometry();
    if (!base) return;
    OzmIO& io = state.mIO;
    OzmPodBuffer<int> changed;
    FindChangedControlPoints(*base, shape, changed);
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
void WriteEmbeddedShapes(OzmIO& io, const OzmGeometry& geometry)
{
    const int deformers = geometry.GetDeformerCount(OzmDeformer::eBlendShape);
    for (int d = 0; d < deformers; ++d)
    {
        auto* blend = static_cast<OzmBlendShape*>(geometry.GetDeformer(d, OzmDeformer::eBlendShape));
        for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            OzmShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            if (!shape) continue;
            OzmPodBuffer<int> changed;
            FindChangedControlPoints(geometry, *shape, changed);
            io.BeginFieldWrite("Shape");
            io.WriteValueString(shape->GetName());
            io.BeginBlockWrite();
            WriteShapeGeometry(io, geometry, *shape, changed, false);
            WriteLegacyShapeNormals(io, geometry, *shape, changed);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
    }
}

// ---- Reading targets ------------------------------------------------------------

bool ReadShapeGeometry(ReadState& state, OzmShape& shape)
{
    OzmIO& io = state.mIO;
    if (io.BeginFieldRead("Indexes"))
    {
        int n = 0;
        const int* values = io.ReadArrayInt(n);
        if (!values) n = 0;
        shape.SetControlPointIndicesCount(n);
        auto& indices = const_cast<OzmArray<int>&>(shape.GetControlPointIndices());
        for (int i = 0; i < n && i < indices.GetCount(); ++i) indices.SetAt(i, values[i]);
        shape.InitControlPoints(n);
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("Vertices"))
    {
        int n = 0;
        const double* values = io.ReadArrayDouble(n);
        if (!values) n = 0;
        const int count = n / 3;
        if (count > shape.GetControlPointsCount())
        {
            Report(state, OzmStatus::eInvalidParameter, "Invalid parameter while reading shape vertices");
            io.EndFieldRead();
            return false;
        }
        OzmVector4* points = shape.GetControlPoints();
        auto clean = [](double v) { return std::abs(v) <= kShapeTolerance ? 0.0 : v; };
        for (int i = 0; points && i < count; ++i)
            points[i] = OzmVector4(clean(values[3 * i]), clean(values[3 * i + 1]), clean(values[3 * i + 2]), 0.0);
        io.EndFieldRead();
    }
    return true;
}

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
    if (!state.mOptions.mNormal) return true;
    OzmIO& io = state.mIO;
    if (!io.BeginFieldRead("Normals")) return false;
    int n = 0;
    const double* values = io.ReadArrayDouble(n);
    if (!values) n = 0;
    if (OzmLayerElementNormal* normals = LayerZeroNormals(shape))
    {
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

bool ReadShape(ReadState& state, OzmShape& shape)
{
    const int version = state.mIO.ReadFieldInt("Version", 100);
    const bool geometry = ReadShapeGeometry(state, shape);
    if (version > 100)
    {
        state.mIsShape = true;
        ReadLayerElements(state);
        return true;
    }
    const bool normals = ReadShapeNormals(state, shape);
    return geometry || normals;
}

// One embedded "Shape" field's block into shape, on base.
void ReadLegacyShape(ReadState& state, OzmShape& shape, const OzmGeometry& base)
{
    OzmIO& io = state.mIO;
    if (!io.BeginBlockRead()) return;
    int n = 0;
    if (io.BeginFieldRead("Indexes"))
    {
        const int* values = io.ReadArrayInt(n);
        if (!values) n = 0;
        shape.SetControlPointIndicesCount(n);
        auto& indices = const_cast<OzmArray<int>&>(shape.GetControlPointIndices());
        const int points = base.GetControlPointsCount();
        for (int i = 0; i < n && i < indices.GetCount(); ++i)
        {
            int value = values[i];
            if (value < 0 || value >= points)
            {
                Report(state, OzmStatus::eIndexOutOfRange,
                       "Bad value in array (Shape) would cause an out of bounds access");
                value = 0;
            }
            indices.SetAt(i, value);
        }
        io.EndFieldRead();
    }
    shape.InitControlPoints(n);
    if (io.BeginFieldRead("Vertices"))
    {
        int m = 0;
        const double* values = io.ReadArrayDouble(m);
        if (!values) m = 0;
        int count = m / 3;
        if (count > shape.GetControlPointsCount())
        {
            Report(state, OzmStatus::eInvalidParameter, "[Shape] Bad number of elements in array (Control Points)");
            count = shape.GetControlPointsCount();
        }
        OzmVector4* points = shape.GetControlPoints();
        for (int i = 0; points && i < count; ++i)
            points[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        io.EndFieldRead();
    }
    if (state.mOptions.mNormal && io.BeginFieldRead("Normals"))
    {
        int m = 0;
        const double* values = io.ReadArrayDouble(m);
        if (!values) m = 0;
        if (OzmLayerElementNormal* normals = LayerZeroNormals(shape))
        {
            normals->SetMappingMode(Element::eByControlPoint);
            normals->SetReferenceMode(Element::eDirect);
            auto& direct = normals->GetDirectArray();
            direct.Resize(n);
            for (int i = 0; i < n && 3 * i + 2 < m; ++i)
                direct.SetAt(i, OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0));
        }
        io.EndFieldRead();
    }
    io.EndBlockRead();
}

// The values of the current field as doubles, at most limit; the count read.
int ReadDoubleValues(OzmIO& io, double* values, int limit)
{
    const int count = io.GetValueCount();
    int taken = 0;
    for (; taken < count && taken < limit; ++taken) values[taken] = io.ReadValueDouble();
    return taken;
}

bool ReadLinkMatrix(OzmIO& io, const char* field, OzmAMatrix& matrix)
{
    if (!io.BeginFieldRead(field)) return false;
    double values[16] = {};
    ReadDoubleValues(io, values, 16);
    std::memcpy(matrix.Buffer(), values, sizeof(values));
    io.EndFieldRead();
    return true;
}

// The older layout: one cluster per "Link" field, its indices and weights
// as plain values; the clusters join a new skin of the geometry.
void ReadLinkClusters(ReadState& state, OzmGeometry& geometry)
{
    OzmIO& io = state.mIO;
    OzmSkin* skin = nullptr;
    const bool hadSkin = geometry.GetDeformerCount(OzmDeformer::eSkin) > 0;
    OzmManager* manager = geometry.GetManager();
    OzmObject* container = state.mContainer;
    while (io.BeginFieldRead("Link"))
    {
        OzmCluster* cluster = container ? OzmCluster::Create(container, "") : OzmCluster::Create(manager, "");
        if (!cluster)
        {
            io.EndFieldRead();
            continue;
        }
        cluster->SetLinkName(OzmObject::StripPrefix(io.ReadValueString()));
        if (io.BeginBlockRead())
        {
            cluster->SetLinkMode(OzmCluster::eNormalize);
            if (io.BeginFieldRead("Mode"))
            {
                const char* text = io.ReadValueString();
                if (strcasecmp(text, "Additive") == 0)
                    cluster->SetLinkMode(OzmCluster::eAdditive);
                else if (strcasecmp(text, "Total1") == 0)
                    cluster->SetLinkMode(OzmCluster::ELinkMode(2));
                io.EndFieldRead();
            }
            if (io.BeginFieldRead("UserData"))
            {
                char id[1024];
                std::snprintf(id, sizeof(id), "%s", io.ReadValueString());
                cluster->SetUserData(id, io.ReadValueString());
                io.EndFieldRead();
            }
            int count = 0;
            if (io.BeginFieldRead("Indexes"))
            {
                count = io.GetValueCount();
                cluster->SetControlPointIWCount(count);
                auto& indices = const_cast<OzmArray<int>&>(cluster->GetControlPointIndices());
                for (int i = 0; i < count && i < indices.GetCount(); ++i) indices.SetAt(i, io.ReadValueInt());
                io.EndFieldRead();
            }
            if (count > 0 && io.BeginFieldRead("Weights"))
            {
                auto& weights = const_cast<OzmArray<double>&>(cluster->GetControlPointWeights());
                const int n = io.GetValueCount();
                for (int i = 0; i < count && i < n && i < weights.GetCount(); ++i)
                    weights.SetAt(i, io.ReadValueDouble());
                io.EndFieldRead();
            }
            OzmAMatrix transform, link;
            ReadLinkMatrix(io, "Transform", transform);
            ReadLinkMatrix(io, "TransformLink", link);
            cluster->SetTransformMatrix(link * transform);
            cluster->SetTransformLinkMatrix(link);
            if (io.BeginFieldRead("AssociateModel"))
            {
                cluster->SetAssociateModelName(OzmObject::StripPrefix(io.ReadValueString()));
                if (io.BeginBlockRead())
                {
                    OzmAMatrix associate;
                    if (ReadLinkMatrix(io, "Transform", associate))
                        cluster->SetTransformAssociateModelMatrix(link * associate);
                    io.EndBlockRead();
                }
                io.EndFieldRead();
            }
            OzmAMatrix parent;
            if (ReadLinkMatrix(io, "TransformParent", parent)) cluster->SetTransformParentMatrix(parent);
            io.EndBlockRead();
        }
        io.EndFieldRead();
        // A geometry that already has a skin keeps it; its Link clusters
        // stay unattached.
        if (!skin && !hadSkin)
        {
            skin = container ? OzmSkin::Create(container, "") : OzmSkin::Create(manager, "");
            if (skin) geometry.AddDeformer(skin);
        }
        if (skin) skin->AddCluster(cluster);
    }
}

void ReadLegacyShapes(ReadState& state, OzmGeometry& geometry)
{
    OzmIO& io = state.mIO;
    if (io.GetFieldInstanceCount("Shape") <= 0) return;
    OzmObject* container = state.mContainer;
    OzmManager* manager = geometry.GetManager();
    OzmBlendShape* blend = container ? OzmBlendShape::Create(container, "") : OzmBlendShape::Create(manager, "");
    if (!blend) return;
    OzmString blendName;
    for (int i = 0; io.BeginFieldRead("Shape"); ++i)
    {
        OzmString name(OzmObject::StripPrefix(io.ReadValueString()));
        OzmString channelName = name;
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
        io.EndFieldRead();
        if (!shape || !channel)
        {
            if (shape) shape->Destroy();
            break;
        }
        shape->SetLegacyStyle(true);
        if (channel->AddTargetShape(shape, 100.0))
            blend->AddBlendShapeChannel(channel);
        else
        {
            shape->Destroy();
            channel->Destroy();
        }
    }
    blend->SetName(blendName.Buffer());
    if (blend->GetBlendShapeChannelCount() > 0)
        geometry.AddDeformer(blend);
    else
        blend->Destroy();
}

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
        std::vector<T, OzmHookAllocator<T>> kept;
        std::vector<int, OzmHookAllocator<int>> keptIndices;
        kept.reserve(size_t(eS->GetDirectArray().GetCount()));
        keptIndices.reserve(size_t(slots));
        for (int i = 0; i < eS->GetDirectArray().GetCount(); ++i) kept.push_back(eS->GetDirectArray().GetAt(i));
        for (int i = 0; i < slots; ++i) keptIndices.push_back(eS->GetIndexArray().GetAt(i));
        eS->GetDirectArray().Clear();
        eS->GetIndexArray().Clear();
        eS->SetMappingMode(eB->GetMappingMode());
        eS->SetReferenceMode(eB->GetReferenceMode());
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
                auto clamp = [](double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; };
                const T d = kept[size_t(u)];
                value = OzmColor(clamp(b.mRed + d.mRed), clamp(b.mGreen + d.mGreen), clamp(b.mBlue + d.mBlue),
                                 clamp(b.mAlpha + d.mAlpha));
            }
            else if constexpr (std::is_same_v<T, OzmVector4>)
            {
                const T d = kept[size_t(u)];
                value = OzmVector4(b[0] + d[0], b[1] + d[1], b[2] + d[2], b[3]);
            }
            else
            {
                const T d = kept[size_t(u)];
                value = OzmVector2(b[0] + d[0], b[1] + d[1]);
            }
            eS->GetDirectArray().Add(value);
            if (eB->GetReferenceMode() == Element::eIndexToDirect) eS->GetIndexArray().Add(i);
        }
    }
}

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
    CompleteShapeElement<OzmLayerElementVertexColor, OzmColor>(
        base, shape, absolute, [](OzmLayer* l) { return l ? l->GetVertexColors() : nullptr; }, true,
        OzmColor(0, 0, 0, 0));
    for (int c = 0; c < kChannelCount; ++c)
    {
        const auto channel = Element::EType(kFirstChannel + c);
        CompleteShapeElement<OzmLayerElementUV, OzmVector2>(
            base, shape, absolute, [channel](OzmLayer* l) { return l ? l->GetUVs(channel) : nullptr; }, false,
            OzmVector2());
    }
}
}  // namespace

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
        if (!base) continue;
        const OzmArray<int>& indices = shape->GetControlPointIndices();
        const int n =
            indices.GetCount() < shape->GetControlPointsCount() ? indices.GetCount() : shape->GetControlPointsCount();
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
        for (int i = 0; target && i < points; ++i) target[i] = source[i];
        const bool marker = n == 1 && indices.GetAt(0) == (absolute ? -1 : 0) && Near(sparse.GetAt(0), 0.0) &&
                            Near(sparse.GetAt(1), 0.0) && Near(sparse.GetAt(2), 0.0);
        bool reported = false;
        for (int j = 0; !marker && target && j < n; ++j)
        {
            const int c = indices.GetAt(j);
            if (c < 0 || c >= points)
            {
                if (!reported)
                    status.SetCode(OzmStatus::eIndexOutOfRange, "%s",
                                   "Bad value in array (Shape) would cause an out of bounds access");
                reported = true;
                continue;
            }
            const double* v = sparse.GetArray() + 3 * j;
            if (absolute)
                target[c] = OzmVector4(v[0], v[1], v[2], source[c][3]);
            else
                target[c] = OzmVector4(source[c][0] + v[0], source[c][1] + v[1], source[c][2] + v[2], source[c][3]);
        }
        if (!shape->IsLegacyStyle()) CompleteShapeElements(*base, *shape);
    }
}

bool OzmReadGeometryRecordBody(OzmIO& io, OzmStatus& status, const OzmGeometryReadOptions& options, OzmObject* object,
                               OzmObject* container)
{
    if (!object) return true;
    if (object->Is(OzmMesh::ClassId))
    {
        ReadState state{io, status, options, static_cast<OzmGeometry*>(object)};
        state.mContainer = container;
        if (!ReadMesh(state, *static_cast<OzmMesh*>(object))) return false;
        if (options.mLink) ReadLinkClusters(state, *static_cast<OzmMesh*>(object));
        if (options.mShape) ReadLegacyShapes(state, *static_cast<OzmMesh*>(object));
        return true;
    }
    if (object->Is(OzmShape::ClassId))
    {
        ReadState state{io, status, options, static_cast<OzmShape*>(object)};
        return ReadShape(state, *static_cast<OzmShape*>(object));
    }
    if (object->Is(OzmSkin::ClassId))
        ReadSkin(io, *static_cast<OzmSkin*>(object), io.ReadFieldInt("Version", 100));
    else if (object->Is(OzmCluster::ClassId))
        ReadCluster(io, *static_cast<OzmCluster*>(object));
    else if (object->Is(OzmBlendShapeChannel::ClassId))
        ReadChannel(io, *static_cast<OzmBlendShapeChannel*>(object));
    return true;
}

void OzmWriteGeometryRecordBody(OzmIO& io, OzmObject* object, int exportVersion)
{
    if (!object) return;
    if (object->Is(OzmMesh::ClassId))
    {
        auto* mesh = static_cast<OzmMesh*>(object);
        WriteMesh(io, *mesh, exportVersion);
        if (exportVersion == 2011 && mesh->GetControlPointsCount() > 0) WriteEmbeddedShapes(io, *mesh);
    }
    else if (object->Is(OzmShape::ClassId))
    {
        WriteState state(io, exportVersion);
        WriteShapeRecord(state, *static_cast<OzmShape*>(object));
    }
    else if (object->Is(OzmSkin::ClassId))
        WriteSkin(io, *static_cast<OzmSkin*>(object), exportVersion);
    else if (object->Is(OzmCluster::ClassId))
        WriteCluster(io, *static_cast<OzmCluster*>(object));
    else if (object->Is(OzmBlendShapeChannel::ClassId))
        WriteChannel(io, *static_cast<OzmBlendShapeChannel*>(object));
}

int OzmGeometryRecordVersion(const OzmObject* object)
{
    if (!object) return 0;
    if (object->Is(OzmSkin::ClassId)) return 101;
    if (object->Is(OzmCluster::ClassId) || object->Is(OzmBlendShapeChannel::ClassId) ||
        object->Is(OzmBlendShape::ClassId))
        return 100;
    return 0;
}

void OzmBindLinkClusters(OzmScene* scene)
{
    if (!scene) return;
    const OzmCriteria clusters = OzmCriteria::ObjectType(OzmCluster::ClassId);
    for (int i = 0; i < scene->GetSrcObjectCount(clusters); ++i)
    {
        auto* cluster = static_cast<OzmCluster*>(scene->GetSrcObject(clusters, i));
        if (!cluster) continue;
        if (!cluster->GetLink() && *cluster->GetLinkName())
            if (OzmNode* node = scene->FindNodeByName(OzmString(cluster->GetLinkName()))) cluster->SetLink(node);
        if (!cluster->GetAssociateModel() && *cluster->GetAssociateModelName())
            if (OzmNode* node = scene->FindNodeByName(OzmString(cluster->GetAssociateModelName())))
                cluster->SetAssociateModel(node);
    }
}
