// The shares of a block of grid points must be the scalar arithmetic's bits
// on every path: the wide one with the fused quotients, the wide one with
// divisions and the plain one, for any pair count, with and without
// factors, near the bounds the fused path is promised, for divisors whose
// mantissas are all ones and for a grid point all of whose weight is one
// neighbour's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "geometry/evaluation/grid_shares.h"

namespace {

uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Block
{
    std::vector<double> mU[4];
    double mV[16];
    double mFactors[16];
    bool mWithFactors = true;
    int mPairs = 1;

    OzmShareBlock Get() const
    {
        return OzmShareBlock{
            {mU[0].data(), mU[1].data(), mU[2].data(), mU[3].data()}, mV, mWithFactors ? mFactors : nullptr, mPairs};
    }
};

}  // namespace

TEST(GridSharesTest, EveryPathGivesTheScalarQuotients)
{
    enum EValues
    {
        eUnit,       // bases in [0, 1] with zeros, factors about 1
        eBounds,     // magnitudes from 2^-300 to 2^30: weights down to 2^-890
        eAllOnes,    // mantissas of all ones and powers of two
        eOneWeight,  // one neighbour holds the whole weight
        eZeroPoint,  // a grid point without weight among others
    };
    struct Case
    {
        const char* name;
        EValues values;
        int pairs;
        bool factors;
    };
    const Case cases[] = {
        {"unit, full block", eUnit, kOzmShareMostPairs, true},
        {"unit, odd pairs", eUnit, 3, false},
        {"unit, one pair", eUnit, 1, true},
        {"near the bounds", eBounds, 7, true},
        {"mantissas of all ones", eAllOnes, 16, true},
        {"one weight", eOneWeight, 5, false},
        {"a point without weight", eZeroPoint, 4, true},
    };
    std::mt19937_64 random(54);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto magnitude = [&](EValues values) {
        switch (values)
        {
        case eBounds:
            return std::ldexp(1.0 + unit(random), int(random() % 331) - 300);
        case eAllOnes:
            return random() % 2 ? std::ldexp(std::nextafter(2.0, 0.0), int(random() % 9) - 4)
                                : std::ldexp(1.0, int(random() % 9) - 4);
        default:
            return random() % 5 == 0 ? 0.0 : unit(random);
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 500; ++round)
        {
            Block block;
            block.mPairs = c.pairs;
            block.mWithFactors = c.factors;
            const int points = 2 * c.pairs;
            for (std::vector<double>& u : block.mU)
            {
                u.assign(size_t(points) + 4, 0.0);
                for (int i = 0; i < points; ++i) u[size_t(i)] = magnitude(c.values);
            }
            for (int k = 0; k < 16; ++k)
            {
                block.mV[k] = magnitude(c.values);
                block.mFactors[k] =
                    c.values == eUnit || c.values == eZeroPoint ? 0.5 + unit(random) : magnitude(c.values);
            }
            if (c.values == eOneWeight)
            {
                // Only U offset 1 and V offset 2 are not zero: neighbour 9.
                for (int k = 0; k < 16; ++k)
                    if (k / 4 != 2) block.mV[k] = 0.0;
                for (int i = 0; i < 4; ++i)
                    if (i != 1) std::fill(block.mU[i].begin(), block.mU[i].end(), 0.0);
            }
            if (c.values == eZeroPoint)
                for (std::vector<double>& u : block.mU) u[size_t(points) - 2] = 0.0;

            std::vector<OzmLanes> fused(size_t(16 * c.pairs)), divided = fused, plain = fused;
            std::vector<OzmLanes> fusedSums(size_t(c.pairs)), dividedSums = fusedSums, plainSums = fusedSums;
            OzmComputeShares(block.Get(), fused.data(), fusedSums.data(), true);
            OzmComputeShares(block.Get(), divided.data(), dividedSums.data(), false);
            OzmComputeSharesPlain(block.Get(), plain.data(), plainSums.data());
            for (int i = 0; i < points; ++i)
            {
                const int q = i / 2, lane = i % 2;
                double weights[16];
                double sum = 0.0;
                for (int k = 0; k < 16; ++k)
                {
                    weights[k] = block.mU[k % 4][size_t(i)] * block.mV[k];
                    if (c.factors) weights[k] *= block.mFactors[k];
                    sum += weights[k];
                }
                for (const auto* sums : {&fusedSums, &dividedSums, &plainSums})
                    ASSERT_EQ(Bits((*sums)[size_t(q)][lane]), Bits(sum)) << "point " << i;
                if (sum == 0.0) continue;
                for (int k = 0; k < 16; ++k)
                {
                    const uint64_t expected = Bits(weights[k] / sum);
                    ASSERT_EQ(Bits(fused[size_t(16 * q + k)][lane]), expected) << "point " << i << " neighbour " << k;
                    ASSERT_EQ(Bits(divided[size_t(16 * q + k)][lane]), expected) << "point " << i << " neighbour " << k;
                    ASSERT_EQ(Bits(plain[size_t(16 * q + k)][lane]), expected) << "point " << i << " neighbour " << k;
                }
                if (c.values == eOneWeight)
                {
                    EXPECT_EQ(fused[size_t(16 * q + 9)][lane], 1.0);
                }
            }
        }
    }
}
