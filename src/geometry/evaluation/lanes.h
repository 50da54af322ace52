#pragma once
// Two doubles side by side, for sums that run on pairs of values: each lane
// takes the scalar operations in the scalar order, so the results are the
// scalar code's bit for bit.

#include <cstring>

typedef double OzmLanes __attribute__((vector_size(16)));

inline OzmLanes OzmLoadLanes(const double* at)
{
    OzmLanes lanes;
    std::memcpy(&lanes, at, sizeof(lanes));
    return lanes;
}

inline void OzmStoreLanes(double* at, OzmLanes lanes)
{
    std::memcpy(at, &lanes, sizeof(lanes));
}
