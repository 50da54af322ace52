// The version-7 writer's pivot and limit properties of nodes that answer a
// write by changing more: the file holds the pivot data, and the export
// gives back every property as it was before it, also those a handler
// changed while the record was made.

#include <gtest/gtest.h>

#include <string>

#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "objects/emitter.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmManager* manager;
    OzmScene* scene;
};

bool Save(World& world, const std::string& path)
{
    OzmStatus status;
    OzmWriterOzm7 writer(*world.manager, nullptr, 0, 0, status);
    if (!writer.FileCreate(path.c_str())) return false;
    const bool written = writer.Write(world.scene);
    return writer.FileClose() && written;
}

bool Load(World& world, const std::string& path)
{
    OzmStatus status;
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    if (!reader.FileOpen(path.c_str())) return false;
    const bool read = reader.Read(world.scene);
    reader.FileClose();
    return read;
}

void SetTriple(OzmProperty& property, double x, double y, double z)
{
    const OzmDouble3 v(x, y, z);
    property.Set(&v, eOzmDouble3);
}

OzmVector4 Triple(const OzmPropertyDouble3& property)
{
    return OzmVector4(property.Get());
}

// Sets "ScalingMin" when "RotationPivot" changes: the writer's own write
// of "RotationPivot" sets a property the sync has not come to yet.
class ScalingMinSetter : public OzmEventHandler
{
public:
    explicit ScalingMinSetter(OzmNode* node) : mNode(node) {}
    int GetHandlerEventType() const override { return OzmObjectPropertyChanged::StaticTypeId(); }
    void FunctionCall(const OzmEventBase& event) override
    {
        if (static_cast<const OzmObjectPropertyChanged&>(event).mProperty == mNode->RotationPivot)
            SetTriple(mNode->ScalingMin, 7, 7, 7);
    }

private:
    OzmNode* mNode;
};

TEST(V7PivotProperties, AnExportGivesBackWhatAHandlerChangedWhileTheRecordWasMade)
{
    TempFolder folder;
    const std::string path = folder / "handled.ozm";
    World world;
    OzmNode* node = OzmNode::Create(world.scene, "node");
    world.scene->GetRootNode()->AddChild(node);
    node->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(1, 2, 3, 1));
    node->AttachHandler(new ScalingMinSetter(node));
    ASSERT_TRUE(Save(world, path));
    EXPECT_EQ(Triple(node->RotationPivot), OzmVector4(0, 0, 0));
    EXPECT_EQ(Triple(node->ScalingMin), OzmVector4(0, 0, 0));
    EXPECT_FALSE(node->RotationPivot.Modified());
    EXPECT_FALSE(node->ScalingMin.Modified());

    World loaded;
    ASSERT_TRUE(Load(loaded, path));
    OzmNode* read = loaded.scene->GetRootNode()->FindChild("node");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Triple(read->RotationPivot), OzmVector4(1, 2, 3));
    EXPECT_EQ(read->GetRotationPivot(OzmNode::eSourcePivot), OzmVector4(1, 2, 3));
    // The sync wrote the scaling limits' minimum over the handler's value.
    EXPECT_EQ(Triple(read->ScalingMin), OzmVector4(0, 0, 0));
}
}  // namespace
