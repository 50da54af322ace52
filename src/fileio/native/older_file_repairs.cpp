/*
 * Adjusts a scene or document that is already in memory, one separate pass per function, and skips
 * objects that are missing or of another kind without reporting them. The passes share no state
 * but the scene itself. The global camera settings link three of them: OzmTakeOverCameraNodes puts
 * cameras and a switcher there, while OzmRemapSwitcherCameraIndices and
 * OzmPlaceProducerCameraNodes work on what the settings hold when they are called, so the takeover
 * has to come first if they are to see its results.
 */
#include "fileio/native/older_file_repairs.h"

#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/character/character.h"
#include "animation/character/constraint.h"
#include "animation/character/scene_characters.h"
#include "base/ozm_array.h"
#include "geometry/layered_texture.h"
#include "objects/criteria.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/watched_pointer.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Turns one link round: the first object connected as a destination of the named property is
// disconnected and handed to SetReferenceObject, which is expected to connect it as a source. A
// property that is missing or has no destination object is left alone, so a constraint already
// linked the other way passes through unchanged.
void ReverseReference(OzmObject& constraint, const char* name)
{
    OzmProperty property = constraint.RootProperty.Find(name);
    if (!property.IsValid() || property.GetDstObjectCount() == 0) return;
    OzmObject* object = property.GetDstObject(0);
    property.DisconnectDstObject(object);
    OzmConstraint::SetReferenceObject(property, object);
    // A property that refused the change keeps the link it had.
    if (!property.IsConnectedSrcObject(object)) property.ConnectDstObject(object);
}
}  // namespace

// Copies the angles stored under the property names "HotSpot" and "Cone angle" into the light's
// InnerAngle and OuterAngle. With eAlwaysCopy the stored value replaces whatever is there;
// otherwise an angle already marked as modified is kept. The two angles are judged separately, so
// one may be copied while the other stays.
void OzmFixOlderLightAngles(OzmObject* document, OzmLightAngleRule rule)
{
    if (!document) return;
    const bool always = rule == OzmLightAngleRule::eAlwaysCopy;
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmLight* found = OzmCast<OzmLight>(document->GetSrcObject(i));
        if (!found) continue;
        OzmLight& light = *found;
        const OzmProperty hotSpot = light.RootProperty.Find("HotSpot");
        if (hotSpot.IsValid() && (always || !light.InnerAngle.Modified())) light.InnerAngle.CopyValue(hotSpot);
        const OzmProperty cone = light.RootProperty.Find("Cone angle");
        if (cone.IsValid() && (always || !light.OuterAngle.Modified())) light.OuterAngle.CopyValue(cone);
    }
}

void OzmReverseConstraintReferences(OzmObject* document)
{
    if (!document) return;
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmConstraint* object = OzmCast<OzmConstraint>(document->GetSrcObject(i));
        if (!object) continue;
        // The property holding the constrained object is named differently by constraint type, and
        // a single chain IK has two such links, one for each end of the chain. Types not listed
        // keep their links.
        switch (object->GetConstraintType())
        {
        case OzmConstraint::ePosition:
        case OzmConstraint::eRotation:
        case OzmConstraint::eScale:
        case OzmConstraint::eAim:
            ReverseReference(*object, "Constrained Object");
            break;
        case OzmConstraint::eParent:
            ReverseReference(*object, "Constrained object (Child)");
            break;
        case OzmConstraint::eSingleChainIK:
            ReverseReference(*object, "First Joint");
            ReverseReference(*object, "End Joint");
            break;
        default:
            break;
        }
    }
}

void OzmUpgradeSceneCharacters(OzmScene* scene, bool fromZero)
{
    const int count = OzmGetCharacterCount(scene);
    for (int i = 0; i < count; ++i)
    {
        OzmCharacter* character = OzmGetCharacter(scene, i);
        if (!character) continue;
        // With the version set to 0 first, UpgradeVersion starts from 0 instead of the version the
        // character carried.
        if (fromZero) character->SetVersion(0);
        character->UpgradeVersion();
    }
}

// Works in three steps: sort the candidates into producer cameras and a switcher, give the
// switcher to the settings, then destroy the nodes whose cameras were taken. The candidates array
// itself is not changed, so afterwards it still holds pointers to destroyed nodes; forget is
// called before each destruction here so that the caller can drop its own pointers in time.
void OzmTakeOverCameraNodes(OzmScene& scene, const OzmArray<OzmNode*>& candidates, bool keepSources,
                            OzmForgetObject forget, void* context)
{
    auto forgetting = [forget, context](const OzmObject* object) {
        if (forget) forget(context, object);
    };
    OzmGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
    OzmArray<OzmNode*> taken;
    OzmCameraSwitcher* switcher = nullptr;
    for (int i = 0; i < candidates.GetCount(); ++i)
    {
        OzmNode* node = candidates.GetAt(i);
        OzmNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        if (!attribute) continue;
        // The last switcher is the scene's; the others stay ordinary models.
        if (attribute->Is(OzmCameraSwitcher::ClassId))
            switcher = static_cast<OzmCameraSwitcher*>(attribute);
        else if (attribute->Is(OzmCamera::ClassId) &&
                 cameras.SetProducerCameraFromCamera(node->GetName(), static_cast<OzmCamera*>(attribute), keepSources))
            taken.Add(node);
    }
    if (switcher)
    {
        // The settings let go of the node of the switcher they held.
        if (OzmCameraSwitcher* held = cameras.GetCameraSwitcher())
            if (held != switcher)
                if (OzmObject* heldNode = held->GetNode()) forgetting(heldNode);
        cameras.SetCameraSwitcher(switcher);
    }
    // Destruction waits until the candidates have all been looked at, so the loop above does not
    // meet a node destroyed by its own work.
    for (int i = taken.GetCount() - 1; i >= 0; --i)
    {
        OzmNode* node = taken.GetAt(i);
        // The attribute is watched because destroying the node may take it along; it is tested
        // again after that call before being used.
        OzmWatchedPointer<OzmNodeAttribute> attribute;
        attribute = node->GetNodeAttribute();
        forgetting(node);
        node->Destroy();
        // The settings hold a copy; the camera read for it has no other use.
        if (attribute && attribute->GetDstObjectCount() == 0)
        {
            // The plain pointer is taken and the watch released before the camera is destroyed.
            OzmNodeAttribute* camera = attribute.Get();
            attribute = nullptr;
            forgetting(camera);
            camera->Destroy();
        }
    }
}

// Rewrites the switcher's camera index from a place in its own name list to a place in the scene's
// list of cameras, both counted from 1. With names B, A and scene cameras A, B, C the table is 2,
// 1, so an index of 1 becomes 2. Values are replaced in place, so a second run would map the new
// numbers again: that 2 would turn back into 1.
void OzmRemapSwitcherCameraIndices(OzmScene& scene)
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
            // The first camera of that name wins, and c + 1 makes the place count from 1; a name
            // found nowhere leaves -1 in the table.
            if (named && std::strcmp(named->GetName(), name ? name : "") == 0) place = c + 1;
        }
        table.Add(place);
    }
    // The place a value in 1..names maps to; -1 when it maps to none.
    auto mapped = [&](double value) {
        // Written as a negated range test so that NaN is refused too. A fraction is cut off: with
        // three names, 2.7 uses the entry of the second name, while 3.5 is out of range.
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
            // The channel's own value and the curve's keys are mapped separately, in every layer
            // of every stack. A value that maps to nothing, such as 0, stays as it is.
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

// Gives each producer camera's node the camera's Position as its local translation. A node whose
// translation has a curve node connected is skipped, so animated placement is not overwritten.
void OzmPlaceProducerCameraNodes(OzmScene& scene)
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
// Copies each layer texture's default alpha into the layered texture's alpha list. The index i
// serves both as the place among the connected textures and as the layer number, so the two orders
// must agree; textures that are not layered are passed over.
void OzmTakeLayerAlphasFromTextures(OzmScene& scene)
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
