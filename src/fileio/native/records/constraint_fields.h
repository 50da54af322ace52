#pragma once
// The fields of a parent constraint's record that older native files use
// for the offsets of its first source: "Version" 101 and an "Offset" of
// nine numbers (rotation, translation, three unused).

class OzmConstraintParent;
class OzmIO;
class OzmObject;

constexpr int kOzmParentOffsetCount = 6;

// The "Version" and "Offset" fields of the current block: false, with
// nothing read past the field's end, unless "Version" is 101 and "Offset"
// holds six numbers or more.
bool OzmReadParentOffsetFields(OzmIO& io, double (&values)[kOzmParentOffsetCount]);
// The first ".Offset R" property of the constraint takes the rotation;
// its ".Offset T" twin, when there is one, the translation.
void OzmApplyParentOffset(OzmObject& constraint, const double (&values)[kOzmParentOffsetCount]);
// "Version" 101 and "Offset" with the first source's offsets; nothing for a
// constraint without source.
void OzmWriteParentOffsetFields(OzmIO& io, const OzmConstraintParent& constraint);
