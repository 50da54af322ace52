/*
 * Turns node attributes into triangle meshes and puts the results where the sources stood. The
 * attribute overload of Triangulate picks a path by kind, builds a separate mesh and passes it to
 * HandOver, which moves the blend-shape animation, then the nodes, and with replace destroys the
 * source last. The scene overload runs this over a list taken beforehand. Curve work depends on
 * the installed hooks: without them TransferBlendShapeAnimation does nothing, while
 * DestroyBlendShapes still removes the shapes.
 */
#include "geometry/converter.h"
#include "geometry/converter_split.h"

#include "geometry/blend_shape.h"
#include "geometry/converter_animation_hooks.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The nodes holding an object, in connection order, taken before any of
// them changes.
void CollectNodes(const OzmObject* object, OzmArray<OzmNode*>& nodes)
{
    const OzmCriteria nodeCriteria = OzmCriteria::ObjectType(OzmNode::ClassId);
    const int count = object->GetDstObjectCount(nodeCriteria);
    for (int i = 0; i < count; ++i) nodes.Add(static_cast<OzmNode*>(object->GetDstObject(nodeCriteria, i)));
}
}  // namespace

// ---- Triangulation of attributes and scenes --------------------------------------------

OzmNodeAttribute* OzmGeometryConverter::Triangulate(OzmNodeAttribute* attribute, bool replace, bool legacy)
{
    if (!attribute) return nullptr;
    switch (attribute->GetAttributeType())
    {
    case OzmNodeAttribute::eMesh:
        break;
    case OzmNodeAttribute::eNurbs:
    case OzmNodeAttribute::ePatch:
    {
        auto* surface = static_cast<OzmGeometry*>(attribute);
        OzmMesh* result = attribute->GetAttributeType() == OzmNodeAttribute::eNurbs
                              ? TriangulateNurbs(static_cast<OzmNurbs*>(attribute))
                              : TriangulatePatch(static_cast<OzmPatch*>(attribute));
        if (!result) return nullptr;
        HandOver(surface, result, replace);
        return result;
    }
    case OzmNodeAttribute::eNurbsSurface:
    {
        // Sampled as the NURBS it converts to, which only passes through.
        auto* surface = static_cast<OzmNurbsSurface*>(attribute);
        OzmNurbs* nurbs = ConvertNurbsSurfaceToNurbs(surface);
        if (!nurbs) return nullptr;
        OzmMesh* result = TriangulateNurbs(nurbs);
        // Destroyed before the result is tested, so a failed sampling leaves no intermediate NURBS
        // behind.
        nurbs->Destroy();
        if (!result) return nullptr;
        // The surface is handed over, not the NURBS, because the nodes and the animated channels
        // belong to the surface.
        HandOver(surface, result, replace);
        return result;
    }
    default:
        return attribute;
    }
    auto* source = static_cast<OzmMesh*>(attribute);
    // Only meshes get here, since the other cases return. The source itself may come back, so a
    // caller must compare the result with its argument before treating it as a new mesh.
    if (source->IsTriangleMesh()) return attribute;
    if (!mManager || source->GetControlPointsCount() <= 0) return nullptr;
    // A bad polygon (a corner naming no control point, one point used
    // twice, fewer than three corners) would send per-corner data astray.
    if (source->CheckSamePointTwice()) return nullptr;
    const int pointCount = source->GetControlPointsCount();

    OzmMesh* result = legacy ? TriangulateMeshFixedPattern(source) : TriangulateMeshPlanar(source);
    if (!result) return nullptr;
    // Records the polygons as they were before triangulation. It reads the source, so it has to
    // precede HandOver, which may destroy the source.
    result->SetPreTriangulation(source->GetPolygonRecords(), source->GetPolygonVertexArray(), pointCount);
    HandOver(source, result, replace);
    return result;
}

// The animation goes over first, while the source still has its channels and curves; the nodes
// follow, and the source goes last because the earlier steps read it.
void OzmGeometryConverter::HandOver(OzmGeometry* source, OzmMesh* result, bool replace)
{
    OzmDocument* document = source->GetDocument();
    if (document && document->Is(OzmScene::ClassId))
        TransferBlendShapeAnimation(static_cast<OzmScene*>(document), source, result);

    OzmArray<OzmNode*> nodes;
    CollectNodes(source, nodes);
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        OzmNode* node = nodes.GetAt(i);
        if (replace) node->RemoveNodeAttribute(source);
        node->AddNodeAttribute(result);
        // The new mesh is taken to be the node's last attribute: a node that held only the source
        // gets index 0 under replace and index 1 when the source stays.
        const OzmInt defaultIndex = node->GetNodeAttributeCount() - 1;
        node->DefaultAttributeIndex.Set(&defaultIndex, eOzmInt);
    }
    if (replace)
    {
        DestroyBlendShapes(source, true);
        source->Destroy();
    }
}

bool OzmGeometryConverter::Triangulate(OzmScene* scene, bool replace, bool legacy)
{
    if (!scene) return false;
    const OzmCriteria attributeCriteria = OzmCriteria::ObjectType(OzmNodeAttribute::ClassId);
    const int count = scene->GetSrcObjectCount(attributeCriteria);
    if (count == 0) return true;
    // Both lists are filled before the first change, as replacing destroys attributes and would
    // shift the scene's indices under the loop.
    OzmArray<OzmNodeAttribute*> attributes;
    OzmArray<int> holders;
    for (int i = 0; i < count; ++i)
    {
        auto* attribute = static_cast<OzmNodeAttribute*>(scene->GetSrcObject(attributeCriteria, i));
        attributes.Add(attribute);
        // The scene is itself one destination. An attribute that starts at 2 and is left with 1
        // can be destroyed below; one that started at 1 has lost nothing and is kept.
        holders.Add(attribute->GetDstObjectCount());
    }
    bool all = true;
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        OzmNodeAttribute* attribute = attributes.GetAt(i);
        OzmNodeAttribute* result = Triangulate(attribute, replace, legacy);
        if (!result)
        {
            all = false;
            continue;
        }
        // An attribute that came back as itself but lost its nodes in the
        // pass is no longer used by anything.
        if (replace && result == attribute && attribute->GetSrcObjectCount() == 0 &&
            attribute->GetDstObjectCount() <= 1 && attribute->GetDstObjectCount() < holders.GetAt(i))
            attribute->Destroy();
    }
    return all;
}

// ---- Shared steps ------------------------------------------------------------------------

void OzmGeometryConverter::ReplaceNodeAttribute(OzmNode* node, OzmNodeAttribute* attribute)
{
    if (!node || !attribute) return;
    OzmNodeAttribute* old = node->GetNodeAttribute();
    if (!old) return;
    OzmArray<OzmNode*> nodes;
    CollectNodes(old, nodes);
    // With several holders the list already includes node; otherwise node is the only one to set.
    if (nodes.GetCount() < 2)
        node->SetNodeAttribute(attribute);
    else
        for (int i = 0; i < nodes.GetCount(); ++i) nodes.GetAt(i)->SetNodeAttribute(attribute);
    old->Destroy();
}

// Shapes and channels are paired by index, so both geometries need their blend shapes and channels
// in the same order. With no hooks or no animation layers nothing is written, not even
// DeformPercent.
void OzmGeometryConverter::TransferBlendShapeAnimation(OzmScene* scene, OzmGeometry* from, OzmGeometry* to)
{
    if (!scene || !from || !to) return;
    const OzmConverterAnimationHooks* hooks = OzmGetConverterAnimationHooks();
    if (!hooks) return;
    OzmArray<OzmAnimLayer*> layers;
    hooks->mCollectLayers(scene, layers);
    OzmManager* manager = scene->GetManager();
    for (int l = 0; l < layers.GetCount(); ++l)
    {
        OzmAnimLayer* layer = layers.GetAt(l);
        const int shapes = from->GetDeformerCount(OzmDeformer::eBlendShape);
        for (int j = 0; j < shapes; ++j)
        {
            auto* oldShape = static_cast<OzmBlendShape*>(from->GetDeformer(j, OzmDeformer::eBlendShape));
            auto* newShape = static_cast<OzmBlendShape*>(to->GetDeformer(j, OzmDeformer::eBlendShape));
            if (!newShape) newShape = OzmBlendShape::Create(manager, oldShape->GetName());
            if (!newShape) continue;
            for (int k = 0; k < oldShape->GetBlendShapeChannelCount(); ++k)
            {
                OzmBlendShapeChannel* oldChannel = oldShape->GetBlendShapeChannel(k);
                OzmBlendShapeChannel* newChannel = newShape->GetBlendShapeChannel(k);
                if (!newChannel) newChannel = OzmBlendShapeChannel::Create(manager, oldChannel->GetName());
                // A curve on this layer is copied into the target's curve. Without one the plain
                // percentage is carried over, so a still channel at 40 stays at 40.
                if (OzmAnimCurve* curve = from->GetShapeChannel(j, k, layer, false))
                {
                    if (OzmAnimCurve* target = to->GetShapeChannel(j, k, layer, true)) hooks->mCopyCurve(target, curve);
                }
                else if (newChannel)
                {
                    const double percent = oldChannel->DeformPercent.Get();
                    newChannel->DeformPercent.Set(&percent, eOzmDouble);
                }
            }
        }
    }
}

// Takes index 0 each time, since destroying an entry shortens the list. Curve nodes are released
// before their channel goes, because they are found through its DeformPercent property.
void OzmGeometryConverter::DestroyBlendShapes(OzmGeometry* geometry, bool destroyCurves)
{
    if (!geometry) return;
    const OzmConverterAnimationHooks* hooks = OzmGetConverterAnimationHooks();
    while (OzmDeformer* deformer = geometry->GetDeformer(0, OzmDeformer::eBlendShape))
    {
        auto* blendShape = static_cast<OzmBlendShape*>(deformer);
        while (OzmBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(0))
        {
            if (hooks) hooks->mDestroyCurveNodes(channel->DeformPercent, destroyCurves);
            channel->Destroy();
            // A channel that outlives its destruction would loop forever.
            if (blendShape->GetBlendShapeChannel(0) == channel) blendShape->RemoveBlendShapeChannel(channel);
        }
        blendShape->Destroy();
        // The same guard one level up: a blend shape still in first place after Destroy ends the
        // walk.
        if (geometry->GetDeformer(0, OzmDeformer::eBlendShape) == deformer) return;
    }
}

bool OzmGeometryConverter::SplitMeshesPerMaterial(OzmScene* scene, bool replace)
{
    return OzmSplitMeshesPerMaterial(*this, scene, replace);
}

bool OzmGeometryConverter::SplitMeshPerMaterial(OzmMesh* mesh, bool replace)
{
    return OzmSplitMeshPerMaterial(*this, mesh, replace);
}
