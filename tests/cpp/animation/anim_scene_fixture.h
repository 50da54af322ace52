#pragma once
// A scene in a manager of its own, with builders of stacks and layers.

#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/scene.h"

struct AnimSceneFixture : SceneFixture
{
    AnimSceneFixture() : mScene(OzmScene::Create(mManager, "scene")) {}

    OzmAnimStack* AddStack(const char* name)
    {
        OzmAnimStack* stack = OzmAnimStack::Create(mScene, name);
        mScene->ConnectSrcObject(stack);
        return stack;
    }

    OzmAnimLayer* AddLayer(OzmAnimStack* stack, const char* name)
    {
        OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, name);
        stack->AddMember(layer);
        return layer;
    }

    OzmScene* mScene;
};
