// Version-5 camera records: a camera's fields inline in its model record,
// the switcher's small attribute record and the top-level "Switcher" block
// that names the scene's cameras.

#include "fileio/native/v5/camera_records.h"

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/record_fields.h"
#include "geometry/file_texture.h"
#include "objects/criteria.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The record version written; the reader's version tests compare with it.
constexpr int kCameraVersion = 220;

// "FormatName" by OzmCamera::EFormat.
const char* const kFormats[] = {"Custom",  "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                "640x480", "320x200", "320x240", "128x128", "Full Screen"};
// "ApertureFormat" by OzmCamera::EApertureFormat.
const char* const kApertures[] = {"Custom",
                                  "16mm Theatrical",
                                  "Super 16mm",
                                  "35mm Academy",
                                  "35mm TV Projection",
                                  "35mm Full Aperture",
                                  "35mm 1.85 Projection",
                                  "35mm Anamorphic",
                                  "70mm Projection",
                                  "VistaVision",
                                  "Dynavision",
                                  "Imax"};
// Counted from the tables, so the range tests in WriteCamera and the searches in ReadCamera follow
// when an entry is added. An entry's place is its enum value, so new ones go where the enum has
// them.
constexpr int kFormatCount = int(sizeof(kFormats) / sizeof(kFormats[0]));
constexpr int kApertureCount = int(sizeof(kApertures) / sizeof(kApertures[0]));

// The comparison is exact, case included, and the first match wins. The result counts from the
// pointer passed in, so a caller that starts past the first entry must add the offset back.
int Find(const char* const* table, int count, const char* text, int otherwise)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(table[i], text) == 0) return i;
    return otherwise;
}

void PutBool(OzmProperty& property, bool value)
{
    // Set gets a bare pointer and a type tag, so the value is first stored in the very type the
    // tag names.
    const OzmBool stored = value;
    property.Set(&stored, eOzmBool);
}

void PutInt(OzmProperty& property, int value)
{
    property.Set(&value, eOzmInt);
}

void PutDouble(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

void PutDouble3(OzmProperty& property, const double* value)
{
    const OzmDouble3 stored(value[0], value[1], value[2]);
    property.Set(&stored, eOzmDouble3);
}

bool GetBool(const OzmProperty& property)
{
    // The start value is what the caller gets if Get does not fill it in; the two helpers below do
    // the same with 0.
    OzmBool value = false;
    property.Get(&value, eOzmBool);
    return value;
}

int GetInt(const OzmProperty& property)
{
    int value = 0;
    property.Get(&value, eOzmInt);
    return value;
}

double GetDouble(const OzmProperty& property)
{
    double value = 0.0;
    property.Get(&value, eOzmDouble);
    return value;
}

void WriteDouble3(OzmIO& io, const char* field, const OzmProperty& property)
{
    OzmDouble3 value;
    property.Get(&value, eOzmDouble3);
    io.WriteFieldDoubles(field, value.Buffer(), 3);
}

// The plain switches, counts and values of the record, in writing order
// between "ViewLookAt" and "DisplaySafeAreaOnRender"; mAlways: read in
// both layouts.
struct PlainField
{
    const char* mField;
    // Finds the property in a given camera, so that one table serves both the writing and the
    // reading loop.
    OzmProperty& (*mProperty)(OzmCamera&);
    bool mAlways;
    // The value ReadCamera stores when the record lacks the field.
    bool mDefault;
};
// clang-format off
const PlainField kSwitches[] = {
    {"ViewLookAt", [](OzmCamera& c) -> OzmProperty& { return c.ViewCameraToLookAt; }, false, true},
    {"ViewFrustum", [](OzmCamera& c) -> OzmProperty& { return c.ViewFrustumNearFarPlane; }, false, false},
    {"ShowGrid", [](OzmCamera& c) -> OzmProperty& { return c.ShowGrid; }, false, true},
    {"ShowAzimut", [](OzmCamera& c) -> OzmProperty& { return c.ShowAzimut; }, false, true},
    {"ShowName", [](OzmCamera& c) -> OzmProperty& { return c.ShowName; }, false, true},
    {"ShowInfoOnMoving", [](OzmCamera& c) -> OzmProperty& { return c.ShowInfoOnMoving; }, true, true},
    {"ShowTimeCode", [](OzmCamera& c) -> OzmProperty& { return c.ShowTimeCode; }, false, false},
    {"DisplaySafeArea", [](OzmCamera& c) -> OzmProperty& { return c.DisplaySafeArea; }, false, false},
};
// clang-format on

void ReadCameraAndLens(OzmIO& io, OzmCamera& camera)
{
    // Without this field the camera keeps what it had, the real-time switch at the end included.
    // Field and block are closed in the reverse of the order they were opened, and a field without
    // a block still has to be closed.
    if (!io.BeginFieldRead("CameraAndLens")) return;
    if (!io.BeginBlockRead())
    {
        io.EndFieldRead();
        return;
    }
    // Each value only when the file holds it, an int or a real.
    auto next = [&io](double& value) {
        // A false return leaves value alone, and the callers then leave the property alone. A list
        // cut short therefore sets its leading properties only.
        if (io.GetRemainingValueCount() <= 0) return false;
        // The type of the next value is asked for in binary files only; in others each number is
        // read as a double, which also takes whole numbers.
        const char type = io.IsBinary() ? io.GetNextValueType() : 'D';
        value = type == 'D' || type == 'F' ? io.ReadValueDouble() : double(io.ReadValueInt());
        return true;
    };
    double value = 0.0;
    if (io.BeginFieldRead("DepthOfField"))
    {
        // The values have no names of their own: their order here must stay that of WriteCamera.
        // With two values in the list, the switch and the focus source are set and the angle and
        // distance stay as they are.
        if (next(value)) PutBool(camera.UseDepthOfField, value != 0.0);
        if (next(value)) PutInt(camera.FocusSource, int(value));
        if (next(value)) PutDouble(camera.FocusAngle, value);
        if (next(value)) PutDouble(camera.FocusDistance, value);
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("Antialiasing"))
    {
        if (next(value)) PutBool(camera.UseAntialiasing, value != 0.0);
        if (next(value)) PutInt(camera.AntialiasingMethod, int(value));
        if (next(value)) PutDouble(camera.AntialiasingIntensity, value);
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("OverSampling"))
    {
        if (next(value)) PutInt(camera.FrameSamplingCount, int(value));
        if (next(value)) PutInt(camera.FrameSamplingType, int(value));
        if (next(value)) PutBool(camera.UseAccumulationBuffer, value != 0.0);
        io.EndFieldRead();
    }
    // The field holds the opposite of the property: 0 turns real time on, 1 turns it off. A block
    // without the field gives 1, so the property becomes false.
    PutBool(camera.UseRealTimeDOFAndAA, io.ReadFieldInt("UseOverSamplingTime", 1) == 0);
    io.EndBlockRead();
    io.EndFieldRead();
}
}  // namespace

// ---- Writing ----------------------------------------------------------------------

void OzmVersion5Records::WriteCamera(OzmRecordWriter& writer, OzmCamera& camera, bool omitType)
{
    OzmIO& io = writer.GetIO();
    // The record uses the name "Type" twice, here for a word and further down for the projection
    // number. The order of the two has to stay, since a reader meets them in turn.
    if (!omitType) io.WriteFieldString("Type", "Camera");
    io.WriteFieldString("TypeFlags", "Camera");
    // This number decides how ReadCamera takes the fields below. At 220 it reads the aspect as
    // reals, the lens from "FocalLength" and the background from "Media", so lowering it would
    // change how the same fields are read.
    io.WriteFieldInt("Version", kCameraVersion);
    // The name comes from the first node the camera is attached to; a camera on no node is written
    // with an empty one.
    OzmNode* node = camera.GetNode(0);
    io.WriteFieldString("Name", node ? node->GetNameWithNameSpacePrefix().Buffer() : "");
    WriteDouble3(io, "Position", camera.Position);
    WriteDouble3(io, "Up", camera.UpVector);
    WriteDouble3(io, "LookAt", camera.InterestPosition);
    io.WriteFieldDouble("Roll", GetDouble(camera.Roll));
    io.WriteFieldDouble("TurnTable", GetDouble(camera.TurnTable));
    // The projection, as a number under the name already used for the type word.
    io.WriteFieldInt("Type", GetInt(camera.ProjectionType));
    const int format = int(camera.GetFormat());
    // A format outside the table is written as entry 0, "Custom", so the table is never indexed
    // past its ends.
    io.WriteFieldString("FormatName", kFormats[format >= 0 && format < kFormatCount ? format : 0]);
    io.WriteFieldInt("AspectType", int(camera.GetAspectRatioMode()));
    io.WriteFieldDouble("AspectW", GetDouble(camera.AspectWidth));
    io.WriteFieldDouble("AspectH", GetDouble(camera.AspectHeight));
    io.WriteFieldDouble("PixelRatio", camera.GetPixelRatio());
    io.WriteFieldDouble("NearPlane", camera.GetNearPlane());
    io.WriteFieldDouble("FarPlane", camera.GetFarPlane());
    io.WriteFieldInt("CameraLock", GetBool(camera.LockMode) ? 1 : 0);
    const int aperture = int(camera.GetApertureFormat());
    io.WriteFieldString("ApertureFormat", kApertures[aperture >= 0 && aperture < kApertureCount ? aperture : 0]);
    io.WriteFieldInt("ApertureMode", int(camera.GetApertureMode()));
    const double film[2] = {camera.GetApertureWidth(), camera.GetApertureHeight()};
    io.WriteFieldDoubles("CameraAperture", film, 2);
    io.WriteFieldDouble("SqueezeRatio", camera.GetSqueezeRatio());
    // Both forms of the lens are written: the focal length here and, under "Aperture", the field
    // of view in the next field. ReadCamera uses the first from version 210 on and the second
    // before that, so it takes only the focal length from this record.
    io.WriteFieldDouble("FocalLength", GetDouble(camera.FocalLength));
    io.WriteFieldDouble("Aperture", GetDouble(camera.FieldOfView));
    io.WriteFieldDouble("FieldOfViewXProperty", GetDouble(camera.FieldOfViewX));
    io.WriteFieldDouble("FieldOfViewYProperty", GetDouble(camera.FieldOfViewY));
    io.WriteFieldDouble("OpticalCenterXProperty", GetDouble(camera.OpticalCenterX));
    io.WriteFieldDouble("OpticalCenterYProperty", GetDouble(camera.OpticalCenterY));
    const char* media = camera.GetBackgroundMediaName();
    // Left out altogether when the camera has no media name.
    if (media && *media) io.WriteFieldString("Media", media);
    io.WriteFieldInt("ViewFrustumPlane", GetInt(camera.ViewFrustumBackPlaneMode));
    io.WriteFieldInt("ForegroundTransparent", GetBool(camera.ShowFrontplate) ? 1 : 0);
    io.WriteFieldDouble("BackgroundTreshold", GetDouble(camera.BackgroundAlphaTreshold));
    // One bit for each back plate switch: 1 fit, 2 centre, 4 keep ratio, 8 crop. Centre and keep
    // ratio together give 6, the value ReadCamera assumes when the field is missing. The bits must
    // match the masks there.
    const int display = (GetBool(camera.BackPlateFitImage) ? 1 : 0) | (GetBool(camera.BackPlateCenter) ? 2 : 0) |
                        (GetBool(camera.BackPlateKeepRatio) ? 4 : 0) | (GetBool(camera.BackPlateCrop) ? 8 : 0);
    io.WriteFieldInt("DisplayMode", display);
    io.WriteFieldDouble("ViewFrustumPlaneDistance", GetDouble(camera.BackPlaneDistance));
    io.WriteFieldInt("ViewFrustumPlaneDistanceMode", GetInt(camera.BackPlaneDistanceMode));
    // The table gives both names and order. Its mAlways entry is written like the others; the mark
    // matters only in reading.
    for (const PlainField& field : kSwitches) io.WriteFieldInt(field.mField, GetBool(field.mProperty(camera)) ? 1 : 0);
    io.WriteFieldInt("SafeAreaStyle", GetInt(camera.SafeAreaDisplayStyle));
    io.WriteFieldInt("DisplaySafeAreaOnRender", GetBool(camera.DisplaySafeAreaOnRender) ? 1 : 0);
    io.WriteFieldInt("ShowAudio", GetBool(camera.ShowAudio) ? 1 : 0);
    WriteDouble3(io, "BackGroundColor", camera.BackgroundColor);
    WriteDouble3(io, "AudioColor", camera.AudioColor);
    // Readers take the zoom in both layouts: without it an orthographic
    // camera comes back at 1.
    io.WriteFieldDouble("CameraOrthoZoom", GetDouble(camera.OrthoZoom));
    io.WriteFieldInt("UseFrameColor", GetBool(camera.UseFrameColor) ? 1 : 0);
    WriteDouble3(io, "FrameColor", camera.FrameColor);

    // The three lists in this block are read back by position in ReadCameraAndLens. A value put in
    // the middle of one would shift those after it into the wrong properties, while a value added
    // at the end is simply not read there.
    io.BeginFieldWrite("CameraAndLens");
    io.BeginBlockWrite();
    io.BeginFieldWrite("DepthOfField");
    io.WriteValueInt(GetBool(camera.UseDepthOfField) ? 1 : 0);
    io.WriteValueInt(GetInt(camera.FocusSource));
    io.WriteValueDouble(GetDouble(camera.FocusAngle));
    io.WriteValueDouble(GetDouble(camera.FocusDistance));
    io.EndFieldWrite();
    io.BeginFieldWrite("Antialiasing");
    io.WriteValueInt(GetBool(camera.UseAntialiasing) ? 1 : 0);
    io.WriteValueInt(GetInt(camera.AntialiasingMethod));
    io.WriteValueDouble(GetDouble(camera.AntialiasingIntensity));
    io.EndFieldWrite();
    io.BeginFieldWrite("OverSampling");
    io.WriteValueInt(GetInt(camera.FrameSamplingCount));
    io.WriteValueInt(GetInt(camera.FrameSamplingType));
    io.WriteValueInt(GetBool(camera.UseAccumulationBuffer) ? 1 : 0);
    io.EndFieldWrite();
    // Stored in the readers' sense, 0 for real time, so that files of
    // other producers read as they always did.
    io.WriteFieldInt("UseOverSamplingTime", GetBool(camera.UseRealTimeDOFAndAA) ? 0 : 1);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmVersion5Records::WriteCameraSwitcher(OzmRecordWriter& writer, const OzmCameraSwitcher& switcher)
{
    OzmIO& io = writer.GetIO();
    // The type word lets a reader tell the record from a mesh's.
    io.WriteFieldString("Type", "CameraSwitcher");
    io.WriteFieldString("AnimationMode", "Global");
    io.WriteFieldInt("Version", 100);
    io.WriteFieldString("Name", "Camera Switcher");
    // The record holds the index alone; the names that give it a meaning are written by
    // WriteSwitcher.
    io.WriteFieldInt("CameraId", switcher.GetDefaultCameraIndex());
    io.WriteFieldInt("CameraName", 100);
}

void OzmVersion5Records::WriteSwitcher(OzmRecordWriter& writer, OzmScene& scene)
{
    OzmIO& io = writer.GetIO();
    OzmArray<OzmObject*> cameras;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmCamera::ClassId), cameras);
    // A scene without cameras gets no block at all, not an empty one.
    if (cameras.GetCount() == 0) return;
    io.BeginFieldWrite("Switcher");
    io.BeginBlockWrite();
    OzmCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    // A switcher attached to no node is passed over: the block then holds the camera names without
    // a current index.
    if (switcher && switcher->GetNode(0))
    {
        io.WriteFieldInt("CameraId", switcher->GetDefaultCameraIndex());
    }
    // One field with a string for each camera, in the order they were collected. The position of a
    // name is its index, so the cameras must not be sorted or filtered here.
    io.BeginFieldWrite("CameraIndexName");
    for (int i = 0; i < cameras.GetCount(); ++i)
        io.WriteValueString(cameras.GetAt(i)->GetNameWithNameSpacePrefix().Buffer());
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// ---- Reading ----------------------------------------------------------------------

void OzmVersion5Records::ReadProducerCamera(void* reader, OzmCamera& camera)
{
    // The pointer arrives untyped and the cast checks nothing: it must be an OzmRecordReader.
    OzmRecordReader& records = *static_cast<OzmRecordReader*>(reader);
    // The block starts with its node's model fields: their "Version" first.
    records.GetIO().ReadFieldInt("Version", 0);
    ReadCamera(records, camera);
}

// Reads the fields WriteCamera writes, and older forms of them. A record without a version counts
// as 0 and so takes the oldest branch at each test below. Outside the legacy layout only the
// fields common to both layouts are read.
void OzmVersion5Records::ReadCamera(OzmRecordReader& reader, OzmCamera& camera)
{
    OzmIO& io = reader.GetIO();
    // In a model record the model's own "Version" and the attribute's
    // "Type" were read before: these reads meet the record's.
    const int version = io.ReadFieldInt("Version", 0);
    const bool legacy = io.IsLegacyLayout();
    // Position, up, interest, the info, audio and zoom fields: both layouts.
    OzmReadCameraFields(io, camera);
    double values[3];
    if (legacy)
    {
        PutDouble(camera.Roll, io.ReadFieldDouble("Roll", 0.0));
        // Unlike the roll, which becomes 0 when its field is missing, the turntable keeps its
        // present value then.
        if (io.BeginFieldRead("TurnTable"))
        {
            if (io.GetRemainingValueCount() > 0) PutDouble(camera.TurnTable, io.ReadValueDouble());
            io.EndFieldRead();
        }
        // Only 1 is kept as it is; a missing field or another number gives 0.
        PutInt(camera.ProjectionType, io.ReadFieldInt("Type", 0) == 1 ? 1 : 0);
        // The search starts after "Custom", so its result is one less than the format; a miss
        // gives -1. Adding 1 corrects both: "NTSC" is found at 1 and becomes 2, and an unknown
        // name becomes 0, "Custom".
        const int format = Find(kFormats + 1, kFormatCount - 1, io.ReadFieldString("FormatName", ""), -1) + 1;
        const int aspect = io.ReadFieldInt("AspectType", 0);
        double width = 0.0, height = 0.0;
        // Records before version 117 hold the aspect as whole numbers, later ones as reals.
        if (version < 117)
        {
            width = io.ReadFieldInt("AspectW", 0);
            height = io.ReadFieldInt("AspectH", 0);
        }
        else
        {
            width = io.ReadFieldDouble("AspectW", 0.0);
            height = io.ReadFieldDouble("AspectH", 0.0);
        }
        camera.SetAspect(OzmCamera::EAspectRatioMode(aspect), width, height);
        camera.SetPixelRatio(io.ReadFieldDouble("PixelRatio", 1.0));
        camera.SetNearPlane(io.ReadFieldDouble("NearPlane", 10.0));
        camera.SetFarPlane(io.ReadFieldDouble("FarPlane", 4000.0));
        // Set last and alone: setting the aspect makes a camera's format
        // custom, and the format's own aspect would replace the file's.
        PutInt(camera.CameraFormat, format);
        PutBool(camera.LockMode, io.ReadFieldInt("CameraLock", 0) != 0);
        // No text left after the prefix is stripped selects the TV projection, while text that is
        // not in the table gives 0, "Custom".
        const char* apertureText = OzmObject::StripPrefix(io.ReadFieldString("ApertureFormat", ""));
        const int aperture =
            *apertureText ? Find(kApertures, kApertureCount, apertureText, 0) : int(OzmCamera::e35mmTVProjection);
        camera.SetApertureFormat(OzmCamera::EApertureFormat(aperture));
        camera.SetApertureMode(OzmCamera::EApertureMode(io.ReadFieldInt("ApertureMode", 0)));
        double film[2];
        // The array has no start values, so it may be used only when the read succeeds; otherwise
        // the film size that came with the aperture format stays.
        if (OzmReadFieldNumbers(io, "CameraAperture", film, 2))
        {
            camera.SetApertureWidth(film[0]);
            camera.SetApertureHeight(film[1]);
        }
        camera.SetSqueezeRatio(io.ReadFieldDouble("SqueezeRatio", 0.0));
        // The film values make the aperture custom; the file's word stays.
        PutInt(camera.FilmFormat, aperture);
        // The number under "Aperture" is a field of view, not a film size. A version 220 record
        // sets the focal length and never looks at it; a version 200 record sets the field of view
        // from it.
        if (version >= 210)
            PutDouble(camera.FocalLength, io.ReadFieldDouble("FocalLength", 35.0));
        else
            PutDouble(camera.FieldOfView, io.ReadFieldDouble("Aperture", 0.0));
        // The two arrays run in parallel: a name and its property must have the same place in
        // both.
        static const char* const kOptional[] = {"FieldOfViewXProperty", "FieldOfViewYProperty",
                                                "OpticalCenterXProperty", "OpticalCenterYProperty"};
        OzmProperty* optional[] = {&camera.FieldOfViewX, &camera.FieldOfViewY, &camera.OpticalCenterX,
                                   &camera.OpticalCenterY};
        // No default is stored here: a missing field leaves its property as the settings above
        // made it.
        for (int i = 0; i < 4; ++i)
            if (OzmReadFieldNumbers(io, kOptional[i], values, 1)) PutDouble(*optional[i], values[0]);
        // This limit is not the lens one: a record of version 205 has its background in "Media"
        // but its lens as a field of view.
        if (version >= 200)
            camera.SetBackgroundMediaName(io.ReadFieldString("Media", ""));
        else
        {
            // The clip's texture, when present, wins over the still one.
            if (io.BeginFieldRead("BackgroundTexture"))
            {
                if (io.GetRemainingValueCount() > 0) camera.SetBackgroundFileName(io.ReadValueString());
                io.EndFieldRead();
            }
            if (io.BeginFieldRead("VideoClipTexture"))
            {
                if (io.GetRemainingValueCount() > 0) camera.SetBackgroundFileName(io.ReadValueString());
                io.EndFieldRead();
            }
        }
        // The texture of that name becomes the background once all are read.
        const char* background = camera.GetBackgroundFileName();
        // A camera without a background file is not handed on, so there is nothing to look up for
        // it later.
        if (io.IsLegacyLayout() && background && background[0]) reader.KeepCameraBackground(background, camera);
        PutInt(camera.ViewFrustumBackPlaneMode, io.ReadFieldInt("ViewFrustumPlane", 2));
        PutBool(camera.ShowFrontplate, io.ReadFieldInt("ForegroundTransparent", 1) != 0);
        PutDouble(camera.BackgroundAlphaTreshold, io.ReadFieldDouble("BackgroundTreshold", 0.5));
        // The default 6 is 2 + 4: centre and keep ratio on, fit and crop off.
        const int display = io.ReadFieldInt("DisplayMode", 6);
        PutBool(camera.BackPlateFitImage, (display & 1) != 0);
        PutBool(camera.BackPlateCenter, (display & 2) != 0);
        PutBool(camera.BackPlateKeepRatio, (display & 4) != 0);
        PutBool(camera.BackPlateCrop, (display & 8) != 0);
        PutDouble(camera.BackPlaneDistance, io.ReadFieldDouble("ViewFrustumPlaneDistance", 100.0));
        PutInt(camera.BackPlaneDistanceMode, io.ReadFieldInt("ViewFrustumPlaneDistanceMode", 0));
    }
    if (!legacy) return;
    // The entry marked mAlways is skipped, as it belongs to the fields OzmReadCameraFields takes
    // in both layouts; reading it here too would set it a second time.
    for (const PlainField& field : kSwitches)
        if (!field.mAlways)
            PutBool(field.mProperty(camera), io.ReadFieldInt(field.mField, field.mDefault ? 1 : 0) != 0);
    PutInt(camera.SafeAreaDisplayStyle, io.ReadFieldInt("SafeAreaStyle", 1));
    PutBool(camera.DisplaySafeAreaOnRender, io.ReadFieldInt("DisplaySafeAreaOnRender", 0) != 0);
    // The result of the read is not tested, so the array must start with the default: black is
    // stored when the field gives no numbers.
    double color[3] = {0.0, 0.0, 0.0};
    OzmReadFieldNumbers(io, "BackGroundColor", color, 3);
    PutDouble3(camera.BackgroundColor, color);
    PutBool(camera.UseFrameColor, io.ReadFieldInt("UseFrameColor", 0) != 0);
    // As above, with a dark grey as the colour that stands when the field is missing.
    double frame[3] = {0.3, 0.3, 0.3};
    OzmReadFieldNumbers(io, "FrameColor", frame, 3);
    PutDouble3(camera.FrameColor, frame);
    // Comes last, as the block does in WriteCamera.
    ReadCameraAndLens(io, camera);
}
