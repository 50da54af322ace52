/*
 * Builds animation curves and three-channel curve nodes in one scene, so a test can state its keys
 * as pairs of seconds and value. Curve sends each pair through AddKey, Node hooks finished curves
 * to channels, and Times reads the key times back in seconds for comparison.
 */
#pragma once
// Curves in a scene for the curve filter tests.

#include <initializer_list>
#include <utility>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/scene.h"

struct CurveFilterFixture : SceneFixture
{
    CurveFilterFixture() : mScene(OzmScene::Create(mManager, "s")) {}

    static OzmTime Seconds(double s)
    {
        OzmTime t;
        t.SetSecondDouble(s);
        return t;
    }

    // Keys at the given seconds with the given values and interpolation.
    OzmAnimCurve* Curve(std::initializer_list<std::pair<double, float>> keys,
                        OzmAnimCurveDef::EInterpolationType interpolation = OzmAnimCurveDef::eInterpolationLinear,
                        OzmAnimCurveDef::ETangentMode tangent = OzmAnimCurveDef::eTangentAuto)
    {
        OzmAnimCurve* curve = OzmAnimCurve::Create(mScene, "");
        for (const auto& [seconds, value] : keys) AddKey(curve, Seconds(seconds), value, interpolation, tangent);
        return curve;
    }

    static void AddKey(OzmAnimCurve* curve, OzmTime time, float value,
                       OzmAnimCurveDef::EInterpolationType interpolation = OzmAnimCurveDef::eInterpolationLinear,
                       OzmAnimCurveDef::ETangentMode tangent = OzmAnimCurveDef::eTangentAuto)
    {
        // KeyAdd gives the index at which the key landed in time order, so keys may come out of
        // order. Adding 0.5 s to a curve keyed at 0 and 1 s yields index 1 and moves the old last
        // key to 2.
        int i = curve->KeyAdd(time);
        curve->KeySet(i, time, value, interpolation, tangent);
    }

    static std::vector<double> Times(OzmAnimCurve* curve)
    {
        std::vector<double> times;
        for (int i = 0; i < curve->KeyGetCount(); ++i) times.push_back(curve->KeyGetTime(i).GetSecondDouble());
        return times;
    }

    // A curve node with channels X, Y, Z, each driven by the given curve
    // (null for none).
    OzmAnimCurveNode* Node(const char* name, OzmAnimCurve* x, OzmAnimCurve* y, OzmAnimCurve* z)
    {
        // The order of the AddChannel calls fixes the indices used below: X is 0, Y is 1, Z is 2.
        // A channel given no curve keeps its default of 1, 2 or 3.
        OzmAnimCurveNode* node = OzmAnimCurveNode::Create(mScene, name);
        node->AddChannel("X", 1.0);
        node->AddChannel("Y", 2.0);
        node->AddChannel("Z", 3.0);
        OzmAnimCurve* curves[3] = {x, y, z};
        for (int c = 0; c < 3; ++c)
        {
            if (curves[c]) node->ConnectToChannel(curves[c], c);
        }
        return node;
    }

    OzmScene* mScene;
};
