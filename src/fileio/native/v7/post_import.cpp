// Version-7 reads: the fix-ups of a scene once every section was read.

#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/native/records/geometry_records.h"
#include "fileio/native/records/surface_records.h"
#include "fileio/native/v7/character_records.h"
#include "fileio/native/v7/constraint_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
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
    OzmNode* root = scene->GetRootNode();
    OzmArray<OzmNode*> candidates;
    OzmArray<OzmObject*> nodes;
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria::ObjectType(OzmNode::ClassId), nodes);
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        OzmNode* node = static_cast<OzmNode*>(nodes.GetAt(i));
        if (node && node != root && !node->GetParent() && node->GetDocument() == scene) candidates.Add(node);
    }
    OzmTakeOverCameraNodes(
        *scene, candidates, mOptions.mKeepProducerCamSrcObj,
        [](void* self, const OzmObject* object) { static_cast<OzmReaderOzm7Impl*>(self)->UnmapObject(object); }, this);

    OzmScene::FixSkeletonInheritType(root);
    OzmRemapSwitcherCameraIndices(*scene);
    OzmRebuildTrimRegions(scene);

    OzmBindLinkClusters(scene);
    // Sparse blend-shape targets become full copies of their bases.
    if (mOptions.mShape) OzmCompleteShapes(scene, mStatus, mGeometryOptions);
    // Files before 7.2 kept a layer's opacity on the layer's texture.
    if (fileVersion / 1000 < 7 || (fileVersion / 100) % 10 < 2) OzmTakeLayerAlphasFromTextures(*scene);

    // Characters of files up to 7200 may keep the older roll sense.
    if (fileVersion <= 7200) OzmUpgradeSceneCharacters(scene);

    // Files up to 7400 link constrained objects the other way round.
    if (fileVersion <= 7400 && mOptions.mConstraint) OzmReverseConstraintReferences(scene);

    TakeCacheChannelTypes(*scene);
    OzmPlaceProducerCameraNodes(*scene);
}
