#pragma once
// Readers unroll rotations as they read them. The reference is the unroll
// filter run over each frame's own rotation (every frame read alone, where
// nothing is unrolled): the keys read must be those, bit for bit, and at
// least one must differ from the frame's own value, or nothing was shown.

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/filter/anim_curve_filter_unroll.h"

// own: one curve per axis with each frame's own rotation, one key a frame;
// keyed: the reader's X, Y and Z curves.
inline void ExpectKeysUnrolledFrom(OzmAnimCurve* own[3], OzmAnimCurve* const keyed[3], int frames)
{
    std::vector<float> before[3];
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < frames; ++k) before[axis].push_back(own[axis]->KeyGetValue(k));
    OzmAnimCurveFilterUnroll unroll;
    ASSERT_TRUE(unroll.Apply(own, 3));

    bool turned = false;
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis)
    {
        ASSERT_NE(keyed[axis], nullptr) << kAxes[axis];
        ASSERT_EQ(keyed[axis]->KeyGetCount(), frames) << kAxes[axis];
        for (int k = 0; k < frames; ++k)
        {
            EXPECT_EQ(std::bit_cast<OzmUInt32>(keyed[axis]->KeyGetValue(k)),
                      std::bit_cast<OzmUInt32>(own[axis]->KeyGetValue(k)))
                << kAxes[axis] << " key " << k;
            turned = turned || keyed[axis]->KeyGetValue(k) != before[axis][size_t(k)];
        }
    }
    EXPECT_TRUE(turned);
}
