#pragma once
// Builders shared by the curve-node tests.

#include <gtest/gtest.h>

#include "animation/curve/vf_curve_pools.h"
#include "animation/legacy/vf_curve_node.h"
#include "vf_curve_fixture.h"

class VFCurveNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

// A leaf holding a curve with the given keys (linear).
inline VFCurveNode* MakeLeaf(const char* name, std::initializer_list<TimeValue> keys, int layerType = 0,
                             int layerId = 0)
{
    VFCurveNode* leaf = new VFCurveNode(name, name, nullptr, layerType, layerId);
    VFCurve* curve = VFCurveCreate();
    FillCurve(*curve, keys, kLinear);
    leaf->SetCurve(curve, true);
    return leaf;
}

// A leaf whose curve is constant at value.
inline VFCurveNode* MakeConstant(const char* name, OzmFloat value, int layerType = 0, int layerId = 0)
{
    return MakeLeaf(name, {{0.0, value}}, layerType, layerId);
}

// A rotation group of three leaves "X", "Y", "Z" keyed at the given times
// with one Euler triple each.
struct EulerKey
{
    double mSeconds;
    OzmFloat mX, mY, mZ;
};

inline VFCurveNode* MakeRotation(std::initializer_list<EulerKey> keys, OzmUInt32 flags = kLinear, int layerId = 0)
{
    VFCurveNode* node = new VFCurveNode("R", "R", VFCurveDataTypeLclRotation, VFCurveNode::eLayerRotation, layerId);
    const char* names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k)
    {
        VFCurveNode* leaf = new VFCurveNode(names[k], names[k], nullptr, 0, layerId);
        VFCurve* curve = VFCurveCreate();
        for (const EulerKey& key : keys)
        {
            OzmFloat v = k == 0 ? key.mX : k == 1 ? key.mY : key.mZ;
            curve->KeyAdd(Sec(key.mSeconds), MakeKey(key.mSeconds, v, flags));
        }
        leaf->SetCurve(curve, true);
        node->Add(leaf);
    }
    return node;
}
