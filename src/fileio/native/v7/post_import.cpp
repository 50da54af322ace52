// Version-7 reads: the fix-ups of a scene once every section was read.

#include "fileio/native/v7/character_records.h"
#include "fileio/native/v7/constraint_records.h"
#include "fileio/native/v7/geometry_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "objects/collection.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/watched_pointer.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

void OzmReaderOzm7Impl::FinishScene(OzmObject* document, int fileVersion)
{
    if (!document || !document->Is(OzmScene::ClassId)) return;
    OzmScene* scene = static_cast<OzmScene*>(document);

    // Every animation stack gets a layer to hold its curves.
    const OzmClassId stackClass = mManager.FindClass("OzmAnimStack");
    const OzmClassId layerClass = mManager.FindClass("OzmAnimLayer");
    if (stackClass.IsValid() && layerClass.IsValid())
    {
        const OzmCriteria stacks = OzmCriteria::ObjectType(stackClass);
        const int count = scene->GetSrcObjectCount(stacks);
        for (int i = 0; i < count; ++i)
        {
            OzmObject* stack = scene->GetSrcObject(stacks, i);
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
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    const int nodeCount = scene->GetSrcObjectCount(nodes);
    for (int i = 0; i < nodeCount; ++i)
    {
        OzmNode* node = static_cast<OzmNode*>(scene->GetSrcObject(nodes, i));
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

    // Seam(OzmScene): the skeleton inherit-type repair below the root node
    // Seam(OzmTrimNurbsSurface): trimmed surfaces rebuilding their boundary tables

    OzmBindLinkClusters(scene);
    // Sparse blend-shape targets become full copies of their bases.
    if (mOptions.mShape) OzmCompleteShapes(scene, mStatus, mGeometryOptions);
    // Seam(OzmLayeredTexture): the layer alphas of files before 7200

    // Characters of files up to 7200 may keep the older roll sense.
    if (fileVersion <= 7200) OzmUpgradeSceneCharacters(scene);

    // Files up to 7400 link constrained objects the other way round.
    if (fileVersion <= 7400 && mOptions.mConstraint) OzmReverseConstraintReferences(scene);

    // Seam(OzmVertexCacheDeformer): channel types taken from the caches' channel interpretations
}
