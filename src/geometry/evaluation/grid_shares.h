#pragma once
// The shares of a block of grid points in their neighbourhoods' weights:
// per grid point the 16 weight magnitudes (U basis x V basis, then times
// the neighbour's factor), their sum taken in neighbour order from 0, and
// each weight divided by the sum, every operation as the scalar code does
// it, so the results are its bits. Grid points go in pairs, one per lane.
//
// Divisions are slow and overlap little. Where the processor has a fused
// multiply-add, one reciprocal per grid point and two fused corrections per
// share give the same bits: the product by the correctly rounded
// reciprocal is within an ulp of the quotient, its remainder is exact in a
// fused multiply-add, and the product corrected once by the remainder rounds
// to the quotient, while nothing comes near underflow or overflow. The
// caller vouches for that (every weight 0 or within [kOzmShareLeast, its
// sum], every sum within [kOzmShareLeast, kOzmShareMost]) by asking for
// the fused path; nothing checks it per value.

#include "geometry/evaluation/lanes.h"

constexpr double kOzmShareLeast = 0x1p-900;
constexpr double kOzmShareMost = 0x1p100;
constexpr int kOzmShareMostPairs = 16;

struct OzmShareBlock
{
    // Per U offset ku, the U basis magnitudes of the block's grid points in
    // order, readable 4 past the last.
    const double* mU[4];
    // Per neighbour k (V offset k / 4, U offset k % 4), the V basis
    // magnitude, and its factor magnitude or null for none.
    const double* mV;
    const double* mFactors;
    int mPairs;  // 1 to kOzmShareMostPairs
};

// Whether the processor has the fused path.
bool OzmFusedShares();

// shares[16 q + k]: grid points 2 q and 2 q + 1's share of neighbour k;
// sums[q] their sums. A sum that is 0 or not finite leaves its shares
// unspecified. fused asks for the fused path where there is one.
void OzmComputeShares(const OzmShareBlock& block, OzmLanes* shares, OzmLanes* sums, bool fused);
// The same by plain division on any processor (for comparison).
void OzmComputeSharesPlain(const OzmShareBlock& block, OzmLanes* shares, OzmLanes* sums);
