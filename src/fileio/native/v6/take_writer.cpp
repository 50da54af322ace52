// Writing the version-6 "Takes": per take its time warps, the scene
// thumbnail and the legacy channels of every object the stack's first layer
// animates, by record kind.

#include "fileio/native/v6/take_records.h"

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
using OzmVersion6Records::SwitcherNode;

// Stop of the span, starting at 0, that WriteTakes falls back on when a take has a zero span and
// no curve node gives an interval.
constexpr OzmLongLong kOneSecond = 141120000;
constexpr const char* kRuler = "----------------------------------------------------";
// The order matters: WriteObjectChannels fills its three slots by it, so the channels inside the
// "Transform" block follow it. IsTransform reads the same table, which keeps a property stored in
// that block from being stored again by the property walk.
const char* const kTransform[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};

bool IsTransform(const char* name)
{
    for (const char* transform : kTransform)
        if (std::strcmp(name, transform) == 0) return true;
    return false;
}

// Opens a "Take" with the fields the main section and the summary share.
void BeginTake(OzmIO& io, const OzmTakeInfo& take)
{
    // The field and its block stay open on return. The caller adds its own content and then closes
    // them with EndBlockWrite and EndFieldWrite, in that order.
    io.BeginFieldWrite("Take");
    io.WriteValueString(take.mName.Buffer());
    io.BeginBlockWrite();
    io.WriteFieldString("FileName", OzmTakeFileName(take.mName.Buffer()).Buffer());
    io.WriteFieldTimeSpan("LocalTime", take.mLocalTimeSpan);
    io.WriteFieldTimeSpan("ReferenceTime", take.mReferenceTimeSpan);
    if (!take.mDescription.IsEmpty()) io.WriteFieldString("Comments", take.mDescription.Buffer());
}

const OzmThumbnail* SceneThumbnail(const OzmScene& scene)
{
    const OzmDocumentInfo* info = scene.GetDocumentInfo();
    return info ? info->GetSceneThumbnail() : nullptr;
}

// Zero at both ends is how a take says that it has no span, and WriteTakes then computes one. A
// span from 0 to 10 is not zero and is kept as it stands.
bool IsZero(const OzmTimeSpan& span)
{
    return span.GetStart() == OzmTime(0) && span.GetStop() == OzmTime(0);
}

// A single key on one channel is enough. Channels without a curve are passed over, and a node
// whose curves are all empty counts as having no keys.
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
    // Size of the fixed arrays below. A node with 17 channels is refused here and goes through the
    // handle in StoreChannel instead.
    constexpr int kMost = 16;
    VFCurve* engines[kMost] = {};
    bool owned[kMost] = {};
    OzmString names[kMost];
    const int count = node.GetMirrorEngines(engines, owned, names, kMost);
    // The engines flagged in owned belong to this function on both ways out. The clean-up walks
    // the whole array and not up to count, because count is out of range here and can't serve as a
    // bound.
    if (count < 1 || count > kMost)
    {
        for (int i = 0; i < kMost; ++i)
            if (owned[i]) delete engines[i];
        return false;
    }
    const VFCurveDataType* type = VFCurveDataTypeRegistry::Find(node.GetMirrorTypeName());
    const char* typeName = type && type->GetName() ? type->GetName() : "";
    const char* name = node.GetName() ? node.GetName() : "";
    // The three transform types are stored as T, R and S whatever the node is called. Other types
    // keep the node's own name, or an empty one when it has none.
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
    // A single curve goes straight into the outer block. With three, the outer "Channel" holds
    // three nested "Channel" blocks, named from names[0] to names[2], with one curve in each.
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
    // Kind 0 is expressed by leaving the field out.
    if (node.GetTransformKind() != 0) io.WriteFieldInt("LayerType", node.GetTransformKind());
    io.EndBlockWrite();
    io.EndFieldWrite();
    // The owned engines can go only now, since the curves above were stored from them.
    for (int i = 0; i < count; ++i)
        if (owned[i]) delete engines[i];
    return true;
}

// Stores one curve node as a "Channel", its first curve's time warp (when
// the take maps it) linked by id.
void StoreChannel(OzmIOAnimFields& fields, OzmAnimCurveNode* node, OzmTakeObjectMap* warps, OzmPtrPairSet& set)
{
    if (!node) return;
    VFCurveNode* warp = nullptr;
    // The link takes two look-ups: the map leads from the node's first curve to an id, and the set
    // from that id to the legacy node WriteTimeWarps made. With curve A under id 7 in the map and
    // node W under 7 in the set, a node whose channel 0 is A gets W. The curves of its other
    // channels are not looked at.
    if (warps && set.GetCount() > 0)
    {
        OzmAnimCurve* first = node->GetCurve(0);
        // Without a first curve the loop does not run and the node has no warp. The search ends at
        // the first entry for the curve, even when the set has no channel under that id.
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
    // This is also reached when StoreChannelDirect has refused the node. It had written nothing by
    // then, so the channel does not appear twice.
    OzmAnimCurveNodeHandle handle = OzmAnimCurveNodeHandle::FromCurveNode(node);
    if (handle.IsEmpty()) return;
    // The warp has to be attached before Store, which writes the node as it is at that moment.
    if (warp) handle.GetNode()->SetTimeWarp(warp);
    handle.Store(fields);
    handle.Release();
}

// The properties a layer's curve nodes animate, by owner, from one pass over
// the layer's members: finding an object's channels then needs no look-up
// on every one of its properties.
struct LayerChannels
{
    // One link from a curve node to a property: a curve node that drives two properties gives two
    // entries. The pointers are borrowed, so the entries hold only while the layer and its objects
    // stay as they were.
    struct Entry
    {
        const OzmObject* mOwner;
        OzmProperty mProperty;
        OzmAnimCurveNode* mCurveNode;
    };
    using Entries = std::vector<Entry, OzmHookAllocator<Entry>>;

    // Takes a snapshot of the layer's connections; later changes to them are not seen. WriteTakes
    // therefore builds a new one for each stack it writes.
    LayerChannels(const OzmAnimLayer& layer, const OzmScene& scene, const OzmObject* root)
    {
        const int count = layer.GetSrcObjectCount();
        for (int i = 0; i < count; ++i)
        {
            auto* member = OzmCast<OzmAnimCurveNode>(layer.GetSrcObject(i));
            if (!member) continue;
            const int targets = member->GetDstPropertyCount();
            for (int t = 0; t < targets; ++t)
            {
                const OzmProperty property = member->GetDstProperty(t);
                // A target that is invalid or a root property gets no owner and so no entry.
                const OzmObject* owner = property.IsValid() && !property.IsRoot() ? property.GetOzmObject() : nullptr;
                if (owner) mEntries.push_back({owner, property, member});
            }
        }
        // The sort must come before the scene walk below, because Has is a binary search over the
        // entries.
        std::sort(mEntries.begin(), mEntries.end(), Before);
        if (mEntries.empty()) return;
        const int members = scene.GetSrcObjectCount();
        for (int i = 0; i < members; ++i)
        {
            OzmObject* object = scene.GetSrcObject(i);
            // The root is kept out of the candidates but not out of the entries, so its curves
            // still count in Interval although it gets no record.
            if (!object || object == root || !OzmIsSavable(object)) continue;
            OzmNodeAttribute* attribute = nullptr;
            if (OzmNode* node = OzmCast<OzmNode>(object)) attribute = node->GetNodeAttribute();
            // An object without an entry of its own still qualifies through its node attribute.
            // The attribute is kept in either case, so that WriteTakeObjects can put the channels
            // of both into one record.
            if (Has(*object) || (attribute && Has(*attribute))) mCandidates.push_back({object, attribute});
        }
    }
    // The owner's entries: a property may come twice (two curve nodes).
    std::pair<Entries::const_iterator, Entries::const_iterator> Of(const OzmObject& owner) const
    {
        // The probe carries just an owner, as Before compares nothing else. An owner without
        // entries gives two equal iterators, that is, an empty range.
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
        // Start above stop marks the interval as empty, ready to be widened. When nothing is found
        // it stays inverted, which WriteTakes recognises by comparing the two ends.
        interval.Set(OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite));
        bool found = false;
        auto widen = [this, &interval, &found](const OzmObject& object) {
            const auto [first, last] = Of(object);
            for (auto entry = first; entry != last; ++entry)
                if (entry->mCurveNode->GetAnimationInterval(interval)) found = true;
        };
        OzmArray<const OzmNode*> pending;
        pending.Add(&top);
        // An explicit stack replaces recursion, so a deep hierarchy does not use up the call
        // stack. Children are pushed last to first: for A and B, B goes on before A, and A is
        // taken off first.
        while (pending.GetCount() > 0)
        {
            const OzmNode* node = pending.RemoveLast();
            widen(*node);
            if (const OzmNodeAttribute* attribute = node->GetNodeAttribute()) widen(*attribute);
            for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.Add(node->GetChild(i));
        }
        return found;
    }
    // std::less orders pointers to unrelated objects, which the built-in comparison does not
    // promise. The resulting order follows addresses and serves look-ups only; the order of the
    // records comes from mCandidates.
    static bool Before(const Entry& a, const Entry& b) { return std::less<const OzmObject*>()(a.mOwner, b.mOwner); }

    Entries mEntries;
    // The savable members of the scene (but its root) that own an entry
    // or whose node attribute does, in the scene's order, with that
    // attribute: one walk over the scene for all the record kinds.
    struct Candidate
    {
        OzmObject* mObject;
        // Null when the object is not a node or has no attribute. It may be set although the
        // attribute owns no entry.
        OzmNodeAttribute* mAttribute;
    };
    std::vector<Candidate, OzmHookAllocator<Candidate>> mCandidates;
};

// One "Takes" section being written: the time-warp channels of the take
// being written by id, and the channels of its first layer.
class TakeWriter
{
public:
    // The writing is kept by reference and must outlive this object.
    explicit TakeWriter(const OzmVersion6Records::TakeWriting& writing)
        : mIO(writing.mIO), mStatus(writing.mStatus), mWriting(writing)
    {}
    // WriteTakes releases the warps after each take; this covers leaving it early. The codec holds
    // a pointer to mTimeWarps, which must not survive the member.
    ~TakeWriter() { OzmVersion6Records::ReleaseTimeWarps(mTimeWarps); }
    // A copy would hold the same legacy nodes and release them a second time.
    TakeWriter(const TakeWriter&) = delete;
    TakeWriter& operator=(const TakeWriter&) = delete;

    void WriteTakes(OzmScene& scene, OzmArray<OzmTakeInfo*>& written);

private:
    void WriteTimeWarps(OzmTakeObjectMap* warps);
    void WriteTakeObjects(const char* recordName, const OzmClassId& classId, OzmAnimLayer* layer,
                          OzmTakeObjectMap* warps);
    void WriteObjectChannels(OzmObject& object, OzmAnimLayer* layer, OzmTakeObjectMap* warps);
    bool HasKeysInLayer(const OzmObject& object, OzmAnimLayer* layer) const;

    OzmIO& mIO;
    OzmStatus& mStatus;
    const OzmVersion6Records::TakeWriting& mWriting;
    OzmPtrPairSet mTimeWarps{8};
    // Points into a local of the stack loop in WriteTakes. Null outside a take and for a stack
    // without a layer, and the methods that use it then write nothing.
    const LayerChannels* mLayerChannels = nullptr;
};
}  // namespace

// Some property of the object has a curve node in the layer (the one its
// look-up gives) with a key on some channel.
bool TakeWriter::HasKeysInLayer(const OzmObject& object, OzmAnimLayer* layer) const
{
    if (!mLayerChannels) return false;
    const auto [first, last] = mLayerChannels->Of(object);
    for (auto entry = first; entry != last; ++entry)
    {
        OzmProperty property = entry->mProperty;
        // The look-up is asked again rather than using the entry's own curve node. A property with
        // two curve nodes in the layer has two entries, and the keys must be on the node that
        // WriteObjectChannels will store.
        const OzmAnimCurveNode* node = property.GetCurveNode(layer, false);
        if (node && HasKeys(*node)) return true;
    }
    return false;
}

// Writes into whatever block is open: the record of a node, with its attribute's channels after
// its own, or the take itself for the camera switcher. Keys are not checked here, so a curve node
// without keys is stored too.
void TakeWriter::WriteObjectChannels(OzmObject& object, OzmAnimLayer* layer, OzmTakeObjectMap* warps)
{
    if (!mLayerChannels) return;
    const auto [first, last] = mLayerChannels->Of(object);
    // An object the layer does not animate costs one search and no property look-ups.
    if (first == last) return;
    OzmIOAnimFields fields(mIO, mStatus);
    OzmAnimCurveNode* transform[3] = {};
    bool any = false;
    for (int i = 0; i < 3; ++i)
    {
        OzmProperty property = object.FindProperty(kTransform[i]);
        transform[i] = property.IsValid() ? property.GetCurveNode(layer, false) : nullptr;
        any = any || transform[i];
    }
    // The block appears when at least one of the three has a curve node, and the missing ones are
    // left out. An object with only its rotation animated gets a "Transform" holding just "R".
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
    // Stops at the first property outside the transform. Entries for "Lcl Translation" alone end
    // the method here; one more for another property starts the walk below.
    for (auto entry = first; entry != last && !others; ++entry)
        others = !IsTransform(entry->mProperty.GetName().Buffer());
    if (!others) return;
    // Walking the object's properties, not its entries, gives a stable order, since entries of one
    // owner are not sorted among themselves. It also stores a property once even if it has two
    // entries.
    for (OzmProperty property = object.RootProperty.GetFirstDescendent(); property.IsValid();
         property = object.RootProperty.GetNextDescendent(property))
    {
        if (IsTransform(property.GetName().Buffer())) continue;
        if (OzmAnimCurveNode* node = property.GetCurveNode(layer, false)) StoreChannel(fields, node, warps, mTimeWarps);
    }
}

// Has to run before any channel of the take is stored: StoreChannel finds the warps in the set
// filled here. The channels of the previous take are released first, so ids of two takes never
// mix.
void TakeWriter::WriteTimeWarps(OzmTakeObjectMap* warps)
{
    OzmVersion6Records::ReleaseTimeWarps(mTimeWarps);
    // Leaving here is complete as it is: the release above has already taken the set away from the
    // codec.
    if (!warps || warps->mObjects.GetCount() == 0) return;
    OzmIOAnimFields fields(mIO, mStatus);
    mIO.BeginFieldWrite("TimeWarps");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    for (int i = 0; i < warps->mObjects.GetCount(); ++i)
    {
        void* key = nullptr;
        auto* object = static_cast<OzmObject*>(warps->mObjects.GetFromIndex(i, &key));
        // The fallback name counts positions in the map, skipped entries included, so the third
        // entry falls back on "TimeWarp2".
        OzmString fallback("TimeWarp");
        fallback += OzmString(i);
        OzmAnimCurveNodeHandle channel = OzmAnimCurveNodeHandle::CreateTimeWarp(object, fallback.Buffer());
        // An entry that gives no channel has no "TW" record and no place in the set, so the curve
        // nodes it would warp are stored without a warp.
        if (channel.IsEmpty()) continue;
        // Stored under the name the reader gives the curve it makes.
        if (VFCurveNodeNameRecord* names = channel.GetNode()->GetNameRecord()) names->mName = names->mUserName;
        mIO.BeginFieldWrite("TW");
        mIO.WriteValueInt(int(reinterpret_cast<intptr_t>(key)));
        mIO.BeginBlockWrite();
        channel.Store(fields);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
        // The node is not released here. StoreChannel attaches it to the take's curve nodes later,
        // and ReleaseTimeWarps lets go of it once they are stored.
        mTimeWarps.Add(key, channel.GetNode());
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    // The codec gets the address of the member, not a copy, so the pointer has to be withdrawn
    // again by ReleaseTimeWarps.
    OzmIOAnimFields::SetTimeWarpSet(&mTimeWarps);
}

void TakeWriter::WriteTakeObjects(const char* recordName, const OzmClassId& classId, OzmAnimLayer* layer,
                                  OzmTakeObjectMap* warps)
{
    // An invalid class id writes no record, which leaves that kind's section with just its
    // heading.
    if (!classId.IsValid() || !layer || !mLayerChannels) return;
    for (const LayerChannels::Candidate& candidate : mLayerChannels->mCandidates)
    {
        OzmObject* object = candidate.mObject;
        OzmNodeAttribute* attribute = candidate.mAttribute;
        if (!object->Is(classId)) continue;
        // A key on the object or on its attribute is needed to open a record. Curve nodes without
        // keys don't earn one, but they are stored along with the others once it is open.
        if (!HasKeysInLayer(*object, layer) && !(attribute && HasKeysInLayer(*attribute, layer))) continue;
        mIO.BeginFieldWrite(recordName);
        mIO.WriteValueString(object->GetNameWithNameSpacePrefix().Buffer());
        mIO.BeginBlockWrite();
        mIO.WriteFieldDouble("Version", 1.1);
        WriteObjectChannels(*object, layer, warps);
        // The attribute has no record of its own here: its channels share the block and the name
        // of the node.
        if (attribute) WriteObjectChannels(*attribute, layer, warps);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
}

void TakeWriter::WriteTakes(OzmScene& scene, OzmArray<OzmTakeInfo*>& written)
{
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
        // A copy, so the spans computed below reach the scene's own take information only through
        // the explicit write-back.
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
        // An unselected take is neither written nor added to written, so the summary does not list
        // it either.
        if (!take.mSelect) continue;
        // A stack without a layer is a take without channels.
        OzmAnimLayer* layer = stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
        // Lives for one pass of the loop. mLayerChannels points into it and is cleared before the
        // pass ends.
        std::optional<LayerChannels> channels;
        if (layer) channels.emplace(*layer, scene, mWriting.mRoot);
        mLayerChannels = channels ? &*channels : nullptr;
        // One missing span is enough to compute the interval, but each is replaced on its own: a
        // local span of 0 to 0 beside a reference span of 0 to 50 changes the local one only.
        if (IsZero(take.mLocalTimeSpan) || IsZero(take.mReferenceTimeSpan))
        {
            // The animation of the scene in the stack's first layer.
            OzmTimeSpan computed{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
            if (OzmNode* root = scene.GetRootNode(); root && channels) channels->Interval(*root, computed);
            OzmTimeSpan switcher{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
            // The switcher's interval is joined only when one was found, so the inverted infinite
            // span never enters the union.
            if (OzmNode* node = SwitcherNode(scene); node && channels && channels->Interval(*node, switcher))
                computed.UnionAssignment(switcher);
            // Still inverted means that no interval was found, or that there is no layer at all.
            if (computed.GetStart() > computed.GetStop()) computed = OzmTimeSpan(OzmTime(0), OzmTime(kOneSecond));
            if (IsZero(take.mLocalTimeSpan)) take.mLocalTimeSpan = computed;
            if (IsZero(take.mReferenceTimeSpan)) take.mReferenceTimeSpan = computed;
            // The computed spans go back to the scene, so writing changes its take information.
            // For a stack without any, they stay in the local copy.
            if (OzmTakeInfo* stored = scene.GetTakeInfo(stack->GetName()))
            {
                stored->mLocalTimeSpan = take.mLocalTimeSpan;
                stored->mReferenceTimeSpan = take.mReferenceTimeSpan;
            }
        }
        // Copied after the spans are settled, so that the header summary shows the same ones as
        // this section.
        written.Add(new OzmTakeInfo(take));
        BeginTake(mIO, take);
        OzmTakeObjectMap* warps = scene.FindTakeObjectMap(stack->GetName());
        WriteTimeWarps(warps);
        // Called with null as well, when the scene has no document information or no thumbnail.
        mWriting.mWriteThumbnail(SceneThumbnail(scene));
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
        WriteTakeObjects("GenericNode", mWriting.mManager.FindClass("OzmGenericNode"), layer, warps);
        mIO.WriteComment("");
        mIO.WriteComment("Textures animation");
        mIO.WriteComment(kRuler);
        WriteTakeObjects("Texture", mWriting.mManager.FindClass("OzmTexture"), layer, warps);
        mIO.WriteComment("");
        mIO.WriteComment("Materials animation");
        mIO.WriteComment(kRuler);
        mIO.WriteComment("");
        WriteTakeObjects("Material", mWriting.mManager.FindClass("OzmSurfaceMaterial"), layer, warps);
        mIO.WriteComment("");
        mIO.WriteComment("Constraints animation");
        mIO.WriteComment(kRuler);
        WriteTakeObjects("Constraint", mWriting.mManager.FindClass("OzmConstraint"), layer, warps);
        // The last channel is stored by now. The warps must be released before the next take,
        // which has ids of its own.
        OzmVersion6Records::ReleaseTimeWarps(mTimeWarps);
        mLayerChannels = nullptr;
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

OzmNode* OzmVersion6Records::SwitcherNode(const OzmScene& scene)
{
    // There may be no switcher, or one without a node; both give null, and callers test for it.
    const OzmCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    return switcher ? switcher->GetNode() : nullptr;
}

void OzmVersion6Records::ReleaseTimeWarps(OzmPtrPairSet& warps)
{
    // The codec loses the set first, so it never looks into one whose nodes are being released.
    // Calling this on an empty set is harmless and still clears the codec's pointer.
    OzmIOAnimFields::SetTimeWarpSet(nullptr);
    for (int i = 0; i < warps.GetCount(); ++i)
    {
        OzmAnimCurveNodeHandle handle(static_cast<VFCurveNode*>(warps.GetFromIndex(i)));
        handle.Release();
    }
    warps.Clear();
}

void OzmVersion6Records::WriteTakes(const TakeWriting& writing, OzmScene& scene, OzmArray<OzmTakeInfo*>& written)
{
    TakeWriter(writing).WriteTakes(scene, written);
}

void OzmVersion6Records::WriteSummaryTakes(OzmIO& io, const OzmArray<OzmTakeInfo*>& written,
                                           const std::function<void()>& writeThumbnail)
{
    for (int i = 0; i < written.GetCount(); ++i)
    {
        // Same opening fields as in the main section, but no warps or channels: the block is
        // closed right after the thumbnail.
        BeginTake(io, *written.GetAt(i));
        writeThumbnail();
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}
