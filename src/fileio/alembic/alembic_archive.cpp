/*
 * Turns an Alembic archive into scene nodes, meshes, materials, cached vertex animation and an
 * animation stack, and answers channel queries by name. Open walks the object tree once, gives
 * each object with a known schema a slot holding its reader, then builds a sorted name table and a
 * channel list per slot. Channel numbers come from GetChannelIndex, so it must run before the
 * other channel queries, which share mCurrent, the slot of the channel last looked up.
 * ImportDocument needs an open archive and works in passes: first nodes and materials from the
 * object tree, then material assignment and the overall time span, then transform animation, each
 * relying on what the pass before stored in the slots.
 */
#include "fileio/alembic/alembic_archive.h"

#include <algorithm>

#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/path_utils.h"
#include "fileio/progress.h"
#include "geometry/cache.h"
#include "geometry/geometry.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "geometry/vertex_cache_deformer.h"
#include "objects/document.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The position in this table is the numeric value of the reader's EKind, because Create casts the
// index found here straight to it. Entries must stay in the order of that enum, and the loop bound
// in OzmAlembicSchemaKind must match their number.
const char* const kSchemas[] = {"AbcGeom_Xform_v3", "AbcGeom_PolyMesh_v1", "AbcGeom_Curve_v2",
                                "AbcGeom_SubD_v1",  "AbcGeom_NuPatch_v2",  "AbcMaterial_Material_v1"};
// Parallel to kSchemas: entry i names the compound under an object's top property that holds the
// data of schema i. The four geometry schemas share ".geom".
const char* const kSchemaCompounds[] = {".xform", ".geom", ".geom", ".geom", ".geom", ".material"};

OzmTime Seconds(double seconds)
{
    OzmTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// A channel needs both a recorded change and at least two samples. A property with 5 samples whose
// first and last changed indices are 0 holds one value throughout and is left out.
bool Animated(const OzmAbcProperty& p)
{
    return !p.IsConstant() && p.mSamples > 1;
}
}  // namespace

// The match is on the whole schema string, version suffix included, so another version of the same
// schema gives -1 and the object gets no reader.
int OzmAlembicSchemaKind(const OzmAbcObject& object)
{
    const std::string_view schema = OzmAbcMetaValue(object.mMeta, "schema");
    for (int i = 0; i < 6; ++i)
        if (schema == kSchemas[i]) return i;
    return -1;
}

// --- Schema reader -------------------------------------------------------------------

OzmAlembicSchemaReader::OzmAlembicSchemaReader(const OzmAbcFile& file, int object, EKind kind)
    : mFile(file), mObject(object), mKind(kind)
{
    // Collect starts from the top compound rather than the schema's own, so properties stored
    // beside the schema compound are listed too. mSchema serves the lookups that must stay inside
    // the schema.
    const int top = file.Objects()[object].mProperties;
    mSchema = file.FindProperty(top, kSchemaCompounds[kind]);
    Collect(top, 0);
}

// Returns null for the top object (index 0), an index out of range or an unknown schema. The
// caller owns the reader; the archive keeps it in a slot and deletes it in Clear.
OzmAlembicSchemaReader* OzmAlembicSchemaReader::Create(const OzmAbcFile& file, int object)
{
    if (object <= 0 || size_t(object) >= file.Objects().size()) return nullptr;
    const int kind = OzmAlembicSchemaKind(file.Objects()[object]);
    if (kind < 0) return nullptr;
    return new OzmAlembicSchemaReader(file, object, EKind(kind));
}

// Flattens the property tree depth first into two lists of indices into the file's property table,
// leaving out the compounds themselves. Channel infos store positions in these lists, so their
// order must not change once FillChannels has run.
void OzmAlembicSchemaReader::Collect(int compound, int depth)
{
    // The file's nesting is bounded when it is read.
    if (compound < 0 || depth > 256) return;
    for (int child : mFile.Properties()[compound].mProperties)
    {
        const OzmAbcProperty& p = mFile.Properties()[child];
        if (p.mKind == OzmAbcProperty::eScalar)
            mScalars.push_back(child);
        else if (p.mKind == OzmAbcProperty::eArray)
            mArrays.push_back(child);
        else
            Collect(child, depth + 1);
    }
}

// Searches the flattened list, so a property nested at any depth is found, and the first in
// depth-first order wins when names repeat. FindProperty, in contrast, looks in one compound only.
int OzmAlembicSchemaReader::FindScalarProperty(const char* name) const
{
    for (int p : mScalars)
        if (mFile.Properties()[p].mName == name) return p;
    return -1;
}

// Picks the property whose sample count and time sampling stand for the whole object: "P" for
// geometry. Gives -1 for a material or when the property is missing, which OwnCount turns into 0
// samples.
int OzmAlembicSchemaReader::TimingProperty() const
{
    if (mKind == eMaterial) return -1;
    if (mKind != eXform) return mFile.FindProperty(mSchema, "P");
    // A transform's samples are those of its values, or of its inherit
    // flag when it has no values.
    const int vals = mFile.FindProperty(mSchema, ".vals");
    const int inherits = mFile.FindProperty(mSchema, ".inherits");
    if (vals < 0) return inherits;
    if (inherits < 0) return vals;
    // The longer of the two decides, and a tie goes to the values: 1 sample of values against 10
    // of the flag picks the flag, 10 against 10 picks the values.
    return mFile.Properties()[inherits].mSamples > mFile.Properties()[vals].mSamples ? inherits : vals;
}

// Looks at this object's properties alone; IsAnimated adds the transforms above it. A property
// that is missing counts as constant.
bool OzmAlembicSchemaReader::OwnConstant() const
{
    if (mKind == eMaterial) return true;
    if (mKind == eXform)
    {
        for (const char* name : {".vals", ".ops", ".inherits"})
        {
            const int p = mFile.FindProperty(mSchema, name);
            if (p >= 0 && !mFile.Properties()[p].IsConstant()) return false;
        }
        return true;
    }
    // Topology variance: constant only when positions and topology are.
    for (const char* name : {"P", ".faceIndices", ".faceCounts"})
    {
        const int p = mFile.FindProperty(mSchema, name);
        if (p >= 0 && !mFile.Properties()[p].IsConstant()) return false;
    }
    return true;
}

namespace {
int OwnCount(const OzmAbcFile& file, int property)
{
    // The clamp keeps a stored count above INT32_MAX from turning negative in the conversion to
    // int.
    return property < 0 ? 0 : int(std::min<uint32_t>(file.Properties()[property].mSamples, INT32_MAX));
}

// The transform reader of an object that is a transform, else null.
bool IsXform(const OzmAbcFile& file, int object)
{
    // The test for object > 0 comes first because a parent may be -1 or the top object 0; this is
    // what ends the walks up the hierarchy.
    return object > 0 && OzmAlembicSchemaKind(file.Objects()[object]) == OzmAlembicSchemaReader::eXform;
}
}  // namespace

// Finds the object whose samples give this one its timing, and returns its count as well. An
// object with fewer than two samples of its own takes the timing of the nearest transform above
// that has two or more: a mesh with 1 sample, under a transform with 1, under one with 24, yields
// the outermost transform and 24. The climb ends at the first parent that is not a transform, and
// the last transform reached then supplies the result, even with a count below 2.
int OzmAlembicSchemaReader::SamplingObject(int& count) const
{
    count = OwnCount(mFile, TimingProperty());
    int at = mObject;
    while (count < 2)
    {
        const int parent = mFile.Objects()[at].mParent;
        if (!IsXform(mFile, parent)) break;
        OzmAlembicSchemaReader up(mFile, parent, eXform);
        count = OwnCount(mFile, up.TimingProperty());
        at = parent;
    }
    return at;
}

int OzmAlembicSchemaReader::GetSampleCount() const
{
    if (mKind == eMaterial) return 1;
    int count = 0;
    SamplingObject(count);
    return count;
}

// The time of the first sample of whichever object SamplingObject settles on, which may be a
// transform above this one.
OzmTime OzmAlembicSchemaReader::GetStartTime() const
{
    if (mKind == eMaterial) return OzmTime(0);
    int count = 0;
    const int at = SamplingObject(count);
    // Without samples the span is empty at 0.
    if (count == 0) return OzmTime(0);
    // SamplingObject returns either this object or a transform, so any other index can be read as
    // eXform. The count of 0 was turned away above, so TimingProperty cannot be -1 here and the
    // index into the property table is valid.
    const OzmAlembicSchemaReader timing(mFile, at, at == mObject ? mKind : eXform);
    const int p = timing.TimingProperty();
    return Seconds(mFile.TimeSampling(mFile.Properties()[p].mTimeSampling).SampleTime(0));
}

OzmTime OzmAlembicSchemaReader::GetEndTime() const
{
    if (mKind == eMaterial) return OzmTime(0);
    int count = 0;
    const int at = SamplingObject(count);
    if (count == 0) return OzmTime(0);
    const OzmAlembicSchemaReader timing(mFile, at, at == mObject ? mKind : eXform);
    const int p = timing.TimingProperty();
    // Samples are numbered from 0, so with a count of 24 the end is the time of sample 23. With a
    // single sample the start and end are equal.
    return Seconds(mFile.TimeSampling(mFile.Properties()[p].mTimeSampling).SampleTime(uint32_t(count - 1)));
}

// True when the object itself varies or a transform in the unbroken chain above it does. A mesh
// with constant points under a moving transform therefore counts as animated.
bool OzmAlembicSchemaReader::IsAnimated() const
{
    if (mKind == eMaterial) return false;
    if (!OwnConstant()) return true;
    for (int at = mFile.Objects()[mObject].mParent; IsXform(mFile, at); at = mFile.Objects()[at].mParent)
        if (!OzmAlembicSchemaReader(mFile, at, eXform).OwnConstant()) return true;
    return false;
}

// --- Archive ---------------------------------------------------------------------------

OzmAlembicArchive::OzmAlembicArchive(OzmStatus* status) : mStatus(status) {}

OzmAlembicArchive::~OzmAlembicArchive()
{
    Clear();
}

// The slots own only their readers; the imported objects they point to are forgotten here, not
// destroyed. Channel numbers handed out earlier lose their meaning, since mRefs is emptied. The
// file and its name are left as they are.
void OzmAlembicArchive::Clear()
{
    for (Slot& slot : mSlots) delete slot.mReader;
    mSlots.clear();
    mSlotOfObject.clear();
    mNames.clear();
    mChannels.clear();
    mRefs.clear();
    mCurrent = -1;
}

// Succeeds at once when the same name is already open and refuses a different one. The reader
// tables are built only after the file has been read as a whole, and a failure is reported through
// the status object when there is one.
bool OzmAlembicArchive::Open(const char* fileName)
{
    if (!fileName || !*fileName) return false;
    if (IsOpen())
    {
        // One archive per object: the same name again is already open.
        if (mFileName == fileName) return true;
        if (mStatus) mStatus->SetCode(OzmStatus::eFailure, "%s", "An Alembic archive is already open");
        return false;
    }
    OzmAbcFile::ECoreType core = OzmAbcFile::eUnknown;
    const bool ok = mFile.Open(fileName, core);
    // The cast relies on both enums using the same numbers; the value also indexes kSuffix below.
    mCoreType = ECoreType(core);
    if (ok)
    {
        mFileName = fileName;
        Clear();
        // -1 marks objects without a reader. The table must have its full size before Walk, which
        // writes to it by object index.
        mSlotOfObject.assign(mFile.Objects().size(), -1);
        for (int child : mFile.Top().mChildren) Walk(child);
        // GetChannelIndex searches this table with lower_bound, so it must stay sorted by name.
        // The stable sort keeps equal names in walk order, so the entry that survives the removal
        // of duplicates is the one met first in the tree.
        std::stable_sort(mNames.begin(), mNames.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The first entry of a name wins.
        mNames.erase(
            std::unique(mNames.begin(), mNames.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            mNames.end());
        // Done after the walk, when the number of slots is final, so FillChannels can hold a
        // reference into mChannels while it appends.
        mChannels.resize(mSlots.size());
        for (size_t i = 0; i < mSlots.size(); ++i) FillChannels(int(i));
        return true;
    }
    if (mStatus)
    {
        static const char* const kSuffix[] = {" (HDF5)", " (Ogawa)", " (Layer)", " (Unknown)"};
        OzmString text("Invalid or unsupported Alembic archive");
        text += kSuffix[mCoreType];
        mStatus->SetCode(OzmStatus::eFailure, "%s", text.Buffer());
    }
    return false;
}

// Objects without a known schema get no slot, but their children are still visited, so a mesh
// below a plain group is found.
void OzmAlembicArchive::Walk(int object)
{
    // Pre-order, depth first; the file's nesting is bounded when read, so
    // the recursion is too.
    if (OzmAlembicSchemaReader* reader = OzmAlembicSchemaReader::Create(mFile, object))
    {
        mSlotOfObject[object] = int(mSlots.size());
        mNames.emplace_back(mFile.Objects()[object].mFullName, int(mSlots.size()));
        mSlots.push_back(Slot{reader, nullptr});
    }
    for (int child : mFile.Objects()[object].mChildren) Walk(child);
}

// Lists the animated properties of one slot, scalars before arrays. Constant properties are
// skipped, so a channel's position here usually differs from its property's position in the
// reader's lists; mProperty keeps the latter, and mArray tells which list it belongs to.
void OzmAlembicArchive::FillChannels(int slot)
{
    const OzmAlembicSchemaReader& reader = *mSlots[slot].mReader;
    std::vector<OzmAlembicChannelInfo>& infos = mChannels[slot];
    const auto& props = mFile.Properties();
    for (size_t i = 0; i < reader.Scalars().size(); ++i)
    {
        const OzmAbcProperty& p = props[reader.Scalars()[i]];
        if (!Animated(p)) continue;
        OzmAlembicChannelInfo info;
        info.mProperty = int(i);
        info.mName = p.mName;
        info.mExtent = p.mExtent;
        // The size of one element over its whole extent, by the listing's sizes: a string property
        // of extent 2 gives 32 * 2 = 64 bytes.
        info.mElementBytes = OzmAbcPodListedBytes(p.mPod) * p.mExtent;
        info.mFloatingPoint = p.mPod == eOzmAbcFloat16 || p.mPod == eOzmAbcFloat32 || p.mPod == eOzmAbcFloat64;
        infos.push_back(info);
    }
    const int object = reader.Object();
    for (size_t i = 0; i < reader.Arrays().size(); ++i)
    {
        const OzmAbcProperty& p = props[reader.Arrays()[i]];
        if (!Animated(p)) continue;
        OzmAlembicChannelInfo info;
        info.mProperty = int(i);
        info.mArray = true;
        info.mName = p.mName;
        info.mExtent = p.mExtent;
        info.mElementBytes = OzmAbcPodListedBytes(p.mPod) * p.mExtent;
        info.mFloatingPoint = p.mPod == eOzmAbcFloat16 || p.mPod == eOzmAbcFloat32 || p.mPod == eOzmAbcFloat64;
        int count = 0;
        if (p.mName == "P")
        {
            // The codes 0, 1 and 2 stand for points, normals and UVs, chosen by the exact property
            // name; other arrays keep the default. When the mesh converter cannot give a count,
            // mPointCount keeps its default too.
            info.mInterpretation = 0;
            if (mMeshes.GetPointCount(mFile, object, count)) info.mPointCount = count;
        }
        else if (p.mName == "N")
        {
            info.mInterpretation = 1;
            if (mMeshes.GetNormalCount(mFile, object, count)) info.mPointCount = count;
        }
        else if (p.mName == "U")
        {
            info.mInterpretation = 2;
            if (mMeshes.GetUVCount(mFile, object, count)) info.mPointCount = count;
        }
        infos.push_back(info);
    }
}

// Maps an object index to its slot, -1 both for an index out of range and for an object without a
// reader.
int OzmAlembicArchive::FindSlot(int object) const
{
    return object >= 0 && size_t(object) < mSlotOfObject.size() ? mSlotOfObject[object] : -1;
}

const OzmAlembicSchemaReader* OzmAlembicArchive::GetSchemaReader(int slot) const
{
    return slot >= 0 && size_t(slot) < mSlots.size() ? mSlots[slot].mReader : nullptr;
}

// --- Channel queries -------------------------------------------------------------------

bool OzmAlembicArchive::GetChannelIndex(const char* name, int& index)
{
    // Takes a name of the form object[property], the same form CreateNode writes into a deformer's
    // Channel, and returns a number for it. The last brackets are used, so an object name may
    // contain brackets of its own. Without brackets the whole text is the object name and the
    // property part is empty.
    index = 0;
    if (!name || !*name) return false;
    const std::string text(name);
    std::string objectPart = text, propertyPart;
    const size_t open = text.rfind('['), close = text.rfind(']');
    if (open != std::string::npos && close != std::string::npos)
    {
        objectPart = text.substr(0, open);
        propertyPart = close > open ? text.substr(open + 1, close - open - 1) : std::string();
    }
    const auto found = std::lower_bound(mNames.begin(), mNames.end(), objectPart,
                                        [](const auto& entry, const std::string& key) { return entry.first < key; });
    if (found == mNames.end() || found->first != objectPart || size_t(found->second) >= mSlots.size()) return false;
    const int slot = found->second;
    // Set before the property is looked up, so naming an object is enough to make it current for
    // GetChannelCount, even when the property is unknown.
    mCurrent = slot;
    // -1 stays when no animated channel has that name. The call still succeeds and hands out a
    // number, but MapChannel returns null for it.
    int property = -1;
    for (size_t i = 0; i < mChannels[slot].size(); ++i)
        if (mChannels[slot][i].mName == propertyPart)
        {
            property = int(i);
            break;
        }
    // Asking again for the same pair returns the number given before. References are only appended
    // until Clear, so numbers already handed out stay valid.
    for (size_t i = 0; i < mRefs.size(); ++i)
        if (mRefs[i].mObject == slot && mRefs[i].mProperty == property)
        {
            index = int(i);
            return true;
        }
    mRefs.push_back(ChannelRef{slot, property});
    index = int(mRefs.size() - 1);
    return true;
}

// Resolves a number from GetChannelIndex and makes its object current, also when the reference has
// no property and the result is null. The callers below count on mCurrent having moved to the
// channel's slot.
const OzmAlembicChannelInfo* OzmAlembicArchive::MapChannel(int channel)
{
    if (channel < 0 || size_t(channel) >= mRefs.size()) return nullptr;
    const ChannelRef& ref = mRefs[channel];
    mCurrent = ref.mObject;
    if (ref.mProperty < 0 || size_t(ref.mProperty) >= mChannels[ref.mObject].size()) return nullptr;
    return &mChannels[ref.mObject][ref.mProperty];
}

bool OzmAlembicArchive::GetChannelName(int channel, OzmString& name)
{
    // mCurrent is -1 until a GetChannelIndex call has found an object, so queries made before that
    // fail.
    if (mCurrent < 0) return false;
    const OzmAlembicChannelInfo* info = MapChannel(channel);
    if (!info) return false;
    name = info->mName.c_str();
    return true;
}

unsigned OzmAlembicArchive::GetChannelSampleCount(int channel)
{
    if (mCurrent < 0) return 0;
    const OzmAlembicChannelInfo* info = MapChannel(channel);
    if (!info) return 0;
    // MapChannel has just set mCurrent to the channel's slot, so this reader is the one whose
    // lists mProperty indexes. Reading mCurrent before that call could pair the channel with
    // another object's reader.
    const OzmAlembicSchemaReader& reader = *mSlots[mCurrent].mReader;
    const std::vector<int>& list = info->mArray ? reader.Arrays() : reader.Scalars();
    return mFile.Properties()[list[info->mProperty]].mSamples;
}

// Gives the range of the object that owns the channel, not of the single property. Both times are
// left untouched when the channel cannot be resolved.
void OzmAlembicArchive::GetAnimationRange(int channel, OzmTime& start, OzmTime& end)
{
    if (mCurrent < 0) return;
    if (!MapChannel(channel)) return;
    start = mSlots[mCurrent].mReader->GetStartTime();
    end = mSlots[mCurrent].mReader->GetEndTime();
}

unsigned OzmAlembicArchive::GetChannelCount() const
{
    // Counts the channels of the object last looked up, so the result changes with each query that
    // moves mCurrent.
    return mCurrent < 0 ? 0 : unsigned(mChannels[mCurrent].size());
}

// --- Import ------------------------------------------------------------------------------

bool OzmAlembicArchive::ImportDocument(OzmDocument* document)
{
    if (!document || !IsOpen()) return false;
    OzmScene* scene = document->GetClassId().Is(OzmScene::ClassId) ? static_cast<OzmScene*>(document) : nullptr;
    if (!scene) return false;
    mRoot = scene->GetRootNode();
    const OzmString stackName = OzmPathUtils::GetFileName(mFileName.Buffer(), true);
    mCache = OzmCache::Create(document, (stackName + "Cache").Buffer());
    // The cache is created before the nodes because deformers are connected to it while meshes are
    // made. CreateNode clears the flag at the first animated mesh; if none comes, the cache is
    // destroyed again after the node pass.
    mCacheUnused = true;
    if (mCache)
    {
        const OzmString folder = OzmPathUtils::GetFolderName(mFileName.Buffer()) + "/";
        const OzmString relative = OzmPathUtils::GetRelativeFilePath(folder.Buffer(), mFileName.Buffer());
        mCache->SetCacheFileName(relative.Buffer(), mFileName.Buffer());
        mCache->SetCacheFileFormat(OzmCache::EFileFormat(OzmCache::kAlembicFormat));
    }
    // Each slot counts twice, once for the material pass and once for the animation pass: 3 top
    // objects and 10 slots give 3 + 20 + 1 = 24.
    if (mProgress) mProgress->SetTotal(float(mFile.Top().mChildren.size() + 2 * mSlots.size() + 1));
    for (int child : mFile.Top().mChildren)
    {
        ImportObject(child, mRoot, document);
        if (mProgress) mProgress->Update(1.0f);
    }
    if (mCache && mCacheUnused)
    {
        mCache->Destroy();
        mCache = nullptr;
    }
    // An archive without objects spans 0..0.
    OzmTime start(OzmTime::kInfinite), end(OzmTime::kMinusInfinite);
    // Runs after the whole tree has been imported, since an object may name a material that comes
    // later in the archive.
    for (size_t i = 0; i < mSlots.size(); ++i)
    {
        // Materials and objects without samples report 0 for both times, so they pull 0 into the
        // span: a transform running from 1 s to 2 s beside a material gives 0 s to 2 s.
        const OzmTime s = mSlots[i].mReader->GetStartTime(), e = mSlots[i].mReader->GetEndTime();
        if (s < start) start = s;
        if (e > end) end = e;
        AssignMaterials(int(i));
        if (mProgress) mProgress->Update(1.0f);
    }
    if (mSlots.empty()) start = end = OzmTime(0);
    OzmAnimStack* stack = OzmAnimStack::Create(document, stackName.Buffer());
    OzmAnimLayer* layer = nullptr;
    if (stack)
    {
        stack->SetLocalTimeSpan(OzmTimeSpan(start, end));
        stack->SetReferenceTimeSpan(OzmTimeSpan(start, end));
        layer = OzmAnimLayer::Create(stack, "BaseLayer");
    }
    // A separate pass because the animation import takes the final span and the layer, which are
    // known only once all slots have been seen. The class check guards the cast to OzmNode.
    for (size_t i = 0; i < mSlots.size(); ++i)
    {
        OzmObject* imported = mSlots[i].mImported;
        if (imported && mSlots[i].mReader->Kind() == OzmAlembicSchemaReader::eXform &&
            imported->GetClassId().Is(OzmNode::ClassId))
            OzmAlembicTransformImporter::ImportAnimation(start, end, mFile, mSlots[i].mReader->Object(),
                                                         static_cast<OzmNode*>(imported), layer);
        if (mProgress) mProgress->Update(1.0f);
    }
    // These pointers serve only the import in progress; CreateNode reads mCache, so it must not
    // outlive this call and point into an earlier document.
    mCache = nullptr;
    mRoot = nullptr;
    return true;
}

// Creates the object, then its children below it. When the object gives no node, because it has no
// known schema, is a material or failed to convert, its children attach to the nearest node above
// instead, so the branch is not lost.
void OzmAlembicArchive::ImportObject(int object, OzmNode* parent, OzmDocument* document)
{
    const int slot = FindSlot(object);
    OzmObject* made = CreateNode(object, parent, document);
    if (slot >= 0 && made) mSlots[slot].mImported = made;
    OzmNode* childParent = parent;
    if (made && made->GetClassId().Is(OzmNode::ClassId)) childParent = static_cast<OzmNode*>(made);
    for (int child : mFile.Objects()[object].mChildren) ImportObject(child, childParent, document);
}

// Returns a material or a node, or null when the object has no slot or nothing could be made. Only
// polygon meshes get a geometry attribute; curves, subdivision surfaces and patches become nodes
// without one, which keeps their place in the hierarchy.
OzmObject* OzmAlembicArchive::CreateNode(int object, OzmNode* parent, OzmDocument* document)
{
    const int slot = FindSlot(object);
    if (slot < 0) return nullptr;
    const OzmAlembicSchemaReader& reader = *mSlots[slot].mReader;
    // Handled before the parent check because a material is made in the document and takes no
    // place in the node tree.
    if (reader.Kind() == OzmAlembicSchemaReader::eMaterial) return mMaterials.Convert(mFile, object, document);
    if (!parent) return nullptr;
    const OzmAbcObject& source = mFile.Objects()[object];
    OzmNode* node = OzmNode::Create(document, source.mName.c_str());
    if (!node) return nullptr;
    parent->AddChild(node);
    if (reader.Kind() == OzmAlembicSchemaReader::eXform)
        OzmAlembicTransformImporter::SetStaticTransform(node, mFile, object, 0.0);
    if (reader.Kind() != OzmAlembicSchemaReader::ePolyMesh) return node;
    OzmMesh* mesh = mMeshes.ConvertPolyMesh(mFile, object, document);
    if (!mesh) return node;
    node->SetNodeAttribute(mesh);
    if (!mCache || !reader.IsAnimated()) return node;
    // IsAnimated also counts the transforms above, so a mesh with constant properties under a
    // moving transform keeps the cache although addDeformer skips those properties.
    mCacheUnused = false;
    const auto& props = mFile.Properties();
    // Adds one deformer per animated property to the mesh. The argument is an index into the
    // file's property table, as the reader's lists hold it, not a channel number. Bounds
    // (".selfBnds") change along with the points and are left out.
    auto addDeformer = [&](int property) {
        const OzmAbcProperty& p = props[property];
        if (!Animated(p) || p.mName == ".selfBnds") return;
        OzmVertexCacheDeformer* deformer = OzmVertexCacheDeformer::Create(document, source.mName.c_str());
        if (!deformer) return;
        deformer->SetCache(mCache);
        const bool active = true;
        deformer->Active.Set(&active, eOzmBool);
        // Must match what GetChannelIndex takes apart: the object's full name, then the property
        // name in brackets, such as [P] for the points. The full name is needed because that is
        // the key of the name table.
        const OzmString channel((source.mFullName + "[" + p.mName + "]").c_str());
        deformer->Channel.Set(&channel, eOzmString);
        OzmVertexCacheDeformer::ECacheChannelType type = OzmVertexCacheDeformer::eUserDefined;
        if (p.mName == "P")
            type = OzmVertexCacheDeformer::ePositions;
        else if (p.mName == "N")
            type = OzmVertexCacheDeformer::eNormals;
        else if (p.mName == "U")
            type = OzmVertexCacheDeformer::eUVs;
        const int typeValue = int(type);
        deformer->Type.Set(&typeValue, eOzmEnum);
        mesh->AddDeformer(deformer);
    };
    for (int p : reader.Scalars()) addDeformer(p);
    for (int p : reader.Arrays()) addDeformer(p);
    return node;
}

// Reads the material name from the first sample of ".material.assign" and connects the material to
// the slot's node. Does nothing when the property is missing, the name matches no converted
// material, or the slot's import is not a node.
void OzmAlembicArchive::AssignMaterials(int slot)
{
    const int property = mSlots[slot].mReader->FindScalarProperty(".material.assign");
    if (property < 0) return;
    std::string name;
    if (!mFile.ReadScalarString(property, 0, name)) return;
    OzmSurfaceMaterial* material = mMaterials.Find(name);
    OzmObject* imported = mSlots[slot].mImported;
    if (!material || !imported || !imported->GetClassId().Is(OzmNode::ClassId)) return;
    OzmNode* node = static_cast<OzmNode*>(imported);
    node->AddMaterial(material);
    // The material is already on the node at this point; the rest concerns geometry only, so a
    // transform or an empty node stops here.
    OzmNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute || !attribute->GetClassId().Is(OzmGeometry::ClassId)) return;
    OzmGeometry* geometry = static_cast<OzmGeometry*>(attribute);
    OzmLayerElementMaterial* element = geometry->GetElementMaterial(0);
    if (!element) element = geometry->CreateElementMaterial();
    if (!element) return;
    // One index for the whole surface: with eAllSame a single entry covers every polygon, and the
    // 0 added below refers to the first material of the node.
    element->SetMappingMode(OzmLayerElement::eAllSame);
    element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    element->GetIndexArray().Add(0);
}
