/*
 * Sets up a scene holding one stack, "take", with a single layer, and gives derived tests short
 * ways to add nodes, set properties, key curves and read global transforms. The constructor
 * creates the scene before anything else because the builders create their objects in it. The free
 * ExpectNear overloads compare component by component within a tolerance.
 */
#pragma once
// A scene with one animation stack for the scene-conversion tests, and the
// small builders and comparisons they share.

#include <gtest/gtest.h>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/property_value.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

struct ConversionFixture : SceneFixture
{
    ConversionFixture() : mScene(OzmScene::Create(mManager, "scene"))
    {
        mStack = AddStack("take");
        mLayer = mStack->GetLayer(0);
    }

    // The layer has to be added as a member here, since the constructor fetches it back with
    // GetLayer(0).
    OzmAnimStack* AddStack(const char* name)
    {
        OzmAnimStack* stack = OzmAnimStack::Create(mScene, name);
        OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, "base");
        stack->AddMember(layer);
        return stack;
    }

    // Without a parent the node goes under the scene root.
    OzmNode* AddNode(const char* name, OzmNode* parent = nullptr)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // The type constant tells Set how to read the pointer, so it must match the type of v.
    static void Put(OzmProperty& property, OzmDouble3 v) { property.Set(&v, eOzmDouble3); }
    static void Put(OzmProperty& property, double v) { property.Set(&v, eOzmDouble); }

    // A curve with one key per second, each with user tangents of slope.
    static OzmAnimCurve* Keyed(OzmAnimCurveNode* curveNode, int channel, std::initializer_list<double> values,
                               float slope = 0.5f)
    {
        OzmAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), channel);
        int second = 0;
        for (double v : values)
        {
            // Key i lies at i seconds: values {1, 2, 3} give keys at 0, 1 and 2 seconds. KeyAdd
            // makes the key and returns the index that KeySet then fills.
            const OzmTime time(second++ * OzmTime::kTicksPerSecond);
            const int i = curve->KeyAdd(time);
            curve->KeySet(i, time, float(v), OzmAnimCurveDef::eInterpolationCubic, OzmAnimCurveDef::eTangentUser, slope,
                          slope);
        }
        return curve;
    }

    // Takes the same arguments as Global below and keeps just the translation; change both
    // together, or positions and matrices will no longer agree.
    static OzmVector4 GlobalPosition(OzmNode* node)
    {
        return node->EvaluateGlobalTransform(OZMSDK_TIME_INFINITE, OzmNode::eSourcePivot, false, true).GetT();
    }

    static OzmAMatrix Global(OzmNode* node)
    {
        return node->EvaluateGlobalTransform(OZMSDK_TIME_INFINITE, OzmNode::eSourcePivot, false, true);
    }

    OzmGlobalSettings& Settings() { return *mScene->GetGlobalSettings(); }

    OzmScene* mScene;
    OzmAnimStack* mStack;
    OzmAnimLayer* mLayer;
};

// Compares x, y and z and ignores w, so an expected point can be written with three components.
inline void ExpectNear(const OzmVector4& actual, const OzmVector4& expected, double tolerance = 1e-9)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

inline void ExpectNear(const OzmDouble3& actual, const OzmDouble3& expected, double tolerance = 1e-9)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// The message names row and column, because a failure inside the loops would otherwise not tell
// which element differs.
inline void ExpectNear(const OzmDouble4x4& actual, const OzmDouble4x4& expected, double tolerance = 1e-9)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "[" << r << "][" << c << "]";
}
