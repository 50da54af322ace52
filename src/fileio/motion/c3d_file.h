#pragma once
// OzmC3dFile: the C3D marker file over the block layer. Reading maps the
// header, the POINT group's parameters (labels, units, screen axes,
// prefixes) and the point records onto marker names and scene positions
// (centimetres); writing produces DEC files of integer or float points in
// millimetres with "+X"/"+Z" screen axes.

#include <string>
#include <vector>

#include "fileio/motion/c3d_blocks.h"
#include "fileio/motion/marker_file.h"

class OzmC3dFile : public OzmC3dBlockFile, public OzmMarkerFile
{
public:
    bool Open(const char* path, const char* mode) override { return OpenStream(path, mode); }
    bool Close() override { return CloseStream(); }
    bool Commit() override { return CommitStream(); }
    OzmString DescribeFailure() const override { return mFile.DescribeFailure(); }
    OzmString GetFailureReason() const override { return mFile.GetFailureReason(); }
    // The byte reached.
    void TellPlace(OzmReadStop& stop) const override;
    bool ReadHeader(int& markers, OzmTime& start, int& frames, double& rate, double& scale) override;
    bool ReadMarkerNames(std::vector<OzmString>& names, bool actorPrefix) override;
    bool ReadFrame(std::vector<OzmVector4>& points, int markers, OzmTime& time, int& counter, OzmTime period,
                   bool exactZeroAsOccluded) override;
    bool WriteHeader(int markers, OzmTime start, int frames, double rate, double scale) override;
    bool WriteMarkerNames(const std::vector<OzmString>& names) override;
    bool WriteFrame(const OzmVector4* points, int count, OzmTime time, int frame) override;
    bool WriteEnd() override;

    // The "TIMECODES" parameter's first four integers as hours, minutes,
    // seconds and frames; false when the file has none of that form. The
    // read position comes back to where it was.
    bool ReadTimeCode(OzmTime& time);

    // The first frame of start at rate, halves rounded up.
    static OzmInt64 FirstFrame(OzmTime start, double rate);

    int GetPointGroup() const { return mPointGroup; }
    double GetUnitFactor() const { return mUnit; }
    const int* GetAxisMap() const { return mAxisMap; }

private:
    int mPointGroup = 1;
    bool mUsesPrefixes = false;
    double mUnit = 0.1;
    int mAxisMap[3] = {1, 3, 2};
    // Writing: the names (for notes on points that do not fit).
    std::vector<std::string> mNames;
    std::vector<bool> mNoted;
};
