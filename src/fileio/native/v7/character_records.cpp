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
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/character_fields.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/record_fields.h"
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
// Reads and writes version-7 characters, character poses and control-set plugs. A pose carries its
// own scene: from version 7300 its nodes are written as a flat list followed by the character's
// links, and before that the scene is embedded whole. On reading, the nodes are rebuilt first and
// collected by name, because both the parent of a later node and the target of a character link
// are looked up in that set. Writer and reader therefore have to keep the same order and the same
// field style.
constexpr int kInlinePoseVersion = 7300;
constexpr OzmCharacterFieldStyle kStyle;

// Every node below parent, depth first, each before its children.
void WritePoseNodes(OzmIO& io, OzmNode* parent)
{
    // The records are siblings, not nested: each "PoseNode" is closed before the recursion starts.
    // The hierarchy survives only through the "Parent" name, which the reader can resolve because
    // a parent is written ahead of its children.
    const int count = parent->GetChildCount();
    for (int i = 0; i < count; ++i)
    {
        OzmNode* node = parent->GetChild(i);
        if (!node) continue;
        io.BeginFieldWrite("PoseNode");
        io.BeginBlockWrite();
        io.WriteFieldString("Node", node->GetName());
        io.WriteFieldString("Parent", parent->GetName());
        // The order translation, rotation, scaling is part of the format: ReadCharacterPoseBody
        // assigns the "P" entries by position and does not look at the names in them.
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
    // Up to three leading strings are skipped, so the fourth is taken as the flag letters.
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
    // A letter that is absent clears its flag: "A+" sets animatable and animated, and clears
    // user-defined and hidden.
    for (const auto& entry : kLetters) property.ModifyFlag(entry.mFlag, std::strchr(letters, entry.mLetter) != nullptr);
    if (property.GetPropertyDataType().GetType() != eOzmDouble3) return;
    double values[3];
    for (double& value : values)
    {
        // The values are gathered before anything is set, so an entry with fewer than three
        // numbers leaves the property's value as it was, though its flags have changed.
        if (!OzmNextIsNumber(io)) return;
        value = io.ReadValueDouble();
    }
    const OzmDouble3 value(values[0], values[1], values[2]);
    property.Set(&value, eOzmDouble3);
}

int CountNodes(OzmNode* node)
{
    // This has to match the number of "PoseNode" records WritePoseNodes produces, since the reader
    // stops at that count.
    return node ? node->GetChildCount(true) : 0;
}
}  // namespace

namespace OzmVersion7Records {

// ---- Reading -------------------------------------------------------------------

bool ReadCharacter(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead&)
{
    OzmCharacter* character = OzmCast<OzmCharacter>(object);
    if (!character) return true;
    OzmIO& io = reader.GetIO();
    // A record without "Version" gets 0, the counterpart of WriteCharacterBody leaving the field
    // out for legacy characters.
    character->SetVersion(io.ReadFieldInt("Version", 0));
    reader.ReadRecordProperties(*object);
    OzmReadCharacterFields(io, *character, kStyle);
    return true;
}

namespace {
// False when the record has no "PoseScene" or one this read cannot take.
bool ReadCharacterPoseBody(OzmRecordReader& reader, OzmCharacterPose& pose)
{
    OzmIO& io = reader.GetIO();
    reader.ReadRecordProperties(pose);
    // Returning false makes ReadCharacterPose destroy the pose it has just created.
    if (!io.BeginFieldRead("PoseScene")) return false;
    if (!io.BeginBlockRead())
    {
        io.EndFieldRead();
        return false;
    }
    bool read = true;
    if (io.GetFileVersion() >= kInlinePoseVersion)
    {
        OzmScene* scene = pose.GetPoseScene();
        OzmNode* root = pose.GetRootNode();
        OzmCharacter* character = pose.GetCharacter();
        // The count only bounds the loop; the records themselves decide what is made.
        const int count = io.ReadFieldInt("NbPoseNodes", 0);
        // The most recent pose node of each name.
        OzmNameSet names(32, true);
        // BeginFieldRead stands last in the condition on purpose: once the count is used up or the
        // scene is missing, no field is opened that the loop body would not close.
        for (int i = 0; scene && root && i < count && io.BeginFieldRead("PoseNode"); ++i)
        {
            if (io.BeginBlockRead())
            {
                OzmString nodeName(io.ReadFieldString("Node", ""));
                OzmString parentName(io.ReadFieldString("Parent", ""));
                OzmNode* node = OzmNode::Create(scene, nodeName.Buffer());
                if (node)
                {
                    OzmProperty* properties[] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
                    for (OzmProperty* property : properties)
                    {
                        if (!io.BeginFieldRead("P")) break;
                        ReadPoseNodeEntry(io, *property);
                        io.EndFieldRead();
                    }
                    // Looked up before the node is named in the set: a
                    // node never becomes its own parent.
                    OzmNode* parent = nullptr;
                    // With "Hips" under "RootNode" and then "Spine" under "Hips", the first goes
                    // below the root and the second finds "Hips" in the set. A parent name not
                    // read so far also falls back to the root.
                    if (parentName != "RootNode") parent = static_cast<OzmNode*>(names.Find(parentName.Buffer()));
                    (parent ? parent : root)->AddChild(node);
                    int index = -1;
                    // When a name repeats, the newer node replaces the older one in the set, so
                    // children and links read afterwards attach to the newer one. The older node
                    // stays in the scene.
                    if (names.Find(nodeName.Buffer(), &index))
                        names.DataAt(index) = node;
                    else
                        names.Add(nodeName.Buffer(), node);
                }
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        if (character)
        {
            // A pose record has no "Version" field of its own, so the version is set here before
            // the links are read.
            character->SetVersion(0);
            OzmReadCharacterFields(io, *character, kStyle, {.mPoseNodes = &names});
            // A link whose "NODE" is absent (files of other writers) is
            // taken to be on the pose node its template name names.
            for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
            {
                OzmCharacterLink link;
                if (!character->GetCharacterLink(id, &link) || link.mNode) continue;
                // If the set has no such name, the link is left untouched.
                link.mNode = static_cast<OzmNode*>(names.Find(link.mTemplateName.Buffer()));
                if (link.mNode) character->SetCharacterLink(id, link);
            }
        }
    }
    else
    {
        OzmReader* driver = reader.GetDriver();
        read = OzmReadEmbeddedPoseScene(io, reader.GetManager(), driver ? driver->GetIOSettings() : nullptr,
                                        pose.GetPoseScene(), reader.GetStatus());
    }
    io.EndBlockRead();
    io.EndFieldRead();
    return read;
}
}  // namespace

bool ReadCharacterPose(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmObject* container = head.mContainer;
    // Outside a scene nothing is created, yet the record counts as handled.
    if (!container || !container->Is(OzmScene::ClassId)) return true;
    // Made in the scene directly: its index among the scene's poses would
    // cost a walk of the members per record.
    OzmCharacterPose* pose = OzmCharacterPose::Create(container, head.mName);
    if (!pose) return true;
    // The id is mapped only after a successful read, so no id ever leads to a pose that is
    // destroyed here.
    if (ReadCharacterPoseBody(reader, *pose))
        reader.MapRecordObject(head.mId, pose);
    else
        pose->Destroy();
    return true;
}

// ---- Writing -------------------------------------------------------------------

void WriteCharacterBody(OzmRecordWriter& writer, OzmObject& object)
{
    OzmCharacter& character = static_cast<OzmCharacter&>(object);
    OzmIO& io = writer.GetIO();
    if (!character.IsLegacyVersion()) io.WriteFieldInt("Version", character.GetVersion());
    writer.WriteRecordProperties(object);
    OzmWriteCharacterFields(io, character, writer.GetWrittenDocument(), nullptr, kStyle);
}

void WriteCharacterPose(OzmRecordWriter& writer, OzmObject& object)
{
    OzmCharacterPose* pose = static_cast<OzmCharacterPose*>(&object);
    OzmIO& io = writer.GetIO();
    writer.WriteRecordHead(*pose, "Pose", "CharacterPose");
    io.BeginBlockWrite();
    writer.AdvanceProgress(pose->GetName());
    io.BeginFieldWrite("PoseScene");
    io.BeginBlockWrite();
    OzmScene* poseScene = pose->GetPoseScene();
    // A file of version 7200 takes this branch, one of 7300 the inline layout below;
    // ReadCharacterPoseBody splits at the same constant.
    if (io.GetFileVersion() < kInlinePoseVersion)
    {
        // The older layout embeds the pose scene as version-5 records.
        OzmWriter* driver = writer.GetDriver();
        if (poseScene)
            OzmWriteEmbeddedPoseScene(io, writer.GetManager(), driver ? driver->GetIOSettings() : nullptr, *poseScene,
                                      writer.GetStatus());
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
        return;
    }
    OzmNode* root = pose->GetRootNode();
    OzmCharacter* character = pose->GetCharacter();
    // If the scene, root or character is missing, the "PoseScene" block is still written, but
    // empty.
    if (poseScene && root && character)
    {
        const int nodes = CountNodes(root);
        // Leaving the field out for zero nodes is enough, because the reader takes a missing count
        // as 0.
        if (nodes > 0) io.WriteFieldInt("NbPoseNodes", nodes);
        WritePoseNodes(io, root);
        // The links follow the nodes because the reader resolves them against the nodes it has
        // already made.
        OzmWriteCharacterFields(io, *character, poseScene, poseScene, kStyle);
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WriteControlSetPlug(OzmRecordWriter& writer, OzmObject& object)
{
    OzmControlSetPlug& plug = static_cast<OzmControlSetPlug&>(object);
    OzmIO& io = writer.GetIO();
    writer.WriteRecordHead(plug, "ControlSetPlug", "ControlSetPlug");
    io.BeginBlockWrite();
    io.WriteFieldString("Type", "ControlSetPlug");
    io.WriteFieldInt("MultiLayer", 0);
    writer.WriteRecordProperties(plug);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion7Records
