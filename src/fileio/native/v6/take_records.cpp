// Version-6 "Takes": one take per animation stack, each holding the legacy
// channels of every object animated in the stack's first layer, with the
// take's time warps; read back into stacks, layers, curve nodes and curves.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/anim_utilities.h"
#include "animation/filter/anim_curve_filter.h"
#include "animation/filter/anim_curve_filter_scale.h"
#include "animation/legacy/anim_curve_accessor.h"
#include "animation/legacy/anim_curve_node_handle.h"
#include "animation/legacy/vf_curve_data_type.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/alloc.h"
#include "base/ozm_array.h"
#include "base/ptr_pair_set.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/curve_storage.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/thumbnail_records.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "objects/criteria.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
// End of the span a take falls back to when neither the scene nor the switcher has animation; that
// span starts at time 0.
constexpr OzmLongLong kOneSecond = 141120000;
constexpr const char* kRuler = "----------------------------------------------------";
// The order counts: WriteObjectChannels fills its three slots by this index, so the "Transform"
// group holds translation, rotation and scaling in that order.
const char* const kTransform[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};

// Exact, case-sensitive match. WriteObjectChannels uses it to keep the three grouped properties
// out of its second walk, where they would be written again.
bool IsTransform(const char* name)
{
    for (const char* transform : kTransform)
        if (std::strcmp(name, transform) == 0) return true;
    return false;
}

// Opens a "Take" with the fields the main section and the summary share.
void BeginTake(OzmIO& io, const OzmTakeInfo& take)
{
    // The field and the block opened here are still open on return: the caller adds its own
    // records, then ends first the block and then the field.
    io.BeginFieldWrite("Take");
    io.WriteValueString(take.mName.Buffer());
    io.BeginBlockWrite();
    io.WriteFieldString("FileName", OzmTakeFileName(take.mName.Buffer()).Buffer());
    io.WriteFieldTimeSpan("LocalTime", take.mLocalTimeSpan);
    io.WriteFieldTimeSpan("ReferenceTime", take.mReferenceTimeSpan);
    if (!take.mDescription.IsEmpty()) io.WriteFieldString("Comments", take.mDescription.Buffer());
}

// Null when the settings hold no switcher; callers test the result before using it.
OzmNode* SwitcherNode(const OzmScene& scene)
{
    const OzmCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    return switcher ? switcher->GetNode() : nullptr;
}

// While a file is read, the settings learn their switcher only after the
// takes: the model holding one, the last by name as they will take it.
OzmNode* FileSwitcherNode(OzmScene& scene)
{
    // A switcher the settings already know wins, and the scene is not searched.
    if (OzmNode* node = SwitcherNode(scene)) return node;
    OzmNode* found = nullptr;
    const int count = scene.GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmNode* node = OzmCast<OzmNode>(scene.GetSrcObject(i));
        const OzmNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        if (!attribute || !attribute->Is(OzmCameraSwitcher::ClassId) || node == scene.GetRootNode()) continue;
        // Names compare by strcmp, and >= lets the later of two equal names win: for nodes "A",
        // "C", "B", "C" in scene order, the result is the second "C".
        if (!found || std::strcmp(node->GetName(), found->GetName()) >= 0) found = node;
    }
    return found;
}

const OzmThumbnail* SceneThumbnail(const OzmScene& scene)
{
    const OzmDocumentInfo* info = scene.GetDocumentInfo();
    return info ? info->GetSceneThumbnail() : nullptr;
}

// WriteTakes takes such a span as unset and computes one instead. Both ends must be 0: a span from
// 0 to any later time stands as given.
bool IsZero(const OzmTimeSpan& span)
{
    return span.GetStart() == OzmTime(0) && span.GetStop() == OzmTime(0);
}

// A channel may have no curve, and a curve may have no keys; neither counts. Only the curve that
// GetCurve(c) gives is looked at for each channel.
bool HasKeys(const OzmAnimCurveNode& node)
{
    for (int c = 0; c < node.GetChannelsCount(); ++c)
    {
        OzmAnimCurve* curve = node.GetCurve(c);
        if (curve && curve->KeyGetCount() > 0) return true;
    }
    return false;
}

// Stores a curve node as its mirror would store itself (the root by its
// name or short name, a channel per leaf, each with its engine curve, and
// the layer type), read straight from the node: no tree is built. False,
// nothing written, when the node has no channel or too many.
bool StoreChannelDirect(OzmIOAnimFields& fields, OzmAnimCurveNode& node)
{
    // Size of the three arrays below and the limit passed to GetMirrorEngines; a count above it
    // means the node cannot be stored this way, and StoreChannel then goes through a handle.
    constexpr int kMost = 16;
    VFCurve* engines[kMost] = {};
    bool owned[kMost] = {};
    OzmString names[kMost];
    const int count = node.GetMirrorEngines(engines, owned, names, kMost);
    if (count < 1 || count > kMost)
    {
        // The count is no usable bound here, being below 1 or above 16, so the whole array is
        // scanned. Flags start out false, so slots that were not filled are passed over.
        for (int i = 0; i < kMost; ++i)
            if (owned[i]) delete engines[i];
        return false;
    }
    // Both names fall back to an empty string, so that neither strcmp nor the name written below
    // meets a null pointer.
    const VFCurveDataType* type = VFCurveDataTypeRegistry::Find(node.GetMirrorTypeName());
    const char* typeName = type && type->GetName() ? type->GetName() : "";
    const char* name = node.GetName() ? node.GetName() : "";
    // The type decides the short name, whatever the node itself is called. ReadChannels turns "T",
    // "R" and "S" back into the full property names inside a "Transform" group.
    if (std::strcmp(typeName, "Lcl Translation") == 0)
        name = "T";
    else if (std::strcmp(typeName, "Lcl Rotation") == 0)
        name = "R";
    else if (std::strcmp(typeName, "Lcl Scaling") == 0)
        name = "S";
    OzmIO& io = fields.IO();
    io.BeginFieldWrite("Channel");
    io.WriteValueString(name);
    io.BeginBlockWrite();
    // A single curve goes straight into the root's block; more than one get a nested "Channel"
    // apiece. Three curves give one outer channel with three inner ones, a single curve gives no
    // inner channel.
    if (count == 1)
        OzmNativeStoreCurve(*engines[0], fields, false, true, 4005);
    else
        for (int i = 0; i < count; ++i)
        {
            io.BeginFieldWrite("Channel");
            io.WriteValueString(names[i].Buffer());
            io.BeginBlockWrite();
            OzmNativeStoreCurve(*engines[i], fields, false, true, 4005);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
    if (node.GetTransformKind() != 0) io.WriteFieldInt("LayerType", node.GetTransformKind());
    io.EndBlockWrite();
    io.EndFieldWrite();
    // Engines flagged as owned were handed over to this function and can go only now that they are
    // stored; the others still belong to someone else.
    for (int i = 0; i < count; ++i)
        if (owned[i]) delete engines[i];
    return true;
}

// Stores one curve node as a "Channel", its first curve's time warp (when
// the take maps it) linked by id.
void StoreChannel(OzmIOAnimFields& fields, OzmAnimCurveNode* node, OzmTakeObjectMap* warps, OzmPtrPairSet& set)
{
    if (!node) return;
    // Stays null when the take maps no warp for this node, which opens the short way through
    // StoreChannelDirect below.
    VFCurveNode* warp = nullptr;
    if (warps && set.GetCount() > 0)
    {
        OzmAnimCurve* first = node->GetCurve(0);
        // The map runs from id to object, so the curve is searched by value to learn its id, and
        // the id then finds the legacy warp node in the set. If the curve is mapped under id 3,
        // the set's node under 3 becomes the warp. The search ends at the first match, even if the
        // set has no node for it.
        for (int i = 0; first && i < warps->mObjects.GetCount(); ++i)
        {
            void* key = nullptr;
            if (warps->mObjects.GetFromIndex(i, &key) != first) continue;
            warp = static_cast<VFCurveNode*>(set.Find(key));
            break;
        }
    }
    // The common node, without time warp or a mirror of its own, goes
    // without building the mirror.
    if (!warp && !node->PeekVFCurveNode() && OzmNativeCurveStorageInstalled() && StoreChannelDirect(fields, *node))
        return;
    OzmAnimCurveNodeHandle handle = OzmAnimCurveNodeHandle::FromCurveNode(node);
    if (handle.IsEmpty()) return;
    // The warp has to be on the node before Store runs, as the link is written along with the
    // channel.
    if (warp) handle.GetNode()->SetTimeWarp(warp);
    handle.Store(fields);
    handle.Release();
}
}  // namespace

// ---- Writing -------------------------------------------------------------------

// The properties a layer's curve nodes animate, by owner, from one pass over
// the layer's members: finding an object's channels then needs no look-up
// on every one of its properties.
struct OzmWriterOzm6Impl::LayerChannels
{
    // One pairing of a curve node with a property it drives. The pointers are borrowed from the
    // scene, so the table must not outlive the objects it was built from.
    struct Entry
    {
        const OzmObject* mOwner;
        OzmProperty mProperty;
        OzmAnimCurveNode* mCurveNode;
    };
    using Entries = std::vector<Entry, OzmHookAllocator<Entry>>;

    // Works in two passes. The first collects an entry per animated property of the layer and
    // sorts them by owner; the second walks the scene once and notes which members have entries.
    // Later look-ups need neither the layer nor the scene again.
    LayerChannels(const OzmAnimLayer& layer, const OzmScene& scene, const OzmObject* root)
    {
        const int count = layer.GetSrcObjectCount();
        for (int i = 0; i < count; ++i)
        {
            auto* member = OzmCast<OzmAnimCurveNode>(layer.GetSrcObject(i));
            if (!member) continue;
            const int targets = member->GetDstPropertyCount();
            // A curve node may drive several properties: one connected to two of them yields two
            // entries, possibly with different owners.
            for (int t = 0; t < targets; ++t)
            {
                const OzmProperty property = member->GetDstProperty(t);
                const OzmObject* owner = property.IsValid() && !property.IsRoot() ? property.GetOzmObject() : nullptr;
                if (owner) mEntries.push_back({owner, property, member});
            }
        }
        // Has, called in the scene walk below, and Of both use binary search, so the entries must
        // be sorted first and not be changed afterwards.
        std::sort(mEntries.begin(), mEntries.end(), Before);
        // With nothing animated there can be no candidates, and the walk over the scene is spared.
        if (mEntries.empty()) return;
        const int members = scene.GetSrcObjectCount();
        for (int i = 0; i < members; ++i)
        {
            OzmObject* object = scene.GetSrcObject(i);
            if (!object || object == root || !OzmIsSavable(object)) continue;
            OzmNodeAttribute* attribute = nullptr;
            if (OzmNode* node = OzmCast<OzmNode>(object)) attribute = node->GetNodeAttribute();
            // An object qualifies through its attribute alone, too. The attribute is kept even
            // when only the object has entries; whether there are keys is tested later, in
            // WriteTakeObjects.
            if (Has(*object) || (attribute && Has(*attribute))) mCandidates.push_back({object, attribute});
        }
    }
    // The owner's entries: a property may come twice (two curve nodes).
    std::pair<Entries::const_iterator, Entries::const_iterator> Of(const OzmObject& owner) const
    {
        // Before compares owners only, so the empty property and the null curve node of the probe
        // play no part in the search.
        return std::equal_range(mEntries.begin(), mEntries.end(), Entry{&owner, OzmProperty(), nullptr}, Before);
    }
    bool Has(const OzmObject& owner) const
    {
        return std::binary_search(mEntries.begin(), mEntries.end(), Entry{&owner, OzmProperty(), nullptr}, Before);
    }
    // The interval of top's subtree in the layer, as the node's own
    // GetAnimationInterval gives it for the stack's first layer: every curve
    // node of the layer on a property of a node or of its attribute.
    bool Interval(const OzmNode& top, OzmTimeSpan& interval) const
    {
        // The argument is overwritten, not extended. It starts inverted, with the start past the
        // stop, and stays so when no curve node contributes; WriteTakes recognises missing
        // animation by that.
        interval.Set(OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite));
        bool found = false;
        auto widen = [this, &interval, &found](const OzmObject& object) {
            const auto [first, last] = Of(object);
            for (auto entry = first; entry != last; ++entry)
                if (entry->mCurveNode->GetAnimationInterval(interval)) found = true;
        };
        // An explicit stack in place of recursion, so a deep hierarchy does not use up the call
        // stack.
        OzmArray<const OzmNode*> pending;
        pending.Add(&top);
        while (pending.GetCount() > 0)
        {
            const OzmNode* node = pending.RemoveLast();
            widen(*node);
            if (const OzmNodeAttribute* attribute = node->GetNodeAttribute()) widen(*attribute);
            // Children are pushed last to first, so that RemoveLast takes them in their own order.
            for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.Add(node->GetChild(i));
        }
        return found;
    }
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise; sort and binary search depend on it.
    static bool Before(const Entry& a, const Entry& b) { return std::less<const OzmObject*>()(a.mOwner, b.mOwner); }

    // Sorted by owner address, so the order can differ from run to run, and entries of one owner
    // come in no particular order. Nothing written may follow this order: records follow
    // mCandidates, channels follow the properties.
    Entries mEntries;
    // The savable members of the scene (but its root) that own an entry
    // or whose node attribute does, in the scene's order, with that
    // attribute: one walk over the scene for all the record kinds.
    struct Candidate
    {
        OzmObject* mObject;
        OzmNodeAttribute* mAttribute;
    };
    std::vector<Candidate, OzmHookAllocator<Candidate>> mCandidates;
};

// Some property of the object has a curve node in the layer (the one its
// look-up gives) with a key on some channel.
bool OzmWriterOzm6Impl::HasKeysInLayer(const OzmObject& object, OzmAnimLayer* layer) const
{
    // No table means a take without a layer, and so without keys.
    if (!mLayerChannels) return false;
    const auto [first, last] = mLayerChannels->Of(object);
    for (auto entry = first; entry != last; ++entry)
    {
        OzmProperty property = entry->mProperty;
        const OzmAnimCurveNode* node = property.GetCurveNode(layer, false);
        if (node && HasKeys(*node)) return true;
    }
    return false;
}

// Writes the object's channels into the block the caller has open: first the "Transform" group,
// then the rest. The layer must be the one mLayerChannels was built from, since the table decides
// whether there is anything to write. It is called for the switcher, for candidates and for their
// attributes.
void OzmWriterOzm6Impl::WriteObjectChannels(OzmObject& object, OzmAnimLayer* layer, OzmTakeObjectMap* warps)
{
    if (!mLayerChannels) return;
    const auto [first, last] = mLayerChannels->Of(object);
    if (first == last) return;
    OzmIOAnimFields fields(mIO, mStatus);
    OzmAnimCurveNode* transform[3] = {};
    // Keeps an empty "Transform" group out of the file: an object animated only in other
    // properties gets no group at all.
    bool any = false;
    for (int i = 0; i < 3; ++i)
    {
        OzmProperty property = object.FindProperty(kTransform[i]);
        transform[i] = property.IsValid() ? property.GetCurveNode(layer, false) : nullptr;
        any = any || transform[i];
    }
    if (any)
    {
        mIO.BeginFieldWrite("Channel");
        mIO.WriteValueString("Transform");
        mIO.BeginBlockWrite();
        for (OzmAnimCurveNode* node : transform)
            if (node) StoreChannel(fields, node, warps, mTimeWarps);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    // The other channels follow in property order: only an object animated
    // beyond its transform needs the walk.
    bool others = false;
    // With entries for "Lcl Rotation" and one further property this ends true; with transform
    // entries only it stays false, and the walk over the whole property tree is saved.
    for (auto entry = first; entry != last && !others; ++entry)
        others = !IsTransform(entry->mProperty.GetName().Buffer());
    if (!others) return;
    // The walk goes by property, not by entry, which gives a stable order and writes a property
    // once even if two curve nodes drive it.
    for (OzmProperty property = object.RootProperty.GetFirstDescendent(); property.IsValid();
         property = object.RootProperty.GetNextDescendent(property))
    {
        if (IsTransform(property.GetName().Buffer())) continue;
        if (OzmAnimCurveNode* node = property.GetCurveNode(layer, false)) StoreChannel(fields, node, warps, mTimeWarps);
    }
}

// Ends the life of the current take's warp nodes. Safe to repeat: once the set is empty, the loop
// has nothing to do.
void OzmWriterOzm6Impl::ReleaseTimeWarps()
{
    // The shared pointer refers to mTimeWarps, so it is taken back before the nodes in that set
    // go.
    OzmIOAnimFields::SetTimeWarpSet(nullptr);
    for (int i = 0; i < mTimeWarps.GetCount(); ++i)
    {
        OzmAnimCurveNodeHandle handle(static_cast<VFCurveNode*>(mTimeWarps.GetFromIndex(i)));
        handle.Release();
    }
    mTimeWarps.Clear();
}

// Besides writing the "TimeWarps" block, this fills mTimeWarps, which StoreChannel consults for
// the channels that follow. It must therefore run before any channel of the take, and the nodes
// stay alive until ReleaseTimeWarps.
void OzmWriterOzm6Impl::WriteTimeWarps(OzmTakeObjectMap* warps)
{
    // Comes before the early return, so that a take without warps does not inherit those of the
    // take before it.
    ReleaseTimeWarps();
    if (!warps || warps->mObjects.GetCount() == 0) return;
    OzmIOAnimFields fields(mIO, mStatus);
    mIO.BeginFieldWrite("TimeWarps");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    for (int i = 0; i < warps->mObjects.GetCount(); ++i)
    {
        void* key = nullptr;
        auto* object = static_cast<OzmObject*>(warps->mObjects.GetFromIndex(i, &key));
        // The fallback name carries the position in the map: the third entry gets "TimeWarp2".
        // Skipped entries count as well.
        OzmString fallback("TimeWarp");
        fallback += OzmString(i);
        OzmAnimCurveNodeHandle channel = OzmAnimCurveNodeHandle::CreateTimeWarp(object, fallback.Buffer());
        // A warp that cannot be made gets no "TW" record and no place in the set, so channels
        // mapped to it are stored without a link.
        if (channel.IsEmpty()) continue;
        // Stored under the name the reader gives the curve it makes.
        if (VFCurveNodeNameRecord* names = channel.GetNode()->GetNameRecord()) names->mName = names->mUserName;
        mIO.BeginFieldWrite("TW");
        // The key is a number held as a pointer, and must fit an int. ReadTimeWarps turns it back
        // the same way: key 3 is written as 3 and read as the pointer value 3.
        mIO.WriteValueInt(int(reinterpret_cast<intptr_t>(key)));
        mIO.BeginBlockWrite();
        channel.Store(fields);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
        // The node is deliberately not released here: the set keeps it for the channels of this
        // take, and ReleaseTimeWarps gives it back.
        mTimeWarps.Add(key, channel.GetNode());
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    // Shared by all field objects, and pointing at a member of this writer: it has to be withdrawn
    // by ReleaseTimeWarps before the writer goes.
    OzmIOAnimFields::SetTimeWarpSet(&mTimeWarps);
}

// Writes a record for each candidate of the class that has a key in the layer, going by the
// candidate list instead of the scene. An invalid class id or a take without a layer writes
// nothing.
void OzmWriterOzm6Impl::WriteTakeObjects(const char* recordName, const OzmClassId& classId, OzmAnimLayer* layer,
                                         OzmTakeObjectMap* warps)
{
    if (!classId.IsValid() || !layer || !mLayerChannels) return;
    for (const LayerChannels::Candidate& candidate : mLayerChannels->mCandidates)
    {
        OzmObject* object = candidate.mObject;
        OzmNodeAttribute* attribute = candidate.mAttribute;
        if (!object->Is(classId)) continue;
        // Tested before the record opens, so no record comes out empty. A single key on the object
        // or its attribute is enough, and then all their curve nodes in the layer are written,
        // with or without keys.
        if (!HasKeysInLayer(*object, layer) && !(attribute && HasKeysInLayer(*attribute, layer))) continue;
        mIO.BeginFieldWrite(recordName);
        mIO.WriteValueString(object->GetNameWithNameSpacePrefix().Buffer());
        mIO.BeginBlockWrite();
        mIO.WriteFieldDouble("Version", 1.1);
        WriteObjectChannels(*object, layer, warps);
        // The attribute's channels share the record of its object, without a mark of their own;
        // that is why ReadChannels tries the attribute when the object lacks a property.
        if (attribute) WriteObjectChannels(*attribute, layer, warps);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
}

// Writes the "Takes" section stack by stack and keeps a copy of each take it wrote, so
// WriteSummaryTakes has to come later. Per take the order is fixed: channel table, time spans,
// head, time warps, then the channels, which rely on both the table and the warps.
bool OzmWriterOzm6Impl::WriteTakes(OzmScene& scene)
{
    // Drops the copies of an earlier run, which the summary would otherwise list again.
    ClearWrittenTakes();
    TitledRuler("Takes and animation section", true);
    mIO.BeginFieldWrite("Takes");
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Current", scene.ActiveAnimStackName.Get().Buffer());
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const int stackCount = scene.GetSrcObjectCount(stacks);
    for (int s = 0; s < stackCount; ++s)
    {
        auto* stack = static_cast<OzmAnimStack*>(scene.GetSrcObject(stacks, s));
        if (!stack || std::strcmp(stack->GetName(), "Default") == 0) continue;
        OzmTakeInfo take;
        // Information stored in the scene takes precedence over the stack's own. It is copied, so
        // changes to the copy reach the scene only where they are written back below.
        if (const OzmTakeInfo* stored = scene.GetTakeInfo(stack->GetName()))
            take = *stored;
        else
        {
            // A stack without take information describes its take itself.
            take.mName = stack->GetName();
            take.mDescription = stack->Description.Get();
            take.mLocalTimeSpan = stack->GetLocalTimeSpan();
            take.mReferenceTimeSpan = stack->GetReferenceTimeSpan();
        }
        // A take that is not selected is left out of the summary as well, since its copy is never
        // added.
        if (!take.mSelect) continue;
        // A stack without a layer is a take without channels.
        OzmAnimLayer* layer = stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
        // Lives for one pass of the loop, while mLayerChannels points into it; hence the reset at
        // the end of the pass.
        std::optional<LayerChannels> channels;
        if (layer) channels.emplace(*layer, *mScene, mRootNode);
        mLayerChannels = channels ? &*channels : nullptr;
        // One unset span is enough to compute, but only unset ones are replaced: with a local span
        // of 0 to 0 and a reference span of 0 to 10, the reference span stays.
        if (IsZero(take.mLocalTimeSpan) || IsZero(take.mReferenceTimeSpan))
        {
            // The animation of the scene in the stack's first layer.
            OzmTimeSpan computed{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
            if (OzmNode* root = scene.GetRootNode(); root && channels) channels->Interval(*root, computed);
            // Needs a span of its own: Interval resets what it is given, so passing the first one
            // would lose the result found under the root.
            OzmTimeSpan switcher{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
            if (OzmNode* node = SwitcherNode(scene); node && channels && channels->Interval(*node, switcher))
                computed.UnionAssignment(switcher);
            // Still inverted means that neither search found animation, and the take gets the
            // default length.
            if (computed.GetStart() > computed.GetStop()) computed = OzmTimeSpan(OzmTime(0), OzmTime(kOneSecond));
            if (IsZero(take.mLocalTimeSpan)) take.mLocalTimeSpan = computed;
            if (IsZero(take.mReferenceTimeSpan)) take.mReferenceTimeSpan = computed;
            // The computed spans go back to the scene's record, if it has one, so that scene and
            // file agree. A take described by its stack alone is not added to the scene.
            if (OzmTakeInfo* stored = scene.GetTakeInfo(stack->GetName()))
            {
                stored->mLocalTimeSpan = take.mLocalTimeSpan;
                stored->mReferenceTimeSpan = take.mReferenceTimeSpan;
            }
        }
        // Copied only after the spans are settled, so the summary repeats the same times. The
        // array owns the copy until ClearWrittenTakes.
        mWrittenTakes.Add(new OzmTakeInfo(take));
        BeginTake(mIO, take);
        OzmTakeObjectMap* warps = scene.FindTakeObjectMap(stack->GetName());
        // Has to precede the channels, which look their warps up in the set this fills.
        WriteTimeWarps(warps);
        OzmVersion6Records::WriteEmbeddedThumbnail(*this, SceneThumbnail(scene));
        mIO.WriteComment("");
        mIO.WriteComment("Models animation");
        mIO.WriteComment(kRuler);
        // The switcher's channels sit in the take's block itself (its model
        // record follows as any other's).
        if (OzmNode* switcher = SwitcherNode(scene); switcher && layer) WriteObjectChannels(*switcher, layer, warps);
        WriteTakeObjects("Model", OzmNode::ClassId, layer, warps);
        mIO.WriteComment("");
        mIO.WriteComment("Generic nodes animation");
        mIO.WriteComment(kRuler);
        WriteTakeObjects("GenericNode", mManager.FindClass("OzmGenericNode"), layer, warps);
        mIO.WriteComment("");
        mIO.WriteComment("Textures animation");
        mIO.WriteComment(kRuler);
        WriteTakeObjects("Texture", mManager.FindClass("OzmTexture"), layer, warps);
        mIO.WriteComment("");
        mIO.WriteComment("Materials animation");
        mIO.WriteComment(kRuler);
        mIO.WriteComment("");
        WriteTakeObjects("Material", mManager.FindClass("OzmSurfaceMaterial"), layer, warps);
        mIO.WriteComment("");
        mIO.WriteComment("Constraints animation");
        mIO.WriteComment(kRuler);
        WriteTakeObjects("Constraint", mManager.FindClass("OzmConstraint"), layer, warps);
        // The warps belong to this take only; they go once its last channel is stored.
        ReleaseTimeWarps();
        // The table is destroyed at the end of this pass, and the pointer must not outlast it.
        mLayerChannels = nullptr;
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    return true;
}

// The array holds bare pointers that it owns, so the takes are deleted one by one before it is
// emptied.
void OzmWriterOzm6Impl::ClearWrittenTakes()
{
    for (int i = 0; i < mWrittenTakes.GetCount(); ++i) delete mWrittenTakes.GetAt(i);
    mWrittenTakes.Clear();
}

// Repeats the head of the takes that WriteTakes wrote, with a thumbnail but without warps or
// channels. It works from the kept copies: before WriteTakes has run there are none, and nothing
// is written.
void OzmWriterOzm6Impl::WriteSummaryTakes(const OzmThumbnail* thumbnail)
{
    for (int i = 0; i < mWrittenTakes.GetCount(); ++i)
    {
        const OzmTakeInfo& take = *mWrittenTakes.GetAt(i);
        BeginTake(mIO, take);
        OzmVersion6Records::WriteEmbeddedThumbnail(*this, thumbnail);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
}

// ---- Reading -------------------------------------------------------------------

namespace {
// Record words of a take's block, in the order they are read.
const char* const kTakeRecords[] = {"Model",      "Shader",        "Renderer",   "Texture",    "Material",
                                    "Constraint", "Video",         "Device",     "Instrument", "Set",
                                    "Story Take", "GenericObject", "GenericNode"};
// The most channels a curve node has (a matrix).
constexpr int kMaxChannels = 16;

// Takes the legacy node's curves out of its tree, so that the tree can go
// without them: n curves, from the node itself for one, else its children.
int DetachCurves(OzmAnimCurveNodeHandle& handle, int channels, VFCurve** slots)
{
    // Takes the smaller of children and channels, except that a one-channel node counts 1 even
    // without children. Four children on three channels give 3, two children on three channels
    // give 2, no child on one channel gives 1.
    int n = handle.GetChildCount();
    if (channels == 1 || channels < n) n = channels;
    // The caller's slots have this size, so the count may not exceed it.
    if (n > kMaxChannels) n = kMaxChannels;
    for (int i = 0; i < n; ++i)
    {
        // Index -1 is the node's own curve. It is used only for a single curve and only if
        // present; otherwise a single curve is looked for in child 0.
        const int index = n == 1 && handle.GetCurve(-1) ? -1 : i;
        slots[i] = handle.GetCurve(index);
        // Clearing the place moves ownership to the slots: the tree no longer holds the curve when
        // it is released, and the caller must hand it on or delete it.
        handle.SetCurve(nullptr, index);
    }
    return n;
}
}  // namespace

// Moves the curves of a legacy tree into the scene's curve node. The order is strict: detach the
// curves, look up the warp while the handle is still there, release the handle, and only then
// connect the warp and the curves. The handle is used up afterwards.
void OzmReaderOzm6Impl::TransferLegacyCurves(OzmAnimCurveNodeHandle& handle, OzmAnimCurveNode& node)
{
    VFCurve* slots[kMaxChannels] = {};
    const int n = DetachCurves(handle, node.GetChannelsCount(), slots);
    for (int i = 0; i < n; ++i) node.DisownMirrorCurve(i);
    // The time warp the channel names joins the curve node as a source.
    OzmObject* warpObject = nullptr;
    // Two maps share their ids: mTimeWarps leads from id to legacy node, mTakeObjects from id to
    // scene curve. The node found in the first gives the id, and the id gives the curve to
    // connect. This reads the handle, so it must come before Release.
    if (VFCurveNode* warp = handle.GetTimeWarp().GetNode(); warp && mTakeObjects)
        for (int i = 0; i < mTimeWarps.GetCount() && !warpObject; ++i)
        {
            void* key = nullptr;
            if (mTimeWarps.GetFromIndex(i, &key) == warp)
                warpObject = static_cast<OzmObject*>(mTakeObjects->mObjects.Find(key));
        }
    // The tree goes back to its curve node before any curve connects: a
    // connection change drops it.
    handle.Release();
    if (warpObject) node.ConnectSrcObject(warpObject);
    // The channels walked once, beside the curves.
    OzmProperty channel = node.GetChannel(0);
    // Index and channel advance together in the loop head, so that the early continues below keep
    // them in step. Once the siblings run out the channel stays invalid.
    for (int i = 0; i < n; ++i, channel = channel.IsValid() ? channel.GetSibling() : channel)
    {
        VFCurve* legacy = slots[i];
        if (!legacy) continue;
        OzmAnimCurveAccessor engine(legacy);
        // Done for channels without keys too, so that a constant value survives although no curve
        // is made for it.
        OzmAnimCurve* curve = node.SetChannelValueAndGetCurve(i, channel, double(engine.GetValue()));
        // The value just set says all there is about a channel without keys; a curve is made only
        // where there is something to animate.
        if (!curve && engine.KeyGetCount() == 0)
        {
            delete legacy;
            continue;
        }
        // Remembered because a curve made here takes the engine by another route than one that was
        // there before.
        const bool made = !curve;
        if (made) curve = node.CreateOwnCurve(i, channel);
        if (!curve)
        {
            delete legacy;
            continue;
        }
        // The engine curve itself moves in: keys are not copied. A curve
        // made here drives only this node, whose mirror is gone: no mirror
        // holds its engine.
        if (made)
            static_cast<OzmAnimCurveVFCurve*>(curve)->AdoptVFCurve(legacy);
        else
            OzmAnimCurveAccessor(curve).SetVFCurve(legacy);
    }
}

// Reads the content of one open "Channel" into the property's curve node on the stack's base
// layer, and the legacy node's further layers into the stack's other layers, unless they are
// merged. The stack must have a base layer, which ReadTake sees to; the caller ends the field.
void OzmReaderOzm6Impl::ReadChannel(OzmIO& io, OzmProperty& property, OzmAnimStack& stack)
{
    // A property nothing connects to has no curve node to look for.
    OzmAnimLayer* base = stack.GetLayer(0);
    OzmAnimCurveNode* node = OzmAnimCurveNode::HasSourceConnections(property) ? property.GetCurveNode(base, true)
                                                                              : property.CreateCurveNode(base);
    if (!node || node->GetChannelsCount() < 1) return;
    OzmIOAnimFields fields(io, mStatus);
    OzmAnimCurveNodeHandle handle = OzmAnimCurveNodeHandle::FromCurveNode(node);
    // A channel whose content cannot be read gives up the handle and leaves the curves as they
    // are; the take goes on with the next channel.
    if (!handle.RetrieveContent(fields))
    {
        handle.Release();
        return;
    }
    // Merging bakes the further layers, through the time warp, into the
    // base curves while the legacy tree still holds them; neither is kept
    // apart afterwards (that would count them twice).
    const bool merged = mOptions.mMergeLayersAndTimeWarps && OzmAnimUtilities::BakeImportedLayers(handle.GetNode());
    if (merged) handle.GetNode()->SetTimeWarp(nullptr);
    // Otherwise the legacy node's further layers go each into the stack's
    // layer of its index, made when missing; taken out before the tree goes back.
    struct Layer
    {
        OzmAnimCurveNodeHandle mHandle;
        int mIndex;
    };
    Layer layers[8];
    int layerCount = 0;
    // Layer 0 is the handle itself, so counting starts at 1. The first empty layer ends the
    // search, which leaves the indices without gaps: two further layers are stored as 1 and 2. At
    // most eight are taken.
    for (int n = 1; !merged && layerCount < 8; ++n)
    {
        OzmAnimCurveNodeHandle layer = handle.GetLayer(n);
        if (layer.IsEmpty()) break;
        layers[layerCount++] = {layer, n};
    }
    VFCurve* layerSlots[8][kMaxChannels] = {};
    int layerCurves[8] = {};
    // After this the layer handles are not used again: TransferLegacyCurves releases the tree they
    // came from, and only the slots and indices are needed later.
    for (int l = 0; l < layerCount; ++l)
        layerCurves[l] = DetachCurves(layers[l].mHandle, node->GetChannelsCount(), layerSlots[l]);
    TransferLegacyCurves(handle, *node);
    // Works on the curve node, so it has to wait until the baked curves have moved there.
    if (merged) OzmAnimUtilities::ReduceImportedKeys(node);
    for (int l = 0; l < layerCount; ++l)
    {
        // As the indices rise from 1 without a gap, missing layers are made in order: a stack with
        // only its base layer gets "Layer1", then "Layer2".
        OzmAnimLayer* target = stack.GetLayer(layers[l].mIndex);
        if (!target && mScene)
        {
            OzmString name("Layer");
            name += OzmString(layers[l].mIndex);
            target = OzmAnimLayer::Create(mScene, name.Buffer());
            if (target) stack.AddMember(target);
        }
        // Null when the layer could not be made; its curves are then deleted below instead of
        // leaking.
        OzmAnimCurveNode* layered = target ? property.GetCurveNode(target, true) : nullptr;
        for (int i = 0; i < layerCurves[l]; ++i)
        {
            VFCurve* legacy = layerSlots[l][i];
            if (!legacy) continue;
            OzmAnimCurve* curve = layered && i < layered->GetChannelsCount() ? layered->GetCurve(i) : nullptr;
            // A curve is made only for a legacy curve with keys. Unlike on the base layer, the
            // value of a curve without keys is not carried over.
            if (!curve && layered && i < layered->GetChannelsCount() && OzmAnimCurveAccessor(legacy).KeyGetCount() > 0)
                curve = layered->CreateCurve(layered->GetName(), i);
            // Each detached curve ends in one of two ways: it moves into a scene curve, or it is
            // deleted here.
            if (curve)
                OzmAnimCurveAccessor(curve).SetVFCurve(legacy);
            else
                delete legacy;
        }
    }
}

// Reads the "Channel" fields of the block that is open, one after the other. It calls itself once
// for a "Transform" group, with inTransform set, which switches on the short names.
void OzmReaderOzm6Impl::ReadChannels(OzmIO& io, OzmObject& object, OzmAnimStack& stack, bool inTransform)
{
    while (io.BeginFieldRead("Channel"))
    {
        // A channel without a value gets an empty name; its field is still ended as usual.
        const OzmString name(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
        // Groups do not nest: a "Transform" inside one is a property name.
        if (!inTransform && name == "Transform")
        {
            if (io.BeginBlockRead())
            {
                ReadChannels(io, object, stack, true);
                io.EndBlockRead();
            }
            io.EndFieldRead();
            continue;
        }
        const char* propertyName = name.Buffer();
        // The letters are short names only inside the group: "T" there means "Lcl Translation",
        // while outside it is looked up as a property called "T".
        if (inTransform && name == "T")
            propertyName = "Lcl Translation";
        else if (inTransform && name == "R")
            propertyName = "Lcl Rotation";
        else if (inTransform && name == "S")
            propertyName = "Lcl Scaling";
        // The object goes first and the node's attribute second, because the writer puts the
        // channels of both into one record. If both have a property of that name, the object's is
        // used.
        OzmProperty property = object.FindProperty(propertyName);
        if (!property.IsValid())
            if (OzmNode* node = OzmCast<OzmNode>(&object); node && node->GetNodeAttribute())
                property = node->GetNodeAttribute()->FindProperty(propertyName);
        // The channel of an unknown property is passed over; ending its field moves on to the
        // next.
        if (property.IsValid()) ReadChannel(io, property, stack);
        io.EndFieldRead();
    }
}

void OzmReaderOzm6Impl::ReadLayerNames(OzmIO& io, OzmTakeInfo& take)
{
    if (!io.BeginFieldRead("LayerNames")) return;
    if (io.BeginBlockRead())
    {
        io.ReadFieldInt("Version", 100);
        while (io.BeginFieldRead("LN"))
        {
            // Values are asked for before they are read: a missing id becomes 0, a missing name an
            // empty string, and the layer is still added.
            const int id = io.GetRemainingValueCount() > 0 ? io.ReadValueInt() : 0;
            const OzmString name(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
            take.AddLayerInfo(name.Buffer(), id);
            io.EndFieldRead();
        }
        take.mCurrentLayer = io.ReadFieldInt("CurrentLayer", -1);
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

// The same order as in the writer: the shared pointer first, then the nodes. The engine curves are
// not affected, as ReadTimeWarps has moved them into scene curves.
void OzmReaderOzm6Impl::ReleaseTimeWarps()
{
    OzmIOAnimFields::SetTimeWarpSet(nullptr);
    for (int i = 0; i < mTimeWarps.GetCount(); ++i)
    {
        OzmAnimCurveNodeHandle handle(static_cast<VFCurveNode*>(mTimeWarps.GetFromIndex(i)));
        handle.Release();
    }
    mTimeWarps.Clear();
}

// Fills two maps under the same ids: mTimeWarps with the legacy nodes that channels link to,
// mTakeObjects with the scene curves made from them. TransferLegacyCurves needs both to connect a
// warp.
void OzmReaderOzm6Impl::ReadTimeWarps(OzmIO& io, OzmScene& scene)
{
    if (!io.BeginFieldRead("TimeWarps")) return;
    if (io.BeginBlockRead())
    {
        io.ReadFieldInt("Version", 100);
        OzmIOAnimFields fields(io, mStatus);
        while (io.BeginFieldRead("TW"))
        {
            const int id = io.GetRemainingValueCount() > 0 ? io.ReadValueInt() : 0;
            if (io.BeginBlockRead())
            {
                OzmAnimCurveNodeHandle channel = OzmAnimCurveNodeHandle::Retrieve(fields);
                void* key = reinterpret_cast<void*>(intptr_t(id));
                VFCurve* engine = channel.GetCurve(-1);
                OzmAnimCurve* curve = nullptr;
                // No curve is made without an engine curve or for an id already in the set, so the
                // first of two "TW" records with id 3 stays and the second is released.
                if (engine && !mTimeWarps.Find(key)) curve = OzmAnimCurve::Create(&scene, channel.GetUserName());
                if (curve)
                {
                    // The node stays alive in the set although its curve leaves it: channels read
                    // later refer to the node.
                    mTimeWarps.Add(key, channel.GetNode());
                    OzmAnimCurveAccessor(curve).SetVFCurve(engine);
                    // The engine now belongs to the scene curve; left in the node as well, it
                    // would be held twice when the warps are released.
                    channel.SetCurve(nullptr, -1);
                    if (mTakeObjects) mTakeObjects->mObjects.Add(key, curve);
                }
                else
                    channel.Release();
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

// Reads a take's block from the given io, which may be the main file or the take's own. Time warps
// come before the records, since channels refer to them, and the object map comes before the time
// warps, which enter their curves in it.
bool OzmReaderOzm6Impl::ReadTakeContent(OzmIO& io, OzmScene& scene, OzmAnimStack& stack, OzmTakeInfo& take)
{
    ReadLayerNames(io, take);
    mTakeObjects = scene.CreateTakeObjectMap(take.mImportName.Buffer());
    ReleaseTimeWarps();
    ReadTimeWarps(io, scene);
    OzmIOAnimFields::SetTimeWarpSet(&mTimeWarps);
    // The first take that carries one gives a scene without its thumbnail.
    if (OzmDocumentInfo* info = scene.GetDocumentInfo(); info && !info->GetSceneThumbnail())
        info->SetSceneThumbnail(OzmVersion6Records::ReadEmbeddedThumbnail(*this, io));
    // Found before the records are read, so that the loop can notice whether one of them is the
    // switcher's.
    OzmNode* switcher = FileSwitcherNode(scene);
    bool switcherRecord = false;
    for (const char* word : kTakeRecords)
        while (io.BeginFieldRead(word))
        {
            const OzmString name(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
            OzmObject* object = FindRecord(name.Buffer());
            const bool qualified = name.Find("Constraint::") >= 0 || name.Find("GenericNode::") >= 0 ||
                                   name.Find("Texture::") >= 0 || name.Find("Material::") >= 0;
            // Without one of these prefixes a name may stand only for a node: if "Cube" leads to
            // another kind of object, the record is ignored. With a prefix, an object of any class
            // is accepted.
            if (object && !qualified && !object->Is(OzmNode::ClassId)) object = nullptr;
            // Once set it stays set, even if the record turns out to have no block; the channels
            // in the take's block are then not read for the switcher.
            switcherRecord = switcherRecord || (object && object == switcher);
            // A record whose object is unknown is passed over, but its field must still be ended
            // for the next one to be found.
            if (object && io.BeginBlockRead())
            {
                // Layers are merged, when asked, channel by channel.
                ReadChannels(io, *object, stack, false);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
    // A file may keep the switcher's channels only in the take's block.
    if (switcher && !switcherRecord) ReadChannels(io, *switcher, stack, false);
    // Only now, as the channels read just above may link to the warps too.
    ReleaseTimeWarps();
    mTakeObjects = nullptr;
    return true;
}

// Moves a take in time once its curves are in the scene. A relative offset is the shift itself; an
// absolute one names the time at which the animation is to start.
void OzmReaderOzm6Impl::ApplyTakeImportOffset(OzmScene& scene, OzmAnimStack& stack, OzmTakeInfo& take)
{
    OzmTime shift = take.mImportOffset;
    if (take.mImportOffsetType == OzmTakeInfo::eAbsolute)
    {
        // Without animation there is no start to move from: nothing moves.
        OzmTimeSpan interval{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
        OzmNode* root = scene.GetRootNode();
        if (!root || !root->GetAnimationInterval(interval, &stack, 0)) return;
        // With an offset of 10 and animation starting at 4 the shift is 6, and the animation then
        // starts at 10.
        shift = take.mImportOffset - interval.GetStart();
    }
    if (shift == OzmTime(0)) return;
    OzmAnimCurveFilterTSS filter;
    filter.SetShift(shift);
    const int count = scene.GetSrcObjectCount();
    // Goes through the scene's nodes, not the root's subtree, so nodes outside the hierarchy are
    // shifted as well.
    for (int i = 0; i < count; ++i)
        if (OzmObject* node = scene.GetSrcObject(i); node && node->Is(OzmNode::ClassId)) filter.Apply(node, &stack);
    // The stack's span moves by the same amount as the keys, so both still match.
    const OzmTimeSpan span = stack.GetLocalTimeSpan();
    stack.SetLocalTimeSpan(OzmTimeSpan(span.GetStart() + shift, span.GetStop() + shift));
    // The take stored in the scene afterwards resets the stack: it moves too.
    take.mLocalTimeSpan = stack.GetLocalTimeSpan();
}

// Prepares the stack and picks where the take's content comes from. False when the stack or its
// base layer cannot be made, or when the take's file does not open and the main file cannot stand
// in for it.
bool OzmReaderOzm6Impl::ReadTake(OzmScene& scene, OzmTakeInfo& take)
{
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    // A stack of that name already in the scene is reset and reused rather than doubled.
    auto* stack = static_cast<OzmAnimStack*>(scene.FindSrcObject(stacks, take.mName.Buffer()));
    if (!stack) stack = OzmAnimStack::Create(&scene, take.mName.Buffer());
    if (!stack) return false;
    stack->Reset(take);
    // ReadChannel asks for layer 0 without checking it, so there must be a layer before any
    // content is read.
    if (stack->GetLayerCount() == 0)
    {
        OzmAnimLayer* layer = OzmAnimLayer::Create(&scene, "Base Layer");
        if (!layer) return false;
        stack->AddMember(layer);
    }
    bool read = false;
    // Three cases: a take file that opens is read in place of the block; if it does not, the block
    // itself is read for version 2000 or later, and otherwise there is only a warning. Without a
    // "FileName" the block is read directly.
    if (mIO.BeginFieldRead("FileName"))
    {
        const OzmString stored(mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueString() : "");
        mIO.EndFieldRead();
        // Must stay in scope while its content is read, as the io used there is the file's own.
        OzmTakeFile file;
        if (file.Open(mIO, stored.Buffer(), OzmTakeFileFolder::eFileFolder))
            read = ReadTakeContent(*file.IO(), scene, *stack, take);
        else if (mIO.IsVersion2000OrLater())
            read = ReadTakeContent(mIO, scene, *stack, take);
        else
        {
            OzmString text("Unable to open the take file '");
            text += stored;
            text += "'";
            mStatus.AddWarning(text.Buffer());
        }
    }
    else
        read = ReadTakeContent(mIO, scene, *stack, take);
    // The shift works on keys already in the scene, so it comes after reading, and is left out
    // when nothing was read.
    if (read) ApplyTakeImportOffset(scene, *stack, take);
    return read;
}

// Reads the takes of the file that are listed and selected in the given array. A take that fails
// makes the result false but does not stop the others; a file without a "Takes" section counts as
// success.
bool OzmReaderOzm6Impl::ReadTakes(OzmScene& scene, OzmArray<OzmTakeInfo*>& takes, const OzmString& current)
{
    bool result = true;
    if (mIO.BeginFieldRead("Takes"))
    {
        if (mIO.BeginBlockRead())
        {
            while (mIO.BeginFieldRead("Take"))
            {
                const OzmString name(mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueString() : "");
                OzmTakeInfo* take = nullptr;
                // A take without a name matches nothing, and with equal names in the list the
                // first one wins.
                for (int i = 0; i < takes.GetCount() && !take && !name.IsEmpty(); ++i)
                    if (takes.GetAt(i)->mName == name) take = takes.GetAt(i);
                // The block is opened last in the condition, so that a skipped take leaves no
                // block open to be ended.
                if (take && take->mSelect && mIO.BeginBlockRead())
                {
                    // The take is stored after reading because ReadTake may have moved its local
                    // span.
                    if (ReadTake(scene, *take))
                        scene.SetTakeInfo(*take);
                    else
                        result = false;
                    mIO.EndBlockRead();
                }
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    // The active stack changes only if the scene has a take of that name; otherwise the name
    // already set remains.
    if (scene.GetTakeInfo(current.Buffer())) scene.ActiveAnimStackName.Set(&current, eOzmString);
    return result;
}
