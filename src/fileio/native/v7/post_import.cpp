// Version-7 reads: the fix-ups of a scene once every section was read.

#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/native/geometry_records.h"
#include "fileio/native/v7/character_records.h"
#include "fileio/native/v7/constraint_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/surface_records.h"
#include "geometry/cache.h"
#include "geometry/layered_texture.h"
#include "geometry/vertex_cache_deformer.h"
#include "objects/collection.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/watched_pointer.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The file numbers the switcher's cameras by their names' places in its
// name list; in this scene "Camera Index" counts the scene's cameras
// (1-based). Values no name maps stay as they are.
void RemapSwitcherCameraIndices(OzmScene& scene)
{
    OzmCameraSwitcher* held = scene.GlobalCameraSettings().GetCameraSwitcher();
    OzmNode* node = held ? held->GetNode() : nullptr;
    OzmCameraSwitcher* found = node ? OzmCast<OzmCameraSwitcher>(node->GetNodeAttribute()) : nullptr;
    if (!found) return;
    OzmCameraSwitcher& switcher = *found;
    const int names = switcher.GetCameraNameListCount();
    if (names == 0) return;

    OzmArray<OzmObject*> cameras;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmCamera::ClassId), cameras);
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    const int cameraCount = cameras.GetCount();
    OzmArray<int> table;
    for (int i = 0; i < names; ++i)
    {
        const char* name = switcher.GetCameraNameAt(i);
        int place = -1;
        for (int c = 0; c < cameraCount && place < 0; ++c)
        {
            const OzmObject* camera = cameras.GetAt(c);
            const OzmObject* named = camera;
            // A camera without a name goes by its node's.
            if (!*camera->GetName()) named = camera->GetDstObject(nodes, 0);
            if (named && std::strcmp(named->GetName(), name ? name : "") == 0) place = c + 1;
        }
        table.Add(place);
    }
    // The place a value in 1..names maps to; -1 when it maps to none.
    auto mapped = [&](double value) {
        if (!(value >= 1.0 && value <= double(names))) return -1;
        return table.GetAt(int(value) - 1);
    };

    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const OzmCriteria layers = OzmCriteria::ObjectType(OzmAnimLayer::ClassId);
    for (int s = 0, stackCount = scene.GetSrcObjectCount(stacks); s < stackCount; ++s)
    {
        const OzmObject* stack = scene.GetSrcObject(stacks, s);
        for (int l = 0, layerCount = stack->GetSrcObjectCount(layers); l < layerCount; ++l)
        {
            const auto* layer = static_cast<const OzmAnimLayer*>(stack->GetSrcObject(layers, l));
            OzmAnimCurveNode* curveNode = OzmAnimEvalClassic::GetPropertyCurveNode(switcher.CameraIndex, layer);
            if (!curveNode) continue;
            const int value = mapped(curveNode->GetChannelValue(0, 0.0));
            if (value != -1) curveNode->SetChannelValue(0, double(value));
            OzmAnimCurve* curve = curveNode->GetCurve(0);
            for (int k = 0, keys = curve ? curve->KeyGetCount() : 0; k < keys; ++k)
            {
                const int key = mapped(curve->KeyGetValue(k));
                if (key != -1) curve->KeySetValue(k, OzmFloat(key));
            }
        }
    }
}

// A producer camera's node stands where the camera's position says, unless
// an animation moves it.
// A deformer whose cache opens takes its channel type from the
// interpretation of the channel it plays. The words are tried in order; one
// that matches the type already held lets the next one try.
void TakeCacheChannelTypes(OzmScene& scene)
{
    struct Word
    {
        const char* mText;
        OzmVertexCacheDeformer::ECacheChannelType mType;
    };
    static constexpr Word kWords[] = {
        {"position", OzmVertexCacheDeformer::ePositions},
        {"normal", OzmVertexCacheDeformer::eNormals},
        {"uv", OzmVertexCacheDeformer::eUVs},
        {"tangent", OzmVertexCacheDeformer::eTangents},
        {"binormal", OzmVertexCacheDeformer::eBinormals},
    };
    OzmArray<OzmObject*> deformers;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmVertexCacheDeformer::ClassId), deformers);
    for (int i = 0; i < deformers.GetCount(); ++i)
    {
        auto* deformer = static_cast<OzmVertexCacheDeformer*>(deformers.GetAt(i));
        OzmCache* cache = deformer->GetCache();
        if (!cache || !cache->OpenFileForRead()) continue;
        OzmString interpretation;
        cache->GetChannelInterpretation(cache->GetChannelIndex(deformer->Channel.Get().Buffer()), interpretation);
        const OzmString lower = interpretation.Lower();
        const int held = deformer->Type.Get();
        for (const Word& word : kWords)
        {
            bool found = std::strstr(lower.Buffer(), word.mText) != nullptr;
            // "binormal" holds "normal".
            if (word.mType == OzmVertexCacheDeformer::eNormals)
                found = found && !std::strstr(lower.Buffer(), "binormal");
            if (!found || held == word.mType) continue;
            const int type = word.mType;
            deformer->Type.Set(&type, eOzmEnum);
            break;
        }
        cache->CloseFile();
    }
}

void PlaceProducerCameraNodes(OzmScene& scene)
{
    const OzmGlobalCameraSettings& settings = scene.GlobalCameraSettings();
    OzmCamera* producers[] = {settings.GetCameraProducerPerspective(), settings.GetCameraProducerTop(),
                              settings.GetCameraProducerBottom(),      settings.GetCameraProducerFront(),
                              settings.GetCameraProducerBack(),        settings.GetCameraProducerRight(),
                              settings.GetCameraProducerLeft()};
    const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    for (OzmCamera* camera : producers)
    {
        OzmNode* node = camera ? camera->GetNode() : nullptr;
        if (!node || node->LclTranslation.GetSrcObjectCount(curveNodes) > 0) continue;
        const OzmDouble3 position = camera->Position.Get();
        node->LclTranslation.Set(&position, eOzmDouble3);
    }
}
// Each layer's alpha from the "Texture alpha" of the texture at its index.
void TakeLayerAlphasFromTextures(OzmScene& scene)
{
    const OzmCriteria textures = OzmCriteria::ObjectType(OzmTexture::ClassId);
    for (int t = 0, count = scene.GetTextureCount(); t < count; ++t)
    {
        OzmLayeredTexture* layered = OzmCast<OzmLayeredTexture>(scene.GetTexture(t));
        if (!layered) continue;
        for (int i = 0, layers = layered->GetSrcObjectCount(textures); i < layers; ++i)
            if (OzmTexture* layer = static_cast<OzmTexture*>(layered->GetSrcObject(textures, i)))
                layered->SetTextureAlpha(i, layer->GetDefaultAlpha());
    }
}
}  // namespace

void OzmReaderOzm7Impl::FinishScene(OzmObject* document, int fileVersion)
{
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (!scene) return;

    // Every animation stack gets a layer to hold its curves.
    const OzmClassId stackClass = mManager.FindClass("OzmAnimStack");
    const OzmClassId layerClass = mManager.FindClass("OzmAnimLayer");
    if (stackClass.IsValid() && layerClass.IsValid())
    {
        OzmArray<OzmObject*> stacks;
        OzmCollectSrcObjects(scene->RootProperty, OzmCriteria::ObjectType(stackClass), stacks);
        for (int i = 0; i < stacks.GetCount(); ++i)
        {
            OzmObject* stack = stacks.GetAt(i);
            if (!stack || !stack->Is(OzmCollection::ClassId) ||
                stack->GetSrcObjectCount(OzmCriteria::ObjectType(layerClass)) > 0)
                continue;
            if (OzmObject* layer = mManager.CreateNewObjectFromClassId(layerClass, "Base Layer", scene))
                static_cast<OzmCollection*>(stack)->AddMember(layer);
        }
    }

    // Producer cameras and the camera switcher travel as nodes outside the
    // tree; the scene's camera settings take them over.
    OzmGlobalCameraSettings& cameras = scene->GlobalCameraSettings();
    OzmNode* root = scene->GetRootNode();
    OzmArray<OzmNode*> taken;
    OzmArray<OzmObject*> nodes;
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria::ObjectType(OzmNode::ClassId), nodes);
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        OzmNode* node = static_cast<OzmNode*>(nodes.GetAt(i));
        if (!node || node == root || node->GetParent() || node->GetDocument() != scene) continue;
        OzmNodeAttribute* attribute = node->GetNodeAttribute();
        if (!attribute) continue;
        if (attribute->Is(OzmCameraSwitcher::ClassId))
        {
            if (OzmCameraSwitcher* held = cameras.GetCameraSwitcher())
                if (OzmObject* heldNode = held->GetNode()) UnmapObject(heldNode);
            cameras.SetCameraSwitcher(static_cast<OzmCameraSwitcher*>(attribute));
        }
        else if (attribute->Is(OzmCamera::ClassId) &&
                 cameras.SetProducerCameraFromCamera(node->GetName(), static_cast<OzmCamera*>(attribute),
                                                     mOptions.mKeepProducerCamSrcObj))
            taken.Add(node);
    }
    for (int i = taken.GetCount() - 1; i >= 0; --i)
    {
        OzmNode* node = taken.GetAt(i);
        OzmWatchedPointer<OzmNodeAttribute> attribute;
        attribute = node->GetNodeAttribute();
        UnmapObject(node);
        node->Destroy();
        // The settings hold a copy; the camera read for it has no other use.
        if (attribute && attribute->GetDstObjectCount() == 0)
        {
            OzmNodeAttribute* camera = attribute.Get();
            attribute = nullptr;
            UnmapObject(camera);
            camera->Destroy();
        }
    }

    OzmScene::FixSkeletonInheritType(root);
    RemapSwitcherCameraIndices(*scene);
    OzmRebuildTrimRegions(scene);

    OzmBindLinkClusters(scene);
    // Sparse blend-shape targets become full copies of their bases.
    if (mOptions.mShape) OzmCompleteShapes(scene, mStatus, mGeometryOptions);
    // Files before 7.2 kept a layer's opacity on the layer's texture.
    if (fileVersion / 1000 < 7 || (fileVersion / 100) % 10 < 2) TakeLayerAlphasFromTextures(*scene);

    // Characters of files up to 7200 may keep the older roll sense.
    if (fileVersion <= 7200) OzmUpgradeSceneCharacters(scene);

    // Files up to 7400 link constrained objects the other way round.
    if (fileVersion <= 7400 && mOptions.mConstraint) OzmReverseConstraintReferences(scene);

    TakeCacheChannelTypes(*scene);
    PlaceProducerCameraNodes(*scene);
}
