// Version-5 material and texture records: the flat legacy values written
// for Lambert, Phong and other materials, what a reader makes of them, the
// texture record's enumerations, cropping order, alpha clamp and animated
// lists.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/shading_records.h"
#include "fileio/ozm_io_header_info.h"
#include "geometry/file_texture.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Holds what a material or texture test needs: a scratch folder, a manager and a scene made by
// that manager. The scene's initializer uses manager, so manager must stay declared before scene.
// The destructor destroys the manager alone; the tests do not free their scene objects one by one.
struct Shading
{
    Shading() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~Shading() { manager->Destroy(); }
    // Two copies would hold the same manager pointer, and the second destructor would destroy it
    // again.
    Shading(const Shading&) = delete;
    Shading& operator=(const Shading&) = delete;

    // write fills the top block of a new file of that version; read then
    // runs on it with the top block current.
    void RoundTrip(int version, const std::function<void(OzmIO&)>& write, const std::function<void(OzmIO&)>& read)
    {
        // The fixed name means that a further call on the same fixture writes over the earlier
        // file, as the texture test does with its alpha cases. It already ends in ".ozm": the
        // codec adds that ending to a created name without it, and the read below must open the
        // very same path.
        const std::string path = folder / "shading.ozm";
        OzmStatus status;
        {
            // The writing codec has a block of its own, so it is closed and gone before the second
            // one opens the file.
            OzmIO io(OzmIO::BinaryNormal, status);
            OzmIOFileHeaderInfo header;
            header.mCreationTimeStampPresent = false;
            header.mFileVersion = version;
            // A failed assertion returns from RoundTrip alone: read does not run, but the calling
            // test goes on with its objects as they are.
            ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, true, false, &header));
            write(io);
            ASSERT_TRUE(io.CloseProject());
        }
        OzmIO io(OzmIO::BinaryNormal, status);
        ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr));
        read(io);
        io.CloseProject();
    }

    TempFolder folder;
    OzmManager* manager;
    OzmScene* scene;
};

void Set3(OzmProperty property, double x, double y, double z)
{
    // The property arrives by value, yet setting it reaches the object, which the record writers
    // then see. Set is given a bare address, so the type tag must match the variable behind it.
    const OzmDouble3 value(x, y, z);
    property.Set(&value, eOzmDouble3);
}

void Set1(OzmProperty property, double value)
{
    property.Set(&value, eOzmDouble);
}

OzmDouble3 Get3(const OzmProperty& property)
{
    OzmDouble3 value;
    property.Get(&value, eOzmDouble3);
    return value;
}

// The numbers of a field of the current block, as text.
std::string Numbers(OzmIO& io, const char* field, int count)
{
    // Room for four numbers, so count must not exceed 4; the tests ask for 1, 2 or 3.
    double values[4] = {};
    // A word instead of numbers makes the comparison fail visibly when the field is missing or
    // unreadable.
    if (!OzmReadFieldNumbers(io, field, values, count)) return "absent";
    std::string text;
    char buffer[32];
    for (int i = 0; i < count; ++i)
    {
        // Six significant digits hide binary rounding, so a computed alpha just off 0.7 still
        // prints as "0.7" and can be compared as text. The blank precedes the second and later
        // numbers, so none is left over at the end.
        std::snprintf(buffer, sizeof buffer, "%s%.6g", i ? " " : "", values[i]);
        text += buffer;
    }
    return text;
}

// The record of field name at the top block, entered.
bool EnterRecord(OzmIO& io, const char* field)
{
    // Field and block are both left open: the caller reads inside the record, and closing the
    // project ends the matter. The block is entered only after the field was found.
    return io.BeginFieldRead(field) && io.BeginBlockRead();
}
}  // namespace

// The flat values of a material: colours times their factors, alpha one
// minus the mean transparency times its factor, and what a Lambert or a
// material of another class lacks written black, 0 and alpha 1.
TEST(V5Shading, LegacyMaterialValues)
{
    struct Case
    {
        const char* id;
        const char* kind;  // "lambert", "phong" or "other"
        const char* field;
        int count;
        const char* expected;
    };
    // Ambient is 0.2, 0.4, 0.6 times 0.5, which gives 0.1, 0.2, 0.3. The phong alpha comes from a
    // mean transparency of (0.3 + 0.6 + 0.9) / 3 = 0.6, times 0.5 = 0.3, so 1 - 0.3 = 0.7.
    // Shininess and reflectivity go out unchanged.
    const Case cases[] = {
        {"lambert_ambient", "lambert", "Ambient", 3, "0.1 0.2 0.3"},
        {"lambert_specular", "lambert", "Specular", 3, "0 0 0"},
        {"lambert_shininess", "lambert", "Shininess", 1, "0"},
        {"lambert_reflectivity", "lambert", "Reflectivity", 1, "0"},
        {"phong_alpha", "phong", "Alpha", 1, "0.7"},
        {"phong_shininess", "phong", "Shininess", 1, "2999"},
        {"phong_reflectivity", "phong", "Reflectivity", 1, "0.25"},
        {"other_diffuse", "other", "Diffuse", 3, "0 0 0"},
        {"other_alpha", "other", "Alpha", 1, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Shading shading;
        OzmSurfaceMaterial* material = nullptr;
        // kind is a C string, so comparing it directly with a literal would compare addresses, not
        // text.
        if (std::string(c.kind) == "other")
            material = OzmSurfaceMaterial::Create(shading.scene, "plain");
        else if (std::string(c.kind) == "lambert")
            material = OzmSurfaceLambert::Create(shading.scene, "matte");
        else
        {
            OzmSurfacePhong* phong = OzmSurfacePhong::Create(shading.scene, "shiny");
            Set3(phong->TransparentColor, 0.3, 0.6, 0.9);
            Set1(phong->TransparencyFactor, 0.5);
            Set1(phong->Shininess, 2999.0);
            Set1(phong->ReflectionFactor, 0.25);
            material = phong;
        }
        // The cast gives null for the plain material, which has no ambient colour to set.
        if (auto* lambert = OzmCast<OzmSurfaceLambert>(material))
        {
            Set3(lambert->Ambient, 0.2, 0.4, 0.6);
            Set1(lambert->AmbientFactor, 0.5);
        }
        shading.RoundTrip(
            5800, [&](OzmIO& io) { OzmWriteMaterial5(io, *material); },
            [&](OzmIO& io) {
                ASSERT_TRUE(EnterRecord(io, "Material"));
                EXPECT_EQ(Numbers(io, c.field, c.count), c.expected);
                EXPECT_EQ(io.GetFieldInstanceCount("AnimatedProperty"), 0);
            });
    }
}

// Reading: "Alpha" 0.25 is a white transparent colour at 0.75, which
// writes 0.25 again; the model is lower-cased ("phong" when absent);
// shininess of files before version 3000 is divided by 1.28.
TEST(V5Shading, MaterialReadBack)
{
    struct Case
    {
        const char* id;
        const char* header;
        const char* model;  // null: no field
        double shininess;
    };
    // The stored shininess is 12.8 in both files: version 5.8.0 keeps it, version 2.0.1 gives 12.8
    // / 1.28 = 10.
    const Case cases[] = {
        {"current", "5.8.0", "Phong", 12.8},
        {"version_2001", "2.0.1", nullptr, 10.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Shading shading;
        OzmSurfacePhong* material = OzmSurfacePhong::Create(shading.scene, "");
        // A text file: the writer makes no files of the oldest versions.
        const std::string path = shading.folder / "material.ozm";
        std::string text = std::string("; OZM ") + c.header + " project file\n\nMaterial: \"Material::wood\" {\n";
        if (c.model) text += std::string("\tShadingModel: \"") + c.model + "\"\n";
        text += "\tAlpha: 0.25\n\tShininess: 12.8\n\tDiffuse: 0.5,0.25,1\n}\n";
        WriteBytes(path, text);
        OzmStatus status;
        OzmIO io(OzmIO::BinaryNormal, status);
        ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr)) << status.GetErrorString();
        ASSERT_TRUE(io.BeginFieldRead("Material"));
        // OzmReadMaterial5 reads the name and enters the block by itself, so the field is begun
        // here but its block is not, unlike in EnterRecord.
        OzmReadMaterial5(io, *material);
        io.EndFieldRead();
        io.CloseProject();
        EXPECT_STREQ(material->GetName(), "wood");
        EXPECT_STREQ(material->ShadingModel.Get().Buffer(), "phong");
        EXPECT_EQ(Get3(material->TransparentColor), OzmDouble3(1.0, 1.0, 1.0));
        EXPECT_DOUBLE_EQ(material->TransparencyFactor.Get(), 0.75);
        EXPECT_NEAR(material->Shininess.Get(), c.shininess, 1e-9);
        EXPECT_EQ(Get3(material->Diffuse), OzmDouble3(0.5, 0.25, 1.0));
        // The file holds the colour with its factor already multiplied in, so the reader puts the
        // whole colour in Diffuse and sets the factor to 1.
        EXPECT_DOUBLE_EQ(material->DiffuseFactor.Get(), 1.0);
        // The way back: white has a mean of 1, times 0.75, and 1 - 0.75 is the 0.25 the file held.
        EXPECT_NEAR(OzmComputeLegacyMaterial5(*material).mAlpha, 0.25, 1e-12);
    }
}

// The texture record: enumerated texts both ways (an unknown text reads
// as 0), cropping stored left,
// right, top, bottom, the alpha clamped on reading, and the animated lists
// only for an animated texture.
TEST(V5Shading, TextureRecordBothWays)
{
    Shading shading;
    OzmFileTexture* texture = OzmFileTexture::Create(shading.scene, "bark");
    texture->SetMediaString("wood");
    texture->SetMappingType(OzmTexture::eCylindrical);
    // The setter takes left, top, right, bottom, while the record stores left, right, top, bottom.
    // So 1, 3, 2, 4 here must appear in the file as 1, 2, 3, 4.
    texture->SetCropping(1, 3, 2, 4);
    texture->SetTextureUse(OzmTexture::eLightMap);
    texture->SetTranslation(0.5, -0.25);
    texture->SetWrapMode(OzmTexture::eClamp, OzmTexture::eRepeat);
    OzmAnimStack* stack = OzmAnimStack::Create(shading.scene, "Take");
    OzmAnimLayer* layer = OzmAnimLayer::Create(shading.scene, "Base");
    stack->AddMember(layer);
    // True creates the curve node when the layer has none yet. One key at time 0 is enough for the
    // texture to count as animated.
    OzmAnimCurveNode* node = texture->Translation.GetCurveNode(layer, true);
    OzmAnimCurve* curve = node->CreateCurve(node->GetName(), 0);
    curve->KeyModifyBegin();
    curve->KeyAdd(OzmTime(0));
    curve->KeyModifyEnd();
    shading.RoundTrip(
        5800, [&](OzmIO& io) { OzmWriteTexture5(io, *texture); },
        [&](OzmIO& io) {
            ASSERT_TRUE(EnterRecord(io, "Texture"));
            EXPECT_STREQ(io.ReadFieldString("Texture_Mapping_Type", ""), "Cylindrical");
            EXPECT_STREQ(io.ReadFieldString("TextureUse", ""), "LightMap");
            EXPECT_STREQ(io.ReadFieldString("Media", ""), "wood");
            ASSERT_TRUE(io.BeginFieldRead("Cropping"));
            for (int expected : {1, 2, 3, 4}) EXPECT_EQ(io.ReadValueInt(), expected);
            io.EndFieldRead();
            EXPECT_EQ(Numbers(io, "Translation", 2), "0.5 -0.25");
            ASSERT_TRUE(io.BeginFieldRead("Animated"));
            EXPECT_STREQ(io.ReadValueString(), "Translation");
            // Translation is the one keyed property, so no second name may follow it.
            EXPECT_EQ(io.GetRemainingValueCount(), 0);
            io.EndFieldRead();
        });

    struct Case
    {
        const char* id;
        double alpha;
        double expected;
    };
    for (const Case c : {Case{"below", -0.5, 0.0}, Case{"above", 1.7, 1.0}, Case{"inside", 0.25, 0.25}})
    {
        SCOPED_TRACE(c.id);
        OzmFileTexture* back = OzmFileTexture::Create(shading.scene, "");
        shading.RoundTrip(
            5800,
            [&](OzmIO& io) {
                // The record is written field by field instead of by OzmWriteTexture5, so that an
                // alpha outside 0 to 1 and a mapping text the reader does not know can get into
                // the file.
                io.BeginFieldWrite("Texture");
                io.WriteValueString("Texture::bark");
                io.BeginBlockWrite();
                io.WriteFieldString("Media", "Video::wood");
                io.WriteFieldDouble("TextureAlpha", c.alpha);
                io.WriteFieldString("Texture_Mapping_Type", "Cubic");
                io.WriteFieldString("TextureUse", "ShadowMap");
                io.BeginFieldWrite("Cropping");
                for (int v : {1, 2, 3, 4}) io.WriteValueInt(v);
                io.EndFieldWrite();
                io.EndBlockWrite();
                io.EndFieldWrite();
            },
            [&](OzmIO& io) {
                ASSERT_TRUE(io.BeginFieldRead("Texture"));
                OzmReadTexture5(io, *back);
                io.EndFieldRead();
            });
        EXPECT_STREQ(back->GetName(), "bark");
        // "Video::wood" loses its class prefix on reading, as "Texture::bark" does for the name.
        EXPECT_STREQ(back->GetMediaString().Buffer(), "wood");
        EXPECT_DOUBLE_EQ(back->GetDefaultAlpha(), c.expected);
        // "Cubic" matches no mapping text and falls back to 0, whereas "ShadowMap" below is known.
        EXPECT_EQ(back->GetMappingType(), 0);
        EXPECT_EQ(back->GetTextureUse(), OzmTexture::eShadowMap);
        EXPECT_EQ(back->GetCroppingLeft(), 1);
        EXPECT_EQ(back->GetCroppingRight(), 2);
        EXPECT_EQ(back->GetCroppingTop(), 3);
        EXPECT_EQ(back->GetCroppingBottom(), 4);
    }
}
