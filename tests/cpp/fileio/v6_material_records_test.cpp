// Version-6 material records: the legacy values as written, read by the
// test's own text parser, that they never outlive the write, and how older
// and unusual records read back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using namespace native_text;

// Holds one manager and one scene for a test. Destroying the manager is the only cleanup, and
// copying is deleted because two copies would destroy the same manager twice.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmSurfaceMaterial* Material(const char* name) const
    {
        // The cast relies on the criterion, which limits the search to objects of the surface
        // material class.
        return static_cast<OzmSurfaceMaterial*>(
            scene->FindSrcObject(OzmCriteria::ObjectType(OzmSurfaceMaterial::ClassId), name));
    }

    // Must stay declared before scene: members are initialised in declaration order, and creating
    // the scene already uses the manager.
    OzmManager* manager;
    OzmScene* scene;
};

// Returns true only if opening, writing and closing all succeed. The status belongs to the caller,
// who can still print the error after the writer is gone.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status)
{
    OzmWriterOzm6 writer(*world.manager, nullptr, mode, 3, status);
    const bool written = writer.FileCreate(path.c_str()) && writer.Write(world.scene);
    // FileClose stands first so that it runs even when the write failed; with the operands
    // swapped, the short circuit would skip it.
    return writer.FileClose() && written;
}

bool Load(World& world, const std::string& path, OzmStatus& status)
{
    OzmReaderOzm6 reader(*world.manager, nullptr, 0, status);
    const bool read = reader.FileOpen(path.c_str()) && reader.Read(world.scene);
    // The result of closing is dropped; success depends on opening and reading alone.
    reader.FileClose();
    return read;
}

// The numbers after name, type, label and flags of a "Property" record.
std::vector<double> LegacyValue(const Field& material, const std::string& name)
{
    // A missing table and a missing property both give an empty vector, so an empty result alone
    // does not tell which was absent.
    const Field* table = material.Find("Properties60");
    if (!table) return {};
    for (const Field* property : table->All("Property"))
    {
        if (property->values.empty() || property->values[0] != name) continue;
        std::vector<double> numbers;
        // Values 0 to 2 are the strings ahead of the numbers, so a colour yields three entries and
        // a scalar one.
        for (size_t i = 3; i < property->values.size(); ++i) numbers.push_back(std::atof(property->values[i].c_str()));
        return numbers;
    }
    return {};
}

const Field* MaterialRecord(const Text& text, const std::string& name)
{
    for (const Field* record : text.top.Find("Objects")->All("Material"))
        if (record->values[0] == "Material::" + name) return record;
    return nullptr;
}

// True as soon as one of the seven names is found, so a false result means that none of them is
// left on the object.
bool HasLegacyProperty(const OzmObject& object)
{
    for (const char* name : {"Emissive", "Ambient", "Diffuse", "Specular", "Shininess", "Opacity", "Reflectivity"})
        if (object.FindProperty(name).IsValid()) return true;
    return false;
}

void SetColor(OzmProperty& property, double r, double g, double b)
{
    // Set receives an untyped address plus a type tag, so the tag has to match the type of the
    // variable pointed to.
    const OzmDouble3 value(r, g, b);
    property.Set(&value, eOzmDouble3);
}

void SetValue(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // Guards the indexing below. A size mismatch leaves only this helper; the calling test records
    // the failure and carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST(V6MaterialRecords, LegacyValuesAsWrittenAndGoneAfterTheWrite)
{
    TempFolder folder;
    World world;
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(world.scene, "phong");
    SetColor(phong->Diffuse, 1.0, 0.5, 0.0);
    SetValue(phong->DiffuseFactor, 0.5);
    // Equal channels give the expected opacity without depending on how the three are combined: 1
    // - 0.3 * 1.0 = 0.7.
    SetColor(phong->TransparentColor, 0.3, 0.3, 0.3);
    SetValue(phong->TransparencyFactor, 1.0);
    OzmSurfaceLambert::Create(world.scene, "lambert");
    // A property of a legacy name the material had keeps its own value.
    OzmSurfaceLambert* owned = OzmSurfaceLambert::Create(world.scene, "owned");
    OzmProperty own = OzmProperty::Create(owned, OzmDoubleDT, "Opacity");
    const double mine = 0.125;
    own.Set(&mine, eOzmDouble);

    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "materials.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "materials.ozm"));
    const Field* written = MaterialRecord(text, "phong");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Find("Version")->values[0], "102");
    EXPECT_EQ(written->Find("ShadingModel")->values[0], "phong");
    // Colour times factor: 1.0, 0.5 and 0.0, each multiplied by 0.5.
    ExpectNear(LegacyValue(*written, "Diffuse"), {0.5, 0.25, 0.0});
    ExpectNear(LegacyValue(*written, "Opacity"), {0.7});
    const Field* lambert = MaterialRecord(text, "lambert");
    ASSERT_TRUE(lambert);
    for (const char* phongOnly : {"Specular", "Shininess", "Reflectivity"})
        EXPECT_TRUE(LegacyValue(*lambert, phongOnly).empty()) << phongOnly;
    // Shows that the lambert record does have a legacy table, so the empty results above mean
    // absent properties and not a missing table.
    EXPECT_FALSE(LegacyValue(*lambert, "Diffuse").empty());

    EXPECT_FALSE(HasLegacyProperty(*phong));
    EXPECT_FALSE(HasLegacyProperty(*world.Material("lambert")));
    double kept = 0.0;
    // Read back after the save: the writer must neither remove nor overwrite a property that was
    // there before it.
    ASSERT_TRUE(owned->FindProperty("Opacity").Get(&kept, eOzmDouble));
    EXPECT_EQ(kept, mine);
}

struct ReadCase
{
    const char* name;
    const char* subType;
    const char* version;
    const char* shadingModel;
    bool phong;
    // Expected TransparencyFactor after reading; not checked when model is set.
    double transparency;
    const char* model;  // the plain material's shading model; null when not plain
};

class V6MaterialRead : public ::testing::TestWithParam<ReadCase>
{};

// Records cut from a written file: the reader sees the sub-type, version and
// model of the case, with a legacy "Opacity" of 0.25 beside a factor of 0.1.
TEST_P(V6MaterialRead, OlderAndUnusualRecords)
{
    const ReadCase& c = GetParam();
    TempFolder folder;
    std::string text;
    {
        // The inner scope destroys the source world before the edited file is loaded, so only the
        // text carries over.
        World world;
        OzmSurfacePhong* phong = OzmSurfacePhong::Create(world.scene, "paint");
        SetColor(phong->TransparentColor, 1.0, 1.0, 1.0);
        // With a white transparent colour this writes a legacy opacity of 1 - 0.75 = 0.25.
        SetValue(phong->TransparencyFactor, 0.75);
        OzmStatus status;
        ASSERT_TRUE(Save(world, folder / "source.ozm", OzmWriterOzm6::eASCII, status));
        text = ReadBytes(folder / "source.ozm");
    }
    // Changes the first match only. The assertion returns from the lambda, not from the test, so
    // after a miss the text stays as it was and the later steps still run.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("Material: \"Material::paint\", \"\"", std::string("Material: \"Material::paint\", \"") + c.subType + "\"");
    replace("Version: 102", std::string("Version: ") + c.version);
    replace("ShadingModel: \"phong\"", std::string("ShadingModel: \"") + c.shadingModel + "\"");
    // The model is stored both as a record field and as a property; both are changed so that they
    // agree.
    replace("\"ShadingModel\", \"KString\", \"\", \"Phong\"",
            std::string("\"ShadingModel\", \"KString\", \"\", \"") + c.shadingModel + "\"");
    // Makes the two sources disagree, so the result shows which one was used: 0.75 comes from the
    // legacy opacity (1 - 0.25), 0.1 from the stored factor.
    replace("\"TransparencyFactor\", \"Number\", \"A\",0.75", "\"TransparencyFactor\", \"Number\", \"A\",0.1");
    WriteBytes(folder / "case.ozm", text);

    World world;
    OzmStatus status;
    ASSERT_TRUE(Load(world, folder / "case.ozm", status)) << status.GetErrorString();
    OzmSurfaceMaterial* material = world.Material("paint");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Is(OzmSurfacePhong::ClassId), c.phong);
    // A plain material is not a Lambert, so the test must return before the cast below.
    if (c.model)
    {
        EXPECT_FALSE(material->Is(OzmSurfaceLambert::ClassId));
        EXPECT_STREQ(material->ShadingModel.Get().Buffer(), c.model);
        return;
    }
    EXPECT_NEAR(static_cast<OzmSurfaceLambert*>(material)->TransparencyFactor.Get(), c.transparency, 1e-9);
}

// Version 101 takes transparency from the legacy opacity, while 102 keeps the factor. A "Lambert"
// sub-type wins over a "phong" model, "Blinn" reads as phong, and the unknown "Toon" gives a plain
// material that keeps the word.
INSTANTIATE_TEST_SUITE_P(
    Cases, V6MaterialRead,
    ::testing::Values(ReadCase{"version101Converts", "", "101", "phong", true, 0.75, nullptr},
                      ReadCase{"version102ConvertsNothing", "", "102", "phong", true, 0.1, nullptr},
                      ReadCase{"blinnIsPhong", "", "102", "Blinn", true, 0.1, nullptr},
                      ReadCase{"subTypeBeforeModel", "Lambert", "101", "phong", false, 0.75, nullptr},
                      ReadCase{"unknownWordIsPlain", "", "102", "Toon", false, 0.0, "Toon"}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });
}  // namespace
