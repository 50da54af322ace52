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
constexpr OzmCharacterFieldStyle kStyle;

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
}  // namespace

// ---- Reading -------------------------------------------------------------------

void OzmReaderOzm7Impl::ReadCharacter(OzmObject* object)
{
    OzmCharacter* character = OzmCast<OzmCharacter>(object);
    if (!character) return;
    character->SetVersion(mIO.ReadFieldInt("Version", 0));
    ReadObjectProperties(object);
    OzmReadCharacterFields(mIO, *character, kStyle);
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
            OzmReadCharacterFields(mIO, *character, kStyle, {.mPoseNodes = &names});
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
        read = OzmReadEmbeddedPoseScene(mIO, mManager, GetDriver() ? GetDriver()->GetIOSettings() : nullptr,
                                        pose.GetPoseScene(), mStatus);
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
    OzmWriteCharacterFields(mIO, character, mDocument, nullptr, kStyle);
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
            OzmWriteEmbeddedPoseScene(mIO, mManager, GetDriver() ? GetDriver()->GetIOSettings() : nullptr, *poseScene,
                                      mStatus);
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
        OzmWriteCharacterFields(mIO, *character, poseScene, poseScene, kStyle);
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
