/*
 * Declares a camera's properties, keeps linked ones consistent when film, resolution or clip
 * planes change, and turns their values into a projection, a world-to-screen matrix and view
 * tests. The film and resolution setters call one another and fall back to the custom format, so
 * the order of their writes decides which format remains. ComputeWorldToScreen builds on
 * BuildProjectionMatrix, and its result goes back into the view tests together with the plain
 * camera matrix. The lens functions compute without storing, so changing the film leaves the
 * stored angle and focal length alone. Film sizes are in inches and focal lengths in millimetres;
 * the projection works in centimetres.
 */
#include "scenegraph/camera.h"

#include <cmath>

#include "objects/object_manager_link.h"
#include "scenegraph/node.h"
#include "scenegraph/property_define.h"

OzmClassId OzmCamera::ClassId;

namespace {
constexpr double kMmPerInch = 25.4;
constexpr double kCmPerInch = 2.54;
constexpr double kCmPerMm = 0.1;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

// Gives the protected owner notification of a property to the camera code.
class NotifyingProperty : public OzmProperty
{
public:
    explicit NotifyingProperty(const OzmProperty& property) : OzmProperty(property) {}
    // ClearReference and DefineReference take a false answer to eBeforeSetValue as a refusal and
    // leave the connections as they are. The answer to eAfterSetValue is ignored.
    bool Ask(int kind) const { return Notify(kind); }
};

// The larger of value and bound; a NaN value gives the bound.
double AtLeast(double value, double bound)
{
    return value > bound ? value : bound;
}

// value within the property's limits: the minimum when below it, else
// the smaller of the maximum and value.
double Clamped(const OzmProperty& property, double value)
{
    const double minimum = property.GetMinLimit();
    const double maximum = property.GetMaxLimit();
    if (minimum > value) return minimum;
    return maximum < value ? maximum : value;
}

// The type tag has to match the type of the variable pointed at, here and in the two writers
// below. Keeping a value in range is up to the caller, through Clamped or AtLeast.
void WriteDouble(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

void WriteBool(OzmProperty& property, bool value)
{
    property.Set(&value, eOzmBool);
}

// Takes an int so that the camera's different enums convert to it on the call and one writer
// serves them all.
void WriteEnum(OzmProperty& property, int value)
{
    property.Set(&value, eOzmEnum);
}

void DefineDouble(OzmProperty& property, const OzmProperty& root, const OzmDataType& type, const char* name,
                  double value, bool animatable, bool force)
{
    OzmDefineProperty(property, root, type, name, value, eOzmDouble, force,
                      animatable ? OzmPropertyFlags::eAnimatable : OzmPropertyFlags::eNone);
}

void DefineDouble3(OzmProperty& property, const OzmProperty& root, const OzmDataType& type, const char* name,
                   const OzmDouble3& value, bool animatable, bool force)
{
    OzmDefineProperty(property, root, type, name, value, eOzmDouble3, force,
                      animatable ? OzmPropertyFlags::eAnimatable : OzmPropertyFlags::eNone);
}

void DefineBool(OzmProperty& property, const OzmProperty& root, const char* name, bool value, bool force)
{
    OzmDefineProperty(property, root, OzmBoolDT, name, value, eOzmBool, force);
}

// The labels are added in array order and carry no number of their own, so each array has to
// follow the order of its enum's values, starting with the one for 0.
template <size_t N>
void DefineEnum(OzmProperty& property, const OzmProperty& root, const char* name, int value, bool force,
                const char* const (&labels)[N])
{
    OzmDefineProperty(property, root, OzmEnumDT, name, value, eOzmEnum, force);
    for (const char* label : labels) property.AddEnumValue(label);
}

// Clamped reads these limits back in SetPixelRatio, SetNearPlane and SetFarPlane, so a change of
// limits in DefineProperties also changes what those setters accept.
void DefineLimits(OzmProperty& property, double minimum, double maximum)
{
    property.SetLimits(minimum, maximum);
}

// Film width and height in inches, as FilmExtent and BuildProjectionMatrix convert them, and the
// factor by which FilmExtent widens the film horizontally.
struct FilmPreset
{
    double mWidth;
    double mHeight;
    double mSqueeze;
};

// By EApertureFormat, from e16mmTheatrical on.
constexpr FilmPreset kFilmPresets[] = {
    {0.404, 0.295, 1.0}, {0.493, 0.292, 1.0}, {0.864, 0.630, 1.0}, {0.816, 0.612, 1.0},
    {0.980, 0.735, 1.0}, {0.825, 0.446, 1.0}, {0.864, 0.732, 2.0}, {2.066, 0.906, 1.0},
    {1.485, 0.991, 1.0}, {2.080, 1.480, 1.0}, {2.772, 2.072, 1.0},
};

// Size in pixels and the shape of the whole picture. The pixel ratio is not stored but derived
// from the three by PixelRatioFromResolution.
struct ResolutionPreset
{
    unsigned mWidth;
    unsigned mHeight;
    double mScreenRatio;
};

// By EFormat, from eD1NTSC on.
constexpr ResolutionPreset kResolutionPresets[] = {
    {720, 486, 1.3333333333},   {640, 480, 1.3333333333},   {570, 486, 1.3333333333}, {720, 576, 1.3333333333},
    {1920, 1080, 1.7777777777}, {640, 480, 1.3333333333},   {320, 200, 1.3333333333}, {320, 240, 1.3333333333},
    {128, 128, 1.3333333333},   {1280, 1024, 1.3333333333},
};

// False for a matrix with an infinity or a NaN in any cell. BuildProjectionMatrix uses it as its
// last check, after the divisions its entry conditions don't cover.
bool IsFinite(const OzmMatrix& m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!std::isfinite(m.Get(row, column))) return false;
    return true;
}
}  // namespace

// ---- Creation and declaration ------------------------------------------------------------

OzmCamera* OzmCamera::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCamera*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

// The manager comes from the container, which is also passed on as the new camera's container; a
// container without a manager gives null, as a null container does.
OzmCamera* OzmCamera::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCamera*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCamera::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCamera(manager, name), source);
}

// The order matters in places: some defaults are computed from properties declared further up, so
// those have to exist first. With force the defaults are written over existing values, and the
// lens gets its own values in the last block.
void OzmCamera::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    const OzmProperty& root = RootProperty;
    static const char* const kAspectModes[] = {"Window Size", "Fixed Ratio", "Fixed Resolution", "Fixed Width",
                                               "Fixed Height"};
    // clang-format off
    static const char* const kFilmFormats[] = {
        "Aperture Format",     "16mm Theatrical", "Super 16mm",      "35mm Academy", "35mm TV Projection",
        "35mm Full Aperture",  "35mm 185 Projection", "35mm Anamorphic", "70mm Projection", "VistaVision",
        "DynaVision",          "IMax"};
    static const char* const kRollOrders[] = {"Rotate-Translate", "Translate-Rotate"};
    static const char* const kApertureModes[] = {"Horizontal And Vertical", "Horizontal", "Vertical", "Focal Length"};
    static const char* const kGateFits[] = {"No Fit",    "Vertical Fit", "Horizontal Fit",
                                            "Fill Fit",  "Overscan Fit", "Stretch Fit"};
    static const char* const kFormats[] = {"Custom Format", "D1 NTSC",   "NTSC",      "PAL",       "D1 PAL",     "HD",
                                           "640 x 480",     "320 x 200", "320 x 240", "128 x 128", "Full Screen"};
    static const char* const kPlaneDisplay[] = {"Disabled", "Always", "When Media"};
    static const char* const kPlaneDistance[] = {"Relative To Interest", "Absolute From Camera"};
    static const char* const kSafeAreaStyles[] = {"Round", "Square"};
    static const char* const kProjections[] = {"Perspective", "Orthogonal"};
    static const char* const kFocusSources[] = {"Camera Interest", "Specific Distance"};
    static const char* const kAntialiasing[] = {"Oversampling", "Hardware"};
    static const char* const kSampling[] = {"Uniform", "Stochastic"};

    DefineDouble3(Position, root, OzmDouble3DT, "Position", OzmDouble3(0, 0, 0), true, force);
    DefineDouble3(UpVector, root, OzmDouble3DT, "UpVector", OzmDouble3(0, 1, 0), true, force);
    DefineDouble3(InterestPosition, root, OzmDouble3DT, "InterestPosition", OzmDouble3(0, 0, 0), true, force);
    DefineDouble(Roll, root, OzmRollDT, "Roll", 0.0, true, force);
    DefineDouble(OpticalCenterX, root, OzmOpticalCenterXDT, "OpticalCenterX", 0.0, true, force);
    DefineDouble(OpticalCenterY, root, OzmOpticalCenterYDT, "OpticalCenterY", 0.0, true, force);
    DefineDouble3(BackgroundColor, root, OzmColor3DT, "BackgroundColor", OzmDouble3(0.63, 0.63, 0.63), true, force);
    DefineDouble(TurnTable, root, OzmDoubleDT, "TurnTable", 0.0, true, force);
    DefineBool(DisplayTurnTableIcon, root, "DisplayTurnTableIcon", false, force);
    DefineBool(UseMotionBlur, root, "UseMotionBlur", false, force);
    DefineBool(UseRealTimeMotionBlur, root, "UseRealTimeMotionBlur", true, force);
    DefineDouble(MotionBlurIntensity, root, OzmDoubleDT, "Motion Blur Intensity", 1.0, true, force);
    DefineEnum(AspectRatioMode, root, "AspectRatioMode", eWindowSize, force, kAspectModes);
    DefineDouble(AspectWidth, root, OzmDoubleDT, "AspectWidth", 320.0, false, force);
    DefineDouble(AspectHeight, root, OzmDoubleDT, "AspectHeight", 200.0, false, force);
    DefineDouble(PixelAspectRatio, root, OzmDoubleDT, "PixelAspectRatio", 1.0, false, force);
    DefineLimits(PixelAspectRatio, 0.05, 20.0);
    DefineDouble(FilmOffsetX, root, OzmDoubleDT, "FilmOffsetX", 0.0, true, force);
    DefineDouble(FilmOffsetY, root, OzmDoubleDT, "FilmOffsetY", 0.0, true, force);
    DefineDouble(FilmWidth, root, OzmDoubleDT, "FilmWidth", 0.816, false, force);
    DefineDouble(FilmHeight, root, OzmDoubleDT, "FilmHeight", 0.612, false, force);
    // Read from the two properties just above rather than from constants: 0.816 / 0.612 gives
    // 1.3333 for the default film.
    DefineDouble(FilmAspectRatio, root, OzmDoubleDT, "FilmAspectRatio", FilmWidth.Get() / FilmHeight.Get(), false,
                 force);
    DefineDouble(FilmSqueezeRatio, root, OzmDoubleDT, "FilmSqueezeRatio", 1.0, false, force);
    DefineEnum(FilmFormat, root, "FilmFormatIndex", eCustomAperture, force, kFilmFormats);
    DefineDouble(PreScale, root, OzmDoubleDT, "PreScale", 1.0, true, force);
    DefineDouble(FilmTranslateX, root, OzmDoubleDT, "FilmTranslateX", 0.0, true, force);
    DefineDouble(FilmTranslateY, root, OzmDoubleDT, "FilmTranslateY", 0.0, true, force);
    DefineDouble(FilmRollPivotX, root, OzmDoubleDT, "FilmRollPivotX", 0.0, true, force);
    DefineDouble(FilmRollPivotY, root, OzmDoubleDT, "FilmRollPivotY", 0.0, true, force);
    DefineDouble(FilmRollValue, root, OzmDoubleDT, "FilmRollValue", 0.0, true, force);
    DefineEnum(FilmRollOrder, root, "FilmRollOrder", eRotateFirst, force, kRollOrders);
    DefineEnum(ApertureMode, root, "ApertureMode", eVertical, force, kApertureModes);
    DefineEnum(GateFit, root, "GateFit", eFitNone, force, kGateFits);
    DefineDouble(FieldOfView, root, OzmFieldOfViewDT, "FieldOfView", 40.0, true, force);
    DefineLimits(FieldOfView, 1.0, 179.0);
    DefineDouble(FieldOfViewX, root, OzmFieldOfViewXDT, "FieldOfViewX", 1.0, true, force);
    DefineLimits(FieldOfViewX, 1.0, 179.0);
    DefineDouble(FieldOfViewY, root, OzmFieldOfViewYDT, "FieldOfViewY", 1.0, true, force);
    DefineLimits(FieldOfViewY, 1.0, 179.0);
    // ComputeFocalLength reads the aperture mode, film size and squeeze ratio, so all of these
    // must be declared before this line. With the vertical default, 0.612 in is 15.5448 mm, and
    // 15.5448 / tan(20 degrees) * 0.5 gives about 21.35 mm.
    DefineDouble(FocalLength, root, OzmDoubleDT, "FocalLength", ComputeFocalLength(40.0), true, force);
    DefineEnum(CameraFormat, root, "CameraFormat", eCustomFormat, force, kFormats);
    DefineBool(UseFrameColor, root, "UseFrameColor", false, force);
    DefineDouble3(FrameColor, root, OzmColor3DT, "FrameColor", OzmDouble3(0.3, 0.3, 0.3), false, force);
    DefineBool(ShowName, root, "ShowName", true, force);
    DefineBool(ShowInfoOnMoving, root, "ShowInfoOnMoving", true, force);
    DefineBool(ShowGrid, root, "ShowGrid", true, force);
    DefineBool(ShowOpticalCenter, root, "ShowOpticalCenter", false, force);
    DefineBool(ShowAzimut, root, "ShowAzimut", true, force);
    DefineBool(ShowTimeCode, root, "ShowTimeCode", false, force);
    DefineBool(ShowAudio, root, "ShowAudio", false, force);
    DefineDouble3(AudioColor, root, OzmDouble3DT, "AudioColor", OzmDouble3(0, 1, 0), false, force);
    DefineDouble(NearPlane, root, OzmDoubleDT, "NearPlane", 10.0, false, force);
    DefineLimits(NearPlane, 0.001, 600000.0);
    DefineDouble(FarPlane, root, OzmDoubleDT, "FarPlane", 4000.0, false, force);
    DefineLimits(FarPlane, 0.001, 600000.0);
    DefineBool(AutoComputeClipPlanes, root, "AutoComputeClipPanes", false, force);
    DefineBool(ViewCameraToLookAt, root, "ViewCameraToLookAt", true, force);
    DefineBool(ViewFrustumNearFarPlane, root, "ViewFrustumNearFarPlane", false, force);
    DefineEnum(ViewFrustumBackPlaneMode, root, "ViewFrustumBackPlaneMode", ePlanesWhenMedia, force, kPlaneDisplay);
    DefineDouble(BackPlaneDistance, root, OzmDoubleDT, "BackPlaneDistance", 4000.0, true, force);
    DefineEnum(BackPlaneDistanceMode, root, "BackPlaneDistanceMode", eRelativeToCamera, force, kPlaneDistance);
    DefineEnum(ViewFrustumFrontPlaneMode, root, "ViewFrustumFrontPlaneMode", ePlanesWhenMedia, force, kPlaneDisplay);
    DefineDouble(FrontPlaneDistance, root, OzmDoubleDT, "FrontPlaneDistance", 10.0, true, force);
    DefineEnum(FrontPlaneDistanceMode, root, "FrontPlaneDistanceMode", eRelativeToCamera, force, kPlaneDistance);
    DefineBool(LockMode, root, "LockMode", false, force);
    DefineBool(LockInterestNavigation, root, "LockInterestNavigation", false, force);
    DefineBool(BackPlateFitImage, root, "BackPlateFitImage", false, force);
    DefineBool(BackPlateCrop, root, "BackPlateCrop", false, force);
    DefineBool(BackPlateCenter, root, "BackPlateCenter", true, force);
    DefineBool(BackPlateKeepRatio, root, "BackPlateKeepRatio", true, force);
    DefineDouble(BackgroundAlphaTreshold, root, OzmDoubleDT, "BackgroundAlphaTreshold", 0.5, false, force);
    DefineBool(ShowBackplate, root, "ShowBackplate", true, force);
    DefineDouble(BackPlaneOffsetX, root, OzmDoubleDT, "BackPlaneOffsetX", 0.0, true, force);
    DefineDouble(BackPlaneOffsetY, root, OzmDoubleDT, "BackPlaneOffsetY", 0.0, true, force);
    DefineDouble(BackPlaneRotation, root, OzmDoubleDT, "BackPlaneRotation", 0.0, true, force);
    DefineDouble(BackPlaneScaleX, root, OzmDoubleDT, "BackPlaneScaleX", 1.0, true, force);
    DefineDouble(BackPlaneScaleY, root, OzmDoubleDT, "BackPlaneScaleY", 1.0, true, force);
    DefineReference(BackgroundTexture, root, "Background Texture", force);
    DefineBool(FrontPlateFitImage, root, "FrontPlateFitImage", true, force);
    DefineBool(FrontPlateCrop, root, "FrontPlateCrop", false, force);
    DefineBool(FrontPlateCenter, root, "FrontPlateCenter", true, force);
    DefineBool(FrontPlateKeepRatio, root, "FrontPlateKeepRatio", true, force);
    DefineDouble(ForegroundOpacity, root, OzmDoubleDT, "Foreground Opacity", 1.0, false, force);
    DefineBool(ShowFrontplate, root, "ShowFrontplate", true, force);
    DefineDouble(FrontPlaneOffsetX, root, OzmDoubleDT, "FrontPlaneOffsetX", 0.0, true, force);
    DefineDouble(FrontPlaneOffsetY, root, OzmDoubleDT, "FrontPlaneOffsetY", 0.0, true, force);
    DefineDouble(FrontPlaneRotation, root, OzmDoubleDT, "FrontPlaneRotation", 0.0, true, force);
    DefineDouble(FrontPlaneScaleX, root, OzmDoubleDT, "FrontPlaneScaleX", 1.0, true, force);
    DefineDouble(FrontPlaneScaleY, root, OzmDoubleDT, "FrontPlaneScaleY", 1.0, true, force);
    DefineReference(ForegroundTexture, root, "Foreground Texture", force);
    DefineBool(DisplaySafeArea, root, "DisplaySafeArea", false, force);
    DefineBool(DisplaySafeAreaOnRender, root, "DisplaySafeAreaOnRender", false, force);
    DefineEnum(SafeAreaDisplayStyle, root, "SafeAreaDisplayStyle", eSafeAreaSquare, force, kSafeAreaStyles);
    DefineDouble(SafeAreaAspectRatio, root, OzmDoubleDT, "SafeAreaAspectRatio", 1.33333333333333, false, force);
    DefineBool(Use2DMagnifierZoom, root, "Use2DMagnifierZoom", false, force);
    DefineDouble(_2DMagnifierZoom, root, OzmDoubleDT, "2D Magnifier Zoom", 100.0, true, force);
    DefineDouble(_2DMagnifierX, root, OzmDoubleDT, "2D Magnifier X", 50.0, true, force);
    DefineDouble(_2DMagnifierY, root, OzmDoubleDT, "2D Magnifier Y", 50.0, true, force);
    DefineEnum(ProjectionType, root, "CameraProjectionType", ePerspective, force, kProjections);
    DefineDouble(OrthoZoom, root, OzmDoubleDT, "OrthoZoom", 1.0, false, force);
    DefineBool(UseRealTimeDOFAndAA, root, "UseRealTimeDOFAndAA", false, force);
    DefineBool(UseDepthOfField, root, "UseDepthOfField", false, force);
    DefineEnum(FocusSource, root, "FocusSource", eFocusSrcCameraInterest, force, kFocusSources);
    DefineDouble(FocusAngle, root, OzmDoubleDT, "FocusAngle", 3.5, false, force);
    DefineDouble(FocusDistance, root, OzmDoubleDT, "FocusDistance", 200.0, false, force);
    DefineBool(UseAntialiasing, root, "UseAntialiasing", false, force);
    DefineDouble(AntialiasingIntensity, root, OzmDoubleDT, "AntialiasingIntensity", 0.77777, false, force);
    DefineEnum(AntialiasingMethod, root, "AntialiasingMethod", eAAOversampling, force, kAntialiasing);
    DefineBool(UseAccumulationBuffer, root, "UseAccumulationBuffer", false, force);
    OzmDefineProperty(FrameSamplingCount, root, OzmIntDT, "FrameSamplingCount", 7, eOzmInt, force);
    DefineEnum(FrameSamplingType, root, "FrameSamplingType", eSamplingStochastic, force, kSampling);

    // Replaces the 40 and 1 degree values given at the declarations above. Without force this is
    // skipped, so redeclaring the properties of a camera leaves its lens as it was.
    if (force)
    {
        // The class's lens: 25.115 degrees as stored in single precision.
        WriteDouble(FieldOfView, double(25.115f));
        WriteDouble(FieldOfViewX, 40.0);
        WriteDouble(FieldOfViewY, 40.0);
        // Computed from the double 25.115, not from the single precision value stored in
        // FieldOfView. On the default film the result is about 34.89 mm.
        WriteDouble(FocalLength, ComputeFocalLength(25.115));
    }
    // clang-format on
}

OzmObject& OzmCamera::CopyFrom(const OzmObject& source)
{
    // The class ids must be equal for the downcast below to hold. Another class, or the camera
    // itself as source, leaves this camera unchanged and is not reported.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const OzmCamera& other = static_cast<const OzmCamera&>(source);
    OzmNodeAttribute::CopyFrom(source);
    mBackgroundMediaName = other.mBackgroundMediaName;
    mBackgroundFileName = other.mBackgroundFileName;
    return *this;
}

OzmStringList OzmCamera::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Camera");
    return flags;
}

void OzmCamera::Reset()
{
    ResetPropertiesToClassDefaults();
}

// Declares a property whose value is a connected object instead of data. It starts out empty when
// it is new or when force is set; otherwise an existing connection survives.
void OzmCamera::DefineReference(OzmProperty& property, const OzmProperty& root, const char* name, bool force)
{
    bool found = false;
    property = OzmProperty::Create(root, OzmReferenceObjectDT, name, "", true, &found);
    if (force || !found)
    {
        // Emptying the property counts as a change of value, so the owner is asked first and may
        // keep the connection.
        NotifyingProperty notifying(property);
        if (notifying.Ask(OzmObject::eBeforeSetValue)) property.DisconnectAllSrcObject();
    }
    property.ModifyFlag(OzmPropertyFlags::eStatic, true);
}

// True when the property ends up without a source object. False means that the owner refused or
// that something is still connected; SetReference stops in both cases.
bool OzmCamera::ClearReference(OzmProperty& property)
{
    if (!NotifyingProperty(property).Ask(OzmObject::eBeforeSetValue)) return false;
    return property.DisconnectAllSrcObject() && property.GetSrcObjectCount() == 0;
}

// Keeps at most one object connected by clearing before connecting. A null object just clears. If
// the new connection fails, the previous one is already gone, so false does not mean that nothing
// changed.
bool OzmCamera::SetReference(OzmProperty& property, OzmObject* object)
{
    if (!ClearReference(property)) return false;
    if (!object) return true;
    if (!property.ConnectSrcObject(object)) return false;
    // Marks the value as set on this camera itself, and only then is the owner told, so that it
    // sees the finished state.
    property.SetValueInheritType(OzmPropertyFlags::eOverride);
    NotifyingProperty(property).Ask(OzmObject::eAfterSetValue);
    return true;
}

// ---- Plain accessors -----------------------------------------------------------------------

void OzmCamera::SetApertureMode(EApertureMode mode)
{
    // Decides which side of the film FilmExtent measures, and with it how angle and focal length
    // convert. The stored FieldOfView and FocalLength are not converted, so a caller who wants
    // them to agree has to recompute one of them.
    WriteEnum(ApertureMode, mode);
}

void OzmCamera::SetBackgroundAlphaTreshold(double value)
{
    // Written as given: this setter applies no range, and neither does SetForegroundOpacity.
    WriteDouble(BackgroundAlphaTreshold, value);
}

void OzmCamera::SetBackPlateFitImage(bool value)
{
    WriteBool(BackPlateFitImage, value);
}

void OzmCamera::SetBackPlateCrop(bool value)
{
    WriteBool(BackPlateCrop, value);
}

void OzmCamera::SetBackPlateCenter(bool value)
{
    WriteBool(BackPlateCenter, value);
}

void OzmCamera::SetBackPlateKeepRatio(bool value)
{
    WriteBool(BackPlateKeepRatio, value);
}

void OzmCamera::SetShowFrontPlate(bool value)
{
    WriteBool(ShowFrontplate, value);
}

void OzmCamera::SetFrontPlateFitImage(bool value)
{
    WriteBool(FrontPlateFitImage, value);
}

void OzmCamera::SetFrontPlateCrop(bool value)
{
    WriteBool(FrontPlateCrop, value);
}

void OzmCamera::SetFrontPlateCenter(bool value)
{
    WriteBool(FrontPlateCenter, value);
}

void OzmCamera::SetFrontPlateKeepRatio(bool value)
{
    WriteBool(FrontPlateKeepRatio, value);
}

void OzmCamera::SetForegroundOpacity(double value)
{
    WriteDouble(ForegroundOpacity, value);
}

void OzmCamera::SetBackPlaneDistanceMode(EFrontBackPlaneDistanceMode mode)
{
    WriteEnum(BackPlaneDistanceMode, mode);
}

void OzmCamera::SetFrontPlaneDistance(double distance)
{
    WriteDouble(FrontPlaneDistance, distance);
}

void OzmCamera::SetFrontPlaneDistanceMode(EFrontBackPlaneDistanceMode mode)
{
    WriteEnum(FrontPlaneDistanceMode, mode);
}

void OzmCamera::SetViewFrustumFrontPlaneMode(EFrontBackPlaneDisplayMode mode)
{
    WriteEnum(ViewFrustumFrontPlaneMode, mode);
}

void OzmCamera::SetViewFrustumBackPlaneMode(EFrontBackPlaneDisplayMode mode)
{
    WriteEnum(ViewFrustumBackPlaneMode, mode);
}

void OzmCamera::SetViewCameraInterest(bool value)
{
    WriteBool(ViewCameraToLookAt, value);
}

void OzmCamera::SetViewNearFarPlanes(bool value)
{
    WriteBool(ViewFrustumNearFarPlane, value);
}

void OzmCamera::SetBackgroundMediaName(const char* name)
{
    // A null name is stored as an empty string, which the getter turns back into null. Null and ""
    // therefore read back the same; the file name setters below follow the same rule.
    mBackgroundMediaName = name ? name : "";
}

void OzmCamera::SetBackgroundFileName(const char* name)
{
    mBackgroundFileName = name ? name : "";
}

void OzmCamera::SetForegroundFileName(const char* name)
{
    mForegroundFileName = name ? name : "";
}

const char* OzmCamera::GetBackgroundMediaName() const
{
    // Callers get null, not "", when there is no name, so the result needs a test before it is
    // used as a string.
    return mBackgroundMediaName.IsEmpty() ? nullptr : mBackgroundMediaName.Buffer();
}

const char* OzmCamera::GetBackgroundFileName() const
{
    return mBackgroundFileName.IsEmpty() ? nullptr : mBackgroundFileName.Buffer();
}

const char* OzmCamera::GetForegroundFileName() const
{
    return mForegroundFileName.IsEmpty() ? nullptr : mForegroundFileName.Buffer();
}

const char* OzmCamera::GetForegroundMediaName() const
{
    return mForegroundMediaName.IsEmpty() ? nullptr : mForegroundMediaName.Buffer();
}

// ---- Film and resolution -------------------------------------------------------------------

void OzmCamera::SetApertureFormat(EApertureFormat format)
{
    // As unsigned, a negative format becomes a huge index, so the one comparison below catches
    // values on both sides of the range and turns them into the custom format.
    const unsigned index = unsigned(format);
    const int stored = index <= unsigned(eIMAX) ? int(format) : int(eCustomAperture);
    WriteEnum(FilmFormat, stored);
    if (stored != eCustomAperture)
    {
        // The custom format has no row in the table, so rows are shifted by one: format 1 is row
        // 0.
        const FilmPreset& preset = kFilmPresets[stored - 1];
        WriteDouble(FilmWidth, preset.mWidth);
        WriteDouble(FilmHeight, preset.mHeight);
        WriteDouble(FilmSqueezeRatio, preset.mSqueeze);
    }
    // A film without height keeps its last ratio rather than an infinite one.
    const double height = FilmHeight.Get();
    // Runs for the custom format too. This is how SetApertureWidth and SetApertureHeight get the
    // ratio brought up to date after writing their side of the film.
    if (height > 0.0) WriteDouble(FilmAspectRatio, FilmWidth.Get() / height);
}

void OzmCamera::SetApertureWidth(double width)
{
    // Setting the width it already has must not cost the camera its named film format, so this
    // returns before the format is touched.
    if (width == FilmWidth.Get()) return;
    // The width is written before the format call, which reads it back for the aspect ratio. The
    // lower bound keeps zero and negative widths out.
    WriteDouble(FilmWidth, AtLeast(width, 0.0001));
    SetApertureFormat(eCustomAperture);
}

void OzmCamera::SetApertureHeight(double height)
{
    if (height == FilmHeight.Get()) return;
    WriteDouble(FilmHeight, AtLeast(height, 0.0001));
    SetApertureFormat(eCustomAperture);
}

// Works like the width and height setters, including the early return. FilmAspectRatio is
// recomputed from width and height alone, so the squeeze does not show in it.
void OzmCamera::SetSqueezeRatio(double ratio)
{
    if (ratio == FilmSqueezeRatio.Get()) return;
    WriteDouble(FilmSqueezeRatio, AtLeast(ratio, 0.0001));
    SetApertureFormat(eCustomAperture);
}

// What width and height mean depends on the mode: pixels get a lower bound of 1, ratios one of
// 0.001. For a fixed ratio the height argument is ignored and stored as 1, so the width alone
// carries the ratio. Window size takes both as given.
void OzmCamera::SetAspect(EAspectRatioMode mode, double width, double height)
{
    switch (mode)
    {
    case eWindowSize:
        WriteDouble(AspectWidth, width);
        WriteDouble(AspectHeight, height);
        break;
    case eFixedRatio:
        WriteDouble(AspectWidth, AtLeast(width, 0.001));
        WriteDouble(AspectHeight, 1.0);
        break;
    case eFixedResolution:
        WriteDouble(AspectWidth, AtLeast(width, 1.0));
        WriteDouble(AspectHeight, AtLeast(height, 1.0));
        break;
    case eFixedWidth:
        WriteDouble(AspectWidth, AtLeast(width, 1.0));
        WriteDouble(AspectHeight, AtLeast(height, 0.001));
        break;
    case eFixedHeight:
        WriteDouble(AspectWidth, AtLeast(width, 0.001));
        WriteDouble(AspectHeight, AtLeast(height, 1.0));
        break;
    }
    // The custom format makes SetFormat return early, so the sizes just written stay and the two
    // functions don't call each other endlessly.
    SetFormat(eCustomFormat);
    WriteEnum(AspectRatioMode, mode);
}

// The pixel shape that makes a width by height picture appear with screenRatio. For 720 x 486 and
// 1.3333 it is 1.3333 / 1.4815, or 0.9; for 1920 x 1080 and 1.7778 it is 1. Sizes of 0 count as 1,
// so the divisions hold.
double OzmCamera::PixelRatioFromResolution(unsigned width, unsigned height, double screenRatio)
{
    const double w = width > 1 ? double(width) : 1.0;
    const double h = height > 1 ? double(height) : 1.0;
    return screenRatio / (w / h);
}

// Applies a preset's resolution and pixel ratio, then expresses the size in the aspect mode the
// camera had before. A format outside the table just marks the camera as custom and leaves sizes,
// pixel ratio and mode alone.
void OzmCamera::SetFormat(EFormat format)
{
    // Read first, because SetAspect below overwrites the mode with eFixedResolution.
    const int mode = AspectRatioMode.Get();
    const unsigned index = unsigned(format);
    if (index < unsigned(eD1NTSC) || index > unsigned(eFullscreen))
    {
        WriteEnum(CameraFormat, eCustomFormat);
        return;
    }
    const ResolutionPreset& preset = kResolutionPresets[index - 1];
    SetAspect(eFixedResolution, preset.mWidth, preset.mHeight);
    SetPixelRatio(PixelRatioFromResolution(preset.mWidth, preset.mHeight, preset.mScreenRatio));
    // Has to come after SetAspect and SetPixelRatio, since both may set the format back to custom.
    WriteEnum(CameraFormat, format);
    // The preset's sizes are at least one pixel, so these divisions are safe.
    switch (mode)
    {
    case eFixedRatio:
        // The picture's shape including the pixels' own: for D1 NTSC, 720 / 486 * 0.9 gives
        // 1.3333. The height must still be in pixels here, so it is set to 1 afterwards.
        WriteDouble(AspectWidth, AspectWidth.Get() / AspectHeight.Get() * PixelAspectRatio.Get());
        WriteDouble(AspectHeight, 1.0);
        WriteEnum(AspectRatioMode, mode);
        break;
    case eFixedWidth:
        // The width stays in pixels and the height becomes a fraction of it: 486 / 720 gives
        // 0.675.
        WriteDouble(AspectHeight, AspectHeight.Get() / AspectWidth.Get());
        WriteEnum(AspectRatioMode, mode);
        break;
    case eFixedHeight:
        // The reverse of fixed width: the height stays in pixels and the width becomes a multiple
        // of it, 720 / 486 or about 1.48.
        WriteDouble(AspectWidth, AspectWidth.Get() / AspectHeight.Get());
        WriteEnum(AspectRatioMode, mode);
        break;
    // Window size and fixed resolution both end up here, with the eFixedResolution that SetAspect
    // wrote. A camera in window size mode therefore changes mode when it takes a preset.
    default:
        break;
    }
}

void OzmCamera::SetPixelRatio(double ratio)
{
    // An unchanged ratio keeps the current format. The comparison uses the ratio as given, before
    // it is limited to 0.05 to 20.
    if (ratio == PixelAspectRatio.Get()) return;
    WriteDouble(PixelAspectRatio, Clamped(PixelAspectRatio, ratio));
    SetFormat(eCustomFormat);
}

// Moves the far plane along when the near plane passes it: near 5000 with far 4000 gives 5000 for
// both. Equal planes leave no depth range, and BuildProjectionMatrix answers them with the
// identity.
void OzmCamera::SetNearPlane(double distance)
{
    WriteDouble(NearPlane, Clamped(NearPlane, distance));
    const double nearPlane = NearPlane.Get();
    const double farPlane = FarPlane.Get();
    WriteDouble(FarPlane, nearPlane > farPlane ? nearPlane : farPlane);
}

// The mirror of SetNearPlane: the plane being set wins and the other gives way. Far 5 with near 10
// pulls the near plane down to 5.
void OzmCamera::SetFarPlane(double distance)
{
    WriteDouble(FarPlane, Clamped(FarPlane, distance));
    const double nearPlane = NearPlane.Get();
    const double farPlane = FarPlane.Get();
    WriteDouble(NearPlane, farPlane < nearPlane ? farPlane : nearPlane);
}

// ---- Lens and view -------------------------------------------------------------------------

double OzmCamera::FilmExtent() const
{
    // The film side that angle and focal length refer to, in millimetres. Every mode but the
    // vertical one uses the width, and only the width is squeezed: 0.864 in with squeeze 2 counts
    // as about 43.89 mm.
    if (ApertureMode.Get() == eVertical) return FilmHeight.Get() * kMmPerInch;
    return FilmWidth.Get() * kMmPerInch * FilmSqueezeRatio.Get();
}

// The full angle in degrees across FilmExtent for a focal length in millimetres. It undoes
// ComputeFocalLength as long as film, squeeze and aperture mode are the same for both calls. A
// focal length of 0 gives 0, not a division.
double OzmCamera::ComputeFieldOfView(double focalLength) const
{
    if (focalLength == 0.0) return 0.0;
    const double t = std::atan((FilmExtent() / focalLength) * 0.5);
    return (t + t) * kDegPerRad;
}

// Half the film side over the tangent of half the angle, in millimetres. An angle of 0 would need
// an infinite focal length and gives 0 instead. The result is returned, not stored.
double OzmCamera::ComputeFocalLength(double angle) const
{
    if (angle == 0.0) return 0.0;
    const double t = std::tan(angle * kRadPerDeg * 0.5);
    return (FilmExtent() / t) * 0.5;
}

// Projects from a space where the eye looks down negative z, with translations in row 3. The
// identity stands for failure: sizes, film or planes that are out of range, a perspective focal
// length that is not positive, or a result that is not finite. Writing the conditions as !(x >
// 0.0) makes them catch NaN as well.
OzmMatrix OzmCamera::BuildProjectionMatrix(int width, int height, bool useHeight) const
{
    const OzmMatrix identity;
    const double filmWidth = FilmWidth.Get();
    const double filmHeight = FilmHeight.Get();
    const double n = NearPlane.Get();
    const double f = FarPlane.Get();
    // Equal planes would divide the depth terms by zero.
    if (width <= 0 || height <= 0 || !(filmWidth > 0.0) || !(filmHeight > 0.0) || !(n > 0.0) || !(f > n))
        return identity;

    OzmMatrix m;
    const double aspect = double(width) / double(height);
    const double fw = filmWidth * kCmPerInch;
    const double fh = filmHeight * kCmPerInch;
    const EProjectionType projection = ProjectionType.Get();
    const double zoom = OrthoZoom.Get();
    if (projection == ePerspective)
    {
        const double focal = FocalLength.Get();
        if (!(focal > 0.0)) return identity;
        // The focal length in pixels: pixels per centimetre of film times the focal length in
        // centimetres. 640 pixels on 0.816 in of film with 21.35 mm give about 659.
        const double p = (double(width) / fw) * (focal * kCmPerMm);
        // The picture side that the vertical scale below is taken from. ComputeWorldToScreen asks
        // for the height, which makes the vertical scale match the picture's height and the
        // horizontal one its width.
        const double s = useHeight ? double(height) : double(width);
        const double alpha = std::atan(s / (p + p));
        const double t = std::tan((alpha + alpha) * 0.5);
        // t comes down to s / (2p). For a 640 x 480 picture with p 659 it is 480 / 1318, or 0.364,
        // so the vertical scale is about 2.75 and the horizontal one, divided by the aspect of
        // 1.333, about 2.06.
        m.Set(1, 1, 1.0 / t);
        m.Set(0, 0, (1.0 / t) / aspect);
        // Together with the two cells below, this maps the near plane to depth -1 and the far
        // plane to 1 after the division by w, which takes the value -z.
        m.Set(2, 2, (f + n) / (n - f));
        m.Set(2, 3, -1.0);
        m.Set(3, 2, (f + f) * n / (n - f));
    }
    else if (projection == eOrthogonal)
    {
        // Without a perspective division, depth runs from 0 at the near plane to 1 at the far
        // plane, unlike the -1 to 1 of the perspective case.
        m.Set(2, 2, 1.0 / (n - f));
        // One pixel covers zoom units, so the view is zoom * width by zoom * height units, centred
        // on the axis. A zoom of 0 gives infinities, which the final check turns into the
        // identity.
        m.Set(0, 0, 2.0 / (zoom * width));
        m.Set(1, 1, 2.0 / (zoom * height));
        m.Set(3, 2, n * (1.0 / (n - f)));
    }

    double ox = FilmOffsetX.Get();
    double oy = FilmOffsetY.Get();
    if (ox != 0.0 && oy != 0.0)
    {
        ox *= kCmPerInch;
        oy *= kCmPerInch;
        if (projection == eOrthogonal)
        {
            ox *= zoom;
            oy *= zoom;
        }
        OzmMatrix offset;
        // The screen spans 2 units from edge to edge, hence the factor 2: in perspective, an X
        // offset of a tenth of the film width shifts the picture by -0.2. As the left factor, the
        // shift applies after the projection.
        offset.SetRow(3, OzmVector4(-(ox / fw) * 2.0, -(oy / fh) * 2.0, 0.0, 1.0));
        m = offset * m;
    }
    // A zero zoom or an extreme film or lens would give infinities.
    return IsFinite(m) ? m : identity;
}

// Chains world to camera, the turn to the projection's axes, and the projection, with the
// rightmost factor applied first. The projection is built from the height, so that both screen
// axes span -1 to 1 over the picture.
OzmMatrix OzmCamera::ComputeWorldToScreen(int width, int height, const OzmAMatrix& worldToCamera) const
{
    static const OzmMatrix sIdentity;
    const OzmMatrix projection = BuildProjectionMatrix(width, height, true);
    // The identity is how BuildProjectionMatrix reports that it has no projection. It is passed on
    // alone, without the camera matrix, so callers can recognise it by the same comparison.
    if (!(projection != sIdentity)) return sIdentity;
    // The camera looks along its x axis.
    OzmAMatrix turn;
    // 90 degrees about y carries the x axis onto negative z, the direction the projection looks
    // in.
    turn.SetR(OzmVector4(0.0, 90.0, 0.0));
    return (projection * OzmMatrix(turn)) * OzmMatrix(worldToCamera);
}

// worldToCamera has to be the plain camera matrix, without the turn inside worldToScreen, because
// depth is read from its x axis. Both matrices must belong to the same camera. Points on the
// planes or on the screen's edge count as in view.
bool OzmCamera::IsPointInView(const OzmMatrix& worldToScreen, const OzmMatrix& worldToCamera,
                              const OzmVector4& point) const
{
    const OzmVector4 p(point[0], point[1], point[2], 1.0);
    const OzmVector4 c = worldToCamera.MultNormalize(p);
    // Depth is tested apart from the screen position, since a point behind the camera can also
    // project to coordinates between -1 and 1.
    if (!(c[0] >= NearPlane.Get() && FarPlane.Get() >= c[0])) return false;
    const OzmVector4 s = worldToScreen.MultNormalize(p);
    return -1.0 <= s[0] && s[0] <= 1.0 && -1.0 <= s[1] && s[1] <= 1.0;
}

// Asks for each side of the view whether at least one corner lies on its inner side, and rejects
// the box when all eight are outside the same one. A box can thus pass with no corner in view, as
// one spanning -3 to 3 on both screen axes does. The order of the corners does not matter.
bool OzmCamera::IsBoundingBoxInView(const OzmMatrix& worldToScreen, const OzmMatrix& worldToCamera,
                                    const OzmVector4 (&corners)[8]) const
{
    const double nearPlane = NearPlane.Get();
    const double farPlane = FarPlane.Get();
    bool beforeFar = false;
    bool beyondNear = false;
    OzmVector4 screen[8];
    for (int i = 0; i < 8; ++i)
    {
        const OzmVector4 p(corners[i][0], corners[i][1], corners[i][2], 1.0);
        const OzmVector4 c = worldToCamera.MultNormalize(p);
        beyondNear = beyondNear || c[0] >= nearPlane;
        beforeFar = beforeFar || farPlane >= c[0];
        screen[i] = worldToScreen.MultNormalize(p);
    }
    // The two flags may come from different corners, so a box that starts before the near plane
    // and ends behind the far plane is kept.
    if (!beyondNear || !beforeFar) return false;
    // Each flag is named after the side it is looked from, not the edge it tests: right means that
    // some corner lies to the right of the left edge. Unlike in IsPointInView, a corner exactly on
    // an edge does not count.
    bool right = false, left = false, below = false, above = false;
    for (const OzmVector4& s : screen)
    {
        right = right || s[0] > -1.0;
        left = left || s[0] < 1.0;
        below = below || s[1] < 1.0;
        above = above || s[1] > -1.0;
    }
    return right && left && below && above;
}

// For callers holding a pointer. Fewer than eight corners or a null pointer answer false, the same
// as a box out of view; corners past the eighth are ignored.
bool OzmCamera::IsBoundingBoxInView(const OzmMatrix& worldToScreen, const OzmMatrix& worldToCamera,
                                    const OzmVector4* corners, int count) const
{
    if (!corners || count < 8) return false;
    OzmVector4 box[8];
    for (int i = 0; i < 8; ++i) box[i] = corners[i];
    return IsBoundingBoxInView(worldToScreen, worldToCamera, box);
}

// ---- Producer cameras ----------------------------------------------------------------------

void OzmResetProducerCamera(OzmCamera* camera, OzmCamera::EProjectionType projection, const OzmDouble3& position,
                            const OzmDouble3& upVector)
{
    if (!camera) return;
    // First, because it would undo the writes that follow, and because the focal length below is
    // computed from the film and aperture mode it restores.
    camera->Reset();
    WriteDouble(camera->FieldOfView, 40.0);
    WriteDouble(camera->FocalLength, camera->ComputeFocalLength(40.0));
    // The planes are written directly, not through SetNearPlane and SetFarPlane, so neither
    // adjusts the other. The values must therefore be in order and within the limits as they
    // stand.
    WriteDouble(camera->NearPlane, 0.1);
    WriteDouble(camera->FarPlane, 10000.0);
    WriteEnum(camera->ProjectionType, projection);
    camera->UpVector.Set(&upVector, eOzmDouble3);
    camera->Position.Set(&position, eOzmDouble3);
    // A camera that is not attached to a node is done here. Otherwise the position is repeated on
    // the node, so that node and camera agree.
    OzmNode* node = camera->GetNode(0);
    if (!node) return;
    node->SetVisibility(false);
    // With Show off, ComputeBoundingBoxMinMaxCenter also passes over the node, so this camera has
    // no part in a scene's box.
    WriteBool(node->Show, false);
    node->LclTranslation.Set(&position, eOzmDouble3);
}

// Creates a camera and a node to carry it, in the manager and without a container, and returns the
// camera; the node is reached through it.
OzmCamera* OzmCreateProducerCamera(OzmManager* manager, const char* nodeName, OzmCamera::EProjectionType projection,
                                   const OzmDouble3& position, const OzmDouble3& upVector)
{
    if (!manager) return nullptr;
    OzmCamera* camera = OzmCamera::Create(manager, "");
    OzmNode* node = OzmNode::Create(manager, nodeName);
    // Null when the camera could not be made. If just the node is missing, the camera is returned
    // as created, without the producer settings.
    if (!camera || !node) return camera;
    // Before the reset, which finds the node through the camera in order to hide and place it.
    node->SetNodeAttribute(camera);
    OzmResetProducerCamera(camera, projection, position, upVector);
    return camera;
}
