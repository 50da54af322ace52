/*
 * Tests membership and computes overlap and union for spans that run forwards or backwards.
 */
#include "base/time_span.h"

#include <algorithm>

bool OzmTimeSpan::IsInside(const OzmTime& time) const
{
    // For a span from 10 to 4, time 4 is inside and 10 is not; a span with equal ends contains
    // nothing.
    const OzmTime& lo = std::min(mStart, mStop);
    const OzmTime& hi = std::max(mStart, mStop);
    return lo <= time && time < hi;
}

OzmTimeSpan OzmTimeSpan::Intersect(const OzmTimeSpan& other) const
{
    if (GetDirection() != other.GetDirection()) return OzmTimeSpan();
    if (GetDirection() == 1)
    {
        OzmTime start = std::max(mStart, other.mStart);
        OzmTime stop = std::min(mStop, other.mStop);
        // Spans that only touch, 0 to 5 and 5 to 9, give the empty span 5 to 5, not (0, 0).
        return start <= stop ? OzmTimeSpan(start, stop) : OzmTimeSpan();
    }
    OzmTime start = std::min(mStart, other.mStart);
    OzmTime stop = std::max(mStop, other.mStop);
    return start >= stop ? OzmTimeSpan(start, stop) : OzmTimeSpan();
}

void OzmTimeSpan::UnionAssignment(const OzmTimeSpan& other, int direction)
{
    if (direction == 1)
    {
        mStart = std::min(mStart, other.mStart);
        mStop = std::max(mStop, other.mStop);
    }
    else
    {
        mStart = std::max(mStart, other.mStart);
        mStop = std::min(mStop, other.mStop);
    }
}
