// Scene-wide operations of OzmNode and OzmScene: pivot conversion and the
// material and texture layer conversions (bodies installed by the layers
// above), the alignment of "Show" between instances and the inherit-type
// repair of skeletons loaded from older files.

#include <cmath>

#include "base/ozm_array.h"
#include "base/red_black_tree.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/property_define.h"
#include "scenegraph/scene.h"
#include "scenegraph/scene_operation_hooks.h"

namespace {
const OzmNodePivotConversionHooks* sPivotHooks = nullptr;
const OzmSceneLayerConversionHooks* sLayerHooks = nullptr;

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

bool OzmPivotConversionFrameRateUsable(double frameRate)
{
    // A sampling period of at least one tick, so that resampling neither
    // divides by zero nor runs without end.
    if (!(frameRate > 0.0) || !std::isfinite(frameRate)) return false;
    OzmTime period;
    period.SetSecondDouble(1.0 / frameRate);
    return period.Get() > 0;
}

void OzmRunPivotConversion(OzmNode& node, OzmObject* stack, int target, double frameRate, bool keyReduce)
{
    if (sPivotHooks && OzmPivotConversionFrameRateUsable(frameRate))
        sPivotHooks->mConvertRecursive(node, stack, target, frameRate, keyReduce);
}

// ---- Pivot conversion -------------------------------------------------------------------

void OzmNode::ResetPivotsAndConvertAnimation(double frameRate, bool keyReduce, bool toNodeCenter, bool forceResetLimits)
{
    // Resetting the pivots without baking them would move the nodes, so
    // whatever stops the conversion stops the whole reset.
    if (!sPivotHooks || !OzmPivotConversionFrameRateUsable(frameRate) || !SceneOf(*this)) return;
    if (!toNodeCenter) sPivotHooks->mFoldPivotsIntoOffsets(*this, OzmVector4(0.0, 0.0, 0.0, 0.0));
    ResetPivotSet(eDestinationPivot);
    SetPivotStateRecursive(eSourcePivot, ePivotActive);
    OzmRunPivotConversion(*this, nullptr, eDestinationPivot, frameRate, keyReduce);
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
    // Depth first in child order. A file read without its checks may hold
    // a cycle of parents: each node is visited once.
    OzmSet<const OzmNode*> seen;
    OzmArray<OzmNode*> pending;
    seen.Insert(node);
    pending.Add(node);
    while (pending.GetCount() > 0)
    {
        OzmNode* parent = pending.GetAt(pending.GetCount() - 1);
        pending.RemoveLast();
        for (int i = parent->GetChildCount() - 1; i >= 0; --i)
        {
            OzmNode* child = parent->GetChild(i);
            if (!child || !seen.Insert(child).mSecond) continue;
            if (child->GetLoadedFromFile() && child->GetSkeleton() &&
                child->GetTransformationInheritType() == OzmTransform::eInheritRrs)
            {
                const OzmNode* up = child->GetParent();
                if (up && !up->GetSkeleton()) child->SetTransformationInheritType(OzmTransform::eInheritRSrs);
            }
            pending.Add(child);
        }
    }
}
