/*
 * Moves scene-wide settings between a scene and the records of a native file: ambient light, fog,
 * shadow planes, the camera switcher, the default camera, time settings and markers. The writers
 * open a field, then a block, put their fields in and close both in reverse order; the readers
 * enter the record of the same name, fall back on a default for absent fields and leave it again.
 * Nothing is kept here between calls: the settings live in the scene, the position in the file in
 * the OzmIO object. Three word mappings and a control point comparison need neither of them.
 */
#include "fileio/native/records/legacy_fields.h"

#include <cstring>

#include "base/color.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "objects/object.h"
#include "platform/text_case.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kShortRuler = "----------------------------------------------------";

// Up to count numbers of field, 0 for those it lacks.
void ReadNumbers(OzmIO& io, const char* field, double* values, int count)
{
    // Clearing first keeps every element defined when the field is missing or short: an
    // "AmbientLightColor" of three numbers gives an alpha of 0.
    for (int i = 0; i < count; ++i) values[i] = 0.0;
    if (!io.BeginFieldRead(field)) return;
    for (int i = 0; i < count && io.GetRemainingValueCount() > 0; ++i) values[i] = io.ReadValueDouble();
    io.EndFieldRead();
}
}  // namespace

void OzmWriteSceneEnvironment(OzmIO& io, OzmScene& scene)
{
    OzmGlobalLightSettings& light = scene.GlobalLightSettings();
    OzmGlobalSettings* settings = scene.GetGlobalSettings();
    // The global settings supply the ambient colour when the scene has them, the light settings
    // otherwise. The reader sets both.
    const OzmColor ambient = settings ? settings->GetAmbientColor() : light.GetAmbientColor();
    io.BeginFieldWrite("AmbientRenderSettings");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 101);
    const double ambientValues[4] = {ambient.mRed, ambient.mGreen, ambient.mBlue, ambient.mAlpha};
    io.WriteFieldDoubles("AmbientLightColor", ambientValues, 4);
    io.EndBlockWrite();
    io.EndFieldWrite();

    io.BeginFieldWrite("FogOptions");
    io.BeginBlockWrite();
    // OzmReadSceneEnvironment looks for this exact spelling; changing it on one side only would
    // make the flag read as 0, fog off.
    io.WriteFieldInt("FlogEnable", light.GetFogEnable() ? 1 : 0);
    io.WriteFieldInt("FogMode", int(light.GetFogMode()));
    io.WriteFieldDouble("FogDensity", light.GetFogDensity());
    io.WriteFieldDouble("FogStart", light.GetFogStart());
    io.WriteFieldDouble("FogEnd", light.GetFogEnd());
    const OzmColor fog = light.GetFogColor();
    // The file keeps the colour opaque.
    const double fogValues[4] = {fog.mRed, fog.mGreen, fog.mBlue, 1.0};
    io.WriteFieldDoubles("FogColor", fogValues, 4);
    io.EndBlockWrite();
    io.EndFieldWrite();

    const int planes = light.GetShadowPlaneCount();
    // The shadow switch and intensity live inside this record too, so a scene without planes
    // writes neither of them.
    if (planes <= 0) return;
    io.BeginFieldWrite("ShadowPlanes");
    io.BeginBlockWrite();
    io.WriteComment("Shadow Planes Section ");
    io.WriteComment(kShortRuler);
    io.WriteFieldInt("Version", 108);
    io.WriteFieldInt("Count", planes);
    for (int i = 0; i < planes; ++i)
    {
        const OzmGlobalLightSettings::ShadowPlane* plane = light.GetShadowPlane(i);
        // Count already includes a plane passed over here. The reader also stops at the first
        // "Plane" it cannot open, so it copes with a Count above the number of fields.
        if (!plane) continue;
        io.BeginFieldWrite("Plane");
        // A plane is seven unnamed values: origin x, y, z, normal x, y, z, then the enable flag.
        // The reader relies on this order.
        for (int k = 0; k < 3; ++k) io.WriteValueDouble(plane->mOrigin[k]);
        for (int k = 0; k < 3; ++k) io.WriteValueDouble(plane->mNormal[k]);
        io.WriteValueInt(plane->mEnable ? 1 : 0);
        io.EndFieldWrite();
    }
    io.WriteFieldInt("UseShadow", light.GetShadowEnable() ? 1 : 0);
    io.WriteFieldDouble("ShadowIntensity", light.GetShadowIntensity());
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmReadSceneEnvironment(OzmIO& io, OzmScene& scene)
{
    OzmGlobalLightSettings& light = scene.GlobalLightSettings();
    // Has to come first, or it would wipe out what the records below set.
    light.RestoreDefaultSettings();
    if (OzmEnterRecord(io, "AmbientRenderSettings"))
    {
        double rgba[4];
        ReadNumbers(io, "AmbientLightColor", rgba, 4);
        const OzmColor ambient(rgba[0], rgba[1], rgba[2], rgba[3]);
        light.SetAmbientColor(ambient);
        if (OzmGlobalSettings* settings = scene.GetGlobalSettings()) settings->SetAmbientColor(ambient);
        OzmLeaveRecord(io);
    }
    if (OzmEnterRecord(io, "FogOptions"))
    {
        light.SetFogEnable(io.ReadFieldInt("FlogEnable", 0) != 0);
        int mode = io.ReadFieldInt("FogMode", 0);
        // Checked before the cast because the number comes from the file: 0, 1 and 2 pass, while 3
        // or -1 becomes 0.
        if (mode < 0 || mode > 2) mode = 0;
        light.SetFogMode(OzmGlobalLightSettings::EFogMode(mode));
        light.SetFogDensity(io.ReadFieldDouble("FogDensity", 0.0));
        light.SetFogStart(io.ReadFieldDouble("FogStart", 0.0));
        light.SetFogEnd(io.ReadFieldDouble("FogEnd", 0.0));
        // Three are enough although the writer puts four: the alpha is set to 1 whatever the file
        // holds.
        double rgb[3];
        ReadNumbers(io, "FogColor", rgb, 3);
        light.SetFogColor(OzmColor(rgb[0], rgb[1], rgb[2], 1.0));
        OzmLeaveRecord(io);
    }
    if (OzmEnterRecord(io, "ShadowPlanes"))
    {
        const int count = io.ReadFieldInt("Count", 0);
        // With a Count of 0 or less the two shadow fields are not looked at either, and the
        // restored defaults stay.
        if (count > 0)
        {
            // Ends after Count planes or at the first missing one: a Count of 5 with three fields
            // adds three. The index is tested before the field is opened, since a field opened
            // beyond Count would never be closed.
            for (int i = 0; i < count && io.BeginFieldRead("Plane"); ++i)
            {
                OzmGlobalLightSettings::ShadowPlane plane;
                double values[6];
                for (double& value : values) value = io.GetRemainingValueCount() > 0 ? io.ReadValueDouble() : 0.0;
                plane.mOrigin = OzmVector4(values[0], values[1], values[2]);
                plane.mNormal = OzmVector4(values[3], values[4], values[5]);
                // A plane that ends before its seventh value is added as disabled.
                plane.mEnable = io.GetRemainingValueCount() > 0 && io.ReadValueInt() != 0;
                io.EndFieldRead();
                light.AddShadowPlane(plane);
            }
            light.SetShadowEnable(io.ReadFieldInt("UseShadow", 0) != 0);
            light.SetShadowIntensity(io.ReadFieldDouble("ShadowIntensity", 0.0));
        }
        OzmLeaveRecord(io);
    }
}

void OzmReadSwitcherBlock(OzmIO& io, OzmScene& scene)
{
    OzmCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    // The switcher is tested first, so that the record is not entered, and left open, when there
    // is nothing to fill.
    if (!switcher || !OzmEnterRecord(io, "Switcher")) return;
    switcher->SetDefaultCameraIndex(io.ReadFieldInt("CameraId", 0));
    // Names are appended below, so the old ones must go first. Without a "Switcher" block this is
    // not reached and they stay; a block lacking "CameraIndexName" leaves the list empty.
    switcher->ClearCameraNameList();
    if (io.BeginFieldRead("CameraIndexName"))
    {
        while (io.GetRemainingValueCount() > 0)
            switcher->AppendCameraName(OzmObject::StripPrefix(io.ReadValueString()));
        io.EndFieldRead();
    }
    OzmLeaveRecord(io);
}

OzmString OzmMapDefaultCameraName(const char* name)
{
    static const char* const kNames[] = {"Producer Perspective", "Producer Top",   "Producer Bottom",
                                         "Producer Front",       "Producer Back",  "Producer Right",
                                         "Producer Left",        "Camera Switcher"};
    if (!name) return OzmString();
    // 7 is the length of "Model::". "Model::Producer Top" becomes "Producer Top", while
    // "Model::Cube" keeps its prefix because "Cube" is not in the table.
    if (std::strncmp(name, "Model::", 7) == 0)
        for (const char* known : kNames)
            if (std::strcmp(name + 7, known) == 0) return OzmString(known);
    return OzmString(name);
}

int OzmPatchTypeFromName(const char* word)
{
    // The position in this table is the result, so entries must not be reordered, and the loop
    // bound and the final 4 depend on its length.
    static const char* const kTypes[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int i = 0; i < 4; ++i)
        if (OzmPlatformCompareNoCase(word ? word : "", kTypes[i]) == 0) return i;
    return 4;
}

int OzmReferenceModeFromName(const char* word)
{
    // Letter case counts here, unlike in OzmPatchTypeFromName: "index" gives 0, as null does.
    if (!word) return 0;
    if (std::strcmp(word, "Index") == 0) return 1;
    if (std::strcmp(word, "IndexToDirect") == 0) return 2;
    return 0;
}

void OzmCollectChangedControlPoints(const OzmVector4* a, int countA, const OzmVector4* b, int countB,
                                    OzmArray<int>& indices)
{
    // Only the shared range is compared: 5 points against 3 checks indices 0 to 2, and 3 and 4 are
    // not reported. The fourth component of a point is ignored.
    const int count = countA < countB ? countA : countB;
    for (int i = 0; i < count; ++i)
        // Written so that not-a-number compares different.
        if (!(a[i][0] == b[i][0]) || !(a[i][1] == b[i][1]) || !(a[i][2] == b[i][2])) indices.Add(i);
}

namespace {
// The producer cameras in the order "Settings" holds them.
struct ProducerCamera
{
    // Written as the value of a "Camera" field and matched by exact spelling when read.
    const char* mName;
    // Getter called through a member pointer, so that writer and reader share one table; both test
    // its result for null.
    OzmCamera* (OzmGlobalCameraSettings::*mGet)() const;
};
const ProducerCamera kProducers[] = {
    {"Producer Perspective", &OzmGlobalCameraSettings::GetCameraProducerPerspective},
    {"Producer Top", &OzmGlobalCameraSettings::GetCameraProducerTop},
    {"Producer Front", &OzmGlobalCameraSettings::GetCameraProducerFront},
    {"Producer Right", &OzmGlobalCameraSettings::GetCameraProducerRight},
    {"Producer Left", &OzmGlobalCameraSettings::GetCameraProducerLeft},
    {"Producer Back", &OzmGlobalCameraSettings::GetCameraProducerBack},
    {"Producer Bottom", &OzmGlobalCameraSettings::GetCameraProducerBottom},
};
}  // namespace

void OzmWriteGlobalSettings5(OzmIO& io, OzmScene& scene, const OzmProducerCameraHook* producer)
{
    OzmGlobalSettings* settings = scene.GetGlobalSettings();
    // Without global settings neither record is written, not even the viewing mode, which comes
    // from the camera settings.
    if (!settings) return;
    io.BeginFieldWrite("RendererSetting");
    io.BeginBlockWrite();
    io.WriteFieldString("DefaultCamera", settings->GetDefaultCamera().Buffer());
    io.WriteFieldInt("DefaultViewingMode", int(scene.GlobalCameraSettings().GetDefaultViewingMode()));
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.BeginFieldWrite("Settings");
    io.BeginBlockWrite();
    for (const ProducerCamera& entry : kProducers)
    {
        // Without a hook each camera counts as null, so no "Camera" field is written that nothing
        // could fill.
        OzmCamera* camera = producer ? (scene.GlobalCameraSettings().*entry.mGet)() : nullptr;
        if (!camera) continue;
        io.BeginFieldWrite("Camera");
        io.WriteValueString(entry.mName);
        io.BeginBlockWrite();
        // The hook runs inside the open block and has to close whatever it opens itself, as the
        // block and field are closed here.
        producer->mCall(producer->mContext, *camera);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    const int mode = int(settings->GetTimeMode());
    // The rate goes out twice, as a code and as a name; the reader prefers the name.
    io.WriteFieldInt("TimeMode", OzmTimeModeToCode(mode));
    io.WriteFieldString("FrameRate", OzmTimeModeName(mode));
    io.WriteFieldInt("TimeFormat", int(settings->GetTimeProtocol()));
    io.WriteFieldInt("SnapOnFrames", settings->GetSnapOnFrameMode());
    io.WriteFieldInt("ReferenceTimeIndex", settings->GetCurrentTimeMarker());
    const int markers = settings->GetTimeMarkerCount();
    for (int i = 0; i < markers; ++i)
    {
        const OzmGlobalSettings::TimeMarker marker = settings->GetTimeMarker(i);
        io.BeginFieldWrite("TimeMarker");
        io.WriteValueString(marker.mName.Buffer());
        io.BeginBlockWrite();
        io.WriteFieldTime("Time", marker.mTime);
        io.WriteFieldInt("Loop", marker.mLoop ? 1 : 0);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmReadGlobalSettings5(OzmIO& io, OzmScene& scene, bool legacyLayout, const OzmProducerCameraHook* producer)
{
    // May be null: "RendererSetting" is then still read for the camera settings, and reading stops
    // before "Settings".
    OzmGlobalSettings* settings = scene.GetGlobalSettings();
    OzmGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
    if (OzmEnterRecord(io, "RendererSetting"))
    {
        if (io.BeginFieldRead("DefaultCamera"))
        {
            const OzmString name = OzmMapDefaultCameraName(OzmObject::StripPrefix(io.ReadValueString()));
            io.EndFieldRead();
            if (!legacyLayout && settings) settings->SetDefaultCamera(name.Buffer());
            cameras.SetDefaultCamera(name.Buffer());
        }
        // The present mode is the fallback, so an absent field changes nothing.
        const int viewing = io.ReadFieldInt("DefaultViewingMode", int(cameras.GetDefaultViewingMode()));
        cameras.SetDefaultViewingMode(OzmGlobalCameraSettings::EViewingMode(viewing));
        OzmLeaveRecord(io);
    }
    if (!settings || !OzmEnterRecord(io, "Settings")) return;
    // The two conditions are tested before BeginFieldRead, so that no "Camera" field is opened
    // when the body that closes it will not run.
    while (legacyLayout && producer && io.BeginFieldRead("Camera"))
    {
        const char* name = OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
        for (const ProducerCamera& entry : kProducers)
        {
            // A name outside the table matches no entry: its block is not entered and the field is
            // simply closed.
            if (std::strcmp(name, entry.mName) != 0) continue;
            OzmCamera* camera = (cameras.*entry.mGet)();
            if (camera && io.BeginBlockRead())
            {
                producer->mCall(producer->mContext, *camera);
                io.EndBlockRead();
            }
            break;
        }
        io.EndFieldRead();
    }
    const char* frameRate = io.ReadFieldString("FrameRate", "0.0");
    // "0.0" stands for an absent field as well as for that text in the file. In both cases the
    // numeric code decides, and if that is missing too the time mode stays as it was.
    if (std::strcmp(frameRate, "0.0") != 0)
        settings->SetTimeMode(OzmTimeModeFromName(frameRate));
    else if (io.BeginFieldRead("TimeMode"))
    {
        settings->SetTimeMode(OzmTimeModeFromCode(io.ReadValueInt()));
        io.EndFieldRead();
    }
    settings->SetTimeProtocol(OzmTime::EProtocol(io.ReadFieldInt("TimeFormat", int(settings->GetTimeProtocol()))));
    settings->SetSnapOnFrameMode(io.ReadFieldInt("SnapOnFrames", settings->GetSnapOnFrameMode()));
    // Read before the markers are removed, because the fallback is the scene's present index;
    // applied only after the new markers are in, because it refers to them.
    const int current = io.ReadFieldInt("ReferenceTimeIndex", settings->GetCurrentTimeMarker());
    settings->RemoveAllTimeMarkers();
    while (io.BeginFieldRead("TimeMarker"))
    {
        OzmGlobalSettings::TimeMarker marker;
        marker.mName = OzmObject::StripPrefix(io.ReadValueString());
        // A marker without a block is still added, with its name and whatever time and loop flag a
        // new TimeMarker starts with.
        if (io.BeginBlockRead())
        {
            marker.mTime = io.ReadFieldTime("Time");
            marker.mLoop = io.ReadFieldInt("Loop", 0) != 0;
            io.EndBlockRead();
        }
        settings->AddTimeMarker(marker);
        io.EndFieldRead();
    }
    // An index outside the markers leaves none current.
    if (settings->GetTimeMarkerCount() > 0) settings->SetCurrentTimeMarker(current);
    OzmLeaveRecord(io);
}
