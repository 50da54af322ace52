// Version-7 records of characters, character poses and control-set plugs.

#include "fileio/native/v7/character_records.h"

#include <cstdio>
#include <cstring>

#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "animation/character/scene_characters.h"
#include "base/name_set.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/property_record.h"
#include "fileio/native/record_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "fileio/progress.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kInlinePoseVersion = 7300;

// The floor-contact links, each in a block of its own.
struct FloorBlock
{
    const char* mField;
    int mNodeId;
};
const FloorBlock kFloorBlocks[] = {{"REFERENCE", OzmCharacter::eReference},
                                   {"LEFT_FLOOR", OzmCharacter::eLeftFloor},
                                   {"RIGHT_FLOOR", OzmCharacter::eRightFloor},
                                   {"LEFT_HANDFLOOR", OzmCharacter::eLeftHandFloor},
                                   {"RIGHT_HANDFLOOR", OzmCharacter::eRightHandFloor}};

// The group blocks in writing order.
struct GroupBlock
{
    const char* mField;
    int mGroup;
};
const GroupBlock kGroupBlocks[] = {
    {"BASE", OzmCharacter::eGroupBase},         {"AUXILIARY", OzmCharacter::eGroupAuxiliary},
    {"SPINE", OzmCharacter::eGroupSpine},       {"NECK", OzmCharacter::eGroupNeck},
    {"ROLL", OzmCharacter::eGroupRoll},         {"SPECIAL", OzmCharacter::eGroupSpecial},
    {"LEFTHAND", OzmCharacter::eGroupLeftHand}, {"RIGHTHAND", OzmCharacter::eGroupRightHand},
    {"LEFTFOOT", OzmCharacter::eGroupLeftFoot}, {"RIGHTFOOT", OzmCharacter::eGroupRightFoot},
    {"PROPS", OzmCharacter::eGroupProps}};

const char* const kAxes[] = {"X", "Y", "Z"};

// Three numbers of the field into the first three of value; false (value
// unchanged) when the field is absent or holds fewer.
bool ReadTriple(OzmIO& io, const char* field, OzmVector4& value)
{
    return OzmReadFieldNumbers(io, field, &value[0], 3);
}

OzmDouble3 AsDouble3(const OzmVector4& value)
{
    return OzmDouble3(value[0], value[1], value[2]);
}

// "<prefix>X", "<prefix>Y", "<prefix>Z" with their defaults.
void ReadOffset(OzmIO& io, const char* prefix, double fallback, OzmVector4& value)
{
    char name[32];
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(name, sizeof(name), "%s%s", prefix, kAxes[i]);
        value[i] = io.ReadFieldDouble(name, fallback);
    }
}

void WriteOffset(OzmIO& io, const char* prefix, const OzmVector4& value)
{
    char name[32];
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(name, sizeof(name), "%s%s", prefix, kAxes[i]);
        io.WriteFieldDouble(name, value[i]);
    }
}

void ReadRotationSpace(OzmIO& io, OzmCharacterLink& link)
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
            std::snprintf(name, sizeof(name), "%s%sENABLE", kAxes[i], kinds[k]);
            active[k][i] = io.ReadFieldInt(name, 0) != 0;
        }
    link.mRLimits.SetMinActive(active[0][0], active[0][1], active[0][2]);
    link.mRLimits.SetMaxActive(active[1][0], active[1][1], active[1][2]);
    OzmVector4 minimum(0, 0, 0, 0);
    OzmVector4 maximum(0, 0, 0, 0);
    if (ReadTriple(io, "MIN", minimum)) link.mRLimits.SetMin(AsDouble3(minimum));
    if (ReadTriple(io, "MAX", maximum)) link.mRLimits.SetMax(AsDouble3(maximum));
}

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
            io.WriteFieldInt(name, active[k][i] ? 1 : 0);
        }
    const OzmDouble3 minimum = link.mRLimits.GetMin();
    const OzmDouble3 maximum = link.mRLimits.GetMax();
    io.WriteFieldDoubles("MIN", &minimum[0], 3);
    io.WriteFieldDoubles("MAX", &maximum[0], 3);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// The link fields of the current block into the character's link of id.
// poseNodes, given inside a pose, finds the pose node a "NODE" field names.
void ReadLink(OzmIO& io, OzmCharacter& character, int nodeId, const OzmNameSet* poseNodes)
{
    OzmCharacterLink* link = character.GetCharacterLinkPtr(nodeId);
    if (!link) return;
    const char* name = io.ReadFieldString("NAME", "");
    if (name && *name) link->mTemplateName = name;
    OzmNode* node = nullptr;
    if (poseNodes)
    {
        const char* nodeName = io.ReadFieldString("NODE", "");
        if (nodeName && *nodeName) node = static_cast<OzmNode*>(poseNodes->Find(nodeName));
    }
    ReadOffset(io, "TOFFSET", 0.0, link->mOffsetT);
    ReadOffset(io, "ROFFSET", 0.0, link->mOffsetR);
    ReadOffset(io, "SOFFSET", 1.0, link->mOffsetS);
    ReadOffset(io, "PARENTROFFSET", 0.0, link->mParentROffset);
    link->mHasRotSpace = false;
    if (io.BeginFieldRead("ROTATIONSPACE"))
    {
        link->mHasRotSpace = true;
        if (io.BeginBlockRead())
        {
            ReadRotationSpace(io, *link);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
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
    const char* separator = std::strstr(value, "::");
    return separator ? separator + 2 : value;
}

void ReadGroup(OzmIO& io, OzmCharacter& character, int group, const OzmNameSet* poseNodes)
{
    bool named = false;
    if (io.BeginFieldRead("LINK"))
    {
        named = OzmNextIsString(io) && *LinkName(io.ReadValueString()) != '\0';
        io.EndFieldRead();
        io.ClearCurrentBlock();
    }
    if (named)
    {
        int bound = group;
        while (io.BeginFieldRead("LINK"))
        {
            const char* name = OzmNextIsString(io) ? LinkName(io.ReadValueString()) : "";
            int found = bound;
            int index = -1;
            if (*name && OzmCharacter::FindCharacterGroupIndexByName(name, true, found, index))
            {
                bound = found;
                if (io.BeginBlockRead())
                {
                    ReadLink(io, character, OzmCharacter::GetCharacterGroupElementByIndex(found, index), poseNodes);
                    io.EndBlockRead();
                }
            }
            io.EndFieldRead();
        }
        return;
    }
    const int count = OzmCharacter::GetCharacterGroupCount(group);
    for (int i = 0; io.BeginFieldRead("LINK"); ++i)
    {
        if (i < count && io.BeginBlockRead())
        {
            ReadLink(io, character, OzmCharacter::GetCharacterGroupElementByIndex(group, i), poseNodes);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

// The character fields from "LOCK_XFORM" on (the record's "Version" and
// properties are read by the caller); poseNodes as for ReadLink.
void ReadCharacterFields(OzmIO& io, OzmCharacter& character, const OzmNameSet* poseNodes = nullptr)
{
    const bool lockTransform = io.ReadFieldBool("LOCK_XFORM", false);
    const bool lockPick = io.ReadFieldBool("LOCK_PICK", false);
    if (character.LockXForm.IsValid()) character.LockXForm.Set(&lockTransform, eOzmBool);
    if (character.LockPick.IsValid()) character.LockPick.Set(&lockPick, eOzmBool);
    for (const FloorBlock& floor : kFloorBlocks)
    {
        if (!io.BeginFieldRead(floor.mField)) continue;
        if (io.BeginBlockRead())
        {
            ReadLink(io, character, floor.mNodeId, poseNodes);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    for (const GroupBlock& block : kGroupBlocks)
    {
        if (!io.BeginFieldRead(block.mField)) continue;
        if (io.BeginBlockRead())
        {
            ReadGroup(io, character, block.mGroup, poseNodes);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
}

// The character's link of id when it is written: it has a node of the scene
// being written, or a template name. Null otherwise.
const OzmCharacterLink* WrittenLink(OzmCharacter& character, int nodeId, const OzmObject* ownerScene)
{
    const OzmCharacterLink* link = character.GetCharacterLinkPtr(nodeId);
    if (!link) return nullptr;
    const bool ownNode = link->mNode && ownerScene && link->mNode->GetDocument() == ownerScene;
    return ownNode || !link->mTemplateName.IsEmpty() ? link : nullptr;
}

// poseScene is the pose scene when the character is a pose's: a link on one
// of its nodes also names that node, which nothing else in the file does
// (a template name need not be the node's name, nor be set at all).
void WriteLinkFields(OzmIO& io, const OzmCharacterLink& link, const OzmObject* poseScene)
{
    if (!link.mTemplateName.IsEmpty()) io.WriteFieldString("NAME", link.mTemplateName.Buffer());
    if (poseScene && link.mNode && link.mNode->GetDocument() == poseScene)
        io.WriteFieldString("NODE", link.mNode->GetName());
    WriteOffset(io, "TOFFSET", link.mOffsetT);
    WriteOffset(io, "ROFFSET", link.mOffsetR);
    WriteOffset(io, "SOFFSET", link.mOffsetS);
    WriteOffset(io, "PARENTROFFSET", link.mParentROffset);
    if (link.mHasRotSpace) WriteRotationSpace(io, link);
}

void WriteCharacterFields(OzmIO& io, OzmCharacter& character, const OzmObject* ownerScene, bool pose)
{
    const OzmObject* poseScene = pose ? ownerScene : nullptr;
    io.WriteFieldBool("CHARACTERIZE", true);
    io.WriteFieldBool("LOCK_XFORM", false);
    io.WriteFieldBool("LOCK_PICK", false);
    for (const FloorBlock& floor : kFloorBlocks)
    {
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
            const int nodeId = OzmCharacter::GetCharacterGroupElementByIndex(block.mGroup, i);
            const OzmCharacterLink* link = WrittenLink(character, nodeId, ownerScene);
            if (!link) continue;
            io.BeginFieldWrite("LINK");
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

// Every node below parent, depth first, each before its children.
void WritePoseNodes(OzmIO& io, OzmNode* parent)
{
    const int count = parent->GetChildCount();
    for (int i = 0; i < count; ++i)
    {
        OzmNode* node = parent->GetChild(i);
        if (!node) continue;
        io.BeginFieldWrite("PoseNode");
        io.BeginBlockWrite();
        io.WriteFieldString("Node", node->GetName());
        io.WriteFieldString("Parent", parent->GetName());
        for (const OzmProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling})
            OzmWritePropertyRecord(io, *property, OzmPropertyRecordStyle());
        io.EndBlockWrite();
        io.EndFieldWrite();
        WritePoseNodes(io, node);
    }
}

// One "P" entry into property: the flags its letters name, and three values
// when the property holds three doubles.
void ReadPoseNodeEntry(OzmIO& io, OzmProperty& property)
{
    for (int i = 0; i < 3 && OzmNextIsString(io); ++i) io.ReadValueString();
    const char* letters = OzmNextIsString(io) ? io.ReadValueString() : "";
    const struct
    {
        char mLetter;
        OzmPropertyFlags::EFlags mFlag;
    } kLetters[] = {{'+', OzmPropertyFlags::eAnimated},
                    {'A', OzmPropertyFlags::eAnimatable},
                    {'U', OzmPropertyFlags::eUserDefined},
                    {'H', OzmPropertyFlags::eHidden}};
    for (const auto& entry : kLetters) property.ModifyFlag(entry.mFlag, std::strchr(letters, entry.mLetter) != nullptr);
    if (property.GetPropertyDataType().GetType() != eOzmDouble3) return;
    double values[3];
    for (double& value : values)
    {
        if (!OzmNextIsNumber(io)) return;
        value = io.ReadValueDouble();
    }
    const OzmDouble3 value(values[0], values[1], values[2]);
    property.Set(&value, eOzmDouble3);
}

int CountNodes(OzmNode* node)
{
    return node ? node->GetChildCount(true) : 0;
}
// ---- Embedded pose scenes -------------------------------------------------------
// Files below the inline pose layout embed each pose scene as version-5
// records. The options that would pull more than the nodes into (or out of)
// the pose scene are off for the embedded road and get their values back
// on every exit.

const char* const kEmbeddedImportOptions[] = {
    "Import|AdvOptGrp|FileFormat|Ozm|Model",     "Import|AdvOptGrp|FileFormat|Ozm|Material",
    "Import|AdvOptGrp|FileFormat|Ozm|Texture",   "Import|AdvOptGrp|FileFormat|Ozm|Shape",
    "Import|AdvOptGrp|FileFormat|Ozm|Gobo",      "Import|AdvOptGrp|FileFormat|Ozm|Pivot",
    "Import|AdvOptGrp|FileFormat|Ozm|Animation", "Import|AdvOptGrp|FileFormat|Ozm|Global_Settings"};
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
    OptionsOff(OzmIOSettings* settings, const char* const (&paths)[N]) : mSettings(settings), mPaths(paths)
    {
        if (!mSettings) return;
        for (int i = 0; i < N; ++i)
        {
            mSaved[i] = mSettings->GetBoolProp(mPaths[i], false);
            mSettings->SetBoolProp(mPaths[i], false);
        }
    }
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

// The codec's legacy-layout flag on for its lifetime, then as it was.
class LegacyLayoutOn
{
public:
    explicit LegacyLayoutOn(OzmIO& io) : mIO(io), mWas(io.IsLegacyLayout()) { io.SetLegacyLayout(true); }
    ~LegacyLayoutOn() { mIO.SetLegacyLayout(mWas); }
    LegacyLayoutOn(const LegacyLayoutOn&) = delete;
    LegacyLayoutOn& operator=(const LegacyLayoutOn&) = delete;

private:
    OzmIO& mIO;
    bool mWas;
};

bool ReadEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene* scene)
{
    if (!scene) return false;
    OzmImporter* importer = OzmImporter::Create(&manager, "");
    if (!importer) return false;
    if (settings) importer->SetIOSettings(settings);
    bool read;
    {
        OptionsOff off(importer->GetIOSettings(), kEmbeddedImportOptions);
        LegacyLayoutOn legacy(io);
        read = importer->ImportEmbeddedScene(scene, &io);
    }
    importer->Destroy();
    return read;
}

void WriteEmbeddedPoseScene(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmScene& scene)
{
    OzmExporter* exporter = OzmExporter::Create(&manager, "");
    if (!exporter) return;
    if (settings) exporter->SetIOSettings(settings);
    {
        OptionsOff off(exporter->GetIOSettings(), kEmbeddedExportOptions);
        LegacyLayoutOn legacy(io);
        exporter->ExportEmbeddedScene(&scene, &io);
    }
    exporter->Destroy();
}
}  // namespace

// ---- Reading -------------------------------------------------------------------

void OzmReaderOzm7Impl::ReadCharacter(OzmObject* object)
{
    OzmCharacter* character = OzmCast<OzmCharacter>(object);
    if (!character) return;
    character->SetVersion(mIO.ReadFieldInt("Version", 0));
    ReadObjectProperties(object);
    ReadCharacterFields(mIO, *character);
}

bool OzmReaderOzm7Impl::ReadCharacterPose(OzmObject* object)
{
    OzmCharacterPose* found = OzmCast<OzmCharacterPose>(object);
    if (!found) return false;
    OzmCharacterPose& pose = *found;
    ReadObjectProperties(object);
    if (!mIO.BeginFieldRead("PoseScene")) return false;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return false;
    }
    bool read = true;
    if (mIO.GetFileVersion() >= kInlinePoseVersion)
    {
        OzmScene* scene = pose.GetPoseScene();
        OzmNode* root = pose.GetRootNode();
        OzmCharacter* character = pose.GetCharacter();
        // The count only bounds the loop; the records themselves decide what is made.
        const int count = mIO.ReadFieldInt("NbPoseNodes", 0);
        // The most recent pose node of each name.
        OzmNameSet names(32, true);
        for (int i = 0; scene && root && i < count && mIO.BeginFieldRead("PoseNode"); ++i)
        {
            if (mIO.BeginBlockRead())
            {
                OzmString nodeName(mIO.ReadFieldString("Node", ""));
                OzmString parentName(mIO.ReadFieldString("Parent", ""));
                OzmNode* node = OzmNode::Create(scene, nodeName.Buffer());
                if (node)
                {
                    OzmProperty* properties[] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
                    for (OzmProperty* property : properties)
                    {
                        if (!mIO.BeginFieldRead("P")) break;
                        ReadPoseNodeEntry(mIO, *property);
                        mIO.EndFieldRead();
                    }
                    // Looked up before the node is named in the set: a
                    // node never becomes its own parent.
                    OzmNode* parent = nullptr;
                    if (parentName != "RootNode") parent = static_cast<OzmNode*>(names.Find(parentName.Buffer()));
                    (parent ? parent : root)->AddChild(node);
                    int index = -1;
                    if (names.Find(nodeName.Buffer(), &index))
                        names.DataAt(index) = node;
                    else
                        names.Add(nodeName.Buffer(), node);
                }
                mIO.EndBlockRead();
            }
            mIO.EndFieldRead();
        }
        if (character)
        {
            character->SetVersion(0);
            ReadCharacterFields(mIO, *character, &names);
            // A link whose "NODE" is absent (files of other writers) is
            // taken to be on the pose node its template name names.
            for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
            {
                OzmCharacterLink link;
                if (!character->GetCharacterLink(id, &link) || link.mNode) continue;
                link.mNode = static_cast<OzmNode*>(names.Find(link.mTemplateName.Buffer()));
                if (link.mNode) character->SetCharacterLink(id, link);
            }
        }
    }
    else
        read = ReadEmbeddedPoseScene(mIO, mManager, GetDriver() ? GetDriver()->GetIOSettings() : nullptr,
                                     pose.GetPoseScene());
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return read;
}

void OzmReaderOzm7Impl::ReadCharacterPoseRecord(OzmObject* container, const char* name, OzmInt64 id)
{
    if (!container || !container->Is(OzmScene::ClassId)) return;
    // Made in the scene directly: its index among the scene's poses would
    // cost a walk of the members per record.
    OzmCharacterPose* pose = OzmCharacterPose::Create(container, name);
    if (!pose) return;
    if (ReadCharacterPose(pose))
        MapObject(id, pose);
    else
        pose->Destroy();
}

// ---- Writing -------------------------------------------------------------------

void OzmWriterOzm7Impl::WriteCharacterBody(OzmObject* object)
{
    OzmCharacter& character = *static_cast<OzmCharacter*>(object);
    if (!character.IsLegacyVersion()) mIO.WriteFieldInt("Version", character.GetVersion());
    WriteObjectProperties(object);
    WriteCharacterFields(mIO, character, mDocument, false);
}

void OzmWriterOzm7Impl::WriteCharacterPose(OzmCharacterPose* pose)
{
    WriteObjectHeader(pose, "Pose", "CharacterPose");
    mIO.BeginBlockWrite();
    if (mProgress && !mProgressPaused) mProgress->Update(1.0f, pose->GetName());
    mIO.BeginFieldWrite("PoseScene");
    mIO.BeginBlockWrite();
    OzmScene* poseScene = pose->GetPoseScene();
    if (mIO.GetFileVersion() < kInlinePoseVersion)
    {
        // The older layout embeds the pose scene as version-5 records.
        if (poseScene)
            WriteEmbeddedPoseScene(mIO, mManager, GetDriver() ? GetDriver()->GetIOSettings() : nullptr, *poseScene);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
        return;
    }
    OzmNode* root = pose->GetRootNode();
    OzmCharacter* character = pose->GetCharacter();
    if (poseScene && root && character)
    {
        const int nodes = CountNodes(root);
        if (nodes > 0) mIO.WriteFieldInt("NbPoseNodes", nodes);
        WritePoseNodes(mIO, root);
        WriteCharacterFields(mIO, *character, poseScene, true);
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm7Impl::WriteControlSetPlug(OzmControlSetPlug* plug)
{
    WriteObjectHeader(plug, "ControlSetPlug", "ControlSetPlug");
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Type", "ControlSetPlug");
    mIO.WriteFieldInt("MultiLayer", 0);
    WriteObjectProperties(plug);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// ---- Versions ------------------------------------------------------------------

void OzmCharacterVersionConversion::Prepare(OzmScene& scene, int version)
{
    mCharacters.Clear();
    mVersions.Clear();
    const int count = OzmGetCharacterCount(&scene);
    for (int i = 0; i < count; ++i)
    {
        OzmCharacter* character = OzmGetCharacter(&scene, i);
        if (!character) continue;
        mCharacters.Add(character);
        mVersions.Add(character->GetVersion());
        character->ConvertToVersion(version);
    }
}

void OzmCharacterVersionConversion::Restore()
{
    for (int i = 0; i < mCharacters.GetCount(); ++i) mCharacters.GetAt(i)->ConvertToVersion(mVersions.GetAt(i));
    mCharacters.Clear();
    mVersions.Clear();
}
