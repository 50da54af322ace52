#pragma once
// OzmMarkerFile: what a file of optical-marker trajectories (AOA and MCD,
// TRC, C3D) offers the shared marker reader and writer. A point is
// (x, y, z, w): a position and the occlusion flag w (1 occluded, 0 seen).
// Frames are appended to one flat array of points; a frame may hold fewer
// points than the file has markers, and a TRC frame more.

#include <vector>

#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/vector4.h"
#include "fileio/read/read_report.h"

class OzmIOSettings;
class OzmManager;

class OzmMarkerFile
{
public:
    virtual ~OzmMarkerFile() = default;

    // Readers pass "r" ("rb" for C3D), writers "w" ("wb"). A file opened
    // for writing is written beside path and takes its place at Commit;
    // Close drops it, leaving path as it was.
    virtual bool Open(const char* path, const char* mode) = 0;
    virtual bool Close() = 0;
    virtual bool Commit() = 0;
    // Why opening, writing or committing a written file failed: its path
    // and the system's reason; the reason alone; empty when unknown.
    virtual OzmString DescribeFailure() const = 0;
    virtual OzmString GetFailureReason() const = 0;
    // From the start of the file. scale turns file positions into scene
    // units. Counts the file cannot hold make it false.
    virtual bool ReadHeader(int& markers, OzmTime& start, int& frames, double& rate, double& scale) = 0;
    // names holds one empty string per marker.
    virtual bool ReadMarkerNames(std::vector<OzmString>& names, bool actorPrefix) = 0;
    // Appends the next frame's points; the file may advance time and
    // counter or set them from the file.
    virtual bool ReadFrame(std::vector<OzmVector4>& points, int markers, OzmTime& time, int& counter, OzmTime period,
                           bool exactZeroAsOccluded) = 0;
    virtual bool ReadEnd() { return true; }
    // scale is 1, or -1 for real (float) data where the format has both.
    virtual bool WriteHeader(int markers, OzmTime start, int frames, double rate, double scale) = 0;
    virtual bool WriteMarkerNames(const std::vector<OzmString>& names) = 0;
    // Frame numbers count from 1.
    virtual bool WriteFrame(const OzmVector4* points, int count, OzmTime time, int frame) = 0;
    virtual bool WriteEnd() { return true; }

    // Where reading is, for the status of a failed read; nothing here.
    virtual void TellPlace(OzmReadStop&) const {}
    // Where what reading meets goes, as notices (the status stays the
    // reader's); null stops it. Not owned. Nothing here: a file without
    // messages needs none.
    virtual void SetNotices(OzmReadReport*) {}

    void SetIOSettings(OzmIOSettings* settings) { mSettings = settings; }
    OzmIOSettings* GetIOSettings() const { return mSettings; }
    // Where notes on what was written go (the user notification).
    void SetManager(OzmManager* manager) { mManager = manager; }

protected:
    OzmIOSettings* mSettings = nullptr;
    OzmManager* mManager = nullptr;
};
