// Version-7 animation and audio records: stacks, layers, curve nodes,
// curves, audio layers and audio clips with their embedded sound files.

#include "fileio/native/v7/anim_records.h"

#include "animation/anim_curve.h"
#include "animation/audio.h"
#include "base/file_utils.h"
#include "base/path_utils.h"
#include "fileio/kept_property_value.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/media_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"

namespace {

// Compared for equality, so files of other versions, older or newer, take the regular curve
// layout.
constexpr int kLegacyLayoutFileVersion = 7100;

// A key counts when every bit of the mode constant is set in its tangent mode; sharing only some
// of the bits is not enough. The scan stops at the first match, and a curve without keys gives
// false.
bool HasClampProgressiveKeys(const OzmAnimCurve& curve)
{
    const OzmUInt32 bits = OzmAnimCurveDef::eTangentGenericClampProgressive;
    for (int i = 0; i < curve.KeyGetCount(); ++i)
        if ((OzmUInt32(curve.KeyGetTangentMode(i, true)) & bits) == bits) return true;
    return false;
}

// Destroys the temporary curve on every path.
struct CurveCopy
{
    OzmAnimCurve* mCurve = nullptr;
    ~CurveCopy()
    {
        if (mCurve) mCurve->Destroy();
    }
};

}  // namespace

// Stores the curve directly unless the file has the legacy layout and some key is clamp
// progressive. In that case a temporary copy is stored, with those keys turned into user tangents
// of the same slopes, and the caller's curve keeps its modes.
bool OzmWriteAnimCurveContent(OzmIO& io, OzmStatus& status, OzmAnimCurve& curve)
{
    OzmIOAnimFields fields(io, status);
    bool legacy = io.GetFileVersion() == kLegacyLayoutFileVersion;
    if (!legacy || !HasClampProgressiveKeys(curve)) return curve.Store(&fields, legacy);

    CurveCopy copy;
    copy.mCurve = OzmAnimCurve::Create(curve.GetManager(), curve.GetName());
    // Without a copy the curve itself is stored in the legacy layout, its clamp progressive keys
    // unconverted.
    if (!copy.mCurve) return curve.Store(&fields, legacy);
    // The copy must be filled before the loop, which addresses its keys by the source curve's
    // indices.
    copy.mCurve->CopyFrom(curve, true);
    const OzmUInt32 bits = OzmAnimCurveDef::eTangentGenericClampProgressive;
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        // Modes and slopes are read from the untouched source, so a key already converted in the
        // copy cannot influence the slopes of a later one.
        if ((OzmUInt32(curve.KeyGetTangentMode(i, true)) & bits) != bits) continue;
        OzmTime time = curve.KeyGetTime(i);
        copy.mCurve->KeySetTangentMode(i, OzmAnimCurveDef::eTangentUser);
        copy.mCurve->KeySetLeftDerivative(i, curve.EvaluateLeftDerivative(time));
        copy.mCurve->KeySetRightDerivative(i, curve.EvaluateRightDerivative(time));
    }
    return copy.mCurve->Store(&fields, true);
}

void OzmReadAnimCurveContent(OzmIO& io, OzmStatus& status, OzmAnimCurve& curve)
{
    OzmIOAnimFields fields(io, status);
    curve.Retrieve(&fields);
}

// ---- Audio clips -----------------------------------------------------------------

namespace OzmVersion7Records {

// The object must be an OzmAudio, as the cast is unchecked. The record head opens the field that
// the last call closes, so every path has to reach the end of the function.
void WriteAudio(OzmRecordWriter& writer, OzmObject& object)
{
    OzmAudio* clip = static_cast<OzmAudio*>(&object);
    OzmIO& io = writer.GetIO();
    writer.WriteRecordHead(*clip, clip->GetInstanceClassId().GetOzmFileTypeName(true), clip->GetTypeName());
    io.BeginBlockWrite();
    const OzmString fileName = clip->GetFileName();
    // The record names the file relative to the file written; the clip
    // gets its own relative name back after the record.
    OzmKeptPropertyValue<OzmString> kept(clip->FindProperty("RelPath"), eOzmString);
    // Must come before the property table is written, since the table takes the path from the
    // clip.
    clip->SetRelativeFileName(io.GetRelativePath(fileName.Buffer()));
    writer.WriteRecordProperties(*clip);
    // Taken before the clip gets its old value back, because the embedding below needs the path as
    // written in the record.
    const OzmString relative = clip->GetRelativeFileName();
    kept.GiveBack();
    if (writer.EmbedsMedia())
    {
        // The file counts as missing only when no callback is there to handle it and neither path
        // exists on disk. The record then goes without "Content" and is still closed properly.
        if (!io.HasEmbeddedFileCallback() && !OzmFileExists(fileName.Buffer()) && !OzmFileExists(relative.Buffer()))
        {
            OzmUserNotification* notification = writer.GetManager().GetUserNotification();
            if (notification && notification->IsInitialized())
                notification->AddDetail(OzmUserNotification::eEmbedMediaNotify, fileName.Buffer());
        }
        else
        {
            io.BeginFieldWrite("Content");
            io.EmbedFile(fileName.Buffer(), relative.Buffer(), clip);
            io.EndFieldWrite();
        }
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool ReadAudioContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    OzmAudio& clip = static_cast<OzmAudio&>(object);
    // A clip made as a reference to another keeps that clip's file.
    const OzmObject* referenced = clip.GetReferenceTo();
    // The result is still true, but the record's media is not looked at.
    if (referenced && referenced->Is(OzmAudio::ClassId)) return true;
    reader.ReadClipMedia(clip, clip.GetFileName(), clip.GetRelativeFileName());
    return true;
}

}  // namespace OzmVersion7Records

// ---- Media clips -------------------------------------------------------------------

void OzmReaderOzm7Impl::ReadClipMedia(OzmMediaClip& clip, OzmString fileName, OzmString relative)
{
    clip.SetOriginalFormat(true);
    clip.SetOriginalFilename(fileName.Buffer());
    // A file read from a stream has no media folder unless the application
    // names one.
    OzmString folder;
    // The folder stays empty when extraction is off or the record has no "Content". Otherwise an
    // embedded file callback takes precedence over the extract folder from the options.
    if (mOptions.mExtractEmbeddedData && mIO.GetFieldInstanceCount("Content") > 0)
        folder = mIO.HasEmbeddedFileCallback() ? mIO.GetMediaFolder(false)
                                               : ChooseMediaFolder(mOptions.mExtractFolder.Buffer());
    OzmReadClipMedia(mIO, clip, fileName, relative, mOptions.mExtractEmbeddedData, folder);
}
