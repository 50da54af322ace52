#pragma once
// The optical-marker formats: AOA and MCD (one file class, two
// identities), TRC and C3D, as readers and writers on the shared marker
// bases, with their registry entries.

#include "fileio/motion/optical_marker_io.h"

class OzmReaderMcdAoa : public OzmReaderOpticalMarker
{
public:
    OzmReaderMcdAoa(OzmManager& manager, int pluginId, OzmStatus& status, bool mcd)
        : OzmReaderOpticalMarker(manager, pluginId, status, mcd ? "MCD" : "AOA")
    {}

protected:
    OzmMarkerFile* OpenMarkerFile(const char* path) override;
    void SetFormatReadOptions() override;
};

class OzmReaderTrc : public OzmReaderOpticalMarker
{
public:
    OzmReaderTrc(OzmManager& manager, int pluginId, OzmStatus& status)
        : OzmReaderOpticalMarker(manager, pluginId, status, "TRC")
    {}

protected:
    OzmMarkerFile* OpenMarkerFile(const char* path) override;
    void SetFormatReadOptions() override;
};

class OzmReaderC3d : public OzmReaderOpticalMarker
{
public:
    OzmReaderC3d(OzmManager& manager, int pluginId, OzmStatus& status)
        : OzmReaderOpticalMarker(manager, pluginId, status, "C3D")
    {}

protected:
    OzmMarkerFile* OpenMarkerFile(const char* path) override;
    // Also adds the file's "TIMECODES" time to "MotionStart".
    void SetFormatReadOptions() override;
};

class OzmWriterMcdAoa : public OzmWriterOpticalMarker
{
public:
    using OzmWriterOpticalMarker::OzmWriterOpticalMarker;

protected:
    OzmMarkerFile* NewMarkerFile() override;
};

class OzmWriterTrc : public OzmWriterOpticalMarker
{
public:
    using OzmWriterOpticalMarker::OzmWriterOpticalMarker;

protected:
    OzmMarkerFile* NewMarkerFile() override;
    void SetFormatWriteOptions() override;
};

class OzmWriterC3d : public OzmWriterOpticalMarker
{
public:
    using OzmWriterOpticalMarker::OzmWriterOpticalMarker;
    // Refuses a frame range outside [0, 65535].
    bool PreprocessScene(OzmScene& scene) override;

protected:
    OzmMarkerFile* NewMarkerFile() override;
    void SetFormatWriteOptions() override;
};
