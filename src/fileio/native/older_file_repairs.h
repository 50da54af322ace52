#pragma once
// Repairs that scenes read from older native files need, shared by the
// readers of every version: each turns what an older file stores into the
// current scene model.

#include "base/ozm_array.h"

class OzmNode;
class OzmObject;
class OzmScene;

// Older files keep spot-light angles in "HotSpot" and "Cone angle". Which
// lights take them differs between versions.
enum class OzmLightAngleRule
{
    eKeepModified,  // only an "InnerAngle"/"OuterAngle" still at its default
    eAlwaysCopy,    // whenever the older property exists
};
void OzmFixOlderLightAngles(OzmObject* document, OzmLightAngleRule rule = OzmLightAngleRule::eKeepModified);

// Older files store a constraint's constrained objects (and the joints of a
// single-chain IK) as the reference property being a source of the object.
// Turns every such link of document's constraints into today's direction:
// the object becomes the property's source.
void OzmReverseConstraintReferences(OzmObject* document);

// Every character of the scene gets OzmCharacter::UpgradeVersion. With
// fromZero the stored version is reset first, so the whole upgrade runs
// (files that predate character versions).
void OzmUpgradeSceneCharacters(OzmScene* scene, bool fromZero = false);

// Told of each object a repair destroys, before it goes (a reader's map of
// the file's objects forgets it).
using OzmForgetObject = void (*)(void* context, const OzmObject* object);

// Producer cameras and the camera switcher that files store as nodes: the
// scene's camera settings take them over. Of the candidates, in the
// reader's order, a node whose camera the settings take as a producer
// camera goes (with its camera when nothing else holds it); the last node
// with a switcher gives the scene its switcher, the others stay ordinary
// models. keepSources is the settings' connectSources.
void OzmTakeOverCameraNodes(OzmScene& scene, const OzmArray<OzmNode*>& candidates, bool keepSources,
                            OzmForgetObject forget = nullptr, void* context = nullptr);

// Files number the switcher's cameras by their names' places in its name
// list; in the scene "Camera Index" counts the scene's cameras (1-based).
// Values no name maps stay as they are.
void OzmRemapSwitcherCameraIndices(OzmScene& scene);

// A producer camera's node stands where the camera's position says, unless
// an animation moves it. The value is copied: the node's property stays
// its own.
void OzmPlaceProducerCameraNodes(OzmScene& scene);

// Each layer's alpha from the "Texture alpha" of the texture at its index.
void OzmTakeLayerAlphasFromTextures(OzmScene& scene);
