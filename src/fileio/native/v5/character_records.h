#pragma once
// Version-5 characters, control sets, constraints and poses, both ways.
// A character is one "CHARACTER" record with its links (naming their
// models), solver parameters and control set; the "Constraints" section
// lists the characters; bind and rest poses name their nodes, and a
// character pose embeds its scene as a nested version-5 scene.
//
// What these files cannot hold: constraints other than characters (the
// "Constraints" section lists only the characters), a character's
// properties outside the parameter table, and control-set plugs other than
// the "<character>_Ctrl" one a read rebuilds from each control set.

#include "fileio/native/records/constraint_fields.h"
#include "fileio/native/records/record_families.h"

class OzmCharacter;
class OzmConstraint;
class OzmConstraintParent;
class OzmIO;
class OzmIOSettings;
class OzmManager;
class OzmNameSet;
class OzmPose;
class OzmScene;
class OzmStatus;

// ---- Writing ----------------------------------------------------------------

// One "CHARACTER" record per character of the scene.
void OzmWriteCharacters5(OzmIO& io, OzmScene& scene);
// The "Constraints" section listing the characters; nothing without one.
void OzmWriteConstraints5(OzmIO& io, OzmScene& scene);
// The character poses, each with its scene nested; false (the status tells
// why) when a pose scene could not be written.
bool OzmWriteCharacterPoses5(OzmIO& io, OzmScene& scene, OzmManager& manager, OzmIOSettings* settings,
                             OzmStatus& status);
// The bind and rest poses with their entries.
void OzmWritePoses5(OzmIO& io, OzmScene& scene);

// ---- Reading ----------------------------------------------------------------

// Every "CHARACTER" record of the current block (the legacy layout): the
// characters made, their links on the models named in models, then each
// made character's control-set plug and input.
void OzmReadCharacters5(OzmIO& io, OzmScene& scene, const OzmNameSet& models);
// One character's fields, its block entered: models, in the legacy layout,
// names the links' models. Gives the input type and index the record holds.
void OzmReadCharacter5(OzmIO& io, OzmCharacter& character, const OzmNameSet* models, int& inputType, int& inputIndex);

// The constraint kind (OzmConstraint::EType) a "Constraint" object's
// sub-type names exactly; 0 for any other text.
int OzmConstraintKindFromName5(const char* name);
// The block of a 5.8 constraint object of kinds 1 to 6; false when the
// constraint option is off (the caller drops the constraint). A parent
// constraint's older "Offset" fills offset and sets hasOffset: it belongs to
// the first source, which only the connections give.
bool OzmReadConstraint5(OzmIO& io, OzmConstraint& constraint, OzmIOSettings* settings,
                        double (&offset)[kOzmParentOffsetCount], bool& hasOffset);
// Once connected: the first source of the parent constraint takes the
// rotation and translation offsets (its offset properties made when it has
// none, its weight kept); nothing without a source.
void OzmApplyFirstSourceOffset5(OzmConstraintParent& constraint, const double (&offset)[kOzmParentOffsetCount]);

// Where pose entries find their nodes: legacy files by the model's name
// (models), the 5.8 layout by the object key (objects).
struct OzmPoseNodes5
{
    const OzmNameSet* mModels = nullptr;
    const OzmNameSet* mObjects = nullptr;
};

// The "Pose" records of the current block: character poses (with
// withCharacterPoses) and bind and rest poses. False only when a nested
// pose scene failed the whole read (the status holds eInvalidFile).
bool OzmReadPoses5(OzmIO& io, OzmScene& scene, OzmManager& manager, OzmIOSettings* settings, OzmStatus& status,
                   const OzmPoseNodes5& nodes, bool withCharacterPoses);
// The entries of one pose, its block entered.
void OzmReadPoseEntries5(OzmIO& io, OzmPose& pose, const OzmPoseNodes5& nodes);

// ---- Object records of the 5.8 layout ----------------------------------------
// Row bodies of the version-5 families, their block entered; each object
// made joins the scene and the reader's KeepRecordObject. Nothing is made
// outside a scene.
namespace OzmVersion5Records {
// A character, or a constraint the import options keep; a parent
// constraint's older offset goes to the reader's KeepParentOffset.
bool ReadConstraintObject(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
bool ReadControlSetPlugObject(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// A character pose with its nested scene, or a bind or rest pose whose
// entries name the nodes the reader's CollectRecordNodes gives.
bool ReadPoseObject(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
}  // namespace OzmVersion5Records
