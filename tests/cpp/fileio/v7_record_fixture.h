// Helpers of the version-7 record tests: both text forms, a scene in a
// manager of its own, and a file written through the codec into memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace v7_record_test {
using ozmio_test::MemoryStream;

enum class Form
{
    eBinary,
    eAscii
};

inline std::string FormName(const ::testing::TestParamInfo<Form>& info)
{
    return info.param == Form::eBinary ? "Binary" : "Ascii";
}

// A scene in a manager of its own, destroyed with everything in it; or a
// further scene in the manager of another world (a file's classes are known
// by type and sub-type only in the first manager alive).
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")), owner(true) {}
    explicit World(World& other) : manager(other.manager), scene(OzmScene::Create(manager, "Read")), owner(false) {}
    ~World()
    {
        if (owner) manager->Destroy();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmNode* Node(const char* name)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    OzmManager* manager;
    OzmScene* scene;
    bool owner;
};

// Files up to version 7400 have 32-bit record headers.
inline OzmIO::BinaryType HeaderWidth(int version)
{
    return version <= 7400 ? OzmIO::BinaryNormal : OzmIO::BinaryLarge;
}

inline std::string WriteFile(Form form, int version, const std::function<void(OzmIO&)>& body)
{
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(HeaderWidth(version), status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = version;
        if (!io.CreateProjectOnStream(&stream, nullptr, nullptr, form == Form::eBinary, false, &info))
        {
            ADD_FAILURE() << status.GetErrorString();
            return std::string();
        }
        body(io);
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}
}  // namespace v7_record_test
