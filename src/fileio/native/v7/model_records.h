#pragma once
// Version-7 model and node-attribute records: what the reader and the
// writer put beside a node's or an attribute's properties, and the fix-ups
// that older files need after they are read.

#include "objects/class_id.h"

class OzmManager;
class OzmObject;

// The attribute class a "NodeAttribute" record's sub-type word names; an
// invalid id for a word that is not one of the SDK's own.
OzmClassId OzmNodeAttributeClassForSubType(OzmManager& manager, const char* subType);

// Files of version 7200 or lower keep spot-light angles in "HotSpot" and
// "Cone angle": a light whose "InnerAngle" or "OuterAngle" still holds its
// default takes them.
void OzmFixOlderLightAngles(OzmObject* document);
