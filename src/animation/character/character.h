#pragma once
// OzmCharacter: binds the nodes of a skeleton to the 241 fixed node ids of a
// full-body solver and carries the solver's set-up: a characterisation link
// per node id, an input (another character or a control-set plug), a
// control set of its own, 320 solver properties and a set-up version. It is
// a constraint of type eCharacter. Characters are stored, not solved.
//
// Each link has a reference property "<node name>Link" (user tag id + 1000)
// whose source node is the link's node; a node linked to a character keeps a
// back-reference to it (kind 0, the id, sub id 0).
//
// The node-id groups, names and versions and the legacy parameter table are
// class-level lookups over static tables.

#include "animation/character/character_properties.h"
#include "animation/character/constraint.h"
#include "base/ozm_limits.h"
#include "base/vector4.h"

class OzmCloneMap;
class OzmControlSet;
class OzmNode;

class OzmCharacterLink
{
public:
    // A link in its reset state.
    OzmCharacterLink();
    // The value fields; the copy's property handle is invalid.
    OzmCharacterLink(const OzmCharacterLink& other);
    // The value fields; this link's property handle stays.
    OzmCharacterLink& operator=(const OzmCharacterLink& other);

    // Every value field to its default and the handle invalid.
    void Reset();

    OzmNode* mNode;
    OzmString mTemplateName;
    OzmVector4 mOffsetT;
    OzmVector4 mOffsetR;
    OzmVector4 mOffsetS;
    OzmVector4 mParentROffset;
    bool mHasRotSpace;
    OzmLimits mRLimits;
    OzmVector4 mPreRotation;
    OzmVector4 mPostRotation;
    int mRotOrder;
    double mAxisLen;
    // The owning character's link property of this id; not part of the value.
    OzmProperty mLinkProperty;
};

class OzmCharacter : public OzmConstraint, public OzmCharacterProperties
{
public:
    enum ENodeId
    {
        eHips = 0,
        eLeftHip,
        eLeftKnee,
        eLeftAnkle,
        eLeftFoot,
        eRightHip,
        eRightKnee,
        eRightAnkle,
        eRightFoot,
        eWaist,
        eChest,
        eLeftCollar,
        eLeftShoulder,
        eLeftElbow,
        eLeftWrist,
        eRightCollar,
        eRightShoulder,
        eRightElbow,
        eRightWrist,
        eNeck,
        eHead,
        eLeftHipRoll,
        eLeftKneeRoll,
        eRightHipRoll,
        eRightKneeRoll,
        eLeftShoulderRoll,
        eLeftElbowRoll,
        eRightShoulderRoll,
        eRightElbowRoll,
        eSpine2,
        eSpine3,
        eSpine4,
        eSpine5,
        eSpine6,
        eSpine7,
        eSpine8,
        eSpine9,
        eLeftThumbA,
        eLeftThumbB,
        eLeftThumbC,
        eLeftIndexA,
        eLeftIndexB,
        eLeftIndexC,
        eLeftMiddleA,
        eLeftMiddleB,
        eLeftMiddleC,
        eLeftRingA,
        eLeftRingB,
        eLeftRingC,
        eLeftPinkyA,
        eLeftPinkyB,
        eLeftPinkyC,
        eRightThumbA,
        eRightThumbB,
        eRightThumbC,
        eRightIndexA,
        eRightIndexB,
        eRightIndexC,
        eRightMiddleA,
        eRightMiddleB,
        eRightMiddleC,
        eRightRingA,
        eRightRingB,
        eRightRingC,
        eRightPinkyA,
        eRightPinkyB,
        eRightPinkyC,
        eReference,
        eLeftFloor,
        eRightFloor,
        eHipsTranslation,
        eProps0,
        eProps1,
        eProps2,
        eProps3,
        eProps4,
        eGameModeParentLeftHipRoll,
        eGameModeParentLeftKnee,
        eGameModeParentLeftKneeRoll,
        eGameModeParentRightHipRoll,
        eGameModeParentRightKnee,
        eGameModeParentRightKneeRoll,
        eGameModeParentLeftShoulderRoll,
        eGameModeParentLeftElbow,
        eGameModeParentLeftElbowRoll,
        eGameModeParentRightShoulderRoll,
        eGameModeParentRightElbow,
        eGameModeParentRightElbowRoll,
        eLeftUpLegRoll,
        eLeftLegRoll,
        eRightUpLegRoll,
        eRightLegRoll,
        eLeftArmRoll,
        eLeftForeArmRoll,
        eRightArmRoll,
        eRightForeArmRoll,
        eLeftHandFloor,
        eRightHandFloor,
        eLeftHand,
        eRightHand,
        eNeck1,
        eNeck2,
        eNeck3,
        eNeck4,
        eNeck5,
        eNeck6,
        eNeck7,
        eNeck8,
        eNeck9,
        eLeftInHandThumb,
        eLeftThumbD,
        eLeftInHandIndex,
        eLeftIndexD,
        eLeftInHandMiddle,
        eLeftMiddleD,
        eLeftInHandRing,
        eLeftRingD,
        eLeftInHandPinky,
        eLeftPinkyD,
        eLeftInHandExtraFinger,
        eLeftExtraFingerA,
        eLeftExtraFingerB,
        eLeftExtraFingerC,
        eLeftExtraFingerD,
        eRightInHandThumb,
        eRightThumbD,
        eRightInHandIndex,
        eRightIndexD,
        eRightInHandMiddle,
        eRightMiddleD,
        eRightInHandRing,
        eRightRingD,
        eRightInHandPinky,
        eRightPinkyD,
        eRightInHandExtraFinger,
        eRightExtraFingerA,
        eRightExtraFingerB,
        eRightExtraFingerC,
        eRightExtraFingerD,
        eLeftInFootThumb,
        eLeftFootThumbA,
        eLeftFootThumbB,
        eLeftFootThumbC,
        eLeftFootThumbD,
        eLeftInFootIndex,
        eLeftFootIndexA,
        eLeftFootIndexB,
        eLeftFootIndexC,
        eLeftFootIndexD,
        eLeftInFootMiddle,
        eLeftFootMiddleA,
        eLeftFootMiddleB,
        eLeftFootMiddleC,
        eLeftFootMiddleD,
        eLeftInFootRing,
        eLeftFootRingA,
        eLeftFootRingB,
        eLeftFootRingC,
        eLeftFootRingD,
        eLeftInFootPinky,
        eLeftFootPinkyA,
        eLeftFootPinkyB,
        eLeftFootPinkyC,
        eLeftFootPinkyD,
        eLeftInFootExtraFinger,
        eLeftFootExtraFingerA,
        eLeftFootExtraFingerB,
        eLeftFootExtraFingerC,
        eLeftFootExtraFingerD,
        eRightInFootThumb,
        eRightFootThumbA,
        eRightFootThumbB,
        eRightFootThumbC,
        eRightFootThumbD,
        eRightInFootIndex,
        eRightFootIndexA,
        eRightFootIndexB,
        eRightFootIndexC,
        eRightFootIndexD,
        eRightInFootMiddle,
        eRightFootMiddleA,
        eRightFootMiddleB,
        eRightFootMiddleC,
        eRightFootMiddleD,
        eRightInFootRing,
        eRightFootRingA,
        eRightFootRingB,
        eRightFootRingC,
        eRightFootRingD,
        eRightInFootPinky,
        eRightFootPinkyA,
        eRightFootPinkyB,
        eRightFootPinkyC,
        eRightFootPinkyD,
        eRightInFootExtraFinger,
        eRightFootExtraFingerA,
        eRightFootExtraFingerB,
        eRightFootExtraFingerC,
        eRightFootExtraFingerD,
        eLeftCollarExtra,
        eRightCollarExtra,
        // Ids 201 to 240 (the roll leaves) have names but no member.
        eNodeIdCount = 241
    };

    enum EGroupId
    {
        eGroupBase = 0,
        eGroupAuxiliary,
        eGroupSpine,
        eGroupRoll,
        eGroupSpecial,
        eGroupLeftHand,
        eGroupRightHand,
        eGroupProps,
        eGroupGameModeParent,
        eGroupNeck,
        eGroupLeftFoot,
        eGroupRightFoot,
        eGroupFloorContact,
        eGroupIdCount
    };

    enum EInputType
    {
        eInputActor = 0,
        eInputCharacter,
        eInputMarkerSet,
        eOutputMarkerSet,
        eInputStancePose
    };

    enum EErrorCode
    {
        eInternalError = 0,
        eErrorCount
    };

    static constexpr int kInitialVersion = 201650;

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCharacter* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmCharacter* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // ---- Overridden operations -------------------------------------------

    // Links (without nodes), offsets and names, and the control set's
    // settings, links and effectors (without nodes), from another character.
    OzmObject& CopyFrom(const OzmObject& source) override;
    // A deep clone copies the character and re-targets its control set onto
    // the clones of the nodes; other kinds are the object's clone.
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;
    OzmStringList GetTypeFlags() const override;
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;
    EType GetConstraintType() const override { return eCharacter; }

    // ---- Links and control set -------------------------------------------

    // The character's own record of an id 0 to 240; null otherwise.
    OzmCharacterLink* GetCharacterLinkPtr(int nodeId);
    // False outside 0 to 240 and for a link with neither node nor template
    // name; otherwise copies the link's value into link when one is given.
    bool GetCharacterLink(int nodeId, OzmCharacterLink* link = nullptr) const;
    // Stores the link's value for an id 0 to 240, moving the node's
    // back-reference; with updateLinkProperty the id's link property gets
    // the new node as its only source. False for other ids.
    bool SetCharacterLink(int nodeId, const OzmCharacterLink& link, bool updateLinkProperty = true);
    OzmControlSet& GetControlSet() const { return *mControlSet; }

    // ---- Input -----------------------------------------------------------

    // A character (eInputCharacter) or a control-set plug (eInputMarkerSet)
    // becomes the only source of "SourceObject" and of "Character" or
    // "ControlSet"; any other request is ignored.
    void SetInput(EInputType inputType, OzmObject* object);
    // eInputCharacter, eInputMarkerSet or eInputStancePose (no input or
    // another kind of object).
    EInputType GetInputType() const;
    OzmObject* GetInputObject() const;

    // Empties the initial name, drops every node reference of the links and
    // the control set and resets them; property values and connections
    // stay. Reset links no longer update their link properties.
    void Reset();

    // The solver set-up version of the stored data.
    int GetVersion() const { return mVersion; }
    void SetVersion(int version) { mVersion = version; }

    // ---- Versions ----------------------------------------------------------
    // Data below version 460 keeps "LeftLegRoll", "RightLegRoll",
    // "LeftForeArmRoll" and "RightForeArmRoll" in the complementary sense
    // (v there is 100 - v now).

    static constexpr int kLegacyVersionLimit = 460;
    bool IsLegacyVersion() const { return mVersion < kLegacyVersionLimit; }
    // A legacy character's four roll properties are inverted; the version
    // becomes 201650 in every case.
    void UpgradeVersion();
    // Stores version; the four roll properties are inverted only when the
    // change crosses 460, so a current character converted to another
    // current version keeps its values, and converting back to the version
    // held before restores them.
    void ConvertToVersion(int version);
    // 100 - v for a number, the negation for a bool, with the value of
    // channel 0 and every key of its curves in every layer of every stack
    // of the character's scene. False only for an invalid property.
    bool InvertProperty(OzmProperty& property);

    // The node of a back-reference is going: forgets it without telling
    // the node (kind 0 for a link, 1 to 3 for the control set).
    void ForgetNode(const OzmNode* node, int kind, int id, int subId);

    // ---- Node ids, groups and names (static table) -----------------------

    // Group ids 0 to 12 and indices inside the group; anything else gives
    // 0, -1 (element and version) or null (name).
    static int GetCharacterGroupCount(int group);
    static int GetCharacterGroupElementByIndex(int group, int index);
    static const char* GetCharacterGroupNameByIndex(int group, int index);
    static int GetCharacterGroupVersionByIndex(int group, int index);
    // The searches leave their outputs untouched when they find nothing.
    static bool GetCharacterGroupIndexByElement(int nodeId, int& group, int& index);
    // Id 67 (the reference) has version 4000 although it has no group.
    static bool GetCharacterGroupVersionByElement(int nodeId, int& version);
    // Without forceGroup every group is searched; with it the groups 0 up
    // to and including group (none below 0, all above 12).
    static bool FindCharacterGroupIndexByName(const char* name, bool forceGroup, int& group, int& index);
    static bool GetCharacterNodeNameFromNodeId(int nodeId, const char*& name);
    static bool GetCharacterNodeIdFromNodeName(const char* name, int& nodeId);

    // ---- Legacy parameters (static table of 243 rows) --------------------

    // The first row whose legacy name is name: its value and mode property
    // names (null when the row has none), unit and component. Untouched
    // outputs when no row matches.
    static bool GetLegacyParameterByName(const char* name, const char*& valueProperty, const char*& modeProperty,
                                         EPropertyUnit& unit, int& component);
    // The same for the occurrence-th row (0 first) carrying that legacy
    // name: "ShoulderCorrection" names two rows, and files hold a block for
    // each.
    static bool GetLegacyParameterByName(const char* name, int occurrence, const char*& valueProperty,
                                         const char*& modeProperty, EPropertyUnit& unit, int& component);
    // Row index 0 to 242; untouched outputs otherwise.
    static bool GetLegacyParameterByIndex(int index, const char*& valueProperty, const char*& modeProperty,
                                          EPropertyUnit& unit, int& component, const char*& legacyName);
    static int GetLegacyParameterCount();

protected:
    OzmCharacter(OzmManager* manager, const char* name);
    ~OzmCharacter() override;

private:
    void AssignInput(OzmProperty& property, OzmObject* object);
    // The counterpart of node in a clone: see Clone.
    static OzmNode* CloneCounterpart(OzmNode* node, OzmCloneSet* cloneSet, OzmObject* container);

    int mVersion;
    OzmCharacterLink mLinks[eNodeIdCount];
    OzmControlSet* mControlSet;
};

// Installs (or, with false, removes) the hook by which a node that goes
// makes its characters forget it. Run when the character class registers.
void OzmInstallCharacterNodeHooks();
void OzmRemoveCharacterNodeHooks();
