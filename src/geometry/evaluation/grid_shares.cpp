/*
 * Computes each grid point's 16 weights, their sum and the weights divided by it, with a plain
 * two-lane loop or a 256-bit one. OzmComputeShares takes the wide loop whenever the processor has
 * both AVX and FMA; its fused argument only decides whether that loop divides or multiplies by a
 * corrected reciprocal. Both loops multiply and add in the same neighbour order.
 */
#include "geometry/evaluation/grid_shares.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define OZM_FUSED_SHARES 1
#endif

void OzmComputeSharesPlain(const OzmShareBlock& block, OzmLanes* shares, OzmLanes* sums)
{
    const int pairs = block.mPairs;
    // Neighbour by neighbour, so that every sum takes its weights in order.
    for (int q = 0; q < pairs; ++q) sums[q] = OzmLanes{0.0, 0.0};
    for (int k = 0; k < 16; ++k)
    {
        // Neighbour 6 takes U offset 2 and V offset 1: mU has four arrays, while mV has an entry
        // for each of the 16 neighbours.
        const double* u = block.mU[k % 4];
        const double v = block.mV[k];
        for (int q = 0; q < pairs; ++q)
        {
            OzmLanes weight = OzmLoadLanes(u + 2 * q) * v;
            if (block.mFactors) weight *= block.mFactors[k];
            shares[16 * q + k] = weight;
            sums[q] += weight;
        }
    }
    for (int q = 0; q < pairs; ++q)
        for (int k = 0; k < 16; ++k) shares[16 * q + k] /= sums[q];
}

#ifdef OZM_FUSED_SHARES
namespace {

// The low pair of share to first, the high one to second when there is one.
__attribute__((target("avx,fma"))) inline void StoreTwo(double* first, double* second, __m256d share)
{
    _mm_storeu_pd(first, _mm256_castpd256_pd128(share));
    if (second) _mm_storeu_pd(second, _mm256_extractf128_pd(share, 1));
}

// Four grid points (two pairs) per 256-bit register.
__attribute__((target("avx,fma"))) void ComputeSharesWide(const OzmShareBlock& block, OzmLanes* shares, OzmLanes* sums,
                                                          bool fused)
{
    const int pairs = block.mPairs;
    double* out = reinterpret_cast<double*>(shares);
    double* sumOut = reinterpret_cast<double*>(sums);
    for (int q = 0; q < pairs; q += 2)
    {
        // With 3 pairs the last round has q = 2 and loads doubles 4 to 7 although the block's own
        // end at 5, hence the readable room past the last; the upper half is computed but not
        // stored.
        const bool both = q + 1 < pairs;
        __m256d weight[16];
        __m256d sum = _mm256_setzero_pd();
        for (int k = 0; k < 16; ++k)
        {
            weight[k] = _mm256_mul_pd(_mm256_loadu_pd(block.mU[k % 4] + 2 * q), _mm256_set1_pd(block.mV[k]));
            if (block.mFactors) weight[k] = _mm256_mul_pd(weight[k], _mm256_set1_pd(block.mFactors[k]));
            sum = _mm256_add_pd(sum, weight[k]);
        }
        // Entry 16 q + k of shares begins at double 32 q + 2 k, so the next pair's shares lie 32
        // doubles on.
        double* first = out + 32 * q;
        double* second = both ? first + 32 : nullptr;
        if (fused)
        {
            const __m256d reciprocal = _mm256_div_pd(_mm256_set1_pd(1.0), sum);
            for (int k = 0; k < 16; ++k)
            {
                const __m256d product = _mm256_mul_pd(weight[k], reciprocal);
                // The fused step rounds weight - product x sum only once, which keeps the small
                // error of product; the next step adds that error, times the reciprocal, back.
                const __m256d remainder = _mm256_fnmadd_pd(product, sum, weight[k]);
                StoreTwo(first + 2 * k, second ? second + 2 * k : nullptr,
                         _mm256_fmadd_pd(remainder, reciprocal, product));
            }
        }
        else
        {
            for (int k = 0; k < 16; ++k)
                StoreTwo(first + 2 * k, second ? second + 2 * k : nullptr, _mm256_div_pd(weight[k], sum));
        }
        StoreTwo(sumOut + 2 * q, both ? sumOut + 2 * q + 2 : nullptr, sum);
    }
}

}  // namespace
#endif

bool OzmFusedShares()
{
#ifdef OZM_FUSED_SHARES
    // Set only where the system keeps the 256-bit registers.
    static const bool fused = __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
    // The answer is found once, on the first call, and kept.
    return fused;
#else
    return false;
#endif
}

void OzmComputeShares(const OzmShareBlock& block, OzmLanes* shares, OzmLanes* sums, bool fused)
{
#ifdef OZM_FUSED_SHARES
    if (OzmFusedShares())
    {
        ComputeSharesWide(block, shares, sums, fused);
        return;
    }
#endif
    (void)fused;
    OzmComputeSharesPlain(block, shares, sums);
}
