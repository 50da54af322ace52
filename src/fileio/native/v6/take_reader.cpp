// Reading the version-6 "Takes" back into stacks, layers, curve nodes and
// curves: per selected take its layer names, time warps, the scene
// thumbnail and the channels of every object its records name.

#include "fileio/native/v6/take_records.h"

#include <cstdint>
#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/anim_utilities.h"
#include "animation/filter/anim_curve_filter.h"
#include "animation/filter/anim_curve_filter_scale.h"
#include "animation/legacy/anim_curve_accessor.h"
#include "animation/legacy/anim_curve_node_handle.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/ozm_array.h"
#include "base/ptr_pair_set.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/take_infos.h"
#include "objects/criteria.h"
#include "objects/document_info.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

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
    int n = handle.GetChildCount();
    if (channels == 1 || channels < n) n = channels;
    if (n > kMaxChannels) n = kMaxChannels;
    for (int i = 0; i < n; ++i)
    {
        const int index = n == 1 && handle.GetCurve(-1) ? -1 : i;
        slots[i] = handle.GetCurve(index);
        handle.SetCurve(nullptr, index);
    }
    return n;
}

// While a file is read, the settings learn their switcher only after the
// takes: the model holding one, the last by name as they will take it.
OzmNode* FileSwitcherNode(OzmScene& scene)
{
    if (OzmNode* node = OzmVersion6Records::SwitcherNode(scene)) return node;
    OzmNode* found = nullptr;
    const int count = scene.GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmNode* node = OzmCast<OzmNode>(scene.GetSrcObject(i));
        const OzmNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        if (!attribute || !attribute->Is(OzmCameraSwitcher::ClassId) || node == scene.GetRootNode()) continue;
        if (!found || std::strcmp(node->GetName(), found->GetName()) >= 0) found = node;
    }
    return found;
}

// The "Takes" section being read into one scene: the time-warp channels of
// the take being read by id, and its object map.
class TakeReader
{
public:
    TakeReader(const OzmVersion6Records::TakeReading& reading, OzmScene& scene)
        : mIO(reading.mIO), mStatus(reading.mStatus), mReading(reading), mScene(scene)
    {}
    ~TakeReader() { OzmVersion6Records::ReleaseTimeWarps(mTimeWarps); }
    TakeReader(const TakeReader&) = delete;
    TakeReader& operator=(const TakeReader&) = delete;

    bool ReadTakes(OzmArray<OzmTakeInfo*>& takes, const OzmString& current);

private:
    bool ReadTake(OzmTakeInfo& take);
    bool ReadTakeContent(OzmIO& io, OzmAnimStack& stack, OzmTakeInfo& take);
    static void ReadLayerNames(OzmIO& io, OzmTakeInfo& take);
    void ReadTimeWarps(OzmIO& io);
    void ReadChannels(OzmIO& io, OzmObject& object, OzmAnimStack& stack, bool inTransform);
    void ReadChannel(OzmIO& io, OzmProperty& property, OzmAnimStack& stack);
    // The curves of a legacy tree read from the file move into the curve
    // node's channels; the tree then goes back to the node.
    void TransferLegacyCurves(OzmAnimCurveNodeHandle& handle, OzmAnimCurveNode& node);
    void ApplyTakeImportOffset(OzmAnimStack& stack, OzmTakeInfo& take);

    OzmIO& mIO;
    OzmStatus& mStatus;
    const OzmVersion6Records::TakeReading& mReading;
    OzmScene& mScene;
    OzmPtrPairSet mTimeWarps{8};
    OzmTakeObjectMap* mTakeObjects = nullptr;
};
}  // namespace

void TakeReader::TransferLegacyCurves(OzmAnimCurveNodeHandle& handle, OzmAnimCurveNode& node)
{
    VFCurve* slots[kMaxChannels] = {};
    const int n = DetachCurves(handle, node.GetChannelsCount(), slots);
    for (int i = 0; i < n; ++i) node.DisownMirrorCurve(i);
    // The time warp the channel names joins the curve node as a source.
    OzmObject* warpObject = nullptr;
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
    for (int i = 0; i < n; ++i, channel = channel.IsValid() ? channel.GetSibling() : channel)
    {
        VFCurve* legacy = slots[i];
        if (!legacy) continue;
        OzmAnimCurveAccessor engine(legacy);
        OzmAnimCurve* curve = node.SetChannelValueAndGetCurve(i, channel, double(engine.GetValue()));
        if (!curve && engine.KeyGetCount() == 0)
        {
            delete legacy;
            continue;
        }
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

void TakeReader::ReadChannel(OzmIO& io, OzmProperty& property, OzmAnimStack& stack)
{
    // A property nothing connects to has no curve node to look for.
    OzmAnimLayer* base = stack.GetLayer(0);
    OzmAnimCurveNode* node = OzmAnimCurveNode::HasSourceConnections(property) ? property.GetCurveNode(base, true)
                                                                              : property.CreateCurveNode(base);
    if (!node || node->GetChannelsCount() < 1) return;
    OzmIOAnimFields fields(io, mStatus);
    OzmAnimCurveNodeHandle handle = OzmAnimCurveNodeHandle::FromCurveNode(node);
    if (!handle.RetrieveContent(fields))
    {
        handle.Release();
        return;
    }
    // Merging bakes the further layers, through the time warp, into the
    // base curves while the legacy tree still holds them; neither is kept
    // apart afterwards (that would count them twice).
    const bool merged = mReading.mMergeLayersAndTimeWarps && OzmAnimUtilities::BakeImportedLayers(handle.GetNode());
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
    for (int n = 1; !merged && layerCount < 8; ++n)
    {
        OzmAnimCurveNodeHandle layer = handle.GetLayer(n);
        if (layer.IsEmpty()) break;
        layers[layerCount++] = {layer, n};
    }
    VFCurve* layerSlots[8][kMaxChannels] = {};
    int layerCurves[8] = {};
    for (int l = 0; l < layerCount; ++l)
        layerCurves[l] = DetachCurves(layers[l].mHandle, node->GetChannelsCount(), layerSlots[l]);
    TransferLegacyCurves(handle, *node);
    if (merged) OzmAnimUtilities::ReduceImportedKeys(node);
    for (int l = 0; l < layerCount; ++l)
    {
        OzmAnimLayer* target = stack.GetLayer(layers[l].mIndex);
        if (!target)
        {
            OzmString name("Layer");
            name += OzmString(layers[l].mIndex);
            target = OzmAnimLayer::Create(&mScene, name.Buffer());
            if (target) stack.AddMember(target);
        }
        OzmAnimCurveNode* layered = target ? property.GetCurveNode(target, true) : nullptr;
        for (int i = 0; i < layerCurves[l]; ++i)
        {
            VFCurve* legacy = layerSlots[l][i];
            if (!legacy) continue;
            OzmAnimCurve* curve = layered && i < layered->GetChannelsCount() ? layered->GetCurve(i) : nullptr;
            if (!curve && layered && i < layered->GetChannelsCount() && OzmAnimCurveAccessor(legacy).KeyGetCount() > 0)
                curve = layered->CreateCurve(layered->GetName(), i);
            if (curve)
                OzmAnimCurveAccessor(curve).SetVFCurve(legacy);
            else
                delete legacy;
        }
    }
}

void TakeReader::ReadChannels(OzmIO& io, OzmObject& object, OzmAnimStack& stack, bool inTransform)
{
    while (io.BeginFieldRead("Channel"))
    {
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
        if (inTransform && name == "T")
            propertyName = "Lcl Translation";
        else if (inTransform && name == "R")
            propertyName = "Lcl Rotation";
        else if (inTransform && name == "S")
            propertyName = "Lcl Scaling";
        OzmProperty property = object.FindProperty(propertyName);
        if (!property.IsValid())
            if (OzmNode* node = OzmCast<OzmNode>(&object); node && node->GetNodeAttribute())
                property = node->GetNodeAttribute()->FindProperty(propertyName);
        if (property.IsValid()) ReadChannel(io, property, stack);
        io.EndFieldRead();
    }
}

void TakeReader::ReadLayerNames(OzmIO& io, OzmTakeInfo& take)
{
    if (!io.BeginFieldRead("LayerNames")) return;
    if (io.BeginBlockRead())
    {
        io.ReadFieldInt("Version", 100);
        while (io.BeginFieldRead("LN"))
        {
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

void TakeReader::ReadTimeWarps(OzmIO& io)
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
                if (engine && !mTimeWarps.Find(key)) curve = OzmAnimCurve::Create(&mScene, channel.GetUserName());
                if (curve)
                {
                    mTimeWarps.Add(key, channel.GetNode());
                    OzmAnimCurveAccessor(curve).SetVFCurve(engine);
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

bool TakeReader::ReadTakeContent(OzmIO& io, OzmAnimStack& stack, OzmTakeInfo& take)
{
    ReadLayerNames(io, take);
    mTakeObjects = mScene.CreateTakeObjectMap(take.mImportName.Buffer());
    OzmVersion6Records::ReleaseTimeWarps(mTimeWarps);
    ReadTimeWarps(io);
    OzmIOAnimFields::SetTimeWarpSet(&mTimeWarps);
    // The first take that carries one gives a scene without its thumbnail.
    if (OzmDocumentInfo* info = mScene.GetDocumentInfo(); info && !info->GetSceneThumbnail())
        info->SetSceneThumbnail(mReading.mReadThumbnail(io));
    OzmNode* switcher = FileSwitcherNode(mScene);
    bool switcherRecord = false;
    for (const char* word : kTakeRecords)
        while (io.BeginFieldRead(word))
        {
            const OzmString name(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
            OzmObject* object = mReading.mFindRecord(name.Buffer());
            const bool qualified = name.Find("Constraint::") >= 0 || name.Find("GenericNode::") >= 0 ||
                                   name.Find("Texture::") >= 0 || name.Find("Material::") >= 0;
            if (object && !qualified && !object->Is(OzmNode::ClassId)) object = nullptr;
            switcherRecord = switcherRecord || (object && object == switcher);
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
    OzmVersion6Records::ReleaseTimeWarps(mTimeWarps);
    mTakeObjects = nullptr;
    return true;
}

void TakeReader::ApplyTakeImportOffset(OzmAnimStack& stack, OzmTakeInfo& take)
{
    OzmTime shift = take.mImportOffset;
    if (take.mImportOffsetType == OzmTakeInfo::eAbsolute)
    {
        // Without animation there is no start to move from: nothing moves.
        OzmTimeSpan interval{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
        OzmNode* root = mScene.GetRootNode();
        if (!root || !root->GetAnimationInterval(interval, &stack, 0)) return;
        shift = take.mImportOffset - interval.GetStart();
    }
    if (shift == OzmTime(0)) return;
    OzmAnimCurveFilterTSS filter;
    filter.SetShift(shift);
    const int count = mScene.GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
        if (OzmObject* node = mScene.GetSrcObject(i); node && node->Is(OzmNode::ClassId)) filter.Apply(node, &stack);
    const OzmTimeSpan span = stack.GetLocalTimeSpan();
    stack.SetLocalTimeSpan(OzmTimeSpan(span.GetStart() + shift, span.GetStop() + shift));
    // The take stored in the scene afterwards resets the stack: it moves too.
    take.mLocalTimeSpan = stack.GetLocalTimeSpan();
}

bool TakeReader::ReadTake(OzmTakeInfo& take)
{
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    auto* stack = static_cast<OzmAnimStack*>(mScene.FindSrcObject(stacks, take.mName.Buffer()));
    if (!stack) stack = OzmAnimStack::Create(&mScene, take.mName.Buffer());
    if (!stack) return false;
    stack->Reset(take);
    if (stack->GetLayerCount() == 0)
    {
        OzmAnimLayer* layer = OzmAnimLayer::Create(&mScene, "Base Layer");
        if (!layer) return false;
        stack->AddMember(layer);
    }
    bool read = false;
    if (mIO.BeginFieldRead("FileName"))
    {
        const OzmString stored(mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueString() : "");
        mIO.EndFieldRead();
        OzmTakeFile file;
        if (file.Open(mIO, stored.Buffer(), OzmTakeFileFolder::eFileFolder))
            read = ReadTakeContent(*file.IO(), *stack, take);
        else if (mIO.IsVersion2000OrLater())
            read = ReadTakeContent(mIO, *stack, take);
        else
        {
            OzmString text("Unable to open the take file '");
            text += stored;
            text += "'";
            mStatus.AddWarning(text.Buffer());
        }
    }
    else
        read = ReadTakeContent(mIO, *stack, take);
    if (read) ApplyTakeImportOffset(*stack, take);
    return read;
}

bool TakeReader::ReadTakes(OzmArray<OzmTakeInfo*>& takes, const OzmString& current)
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
                for (int i = 0; i < takes.GetCount() && !take && !name.IsEmpty(); ++i)
                    if (takes.GetAt(i)->mName == name) take = takes.GetAt(i);
                if (take && take->mSelect && mIO.BeginBlockRead())
                {
                    if (ReadTake(*take))
                        mScene.SetTakeInfo(*take);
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
    if (mScene.GetTakeInfo(current.Buffer())) mScene.ActiveAnimStackName.Set(&current, eOzmString);
    return result;
}

bool OzmVersion6Records::ReadTakes(const TakeReading& reading, OzmScene& scene, OzmArray<OzmTakeInfo*>& takes,
                                   const OzmString& current)
{
    return TakeReader(reading, scene).ReadTakes(takes, current);
}
