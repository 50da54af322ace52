// Version-5 pose records in "SceneGenericPersistence": character poses
// with their scene nested as version-5 records, bind and rest poses as
// node names with a matrix each.

#include <cstring>

#include "animation/character/character_pose.h"
#include "base/name_set.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/character_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/character_records.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

// ---- Writing ----------------------------------------------------------------

bool OzmWriteCharacterPoses5(OzmIO& io, OzmScene& scene, OzmManager& manager, OzmIOSettings* settings,
                             OzmStatus& status)
{
    for (int i = 0; i < scene.GetCharacterPoseCount(); ++i)
    {
        OzmCharacterPose* pose = scene.GetCharacterPose(i);
        if (!pose) continue;
        io.BeginFieldWrite("Pose");
        io.WriteValueString(pose->GetNameWithNameSpacePrefix().Buffer());
        io.BeginBlockWrite();
        io.WriteFieldString("Type", "CharacterPose");
        io.BeginFieldWrite("PoseScene");
        io.BeginBlockWrite();
        // Stays true for a pose without a scene, which is written with an empty "PoseScene" block.
        bool written = true;
        if (OzmScene* poseScene = pose->GetPoseScene())
            written = OzmWriteEmbeddedPoseScene(io, manager, settings, *poseScene, status, true);
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
        // Looked at only after both blocks and fields are closed, so the record stays balanced
        // even when the nested scene failed.
        if (!written)
        {
            // An error the nested writing has already set is kept, as it tells more than this
            // general one. The first failure ends the writing, and later poses are left out.
            if (!status.Error())
                status.SetCode(OzmStatus::eFailure, "The scene of a character pose could not be written");
            return false;
        }
    }
    return true;
}

void OzmWritePoses5(OzmIO& io, OzmScene& scene)
{
    for (int p = 0; p < scene.GetPoseCount(); ++p)
    {
        OzmPose* pose = scene.GetPose(p);
        if (!pose) continue;
        io.BeginFieldWrite("Pose");
        io.WriteValueString(pose->GetNameWithNameSpacePrefix().Buffer());
        io.BeginBlockWrite();
        io.WriteFieldString("Type", pose->IsBindPose() ? "BindPose" : "RestPose");
        const int count = pose->GetCount();
        // OzmReadPoseEntries5 reads at most this many entries, so the loop below writes one
        // "PoseNode" for each index, even where the node is gone.
        io.WriteFieldInt("NbPoseNodes", count);
        OzmString name;
        for (int i = 0; i < count; ++i)
        {
            io.BeginFieldWrite("PoseNode");
            io.BeginBlockWrite();
            const OzmNode* node = pose->GetNode(i);
            if (node)
                name = node->GetNameWithNameSpacePrefix();
            else
            {
                // Without a node the stored name is used, with the prefix put in front so that the
                // entry has the form of a node's full name.
                name = "Model::";
                name += pose->GetNodeName(i).GetCurrentName();
            }
            io.WriteFieldString("Node", name.Buffer());
            OzmWriteFieldMatrix(io, "Matrix", pose->GetMatrix(i).Buffer());
            // Left out for bind poses; the reader takes their matrices as not local without
            // looking for it.
            if (!pose->IsBindPose()) io.WriteFieldBool("Local", pose->IsLocalMatrix(i));
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

// ---- Reading ----------------------------------------------------------------

namespace {
// Finds a node by name in whichever map the caller gave, mModels first. That one is searched
// without the prefix and mObjects with the whole key: "Model::Arm" is looked up as "Arm" in the
// first and unchanged in the second. Null for an empty name or an unknown one.
OzmNode* FindPoseNode(const char* name, const OzmPoseNodes5& nodes)
{
    if (!name || !*name) return nullptr;
    OzmObject* found = nullptr;
    if (nodes.mModels)
        found = static_cast<OzmObject*>(nodes.mModels->Find(OzmObject::StripPrefix(name)));
    else if (nodes.mObjects)
        found = static_cast<OzmObject*>(nodes.mObjects->Find(name));
    // The map of keys also holds objects that are no nodes, so the class is checked before the
    // cast.
    return found && found->Is(OzmNode::ClassId) ? static_cast<OzmNode*>(found) : nullptr;
}

// A character pose of name from its "PoseScene"; false only when the
// nesting failed the whole read.
bool ReadCharacterPose(OzmIO& io, OzmScene& scene, const OzmString& name, OzmManager& manager, OzmIOSettings* settings,
                       OzmStatus& status)
{
    // A record without "PoseScene" is passed over and no pose is made.
    if (!io.BeginFieldRead("PoseScene")) return true;
    bool whole = true;
    if (io.BeginBlockRead())
    {
        const int index = scene.CreateCharacterPose(name.Buffer());
        OzmCharacterPose* pose = index >= 0 ? scene.GetCharacterPose(index) : nullptr;
        if (pose && !OzmReadEmbeddedPoseScene(io, manager, settings, pose->GetPoseScene(), status))
        {
            // A pose whose scene could not be read is taken out of the scene again. Only
            // eInvalidFile ends the whole read; after another error the next poses are still read.
            scene.DestroyCharacterPose(index);
            whole = status.GetCode() != OzmStatus::eInvalidFile;
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
    return whole;
}
}  // namespace

void OzmReadPoseEntries5(OzmIO& io, OzmPose& pose, const OzmPoseNodes5& nodes)
{
    // Asked of the pose itself, so the caller must have set the bind flag before calling.
    const bool bind = pose.IsBindPose();
    const int count = io.ReadFieldInt("NbPoseNodes", 0);
    OzmString name;
    // The entries end with the record's "PoseNode" blocks, whatever the count says.
    for (int i = 0; i < count && io.BeginFieldRead("PoseNode"); ++i)
    {
        if (io.BeginBlockRead())
        {
            name = io.ReadFieldString("Node", "");
            OzmMatrix matrix;
            OzmReadFieldMatrix(io, "Matrix", matrix.Buffer());
            const bool local = !bind && io.ReadFieldInt("Local", 0) != 0;
            // Closed before the node is looked up, so an entry without a known node is simply
            // dropped: 3 entries with one unknown name leave 2 in the pose.
            io.EndBlockRead();
            if (OzmNode* node = FindPoseNode(name.Buffer(), nodes)) pose.Add(node, matrix, local, true);
        }
        io.EndFieldRead();
    }
}

bool OzmReadPoses5(OzmIO& io, OzmScene& scene, OzmManager& manager, OzmIOSettings* settings, OzmStatus& status,
                   const OzmPoseNodes5& nodes, bool withCharacterPoses)
{
    OzmString name;
    OzmString type;
    while (io.BeginFieldRead("Pose"))
    {
        name = OzmObject::StripPrefix(OzmNextIsString(io) ? io.ReadValueString() : "");
        bool whole = true;
        if (io.BeginBlockRead())
        {
            type = io.ReadFieldString("Type", "");
            const bool bind = type == "BindPose";
            if (type == "CharacterPose")
            {
                // When the caller does not want character poses the record is still closed below,
                // and the loop goes on with the next.
                if (withCharacterPoses) whole = ReadCharacterPose(io, scene, name, manager, settings, status);
            }
            else if (bind || type == "RestPose")
            {
                if (OzmPose* pose = OzmPose::Create(&manager, name.Buffer()))
                {
                    // Has to come before the entries, as OzmReadPoseEntries5 decides by this flag
                    // whether "Local" counts.
                    pose->SetIsBindPose(bind);
                    OzmReadPoseEntries5(io, *pose, nodes);
                    scene.ConnectSrcObject(pose);
                }
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
        // Checked after the field is closed. Poses read before the failure stay in the scene.
        if (!whole) return false;
    }
    return true;
}
