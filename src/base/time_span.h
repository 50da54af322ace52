#pragma once
// OzmTimeSpan: a start and a stop time. A span whose stop lies before its
// start runs backwards.

#include "base/ozm_time.h"

class OzmTimeSpan
{
public:
    OzmTimeSpan() = default;
    OzmTimeSpan(const OzmTime& start, const OzmTime& stop) : mStart(start), mStop(stop) {}

    void Set(const OzmTime& start, const OzmTime& stop)
    {
        mStart = start;
        mStop = stop;
    }
    void SetStart(const OzmTime& start) { mStart = start; }
    void SetStop(const OzmTime& stop) { mStop = stop; }
    OzmTime GetStart() const { return mStart; }
    OzmTime GetStop() const { return mStop; }

    // |stop - start|, never negative.
    OzmTime GetDuration() const { return mStart < mStop ? mStop - mStart : mStart - mStop; }
    OzmTime GetSignedDuration() const { return mStop - mStart; }
    // -1 for a backward span, else 1 (an empty span too).
    int GetDirection() const { return mStop < mStart ? -1 : 1; }

    // The smaller end is inside, the larger one is not, in both directions.
    bool IsInside(const OzmTime& time) const;
    // The overlap of two spans running the same way; (0, 0) when they do not
    // overlap or run opposite ways.
    OzmTimeSpan Intersect(const OzmTimeSpan& other) const;
    // Direction 1: the forward union (earliest start, latest stop); any other
    // direction the backward one.
    void UnionAssignment(const OzmTimeSpan& other, int direction = 1);

    bool operator==(const OzmTimeSpan& other) const { return mStart == other.mStart && mStop == other.mStop; }
    bool operator!=(const OzmTimeSpan& other) const { return !(*this == other); }

private:
    OzmTime mStart;
    OzmTime mStop;
};
