#pragma once
// Version-7 model and node-attribute records: what the reader and the
// writer put beside a node's or an attribute's properties, and the fix-ups
// that older files need after they are read.

#include "fileio/native/attribute_fields.h"

class OzmObject;

// Files of version 7200 or lower keep spot-light angles in "HotSpot" and
// "Cone angle": a light whose "InnerAngle" or "OuterAngle" still holds its
// default takes them.
void OzmFixOlderLightAngles(OzmObject* document);
