// Layer elements and "Layer" blocks of native geometry records.
#include "fileio/native/records/geometry_records_impl.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "animation/scene_validator.h"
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
#include "geometry/texture.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace OzmGeometryRecords {
namespace {
// Indexed by channel: entry c belongs to element type kFirstChannel + c. The element writer, the
// layer writer and the reader all use this table, so its order has to follow the enum and its
// words have to stay exactly as they are.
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
// Same channel order as kUVNames. The irregular forms, such as the first entry without a plural
// and "LayerElementEmissive_Textures" with its underscore, are part of the format, because the
// reader compares the names exactly.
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

// Texture blend modes 0 to 31 by value; "Screen" and "Hardlight" carry a
// tab, as older files wrote them.
const char* const kBlendNames[32] = {
    "Translucent", "Add",         "Modulate",    "Modulate2",   "Over",     "Normal",     "Dissolve",    "Darken",
    "Colorburn",   "Linearburn",  "Darkercolor", "Lighten",     "Screen\t", "Colordodge", "Lineardodge", "Lightercolor",
    "Softlight",   "Hardlight\t", "Vividlight",  "Linearlight", "Pinlight", "Hardmix",    "Difference",  "Exclusion",
    "Subtract",    "Divide",      "Hue",         "Saturation",  "Color",    "Luminosity", "Overlay",     "MaxBlend"};
// The fallback in both directions: for a mode outside the table when writing and for an unknown
// word when reading.
constexpr int kNormalBlend = OzmLayerElementTexture::eNormal;

const char* BlendName(int mode)
{
    return mode >= 0 && mode < 32 ? kBlendNames[mode] : kBlendNames[kNormalBlend];
}

// Exact words only; "Translucent" is not taken back (older readers never
// did), so it and any unknown word read as Normal.
int BlendFromName(const char* name)
{
    // The tab belongs to the compared text: "Screen" followed by a tab is found at 12, while the
    // bare word falls through to the normal mode.
    for (int mode = 1; mode < 32; ++mode)
        if (std::strcmp(name, kBlendNames[mode]) == 0) return mode;
    return kNormalBlend;
}

// The words of the format, "ByVertice" included. MappingFromName compares against this function's
// results, so changing a word here changes what is read as well as what is written. Modes without
// a word of their own become "NoMappingInformation", which reads back as eNone.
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

// Here the reader has its own copy of the words, in ReferenceFromName, and the two have to be kept
// in step. Anything that is neither index form is written as "Direct".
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

// Tries each mode that has a word and compares it with MappingName's answer, case included. An
// empty or unknown word gives eNone.
Element::EMappingMode MappingFromName(const char* name)
{
    for (Element::EMappingMode mode : {Element::eByControlPoint, Element::eByPolygonVertex, Element::eByPolygon,
                                       Element::eByEdge, Element::eAllSame})
        if (std::strcmp(name, MappingName(mode)) == 0) return mode;
    return Element::eNone;
}

// A missing field arrives here as an empty string and so counts as direct, as does any unknown
// word.
Element::EReferenceMode ReferenceFromName(const char* name)
{
    if (std::strcmp(name, "Index") == 0) return Element::eIndex;
    if (std::strcmp(name, "IndexToDirect") == 0) return Element::eIndexToDirect;
    return Element::eDirect;
}

// counter counts the records of the element's kind written so far.
void BeginCountedElement(WriteState& state, const char* recordName, const Element* element, int& counter, int version)
{
    // Numbers start at 0 and grow with each record of the kind. The same number goes into the
    // table, where WriteLayers finds it for "TypedIndex", and into the record. An element must
    // therefore be certain to be written before this is called.
    const int number = counter++;
    state.mTable.Add(element, number);
    OzmIO& io = state.mIO;
    io.BeginFieldWrite(recordName);
    io.WriteValueInt(number);
    // The block and its field stay open for the caller's own fields; EndElement closes them.
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", version);
    io.WriteFieldString("Name", element->GetName());
    io.WriteFieldString("MappingInformationType", MappingName(element->GetMappingMode()));
    io.WriteFieldString("ReferenceInformationType", ReferenceName(element->GetReferenceMode()));
}

// The slot is the kind number, or kFirstChannel + c for the UVs of a channel. Textures share those
// type numbers with the UVs, so they bring their own counters and call BeginCountedElement
// directly.
void BeginElement(WriteState& state, const char* recordName, const Element* element, int slot, int version)
{
    BeginCountedElement(state, recordName, element, state.mWritten[slot], version);
}

void EndElement(OzmIO& io)
{
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Writes no field for an empty array or a failed lock. ReadIndexArray answers 0 for a missing
// field, so the reader copes with its absence.
void WriteIndexField(OzmIO& io, const char* field, OzmLayerElementArrayTemplate<int>& indices)
{
    LockedRead<int> read(indices);
    if (read.mCount <= 0) return;
    io.BeginFieldWrite(field);
    OzmWriteFieldArray(io, read.mCount, read.mData);
    io.EndFieldWrite();
}

// Normals, binormals and tangents share this form. The values go out as x, y, z triples, and from
// export version 2014 on a second field carries w. The version number 102 tells ReadVectorElements
// to look for that field.
template <class E>
void WriteVectorElement(WriteState& state, const char* recordName, const E* element, int kind, const char* values,
                        const char* wValues, const char* indexField)
{
    const bool withW = state.mExportVersion >= 2014;
    BeginElement(state, recordName, element, kind, withW ? 102 : 101);
    OzmIO& io = state.mIO;
    {
        // The braces end the read lock on the values before the index array is locked and the
        // record is closed.
        LockedRead<OzmVector4> read(element->GetDirectArray());
        if (read.mCount > 0)
        {
            io.BeginFieldWrite(values);
            // Takes three doubles from each item and then steps by a whole OzmVector4, which skips
            // w. The w field below starts at component 3 and takes one double at the same step.
            // The vectors (1, 0, 0, 1) and (0, 1, 0, 1) give 1, 0, 0, 0, 1, 0 here and 1, 1 there.
            OzmWriteFieldArray(io, read.mCount, &read.mData[0][0], 3, sizeof(OzmVector4));
            io.EndFieldWrite();
            if (withW)
            {
                io.BeginFieldWrite(wValues);
                OzmWriteFieldArray(io, read.mCount, &read.mData[0][3], 1, sizeof(OzmVector4));
                io.EndFieldWrite();
            }
        }
    }
    if (element->GetReferenceMode() != Element::eDirect) WriteIndexField(io, indexField, element->GetIndexArray());
    EndElement(io);
}

// For element arrays whose items are written as they are: bools, ints and doubles. An empty array
// leaves the field out, which ReadSimpleElements takes as a count of 0.
template <class T>
void WriteDirectValues(OzmIO& io, const char* field, OzmLayerElementArrayTemplate<T>& array)
{
    LockedRead<T> read(array);
    if (read.mCount <= 0) return;
    io.BeginFieldWrite(field);
    if constexpr (std::is_same_v<T, bool>)
        OzmWriteFieldArray(io, read.mCount, read.mData);
    else if constexpr (std::is_same_v<T, int>)
        OzmWriteFieldArray(io, read.mCount, read.mData);
    else
        OzmWriteFieldArray(io, read.mCount, read.mData);
    io.EndFieldWrite();
}

// Smoothing values as bools (set where the value is not 0).
void WriteSmoothingBools(OzmIO& io, OzmLayerElementArrayTemplate<int>& array)
{
    // The bools need a buffer of their own, because the element stores ints. Values other than 0
    // become indistinguishable: 0, 4, 1 is written as false, true, true and read back as 0, 1, 1.
    LockedRead<int> read(array);
    if (read.mCount <= 0) return;
    OzmPodBuffer<bool> values;
    values.Resize(read.mCount);
    for (int i = 0; i < read.mCount; ++i) values.SetAt(i, read.mData[i] != 0);
    io.BeginFieldWrite("Smoothing");
    OzmWriteFieldArray(io, read.mCount, values.GetArray());
    io.EndFieldWrite();
}

// Rows of width doubles (colours, UVs) as one spaced array field.
template <class T>
void WriteDoubleRows(OzmIO& io, const char* field, OzmLayerElementArrayTemplate<T>& array, int width)
{
    LockedRead<T> read(array);
    if (read.mCount <= 0) return;
    io.BeginFieldWrite(field);
    // The first double of the first item is the start, width the number taken from each item and
    // sizeof(T) the step. This relies on T beginning with its doubles in a row.
    OzmWriteFieldArray(io, read.mCount, &read.mData[0][0], width, sizeof(T));
    io.EndFieldWrite();
}

// One column of a user-data element: its type name, its name and, for the four plain types, its
// values. Columns of other types keep their type and name only, and ReadUserDataElements makes no
// element when it meets such a type.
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
        // The lock is taken with the column's own type, so the pointer can be cast to that type
        // below. The same type has to be given again at release.
        void* data = array->GetLocked(OzmLayerElementArray::eReadLock, kind);
        const int count = data ? array->GetCount() : 0;
        if (count > 0)
        {
            io.BeginFieldWrite("UserData");
            if (kind == eOzmBool)
                OzmWriteFieldArray(io, count, static_cast<const bool*>(data));
            else if (kind == eOzmInt)
                OzmWriteFieldArray(io, count, static_cast<const int*>(data));
            else if (kind == eOzmFloat)
                OzmWriteFieldArray(io, count, static_cast<const float*>(data));
            else
                OzmWriteFieldArray(io, count, static_cast<const double*>(data));
            io.EndFieldWrite();
        }
        // Tests the pointer and not the count, so that a lock that was granted is always given
        // back.
        if (data) array->Release(&data, kind);
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// "TextureId" with reference IndexToDirect names textures by their position
// among those connected to the geometry's node, not in the element's own
// array; an index whose texture is not connected there becomes -1. An
// element naming no texture is not written: an empty "TextureId" is a
// count its mapping refuses, which would fail the whole read.
void WriteTextureElement(WriteState& state, const OzmLayerContainer& geometry, const char* recordName,
                         OzmLayerElementTexture& element, int channel)
{
    const OzmNode* node = geometry.GetNode();
    // Without a node there are no connected textures to number, and a direct element has no
    // indices to write. These returns come before BeginCountedElement so that a skipped element
    // uses up no number; WriteLayers then does not find it in the table and leaves out its layer
    // entry.
    if (!node || element.GetReferenceMode() == Element::eDirect) return;
    if (element.GetIndexArray().GetCount() == 0) return;
    OzmIO& io = state.mIO;
    BeginCountedElement(state, recordName, &element, state.mWrittenTextures[channel], 101);
    io.WriteFieldString("BlendMode", BlendName(element.GetBlendMode()));
    io.WriteFieldDouble("TextureAlpha", element.GetAlpha());
    LockedRead<int> indices(element.GetIndexArray());
    OzmPodBuffer<int> ids;
    ids.Resize(indices.mCount);
    if (element.GetReferenceMode() == Element::eIndexToDirect)
    {
        // Each direct item's position among the node's textures, found once.
        const OzmCriteria textures = OzmCriteria::ObjectType(OzmTexture::ClassId);
        const int connected = node->GetSrcObjectCount(textures);
        LockedRead<OzmTexture*> direct(element.GetDirectArray());
        OzmPodBuffer<int> positions;
        positions.Resize(direct.mCount);
        // Searching once per direct item and not once per index keeps the cost down when many
        // polygons share few textures. With A, B, C connected to the node, direct items C and X,
        // and indices 0, 1, 0, the positions are 2, -1 and the ids written are 2, -1, 2.
        for (int d = 0; d < direct.mCount; ++d)
        {
            positions.SetAt(d, -1);
            for (int t = 0; t < connected; ++t)
                if (node->GetSrcObject(textures, t) == direct.mData[d])
                {
                    positions.SetAt(d, t);
                    break;
                }
        }
        for (int i = 0; i < indices.mCount; ++i)
        {
            const int index = indices.mData[i];
            // An index outside the direct array also becomes -1, so positions is not read out of
            // range.
            ids.SetAt(i, index >= 0 && index < direct.mCount ? positions.GetAt(index) : -1);
        }
    }
    else
        for (int i = 0; i < indices.mCount; ++i) ids.SetAt(i, indices.mData[i]);
    io.BeginFieldWrite("TextureId");
    OzmWriteFieldArray(io, indices.mCount, ids.GetArray());
    io.EndFieldWrite();
    EndElement(io);
}

}  // namespace
// A mesh writes every kind; a shape's sparse copy only its vector, colour
// and UV elements; other geometry only materials.
void WriteLayerElements(WriteState& state, const OzmLayerContainer* geometry)
{
    OzmIO& io = state.mIO;
    const int layerCount = geometry->GetLayerCount();
    const bool shape = geometry->GetAttributeType() == OzmNodeAttribute::eShape;
    // True for shapes as well. The kinds that a shape must not write are held back by the shape
    // test inside their own lambdas.
    const bool mesh = shape || geometry->GetAttributeType() == OzmNodeAttribute::eMesh;
    // Visits the layers in order and skips missing layers and missing elements. As each kind is
    // finished before the next begins, its records are numbered in layer order.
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
                    // Polygon groups are written as an index array only, so a direct element has
                    // nothing to offer here.
                    if (shape || e->GetReferenceMode() == Element::eDirect) return;
                    BeginElement(state, "LayerElementPolygonGroup", e, 5, 101);
                    WriteIndexField(io, "PolygonGroup", e->GetIndexArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetVertexColors(); },
                [&](OzmLayerElementVertexColor* e) {
                    // An index-only element has no colour values of its own that could be written.
                    // It gets no number, and so no layer entry either.
                    if (e->GetReferenceMode() == Element::eIndex) return;
                    BeginElement(state, "LayerElementColor", e, 7, 101);
                    WriteDoubleRows(io, "Colors", e->GetDirectArray(), 4);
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
                        // The counter slot is the channel's type, so every channel numbers its UV
                        // records from 0. The reader keeps one list per channel to match.
                        BeginElement(state, kUVNames[c], e, kFirstChannel + c, 101);
                        WriteDoubleRows(io, "UV", e->GetDirectArray(), 2);
                        if (e->GetReferenceMode() == Element::eIndexToDirect)
                            WriteIndexField(io, "UVIndex", e->GetIndexArray());
                        EndElement(io);
                    });
        }
        forEach([](OzmLayer* l) { return l->GetSmoothing(); },
                [&](OzmLayerElementSmoothing* e) {
                    const auto mapping = e->GetMappingMode();
                    // Smoothing is kept only as one direct value per polygon or per edge; other
                    // mappings and reference modes are left out of the file.
                    if (shape || (mapping != Element::eByPolygon && mapping != Element::eByEdge) ||
                        e->GetReferenceMode() != Element::eDirect)
                        return;
                    // The version says how the values are stored: ReadSimpleElements expects bools
                    // below 102 and ints from 102 on. It must agree with the branch that follows.
                    BeginElement(state, "LayerElementSmoothing", e, 8, state.mBoolSmoothing ? 101 : 102);
                    if (state.mBoolSmoothing)
                        WriteSmoothingBools(io, e->GetDirectArray());
                    else
                        WriteDirectValues(io, "Smoothing", e->GetDirectArray());
                    EndElement(io);
                });
        forEach([](OzmLayer* l) { return l->GetUserData(); },
                [&](OzmLayerElementUserData* e) {
                    if (shape) return;
                    BeginElement(state, "LayerElementUserData", e, 12, 101);
                    // The id and the columns' names and types are what the reader needs before it
                    // can create the element. It collects them in a first pass over this block.
                    io.WriteFieldInt("UserDataId", e->GetId());
                    for (int c = 0; c < e->GetDirectArrayCount(); ++c) WriteUserDataColumn(io, *e, c);
                    if (e->GetReferenceMode() == Element::eIndexToDirect)
                        WriteIndexField(io, "UserDataIndex", e->GetIndexArray());
                    EndElement(io);
                });
        // Kinds written as their direct values alone, never in a shape.
        auto directOnly = [&](auto get, const char* record, int kind, const char* field, int version) {
            // The get argument picks the element from a layer, and the generic lambda lets one
            // body serve bool and double arrays. The reference mode goes into the head like any
            // other, but ReadSimpleElements applies it only to visibility.
            forEach(get, [&](auto* e) {
                if (shape) return;
                BeginElement(state, record, e, kind, version);
                WriteDirectValues(io, field, e->GetDirectArray());
                EndElement(io);
            });
        };
        // Version-6 files number creases and holes 100; their reader takes
        // the name whatever the number.
        const int creaseVersion = io.IsVersion7Mode() ? 101 : 100;
        directOnly([](OzmLayer* l) { return l->GetVisibility(); }, "LayerElementVisibility", 13, "Visibility", 101);
        directOnly([](OzmLayer* l) { return l->GetEdgeCrease(); }, "LayerElementEdgeCrease", 10, "EdgeCrease",
                   creaseVersion);
        directOnly([](OzmLayer* l) { return l->GetVertexCrease(); }, "LayerElementVertexCrease", 9, "VertexCrease",
                   creaseVersion);
        directOnly([](OzmLayer* l) { return l->GetHole(); }, "LayerElementHole", 11, "Hole", creaseVersion);
    }
    // Stands outside the mesh branch because geometry of other types writes its materials too.
    forEach([](OzmLayer* l) { return l->GetMaterials(); },
            [&](OzmLayerElementMaterial* e) {
                if (shape || e->GetReferenceMode() == Element::eDirect) return;
                BeginElement(state, "LayerElementMaterial", e, 4, 101);
                {
                    LockedRead<int> read(e->GetIndexArray());
                    if (read.mCount > 0)
                    {
                        io.BeginFieldWrite("Materials");
                        // When one material covers everything a single index is enough, so further
                        // entries in the array are not written.
                        OzmWriteFieldArray(io, e->GetMappingMode() == Element::eAllSame ? 1 : read.mCount, read.mData);
                        io.EndFieldWrite();
                    }
                }
                EndElement(io);
            });
    // For later export versions no texture element gets a number here, and WriteLayers uses entry
    // 0 instead.
    if (!shape && HoldsTextureElements(state.mExportVersion))
        for (int c = 0; c < kChannelCount; ++c)
        {
            const auto channel = Element::EType(kFirstChannel + c);
            forEach([channel](OzmLayer* l) { return l->GetTextures(channel); },
                    [&](OzmLayerElementTexture* e) { WriteTextureElement(state, *geometry, kTextureNames[c], *e, c); });
        }
}

namespace {
// One reference from a layer to an element: the record name gives the kind or channel, and
// "TypedIndex" the number of the record within it.
void WriteLayerEntry(OzmIO& io, const char* type, int typedIndex)
{
    io.BeginFieldWrite("LayerElement");
    io.BeginBlockWrite();
    io.WriteFieldString("Type", type);
    io.WriteFieldInt("TypedIndex", typedIndex);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace
// Has to run after WriteLayerElements with the same state, because the table filled there supplies
// the numbers. Each layer becomes a list of references; the elements themselves are not repeated.
void WriteLayers(WriteState& state, const OzmLayerContainer* geometry)
{
    OzmIO& io = state.mIO;
    // Counts the layers written and not those visited, so the numbers have no gaps. If layers 0
    // and 2 hold elements and layer 1 holds none, the file has layers 0 and 1.
    int written = 0;
    for (int l = 0; l < geometry->GetLayerCount(); ++l)
    {
        OzmLayer* layer = geometry->GetLayer(l);
        if (!layer) continue;
        bool any = false;
        // The types from kFirstChannel on are asked for twice, once for the texture and once, with
        // true, for the UVs. An element counts here even if it was not written, so such a layer
        // still gets its record.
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
            // UVs have no name in kKindNames. They are handled per channel in the loop below.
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
            if (const Element* texture = layer->GetLayerElementOfType(channel))
            {
                // Without texture records the reader makes an all-same
                // element for entry 0.
                const int number = HoldsTextureElements(state.mExportVersion) ? state.mTable.Find(texture) : 0;
                if (number >= 0) WriteLayerEntry(io, kTextureNames[c], number);
            }
            // The second argument selects the UVs of the channel; without it the same type gives
            // the texture.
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

namespace {
// Reads the part that BeginCountedElement writes. It has to run before the arrays, since the
// mapping and reference modes set here decide which counts and index values are accepted.
// nameAlways reads the name for any version; otherwise it is read from version 101 on.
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
    // A missing field is not an error here: nothing is reported, and the element keeps its present
    // indices.
    if (!io.BeginFieldRead(field)) return 0;
    int n = 0;
    const int* values = OzmReadFieldArrayInt(io, n);
    if (!values) n = 0;
    // Depends on the geometry and on the element's mapping mode, so the head has to be read first.
    const int expected = OzmLayerElementExpectedCount(state.mGeometry, element->GetMappingMode());
    const auto mapping = element->GetMappingMode();
    // A shape's sparse elements mark unchanged slots with -1 and may hold
    // more slots than the shape has points.
    const bool sparse = state.mIsShape && element->GetReferenceMode() != Element::eDirect;
    // Polygon groups carry group numbers from -1 up, not positions in a
    // direct array.
    const bool unbounded = std::is_same_v<E, OzmLayerElementPolygonGroup>;
    // -1 stands for no value and is accepted for the polygon, polygon-vertex and edge mappings,
    // for sparse elements and for polygon groups. The control-point and all-same mappings
    // otherwise start at 0.
    const int low = (sparse || unbounded || mapping == Element::eByPolygonVertex || mapping == Element::eByPolygon ||
                     mapping == Element::eByEdge)
                        ? -1
                        : 0;
    // valueCount, when given, is the count of values the indices name (the
    // columns of user data); else the direct array's.
    // Texture ids name the node's textures, not the element's direct
    // array: they are bounded by the mapping's count (not at all when all
    // polygons share one).
    constexpr bool texture = std::is_same_v<E, OzmLayerElementTexture>;
    // The largest index allowed. Four direct values give 3, which is why the direct array has to
    // be read before the indices. If it is empty the limit is -1, and then no index other than -1
    // can pass.
    const int high = texture ? (mapping == Element::eAllSame ? INT_MAX : expected - 1)
                     : element->GetReferenceMode() == Element::eDirect
                         ? expected - 1
                         : (valueCount >= 0 ? valueCount : element->GetDirectArray().GetCount()) - 1;
    char message[160];
    bool badCount = false;
    // Strict mode wants the exact count, except that sparse elements may have more. With 8
    // expected, 10 indices are refused in a mesh but accepted for a sparse shape element, and 7
    // are refused in both.
    if (state.mOptions.mStrict && (sparse ? n < expected : n != expected))
    {
        std::snprintf(message, sizeof(message), "[LayerElement] Bad number of elements in array (%s)", arrayName);
        Report(state, OzmStatus::eInvalidParameter, message);
        // Reading continues after a wrong count, so that the field is closed properly and an index
        // out of range can still be reported. The element is cleared at the end.
        badCount = true;
    }
    // Every item is written below (or the element cleared): the new items
    // are not zeroed first, and the lock keeps the storage.
    indices.Resize(n, true);
    int* out = n > 0 ? static_cast<int*>(indices.GetLocked(OzmLayerElementArray::eReadWriteLock)) : nullptr;
    if (!out) indices.Resize(0);
    bool badValue = false;
    for (int i = 0; out && i < n; ++i)
    {
        const int v = values[i];
        // Group numbers are held to the lower limit only. Outside strict mode the values are
        // copied without any range test.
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
    // The lock is released and the field closed before the element may be cleared.
    if (out) indices.Release(reinterpret_cast<void**>(&out));
    io.EndFieldRead();
    if (badValue || badCount)
    {
        // One bad index or a wrong count gives up the whole element, its direct values included.
        // The 0 returned also makes ReadTextureElements drop a texture element.
        element->Clear();
        return 0;
    }
    return n;
}

// Reads n / width values of a double array field into the direct array;
// width is 3 for vectors (w from ws while it lasts, else 1), 4 for colours
// (clamped), 2 for UVs.
template <class T>
int ReadDirectDoubles(ReadState& state, const char* field, OzmLayerElementArrayTemplate<T>& direct, int width,
                      const double* ws = nullptr, int wCount = 0)
{
    OzmIO& io = state.mIO;
    // Returns -1 for a missing field, as opposed to 0 for an empty one. Callers check the count
    // only when the field was there.
    if (!io.BeginFieldRead(field)) return -1;
    int n = 0;
    const double* values = OzmReadFieldArrayDouble(io, n);
    // Only whole items count: ten doubles at width 3 make three vectors, and the last double is
    // ignored.
    const int count = values ? n / width : 0;
    // Every item is written below: the new items are not zeroed first, and
    // the lock keeps the storage.
    direct.Resize(count, true);
    T* out = count > 0 ? static_cast<T*>(direct.GetLocked(OzmLayerElementArray::eReadWriteLock)) : nullptr;
    if (!out) direct.Resize(0);
    for (int i = 0; out && i < count; ++i)
    {
        // The offset is computed as size_t, so a large array cannot overflow an int here.
        const double* v = values + size_t(i) * width;
        if constexpr (std::is_same_v<T, OzmVector4>)
            out[i] = OzmVector4(v[0], v[1], v[2], i < wCount ? ws[i] : 1.0);
        else if constexpr (std::is_same_v<T, OzmColor>)
        {
            // Brings each component, alpha included, into 0 to 1: 1.5 becomes 1 and -0.2 becomes
            // 0.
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

// In strict mode the number of direct values has to fit the mapping. With IndexToDirect any number
// is accepted, because the indices do the mapping and are checked against it separately. On a
// mismatch the element is cleared, so callers that go on using the count have to fetch it again.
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

// Reads the records that WriteVectorElement writes and puts one entry into the list for each. The
// order inside a block is fixed: modes first, then w, then the vectors that take it in, and the
// indices last.
template <class E>
void ReadVectorElements(ReadState& state, const char* record, OzmArray<Element*>& list, const char* values,
                        const char* wField, const char* indexField)
{
    OzmIO& io = state.mIO;
    while (io.BeginFieldRead(record))
    {
        E* element = E::Create(state.mGeometry, "");
        // Added even when creation failed, so that the position in the list stays equal to the
        // record's number, which "TypedIndex" refers to.
        list.Add(element);
        if (element && io.BeginBlockRead())
        {
            const int version = io.ReadFieldInt("Version", 0);
            if (version >= 101) element->SetName(OzmObject::StripPrefix(io.ReadFieldString("Name", "")));
            element->SetMappingMode(MappingFromName(io.ReadFieldString("MappingInformationType", "")));
            element->SetReferenceMode(ReferenceFromName(io.ReadFieldString("ReferenceInformationType", "")));
            // The w values go in with x, y and z, in one pass over the array;
            // the block keeps them while it is read.
            bool withW = false;
            int n = 0;
            const double* w = nullptr;
            // Fields are looked up by name, so w can be read first although the writer puts it
            // after the vectors.
            if (version >= 102 && io.BeginFieldRead(wField))
            {
                withW = true;
                w = OzmReadFieldArrayDouble(io, n);
                if (!w) n = 0;
                io.EndFieldRead();
            }
            int count = ReadDirectDoubles(state, values, element->GetDirectArray(), 3, w, n);
            if (count >= 0)
            {
                CheckDirectCount(state, element, count, values);
                // CheckDirectCount may have cleared the element, in which case the count is now 0
                // and the w check below is skipped.
                count = element->GetDirectArray().GetCount();
            }
            // A wrong number of w values is reported in strict mode or not, but the vectors are
            // kept. With four vectors and three w values the fourth gets w = 1.
            if (withW && count > 0 && n != count)
            {
                char message[128];
                std::snprintf(message, sizeof(message), "[LayerElement] Bad number of elements in array (%s)", wField);
                Report(state, OzmStatus::eInvalidParameter, message);
            }
            // Comes after the vectors, because their number is the limit for the indices.
            if (element->GetReferenceMode() != Element::eDirect) ReadIndexArray(state, indexField, element, indexField);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

// Reads the kinds that consist of direct values alone. T is the type the element stores; arrayName
// appears only in messages and can differ from the field, as "Crease" does. nameAlways is set for
// creases and holes, whose names are also read below version 101.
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
            // The other kinds read the word but keep the reference mode they were created with.
            if constexpr (std::is_same_v<E, OzmLayerElementVisibility>) element->SetReferenceMode(reference);
            int count = 0;
            OzmLayerElementArrayTemplate<T>& direct = element->GetDirectArray();
            if (io.BeginFieldRead(field))
            {
                // Smoothing before version 102 is stored as bools.
                const bool asBool =
                    std::is_same_v<T, bool> || (std::is_same_v<E, OzmLayerElementSmoothing> && version < 102);
                int n = 0;
                // One of the three readers runs, chosen by the stored form, and the other two
                // pointers stay null. That lets the copy loop below tell the forms apart and
                // convert, for example a stored true to the int 1 for smoothing.
                const bool* bools = asBool ? OzmReadFieldArrayBool(io, n) : nullptr;
                const int* ints = !asBool && std::is_same_v<T, int> ? OzmReadFieldArrayInt(io, n) : nullptr;
                const double* doubles = !asBool && std::is_same_v<T, double> ? OzmReadFieldArrayDouble(io, n) : nullptr;
                if (!bools && !ints && !doubles) n = 0;
                direct.Resize(n, true);
                T* out = n > 0 ? static_cast<T*>(direct.GetLocked(OzmLayerElementArray::eReadWriteLock)) : nullptr;
                if (!out) direct.Resize(0);
                for (int i = 0; out && i < n; ++i) out[i] = bools ? T(bools[i]) : ints ? T(ints[i]) : T(doubles[i]);
                if (out) direct.Release(reinterpret_cast<void**>(&out));
                count = n;
                io.EndFieldRead();
            }
            // Runs even when the field is missing, with a count of 0. In strict mode an element
            // whose mapping calls for values is then reported and cleared, unlike a vector element
            // without its field.
            CheckDirectCount(state, element, count, arrayName);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

// Goes over each block twice. Create needs the names and types of all columns at once, so the
// first pass collects these and the second fills in the values.
void ReadUserDataElements(ReadState& state, OzmArray<Element*>& list)
{
    OzmIO& io = state.mIO;
    OzmManager* manager = state.mGeometry->GetManager();
    while (io.BeginFieldRead("LayerElementUserData"))
    {
        if (!io.BeginBlockRead())
        {
            // A record without a block still takes its place in the list, so the numbers of the
            // records after it do not shift.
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
                // The strings are owned here, since Create wants an array of character pointers
                // that are all valid at the same time. They are deleted only after Create has
                // returned.
                names.Add(OzmHookNew<OzmString>(io.ReadFieldString("UserDataName", "")));
                const OzmDataType type =
                    manager ? manager->GetDataTypeFromName(io.ReadFieldString("UserDataType", "")) : OzmDataType();
                const EOzmType kind = type.GetType();
                // One column of another type is enough to keep the element from being created. The
                // remaining columns are still visited, so their fields are opened and closed in
                // turn.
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
            // The first pass has already consumed the "UserDataArray" fields; this makes the block
            // readable from its beginning for the second.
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
                        // Sets the pointer and the item size together, so that the copy below uses
                        // the size of the type just read. Only the four plain types get this far,
                        // which leaves double for the last branch.
                        if (kind == eOzmBool)
                            data = OzmReadFieldArrayBool(io, count), size = sizeof(bool);
                        else if (kind == eOzmInt)
                            data = OzmReadFieldArrayInt(io, count), size = sizeof(int);
                        else if (kind == eOzmFloat)
                            data = OzmReadFieldArrayFloat(io, count), size = sizeof(float);
                        else
                            data = OzmReadFieldArrayDouble(io, count), size = sizeof(double);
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
                // A field beyond the element's columns is closed and skipped, without touching the
                // shared count.
                if (!array) continue;
                const auto mapping = element->GetMappingMode();
                // No fixed count applies when indices do the mapping, when there is no mapping, or
                // when all polygons share one value. Any number is accepted then.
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
                // With columns of 4 and then 3 values, the first is cut to 3. A count refused in
                // strict mode is 0 by now, so it empties all columns.
                for (int c = 0; c < element->GetDirectArrayCount(); ++c)
                    if (OzmLayerElementArray* each = element->GetDirectArrayVoid(c)) each->Resize(count);
            }
            // The limit passed is the common length of the columns. If no column was read it is 0,
            // which leaves -1 as the highest index allowed.
            if (element->GetReferenceMode() == Element::eIndexToDirect)
                ReadIndexArray(state, "UserDataIndex", element, "UserData", values < 0 ? 0 : values);
        }
        io.EndBlockRead();
        io.EndFieldRead();
    }
}

// The elements of one geometry in file order, so that a position equals the number its record was
// written with. Layers refer to elements by kind or channel and this position. In mKinds the slots
// follow kKindNames; slot 6 stays empty because the UVs have lists of their own.
struct ReadLists
{
    OzmArray<Element*> mKinds[14];
    OzmArray<Element*> mUVs[kChannelCount];
    OzmArray<Element*> mTextures[kChannelCount];
};

// Only elements whose "TextureId" gave an index are kept (and numbered);
// the others are dropped.
void ReadTextureElements(ReadState& state, const char* record, OzmArray<Element*>& list)
{
    OzmIO& io = state.mIO;
    while (io.BeginFieldRead(record))
    {
        OzmLayerElementTexture* element = OzmLayerElementTexture::Create(state.mGeometry, "");
        // Stays 0 for a direct element, for one without a block and for one whose indices were
        // refused. All of these are destroyed below.
        int ids = 0;
        if (element && io.BeginBlockRead())
        {
            ReadHead(state, element);
            element->SetBlendMode(
                OzmLayerElementTexture::EBlendMode(BlendFromName(io.ReadFieldString("BlendMode", ""))));
            element->SetAlpha(io.ReadFieldDouble("TextureAlpha", 0.0));
            if (element->GetReferenceMode() != Element::eDirect)
                ids = ReadIndexArray(state, "TextureId", element, "Texture");
            io.EndBlockRead();
        }
        io.EndFieldRead();
        if (ids > 0)
            list.Add(element);
        else if (element)
            element->Destroy();
    }
}

}  // namespace
void ReadLayerElements(ReadState& state)
{
    // Reads all elements into lists first, then the "Layer" records, which attach them by number.
    // This order is needed because a layer entry is only a name and a position.
    OzmIO& io = state.mIO;
    const OzmGeometryReadOptions& o = state.mOptions;
    ReadLists lists;
    // Materials are read whatever the options say, and before the other kinds.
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
                values = OzmReadFieldArrayInt(io, n);
                if (!values) n = 0;
                // Below -1 no material index is meaningful.
                for (int i = 0; i < n; ++i)
                    if (values[i] < -1) n = 0;
                // A single index below -1 has set n to 0, which also ends the loop above, so the
                // array is then refused as a whole.
                OzmLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
                indices.Resize(n, true);
                int* out = n > 0 ? static_cast<int*>(indices.GetLocked(OzmLayerElementArray::eReadWriteLock)) : nullptr;
                if (!out) indices.Resize(0);
                for (int i = 0; out && i < n; ++i) out[i] = values[i];
                if (out) indices.Release(reinterpret_cast<void**>(&out));
                io.EndFieldRead();
            }
            // Covers a missing field, an empty array and a refused one. The element is not dropped
            // but becomes one shared index of -1, so the layer still has a material element. This
            // happens outside strict mode too.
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
    // A kind that is switched off is not read and its list stays empty. Layer entries that refer
    // to it then find no element and attach nothing.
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
                // The colours have to be in place before "ColorIndex" is read, as their number
                // limits the indices. A missing "Colors" field gives -1 and skips the count check.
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
    // Each channel has its own record name and its own list, matching the per-channel numbering of
    // the writer.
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
    // Left out when the file holds no texture records. The lists are then empty, and a layer entry
    // for texture 0 gets a default element below.
    if (state.mTextureElements)
        for (int c = 0; c < kChannelCount; ++c) ReadTextureElements(state, kTextureNames[c], lists.mTextures[c]);

    OzmGeometryBase* geometry = state.mGeometry;
    while (io.BeginFieldRead("Layer"))
    {
        const int n = io.ReadValueInt();
        // Each record makes at most one layer, also when all its elements
        // were left out of the file, so the next keeps its number.
        if (n >= 0 && geometry->GetLayer(n) == nullptr) geometry->CreateLayer();
        // One record adds at most one layer, so a number far past the end still finds none. With
        // one layer present, a record numbered 5 adds a second but leaves this null; its entries
        // are then read and ignored.
        OzmLayer* layer = n >= 0 ? geometry->GetLayer(n) : nullptr;
        if (io.BeginBlockRead())
        {
            while (io.BeginFieldRead("LayerElement"))
            {
                if (io.BeginBlockRead())
                {
                    char type[64];
                    // Copied because another field is read before the name is compared. The names
                    // in the tables all fit, and a longer one is cut and matches none of them.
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
                            // A number past the end of the list gives null, as does a record whose
                            // element could not be created.
                            Element* element = typed < list.GetCount() ? list.GetAt(typed) : nullptr;
                            // Entry 0 for a material without a usable record still means that the
                            // layer has one, so a default all-same element takes its place. Other
                            // kinds are simply not attached.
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
                        // Tried only if the name was none of the single kinds. Texture and UV
                        // names are compared side by side for each channel.
                        for (int c = 0; c < kChannelCount && !done; ++c)
                        {
                            const auto channel = Element::EType(kFirstChannel + c);
                            if (std::strcmp(type, kTextureNames[c]) == 0)
                            {
                                done = true;
                                // An entry with a record gets that record's element. Otherwise
                                // number 0 gets a fresh all-same element, which is what files
                                // without texture records rely on, and higher numbers are ignored.
                                if (typed < lists.mTextures[c].GetCount())
                                    layer->SetTextures(
                                        channel, static_cast<OzmLayerElementTexture*>(lists.mTextures[c].GetAt(typed)));
                                else if (typed == 0)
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
                                // The list can hold a null where creation failed, so the element
                                // is tested as well as the position.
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

}  // namespace OzmGeometryRecords
