#pragma once
// What the geometry record families of every version share: the write and read
// state of one record and the entry points each family offers the others.

#include <cmath>

#include "base/ozm_array.h"
#include "fileio/native/records/geometry_records.h"
#include "geometry/layer_element.h"
#include "geometry/layer_element_array.h"
#include "objects/status.h"

class OzmAMatrix;
class OzmBlendShapeChannel;
class OzmCluster;
class OzmGeometry;
class OzmGeometryBase;
class OzmGeometryWeightedMap;
class OzmIO;
class OzmLayerContainer;
class OzmMesh;
class OzmObject;
class OzmShape;
class OzmSkin;
class OzmVector4;

namespace OzmGeometryRecords {
using Element = OzmLayerElement;

constexpr int kFirstChannel = OzmLayerElement::eTextureDiffuse;
constexpr int kChannelCount = OzmLayerElement::eTextureDisplacementVector - kFirstChannel + 1;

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

// Files of export versions before 2010 hold texture layer elements; later
// ones reach textures through materials and write only the layer entries.
constexpr bool HoldsTextureElements(int exportVersion)
{
    return exportVersion < 2010;
}

struct WriteState
{
    WriteState(OzmIO& io, int exportVersion) : mIO(io), mExportVersion(exportVersion) {}
    OzmIO& mIO;
    int mExportVersion;
    ElementTable mTable;
    int mWritten[31] = {};                     // per kind (UV: per channel)
    int mWrittenTextures[kChannelCount] = {};  // texture records per channel
    // Smoothing as bools under "Version" 101, for the oldest export names.
    bool mBoolSmoothing = false;
};

struct ReadState
{
    OzmIO& mIO;
    OzmStatus& mStatus;
    const OzmGeometryReadOptions& mOptions;
    OzmGeometryBase* mGeometry;
    bool mIsShape = false;
    OzmObject* mContainer = nullptr;  // where embedded targets are created
    bool mTextureElements = false;    // the file holds texture element records
    bool mOutOfRange = false;         // an index named no item of its array
    // Version-5 records: an embedded shape's bad index or surplus offsets
    // are mended in place and told as warnings in that version's words.
    bool mVersion5 = false;
};

inline void Report(ReadState& state, OzmStatus::EStatusCode code, const char* text)
{
    state.mStatus.SetCode(code, "%s", text);
    if (code == OzmStatus::eIndexOutOfRange) state.mOutOfRange = true;
}

// Control points and element values of a target within this distance of
// the base's count as unchanged.
constexpr double kShapeTolerance = 1e-6;

inline bool Near(double a, double b)
{
    return std::abs(a - b) <= kShapeTolerance;
}

// An element array's items under a read lock, for the writers' loops.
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

// The mapping slots of element: its index count when index-based, else its
// direct count.
template <class E>
int SlotCount(E* element)
{
    return element->GetReferenceMode() != Element::eDirect ? element->GetIndexArray().GetCount()
                                                           : element->GetDirectArray().GetCount();
}

// Layer elements and "Layer" blocks.
// A mesh writes every kind; a shape's sparse copy only its vector, colour
// and UV elements; other geometry only materials.
void WriteLayerElements(WriteState& state, const OzmLayerContainer* geometry);
void WriteLayers(WriteState& state, const OzmLayerContainer* geometry);
void ReadLayerElements(ReadState& state);

// The shared control-point writer: one double array of 3 values per point
// (4 with withWeight), moved by the pivot when it is not the identity.
void WriteControlPoints(OzmIO& io, const char* field, int count, const OzmVector4* points, const OzmAMatrix& pivot,
                        bool withWeight = false);
// "GeometryVersion", the elements and the "Layer" records.
// boolSmoothing: see WriteState.
void WriteLayerSection(OzmIO& io, const OzmLayerContainer& geometry, int exportVersion, bool boolSmoothing = false);

// The mesh record.
void WriteMesh(OzmIO& io, const OzmMesh& mesh, int exportVersion, bool boolSmoothing = false);
bool ReadMesh(ReadState& state, OzmMesh& mesh);
// "PolygonVertexIndex": every polygon's corners, its last one complemented.
void WritePolygonVertexIndex(OzmIO& io, const OzmMesh& mesh);
// "Vertices" and "PolygonVertexIndex"; false (eIndexOutOfRange) when, in
// strict mode, a corner names no control point: the polygons before it stay.
bool ReadPointsAndPolygons(ReadState& state, OzmMesh& mesh);

// Deformer records.
void WriteSkin(OzmIO& io, const OzmSkin& skin, int exportVersion);
// linkRecord: the body of a "Link" field of the older layout, which names
// the associate model instead of connecting it and keeps its numbers as
// plain values in every file mode (its reader reads them so).
void WriteCluster(OzmIO& io, const OzmCluster& cluster, bool linkRecord = false);
void WriteChannel(OzmIO& io, OzmBlendShapeChannel& channel);
// Element counts and one "IndexMapping" per source element with relations.
void WriteWeightedMap(OzmIO& io, const OzmGeometryWeightedMap& map);
void ReadSkin(OzmIO& io, OzmSkin& skin, int version);
void ReadCluster(OzmIO& io, OzmCluster& cluster);
void ReadChannel(OzmIO& io, OzmBlendShapeChannel& channel);
// The older layout: one cluster per "Link" field, its indices and weights
// as plain values; the clusters join a new skin of the geometry. Reading
// never fails: an index naming no control point is kept and told as a
// warning.
void ReadLinkClusters(ReadState& state, OzmGeometry& geometry);

// Blend-shape targets.
void WriteShapeRecord(WriteState& state, OzmShape& shape);
// The embedded layout: one "Shape" field per channel of the geometry's
// blend shapes, holding the channel's first target.
// With status, a target of another point count than its base is written
// over the points both hold, and the status names it.
void WriteEmbeddedShapes(OzmIO& io, const OzmGeometry& geometry, OzmStatus* status = nullptr);
bool ReadShape(ReadState& state, OzmShape& shape);
void ReadLegacyShapes(ReadState& state, OzmGeometry& geometry);
}  // namespace OzmGeometryRecords
