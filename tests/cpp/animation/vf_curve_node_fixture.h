#pragma once
// Builders shared by the curve-node tests. Data types are only compared by
// identity, so the tests name them by the addresses of a few tokens through
// a lookup of their own (restored afterwards).

#include <cstring>

#include <gtest/gtest.h>

#include "animation/curve/vf_curve_pools.h"
#include "animation/legacy/vf_curve_node.h"
#include "vf_curve_fixture.h"

struct TestDataTypes
{
    static VFCurveDataType* Token(int i)
    {
        alignas(8) static char tokens[6][8];
        return reinterpret_cast<VFCurveDataType*>(tokens[i]);
    }
    static VFCurveDataType* Lookup(const char* name)
    {
        static const char* const names[6] = {"Number",      "Lcl Translation", "Lcl Rotation",
                                             "Lcl Scaling", "TimeWarp",        "Vector"};
        for (int i = 0; i < 6; ++i)
            if (std::strcmp(name, names[i]) == 0) return Token(i);
        return nullptr;
    }
    static VFCurveDataType* Number() { return Token(0); }
    static VFCurveDataType* LclRotation() { return Token(2); }
    static VFCurveDataType* TimeWarp() { return Token(4); }
};

class VFCurveNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFCurvePoolsInit();
        mSavedLookup = VFCurveNode::GetDataTypeLookup();
        VFCurveNode::SetDataTypeLookup(&TestDataTypes::Lookup);
    }
    void TearDown() override { VFCurveNode::SetDataTypeLookup(mSavedLookup); }

    VFCurveNode::DataTypeLookup mSavedLookup = nullptr;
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
    VFCurveNode* node = new VFCurveNode("R", "R", TestDataTypes::LclRotation(), VFCurveNode::eLayerRotation, layerId);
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
