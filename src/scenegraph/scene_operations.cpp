// Scene-wide operations of OzmNode and OzmScene: pivot conversion and the
// material and texture layer conversions (bodies installed by the layers
// above), the alignment of "Show" between instances and the inherit-type
// repair of skeletons loaded from older files.

#include <cmath>

#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/property_define.h"
#include "scenegraph/scene.h"
#include "scenegraph/scene_operation_hooks.h"

namespace {
const OzmNodePivotConversionHooks* sPivotHooks = nullptr;
const OzmSceneLayerConversionHooks* sLayerHooks = nullptr;

// A sampling period of at least one tick, so that resampling neither
// divides by zero nor runs without end.
bool UsableFrameRate(double frameRate)
{
    if (!(frameRate > 0.0) || !std::isfinite(frameRate)) return false;
    OzmTime period;
    period.SetSecondDouble(1.0 / frameRate);
    return period.Get() > 0;
}

OzmScene* SceneOf(const OzmNode& node)
{
    return OzmCast<OzmScene>(node.GetDocument());
}
}  // namespace

void OzmSetNodePivotConversionHooks(const OzmNodePivotConversionHooks* hooks)
{
    sPivotHooks = hooks;
}

void OzmSetSceneLayerConversionHooks(const OzmSceneLayerConversionHooks* hooks)
{
    sLayerHooks = hooks;
}

// ---- Pivot conversion -------------------------------------------------------------------

void OzmNode::ConvertPivotAnimationRecursive(OzmAnimStack* stack, EPivotSet conversionTarget, double frameRate,
                                             bool keyReduce)
{
    if (!sPivotHooks || !UsableFrameRate(frameRate)) return;
    sPivotHooks->mConvertRecursive(*this, stack, conversionTarget, frameRate, keyReduce);
}

void OzmNode::ResetPivotsAndConvertAnimation(double frameRate, bool keyReduce, bool toNodeCenter,
                                             bool forceResetLimits)
{
    // Resetting the pivots without baking them would move the nodes, so
    // whatever stops the conversion stops the whole reset.
    if (!sPivotHooks || !UsableFrameRate(frameRate) || !SceneOf(*this)) return;
    if (!toNodeCenter) sPivotHooks->mFoldPivotsIntoOffsets(*this, OzmVector4(0.0, 0.0, 0.0, 0.0));
    ResetPivotSet(eDestinationPivot);
    SetPivotStateRecursive(eSourcePivot, ePivotActive);
    sPivotHooks->mConvertRecursive(*this, nullptr, eDestinationPivot, frameRate, keyReduce);
    ResetPivotSet(eSourcePivot);
    if (forceResetLimits) ResetLimitsRecursive();
}

// ---- Layer conversions ------------------------------------------------------------------

void OzmScene::FillMaterialLayersFromConnections()
{
    if (sLayerHooks) sLayerHooks->mFillMaterialLayersFromConnections(*this);
}

void OzmScene::FillTextureLayersFromConnections()
{
    if (sLayerHooks) sLayerHooks->mFillTextureLayersFromConnections(*this);
}

void OzmScene::ConvertMaterialIndicesToDirect()
{
    if (sLayerHooks) sLayerHooks->mConvertMaterialIndicesToDirect(*this);
}

void OzmScene::ConnectMaterialsFromLayers()
{
    if (sLayerHooks) sLayerHooks->mConnectMaterialsFromLayers(*this);
}

void OzmScene::ConnectTexturesFromLayers()
{
    if (sLayerHooks) sLayerHooks->mConnectTexturesFromLayers(*this);
}

// ---- Fix-ups --------------------------------------------------------------------------------

void OzmScene::SyncShowPropertyForInstance()
{
    const OzmCriteria attributes = OzmCriteria::ObjectType(OzmNodeAttribute::ClassId);
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    for (int a = 0, count = GetSrcObjectCount(attributes); a < count; ++a)
    {
        const OzmObject* attribute = GetSrcObject(attributes, a);
        const int users = attribute ? attribute->GetDstObjectCount(nodes) : 0;
        if (users < 2) continue;
        OzmBool shown = true;
        for (int n = 0; n < users && shown; ++n)
            shown = static_cast<OzmNode*>(attribute->GetDstObject(nodes, n))->Show.Get();
        for (int n = 0; n < users; ++n)
            OzmSetIfChanged(static_cast<OzmNode*>(attribute->GetDstObject(nodes, n))->Show, shown, eOzmBool);
    }
}

void OzmScene::FixSkeletonInheritType(OzmNode* node)
{
    if (!node) return;
    for (int i = 0, count = node->GetChildCount(); i < count; ++i)
    {
        OzmNode* child = node->GetChild(i);
        if (!child) continue;
        if (child->GetLoadedFromFile() && child->GetSkeleton() &&
            child->GetTransformationInheritType() == OzmTransform::eInheritRrs)
        {
            const OzmNode* parent = child->GetParent();
            if (parent && !parent->GetSkeleton()) child->SetTransformationInheritType(OzmTransform::eInheritRSrs);
        }
        FixSkeletonInheritType(child);
    }
}
