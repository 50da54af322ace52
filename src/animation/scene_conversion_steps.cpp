/*
 * Does the matrix and key arithmetic for changing a scene's axes or units. The lookups give null
 * for a missing node or one of another kind, and the rewriting steps return quietly on null.
 * Matrices are multiplied from the left and written back in place of the old ones, so running a
 * step twice applies the change twice.
 */
#include "animation/scene_conversion_steps.h"

#include <cstring>

#include "animation/anim_curve.h"
#include "base/amatrix.h"
#include "base/matrix.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

OzmCamera* OzmConversionCameraOf(const OzmNode* node)
{
    return node ? OzmCast<OzmCamera>(node->GetNodeAttribute()) : nullptr;
}

OzmLight* OzmConversionLightOf(const OzmNode* node)
{
    return node ? OzmCast<OzmLight>(node->GetNodeAttribute()) : nullptr;
}

OzmScene* OzmConversionSceneOf(const OzmNode* node)
{
    return node ? static_cast<OzmScene*>(node->GetDstObject(OzmCriteria::ObjectType(OzmScene::ClassId))) : nullptr;
}

// Matches anywhere in the name and with exact case: "My_Ozm_Root2" counts, "ozm_root" does not.
bool OzmIsConversionRoot(const OzmNode* node)
{
    const char* name = node ? node->GetName() : nullptr;
    return name && std::strstr(name, "Ozm_Root") != nullptr;
}

void OzmConvertClusterMatrices(OzmNode* node, const OzmAMatrix& left)
{
    auto* geometry = node ? OzmCast<OzmGeometry>(node->GetNodeAttribute()) : nullptr;
    if (!geometry) return;
    for (int d = 0, skins = geometry->GetDeformerCount(OzmDeformer::eSkin); d < skins; ++d)
    {
        auto* skin = static_cast<OzmSkin*>(geometry->GetDeformer(d, OzmDeformer::eSkin));
        if (!skin) continue;
        for (int c = 0, clusters = skin->GetClusterCount(); c < clusters; ++c)
        {
            OzmCluster* cluster = skin->GetCluster(c);
            if (!cluster) continue;
            // Scratch space for all three getters; each product is finished before the next getter
            // overwrites it.
            OzmAMatrix matrix;
            cluster->SetTransformMatrix(left * cluster->GetTransformMatrix(matrix));
            cluster->SetTransformLinkMatrix(left * cluster->GetTransformLinkMatrix(matrix));
            cluster->SetTransformAssociateModelMatrix(left * cluster->GetTransformAssociateModelMatrix(matrix));
        }
    }
}

void OzmConvertPoseMatrices(OzmScene* scene, const OzmMatrix& left)
{
    if (!scene) return;
    OzmNode* sceneRoot = scene->GetRootNode();
    const OzmCriteria poses = OzmCriteria::ObjectType(OzmPose::ClassId);
    for (int p = 0, count = scene->GetSrcObjectCount(poses); p < count; ++p)
    {
        auto* pose = static_cast<OzmPose*>(scene->GetSrcObject(poses, p));
        if (!pose) continue;
        // Removing shifts the later entries and adding appends, so walking
        // backwards meets every original entry once and no re-added one.
        for (int i = pose->GetCount() - 1; i >= 0; --i)
        {
            OzmNode* node = pose->GetNode(i);
            // An entry without node could not be added again: keep it.
            if (!node) continue;
            // A deeper local matrix is relative to its parent, which carries the change already;
            // multiplying it too would apply the change twice.
            if (pose->IsLocalMatrix(i) && node->GetParent() != sceneRoot) continue;
            const OzmMatrix matrix = left * pose->GetMatrix(i);
            // The product is taken before this, since the entry is gone afterwards. Entries A, B,
            // C end up as C, B, A, so indices held from before no longer fit.
            pose->Remove(i);
            pose->Add(node, matrix, false, true);
        }
    }
}

// Values and tangents take the same factor so that the curve keeps its shape: with factor 2, a
// rise from 1 to 3 becomes one from 2 to 6 and its slopes double as well. A curve without keys is
// left before the modify bracket opens.
void OzmScaleCurveKeys(OzmAnimCurve* curve, float factor)
{
    if (!curve) return;
    const int keys = curve->KeyGetCount();
    if (keys <= 0) return;
    curve->KeyModifyBegin();
    for (int k = 0; k < keys; ++k)
    {
        curve->KeyMultValue(k, factor);
        curve->KeyMultTangent(k, factor);
    }
    curve->KeyModifyEnd();
}
