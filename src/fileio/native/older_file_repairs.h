#pragma once
// Repairs that scenes read from older native files need, shared by the
// readers of every version: each turns what an older file stores into the
// current scene model.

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
