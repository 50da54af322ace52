#pragma once
// The text marker files on the motion text base. OzmAoaFile reads and
// writes AOA and MCD files: a "frames = F markers = M Hz = R" header after
// any free text, then one "x y z" line per marker and frame. OzmTrcFile
// reads and writes TRC files: three header lines, the names line, the
// coordinate-label line, then one tab-separated line per frame with the
// frame number, the time and x, y, z per marker (empty fields: occluded).

#include <string>

#include "fileio/motion/marker_file.h"
#include "fileio/motion/motion_text_file.h"

// What both text marker files share: opening with the file's size known,
// so that the counts a header claims can be checked against it.
class OzmMarkerTextFile : public OzmMotionTextFile, public OzmMarkerFile
{
public:
    using OzmMotionTextFile::OzmMotionTextFile;
    bool Open(const char* path, const char* mode) override;
    bool Close() override { return OzmMotionTextFile::Close(); }
    bool Commit() override { return OzmMotionTextFile::Commit(); }
    OzmString DescribeFailure() const override { return OzmMotionTextFile::DescribeFailure(); }
    OzmString GetFailureReason() const override { return OzmMotionTextFile::GetFailureReason(); }
    void SetIOSettings(OzmIOSettings* settings)
    {
        OzmMotionTextFile::SetIOSettings(settings);
        OzmMarkerFile::SetIOSettings(settings);
    }
    OzmIOSettings* GetIOSettings() const { return OzmMarkerFile::GetIOSettings(); }
    void TellPlace(OzmReadStop& stop) const override { OzmMotionTextFile::TellPlace(stop); }
    void SetNotices(OzmReadReport* report) override { SetReport(report, eNotices); }

protected:
    // Whether count items of at least itemBytes bytes each fit the file.
    bool Holds(OzmUInt64 count, OzmUInt64 itemBytes) const;
    bool Flush(std::string& line);

    OzmUInt64 mFileSize = 0;
};

class OzmAoaFile : public OzmMarkerTextFile
{
public:
    OzmAoaFile() : OzmMarkerTextFile("AOA", " \t\r\n", "", true) {}

    bool ReadHeader(int& markers, OzmTime& start, int& frames, double& rate, double& scale) override;
    bool ReadMarkerNames(std::vector<OzmString>& names, bool actorPrefix) override;
    bool ReadFrame(std::vector<OzmVector4>& points, int markers, OzmTime& time, int& counter, OzmTime period,
                   bool exactZeroAsOccluded) override;
    bool WriteHeader(int markers, OzmTime start, int frames, double rate, double scale) override;
    bool WriteMarkerNames(const std::vector<OzmString>&) override { return true; }
    bool WriteFrame(const OzmVector4* points, int count, OzmTime time, int frame) override;

private:
    int mMarkers = 0;
};

class OzmTrcFile : public OzmMarkerTextFile
{
public:
    OzmTrcFile() : OzmMarkerTextFile("TRC", "\t\r\n", "", true) {}

    bool ReadHeader(int& markers, OzmTime& start, int& frames, double& rate, double& scale) override;
    bool ReadMarkerNames(std::vector<OzmString>& names, bool actorPrefix) override;
    bool ReadFrame(std::vector<OzmVector4>& points, int markers, OzmTime& time, int& counter, OzmTime period,
                   bool exactZeroAsOccluded) override;
    bool WriteHeader(int markers, OzmTime start, int frames, double rate, double scale) override;
    bool WriteMarkerNames(const std::vector<OzmString>& names) override;
    bool WriteFrame(const OzmVector4* points, int count, OzmTime time, int frame) override;

private:
    int mMarkers = 0;
};
