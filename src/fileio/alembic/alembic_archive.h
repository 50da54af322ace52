#pragma once
// OzmAlembicArchive: one Alembic archive opened for import or as a
// read-only vertex cache. Opening walks the object tree once and builds a
// schema reader for each supported object (transform, poly mesh, curves,
// subdivision surface, NURBS patch, material); the channel queries of the
// cache, the import and the conversions work on these readers.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "fileio/alembic/abc_core.h"
#include "geometry/pod_buffer.h"

class OzmAnimLayer;
class OzmCache;
class OzmDocument;
class OzmMesh;
class OzmNode;
class OzmObject;
class OzmProgress;
class OzmStatus;
class OzmSurfaceMaterial;
class OzmAlembicArchive;

// The schema of one supported object, its property lists (every scalar and
// array property at any depth, in header order) and its sampling.
class OzmAlembicSchemaReader
{
public:
    enum EKind
    {
        eXform,
        ePolyMesh,
        eCurves,
        eSubD,
        eNuPatch,
        eMaterial
    };

    // The reader of a supported object; null for any other.
    static OzmAlembicSchemaReader* Create(const OzmAbcFile& file, int object);

    EKind Kind() const { return mKind; }
    int Object() const { return mObject; }
    // The schema's compound (".xform", ".geom", ".material"); -1 when missing.
    int Schema() const { return mSchema; }
    const std::vector<int>& Scalars() const { return mScalars; }
    const std::vector<int>& Arrays() const { return mArrays; }

    bool IsAnimated() const;
    OzmTime GetStartTime() const;
    OzmTime GetEndTime() const;
    int GetSampleCount() const;
    // The first scalar property of that name; -1 when none.
    int FindScalarProperty(const char* name) const;

    // Own samples: the count and sampling of the property that times the
    // schema (-1 when none).
    int TimingProperty() const;

private:
    OzmAlembicSchemaReader(const OzmAbcFile& file, int object, EKind kind);
    void Collect(int compound, int depth);
    bool OwnConstant() const;
    // The object whose samples time this one, and its count.
    int SamplingObject(int& count) const;

    const OzmAbcFile& mFile;
    int mObject;
    EKind mKind;
    int mSchema = -1;
    std::vector<int> mScalars;
    std::vector<int> mArrays;
};

// Which schema an object's metadata names: -1 when not one of the six.
int OzmAlembicSchemaKind(const OzmAbcObject& object);

class OzmAlembicMeshConverter
{
public:
    OzmAlembicMeshConverter() = default;
    ~OzmAlembicMeshConverter();
    OzmAlembicMeshConverter(const OzmAlembicMeshConverter&) = delete;
    OzmAlembicMeshConverter& operator=(const OzmAlembicMeshConverter&) = delete;

    // A mesh from the sample nearest to time 0; null for anything that is
    // no poly mesh or whose data do not agree.
    OzmMesh* ConvertPolyMesh(const OzmAbcFile& file, int object, OzmDocument* document);
    bool GetPointCount(const OzmAbcFile& file, int object, int& count) const;
    bool GetNormalCount(const OzmAbcFile& file, int object, int& count) const;
    bool GetUVCount(const OzmAbcFile& file, int object, int& count) const;
    bool Reserve(size_t floats);

private:
    float* mBuffer = nullptr;
    size_t mCapacity = 0;  // floats
};

class OzmAlembicMaterialConverter
{
public:
    OzmSurfaceMaterial* Convert(const OzmAbcFile& file, int object, OzmDocument* document);
    OzmSurfaceMaterial* Find(const std::string& fullName) const;

private:
    std::vector<std::pair<std::string, OzmSurfaceMaterial*>> mMaterials;  // first made per name
};

namespace OzmAlembicTransformImporter {
// Translation, rotation (degrees, XYZ) and scaling of the sample nearest
// to seconds; false when the object is no readable transform.
bool ReadValues(const OzmAbcFile& file, int object, double seconds, double values[9]);
void SetStaticTransform(OzmNode* node, const OzmAbcFile& file, int object, double seconds);
void ImportAnimation(OzmTime start, OzmTime end, const OzmAbcFile& file, int object, OzmNode* node,
                     OzmAnimLayer* layer);
}  // namespace OzmAlembicTransformImporter

struct OzmAlembicChannelInfo
{
    int mProperty = 0;  // position in the scalar or array list
    bool mArray = false;
    std::string mName;
    int mElementBytes = 0;
    int mExtent = 0;
    int mPointCount = 0;
    bool mFloatingPoint = false;
    int mInterpretation = 5;
};

class OzmAlembicArchive
{
public:
    enum ECoreType
    {
        eHdf5 = 0,
        eOgawa = 1,
        eLayer = 2,
        eUnknown = 3
    };

    // The import form reports opening failures into status; the cache form
    // is silent.
    explicit OzmAlembicArchive(OzmStatus* status = nullptr);
    ~OzmAlembicArchive();
    OzmAlembicArchive(const OzmAlembicArchive&) = delete;
    OzmAlembicArchive& operator=(const OzmAlembicArchive&) = delete;

    bool Open(const char* fileName);
    bool IsOpen() const { return mFile.IsOpen(); }
    const OzmAbcFile& File() const { return mFile; }
    void SetProgress(OzmProgress* progress) { mProgress = progress; }

    bool GetChannelIndex(const char* name, int& index);
    bool GetChannelName(int channel, OzmString& name);
    unsigned GetChannelSampleCount(int channel);
    void GetAnimationRange(int channel, OzmTime& start, OzmTime& end);
    unsigned GetChannelCount() const;

    bool ImportDocument(OzmDocument* document);
    int GetSlotCount() const { return int(mSlots.size()); }
    const OzmAlembicSchemaReader* GetSchemaReader(int slot) const;

private:
    struct Slot
    {
        OzmAlembicSchemaReader* mReader = nullptr;
        OzmObject* mImported = nullptr;
    };
    struct ChannelRef
    {
        int mObject;
        int mProperty;
    };

    void Clear();
    void Walk(int object);
    void FillChannels(int slot);
    int FindSlot(int object) const;
    // Maps a channel to its slot and info (null when none); makes the
    // object current.
    const OzmAlembicChannelInfo* MapChannel(int channel);
    void ImportObject(int object, OzmNode* parent, OzmDocument* document);
    OzmObject* CreateNode(int object, OzmNode* parent, OzmDocument* document);
    void AssignMaterials(int slot);

    OzmAbcFile mFile;
    ECoreType mCoreType = eUnknown;
    OzmProgress* mProgress = nullptr;
    OzmString mFileName;
    OzmStatus* mStatus = nullptr;
    OzmNode* mRoot = nullptr;
    int mCurrent = -1;
    OzmCache* mCache = nullptr;
    bool mCacheUnused = true;
    OzmAlembicMaterialConverter mMaterials;
    OzmAlembicMeshConverter mMeshes;
    std::vector<Slot> mSlots;
    std::vector<int> mSlotOfObject;                   // object index to slot, -1 when none
    std::vector<std::pair<std::string, int>> mNames;  // full name to slot, sorted
    std::vector<std::vector<OzmAlembicChannelInfo>> mChannels;
    std::vector<ChannelRef> mRefs;
};
