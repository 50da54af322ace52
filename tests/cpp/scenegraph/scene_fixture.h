#pragma once
// A manager for the scene-graph tests, destroyed with everything it owns.

#include <gtest/gtest.h>

#include "objects/manager.h"

struct SceneFixture : ::testing::Test
{
    SceneFixture() : mManager(OzmManager::Create()) {}
    ~SceneFixture() override { mManager->Destroy(); }
    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    OzmManager* mManager;
};
