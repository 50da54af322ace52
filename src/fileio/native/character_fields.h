#pragma once
// The fields of a character inside its record, shared by the native
// versions that store characters: the characterisation flags, the five
// floor-contact links and the eleven groups of named links, each link with
// its offsets and rotation space. Also the road of a character pose whose
// scene is embedded as version-5 records.

class OzmCharacter;
class OzmIO;
class OzmIOSettings;
class OzmManager;
class OzmNameSet;
class OzmObject;
class OzmScene;

// Where the versions differ.
struct OzmCharacterFieldStyle
{
    // "CHARACTERIZE" is read into the character's property.
    bool mReadCharacterize = false;
    // The three flags are written from the character's properties; else
    // as a characterised, unlocked character.
    bool mFlagsFromProperties = false;
    // In named form, a member found narrows the search of the next names
    // to its own group and those below; else every name is looked up in
    // the enclosing group and those below.
    bool mNarrowNamedGroup = true;
    // An absent "MIN" reads (0, 0, 0) and an absent "MAX" the minimum;
    // else absent limits leave the link's as they were.
    bool mLimitsDefaultToMin = false;
    // Members whose version is at or above this are not written; 0 for no
    // limit.
    int mMemberVersionLimit = 0;
};

// The character fields of the current block from the flags on (the
// record's "Version" and properties are read by the caller). poseNodes,
// given inside a pose, finds the pose node a "NODE" field names.
void OzmReadCharacterFields(OzmIO& io, OzmCharacter& character, const OzmCharacterFieldStyle& style,
                            const OzmNameSet* poseNodes = nullptr);
// A link is written when its node belongs to ownerScene or it has a
// template name. poseScene is the pose scene when the character is a
// pose's: a link on one of its nodes also names that node.
void OzmWriteCharacterFields(OzmIO& io, OzmCharacter& character, const OzmObject* ownerScene,
                             const OzmObject* poseScene, const OzmCharacterFieldStyle& style);

// A pose scene embedded as version-5 records in the current block. The
// options that would pull more than the nodes into (or out of) the pose
// scene are off for the embedded road and get their values back on every
// exit; so does the codec's legacy layout.
bool OzmReadEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene* scene);
bool OzmWriteEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene& scene);
