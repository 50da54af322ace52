// The character fields of native records and the embedded road of
// character poses.

#include "fileio/native/records/character_fields.h"

#include <cstdio>
#include <cstring>

#include "animation/character/character.h"
#include "animation/character/character_tables.h"
#include "base/name_set.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "objects/property.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The floor-contact links, each in a block of its own.
struct FloorBlock
{
    // The field name that opens the link's block, for reading and writing alike.
    const char* mField;
    // The id the character's link is looked up by.
    int mNodeId;
};
// OzmReadCharacterFields and OzmWriteCharacterFields both walk this table, so a changed row
// changes what is read and what is written together.
const FloorBlock kFloorBlocks[] = {{"REFERENCE", OzmCharacter::eReference},
                                   {"LEFT_FLOOR", OzmCharacter::eLeftFloor},
                                   {"RIGHT_FLOOR", OzmCharacter::eRightFloor},
                                   {"LEFT_HANDFLOOR", OzmCharacter::eLeftHandFloor},
                                   {"RIGHT_HANDFLOOR", OzmCharacter::eRightHandFloor}};

// The group blocks in writing order.
struct GroupBlock
{
    const char* mField;
    // The group whose member count, names and node ids decide which links the block holds.
    int mGroup;
};
// "GAMEMODEPARENT" is not listed: the reader asks for it separately when the style says so, and
// the writer, which walks this table, does not write it.
const GroupBlock kGroupBlocks[] = {
    {"BASE", OzmCharacter::eGroupBase},         {"AUXILIARY", OzmCharacter::eGroupAuxiliary},
    {"SPINE", OzmCharacter::eGroupSpine},       {"NECK", OzmCharacter::eGroupNeck},
    {"ROLL", OzmCharacter::eGroupRoll},         {"SPECIAL", OzmCharacter::eGroupSpecial},
    {"LEFTHAND", OzmCharacter::eGroupLeftHand}, {"RIGHTHAND", OzmCharacter::eGroupRightHand},
    {"LEFTFOOT", OzmCharacter::eGroupLeftFoot}, {"RIGHTFOOT", OzmCharacter::eGroupRightFoot},
    {"PROPS", OzmCharacter::eGroupProps}};

// Used as a suffix in offset names such as "TOFFSETX" and as a prefix in limit switches such as
// "XMINENABLE".
const char* const kAxes[] = {"X", "Y", "Z"};

// Three numbers of the field into the first three of value; false (value
// unchanged) when the field is absent or holds fewer.
bool ReadTriple(OzmIO& io, const char* field, OzmVector4& value)
{
    // The fourth component of value is left as it was.
    return OzmReadFieldNumbers(io, field, &value[0], 3);
}

// Drops the fourth component, which the rotation limits do not take.
OzmDouble3 AsDouble3(const OzmVector4& value)
{
    return OzmDouble3(value[0], value[1], value[2]);
}

// "<prefix>X", "<prefix>Y", "<prefix>Z" with their defaults.
void ReadOffset(OzmIO& io, const char* prefix, double fallback, OzmVector4& value)
{
    // The longest name built here is "PARENTROFFSETX", 14 characters and the terminator, so a
    // longer prefix has room up to 30 characters.
    char name[32];
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(name, sizeof(name), "%s%s", prefix, kAxes[i]);
        // Each axis falls back by itself: with "SOFFSETY" alone in the file, a scale offset reads
        // as 1, that value, 1.
        value[i] = io.ReadFieldDouble(name, fallback);
    }
}

// Writes the three axes even when they hold the defaults, under the names ReadOffset builds.
void WriteOffset(OzmIO& io, const char* prefix, const OzmVector4& value)
{
    char name[32];
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(name, sizeof(name), "%s%s", prefix, kAxes[i]);
        io.WriteFieldDouble(name, value[i]);
    }
}

// Fills the link in place from the current "ROTATIONSPACE" block. Missing numbers are treated in
// different ways: the rotations keep what the link had, the axis length and order become 0, the
// limit switches go off, and the limits follow the style.
void ReadRotationSpace(OzmIO& io, OzmCharacterLink& link, const OzmCharacterFieldStyle& style)
{
    ReadTriple(io, "PRE", link.mPreRotation);
    ReadTriple(io, "POST", link.mPostRotation);
    link.mAxisLen = io.ReadFieldDouble("AXISLEN", 0.0);
    link.mRotOrder = io.ReadFieldInt("ORDER", 0);
    bool active[2][3];
    const char* kinds[] = {"MIN", "MAX"};
    char name[32];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
        {
            // The axis comes before the kind, giving "XMINENABLE" to "ZMINENABLE" for k = 0 and
            // "XMAXENABLE" to "ZMAXENABLE" for k = 1. WriteRotationSpace builds the same names.
            std::snprintf(name, sizeof(name), "%s%sENABLE", kAxes[i], kinds[k]);
            active[k][i] = io.ReadFieldInt(name, 0) != 0;
        }
    // Row 0 of active holds the minimum switches and row 1 the maximum ones, in the order of
    // kinds.
    link.mRLimits.SetMinActive(active[0][0], active[0][1], active[0][2]);
    link.mRLimits.SetMaxActive(active[1][0], active[1][1], active[1][2]);
    OzmVector4 minimum(0, 0, 0, 0);
    OzmVector4 maximum(0, 0, 0, 0);
    const bool hasMinimum = ReadTriple(io, "MIN", minimum);
    const bool hasMaximum = ReadTriple(io, "MAX", maximum);
    // In this style both limits are set whatever the block holds. A missing "MIN" counts as 0, 0,
    // 0 and a missing "MAX" takes the minimum: "MIN" -10, 0, 5 alone sets both limits to -10, 0,
    // 5.
    if (style.mLimitsDefaultToMin)
    {
        link.mRLimits.SetMin(AsDouble3(minimum));
        link.mRLimits.SetMax(AsDouble3(hasMaximum ? maximum : minimum));
        return;
    }
    // In the other style an absent or short triple leaves the link's limit as it was.
    if (hasMinimum) link.mRLimits.SetMin(AsDouble3(minimum));
    if (hasMaximum) link.mRLimits.SetMax(AsDouble3(maximum));
}

// Writes the whole field with its block. The caller tests mHasRotSpace first, since the presence
// of the field is what sets that flag on reading.
void WriteRotationSpace(OzmIO& io, const OzmCharacterLink& link)
{
    io.BeginFieldWrite("ROTATIONSPACE");
    io.BeginBlockWrite();
    io.WriteFieldDoubles("PRE", &link.mPreRotation[0], 3);
    io.WriteFieldDoubles("POST", &link.mPostRotation[0], 3);
    io.WriteFieldDouble("AXISLEN", link.mAxisLen);
    io.WriteFieldInt("ORDER", link.mRotOrder);
    bool active[2][3];
    link.mRLimits.GetMinActive(active[0][0], active[0][1], active[0][2]);
    link.mRLimits.GetMaxActive(active[1][0], active[1][1], active[1][2]);
    const char* kinds[] = {"MIN", "MAX"};
    char name[32];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
        {
            std::snprintf(name, sizeof(name), "%s%sENABLE", kAxes[i], kinds[k]);
            // Written as the integers 1 and 0, because the reader takes the switches with
            // ReadFieldInt.
            io.WriteFieldInt(name, active[k][i] ? 1 : 0);
        }
    // Held in locals so that the address of the first number stays valid while three are written.
    const OzmDouble3 minimum = link.mRLimits.GetMin();
    const OzmDouble3 maximum = link.mRLimits.GetMax();
    io.WriteFieldDoubles("MIN", &minimum[0], 3);
    io.WriteFieldDoubles("MAX", &maximum[0], 3);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// The link fields of the current block into the character's link of id.
void ReadLink(OzmIO& io, OzmCharacter& character, int nodeId, const OzmCharacterFieldStyle& style,
              const OzmCharacterFieldNodes& nodes)
{
    // An id the character has no link for leaves the block unread; the caller still ends it.
    OzmCharacterLink* link = character.GetCharacterLinkPtr(nodeId);
    if (!link) return;
    OzmNode* node = nullptr;
    if (nodes.mModels)
    {
        const char* model = io.ReadFieldString("MODEL", "");
        // The prefix is cut off before the lookup, so the set has to be keyed by plain names. The
        // cast is unchecked, so the set may hold nothing but nodes.
        if (model && *model) node = static_cast<OzmNode*>(nodes.mModels->Find(OzmObject::StripPrefix(model)));
    }
    const char* name = io.ReadFieldString("NAME", "");
    // A missing or empty "NAME" leaves the template name the link already had.
    if (name && *name) link->mTemplateName = name;
    if (nodes.mPoseNodes)
    {
        const char* nodeName = io.ReadFieldString("NODE", "");
        // When both name sets are given, the result of this lookup replaces the one found by
        // "MODEL".
        if (nodeName && *nodeName) node = static_cast<OzmNode*>(nodes.mPoseNodes->Find(nodeName));
    }
    // A link without offset fields ends up neutral: translation and rotations 0, scale 1.
    ReadOffset(io, "TOFFSET", 0.0, link->mOffsetT);
    ReadOffset(io, "ROFFSET", 0.0, link->mOffsetR);
    ReadOffset(io, "SOFFSET", 1.0, link->mOffsetS);
    ReadOffset(io, "PARENTROFFSET", 0.0, link->mParentROffset);
    // Cleared first, so that a link read again without the field does not keep an earlier rotation
    // space. The field alone sets the flag, even when it opens no block.
    link->mHasRotSpace = false;
    if (io.BeginFieldRead("ROTATIONSPACE"))
    {
        link->mHasRotSpace = true;
        if (io.BeginBlockRead())
        {
            ReadRotationSpace(io, *link, style);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    // The fields above went straight into the character's own link. The node goes through
    // SetCharacterLink with a copy, taken this late so that it carries everything just read. When
    // no node was found, the call is left out and the link keeps the node it had.
    if (node)
    {
        OzmCharacterLink linked = *link;
        linked.mNode = node;
        character.SetCharacterLink(nodeId, linked);
    }
}

// The value of a "LINK" without any prefix up to and including "::".
const char* LinkName(const char* value)
{
    if (!value) return "";
    // Cuts at the first "::": "Character::Hips" gives "Hips", while "A::B::C" gives "B::C". The
    // result points into value and lasts no longer than it does.
    const char* separator = std::strstr(value, "::");
    return separator ? separator + 2 : value;
}

// A character's member links, for the group reader.
struct CharacterMember
{
    // The members are references, so the object may not outlive what it was built from; it serves
    // within one OzmReadCharacterFields call.
    OzmIO& mIO;
    OzmCharacter& mCharacter;
    const OzmCharacterFieldStyle& mStyle;
    const OzmCharacterFieldNodes& mNodes;

    // A static function, so that it fits the plain function pointer of OzmReadGroupLinks. The
    // context has to be a CharacterMember, as the cast does not check it.
    static void Read(void* context, int nodeId)
    {
        const CharacterMember& member = *static_cast<const CharacterMember*>(context);
        ReadLink(member.mIO, member.mCharacter, nodeId, member.mStyle, member.mNodes);
    }
};

// An absent group leaves its links untouched. Once the field is begun it is ended on each way out,
// with or without a block inside.
void ReadGroupBlock(OzmIO& io, const GroupBlock& block, bool narrow, CharacterMember& member)
{
    if (!io.BeginFieldRead(block.mField)) return;
    if (io.BeginBlockRead())
    {
        OzmReadGroupLinks(io, block.mGroup, narrow, &CharacterMember::Read, &member);
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

}  // namespace

void OzmReadGroupLinks(OzmIO& io, int group, bool narrow, void (*readMember)(void* context, int nodeId), void* context)
{
    // The first "LINK" decides for the whole block: a name in it means that links are matched by
    // name, otherwise they are matched by position.
    bool named = false;
    if (io.BeginFieldRead("LINK"))
    {
        // The type is tested before the value is read, since the first value need not be a string.
        // A prefix with nothing after it counts as no name.
        named = OzmNextIsString(io) && *LinkName(io.ReadValueString()) != '\0';
        io.EndFieldRead();
        // The probe used up the first "LINK"; clearing the block's read state lets the loops below
        // start from it again.
        io.ClearCurrentBlock();
    }
    if (named)
    {
        // The group each lookup starts with. When narrow is set, a found name moves it to its own
        // group for the names after it; otherwise it stays the group asked for.
        int bound = group;
        while (io.BeginFieldRead("LINK"))
        {
            const char* name = OzmNextIsString(io) ? LinkName(io.ReadValueString()) : "";
            // The lookup may change found, so it works on a copy and a failed lookup does not
            // disturb bound.
            int found = bound;
            int index = -1;
            // An empty or unknown name skips its own link and the loop goes on with the next.
            if (*name && OzmCharacter::FindCharacterGroupIndexByName(name, true, found, index))
            {
                if (narrow) bound = found;
                if (io.BeginBlockRead())
                {
                    readMember(context, OzmCharacter::GetCharacterGroupElementByIndex(found, index));
                    io.EndBlockRead();
                }
            }
            io.EndFieldRead();
        }
        return;
    }
    const int count = OzmCharacter::GetCharacterGroupCount(group);
    // The index counts links without a block too, so the third "LINK" belongs to member 2 whatever
    // the first two held. Links past the group's count are stepped over, with their fields ended.
    for (int i = 0; io.BeginFieldRead("LINK"); ++i)
    {
        if (i < count && io.BeginBlockRead())
        {
            readMember(context, OzmCharacter::GetCharacterGroupElementByIndex(group, i));
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

void OzmReadCharacterFields(OzmIO& io, OzmCharacter& character, const OzmCharacterFieldStyle& style,
                            const OzmCharacterFieldNodes& nodes)
{
    // Bundles what ReadLink needs, so that the group reader can pass it along as one pointer.
    CharacterMember member{io, character, style, nodes};
    if (style.mReadCharacterize)
    {
        // A style that does not read the flag leaves the property as it is, while the two locks
        // below become false when their fields are absent.
        const bool characterize = io.ReadFieldBool("CHARACTERIZE", false);
        if (character.Characterize.IsValid()) character.Characterize.Set(&characterize, eOzmBool);
    }
    const bool lockTransform = io.ReadFieldBool("LOCK_XFORM", false);
    const bool lockPick = io.ReadFieldBool("LOCK_PICK", false);
    if (character.LockXForm.IsValid()) character.LockXForm.Set(&lockTransform, eOzmBool);
    if (character.LockPick.IsValid()) character.LockPick.Set(&lockPick, eOzmBool);
    // These blocks hold one link directly, with no "LINK" field inside, so they bypass the group
    // reader.
    for (const FloorBlock& floor : kFloorBlocks)
    {
        if (!io.BeginFieldRead(floor.mField)) continue;
        if (io.BeginBlockRead())
        {
            ReadLink(io, character, floor.mNodeId, style, nodes);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    for (const GroupBlock& block : kGroupBlocks) ReadGroupBlock(io, block, style.mNarrowNamedGroup, member);
    if (style.mReadGameModeParent)
        ReadGroupBlock(io, {"GAMEMODEPARENT", OzmCharacter::eGroupGameModeParent}, style.mNarrowNamedGroup, member);
}

namespace {
// Room for the parameter table's 243 rows.
constexpr int kParameterRows = 256;

// The row a "PARAM" record of name takes: the n-th record of a name takes
// the n-th row of that name (seen counts the records per first row); none
// past the rows of the name.
const OzmCharacterLegacyRow* FindParameterRow(const char* name, int (&seen)[kParameterRows])
{
    int count = 0;
    const OzmCharacterLegacyRow* rows = OzmCharacterLegacyRows(&count);
    // Keeps first below the size of seen, which it indexes; rows past the cap are not searched.
    if (count > kParameterRows) count = kParameterRows;
    int first = 0;
    while (first < count && std::strcmp(rows[first].mLegacyName, name) != 0) ++first;
    if (first == count) return nullptr;
    // Counts the record before the search, so surplus records of a name keep finding nothing.
    int occurrence = seen[first]++;
    // The count drops on rows of this name alone. If a name has rows 5 and 9, its first record
    // takes row 5; its second starts with 1, passes row 5 and takes row 9; a third passes both and
    // gets null.
    for (int i = first; i < count; ++i)
        if (std::strcmp(rows[i].mLegacyName, name) == 0 && occurrence-- == 0) return &rows[i];
    return nullptr;
}

// A row can name a value property, a mode property or both, and each is handled by itself. A name
// the character has no property for is skipped.
void ApplyParameter(OzmCharacter& character, const OzmCharacterLegacyRow& row, int mode, double value, double minimum,
                    double maximum)
{
    if (row.mValueProperty)
    {
        OzmProperty property = character.RootProperty.Find(row.mValueProperty);
        if (property.IsValid())
        {
            switch (property.GetPropertyDataType().GetType())
            {
            case eOzmInt:
            case eOzmEnum:
            {
                // The fraction is cut off toward zero, so 2.9 is stored as 2.
                const int number = int(value);
                // Set with the property's own type, which lets integer and enum share this case.
                property.Set(&number, property.GetPropertyDataType().GetType());
                break;
            }
            case eOzmBool:
            {
                // Values above zero switch the property on; 0 and negative numbers switch it off.
                const bool on = value > 0.0;
                property.Set(&on, eOzmBool);
                break;
            }
            case eOzmDouble:
                property.Set(&value, eOzmDouble);
                break;
            case eOzmDouble3:
            {
                OzmDouble3 triple;
                // The triple is read first because a record carries one component: the other two
                // have to survive the write. Three records with components 0, 1 and 2 fill the
                // vector between them.
                property.Get(&triple, eOzmDouble3);
                if (row.mComponent >= 0 && row.mComponent < 3) triple[row.mComponent] = value;
                property.Set(&triple, eOzmDouble3);
                break;
            }
            default:
                break;
            }
            // Runs after the switch for each type, including those whose value the switch leaves
            // alone.
            property.SetLimits(minimum, maximum);
        }
    }
    if (row.mModeProperty)
    {
        OzmProperty property = character.RootProperty.Find(row.mModeProperty);
        // A missing property gets the undefined type, which matches neither branch below, so an
        // invalid property is not asked for its type.
        const EOzmType type = property.IsValid() ? property.GetPropertyDataType().GetType() : eOzmUndefined;
        if (type == eOzmBool)
        {
            // For a switch, mode 1 is on and any other number, 2 included, is off; an enum takes
            // the number as it is.
            const bool on = mode == 1;
            property.Set(&on, eOzmBool);
        }
        else if (type == eOzmEnum)
            property.Set(&mode, eOzmEnum);
    }
}
}  // namespace

void OzmReadCharacterParameters(OzmIO& io, OzmCharacter& character)
{
    // Starts at zero on each call, so the n-th record of a name is counted within one character.
    int seen[kParameterRows] = {};
    OzmString name;
    while (io.BeginFieldRead("PARAM"))
    {
        if (io.BeginBlockRead())
        {
            // Kept in a string of its own, since the name is needed after the other fields are
            // read and the block has ended.
            name = io.ReadFieldString("NAME", "PARAM");
            const int mode = io.ReadFieldInt("MODE", 0);
            // "VALUE0" wins when both are present; "VALUE" stands in when it is absent, and 0 when
            // neither is there.
            const double value = io.ReadFieldDouble("VALUE0", io.ReadFieldDouble("VALUE", 0.0));
            const double minimum = io.ReadFieldDouble("MIN", 0.0);
            const double maximum = io.ReadFieldDouble("MAX", 0.0);
            io.EndBlockRead();
            if (const OzmCharacterLegacyRow* row = FindParameterRow(name.Buffer(), seen))
                ApplyParameter(character, *row, mode, value, minimum, maximum);
        }
        io.EndFieldRead();
    }
}

namespace {
// The character's link of id when it is written: it has a node of the scene
// being written, or a template name. Null otherwise.
const OzmCharacterLink* WrittenLink(OzmCharacter& character, int nodeId, const OzmObject* ownerScene)
{
    const OzmCharacterLink* link = character.GetCharacterLinkPtr(nodeId);
    if (!link) return nullptr;
    // A link on a node of another document does not count, and with a null ownerScene no node
    // does; such a link is written for its template name or not at all.
    const bool ownNode = link->mNode && ownerScene && link->mNode->GetDocument() == ownerScene;
    return ownNode || !link->mTemplateName.IsEmpty() ? link : nullptr;
}

// poseScene is the pose scene when the character is a pose's: a link on one
// of its nodes also names that node, which nothing else in the file does
// (a template name need not be the node's name, nor be set at all).
void WriteLinkFields(OzmIO& io, const OzmCharacterLink& link, const OzmObject* poseScene)
{
    if (!link.mTemplateName.IsEmpty()) io.WriteFieldString("NAME", link.mTemplateName.Buffer());
    // OzmReadCharacterFields resolves this name through the pose node set, so it is the node's
    // plain name, unlike the "MODEL" field, whose prefix the reader strips.
    if (poseScene && link.mNode && link.mNode->GetDocument() == poseScene)
        io.WriteFieldString("NODE", link.mNode->GetName());
    WriteOffset(io, "TOFFSET", link.mOffsetT);
    WriteOffset(io, "ROFFSET", link.mOffsetR);
    WriteOffset(io, "SOFFSET", link.mOffsetS);
    WriteOffset(io, "PARENTROFFSET", link.mParentROffset);
    // Left out when the link has no rotation space: the reader takes the absent field as false.
    if (link.mHasRotSpace) WriteRotationSpace(io, link);
}

// Spares the writer a read from a property that is not valid.
bool FlagOf(const OzmPropertyBool1& property, bool fallback)
{
    return property.IsValid() ? property.Get() : fallback;
}
}  // namespace

void OzmWriteCharacterFields(OzmIO& io, OzmCharacter& character, const OzmObject* ownerScene,
                             const OzmObject* poseScene, const OzmCharacterFieldStyle& style)
{
    // When the style does not take the flags from the properties, the record says characterized
    // and unlocked, whatever the character holds.
    const bool own = style.mFlagsFromProperties;
    io.WriteFieldBool("CHARACTERIZE", own ? FlagOf(character.Characterize, true) : true);
    io.WriteFieldBool("LOCK_XFORM", own && FlagOf(character.LockXForm, false));
    io.WriteFieldBool("LOCK_PICK", own && FlagOf(character.LockPick, false));
    for (const FloorBlock& floor : kFloorBlocks)
    {
        // The block is written even when its link is not, and then stays empty.
        io.BeginFieldWrite(floor.mField);
        io.BeginBlockWrite();
        if (const OzmCharacterLink* link = WrittenLink(character, floor.mNodeId, ownerScene))
            WriteLinkFields(io, *link, poseScene);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    for (const GroupBlock& block : kGroupBlocks)
    {
        io.BeginFieldWrite(block.mField);
        io.BeginBlockWrite();
        const int count = OzmCharacter::GetCharacterGroupCount(block.mGroup);
        for (int i = 0; i < count; ++i)
        {
            // A limit of 0 or less writes all members. Otherwise members from that version on are
            // dropped: with a limit of 200, version 199 is written and version 200 is not.
            if (style.mMemberVersionLimit > 0 &&
                OzmCharacter::GetCharacterGroupVersionByIndex(block.mGroup, i) >= style.mMemberVersionLimit)
                continue;
            const int nodeId = OzmCharacter::GetCharacterGroupElementByIndex(block.mGroup, i);
            const OzmCharacterLink* link = WrittenLink(character, nodeId, ownerScene);
            if (!link) continue;
            io.BeginFieldWrite("LINK");
            // The name is what lets OzmReadGroupLinks match by name. Members left out above would
            // otherwise shift the ones after them to wrong positions.
            io.WriteValueString(OzmCharacter::GetCharacterGroupNameByIndex(block.mGroup, i));
            io.BeginBlockWrite();
            WriteLinkFields(io, *link, poseScene);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

namespace {
// What OzmReadEmbeddedPoseScene switches off while the nested scene is read.
const char* const kEmbeddedImportOptions[] = {
    "Import|AdvOptGrp|FileFormat|Ozm|Model",     "Import|AdvOptGrp|FileFormat|Ozm|Material",
    "Import|AdvOptGrp|FileFormat|Ozm|Texture",   "Import|AdvOptGrp|FileFormat|Ozm|Shape",
    "Import|AdvOptGrp|FileFormat|Ozm|Gobo",      "Import|AdvOptGrp|FileFormat|Ozm|Pivot",
    "Import|AdvOptGrp|FileFormat|Ozm|Animation", "Import|AdvOptGrp|FileFormat|Ozm|Global_Settings"};
// Besides the export counterparts of the import options, this list holds "EMBEDDED", which the
// writer can be asked to leave off afterwards.
const char* const kEmbeddedExportOptions[] = {"Export|AdvOptGrp|Ozm|Model",     "Export|AdvOptGrp|Ozm|Material",
                                              "Export|AdvOptGrp|Ozm|Texture",   "Export|AdvOptGrp|Ozm|Shape",
                                              "Export|AdvOptGrp|Ozm|Gobo",      "Export|AdvOptGrp|Ozm|Pivot",
                                              "Export|AdvOptGrp|Ozm|Animation", "Export|AdvOptGrp|Ozm|Global_Settings",
                                              "Export|AdvOptGrp|Ozm|EMBEDDED"};

// Switches the options off for its lifetime.
template <int N>
class OptionsOff
{
public:
    // The array size comes from the argument, so a list can grow without a count to update. The
    // list is held by reference and has to outlive the object.
    OptionsOff(OzmIOSettings* settings, const char* const (&paths)[N]) : mSettings(settings), mPaths(paths)
    {
        if (!mSettings) return;
        for (int i = 0; i < N; ++i)
        {
            // An option the settings do not have is saved as false, the fallback given here.
            mSaved[i] = mSettings->GetBoolProp(mPaths[i], false);
            mSettings->SetBoolProp(mPaths[i], false);
        }
    }
    // Writes back through the same settings pointer, so the object has to go before the importer
    // or exporter that supplied the settings is destroyed; the callers keep it in an inner scope
    // for that.
    ~OptionsOff()
    {
        if (!mSettings) return;
        for (int i = 0; i < N; ++i) mSettings->SetBoolProp(mPaths[i], mSaved[i]);
    }
    OptionsOff(const OptionsOff&) = delete;
    OptionsOff& operator=(const OptionsOff&) = delete;

private:
    OzmIOSettings* mSettings;
    const char* const (&mPaths)[N];
    bool mSaved[N] = {};
};

// One level of pose scene inside another while it lives. The road runs
// through new readers and writers on the same codec, so the depth is the
// thread's; so is the mark that a level was too deep, which every level
// above passes on and the outermost forgets.
thread_local int tPoseSceneDepth = 0;
// Set by TooDeep, read by TakeNestingFailure and by the pose reader, and cleared when the depth
// returns to 0.
thread_local bool tPoseSceneTooDeep = false;

class PoseSceneLevel
{
public:
    PoseSceneLevel() { ++tPoseSceneDepth; }
    ~PoseSceneLevel()
    {
        // The mark outlives the level that set it, so the levels above can still see it; clearing
        // it at depth 0 keeps it from failing the next pose scene on this thread.
        if (--tPoseSceneDepth == 0) tPoseSceneTooDeep = false;
    }
    // A copy would count down twice for one level counted up.
    PoseSceneLevel(const PoseSceneLevel&) = delete;
    PoseSceneLevel& operator=(const PoseSceneLevel&) = delete;
    // Marks the nesting failed, in status too, when this level is too deep.
    bool TooDeep(OzmStatus& status) const
    {
        // The constructor has already counted this level, so the outermost one has depth 1 and a
        // depth equal to the limit still passes.
        if (tPoseSceneDepth <= kOzmPoseSceneDepthLimit) return false;
        tPoseSceneTooDeep = true;
        status.SetCode(OzmStatus::eInvalidFile, "Character pose scenes nested too deep");
        return true;
    }
};

// A nesting failure below reaches the caller's status; other failures of
// the nested scene stay with it.
void TakeNestingFailure(const OzmStatus& nested, OzmStatus& status)
{
    // A status that already says invalid file keeps its own message.
    if (tPoseSceneTooDeep && status.GetCode() != OzmStatus::eInvalidFile)
        status.SetCode(OzmStatus::eInvalidFile, nested.GetErrorString());
}

// The codec's legacy-layout flag on for its lifetime, then as it was.
class LegacyLayoutOn
{
public:
    // The old flag is stored by the initializer before the body switches it on; the destructor
    // needs it because a nested level may find the flag already on.
    explicit LegacyLayoutOn(OzmIO& io) : mIO(io), mWas(io.IsLegacyLayout()) { io.SetLegacyLayout(true); }
    ~LegacyLayoutOn() { mIO.SetLegacyLayout(mWas); }
    LegacyLayoutOn(const LegacyLayoutOn&) = delete;
    LegacyLayoutOn& operator=(const LegacyLayoutOn&) = delete;

private:
    OzmIO& mIO;
    bool mWas;
};

}  // namespace

bool OzmReadEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene* scene,
                              OzmStatus& status)
{
    if (!scene) return false;
    // Has to exist before the depth test, which counts it, and lasts through the nested read, so
    // that pose scenes inside this one count deeper.
    PoseSceneLevel level;
    if (level.TooDeep(status)) return false;
    OzmImporter* importer = OzmImporter::Create(&manager, "");
    if (!importer) return false;
    if (settings) importer->SetIOSettings(settings);
    bool read;
    {
        // Taken from the importer and not from settings, so the switch also reaches its own
        // settings when the caller gave none. The inner scope puts the layout flag and the options
        // back before the status is read and the importer destroyed.
        OptionsOff off(importer->GetIOSettings(), kEmbeddedImportOptions);
        LegacyLayoutOn legacy(io);
        read = importer->ImportEmbeddedScene(scene, &io);
    }
    // Done before the warnings, so that a nesting failure sets the caller's code, while any other
    // failure of the nested scene arrives as a warning.
    TakeNestingFailure(importer->GetStatus(), status);
    // What the nested read mended, or that the pose is left out, reaches
    // the caller as a warning: its read goes on either way.
    const char* nested = importer->GetStatus().GetErrorString();
    // A read that succeeded passes the nested text on as it is. A failed one gets a sentence of
    // its own with the nested text after it, unless the nesting was too deep, which the status
    // code already tells.
    if (read)
        status.AddWarning(nested);
    else if (!tPoseSceneTooDeep)
    {
        OzmString text("The scene of a character pose could not be read");
        if (*nested)
        {
            text += ": ";
            text += nested;
        }
        status.AddWarning(text.Buffer());
    }
    // Destroyed last, because nested was taken from the importer's status.
    importer->Destroy();
    return read;
}

// Runs like the reader, with an exporter on the same codec. A failure other than too deep nesting
// adds nothing to status here: the caller learns of it from the result alone.
bool OzmWriteEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene& scene,
                               OzmStatus& status, bool keepEmbeddedOff)
{
    PoseSceneLevel level;
    if (level.TooDeep(status)) return false;
    OzmExporter* exporter = OzmExporter::Create(&manager, "");
    if (!exporter) return false;
    if (settings) exporter->SetIOSettings(settings);
    bool written;
    {
        OptionsOff off(exporter->GetIOSettings(), kEmbeddedExportOptions);
        LegacyLayoutOn legacy(io);
        written = exporter->ExportEmbeddedScene(&scene, &io);
    }
    // Has to come after the inner scope: the destructor of OptionsOff gives "EMBEDDED" its earlier
    // value back and would undo this.
    if (keepEmbeddedOff && exporter->GetIOSettings())
        exporter->GetIOSettings()->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", false);
    // Read from the exporter's status, so it comes before the exporter is destroyed.
    TakeNestingFailure(exporter->GetStatus(), status);
    exporter->Destroy();
    return written;
}
