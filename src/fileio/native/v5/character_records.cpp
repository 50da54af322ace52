// Version-5 character, control-set and constraint records. The link and
// parameter blocks are read by the reader every native version shares;
// the writer here writes the version-5 form (models named in the links,
// forced members with their offsets twice, the parameter table).

#include "fileio/native/v5/character_records.h"

#include <cstdio>
#include <cstring>

#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/constraint.h"
#include "animation/character/constraint_aim.h"
#include "animation/character/constraint_axis.h"
#include "animation/character/constraint_parent.h"
#include "animation/character/constraint_single_chain_ik.h"
#include "animation/character/control_set.h"
#include "animation/character/control_set_plug.h"
#include "base/name_set.h"
#include "base/ozm_array.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/character_fields.h"
#include "fileio/native/records/constraint_fields.h"
#include "fileio/native/v5/reader_ozm5_impl.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

namespace {
// Members up to this version are written even when unset.
constexpr int kForcedMemberVersion = 4000;

// One block name with the id it stands for. The id is a node id in kSingleLinks but a group id in
// kGroups, so entries of the two tables cannot be swapped.
struct LinkBlock
{
    const char* mField;
    int mId;
};

// Each of these nodes has a block of its own directly under "CHARACTER", with the link fields
// right inside it and no nested "LINK".
const LinkBlock kSingleLinks[] = {{"REFERENCE", OzmCharacter::eReference},
                                  {"LEFT_FLOOR", OzmCharacter::eLeftFloor},
                                  {"RIGHT_FLOOR", OzmCharacter::eRightFloor},
                                  {"LEFT_HANDFLOOR", OzmCharacter::eLeftHandFloor},
                                  {"RIGHT_HANDFLOOR", OzmCharacter::eRightHandFloor}};

// The character's groups in writing order; the control set writes the
// first ten.
const LinkBlock kGroups[] = {{"BASE", OzmCharacter::eGroupBase},         {"AUXILIARY", OzmCharacter::eGroupAuxiliary},
                             {"SPINE", OzmCharacter::eGroupSpine},       {"NECK", OzmCharacter::eGroupNeck},
                             {"ROLL", OzmCharacter::eGroupRoll},         {"SPECIAL", OzmCharacter::eGroupSpecial},
                             {"LEFTHAND", OzmCharacter::eGroupLeftHand}, {"RIGHTHAND", OzmCharacter::eGroupRightHand},
                             {"LEFTFOOT", OzmCharacter::eGroupLeftFoot}, {"RIGHTFOOT", OzmCharacter::eGroupRightFoot},
                             {"PROPS", OzmCharacter::eGroupProps}};
// Counts the entries of kGroups from "BASE" to "RIGHTFOOT"; "PROPS" at index 10 falls outside.
// WriteControlSet and ControlSetReading::Read both index kGroups up to this bound, so a new group
// has to go after the tenth entry or the control set's blocks change.
constexpr int kControlSetGroups = 10;

// The style for the legacy layout; kObjectStyle below serves the object records of the other
// layout. OzmReadCharacter5 picks between them by IsLegacyLayout.
constexpr OzmCharacterFieldStyle kStyle = {.mReadGameModeParent = true};
constexpr OzmCharacterFieldStyle kObjectStyle = {};

// Null counts as not in the scene, so callers may use the object without a null check of their own
// once this has returned true.
bool InScene(const OzmObject* object, const OzmScene& scene)
{
    return object && object->GetDocument() == &scene;
}

// The name keeps its namespace prefix here. The control-set reader strips the prefix again before
// it looks a model up, except for the auxiliary effectors.
void WriteNamedField(OzmIO& io, const char* field, const OzmObject& object)
{
    io.WriteFieldString(field, object.GetNameWithNameSpacePrefix().Buffer());
}

// ---- Character links ----------------------------------------------------------

// A link counts as set when its model is in the scene or it has a template name.
const OzmCharacterLink* SetLink(OzmCharacter& character, int nodeId, const OzmScene& scene)
{
    // The pointer is null when the character holds no link for the node, which is treated like a
    // link with neither model nor template name.
    const OzmCharacterLink* link = character.GetCharacterLinkPtr(nodeId);
    if (!link || !(InScene(link->mNode, scene) || !link->mTemplateName.IsEmpty())) return nullptr;
    return link;
}

// Writes nine doubles, X, Y and Z of translation, rotation and scaling in that order. The fourth
// component of each vector is not stored.
void WriteOffsets(OzmIO& io, const OzmVector4& t, const OzmVector4& r, const OzmVector4& s)
{
    const char* const names[] = {"TOFFSETX", "TOFFSETY", "TOFFSETZ", "ROFFSETX", "ROFFSETY",
                                 "ROFFSETZ", "SOFFSETX", "SOFFSETY", "SOFFSETZ"};
    const OzmVector4* values[] = {&t, &r, &s};
    // i / 3 picks the vector and i % 3 its component: i = 5 gives values[1] and component 2, so
    // "ROFFSETZ" receives r[2].
    for (int i = 0; i < 9; ++i) io.WriteFieldDouble(names[i], (*values[i / 3])[i % 3]);
}

// Writes the fields inside a link's block, which the caller has already opened. An unset link
// writes nothing unless it is forced; then it has no "MODEL" or "NAME" but still gets the neutral
// offsets, zero for translation and rotation and one for scaling.
void WriteLinkFields(OzmIO& io, OzmCharacter& character, int nodeId, const OzmScene& scene, bool force)
{
    const OzmCharacterLink* link = SetLink(character, nodeId, scene);
    if (!link && !force) return;
    const OzmVector4 zero(0, 0, 0, 0);
    // The neutral scaling is one, since zeros would collapse the linked model. Its fourth
    // component is not written.
    const OzmVector4 one(1, 1, 1, 0);
    if (link)
    {
        if (link->mNode) WriteNamedField(io, "MODEL", *link->mNode);
        if (!link->mTemplateName.IsEmpty()) io.WriteFieldString("NAME", link->mTemplateName.Buffer());
    }
    const OzmVector4& t = link ? link->mOffsetT : zero;
    const OzmVector4& r = link ? link->mOffsetR : zero;
    const OzmVector4& s = link ? link->mOffsetS : one;
    WriteOffsets(io, t, r, s);
    // Forced links carry their offsets twice, as the readers of these files expect.
    if (force) WriteOffsets(io, t, r, s);
}

// Writes one "LINK" per member of the group, valued with the member's name and holding its fields.
// Forcing is decided member by member: an unset member of version 4000 is still written when force
// is on, while an unset one of version 4001 is left out.
void WriteGroupLinks(OzmIO& io, OzmCharacter& character, int group, const OzmScene& scene, bool force)
{
    const int count = OzmCharacter::GetCharacterGroupCount(group);
    for (int i = 0; i < count; ++i)
    {
        const int nodeId = OzmCharacter::GetCharacterGroupElementByIndex(group, i);
        const bool forced = force && OzmCharacter::GetCharacterGroupVersionByIndex(group, i) <= kForcedMemberVersion;
        // The test comes before BeginFieldWrite, so a skipped member leaves no empty "LINK"
        // behind.
        if (!SetLink(character, nodeId, scene) && !forced) continue;
        io.BeginFieldWrite("LINK");
        io.WriteValueString(OzmCharacter::GetCharacterGroupNameByIndex(group, i));
        io.BeginBlockWrite();
        // Takes the member's own forced flag, not the group's. A set member newer than
        // kForcedMemberVersion therefore carries its offsets once, an older one twice.
        WriteLinkFields(io, character, nodeId, scene, forced);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

// The block is written even if no member ends up in it, so each group passed here appears in the
// record under its own name.
void WriteGroupBlock(OzmIO& io, OzmCharacter& character, const LinkBlock& group, const OzmScene& scene)
{
    io.BeginFieldWrite(group.mField);
    io.BeginBlockWrite();
    WriteGroupLinks(io, character, group.mId, scene, true);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Parameters ---------------------------------------------------------------

void WriteParameters(OzmIO& io, OzmCharacter& character)
{
    // One "PARAM" is written for each row of the legacy table, in table order, each row joining up
    // to two character properties: one for the value and its limits, one for the mode.
    const int count = OzmCharacter::GetLegacyParameterCount();
    for (int row = 0; row < count; ++row)
    {
        // The names start out null because a null name means below that the row has no such
        // property.
        const char* valueName = nullptr;
        const char* modeName = nullptr;
        const char* name = "";
        OzmCharacter::EPropertyUnit unit{};
        int component = 0;
        OzmCharacter::GetLegacyParameterByIndex(row, valueName, modeName, unit, component, name);
        double value = 0.0, minimum = 0.0, maximum = 0.0;
        int mode = 0;
        // A row without a value name gets an empty property, fails IsValid and keeps value,
        // minimum and maximum at zero.
        const OzmProperty property = valueName ? character.RootProperty.Find(valueName) : OzmProperty();
        if (property.IsValid())
        {
            // Values of different types are brought to the one double that "VALUE0" holds: an enum
            // value of 2 becomes 2.0, a true bool 1.0. A type not listed here leaves the value at
            // zero.
            switch (property.GetPropertyDataType().GetType())
            {
            case eOzmInt:
            case eOzmEnum:
            {
                int number = 0;
                // Passes the property's own type, so that integers and enums can share this case.
                property.Get(&number, property.GetPropertyDataType().GetType());
                value = number;
                break;
            }
            case eOzmBool:
            {
                bool on = false;
                property.Get(&on, eOzmBool);
                value = on ? 1.0 : 0.0;
                break;
            }
            case eOzmDouble:
                property.Get(&value, eOzmDouble);
                break;
            case eOzmDouble3:
            {
                OzmDouble3 triple;
                property.Get(&triple, eOzmDouble3);
                // A three-part property is spread over several rows, each naming its component:
                // for (10, 20, 30) and component 1 the row stores 20. A component outside 0 to 2
                // leaves the value at zero.
                if (component >= 0 && component < 3) value = triple[component];
                break;
            }
            default:
                break;
            }
            // Each limit is taken separately, and one the property lacks is written as zero.
            if (property.HasMinLimit()) minimum = property.GetMinLimit();
            if (property.HasMaxLimit()) maximum = property.GetMaxLimit();
        }
        const OzmProperty modeProperty = modeName ? character.RootProperty.Find(modeName) : OzmProperty();
        if (modeProperty.IsValid())
        {
            // A bool mode becomes 0 or 1 and an enum mode its number; a mode property of another
            // type leaves "MODE" at 0.
            const EOzmType type = modeProperty.GetPropertyDataType().GetType();
            if (type == eOzmBool)
            {
                bool on = false;
                modeProperty.Get(&on, eOzmBool);
                mode = on ? 1 : 0;
            }
            else if (type == eOzmEnum)
                modeProperty.Get(&mode, eOzmEnum);
        }
        // Written whether or not the properties were found, so the number of "PARAM" blocks equals
        // the number of table rows.
        io.BeginFieldWrite("PARAM");
        io.BeginBlockWrite();
        io.WriteFieldString("NAME", name);
        io.WriteFieldInt("MODE", mode);
        io.WriteFieldDouble("MIN", minimum);
        io.WriteFieldDouble("MAX", maximum);
        io.WriteFieldDouble("VALUE0", value);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

// ---- Control sets -------------------------------------------------------------

bool SetControlSetLink(const OzmControlSet& controlSet, int nodeId, const OzmScene& scene, OzmControlSetLink& link)
{
    // Fills link as a side effect and returns true when it counts as set, by the same test as
    // SetLink for the character: a model in this scene or a template name.
    return controlSet.GetControlSetLink(nodeId, &link) && (InScene(link.mNode, scene) || !link.mTemplateName.IsEmpty());
}

// Writes nothing for a node without a link, which leaves the block opened by the caller empty.
// Unlike a character link, a control-set link has no offsets here.
void WriteControlSetLinkFields(OzmIO& io, const OzmControlSet& controlSet, int nodeId, const OzmScene& scene)
{
    OzmControlSetLink link;
    if (!controlSet.GetControlSetLink(nodeId, &link)) return;
    if (InScene(link.mNode, scene)) WriteNamedField(io, "MODEL", *link.mNode);
    if (!link.mTemplateName.IsEmpty()) io.WriteFieldString("NAME", link.mTemplateName.Buffer());
}

// Writes into a block the caller has opened: first the type and locks, then the reference, the ten
// groups, the effectors and their first auxiliary set. ControlSetReading::Read takes the same
// fields back, so a field renamed here has to be renamed there too.
void WriteControlSet(OzmIO& io, const OzmControlSet& controlSet, const OzmScene& scene, bool force)
{
    io.WriteFieldInt("TYPE", controlSet.GetType());
    io.WriteFieldInt("LOCK_XFORM", controlSet.GetLockTransform() ? 1 : 0);
    io.WriteFieldInt("LOCK_PICK", controlSet.GetLock3DPick() ? 1 : 0);
    // The reference has a block to itself, written even when it is unset; ReadLink then finds
    // neither name in it and leaves the link alone.
    io.BeginFieldWrite("REFERENCE");
    io.BeginBlockWrite();
    WriteControlSetLinkFields(io, controlSet, OzmCharacter::eReference, scene);
    io.EndBlockWrite();
    io.EndFieldWrite();
    for (int g = 0; g < kControlSetGroups; ++g)
    {
        io.BeginFieldWrite(kGroups[g].mField);
        io.BeginBlockWrite();
        const int count = OzmCharacter::GetCharacterGroupCount(kGroups[g].mId);
        for (int i = 0; i < count; ++i)
        {
            const int nodeId = OzmCharacter::GetCharacterGroupElementByIndex(kGroups[g].mId, i);
            OzmControlSetLink link;
            // The same rule as in WriteGroupLinks, but a forced unset member gives just a named
            // "LINK" with an empty block.
            const bool forced =
                force && OzmCharacter::GetCharacterGroupVersionByIndex(kGroups[g].mId, i) <= kForcedMemberVersion;
            if (!SetControlSetLink(controlSet, nodeId, scene, link) && !forced) continue;
            io.BeginFieldWrite("LINK");
            io.WriteValueString(OzmCharacter::GetCharacterGroupNameByIndex(kGroups[g].mId, i));
            io.BeginBlockWrite();
            WriteControlSetLinkFields(io, controlSet, nodeId, scene);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.BeginFieldWrite("EFFECTOR");
    io.BeginBlockWrite();
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
    {
        OzmEffector effector;
        // An effector without a model in this scene is dropped along with its flags. The checks
        // run in this order because effector is filled by GetEffector.
        if (!controlSet.GetEffector(id, &effector) || !InScene(effector.mNode, scene)) continue;
        io.BeginFieldWrite("LINK");
        io.BeginBlockWrite();
        // Effectors are told apart by this field, since their "LINK" has no value of its own as
        // the group members have. ReadEffector turns the name back into the id.
        io.WriteFieldString("NAME", OzmControlSet::GetEffectorNodeName(id));
        WriteNamedField(io, "MODEL", *effector.mNode);
        io.WriteFieldInt("SHOW", effector.mShow ? 1 : 0);
        io.WriteFieldInt("TACTIVE", effector.mTActive ? 1 : 0);
        io.WriteFieldInt("RACTIVE", effector.mRActive ? 1 : 0);
        io.WriteFieldInt("CANDIDATE_TACTIVE", effector.mCandidateTActive ? 1 : 0);
        io.WriteFieldInt("CANDIDATE_RACTIVE", effector.mCandidateRActive ? 1 : 0);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.BeginFieldWrite("EFFECTOR_AUX1");
    io.BeginBlockWrite();
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
    {
        OzmNode* node = nullptr;
        // InScene also rules out a null node, which the GetName call below depends on.
        if (!controlSet.GetEffectorAux(id, &node, OzmEffector::eAux1Set) || !InScene(node, scene)) continue;
        io.BeginFieldWrite("LINK");
        io.BeginBlockWrite();
        io.WriteFieldString("NAME", OzmControlSet::GetEffectorNodeName(id));
        // The plain name: readers look this one up as it stands.
        io.WriteFieldString("MODEL", node->GetName());
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// The control-set link of nodeId from the current block.
struct ControlSetReading
{
    // The struct holds references and a borrowed pointer, so it must not outlive the io, control
    // set and model set it was built from. OzmReadCharacter5 uses it as a local for a single Read.
    OzmIO& mIO;
    OzmControlSet& mControlSet;
    // May be null. No model is found then, so links can still be set by template name, while
    // effectors are passed over.
    const OzmNameSet* mModels;

    // Returns null for a missing set or an empty name. The cast is unchecked, so the set must hold
    // nothing but nodes.
    OzmNode* FindModel(const char* name, bool stripPrefix) const
    {
        if (!mModels || !name || !*name) return nullptr;
        return static_cast<OzmNode*>(mModels->Find(stripPrefix ? OzmObject::StripPrefix(name) : name));
    }

    // Static with a context pointer so that OzmReadGroupLinks can take it as its callback; Read
    // also calls it directly for the reference. The io must already stand inside the link's block.
    static void ReadLink(void* context, int nodeId)
    {
        const ControlSetReading& reading = *static_cast<const ControlSetReading*>(context);
        OzmControlSetLink link;
        link.mNode = reading.FindModel(reading.mIO.ReadFieldString("MODEL", ""), true);
        const char* name = reading.mIO.ReadFieldString("NAME", "");
        if (name && *name) link.mTemplateName = name;
        // An empty block, as the writer makes for a forced unset member, sets nothing, so a link
        // the control set already has is not overwritten by an empty one.
        if (link.mNode || !link.mTemplateName.IsEmpty()) reading.mControlSet.SetControlSetLink(nodeId, link);
    }

    // Reads one effector from the current "LINK" block. An unrecognised effector name or a model
    // that cannot be found skips the whole entry, flags included.
    void ReadEffector() const
    {
        const int id = OzmControlSet::GetEffectorNodeId(mIO.ReadFieldString("NAME", "Unknown"));
        if (id < 0) return;
        OzmNode* node = FindModel(mIO.ReadFieldString("MODEL", ""), true);
        if (!node) return;
        OzmEffector effector;
        // Starts from the control set's present effector, or a reset one if there is none. The
        // flags below use its values as defaults, so a flag absent from the record stays as it
        // was.
        if (!mControlSet.GetEffector(id, &effector)) effector.Reset();
        effector.mNode = node;
        effector.mShow = mIO.ReadFieldInt("SHOW", effector.mShow) != 0;
        effector.mTActive = mIO.ReadFieldInt("TACTIVE", effector.mTActive) != 0;
        effector.mRActive = mIO.ReadFieldInt("RACTIVE", effector.mRActive) != 0;
        effector.mCandidateTActive = mIO.ReadFieldInt("CANDIDATE_TACTIVE", effector.mCandidateTActive) != 0;
        effector.mCandidateRActive = mIO.ReadFieldInt("CANDIDATE_RACTIVE", effector.mCandidateRActive) != 0;
        mControlSet.SetEffector(id, effector);
    }

    // Looks the model up by the name as it stands, because the writer stores the plain name here
    // and not the prefixed one. Stripping it could lead to a different model.
    void ReadAuxEffector() const
    {
        const int id = OzmControlSet::GetEffectorNodeId(mIO.ReadFieldString("NAME", "Unknown"));
        if (id < 0) return;
        if (OzmNode* node = FindModel(mIO.ReadFieldString("MODEL", ""), false))
            mControlSet.SetEffectorAux(id, node, OzmEffector::eAux1Set);
    }

    // Every "LINK" of the block field, entered, read by read.
    template <typename Read>
    void ForEachLink(const char* field, Read read) const
    {
        // An End call belongs only to a Begin that succeeded, which is why each one sits inside
        // its own if. A missing block field simply means there are no links.
        if (!mIO.BeginFieldRead(field)) return;
        if (mIO.BeginBlockRead())
        {
            // Relies on each BeginFieldRead moving on to the next "LINK" until none is left. The
            // field is closed even when its block could not be entered, so the loop goes forward.
            while (mIO.BeginFieldRead("LINK"))
            {
                if (mIO.BeginBlockRead())
                {
                    read();
                    mIO.EndBlockRead();
                }
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }

    // Reads the control set from the current block. A type or lock that is absent keeps its
    // current value, and absent blocks are skipped, so a partial record changes only what it
    // names.
    void Read()
    {
        mControlSet.SetType(OzmControlSet::EType(mIO.ReadFieldInt("TYPE", mControlSet.GetType())));
        mControlSet.SetLockTransform(mIO.ReadFieldInt("LOCK_XFORM", mControlSet.GetLockTransform()) != 0);
        mControlSet.SetLock3DPick(mIO.ReadFieldInt("LOCK_PICK", mControlSet.GetLock3DPick()) != 0);
        if (mIO.BeginFieldRead("REFERENCE"))
        {
            if (mIO.BeginBlockRead())
            {
                ReadLink(this, OzmCharacter::eReference);
                mIO.EndBlockRead();
            }
            mIO.EndFieldRead();
        }
        for (int g = 0; g < kControlSetGroups; ++g)
        {
            // Nothing was opened when this fails, so continuing without EndFieldRead is right.
            if (!mIO.BeginFieldRead(kGroups[g].mField)) continue;
            if (mIO.BeginBlockRead())
            {
                // Walks the group's members and hands each node id to ReadLink with this object as
                // its context.
                OzmReadGroupLinks(mIO, kGroups[g].mId, true, &ControlSetReading::ReadLink, this);
                mIO.EndBlockRead();
            }
            mIO.EndFieldRead();
        }
        ForEachLink("EFFECTOR", [this] { ReadEffector(); });
        ForEachLink("EFFECTOR_AUX1", [this] { ReadAuxEffector(); });
    }
};

// The position of the character in the scene's list; -1 when it is not there.
int CharacterIndex(const OzmScene& scene, const OzmObject* character)
{
    // The null test is part of the loop condition, so a null character gives -1 without a search.
    // The third character of the scene gives 2.
    for (int i = 0; character && i < scene.GetCharacterCount(); ++i)
        if (scene.GetCharacter(i) == character) return i;
    return -1;
}

// Writes one complete "CHARACTER" record: input, single links, groups, parameters, the game mode
// parent and the control set. The input is stored as a type plus an index into the scene's
// character list, so it holds only as long as that order is kept.
void WriteCharacter(OzmIO& io, OzmScene& scene, OzmCharacter& character)
{
    io.BeginFieldWrite("CHARACTER");
    io.BeginBlockWrite();
    io.WriteFieldBool("CHARACTERIZE", true);
    io.WriteFieldBool("LOCK_XFORM", false);
    io.WriteFieldBool("LOCK_PICK", false);
    WriteNamedField(io, "CONSTRAINT", character);
    const int type = character.GetInputType();
    io.WriteFieldInt("INPUTOUTPUTTYPE", type);
    // An actor input gets neither index field; the reader then falls back on -1 for it. The other
    // types get both, with -1 where an index does not apply.
    if (type != OzmCharacter::eInputActor)
    {
        io.WriteFieldInt("ACTORINDEX", -1);
        io.WriteFieldInt("CHARACTERINDEX", type == OzmCharacter::eInputCharacter
                                               ? CharacterIndex(scene, character.GetInputObject())
                                               : -1);
    }
    for (const LinkBlock& single : kSingleLinks)
    {
        io.BeginFieldWrite(single.mField);
        io.BeginBlockWrite();
        // Forced, so an unset floor or reference link still carries the neutral offsets twice.
        WriteLinkFields(io, character, single.mId, scene, true);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    for (const LinkBlock& group : kGroups) WriteGroupBlock(io, character, group, scene);
    io.BeginFieldWrite("FILTERSET");
    io.BeginBlockWrite();
    WriteParameters(io, character);
    io.EndBlockWrite();
    io.EndFieldWrite();
    // This group is kept out of kGroups because its block comes after "FILTERSET" and not with the
    // others.
    WriteGroupBlock(io, character, {"GAMEMODEPARENT", OzmCharacter::eGroupGameModeParent}, scene);
    // The reader looks for this name when the record has no "CONTROLSET" block.
    io.BeginFieldWrite("PW_CONTROLSET");
    io.BeginBlockWrite();
    WriteControlSet(io, character.GetControlSet(), scene, true);
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}
}  // namespace

// ---- Writing ----------------------------------------------------------------

void OzmWriteCharacters5(OzmIO& io, OzmScene& scene)
{
    // An empty slot in the scene's list is passed over.
    for (int i = 0; i < scene.GetCharacterCount(); ++i)
        if (OzmCharacter* character = scene.GetCharacter(i)) WriteCharacter(io, scene, *character);
}

void OzmWriteConstraints5(OzmIO& io, OzmScene& scene)
{
    // The section lists the characters and no other constraint. A scene without characters gets no
    // "Constraints" block at all.
    const int count = scene.GetCharacterCount();
    if (count == 0) return;
    io.BeginFieldWrite("Constraints");
    io.BeginBlockWrite();
    io.WriteFieldDouble("Version", 4);
    io.BeginFieldWrite("Group");
    io.WriteValueString("Constraint Group");
    io.BeginBlockWrite();
    for (int i = 0; i < count; ++i)
    {
        const OzmCharacter* character = scene.GetCharacter(i);
        if (!character) continue;
        io.BeginFieldWrite("Constraint");
        // The same prefixed name as the "CONSTRAINT" field of the "CHARACTER" record, which ties
        // the two together.
        io.WriteValueString(character->GetNameWithNameSpacePrefix().Buffer());
        io.BeginBlockWrite();
        io.WriteFieldString("Type", "Character");
        io.WriteFieldBool("MultiLayer", true);
        io.WriteFieldString("Flags", "Active");
        io.WriteFieldString("Description", "Character");
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Reading ----------------------------------------------------------------

void OzmReadCharacter5(OzmIO& io, OzmCharacter& character, const OzmNameSet* models, int& inputType, int& inputIndex)
{
    // The input is handed back to the caller and not set here, because the character it names may
    // not have been read yet. On return inputIndex is -1 unless a legacy record named an actor or
    // a character.
    const bool legacy = io.IsLegacyLayout();
    inputType = character.GetInputType();
    inputIndex = -1;
    if (legacy)
    {
        // The type has to be read first, as it decides which of the two index fields counts.
        inputType = io.ReadFieldInt("INPUTOUTPUTTYPE", inputType);
        if (inputType == OzmCharacter::eInputActor)
            inputIndex = io.ReadFieldInt("ACTORINDEX", -1);
        else if (inputType == OzmCharacter::eInputCharacter)
            inputIndex = io.ReadFieldInt("CHARACTERINDEX", -1);
    }
    // Outside the legacy layout no model set is passed on, so links are not resolved by model name
    // there.
    OzmReadCharacterFields(io, character, legacy ? kStyle : kObjectStyle, {.mModels = legacy ? models : nullptr});
    // The parameter and control-set blocks below are read for the legacy layout alone.
    if (!legacy) return;
    if (io.BeginFieldRead("FILTERSET"))
    {
        if (io.BeginBlockRead())
        {
            OzmReadCharacterParameters(io, character);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    // "CONTROLSET" wins when a record holds both blocks; the other one is then ignored.
    const char* field = io.GetFieldInstanceCount("CONTROLSET") > 0 ? "CONTROLSET" : "PW_CONTROLSET";
    if (io.BeginFieldRead(field))
    {
        if (io.BeginBlockRead())
        {
            ControlSetReading reading{io, character.GetControlSet(), models};
            reading.Read();
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

void OzmReadCharacters5(OzmIO& io, OzmScene& scene, const OzmNameSet& models)
{
    // The characters this read makes, with the input each record names.
    OzmArray<OzmCharacter*> made;
    // Runs parallel to made and inputIndices: entry i of all three belongs to the same character,
    // so they must be added to together.
    OzmArray<int> inputTypes;
    OzmArray<int> inputIndices;
    int unnamed = 0;
    OzmString name;
    while (io.BeginFieldRead("CHARACTER"))
    {
        if (io.BeginBlockRead())
        {
            // The null default separates a missing field from an empty one: only a missing name
            // gets a generated one.
            const char* given = io.ReadFieldString("CONSTRAINT", nullptr);
            if (given)
                name = OzmObject::StripPrefix(given);
            else
            {
                // The first unnamed record becomes "Character", the next "Character1", then
                // "Character2". The longest result, nine letters and ten digits, fits the buffer.
                char text[32];
                if (unnamed == 0)
                    std::snprintf(text, sizeof(text), "Character");
                else
                    std::snprintf(text, sizeof(text), "Character%d", unnamed);
                ++unnamed;
                name = text;
            }
            // A negative index means the scene made no character. The record is then skipped, but
            // its block and field are still closed so that the next one can be read.
            const int index = scene.CreateCharacter(name.Buffer());
            if (OzmCharacter* character = index >= 0 ? scene.GetCharacter(index) : nullptr)
            {
                int type = 0, input = -1;
                OzmReadCharacter5(io, *character, &models, type, input);
                made.Add(character);
                inputTypes.Add(type);
                inputIndices.Add(input);
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    // A second pass, because an input may name a character that comes later in the file: the first
    // record can hold "CHARACTERINDEX" 1, which does not exist until the second has been read.
    for (int i = 0; i < made.GetCount(); ++i)
    {
        OzmCharacter& character = *made.GetAt(i);
        OzmControlSetPlug* plug = nullptr;
        // A control set of type eNone gets no plug, and a marker-set input is then left unset
        // further down. For a character named "Hero" the plug is named "Hero_Ctrl".
        if (character.GetControlSet().GetType() != OzmControlSet::eNone)
        {
            OzmString plugName(character.GetName());
            plugName += "_Ctrl";
            const int index = scene.CreateControlSetPlug(plugName.Buffer());
            plug = index >= 0 ? scene.GetControlSetPlug(index) : nullptr;
            // Done before SetInput below, so the plug has been through ToPlug by the time it
            // becomes the character's input.
            if (plug) character.GetControlSet().ToPlug(*plug);
        }
        const int type = inputTypes.GetAt(i);
        const int input = inputIndices.GetAt(i);
        if (type == OzmCharacter::eInputCharacter)
        {
            // An index outside the scene's characters leaves the input unset.
            if (input >= 0 && input < scene.GetCharacterCount())
                character.SetInput(OzmCharacter::eInputCharacter, scene.GetCharacter(input));
        }
        else if (type == OzmCharacter::eInputMarkerSet && plug)
            character.SetInput(OzmCharacter::eInputMarkerSet, plug);
    }
}

// Turns a record's type name into a constraint kind by its place in the table plus one: "Aim" at
// index 5 gives 6. The table must therefore follow the order of the OzmConstraint kinds. The match
// is exact in case and spacing, and a null or unlisted name gives eUnknown.
int OzmConstraintKindFromName5(const char* name)
{
    static const char* const kNames[] = {"Position From Positions",
                                         "Rotation From Rotations",
                                         "Scale From Scales",
                                         "Parent-Child",
                                         "Single Chain IK",
                                         "Aim",
                                         "Character"};
    for (int i = 0; name && i < int(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (std::strcmp(kNames[i], name) == 0) return i + 1;
    return OzmConstraint::eUnknown;
}

// Returns false when the settings turn constraints off, and the caller must then drop the object;
// null settings count as on. The offset array is meaningful only if hasOffset comes back true,
// which can happen just for a parent constraint.
bool OzmReadConstraint5(OzmIO& io, OzmConstraint& constraint, OzmIOSettings* settings,
                        double (&offset)[kOzmParentOffsetCount], bool& hasOffset)
{
    hasOffset = false;
    if (settings && !settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Constraint", true)) return false;
    // The property block of the 5.8 layout is passed over like every
    // other object's (its values reach the objects through the connections).
    if (constraint.GetConstraintType() == OzmConstraint::eParent) hasOffset = OzmReadParentOffsetFields(io, offset);
    return true;
}

// Applies a kept parent offset to the first source and does nothing when there is none, so it has
// to run after the sources are connected.
void OzmApplyFirstSourceOffset5(OzmConstraintParent& constraint, const double (&offset)[kOzmParentOffsetCount])
{
    OzmObject* source = constraint.GetConstraintSource(0);
    if (!source) return;
    // A source joined by a connection has no offset properties yet.
    OzmString rotationName(source->GetName());
    rotationName += ".Offset R";
    // Joining the source again is what creates the properties. Its present weight is passed along
    // so that this does not change it, and the step must come before the two offsets are set.
    if (!constraint.RootProperty.Find(rotationName.Buffer()).IsValid())
        constraint.AddConstraintSource(source, constraint.GetSourceWeight(source));
    // The array holds rotation first and translation second: {0, 90, 0, 5, 0, 0} gives a rotation
    // of (0, 90, 0) and a translation of (5, 0, 0).
    constraint.SetRotationOffset(source, OzmVector4(offset[0], offset[1], offset[2], 1.0));
    constraint.SetTranslationOffset(source, OzmVector4(offset[3], offset[4], offset[5], 1.0));
}

// ---- Objects of the 5.8 layout -------------------------------------------------

namespace {
// Makes an unconnected constraint of the given kind. Characters are absent because the scene
// creates them itself; they and unknown kinds give null.
OzmConstraint* CreateConstraint(OzmManager& manager, int kind, const char* name)
{
    switch (kind)
    {
    case OzmConstraint::ePosition:
        return OzmConstraintPosition::Create(&manager, name);
    case OzmConstraint::eRotation:
        return OzmConstraintRotation::Create(&manager, name);
    case OzmConstraint::eScale:
        return OzmConstraintScale::Create(&manager, name);
    case OzmConstraint::eParent:
        return OzmConstraintParent::Create(&manager, name);
    case OzmConstraint::eSingleChainIK:
        return OzmConstraintSingleChainIK::Create(&manager, name);
    case OzmConstraint::eAim:
        return OzmConstraintAim::Create(&manager, name);
    default:
        return nullptr;
    }
}
}  // namespace

// Reads one constraint object, a character or another kind, and hands it to the reader with
// KeepRecordObject. False means that nothing was kept: no scene, an unknown kind, a failed
// creation or constraints turned off in the settings.
bool OzmVersion5Records::ReadConstraintObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    OzmScene* scene = reader.GetRecordScene();
    if (!scene) return false;
    const int kind = OzmConstraintKindFromName5(head.mSubType);
    OzmObject* made = nullptr;
    if (kind == OzmConstraint::eCharacter)
    {
        const int index = scene->CreateCharacter(head.mName);
        OzmCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr;
        if (!character) return false;
        // Required by OzmReadCharacter5 but not used afterwards; no input is set on the character
        // here.
        int type = 0, input = -1;
        OzmReadCharacter5(io, *character, nullptr, type, input);
        made = character;
    }
    else
    {
        OzmConstraint* constraint = CreateConstraint(reader.GetManager(), kind, head.mName);
        if (!constraint) return false;
        // Left uninitialised on purpose of the flag below: it is read only when hasOffset is true.
        double offset[kOzmParentOffsetCount];
        bool hasOffset = false;
        if (!OzmReadConstraint5(io, *constraint, reader.GetRecordSettings(), offset, hasOffset))
        {
            // The constraint exists before the setting is checked, so it is destroyed here. It has
            // not been connected to the scene or kept by the reader yet, so nothing else refers to
            // it.
            constraint->Destroy();
            return false;
        }
        scene->RootProperty.ConnectSrcObject(constraint);
        // The cast holds because hasOffset is set for the eParent type alone. The offset is left
        // with the reader since it needs a source to act on, and none has been joined at this
        // point.
        if (hasOffset) reader.KeepParentOffset(*static_cast<OzmConstraintParent*>(constraint), offset);
        made = constraint;
    }
    reader.KeepRecordObject(made);
    return true;
}

// Creates the plug through the scene and keeps it under its record, so that later connections have
// an object to reach.
bool OzmVersion5Records::ReadControlSetPlugObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    OzmScene* scene = reader.GetRecordScene();
    if (!scene) return false;
    const int index = scene->CreateControlSetPlug(head.mName);
    OzmControlSetPlug* plug = index >= 0 ? scene->GetControlSetPlug(index) : nullptr;
    if (!plug) return false;
    // The value is read and dropped; no layout choice depends on it.
    io.ReadFieldInt("Version", 100);
    // Its "Properties" block is passed over as every 5.8 object's is: the
    // links reach the plug through the connections.
    reader.KeepRecordObject(plug);
    return true;
}

// Handles three subtypes: "CharacterPose", which carries a nested scene, and "BindPose" and
// "RestPose", which carry a list of node entries. Another subtype returns false before an object
// is made.
bool OzmVersion5Records::ReadPoseObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    OzmScene* scene = reader.GetRecordScene();
    if (!scene) return false;
    if (std::strcmp(head.mSubType, "CharacterPose") == 0)
    {
        const int index = scene->CreateCharacterPose(head.mName);
        OzmCharacterPose* pose = index >= 0 ? scene->GetCharacterPose(index) : nullptr;
        if (!pose) return false;
        // The nested scene is the object's "PoseScene" or, without one, its block.
        bool read = false;
        if (io.BeginFieldRead("PoseScene"))
        {
            if (io.BeginBlockRead())
            {
                read = OzmReadEmbeddedPoseScene(io, reader.GetManager(), reader.GetRecordSettings(),
                                                pose->GetPoseScene(), reader.GetStatus());
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        else
            read = OzmReadEmbeddedPoseScene(io, reader.GetManager(), reader.GetRecordSettings(), pose->GetPoseScene(),
                                            reader.GetStatus());
        // The pose was created before its content was read, so a failed read removes it again and
        // the scene is not left with an empty one.
        if (!read) scene->DestroyCharacterPose(index);
        return read;
    }
    // Past the check below, false can only mean a rest pose, so the one flag is enough for
    // SetIsBindPose.
    const bool bind = std::strcmp(head.mSubType, "BindPose") == 0;
    if (!bind && std::strcmp(head.mSubType, "RestPose") != 0) return false;
    OzmPose* pose = OzmPose::Create(&reader.GetManager(), head.mName);
    if (!pose) return false;
    pose->SetIsBindPose(bind);
    // Entries of the 5.8 layout name their nodes by key; the map is built
    // after the objects, so they are found among the models read so far.
    OzmNameSet keys(20, true);
    // Has to be filled before the entries are read, as a node missing from the set cannot be found
    // by its key.
    reader.CollectRecordNodes(keys);
    OzmReadPoseEntries5(io, *pose, {.mObjects = &keys});
    // Connected last, once the entries have been read into the pose.
    scene->RootProperty.ConnectSrcObject(pose);
    return true;
}
