// Version-6 character, character pose and control-set plug records: a
// character is a "Constraint" record with its links after the properties,
// a pose embeds its scene as version-5 records, a plug is its properties.

#include "fileio/native/v6/character_records.h"

#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/character_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/plain_records.h"
#include "fileio/native/v7/character_records.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
// Members added to the groups from this version on have no place in these files.
constexpr int kFirstUnheldMemberVersion = 2016500;

// Reader and writer share this one style, so a changed entry alters what ReadCharacter takes and
// what WriteCharacterFields puts out together.
constexpr OzmCharacterFieldStyle kStyle = {.mReadCharacterize = true,
                                           .mFlagsFromProperties = true,
                                           .mNarrowNamedGroup = false,
                                           .mLimitsDefaultToMin = true,
                                           .mMemberVersionLimit = kFirstUnheldMemberVersion};
}  // namespace

namespace OzmVersion6Records {

// ---- Reader ------------------------------------------------------------------

bool ReadCharacter(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // Made on the manager, not in head.mContainer as poses and plugs are, which is why
    // JoinDocument follows at the end.
    OzmCharacter* character = OzmCast<OzmCharacter>(OzmCreateFromTemplate(
        &reader.GetManager(), head.mName, head.mReferenced, OzmCharacter::ClassId, reader.GetRecordTemplates()));
    // True means the record is dealt with even though nothing was made; false would pass it on, as
    // ReadConstraint does for sub-types without a class.
    if (!character) return true;
    reader.ReadRecordProperties(*character);
    OzmReadCharacterFields(reader.GetIO(), *character, kStyle);
    reader.KeepRecordObject(character);
    JoinDocument(head, character);
    return true;
}

bool ReadCharacterPose(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // Created before anything is read, because the embedded scene is read straight into the pose's
    // own scene.
    OzmCharacterPose* pose = OzmCharacterPose::Create(head.mContainer, head.mName);
    if (!pose) return true;
    OzmIO& io = reader.GetIO();
    // Stays false when the field or its block is missing, so such a pose is destroyed below just
    // like one whose scene failed to read.
    bool read = false;
    if (io.BeginFieldRead("PoseScene"))
    {
        if (io.BeginBlockRead())
        {
            OzmReader* driver = reader.GetDriver();
            read = OzmReadEmbeddedPoseScene(io, reader.GetManager(), driver ? driver->GetIOSettings() : nullptr,
                                            pose->GetPoseScene(), reader.GetStatus());
            // Closed after a failed read as well, so that reading goes on at the right level.
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    // Only a pose with its scene is registered; KeepRecordObject must not be given one that is
    // about to be destroyed.
    if (read)
        reader.KeepRecordObject(pose);
    else
        pose->Destroy();
    return true;
}

bool ReadControlSetPlug(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmControlSetPlug* plug = OzmControlSetPlug::Create(head.mContainer, head.mName);
    if (!plug) return true;
    // The version is read and dropped: nothing in this method depends on it.
    reader.GetIO().ReadFieldInt("Version", 100);
    reader.ReadRecordProperties(*plug);
    reader.KeepRecordObject(plug);
    return true;
}

// ---- Writer ------------------------------------------------------------------

void WriteCharacterFields(OzmRecordWriter& writer, OzmObject& character)
{
    OzmWriteCharacterFields(writer.GetIO(), static_cast<OzmCharacter&>(character),
                            OzmCast<OzmScene>(writer.GetWrittenDocument()), nullptr, kStyle);
}

void WriteCharacterPose(OzmRecordWriter& writer, OzmObject& object)
{
    OzmCharacterPose& pose = static_cast<OzmCharacterPose&>(object);
    if (!writer.WritesCharacters() || !OzmIsSavable(&pose)) return;
    OzmScene* poseScene = pose.GetPoseScene();
    OzmIO& io = writer.GetIO();
    OzmStatus& status = writer.GetStatus();
    OzmWriter* driver = writer.GetDriver();
    writer.WriteRecordHead(pose, "Pose", nullptr);
    io.BeginBlockWrite();
    io.BeginFieldWrite("PoseScene");
    io.BeginBlockWrite();
    // A pose without a scene leaves an empty "PoseScene" block and is no failure. When the scene
    // cannot be written, an error already in the status is kept as the more exact one, and the
    // general message is set only if there is none.
    if (poseScene &&
        !OzmWriteEmbeddedPoseScene(io, writer.GetManager(), driver ? driver->GetIOSettings() : nullptr, *poseScene,
                                   status) &&
        !status.Error())
        status.SetCode(OzmStatus::eFailure, "The scene of character pose '%s' could not be written", pose.GetName());
    // The ends mirror the begins, inner block first, and run after a failure too; the outermost
    // field is the one WriteRecordHead opened.
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WriteControlSetPlug(OzmRecordWriter& writer, OzmObject& object)
{
    // The record is the version-7 one; that writer leaves the option to
    // its gathering.
    if (writer.WritesCharacters()) OzmVersion7Records::WriteControlSetPlug(writer, object);
}

}  // namespace OzmVersion6Records
