// Version-6 character, character pose and control-set plug records: a
// character is a "Constraint" record with its links after the properties,
// a pose embeds its scene as version-5 records, a plug is its properties.

#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/character_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "scenegraph/scene.h"

namespace {
// Members added to the groups from this version on have no place in these files.
constexpr int kFirstUnheldMemberVersion = 2016500;

constexpr OzmCharacterFieldStyle kStyle = {.mReadCharacterize = true,
                                           .mFlagsFromProperties = true,
                                           .mNarrowNamedGroup = false,
                                           .mLimitsDefaultToMin = true,
                                           .mMemberVersionLimit = kFirstUnheldMemberVersion};
}  // namespace

// ---- Reader ------------------------------------------------------------------

bool OzmReaderOzm6Impl::ReadCharacterRecord(const OzmRecordHead& head)
{
    OzmCharacter* character = OzmCast<OzmCharacter>(
        OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, OzmCharacter::ClassId, &mTemplates));
    if (!character) return true;
    ReadProperties(*character);
    OzmReadCharacterFields(mIO, *character, kStyle);
    Store(mFullName.Buffer(), character);
    Connect(*static_cast<OzmDocument*>(head.mContainer), character);
    return true;
}

bool OzmReaderOzm6Impl::ReadCharacterPoseRecord(const OzmRecordHead& head)
{
    OzmCharacterPose* pose = OzmCharacterPose::Create(head.mContainer, head.mName);
    if (!pose) return true;
    bool read = false;
    if (mIO.BeginFieldRead("PoseScene"))
    {
        if (mIO.BeginBlockRead())
        {
            read = OzmReadEmbeddedPoseScene(mIO, mManager, GetDriver() ? GetDriver()->GetIOSettings() : nullptr,
                                            pose->GetPoseScene(), mStatus);
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    if (read)
        Store(mFullName.Buffer(), pose);
    else
        pose->Destroy();
    return true;
}

bool OzmReaderOzm6Impl::ReadControlSetPlugRecord(const OzmRecordHead& head)
{
    OzmControlSetPlug* plug = OzmControlSetPlug::Create(head.mContainer, head.mName);
    if (!plug) return true;
    mIO.ReadFieldInt("Version", 100);
    ReadProperties(*plug);
    Store(mFullName.Buffer(), plug);
    return true;
}

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm6Impl::WriteCharacterFields(OzmCharacter& character)
{
    OzmWriteCharacterFields(mIO, character, mScene, nullptr, kStyle);
}

void OzmWriterOzm6Impl::WriteCharacterPoseRecord(OzmCharacterPose& pose)
{
    if (!mOptions.mCharacter || !OzmIsSavable(&pose)) return;
    OzmScene* poseScene = pose.GetPoseScene();
    WriteObjectHeader(pose, "Pose");
    mIO.BeginBlockWrite();
    mIO.BeginFieldWrite("PoseScene");
    mIO.BeginBlockWrite();
    if (poseScene &&
        !OzmWriteEmbeddedPoseScene(mIO, mManager, GetDriver() ? GetDriver()->GetIOSettings() : nullptr, *poseScene,
                                   mStatus) &&
        !mStatus.Error())
        mStatus.SetCode(OzmStatus::eFailure, "The scene of character pose '%s' could not be written", pose.GetName());
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteControlSetPlugRecord(OzmControlSetPlug& plug)
{
    if (!mOptions.mCharacter || !OzmIsSavable(&plug)) return;
    WriteObjectHeader(plug, "ControlSetPlug");
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Type", "ControlSetPlug");
    mIO.WriteFieldInt("MultiLayer", 0);
    WriteObjectProperties(plug);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
