// The order of a scene's "Connections": control-set plugs first, then
// characters, then every other member in source order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/control_set_plug.h"
#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/status.h"

using namespace v7_record_test;

namespace {
std::string WriteConnections(World& world, bool characters)
{
    return WriteFile(Form::eAscii, 7700, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        writer.GetOptions().mCharacter = characters;
        writer.Begin(world.scene);
        // Only connections between written objects are written.
        writer.WriteObjects(world.scene);
        writer.WriteConnections(world.scene);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
}

// The positions of the connection comments, in the order given; npos for
// one that is missing.
std::vector<size_t> Positions(const std::string& text, std::initializer_list<const char*> comments)
{
    std::vector<size_t> positions;
    for (const char* comment : comments) positions.push_back(text.find(comment));
    return positions;
}

// Members in source order: the root node, Early, Hero and its input,
// Plug and its input.
TEST(V7ConnectionOrder, PlugsThenCharactersComeFirstInASceneWithTheCharacterOption)
{
    World world;
    world.Node("Early");
    OzmCharacter* hero = OzmCharacter::Create(world.scene, "Hero");
    hero->ConnectSrcObject(world.Node("HeroInput"));
    OzmControlSetPlug* plug = OzmControlSetPlug::Create(world.scene, "Plug");
    plug->ConnectSrcObject(world.Node("PlugInput"));
    const auto comments = {";Model::PlugInput, ControlSetPlug::Plug", ";Model::HeroInput, Constraint::Hero",
                           ";Model::Early, Model::RootNode"};

    const std::vector<size_t> first = Positions(WriteConnections(world, true), comments);
    ASSERT_EQ(std::count(first.begin(), first.end(), std::string::npos), 0);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));

    // Without the option the character and the plug have no records, so
    // neither have their connections.
    const std::vector<size_t> plain = Positions(WriteConnections(world, false), comments);
    EXPECT_EQ(plain[0], std::string::npos);
    EXPECT_EQ(plain[1], std::string::npos);
    EXPECT_NE(plain[2], std::string::npos);
}

}  // namespace
