#pragma once
// OzmGlobalSettings: the scene-wide settings of one scene (axis system and
// original up axis, length unit and original unit, ambient colour, default
// camera, time mode, protocol and snapping, the timeline's default span, a
// custom frame rate and named time markers). Every setting is a property,
// saved and loaded like any other; the accessors translate between the
// properties and the value types. Settings that a derived class constructed
// without the class's set-up have no properties: they read as the class
// defaults and ignore every write (the setters that answer say false).

#include "base/axis_system.h"
#include "base/color.h"
#include "base/ozm_time.h"
#include "base/system_unit.h"
#include "base/time_span.h"
#include "objects/object.h"

class OzmStatus;

class OzmGlobalSettings : public OzmObject
{
public:
    // A named time on the timeline; stored as the text name|ticks|loop.
    struct TimeMarker
    {
        OzmString mName;
        OzmTime mTime;
        bool mLoop = false;
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmGlobalSettings* Create(OzmManager* manager, const char* name);
    static OzmGlobalSettings* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;

    // ---- Axes and units --------------------------------------------------

    void SetAxisSystem(const OzmAxisSystem& axisSystem);
    // From the six axis properties; an axis outside 0..2 reads as X.
    OzmAxisSystem GetAxisSystem();
    void SetOriginalUpAxis(const OzmAxisSystem& axisSystem);
    // 0, 1 or 2; -1 when unknown.
    int GetOriginalUpAxis() const;
    // Only the scale factor is stored; units read back with multiplier 1.
    void SetSystemUnit(const OzmSystemUnit& unit);
    OzmSystemUnit GetSystemUnit() const;
    void SetOriginalSystemUnit(const OzmSystemUnit& unit);
    OzmSystemUnit GetOriginalSystemUnit() const;

    // ---- Colour and camera -----------------------------------------------

    void SetAmbientColor(const OzmColor& color);
    OzmColor GetAmbientColor() const;
    // False for a null name, which changes nothing.
    bool SetDefaultCamera(const char* name);
    OzmString GetDefaultCamera() const;

    // ---- Time ------------------------------------------------------------

    void SetTimeMode(OzmTime::EMode mode);
    // eDefaultMode reads as the process-wide mode, else eFrames30.
    OzmTime::EMode GetTimeMode() const;
    void SetTimeProtocol(OzmTime::EProtocol protocol);
    // eDefaultProtocol reads as the process-wide protocol, else eFrameCount.
    OzmTime::EProtocol GetTimeProtocol() const;
    void SetSnapOnFrameMode(int mode);
    int GetSnapOnFrameMode() const;
    void SetTimelineDefaultTimeSpan(const OzmTimeSpan& span);
    void GetTimelineDefaultTimeSpan(OzmTimeSpan& span) const;
    void SetCustomFrameRate(double rate);
    // The rate in eCustom mode, else -1.
    double GetCustomFrameRate() const;

    // ---- Time markers (failures only through the optional status) -------

    int GetTimeMarkerCount();
    // With create the marker is appended whatever index says.
    void SetTimeMarker(int index, const TimeMarker& marker, OzmStatus* status = nullptr, bool create = false);
    void AddTimeMarker(const TimeMarker& marker, OzmStatus* status = nullptr);
    // The default marker on failure.
    TimeMarker GetTimeMarker(int index, OzmStatus* status = nullptr) const;
    void RemoveAllTimeMarkers();
    // -1 (none) up to the marker count minus one.
    bool SetCurrentTimeMarker(int index, OzmStatus* status = nullptr);
    int GetCurrentTimeMarker() const;

    OzmPropertyInteger1 UpAxis;
    OzmPropertyInteger1 UpAxisSign;
    OzmPropertyInteger1 FrontAxis;
    OzmPropertyInteger1 FrontAxisSign;
    OzmPropertyInteger1 CoordAxis;
    OzmPropertyInteger1 CoordAxisSign;
    OzmPropertyInteger1 OriginalUpAxis;
    OzmPropertyInteger1 OriginalUpAxisSign;
    OzmPropertyDouble1 UnitScaleFactor;
    OzmPropertyDouble1 OriginalUnitScaleFactor;
    OzmPropertyDouble3 AmbientColor;
    OzmPropertyString DefaultCamera;
    OzmPropertyT<OzmTime::EMode> TimeMode;
    OzmPropertyT<OzmTime::EProtocol> TimeProtocol;
    OzmPropertyInteger1 SnapOnFrameMode;
    OzmPropertyOzmTime TimeSpanStart;
    OzmPropertyOzmTime TimeSpanStop;
    OzmPropertyDouble1 CustomFrameRate;

protected:
    OzmGlobalSettings(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    // The six axis properties from the cached axis system.
    void WriteAxisProperties();
    void CopyTimeMarkersFrom(OzmGlobalSettings& source);

    OzmAxisSystem mAxisSystem;
    int mTimeMarkerCount = 0;
    OzmProperty mTimeMarkers;
    OzmPropertyInteger1 mCurrentTimeMarker;
};
