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
class OzmStatus;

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
    // The "GAMEMODEPARENT" group is read after the others.
    bool mReadGameModeParent = false;
};

// Where a read finds the nodes its records name.
struct OzmCharacterFieldNodes
{
    // Inside a pose: the pose node a "NODE" field names.
    const OzmNameSet* mPoseNodes = nullptr;
    // Files that name a link's model in the record: the model a "MODEL"
    // field names (its "Model::" prefix taken off).
    const OzmNameSet* mModels = nullptr;
};

// The character fields of the current block from the flags on (the
// record's "Version" and properties are read by the caller).
void OzmReadCharacterFields(OzmIO& io, OzmCharacter& character, const OzmCharacterFieldStyle& style,
                            const OzmCharacterFieldNodes& nodes = {});
// The "LINK" records of one group's block, named or positional: readMember
// gets each member's node id with the member's block entered. narrow as
// OzmCharacterFieldStyle::mNarrowNamedGroup.
void OzmReadGroupLinks(OzmIO& io, int group, bool narrow, void (*readMember)(void* context, int nodeId), void* context);
// The "PARAM" records of the current block (a "FILTERSET") into the
// character's properties: the n-th record of a name goes to the n-th row of
// that name in the parameter table.
void OzmReadCharacterParameters(OzmIO& io, OzmCharacter& character);
// A link is written when its node belongs to ownerScene or it has a
// template name. poseScene is the pose scene when the character is a
// pose's: a link on one of its nodes also names that node.
void OzmWriteCharacterFields(OzmIO& io, OzmCharacter& character, const OzmObject* ownerScene,
                             const OzmObject* poseScene, const OzmCharacterFieldStyle& style);

// A pose scene embedded as version-5 records in the current block. The
// options that would pull more than the nodes into (or out of) the pose
// scene are off for the embedded road and get their values back on every
// exit (but "EMBEDDED" with keepEmbeddedOff); so does the codec's legacy
// layout. Pose scenes nest at most kOzmPoseSceneDepthLimit deep: a deeper
// one fails with eInvalidFile in status, and so does any level above it.
constexpr int kOzmPoseSceneDepthLimit = 8;
bool OzmReadEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene* scene,
                              OzmStatus& status);
bool OzmWriteEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene& scene,
                               OzmStatus& status, bool keepEmbeddedOff = false);
