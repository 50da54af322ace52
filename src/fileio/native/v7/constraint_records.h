#pragma once
// Fix-ups of constraint records read from older version-7 files.

class OzmObject;

// Files of version 7400 or lower store a constraint's constrained objects
// (and the joints of a single-chain IK) as the reference property being a
// source of the object. Turns every such link of document's constraints
// into today's direction: the object becomes the property's source.
void OzmReverseConstraintReferences(OzmObject* document);
