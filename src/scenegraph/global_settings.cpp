/*
 * Keeps one scene's global settings as properties on an object and translates them to and from
 * axis systems, units, colours, times and markers. DefineProperties creates the properties,
 * InitializeFrom or CopyFrom then fills them, and the accessors read and write them afterwards.
 * Two members cache what the properties hold: the axis system, rebuilt on each read from valid
 * properties, and the marker count, where zero means that the children have yet to be counted.
 * Each marker is one string child of a compound property, named by its index, so the order of
 * counting, adding and choosing a current marker matters throughout.
 */
#include "scenegraph/global_settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/amatrix.h"
#include "base/number_text.h"
#include "objects/object_manager_link.h"
#include "objects/status.h"
#include "scenegraph/camera_names.h"
#include "scenegraph/property_define.h"

// Shared by the whole class: both Create overloads hand it to the manager, and InitializeFrom
// tests a source against it.
OzmClassId OzmGlobalSettings::ClassId;

namespace {
constexpr OzmLongLong kOneSecond = 141120000;
// Class defaults that the getters also answer for settings whose properties
// were never defined (an object constructed without its class's set-up).
constexpr int kDefaultOriginalUpAxis = -1;
constexpr double kDefaultUnitScale = 1.0;
// The default timeline runs from 0 to 141120000 ticks. DefineProperties and the getter's fallback
// both use this constant, so settings with and without properties agree.
constexpr OzmLongLong kDefaultSpanStop = kOneSecond;
constexpr int kNoTimeMarker = -1;

// The axis index (0 X, 1 Y, 2 Z) and sign of row of the system's matrix.
void AxisOfRow(const OzmAMatrix& matrix, int row, int& axis, int& sign)
{
    // A row of zeros keeps these values and so reads as positive X.
    axis = 0;
    sign = 1;
    for (int column = 0; column < 3; ++column)
    {
        // The first non-zero column decides, so the row (0, 0, -1) gives axis 2 with sign -1. Its
        // size is ignored.
        if (matrix[row][column] != 0.0)
        {
            axis = column;
            sign = matrix[row][column] < 0.0 ? -1 : 1;
            return;
        }
    }
}

// The system whose up and front axes are those given and whose coordinate
// axis has the given sign.
OzmAxisSystem AxisSystemFrom(int upAxis, int upSign, int frontAxis, int frontSign, int coordSign)
{
    // Up vectors are numbered from 1 and carry the sign in the number: axis 1 with sign -1 becomes
    // (1 + 1) * -1 = -2.
    const auto up = OzmAxisSystem::EUpVector((upAxis + 1) * upSign);
    // The front axis is the first or second axis left after the up axis.
    int rest[2] = {0, 0};
    // With up axis 1 the remaining axes are {0, 2}. Front axis 2 is then the second, which is odd
    // parity, and front axis 0 is even.
    int count = 0;
    for (int axis = 0; axis < 3 && count < 2; ++axis)
        if (axis != upAxis) rest[count++] = axis;
    // A front axis equal to the up axis matches neither remaining one and falls to even parity,
    // which means the first remaining axis. The handedness below therefore works from usedFront
    // and not from frontAxis.
    const int parity = frontAxis == rest[1] ? OzmAxisSystem::eParityOdd : OzmAxisSystem::eParityEven;
    const auto front = OzmAxisSystem::EFrontVector(parity * frontSign);
    // The right-handed coordinate sign, as the axis system derives it.
    const int usedFront = parity == OzmAxisSystem::eParityOdd ? rest[1] : rest[0];
    // Up Y and front Z, both positive, give distance 1 - 2 = -1. The sign flips once for adjacent
    // axes and once for the negative distance, ending at 1, so a positive coordinate axis is
    // right-handed. Up Z and front Y give distance 1, one flip and -1, so there a positive
    // coordinate axis is left-handed.
    const int distance = upAxis - usedFront;
    int rightSign = upSign * frontSign;
    rightSign *= (distance == 1 || distance == -1) ? -1 : 1;
    rightSign *= distance < 0 ? -1 : 1;
    const auto coord = coordSign == rightSign ? OzmAxisSystem::eRightHanded : OzmAxisSystem::eLeftHanded;
    return OzmAxisSystem(up, front, coord);
}

// Keeps a bad stored axis from indexing outside X, Y and Z. If up and front both fall back to 0,
// AxisSystemFrom still finds a distinct front axis, Y.
int AxisIndex(int value)
{
    return value >= 0 && value <= 2 ? value : 0;
}

// Zero counts as positive, so the result is a usable factor whatever was stored.
int AxisSign(int value)
{
    return value < 0 ? -1 : 1;
}

void SetInt(OzmProperty& property, int value)
{
    property.Set(&value, eOzmInt);
}

void SetDouble(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

// The decimal name of a marker's child property.
void MarkerName(int index, char (&name)[16])
{
    // Sixteen characters hold any 32-bit index: the longest, -2147483648, takes 11 and the
    // terminator one more.
    std::snprintf(name, sizeof(name), "%d", index);
}

// Ticks written with "%lld"; a text from elsewhere in another number form
// is read as a double and truncated.
OzmLongLong ParseTicks(const char* text)
{
    // The integer reading counts only when it uses up the whole text. It is tried first because a
    // double holds whole numbers exactly only up to 2^53, and larger tick counts would lose their
    // low digits.
    OzmDecimal ticks;
    const char* end = OzmNumberReadDecimal(text, nullptr, ticks);
    if (end && *end == '\0') return OzmNumberClamp(ticks, INT64_MIN, INT64_MAX);
    return OzmLongLong(OzmNumberTextToReal(text));
}
}  // namespace

// Answers null without a manager. The cast relies on the manager building this class for ClassId.
OzmGlobalSettings* OzmGlobalSettings::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmGlobalSettings*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

// The manager comes from the container, so a container without one gives null just as a null
// container does.
OzmGlobalSettings* OzmGlobalSettings::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmGlobalSettings*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

// The constructor sets up only the bare object; the source is handed on to FinishAllocate and not
// read here.
OzmObject* OzmGlobalSettings::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmGlobalSettings(manager, name), source);
}

// ---- Life cycle ----------------------------------------------------------------------------

void OzmGlobalSettings::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    const OzmProperty& root = RootProperty;
    // These six defaults describe Y up, Z front and X as coordinate axis, all positive, which
    // AxisSystemFrom turns into a right-handed system.
    OzmDefineProperty(UpAxis, root, OzmIntDT, "UpAxis", 1, eOzmInt, force);
    OzmDefineProperty(UpAxisSign, root, OzmIntDT, "UpAxisSign", 1, eOzmInt, force);
    OzmDefineProperty(FrontAxis, root, OzmIntDT, "FrontAxis", 2, eOzmInt, force);
    OzmDefineProperty(FrontAxisSign, root, OzmIntDT, "FrontAxisSign", 1, eOzmInt, force);
    OzmDefineProperty(CoordAxis, root, OzmIntDT, "CoordAxis", 0, eOzmInt, force);
    OzmDefineProperty(CoordAxisSign, root, OzmIntDT, "CoordAxisSign", 1, eOzmInt, force);
    OzmDefineProperty(OriginalUpAxis, root, OzmIntDT, "OriginalUpAxis", kDefaultOriginalUpAxis, eOzmInt, force);
    OzmDefineProperty(OriginalUpAxisSign, root, OzmIntDT, "OriginalUpAxisSign", 1, eOzmInt, force);
    OzmDefineProperty(UnitScaleFactor, root, OzmDoubleDT, "UnitScaleFactor", kDefaultUnitScale, eOzmDouble, force);
    OzmDefineProperty(OriginalUnitScaleFactor, root, OzmDoubleDT, "OriginalUnitScaleFactor", kDefaultUnitScale,
                      eOzmDouble, force);
    OzmDefineProperty(AmbientColor, root, OzmColor3DT, "AmbientColor", OzmDouble3(0.0, 0.0, 0.0), eOzmDouble3, force);
    OzmDefineProperty(DefaultCamera, root, OzmStringDT, "DefaultCamera", OzmString(OZMSDK_CAMERA_PERSPECTIVE),
                      eOzmString, force);
    OzmDefineProperty(TimeMode, root, OzmEnumDT, "TimeMode", 0, eOzmEnum, force);
    // SetTimeMode stores the enumerator's number, so a name's position here has to equal its value
    // in OzmTime::EMode. Counting from 0, Frames30 is 6 and Custom is 14; a name inserted in the
    // middle would shift the meaning of stored values.
    static const char* const kModes[] = {"Default",  "Frames120", "Frames100",     "Frames60",       "Frames50",
                                         "Frames48", "Frames30",  "Frames30_DROP", "NTSC_DropFrame", "NTSC_FullFrame",
                                         "PAL",      "Frames24",  "Frames1000",    "Film_FullFrame", "Custom",
                                         "Frames96", "Frames72",  "Frames5994",    "TimeModeCount"};
    for (const char* text : kModes) TimeMode.AddEnumValue(text);
    // Index 2 is DefaultProtocol, so new settings defer to the process-wide protocol until one is
    // chosen.
    OzmDefineProperty(TimeProtocol, root, OzmEnumDT, "TimeProtocol", 2, eOzmEnum, force);
    for (const char* text : {"SMPTE", "FrameCount", "DefaultProtocol"}) TimeProtocol.AddEnumValue(text);
    OzmDefineProperty(SnapOnFrameMode, root, OzmEnumDT, "SnapOnFrameMode", 0, eOzmEnum, force);
    for (const char* text : {"NoSnap", "SnapOnFrame", "PlayOnFrame", "SnapAndPlayOnFrame"})
        SnapOnFrameMode.AddEnumValue(text);
    OzmDefineProperty(TimeSpanStart, root, OzmTimeDT, "TimeSpanStart", OzmTime(0), eOzmTime, force);
    OzmDefineProperty(TimeSpanStop, root, OzmTimeDT, "TimeSpanStop", OzmTime(kDefaultSpanStop), eOzmTime, force);
    // The same -1 that GetCustomFrameRate answers outside custom mode.
    OzmDefineProperty(CustomFrameRate, root, OzmDoubleDT, "CustomFrameRate", -1.0, eOzmDouble, force);
    // The parent of the markers, whose children SetTimeMarker creates with the names "0", "1", "2"
    // and so on.
    mTimeMarkers = OzmProperty::Create(RootProperty, OzmCompoundDT, "TimeMarker", "", true);
    OzmDefineProperty(mCurrentTimeMarker, root, OzmIntDT, "CurrentTimeMarker", kNoTimeMarker, eOzmInt, force);
}

// Without a source the object gets the class defaults. With a source of this class it takes over
// the axis system, markers and current marker, and a source of another class leaves it with what
// the base class set up.
void OzmGlobalSettings::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mAxisSystem = OzmAxisSystem::posewright;
    // Zero makes the next GetTimeMarkerCount walk the children, which finds markers that came with
    // the source's properties.
    mTimeMarkerCount = 0;
    if (!source)
    {
        ResetPropertiesToClassDefaults();
        // The reset touches the properties and not mAxisSystem, so the six axis properties are
        // written again from the cache to make both agree.
        WriteAxisProperties();
        SetCurrentTimeMarker(-1);
        RemoveAllTimeMarkers();
        return;
    }
    if (!source->Is(ClassId)) return;
    // Reading the source's markers refreshes only its cached count.
    OzmGlobalSettings& settings = const_cast<OzmGlobalSettings&>(static_cast<const OzmGlobalSettings&>(*source));
    mAxisSystem = settings.mAxisSystem;
    // The properties made from the source's already carry its markers;
    // adding them again would list each one twice.
    if (GetTimeMarkerCount() == 0) CopyTimeMarkersFrom(settings);
    // The index is checked against this object's own markers, so they have to be in place first:
    // index 2 is accepted with three markers and refused with none.
    SetCurrentTimeMarker(settings.GetCurrentTimeMarker());
}

// Copies only between objects of exactly the same class. The self test also protects the markers,
// since removing this object's markers before reading the source's would otherwise empty both.
OzmObject& OzmGlobalSettings::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    OzmGlobalSettings& settings = const_cast<OzmGlobalSettings&>(static_cast<const OzmGlobalSettings&>(source));
    mAxisSystem = settings.mAxisSystem;
    SetAmbientColor(settings.GetAmbientColor());
    OzmString camera = settings.GetDefaultCamera();
    SetDefaultCamera(camera.Buffer());
    // The getter resolves eDefaultMode before answering, so the copy stores a concrete mode, for
    // example eFrames30 when the process-wide mode is also the default.
    SetTimeMode(settings.GetTimeMode());
    OzmTimeSpan span;
    settings.GetTimelineDefaultTimeSpan(span);
    SetTimelineDefaultTimeSpan(span);
    SetCustomFrameRate(settings.GetCustomFrameRate());
    // CopyTimeMarkersFrom appends, so markers already here have to go first or they would stay in
    // front of the copied ones.
    RemoveAllTimeMarkers();
    CopyTimeMarkersFrom(settings);
    // The current marker is chosen once the markers exist, so it survives.
    SetCurrentTimeMarker(settings.GetCurrentTimeMarker());
    return *this;
}

void OzmGlobalSettings::CopyTimeMarkersFrom(OzmGlobalSettings& source)
{
    // Counting comes before reading, because GetTimeMarker checks its index against the cached
    // count and does not refresh it. Filling that cache is why source is not const.
    const int count = source.GetTimeMarkerCount();
    for (int i = 0; i < count; ++i) AddTimeMarker(source.GetTimeMarker(i));
}

// ---- Axes and units ------------------------------------------------------------------------

void OzmGlobalSettings::WriteAxisProperties()
{
    OzmAMatrix matrix;
    mAxisSystem.GetMatrix(matrix);
    int axis = 0;
    int sign = 1;
    // Row 1 holds the up axis, row 2 the front axis and row 0 the coordinate axis. An identity
    // matrix therefore writes 1, 2 and 0, each with sign 1.
    AxisOfRow(matrix, 1, axis, sign);
    SetInt(UpAxis, axis);
    SetInt(UpAxisSign, sign);
    AxisOfRow(matrix, 2, axis, sign);
    SetInt(FrontAxis, axis);
    SetInt(FrontAxisSign, sign);
    AxisOfRow(matrix, 0, axis, sign);
    SetInt(CoordAxis, axis);
    SetInt(CoordAxisSign, sign);
}

void OzmGlobalSettings::SetAxisSystem(const OzmAxisSystem& axisSystem)
{
    // UpAxis stands for all six axis properties. Without them the cache stays unchanged too,
    // matching the fixed answer of GetAxisSystem.
    if (!UpAxis.IsValid()) return;
    mAxisSystem = axisSystem;
    WriteAxisProperties();
}

OzmAxisSystem OzmGlobalSettings::GetAxisSystem()
{
    if (!UpAxis.IsValid()) return OzmAxisSystem::posewright;
    // The properties are public and can change without SetAxisSystem, so the cache is rebuilt from
    // them here. CoordAxis is not read: once up and front are known only one axis is left, and its
    // sign alone decides the handedness.
    mAxisSystem = AxisSystemFrom(AxisIndex(UpAxis.Get()), AxisSign(UpAxisSign.Get()), AxisIndex(FrontAxis.Get()),
                                 AxisSign(FrontAxisSign.Get()), AxisSign(CoordAxisSign.Get()));
    return mAxisSystem;
}

void OzmGlobalSettings::SetOriginalUpAxis(const OzmAxisSystem& axisSystem)
{
    int sign = 1;
    // Up vectors count from 1 and the property from 0, so Y is 2 there and 1 here; the sign comes
    // back separately.
    const int up = int(axisSystem.GetUpVector(sign)) - 1;
    SetInt(OriginalUpAxis, up);
    SetInt(OriginalUpAxisSign, sign);
}

int OzmGlobalSettings::GetOriginalUpAxis() const
{
    if (!OriginalUpAxis.IsValid()) return kDefaultOriginalUpAxis;
    const int axis = OriginalUpAxis.Get();
    // Any stored value outside 0 to 2 reads as -1, unlike in GetAxisSystem, where it reads as X.
    return axis >= 0 && axis <= 2 ? axis : -1;
}

void OzmGlobalSettings::SetSystemUnit(const OzmSystemUnit& unit)
{
    SetDouble(UnitScaleFactor, unit.GetScaleFactor());
}

OzmSystemUnit OzmGlobalSettings::GetSystemUnit() const
{
    return OzmSystemUnit(UnitScaleFactor.IsValid() ? UnitScaleFactor.Get() : kDefaultUnitScale, 1.0);
}

void OzmGlobalSettings::SetOriginalSystemUnit(const OzmSystemUnit& unit)
{
    SetDouble(OriginalUnitScaleFactor, unit.GetScaleFactor());
}

OzmSystemUnit OzmGlobalSettings::GetOriginalSystemUnit() const
{
    return OzmSystemUnit(OriginalUnitScaleFactor.IsValid() ? OriginalUnitScaleFactor.Get() : kDefaultUnitScale, 1.0);
}

// ---- Colour and camera ---------------------------------------------------------------------

void OzmGlobalSettings::SetAmbientColor(const OzmColor& color)
{
    // Alpha is not stored; GetAmbientColor answers 1 for it.
    const OzmDouble3 rgb(color.mRed, color.mGreen, color.mBlue);
    AmbientColor.Set(&rgb, eOzmDouble3);
}

OzmColor OzmGlobalSettings::GetAmbientColor() const
{
    return OzmColor(AmbientColor.Get(), 1.0);
}

bool OzmGlobalSettings::SetDefaultCamera(const char* name)
{
    // Also false when the property was never defined, so true means that the name was handed to
    // the property.
    if (!name || !DefaultCamera.IsValid()) return false;
    const OzmString text(name);
    DefaultCamera.Set(&text, eOzmString);
    return true;
}

OzmString OzmGlobalSettings::GetDefaultCamera() const
{
    return DefaultCamera.IsValid() ? DefaultCamera.Get() : OzmString(OZMSDK_CAMERA_PERSPECTIVE);
}

// ---- Time ----------------------------------------------------------------------------------

void OzmGlobalSettings::SetTimeMode(OzmTime::EMode mode)
{
    const int value = mode;
    TimeMode.Set(&value, eOzmEnum);
}

OzmTime::EMode OzmGlobalSettings::GetTimeMode() const
{
    OzmTime::EMode mode = TimeMode.Get();
    // Each step applies only while the mode is still the default: the stored mode first, then the
    // process-wide one, then eFrames30. Callers never get eDefaultMode back.
    if (mode == OzmTime::eDefaultMode) mode = OzmTime::GetGlobalTimeMode();
    if (mode == OzmTime::eDefaultMode) mode = OzmTime::eFrames30;
    return mode;
}

void OzmGlobalSettings::SetTimeProtocol(OzmTime::EProtocol protocol)
{
    const int value = protocol;
    TimeProtocol.Set(&value, eOzmEnum);
}

OzmTime::EProtocol OzmGlobalSettings::GetTimeProtocol() const
{
    // An undefined property is treated as eDefaultProtocol and so goes through the same fallbacks
    // as a stored default.
    OzmTime::EProtocol protocol = TimeProtocol.IsValid() ? TimeProtocol.Get() : OzmTime::eDefaultProtocol;
    if (protocol == OzmTime::eDefaultProtocol) protocol = OzmTime::GetGlobalTimeProtocol();
    if (protocol == OzmTime::eDefaultProtocol) protocol = OzmTime::eFrameCount;
    return protocol;
}

void OzmGlobalSettings::SetSnapOnFrameMode(int mode)
{
    // The number is an index into the names given in DefineProperties, from 0 for NoSnap to 3 for
    // SnapAndPlayOnFrame.
    SnapOnFrameMode.Set(&mode, eOzmEnum);
}

int OzmGlobalSettings::GetSnapOnFrameMode() const
{
    return SnapOnFrameMode.Get();
}

void OzmGlobalSettings::SetTimelineDefaultTimeSpan(const OzmTimeSpan& span)
{
    const OzmTime start = span.GetStart();
    const OzmTime stop = span.GetStop();
    TimeSpanStart.Set(&start, eOzmTime);
    TimeSpanStop.Set(&stop, eOzmTime);
}

void OzmGlobalSettings::GetTimelineDefaultTimeSpan(OzmTimeSpan& span) const
{
    // Start and stop are defined together, so the validity of the start answers for both.
    if (!TimeSpanStart.IsValid())
        span.Set(OzmTime(0), OzmTime(kDefaultSpanStop));
    else
        span.Set(TimeSpanStart.Get(), TimeSpanStop.Get());
}

void OzmGlobalSettings::SetCustomFrameRate(double rate)
{
    SetDouble(CustomFrameRate, rate);
}

double OzmGlobalSettings::GetCustomFrameRate() const
{
    // The test uses the resolved mode, so a stored default with a process-wide eCustom also gives
    // the stored rate.
    return GetTimeMode() == OzmTime::eCustom ? CustomFrameRate.Get() : -1.0;
}

// ---- Time markers --------------------------------------------------------------------------

int OzmGlobalSettings::GetTimeMarkerCount()
{
    // The children are walked only while the count is zero. After that the cached number is used,
    // so code that adds or removes markers has to keep it in step, as SetTimeMarker and
    // RemoveAllTimeMarkers do.
    if (mTimeMarkerCount == 0 && mTimeMarkers.IsValid())
        for (OzmProperty child = mTimeMarkers.GetChild(); child.IsValid(); child = child.GetSibling())
            ++mTimeMarkerCount;
    return mTimeMarkerCount;
}

// Writes status only on failure, so a caller reusing one has to clear it beforehand.
void OzmGlobalSettings::SetTimeMarker(int index, const TimeMarker& marker, OzmStatus* status, bool create)
{
    if (!mTimeMarkers.IsValid())
    {
        if (status) status->SetCode(OzmStatus::eFailure);
        return;
    }
    if (index < 0 || (!create && index >= mTimeMarkerCount))
    {
        if (status) status->SetCode(OzmStatus::eIndexOutOfRange);
        return;
    }
    OzmString text(marker.mName);
    // Two bars, at most 20 characters of ticks, the loop digit and the terminator need 24
    // characters. A looping marker "Intro" at one second is stored as "Intro|141120000|1".
    char tail[64];
    std::snprintf(tail, sizeof(tail), "|%lld|%d", static_cast<long long>(marker.mTime.Get()), marker.mLoop ? 1 : 0);
    text += tail;
    if (create) index = mTimeMarkerCount;
    char name[16];
    MarkerName(index, name);
    OzmProperty child = mTimeMarkers.Find(name);
    if (!child.IsValid() && create)
    {
        child = OzmProperty::Create(mTimeMarkers, OzmStringDT, name, "", false);
        if (!child.IsValid())
        {
            if (status) status->SetCode(OzmStatus::eFailure);
            return;
        }
        // Counted only once the child exists, so a failed creation leaves the count as it was.
        ++mTimeMarkerCount;
    }
    if (child.IsValid())
        child.Set(&text, eOzmString);
    else if (status)
        status->SetCode(OzmStatus::eFailure);
}

void OzmGlobalSettings::AddTimeMarker(const TimeMarker& marker, OzmStatus* status)
{
    SetTimeMarker(mTimeMarkerCount, marker, status, true);
}

OzmGlobalSettings::TimeMarker OzmGlobalSettings::GetTimeMarker(int index, OzmStatus* status) const
{
    if (status) status->Clear();
    TimeMarker marker;
    if (!mTimeMarkers.IsValid())
    {
        if (status) status->SetCode(OzmStatus::eFailure);
        return marker;
    }
    if (index < 0 || index >= mTimeMarkerCount)
    {
        if (status) status->SetCode(OzmStatus::eIndexOutOfRange);
        return marker;
    }
    char name[16];
    MarkerName(index, name);
    const OzmPropertyString child = mTimeMarkers.Find(name);
    if (!child.IsValid()) return marker;
    OzmString text = child.Get();
    const char* buffer = text.Buffer();
    // The text is split from the right, because a name may itself contain bars: "A|B|141120000|1"
    // gives loop 1, then ticks 141120000, then the name "A|B".
    const char* loopBar = std::strrchr(buffer, '|');
    // The shortest complete text is "|0|0", an empty name with four characters.
    if (text.GetLen() < 4 || !loopBar)
    {
        if (status) status->SetCode(OzmStatus::eFailure);
        return marker;
    }
    const bool loop = OzmNumberTextToInteger(loopBar + 1, INT_MIN, INT_MAX) == 1;
    // Cutting off the loop part lets the next search find the bar before the ticks, and ends the
    // text right after them, which ParseTicks needs for its exact integer reading.
    const OzmString rest(buffer, size_t(loopBar - buffer));
    const char* timeBar = std::strrchr(rest.Buffer(), '|');
    if (!timeBar)
    {
        if (status) status->SetCode(OzmStatus::eFailure);
        return marker;
    }
    // The marker is filled only after both bars are found, so each failure above returns it with
    // its default values.
    marker.mTime = OzmTime(ParseTicks(timeBar + 1));
    marker.mName = OzmString(rest.Buffer(), size_t(timeBar - rest.Buffer()));
    marker.mLoop = loop;
    return marker;
}

void OzmGlobalSettings::RemoveAllTimeMarkers()
{
    if (mTimeMarkers.IsValid()) mTimeMarkers.DestroyChildren();
    mTimeMarkerCount = 0;
    // An index into the removed markers would point at nothing. The value -1 passes the range
    // check even with no markers.
    SetCurrentTimeMarker(-1);
}

bool OzmGlobalSettings::SetCurrentTimeMarker(int index, OzmStatus* status)
{
    if (status) status->Clear();
    // Uses the counting getter, so markers not yet counted are accepted too. With three markers
    // the valid range is -1 to 2.
    if (index < -1 || index >= GetTimeMarkerCount())
    {
        if (status) status->SetCode(OzmStatus::eIndexOutOfRange);
        return false;
    }
    return mCurrentTimeMarker.Set(&index, eOzmInt);
}

int OzmGlobalSettings::GetCurrentTimeMarker() const
{
    return mCurrentTimeMarker.IsValid() ? mCurrentTimeMarker.Get() : kNoTimeMarker;
}
