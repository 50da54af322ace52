#pragma once
// The Acclaim AMC motion file: a few header keywords, then per frame a line
// with the frame number and one line per bone with its dof values in the
// order of the bone's dof list. The skeleton comes from an ASF file.

#include <string>
#include <vector>

#include "fileio/motion/asf_skeleton.h"

class OzmMotionFrameRate;

// The AMC file: "AMC", separators " \t,()\r\n", comments "#".
class OzmAmcFile : public OzmMotionTextFile
{
public:
    OzmAmcFile();

    // The option step of the reader: the rate, the frame range and the
    // frame count into the import Motion_Base options of the file's IO
    // settings (rate through the record). False for a file that is not an
    // AMC motion.
    bool ScanHeader(OzmMotionFrameRate& rate);
    // Every frame (up to the frame-count option) as keys held by the
    // skeleton's bones; a bone whose first channel got fewer than two keys
    // keeps none. False on an error, with no keys held.
    bool ReadMotion(OzmAsfSkeleton& skeleton, const OzmMotionFrameRate& rate, bool baseTInOffset,
                    bool baseRInPreRotation);
    // What the last ReadMotion met: its frames, and the first bone line
    // holding fewer values than the bone has dofs (line 0: none), which a
    // file cut short ends with; the missing values read as 0.
    struct ShortLine
    {
        int mLine = 0;
        std::string mBone;
        int mValues = 0;
        int mDofs = 0;
    };
    int GetFramesRead() const { return mFramesRead; }
    const ShortLine& GetFirstShortLine() const { return mShortLine; }

    // The key of one frame's values (in dof order) for bone at time.
    static void AddFrameKeys(OzmAsfBone& bone, const double* values, OzmTime time, double translationScale,
                             double angleScale, bool baseTInOffset, bool baseRInPreRotation);

    // ---- Writing (bodies in asf_amc_writers.cpp) ------------------------------

    // The header keywords: the rate and the frame range when asked.
    bool WriteHeader(double rate, bool rateUsed, bool frameRange, int first, int count);
    // The line of one bone at time (nothing for a bone without dofs), its
    // values from its node's evaluated transform; scale is what the bone's
    // node inherits and becomes what its children inherit. global takes the
    // root's global transform.
    bool WriteBoneValues(const OzmAsfBone& bone, double lengthUnit, OzmTime time, bool global,
                         const OzmVector4& inherited, OzmVector4& scale, std::string& line);

private:
    // The line begins with an integer (not consumed).
    bool AtNumber() const;
    // Skips to the next line that begins with a number; false at the end.
    bool SkipFrameLines();
    bool ReadFrame(OzmAsfSkeleton& skeleton, OzmTime time, bool baseTInOffset, bool baseRInPreRotation);
    // The bone of the name at the cursor's line: the one named there in the
    // frame before, at the same place, when the names agree (frames mostly
    // list their bones in one order); else the skeleton's look-up.
    OzmAsfBone* FindFrameBone(const OzmAsfSkeleton& skeleton, const char* name, size_t place);
    // ":FORMAT": false for a missing word or FIRSTFRAME-INDEXED.
    bool CheckFormat();

    int mFramesRead = 0;
    ShortLine mShortLine;
    // The bones the last frame named, in its order (of one ReadMotion).
    std::vector<OzmAsfBone*> mFrameBones;
};
