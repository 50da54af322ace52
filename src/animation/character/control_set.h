#pragma once
// OzmControlSet: the rig through which a character is driven: its kind
// (forward and inverse or inverse kinematics only), a node per character
// node id (the control-set links), 44 effectors with their activity flags
// and up to 14 auxiliary effector nodes per effector. Every character owns
// one; it is a plain class, not an object of the object model. Each node it
// references carries a back-reference to the owning character (kind 1 for a
// link, 2 for an effector, 3 for an auxiliary effector with sub id set - 1).
//
// OzmControlSetLink and OzmEffector are its plain records.

#include "base/hook_new.h"
#include "base/ozm_string.h"

class OzmCharacter;
class OzmControlSetPlug;
class OzmNode;

class OzmControlSetLink
{
public:
    OzmControlSetLink() { Reset(); }
    OzmControlSetLink(const OzmControlSetLink& other) = default;
    OzmControlSetLink& operator=(const OzmControlSetLink& other) = default;

    void Reset()
    {
        mNode = nullptr;
        mTemplateName.Clear();
    }

    OzmNode* mNode;
    OzmString mTemplateName;
};

// The effectors in id order, each with its name stem ("Hips" gives eHips
// and "HipsEffector").
// clang-format off
#define OZM_EFFECTOR_IDS(X) \
    X(Hips) X(LeftAnkle) X(RightAnkle) X(LeftWrist) X(RightWrist) X(LeftKnee) X(RightKnee) \
    X(LeftElbow) X(RightElbow) X(ChestOrigin) X(ChestEnd) X(LeftFoot) X(RightFoot) X(LeftShoulder) \
    X(RightShoulder) X(Head) X(LeftHip) X(RightHip) X(LeftHand) X(RightHand) X(LeftHandThumb) \
    X(LeftHandIndex) X(LeftHandMiddle) X(LeftHandRing) X(LeftHandPinky) X(LeftHandExtraFinger) \
    X(RightHandThumb) X(RightHandIndex) X(RightHandMiddle) X(RightHandRing) X(RightHandPinky) \
    X(RightHandExtraFinger) X(LeftFootThumb) X(LeftFootIndex) X(LeftFootMiddle) X(LeftFootRing) \
    X(LeftFootPinky) X(LeftFootExtraFinger) X(RightFootThumb) X(RightFootIndex) X(RightFootMiddle) \
    X(RightFootRing) X(RightFootPinky) X(RightFootExtraFinger)
// clang-format on

class OzmEffector
{
public:
#define OZM_EFFECTOR_MEMBER(name) e##name,
    enum ENodeId
    {
        OZM_EFFECTOR_IDS(OZM_EFFECTOR_MEMBER) eNodeIdCount
    };
#undef OZM_EFFECTOR_MEMBER

    enum ESetId
    {
        eDefaultSet = 0,
        eAux1Set,
        eAux2Set,
        eAux3Set,
        eAux4Set,
        eAux5Set,
        eAux6Set,
        eAux7Set,
        eAux8Set,
        eAux9Set,
        eAux10Set,
        eAux11Set,
        eAux12Set,
        eAux13Set,
        eAux14Set,
        eSetIdCount
    };

    OzmEffector()
    {
        Reset();
    }
    OzmEffector(const OzmEffector& other) = default;
    OzmEffector& operator=(const OzmEffector& other) = default;

    // No node, shown, every activity flag off.
    void Reset()
    {
        mNode = nullptr;
        mShow = true;
        mTActive = false;
        mRActive = false;
        mCandidateTActive = false;
        mCandidateRActive = false;
    }

    OzmNode* mNode;
    bool mShow;
    bool mTActive;
    bool mRActive;
    bool mCandidateTActive;
    bool mCandidateRActive;
};

class OzmControlSet : public OzmHookAllocated
{
public:
    enum EType
    {
        eNone = 0,
        eFkIk = 1,
        eIkOnly = 2
    };

    static constexpr int kLinkCount = 241;
    static constexpr int kAuxCount = OzmEffector::eSetIdCount - 1;

    OzmControlSet();
    // Withdraws every back-reference (Reset) first.
    ~OzmControlSet();

    // The character named in every back-reference; set by the character
    // that owns the set.
    void SetCharacter(OzmCharacter* character) { mCharacter = character; }
    OzmCharacter* GetCharacter() const { return mCharacter; }

    EType GetType() const { return mType; }
    void SetType(EType type) { mType = type; }
    bool GetUseAxis() const { return mUseAxis; }
    void SetUseAxis(bool useAxis) { mUseAxis = useAxis; }
    bool GetLockTransform() const { return mLockTransform; }
    void SetLockTransform(bool lock) { mLockTransform = lock; }
    bool GetLock3DPick() const { return mLock3DPick; }
    void SetLock3DPick(bool lock) { mLock3DPick = lock; }

    // Ids are character node ids 0 to 240; others give false. A link with
    // neither node nor template name empties the stored one.
    bool SetControlSetLink(int nodeId, const OzmControlSetLink& link);
    // False as well for a link with neither node nor template name.
    bool GetControlSetLink(int nodeId, OzmControlSetLink* link = nullptr) const;
    // Effector ids 0 to 43. An effector without node resets the stored one
    // to the plain defaults.
    bool SetEffector(int effectorId, const OzmEffector& effector);
    // False as well for an effector without node.
    bool GetEffector(int effectorId, OzmEffector* effector = nullptr) const;
    // Set ids 1 to 14 (the default set is the effector itself); null
    // empties the slot.
    bool SetEffectorAux(int effectorId, OzmNode* node, int setId = OzmEffector::eAux1Set);
    // False as well for an empty slot.
    bool GetEffectorAux(int effectorId, OzmNode** node = nullptr, int setId = OzmEffector::eAux1Set) const;

    // The id of the effector named name (exact bytes), -1 when none is.
    static int GetEffectorNodeId(const char* name);
    // Null outside 0 to 43.
    static const char* GetEffectorNodeName(int effectorId);

    // Type none, locks off (use axis kept); every node reference dropped
    // (links without node keep their template names); effectors reset and
    // the initial flags of effectors 0 to 4 set again.
    void Reset();

    // The set from a plug's properties and connections: type and use axis,
    // then link nodes, effector nodes and auxiliary nodes. Template names
    // and effector flags do not travel through a plug.
    void FromPlug(const OzmControlSetPlug& plug);
    // The set into a plug: its type, use axis and node connections.
    void ToPlug(OzmControlSetPlug& plug) const;

    // The node of a back-reference is going: forgets it without telling
    // the node (kind 1, 2 or 3 as in the back-reference).
    void ForgetNode(const OzmNode* node, int kind, int id, int subId);

private:
    OzmControlSet(const OzmControlSet&) = delete;
    OzmControlSet& operator=(const OzmControlSet&) = delete;

    void SetInitialEffectorFlags();
    void AddBackReference(OzmNode* node, int kind, int id, int subId) const;
    void RemoveBackReference(OzmNode* node, int kind, int id, int subId) const;

    OzmCharacter* mCharacter;
    EType mType;
    bool mUseAxis;
    bool mLockTransform;
    bool mLock3DPick;
    OzmControlSetLink mLinks[kLinkCount];
    OzmEffector mEffectors[OzmEffector::eNodeIdCount];
    OzmNode* mAux[OzmEffector::eNodeIdCount][kAuxCount];
};
