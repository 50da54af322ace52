#include "fileio/native/v5/take_records.h"

#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/anim_utilities.h"
#include "animation/character/constraint.h"
#include "animation/filter/anim_curve_filter_scale.h"
#include "animation/legacy/anim_curve_node_handle.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/name_set.h"
#include "base/ptr_pair_set.h"
#include "fileio/export_anim_stack.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/summary_records.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/v5/model_records.h"
#include "geometry/blend_shape.h"
#include "geometry/deformer.h"
#include "geometry/file_texture.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "geometry/surface_material.h"
#include "geometry/thumbnail.h"
#include "objects/criteria.h"
#include "objects/document_info.h"
#include "objects/simple_objects.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "platform/text_case.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr OzmLongLong kOneSecond = 141120000;
constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name";
constexpr const char* kShininessChannel = "Shininess";
// Material shininess curves are kept x100 in these files.
constexpr OzmFloat kShininessScale = 100.0f;

void Heading(OzmIO& io, const char* title)
{
    if (io.IsBinary()) return;
    io.WriteComment(title);
    io.WriteComment("----------------------------------------------------");
    io.WriteComment("");
}

bool IsZero(const OzmTimeSpan& span)
{
    return span.GetStart().Get() == 0 && span.GetStop().Get() == 0;
}

OzmAnimLayer* FirstLayer(OzmAnimStack* stack)
{
    if (!stack) return nullptr;
    return static_cast<OzmAnimLayer*>(stack->GetSrcObject(OzmCriteria::ObjectType(OzmAnimLayer::ClassId), 0));
}

OzmAnimStack* FindStack(OzmScene& scene, const char* name)
{
    return static_cast<OzmAnimStack*>(scene.FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), name, 0));
}

OzmNode* SwitcherNode(const OzmScene& scene)
{
    OzmCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    return switcher ? switcher->GetNode() : nullptr;
}

bool IsMaterialShininess(const OzmObject& object, const OzmProperty& property)
{
    return object.Is(OzmSurfaceMaterial::ClassId) &&
           OzmPlatformCompareNoCase(property.GetName().Buffer(), OzmSurfaceMaterial::sShininess) == 0;
}

// ---- Writing -----------------------------------------------------------------------

class TakeWriter
{
public:
    TakeWriter(OzmIO& io, OzmStatus& status) : mIO(io), mFields(io, status), mVersion(io.IsLegacyLayout() ? 4004 : 4005)
    {}

    void WriteObject(OzmObject& object, OzmAnimLayer* layer, const char* record)
    {
        mIO.BeginFieldWrite(record);
        mIO.WriteValueString(object.GetNameWithNameSpacePrefix().Buffer());
        mIO.BeginBlockWrite();
        mIO.WriteFieldDouble("Version", 1.1);
        for (OzmProperty p = object.RootProperty.GetFirstDescendent(); p.IsValid();
             p = object.RootProperty.GetNextDescendent(p))
            WriteChannel(object, p, layer);
        if (OzmNode* node = OzmCast<OzmNode>(&object))
        {
            // A light's colour and a camera's background colour ride on their node.
            OzmProperty color = OzmTakeAttributeProperty(*node);
            if (color.IsValid()) WriteChannel(object, color, layer);
            if (OzmGeometry* geometry = node->GetGeometry()) WriteShapeWeights(*geometry, layer);
        }
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }

    void WriteNodes(OzmNode& node, OzmAnimLayer* layer)
    {
        for (int i = 0; i < node.GetChildCount(); ++i)
        {
            OzmNode& child = *node.GetChild(i);
            WriteObject(child, layer, "Model");
            WriteNodes(child, layer);
        }
    }

private:
    // The property's curve node in the layer, when it has one, as a "Channel".
    void WriteChannel(const OzmObject& object, OzmProperty property, OzmAnimLayer* layer)
    {
        OzmAnimCurveNode* node = property.GetCurveNode(layer, false);
        if (!node) return;
        if (VFCurveNode* mirror = node->GetVFCurveNode())
        {
            if (IsMaterialShininess(object, property))
                WriteShininess(*mirror);
            else
                mirror->Store(mFields, false, true, true, "Channel", true, mVersion);
        }
        node->ReleaseVFCurveNode();
    }

    // The scaled curve goes to the file from a copy: the caller's curve
    // stays as it is, to the last bit.
    void WriteShininess(VFCurveNode& mirror) { WriteCurveCopy(mirror, kShininessChannel, kShininessScale); }

    // A blend-shape weight has no channel of its own in these files: its
    // node's entry carries it, named after the channel's first target (the
    // name its "Shape" record has).
    void WriteShapeWeights(OzmGeometry& geometry, OzmAnimLayer* layer)
    {
        for (int b = 0; b < geometry.GetDeformerCount(OzmDeformer::eBlendShape); ++b)
        {
            auto* blend = static_cast<OzmBlendShape*>(geometry.GetDeformer(b, OzmDeformer::eBlendShape));
            for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c)
            {
                OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
                OzmShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
                OzmAnimCurveNode* node = shape ? channel->DeformPercent.GetCurveNode(layer, false) : nullptr;
                if (!node) continue;
                if (VFCurveNode* mirror = node->GetVFCurveNode()) WriteCurveCopy(*mirror, shape->GetName(), 1.0f);
                node->ReleaseVFCurveNode();
            }
        }
    }

    // The mirror's curve (its own or its first child's) stored as one
    // channel of that name, from a copy scaled for the file.
    void WriteCurveCopy(VFCurveNode& mirror, const char* name, OzmFloat scale)
    {
        VFCurve* source = mirror.GetCurve();
        if (!source && mirror.GetCount() > 0) source = mirror.Get(0)->GetCurve();
        if (!source) return;
        VFCurve* copy = source->Clone();
        if (!copy) return;
        if (scale != 1.0f)
        {
            copy->KeyScaleValueAndTangent(false, scale);
            copy->SetDefaultValue(copy->GetValue() * scale);
        }
        VFCurveNode channel(name, name, nullptr, 0, 0);
        channel.SetCurve(copy, false);
        channel.Store(mFields, false, true, true, "Channel", true, mVersion);
    }

    OzmIO& mIO;
    OzmIOAnimFields mFields;
    int mVersion;
};

// The span a take without spans of its own gets: what the scene animates
// in the stack's first layer, or one second from 0 when nothing is.
OzmTimeSpan ComputedSpan(OzmScene& scene, OzmAnimStack* stack)
{
    OzmTimeSpan span{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
    for (OzmNode* node : {SwitcherNode(scene), scene.GetRootNode()})
    {
        OzmTimeSpan part;
        if (node && node->GetAnimationInterval(part, stack, 0)) span.UnionAssignment(part);
    }
    if (span.GetStart() > span.GetStop()) span = OzmTimeSpan(OzmTime(0), OzmTime(kOneSecond));
    return span;
}

// ---- Reading -----------------------------------------------------------------------

class TakeReader
{
public:
    TakeReader(OzmStatus& status, OzmIOSettings* settings, OzmScene& scene, const OzmNameSet& models)
        : mStatus(status), mSettings(settings), mScene(scene), mModels(models)
    {}

    // The content of one take from the current block of io into layer.
    void ReadContent(OzmIO& io, const OzmTakeInfo& take, OzmAnimLayer& layer)
    {
        // The take's map in the scene names it; its time warps resolve the
        // channels while they are read and go with them: the scene's maps
        // own nothing they could free.
        mScene.CreateTakeObjectMap(take.mImportName.Buffer());
        OzmPtrPairSet warps(20);
        ReadTimeWarps(io, warps);
        OzmIOAnimFields::SetTimeWarpSet(&warps);
        OzmDocumentInfo* info = mScene.GetDocumentInfo();
        if (info && !info->GetSceneThumbnail())
            if (OzmThumbnail* thumbnail = OzmReadThumbnailRecord5(io, *mScene.GetManager()))
                info->SetSceneThumbnail(thumbnail);
        mLayer = &layer;
        const bool merge =
            mSettings && mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Merge_Layer_and_Timewarp", false);
        OzmIOAnimFields fields(io, mStatus);
        while (io.BeginFieldRead("Model"))
        {
            const OzmString name(OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : ""));
            OzmNode* node = name == "Camera Switcher" ? SwitcherNode(mScene) : nullptr;
            if (!node) node = static_cast<OzmNode*>(mModels.Find(name.Buffer()));
            if (node && io.BeginBlockRead())
            {
                mMergeLayers = merge;
                ReadObjectChannels(fields, *node, mLegacyLayout ? node->GetGeometry() : nullptr);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        ReadKind(io, fields, "GenericNode", merge, false);
        ReadKind(io, fields, "Texture", merge, true);
        ReadKind(io, fields, "Material", merge, true);
        ReadKind(io, fields, "Constraint", merge, false);
        OzmIOAnimFields::SetTimeWarpSet(nullptr);
        // The channels that took a warp have let it go with their trees:
        // the set's own reference is the last.
        for (int i = 0; i < warps.GetCount(); ++i)
        {
            auto* warp = static_cast<VFCurveNode*>(warps.GetFromIndex(i));
            if (warp->GetReferenceCount() <= 1) delete warp;
        }
    }

private:
    OzmObject* FindObject(const char* kind, const char* name)
    {
        if (std::strcmp(kind, "GenericNode") == 0) return mScene.GetGenericNode(name);
        if (std::strcmp(kind, "Texture") == 0) return OzmCast<OzmFileTexture>(mScene.GetTexture(name));
        if (std::strcmp(kind, "Material") == 0) return mScene.GetMaterial(name);
        return mScene.FindSrcObject(OzmCriteria::ObjectType(OzmConstraint::ClassId), name, 0);
    }

    void ReadKind(OzmIO& io, OzmIOAnimFields& fields, const char* kind, bool merge, bool filtered)
    {
        while (io.BeginFieldRead(kind))
        {
            const OzmString name(OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : ""));
            OzmObject* object = FindObject(kind, name.Buffer());
            if (object && io.BeginBlockRead())
            {
                mMergeLayers = merge && filtered;
                ReadObjectChannels(fields, *object);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
    }

    static void ReadTimeWarps(OzmIO& io, OzmPtrPairSet& map)
    {
        if (!io.BeginFieldRead("TimeWarps")) return;
        if (io.BeginBlockRead())
        {
            io.ReadFieldInt("Version", 0);
            while (io.BeginFieldRead("TW"))
            {
                const int id = io.GetRemainingValueCount() > 0 ? io.ReadValueInt() : 0;
                if (io.BeginBlockRead())
                {
                    OzmStatus scratch;
                    OzmIOAnimFields fields(io, scratch);
                    OzmAnimCurveNodeHandle warp = OzmAnimCurveNodeHandle::Retrieve(fields);
                    if (!warp.IsEmpty())
                    {
                        // A second warp of one id replaces nothing: the first stays.
                        if (map.Find(reinterpret_cast<void*>(intptr_t(id))))
                            delete warp.GetNode();
                        else
                        {
                            // The set holds one reference: channels taking
                            // the warp add and drop theirs.
                            warp.GetNode()->AddReference();
                            map.Add(reinterpret_cast<void*>(intptr_t(id)), warp.GetNode());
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

    // The channels of the current block onto the object's properties, as
    // curves of the take's layer.
    // A node's geometry, when given, takes the channels named after its
    // target shapes as the weights of their channels.
    void ReadObjectChannels(OzmIOAnimFields& fields, OzmObject& object, OzmGeometry* geometry = nullptr)
    {
        VFCurveNode tree("temp", "temp", nullptr, 0, 0);
        while (VFCurveNode::RetrieveChannel(fields, &tree, false, true, true))
        {}
        if (tree.GetCount() == 0) return;
        for (OzmProperty p = object.RootProperty.GetFirstDescendent(); p.IsValid();
             p = object.RootProperty.GetNextDescendent(p))
        {
            if (IsMaterialShininess(object, p))
                ApplyChannel(tree, p, kShininessChannel, 1.0f / kShininessScale);
            else
                ApplyChannel(tree, p, OzmAnimCurveNode::MapTransformName(p.GetName().Buffer()), 1.0f);
        }
        if (OzmNode* node = OzmCast<OzmNode>(&object))
        {
            OzmProperty color = OzmTakeAttributeProperty(*node);
            if (color.IsValid()) ApplyChannel(tree, color, color.GetName().Buffer(), 1.0f);
        }
        if (geometry) ReadShapeWeights(tree, *geometry);
    }

    // Each target's channel lands on the geometry's property of the
    // shape's name (made for the while when the file gave none), which
    // hands it to the target's "DeformPercent".
    void ReadShapeWeights(VFCurveNode& tree, OzmGeometry& geometry)
    {
        OzmArray<OzmString*> made;
        for (int b = 0; b < geometry.GetDeformerCount(OzmDeformer::eBlendShape); ++b)
        {
            auto* blend = static_cast<OzmBlendShape*>(geometry.GetDeformer(b, OzmDeformer::eBlendShape));
            for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c)
            {
                OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
                for (int t = 0; channel && t < channel->GetTargetShapeCount(); ++t)
                {
                    const char* name = channel->GetTargetShape(t)->GetName();
                    if (!tree.FindNode(name)) continue;
                    OzmProperty weight = geometry.FindProperty(name);
                    if (!weight.IsValid())
                    {
                        geometry.EnsureAnimatableDoubleProperty(name);
                        weight = geometry.FindProperty(name);
                        if (!weight.IsValid()) continue;
                        made.Add(new OzmString(name));
                    }
                    ApplyChannel(tree, weight, name, 1.0f);
                }
            }
        }
        geometry.TransferLegacyShapeAnimation(mLayer);
        for (int i = 0; i < made.GetCount(); ++i)
        {
            OzmProperty weight = geometry.FindProperty(made.GetAt(i)->Buffer());
            if (weight.IsValid()) weight.Destroy();
            delete made.GetAt(i);
        }
    }

    // The found channel's own curve (no children) or its children's, one
    // per value, become the property's value and the curves of its curve
    // node in the layer; a count of values other than 1 to 4 or 16 leaves
    // the value as it was.
    void ApplyChannel(VFCurveNode& tree, OzmProperty& property, const char* name, OzmFloat scale)
    {
        VFCurveNode* found = tree.FindNode(name);
        if (!found) return;
        // Merging bakes the further layers, through the time warp, into the
        // base curves while the tree still holds them (they are dropped
        // with it otherwise); the warp is not applied a second time.
        const bool merged = mMergeLayers && OzmAnimUtilities::BakeImportedLayers(found);
        if (merged) found->SetTimeWarp(nullptr);
        const int children = found->GetCount();
        OzmAnimCurveNode* node = property.GetCurveNode(mLayer, true);
        const int count = node ? node->GetChannelsCount() : children;
        double values[16] = {};
        if (children == 0)
        {
            VFCurve* curve = found->GetCurve();
            values[0] = curve ? double(curve->GetValue() * scale) : 0.0;
            property.Set(values, eOzmDouble);
            if (node && node->GetChannelsCount() > 0) node->SetChannelValue(0, values[0]);
            if (curve && curve->KeyGetCount() > 0 && node) MoveKeys(*node, 0, *found, scale);
            if (merged) OzmAnimUtilities::ReduceImportedKeys(node);
            return;
        }
        for (int i = 0; i < count && i < 16; ++i)
        {
            VFCurveNode* child = i < children ? found->Get(i) : nullptr;
            VFCurve* curve = child ? child->GetCurve() : nullptr;
            values[i] = curve ? double(curve->GetValue() * scale) : 0.0;
            if (node && i < node->GetChannelsCount()) node->SetChannelValue(i, values[i]);
            if (curve && curve->KeyGetCount() > 0 && node) MoveKeys(*node, i, *child, scale);
        }
        static const EOzmType kTypes[5] = {eOzmUndefined, eOzmDouble, eOzmDouble2, eOzmDouble3, eOzmDouble4};
        const EOzmType type = count >= 1 && count <= 4 ? kTypes[count] : count == 16 ? eOzmDouble4x4 : eOzmUndefined;
        if (type != eOzmUndefined) property.Set(values, type);
        if (merged) OzmAnimUtilities::ReduceImportedKeys(node);
    }

    // The legacy node's curve, keys and all, becomes the engine of the
    // channel's curve: the tree is dropped after the take, so nothing is
    // copied.
    static void MoveKeys(OzmAnimCurveNode& node, int channel, VFCurveNode& legacy, OzmFloat scale)
    {
        OzmAnimCurve* curve = node.GetCurve(channel);
        if (!curve) curve = node.CreateCurve(node.GetName(), channel);
        auto* target = dynamic_cast<OzmAnimCurveVFCurve*>(curve);
        if (!target) return;
        VFCurve* engine = legacy.GetCurve();
        legacy.SetCurve(nullptr, false);
        if (scale != 1.0f)
        {
            engine->KeyScaleValueAndTangent(false, scale);
            engine->SetDefaultValue(engine->GetValue() * scale);
        }
        target->AdoptVFCurve(engine);
    }

    OzmStatus& mStatus;
    OzmIOSettings* mSettings;
    // Whether the object being read merges its channels' legacy layers.
    bool mMergeLayers = false;
    OzmScene& mScene;
    const OzmNameSet& mModels;
    OzmAnimLayer* mLayer = nullptr;

public:
    // Files of the legacy layout keep blend-shape weights in the models' entries.
    bool mLegacyLayout = false;
};

// The take's curves of every node move by the import offset, and its
// local span with them; textures and materials stay.
void ApplyImportOffset(OzmScene& scene, OzmAnimStack* stack, OzmTakeInfo& take)
{
    OzmTime offset = take.mImportOffset;
    if (take.mImportOffsetType != OzmTakeInfo::eRelative)
    {
        OzmTimeSpan keys{OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite)};
        const OzmCriteria layers = OzmCriteria::ObjectType(OzmAnimLayer::ClassId);
        const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
        for (int l = 0; l < stack->GetSrcObjectCount(layers); ++l)
        {
            OzmObject* layer = stack->GetSrcObject(layers, l);
            for (int c = 0; c < layer->GetSrcObjectCount(curveNodes); ++c)
                static_cast<OzmAnimCurveNode*>(layer->GetSrcObject(curveNodes, c))->GetAnimationInterval(keys);
        }
        // Without any key there is no first key to move: nothing shifts.
        if (keys.GetStart() > keys.GetStop()) return;
        offset = take.mImportOffset - keys.GetStart();
    }
    if (offset.Get() == 0) return;
    OzmAnimCurveFilterTSS filter;
    filter.SetStartTime(OzmTime(OzmTime::kMinusInfinite));
    filter.SetStopTime(OzmTime(OzmTime::kInfinite));
    filter.SetShift(offset);
    filter.SetScale(1.0);
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    for (int i = 0; i < scene.GetSrcObjectCount(nodes); ++i) filter.Apply(scene.GetSrcObject(nodes, i), stack);
    take.mLocalTimeSpan = OzmTimeSpan(take.mLocalTimeSpan.GetStart() + offset, take.mLocalTimeSpan.GetStop() + offset);
}

const OzmTakeInfo* FindTake(const OzmArray<OzmTakeInfo*>& takes, const char* name)
{
    for (int i = 0; i < takes.GetCount(); ++i)
        if (takes.GetAt(i)->mName == name) return takes.GetAt(i);
    return nullptr;
}
}  // namespace

void OzmWriteTakes5(OzmIO& io, OzmStatus& status, OzmScene& scene, OzmArray<OzmTakeInfo*>& written)
{
    OzmArray<OzmString*> names;
    scene.FillAnimStackNameArray(names);
    Heading(io, "Takes and animation section");
    io.BeginFieldWrite("Takes");
    io.BeginBlockWrite();
    io.WriteFieldString("Current", OzmSavedCurrentStackName(scene).Buffer());
    TakeWriter writer(io, status);
    for (int n = 0; n < names.GetCount(); ++n)
    {
        const OzmString name(*names.GetAt(n));
        OzmHookDelete(names.GetAt(n));
        if (name == "Default") continue;
        // A stack without layer is left out whole: no "Take" is begun.
        OzmAnimStack* stack = FindStack(scene, name.Buffer());
        OzmAnimLayer* layer = FirstLayer(stack);
        if (!layer) continue;
        const OzmTakeInfo* stored = scene.GetTakeInfo(name.Buffer());
        if (stored && !stored->mSelect) continue;
        // A copy: the spans computed here are written, never stored.
        OzmTakeInfo* take = new OzmTakeInfo;
        if (stored)
            *take = *stored;
        else
        {
            take->mName = name;
            take->mImportName = name;
        }
        written.Add(take);
        io.BeginFieldWrite("Take");
        io.WriteValueString(name.Buffer());
        io.BeginBlockWrite();
        io.WriteFieldString("FileName", OzmTakeFileName(name.Buffer()).Buffer());
        if (IsZero(take->mLocalTimeSpan) || IsZero(take->mReferenceTimeSpan))
        {
            const OzmTimeSpan computed = ComputedSpan(scene, stack);
            if (IsZero(take->mLocalTimeSpan)) take->mLocalTimeSpan = computed;
            if (IsZero(take->mReferenceTimeSpan)) take->mReferenceTimeSpan = computed;
        }
        io.WriteFieldTimeSpan("LocalTime", take->mLocalTimeSpan);
        io.WriteFieldTimeSpan("ReferenceTime", take->mReferenceTimeSpan);
        if (!take->mDescription.IsEmpty()) io.WriteFieldString("Comments", take->mDescription.Buffer());
        if (const OzmDocumentInfo* info = scene.GetDocumentInfo())
            OzmWriteThumbnailRecord5(io, info->GetSceneThumbnail());
        Heading(io, "Models animation");
        if (OzmNode* switcher = SwitcherNode(scene)) writer.WriteObject(*switcher, layer, "Model");
        if (OzmNode* root = scene.GetRootNode()) writer.WriteNodes(*root, layer);
        Heading(io, "Textures animation");
        for (int i = 0; i < scene.GetTextureCount(); ++i) writer.WriteObject(*scene.GetTexture(i), layer, "Texture");
        Heading(io, "Materials animation");
        for (int i = 0; i < scene.GetMaterialCount(); ++i) writer.WriteObject(*scene.GetMaterial(i), layer, "Material");
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool OzmReadTakes5(OzmIO& io, OzmStatus& status, OzmIOSettings* settings, OzmScene& scene,
                   const OzmArray<OzmTakeInfo*>& takes, const OzmNameSet& models)
{
    if (!io.BeginFieldRead("Takes")) return true;
    if (!io.BeginBlockRead())
    {
        io.EndFieldRead();
        return true;
    }
    bool result = true;
    TakeReader reader(status, settings, scene, models);
    reader.mLegacyLayout = io.IsLegacyLayout();
    while (io.BeginFieldRead("Take"))
    {
        const OzmString name(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
        const OzmTakeInfo* listed = name.IsEmpty() ? nullptr : FindTake(takes, name.Buffer());
        if (!listed || !listed->mSelect || !io.BeginBlockRead())
        {
            io.EndFieldRead();
            continue;
        }
        OzmTakeInfo take(*listed);
        bool read = false;
        OzmAnimStack* stack = OzmAnimStack::Create(&scene, take.mName.Buffer());
        if (stack)
        {
            stack->Reset(take);
            OzmAnimLayer* layer = OzmAnimLayer::Create(&scene, "Layer0");
            if (layer) stack->AddMember(layer);
            const OzmStatus before = status;
            if (layer)
            {
                OzmString stored;
                if (io.BeginFieldRead("FileName"))
                {
                    stored = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
                    io.EndFieldRead();
                    OzmTakeFile file;
                    if (file.Open(io, stored.Buffer(), OzmTakeFileFolder::eFileFolder))
                    {
                        reader.ReadContent(*file.IO(), take, *layer);
                        read = true;
                    }
                }
                if (!read && (stored.IsEmpty() || io.IsVersion2000OrLater()))
                {
                    reader.ReadContent(io, take, *layer);
                    read = true;
                }
            }
            if (read) ApplyImportOffset(scene, stack, take);
            if (before.GetCode() == OzmStatus::eInvalidFile) status = before;
        }
        io.EndBlockRead();
        io.EndFieldRead();
        if (read)
            scene.SetTakeInfo(take);
        else
            result = false;
    }
    io.EndBlockRead();
    io.EndFieldRead();
    const OzmString current = settings ? settings->GetStringProp(kCurrentTakeOption, "") : OzmString();
    if (!current.IsEmpty() && scene.GetTakeInfo(current.Buffer())) scene.ActiveAnimStackName.Set(&current, eOzmString);
    return result;
}
