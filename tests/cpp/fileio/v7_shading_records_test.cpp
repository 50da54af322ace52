// Materials, file, layered and procedural textures, videos, thumbnails,
// binding tables and containers saved to version-7 files and loaded back:
// the fields of each record, what older readers find, what a hostile or
// cut file does to the reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "animation/anim_stack.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/progress.h"
#include "geometry/file_texture.h"
#include "geometry/layered_texture.h"
#include "geometry/procedural_texture.h"
#include "geometry/shading/binding_operator.h"
#include "geometry/shading/binding_table.h"
#include "geometry/surface_material.h"
#include "geometry/thumbnail.h"
#include "geometry/video.h"
#include "objects/container.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
using Mode = int;

// Hands the property the address of the value and a type tag, so the tag has to describe T: 5 goes
// with eOzmInt, 0.5 with eOzmDouble. The property is passed by value but still refers to the
// object's own.
template <class T>
void Put(OzmProperty property, const T& value, EOzmType type)
{
    property.Set(&value, type);
}

// Holds a manager and its scene for one side of a save and load. Destroying the manager ends the
// life of the objects created in it, so pointers from Find are valid only while the World exists.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The criteria go into both the count and the lookup, because the index counts matching
    // objects only. Derived classes match as well: a search for OzmSurfaceMaterial finds the Phong
    // called "blinn". The first object with the name is returned, or null.
    template <class T>
    T* Find(const char* name)
    {
        const OzmCriteria kind = OzmCriteria::ObjectType(T::ClassId);
        for (int i = 0; i < scene->GetSrcObjectCount(kind); ++i)
        {
            OzmObject* object = scene->GetSrcObject(kind, i);
            if (std::string(object->GetName()) == name) return static_cast<T*>(object);
        }
        return nullptr;
    }

    OzmManager* manager;
    OzmScene* scene;
};

struct SaveOptions
{
    bool embed = false;
    // SetFileExportVersion is called only if this holds at least one character; otherwise the
    // writer keeps its default version.
    const char* version = "";
    // Not owned. The handler has to live until Save returns.
    OzmProgress* progress = nullptr;
};

// Writes the scene to a file through the writer. Write is skipped if the file cannot be created,
// and the result is true only if creating, writing and closing all succeeded.
bool Save(World& world, const std::string& path, Mode mode, OzmStatus& status, const SaveOptions& options = {})
{
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "out");
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", options.embed);
    OzmWriterOzm7 writer(*world.manager, nullptr, mode, 0, status);
    writer.SetIOSettings(settings);
    if (*options.version) writer.SetFileExportVersion(OzmString(options.version));
    if (options.progress) writer.SetProgressHandler(options.progress);
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(world.scene);
    // FileClose stands first so that it runs even after a failed write; with the operands swapped,
    // && would skip it and leave the file open.
    ok = writer.FileClose() && ok;
    // The settings object was created in the world's manager just for this save, so it is removed
    // from there once the writer has finished.
    settings->Destroy();
    return ok;
}

// Returns whether opening and reading worked. Tests with damaged input ignore the result and look
// at the status or at the scene, which may hold part of the file.
bool Load(World& world, const std::string& path, OzmStatus& status)
{
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    bool ok = reader.FileOpen(path.c_str()) && reader.Read(world.scene);
    reader.FileClose();
    return ok;
}

// The line of the field inside the record of an object named name.
std::string RecordField(const std::string& text, const std::string& recordHead, const std::string& field)
{
    // Callers pass a head such as "\n\tTexture: ", so only records at one tab of depth match, and
    // the first of that kind in the file is used.
    const size_t record = text.find(recordHead);
    if (record == std::string::npos) return std::string();
    // The record ends at a brace indented by one tab. Inner blocks close at a greater depth and do
    // not match. If no such brace follows, end is npos and the rest of the text is taken.
    const size_t end = text.find("\n\t}", record);
    std::string body = text.substr(record, end - record);
    // The body begins with a newline, so searching from 1 moves on to the line after the record
    // head. That matters where head and field share a name: "LayeredTexture" has to give the field
    // with the number, not the head line.
    for (size_t at = body.find("\n", 1); at != std::string::npos; at = body.find("\n", at + 1))
    {
        const size_t start = body.find_first_not_of(" \t", at + 1);
        // The colon is part of the comparison, so a field whose name merely starts with the wanted
        // one is not taken. The result runs from the name to the end of its line without the
        // indentation, for instance "Cropping: 1,2,3,4".
        if (start != std::string::npos && body.compare(start, field.size() + 1, field + ":") == 0)
            return body.substr(start, body.find('\n', start) - start);
    }
    return std::string();
}

// Turns the mode into a readable ending for the test's name.
std::string ModeName(const ::testing::TestParamInfo<Mode>& info)
{
    return info.param == OzmWriterOzm7::eASCII ? "Ascii" : "Binary";
}

// One object of every kind, with values that differ from the defaults.
void BuildShading(World& world)
{
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(world.scene, "shiny");
    Put(phong->Diffuse, OzmDouble3(0.1, 0.2, 0.3), eOzmDouble3);
    OzmSurfaceMaterial* toon = OzmSurfaceMaterial::Create(world.scene, "toon");
    // The hint is all that sets this material and the next one apart. The reader has to choose the
    // class from it, and the upper case of "BLINN" must make no difference.
    Put(toon->ShadingModel, OzmString("toon"), eOzmString);
    OzmSurfaceMaterial* blinn = OzmSurfaceMaterial::Create(world.scene, "blinn");
    Put(blinn->ShadingModel, OzmString("BLINN"), eOzmString);

    OzmFileTexture* wood = OzmFileTexture::Create(world.scene, "wood");
    // The file need not exist: here the names, not the pixels, have to survive the round trip.
    wood->SetFileName("/nowhere/wood.png");
    wood->SetRelativeFileName("wood.png");
    wood->SetUVTranslation(OzmVector2(0.25, 0.75));
    wood->SetUVScaling(OzmVector2(2.0, 3.0));
    wood->SetCropping(1, 3, 2, 4);  // left, top, right, bottom
    wood->SetAlphaSource(OzmTexture::eBlack);
    wood->SetMaterialUse(OzmFileTexture::eModelMaterial);
    // Connects the texture to the material's property and not to the material itself.
    // ExpectShading checks the link on the loaded property.
    phong->Diffuse.ConnectSrcObject(wood);

    OzmVideo* clip = OzmVideo::Create(world.scene, "woodClip");
    clip->SetFileName("/nowhere/wood.png");
    clip->ImageTextureSetMipMap(true);
    clip->SetStartFrame(3);
    clip->SetInterlaceMode(OzmVideo::eHalfOdd);
    // The texture's media name is not set anywhere here; the loaded texture is expected to report
    // "woodClip", the name of the video connected to it.
    wood->ConnectSrcObject(clip);

    OzmFileTexture* stone = OzmFileTexture::Create(world.scene, "stone");
    stone->SetFileName("/nowhere/stone.png");
    OzmLayeredTexture* layers = OzmLayeredTexture::Create(world.scene, "layers");
    // The order of connection gives the layer index, so wood is layer 0 and stone layer 1. Only
    // the mode of one and the alpha of the other are set below, so the round trip also shows that
    // untouched values stay normal and opaque.
    layers->ConnectSrcObject(wood);
    layers->ConnectSrcObject(stone);
    layers->SetTextureBlendMode(0, OzmLayeredTexture::eScreen);
    layers->SetTextureAlpha(1, 0.5);

    OzmProceduralTexture* noise = OzmProceduralTexture::Create(world.scene, "noise");
    OzmBlob blob;
    // A zero byte sits in the middle, so the length 4 has to be stated; code that treated the blob
    // as a C string would stop after two bytes.
    blob.Assign("\x01\x02\x00\x03", 4);
    noise->SetBlob(blob);

    OzmBindingTable* table = OzmBindingTable::Create(world.scene, "table");
    OzmBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource("Diffuse");
    // The flag chooses the side: true sets the type of the source, false that of the destination.
    // GetEntryType reads them back with the same flag.
    entry.SetEntryType("OzmPropertyEntryView", true);
    entry.SetDestination("diffuse_color");
    entry.SetEntryType("OzmSemanticEntryView", false);
    OzmBindingOperator* op = OzmBindingOperator::Create(world.scene, "op");
    OzmBindingTableEntry& opEntry = op->AddNewEntry();
    opEntry.SetSource("a");
    opEntry.SetEntryType("OzmPropertyEntryView", true);
    opEntry.SetDestination("b");
    opEntry.SetEntryType("OzmOperatorEntryView", false);

    // The document information and the thumbnail are created in the manager, not in the scene.
    // They become part of what is saved only through SetSceneThumbnail and SetDocumentInfo.
    OzmDocumentInfo* info = OzmDocumentInfo::Create(world.manager, "info");
    OzmThumbnail* preview = OzmThumbnail::Create(world.manager, "preview");
    preview->SetSize(OzmThumbnail::e64x64);
    // The last byte of the picture: 64 * 64 * 3 is 12288 bytes, so the highest index is 12287. A
    // buffer read one byte short would lose the 9. SetSize has to come first, as it gives the
    // picture its size.
    preview->GetImageData()[12287] = 9;
    info->SetSceneThumbnail(preview);
    world.scene->SetDocumentInfo(info);
}

// Compares a loaded scene with what BuildShading made. The assertions on null guard the
// dereferences after them; a failed one leaves this function only.
void ExpectShading(World& world)
{
    OzmSurfacePhong* phong = world.Find<OzmSurfacePhong>("shiny");
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong->Diffuse.Get(), OzmDouble3(0.1, 0.2, 0.3));
    // The hint decides the class: "blinn" in any case is Phong, an unknown
    // hint a plain material that keeps it.
    OzmSurfaceMaterial* toon = world.Find<OzmSurfaceMaterial>("toon");
    ASSERT_NE(toon, nullptr);
    EXPECT_EQ(toon->GetClassId(), OzmSurfaceMaterial::ClassId);
    EXPECT_STREQ(toon->ShadingModel.Get().Buffer(), "toon");
    ASSERT_NE(world.Find<OzmSurfaceMaterial>("blinn"), nullptr);
    // An exact class check, since Find would accept a derived or a plain material alike.
    EXPECT_EQ(world.Find<OzmSurfaceMaterial>("blinn")->GetClassId(), OzmSurfacePhong::ClassId);

    OzmFileTexture* wood = world.Find<OzmFileTexture>("wood");
    ASSERT_NE(wood, nullptr);
    EXPECT_STREQ(wood->GetFileName(), "/nowhere/wood.png");
    EXPECT_STREQ(wood->GetMediaString().Buffer(), "woodClip");
    EXPECT_EQ(wood->GetUVTranslation(), OzmVector2(0.25, 0.75));
    EXPECT_EQ(wood->GetUVScaling(), OzmVector2(2.0, 3.0));
    EXPECT_EQ(wood->GetCroppingLeft(), 1);
    EXPECT_EQ(wood->GetCroppingTop(), 3);
    EXPECT_EQ(wood->GetCroppingRight(), 2);
    EXPECT_EQ(wood->GetCroppingBottom(), 4);
    EXPECT_EQ(wood->GetAlphaSource(), OzmTexture::eBlack);
    EXPECT_EQ(wood->GetMaterialUse(), OzmFileTexture::eModelMaterial);
    EXPECT_TRUE(phong->Diffuse.IsConnectedSrcObject(wood));

    OzmVideo* clip = world.Find<OzmVideo>("woodClip");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->ImageTextureGetMipMap());
    EXPECT_EQ(clip->GetStartFrame(), 3);
    EXPECT_EQ(clip->GetInterlaceMode(), OzmVideo::eHalfOdd);
    EXPECT_TRUE(wood->IsConnectedSrcObject(clip));

    OzmLayeredTexture* layers = world.Find<OzmLayeredTexture>("layers");
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetLayerCount(), 2);
    EXPECT_EQ(layers->GetLayer(0).mBlendMode, OzmLayeredTexture::eScreen);
    EXPECT_EQ(layers->GetLayer(0).mAlpha, 1.0);
    EXPECT_EQ(layers->GetLayer(1).mBlendMode, OzmLayeredTexture::eNormal);
    EXPECT_EQ(layers->GetLayer(1).mAlpha, 0.5);
    // The first source of the layered texture has to be wood again. Modes and alphas are matched
    // to textures by position, so a changed order would give them to the wrong texture.
    EXPECT_EQ(layers->GetSrcObject(0), wood);

    OzmProceduralTexture* noise = world.Find<OzmProceduralTexture>("noise");
    ASSERT_NE(noise, nullptr);
    ASSERT_EQ(noise->GetBlob().Size(), 4);
    EXPECT_EQ(std::memcmp(noise->GetBlob().Access(), "\x01\x02\x00\x03", 4), 0);

    // Tables and operators share a base class that holds the entries, so one lookup by that base
    // serves both.
    for (const char* name : {"table", "op"})
    {
        SCOPED_TRACE(name);
        OzmBindingTableBase* table = world.Find<OzmBindingTableBase>(name);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetEntryCount(), 1u);
    }
    const OzmBindingTableEntry& entry = world.Find<OzmBindingTable>("table")->GetEntry(0);
    EXPECT_STREQ(entry.GetSource(), "Diffuse");
    EXPECT_STREQ(entry.GetEntryType(true), "OzmPropertyEntryView");
    EXPECT_STREQ(entry.GetDestination(), "diffuse_color");
    EXPECT_STREQ(entry.GetEntryType(false), "OzmSemanticEntryView");
    EXPECT_STREQ(world.Find<OzmBindingOperator>("op")->GetEntry(0).GetEntryType(false), "OzmOperatorEntryView");

    OzmDocumentInfo* info = world.scene->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    OzmThumbnail* preview = info->GetSceneThumbnail();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetSize(), OzmThumbnail::e64x64);
    EXPECT_EQ(preview->GetImageData()[12287], 9);
    // Only the last byte was set when the picture was built, so the first has to come back as
    // zero.
    EXPECT_EQ(preview->GetImageData()[0], 0);
}

class V7ShadingRecords : public ::testing::TestWithParam<Mode>
{};

// Source and target have separate managers, so nothing found in the target can be left over from
// building the source. One status serves both steps.
TEST_P(V7ShadingRecords, EveryKindLoadsBack)
{
    TempFolder folder;
    const std::string path = folder / "shading.ozm";
    World source;
    BuildShading(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, GetParam(), status)) << status.GetErrorString();
    World target;
    ASSERT_TRUE(Load(target, path, status)) << status.GetErrorString();
    ExpectShading(target);
}

// Thumbnails have records of their own in plain documents.
struct Library
{
    Library() : manager(OzmManager::Create()), document(OzmDocument::Create(manager, "Library")) {}
    ~Library() { manager->Destroy(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Like World::Find, but limited to thumbnails and searching a document instead of a scene.
    OzmThumbnail* Find(const char* name)
    {
        const OzmCriteria kind = OzmCriteria::ObjectType(OzmThumbnail::ClassId);
        for (int i = 0; i < document->GetSrcObjectCount(kind); ++i)
            if (std::string(document->GetSrcObject(kind, i)->GetName()) == name)
                return static_cast<OzmThumbnail*>(document->GetSrcObject(kind, i));
        return nullptr;
    }

    bool Save(const std::string& path, Mode mode, OzmStatus& status)
    {
        OzmWriterOzm7 writer(*manager, nullptr, mode, 0, status);
        bool ok = writer.FileCreate(path.c_str()) && writer.Write(document);
        // Closes first and combines afterwards, so the file is closed after a failed write too.
        return writer.FileClose() && ok;
    }

    bool Load(const std::string& path, OzmStatus& status)
    {
        OzmReaderOzm7 reader(*manager, nullptr, 0, status);
        bool ok = reader.FileOpen(path.c_str()) && reader.Read(document);
        reader.FileClose();
        return ok;
    }

    OzmManager* manager;
    OzmDocument* document;
};

// A custom-size RGBA picture whose bytes count up, and one without a size.
void BuildPictures(Library& library)
{
    OzmThumbnail* picture = OzmThumbnail::Create(library.document, "picture");
    Put(picture->CustomWidth, 5, eOzmInt);
    Put(picture->CustomHeight, 3, eOzmInt);
    picture->SetDataFormat(OzmThumbnail::eRGBA_32);
    // Takes the custom width and height as they are at this moment, so both have to be set before.
    // Five by three pixels of four bytes give a buffer of 60 bytes.
    picture->SetSize(OzmThumbnail::eCustomSize);
    // The product passes 255 from i = 37 on and wraps in the cast: 37 * 7 = 259 is stored as 3.
    // The check after loading applies the same cast.
    for (int i = 0; i < picture->GetSizeInBytes(); ++i) picture->GetImageData()[i] = static_cast<unsigned char>(i * 7);
    // Changing the properties afterwards does not change what is written.
    Put(picture->CustomWidth, 50, eOzmInt);
    Put(picture->CustomHeight, 30, eOzmInt);
    OzmThumbnail::Create(library.document, "unset");
}

TEST_P(V7ShadingRecords, ThumbnailRecordsKeepTheirSizeAndPixels)
{
    TempFolder folder;
    const std::string path = folder / "library.ozm";
    Library source;
    BuildPictures(source);
    OzmStatus status;
    ASSERT_TRUE(source.Save(path, GetParam(), status)) << status.GetErrorString();
    // Writing has to store the real 5 by 3 size, but the source object must show the 50 it had
    // before the save.
    EXPECT_EQ(source.Find("picture")->CustomWidth.Get(), 50);
    Library target;
    ASSERT_TRUE(target.Load(path, status)) << status.GetErrorString();
    // The custom size read is the size written, pixels and all.
    OzmThumbnail* picture = target.Find("picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSize(), OzmThumbnail::eCustomSize);
    EXPECT_EQ(picture->GetDataFormat(), OzmThumbnail::eRGBA_32);
    // Sixty bytes, from the size of the buffer and not from the 50 by 30 the properties said when
    // the file was written.
    ASSERT_EQ(picture->GetSizeInBytes(), 5 * 3 * 4);
    for (int i = 0; i < picture->GetSizeInBytes(); ++i)
        ASSERT_EQ(picture->GetImageData()[i], static_cast<unsigned char>(i * 7)) << i;
    // A thumbnail without a size has no record.
    EXPECT_EQ(target.Find("unset"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, V7ShadingRecords, ::testing::Values(OzmWriterOzm7::eBinary, OzmWriterOzm7::eASCII),
                         ModeName);

// The ASCII form shows the fields as written.
struct TextFile
{
    // Builds the shading scene, saves it as text and keeps the text. Members are constructed
    // before this body runs, so the folder and the world are ready. EXPECT is used because fatal
    // assertions cannot return from a constructor.
    explicit TextFile(const char* version = "")
    {
        BuildShading(world);
        OzmStatus status;
        SaveOptions options;
        options.version = version;
        EXPECT_TRUE(Save(world, folder / "shading.ozm", OzmWriterOzm7::eASCII, status, options))
            << status.GetErrorString();
        text = ReadBytes(folder / "shading.ozm");
    }

    // Kept as a member because tests load the saved file again or write altered copies beside it
    // after the constructor has finished.
    TempFolder folder;
    World world;
    std::string text;
};

TEST(V7ShadingFields, PhongWritesLegacyValuesThatLeaveTheMaterialAfterwards)
{
    World world;
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(world.scene, "legacy");
    // Expected as 0.3 in the file: the components average 0.6, and the factor halves that. The
    // opacity below comes from a white transparent colour and a factor of 0.25, so 1 - 0.25 gives
    // 0.75.
    Put(phong->Reflection, OzmDouble3(0.3, 0.6, 0.9), eOzmDouble3);
    Put(phong->ReflectionFactor, 0.5, eOzmDouble);
    Put(phong->TransparentColor, OzmDouble3(1, 1, 1), eOzmDouble3);
    Put(phong->TransparencyFactor, 0.25, eOzmDouble);
    TempFolder folder;
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "m.ozm", OzmWriterOzm7::eASCII, status)) << status.GetErrorString();
    const std::string text = ReadBytes(folder / "m.ozm");
    EXPECT_NE(text.find("P: \"Reflectivity\", \"double\", \"Number\", \"\",0.3\n"), std::string::npos);
    EXPECT_NE(text.find("P: \"Opacity\", \"double\", \"Number\", \"\",0.75\n"), std::string::npos);
    EXPECT_EQ(RecordField(text, "\n\tMaterial: ", "Version"), "Version: 102");
    // The writer puts these values on the material only for the duration of the save. Afterwards
    // none of the names may be found, or the caller's material would have grown properties through
    // being exported.
    for (const char* name : {"Emissive", "Ambient", "Diffuse", "Specular", "Shininess", "Opacity", "Reflectivity"})
        EXPECT_FALSE(phong->FindProperty(name).IsValid()) << name;
}

// A write cancelled while the material is written still takes the legacy
// values back off it.
TEST(V7ShadingFields, CancelledWriteLeavesNoLegacyValues)
{
    World world;
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(world.scene, "legacy");
    OzmProgress progress;
    // Returning false asks for cancellation, so the write stops at a progress report. The result
    // of Save is not tested; what counts is the state of the material afterwards.
    progress.SetProgressCallback([](void*, float, const char*) { return false; }, nullptr);
    TempFolder folder;
    OzmStatus status;
    SaveOptions options;
    options.progress = &progress;
    Save(world, folder / "m.ozm", OzmWriterOzm7::eBinary, status, options);
    EXPECT_TRUE(progress.IsCanceled());
    for (const char* name : {"Emissive", "Ambient", "Diffuse", "Specular", "Shininess", "Opacity", "Reflectivity"})
        EXPECT_FALSE(phong->FindProperty(name).IsValid()) << name;
}

TEST(V7ShadingFields, TextureAndLayerFieldsInTheirOrder)
{
    // RecordField takes the first record of a kind, so the texture fields below are those of
    // "wood", which was created before "stone".
    TextFile file;
    const std::string head = "\n\tTexture: ";
    EXPECT_EQ(RecordField(file.text, head, "Version"), "Version: 202");
    EXPECT_EQ(RecordField(file.text, head, "Type"), "Type: \"TextureVideoClip\"");
    EXPECT_EQ(RecordField(file.text, head, "ModelUVTranslation"), "ModelUVTranslation: 0.25,0.75");
    EXPECT_EQ(RecordField(file.text, head, "ModelUVScaling"), "ModelUVScaling: 2,3");
    // Left, right, top, bottom.
    EXPECT_EQ(RecordField(file.text, head, "Cropping"), "Cropping: 1,2,3,4");
    EXPECT_EQ(RecordField(file.text, head, "Texture_Alpha_Source"), "Texture_Alpha_Source: \"Alpha_Black\"");
    EXPECT_EQ(RecordField(file.text, head, "Media"), "Media: \"Video::woodClip\"");

    EXPECT_EQ(RecordField(file.text, "\n\tLayeredTexture: ", "LayeredTexture"), "LayeredTexture: 101");
    // One number for each layer in connection order: 12 for the screen mode of wood and 5 for the
    // normal mode of stone. The alphas on the next line follow the same order.
    EXPECT_EQ(RecordField(file.text, "\n\tLayeredTexture: ", "BlendModes"), "BlendModes: 12,5");
    EXPECT_EQ(RecordField(file.text, "\n\tLayeredTexture: ", "Alphas"), "Alphas: 1,0.5");
    EXPECT_EQ(RecordField(file.text, "\n\tProceduralTexture: ", "ProceduralTexture"), "ProceduralTexture: 100");
    EXPECT_EQ(RecordField(file.text, "\n\tBindingTable: ", "Entry"),
              "Entry: \"Diffuse\", \"OzmPropertyEntryView\", \"diffuse_color\", \"OzmSemanticEntryView\"");
    EXPECT_EQ(RecordField(file.text, "\n\tVideo: ", "UseMipMap"), "UseMipMap: 1");
    // The scene information carries the scene thumbnail inline.
    const size_t info = file.text.find("SceneInfo: ");
    ASSERT_NE(info, std::string::npos);
    // Both searches start at the scene information, so a thumbnail or metadata elsewhere in the
    // text cannot satisfy them.
    EXPECT_LT(file.text.find("Thumbnail:  {", info), file.text.find("MetaData:", info));
}

TEST(V7ShadingFields, OlderExportHasNoAlphasAndLayersReadOpaque)
{
    TextFile file("OZM201100");
    EXPECT_EQ(RecordField(file.text, "\n\tLayeredTexture: ", "LayeredTexture"), "LayeredTexture: 100");
    // RecordField returns an empty string for a field that is not there, so this checks that the
    // older record has no alphas.
    EXPECT_EQ(RecordField(file.text, "\n\tLayeredTexture: ", "Alphas"), "");
    // Procedural textures are not written for that version.
    EXPECT_EQ(file.text.find("\n\tProceduralTexture: "), std::string::npos);
    World target;
    OzmStatus status;
    ASSERT_TRUE(Load(target, file.folder / "shading.ozm", status)) << status.GetErrorString();
    OzmLayeredTexture* layers = target.Find<OzmLayeredTexture>("layers");
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetLayerCount(), 2);
    // The source layer had 0.5, but this version has no place for it in the record. The textures
    // keep their default alpha, so the layer reads opaque.
    EXPECT_EQ(layers->GetLayer(1).mAlpha, 1.0);
}

// Files before 7.2 kept a layer's opacity on its texture's "Texture alpha".
TEST(V7ShadingFields, LayersOfOlderFilesTakeTheirTexturesAlpha)
{
    for (const char* version : {"OZM201100", ""})
    {
        SCOPED_TRACE(version);
        TempFolder folder;
        World world;
        OzmLayeredTexture* layers = OzmLayeredTexture::Create(world.scene, "layers");
        OzmFileTexture* see = OzmFileTexture::Create(world.scene, "see");
        OzmFileTexture* through = OzmFileTexture::Create(world.scene, "through");
        layers->ConnectSrcObject(see);
        layers->ConnectSrcObject(through);
        // Sets the alpha on the texture and leaves the layer's own at its default, which separates
        // the two sources a reader could take the opacity from.
        through->SetDefaultAlpha(0.25);
        OzmStatus status;
        SaveOptions options;
        options.version = version;
        ASSERT_TRUE(Save(world, folder / "s.ozm", OzmWriterOzm7::eBinary, status, options)) << status.GetErrorString();
        World target;
        ASSERT_TRUE(Load(target, folder / "s.ozm", status)) << status.GetErrorString();
        OzmLayeredTexture* read = target.Find<OzmLayeredTexture>("layers");
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetLayerCount(), 2);
        EXPECT_EQ(read->GetLayer(0).mAlpha, 1.0);
        // The older file takes 0.25 from the texture. The current file states the layer's alpha as
        // 1.0, and that has to win over the texture's value.
        EXPECT_EQ(read->GetLayer(1).mAlpha, *version ? 0.25 : 1.0);
    }
}

// With media embedded, a sequence goes in only through a callback, and a
// clip whose file is gone gets no "Content"; the others carry theirs.
TEST(V7ShadingFields, OnlyClipsWithOneFileAtHandAreEmbedded)
{
    TempFolder folder;
    // The first frame does exist, so a missing "Content" for the sequence is due to its being a
    // sequence and not to an absent file.
    WriteBytes(folder / "frame.0001.png", "frame");
    WriteBytes(folder / "still.png", "still");
    World world;
    OzmVideo* sequence = OzmVideo::Create(world.scene, "sequence");
    sequence->SetFileName((folder / "frame.0001.png").c_str());
    const bool yes = true;
    sequence->ImageSequence.Set(&yes, eOzmBool);
    OzmVideo::Create(world.scene, "still")->SetFileName((folder / "still.png").c_str());
    OzmVideo::Create(world.scene, "gone")->SetFileName((folder / "gone.png").c_str());
    OzmStatus status;
    SaveOptions options;
    options.embed = true;
    // The result is not asserted, as one clip's file is missing; the text written is what the test
    // examines.
    Save(world, folder / "s.ozm", OzmWriterOzm7::eASCII, status, options);
    const std::string text = ReadBytes(folder / "s.ozm");
    for (const char* name : {"sequence", "still", "gone"})
    {
        SCOPED_TRACE(name);
        // Searches for the name together with the sub type, which is how the head of the clip's
        // record reads. The text up to the closing brace at one tab is then that record alone.
        const size_t at = text.find("\"Video::" + std::string(name) + "\", \"Clip\"");
        ASSERT_NE(at, std::string::npos);
        const size_t end = text.find("\n\t}", at);
        const bool content = text.substr(at, end - at).find("Content:") != std::string::npos;
        // Content is expected for "still" and has to be absent for the other two.
        EXPECT_EQ(content, std::string(name) == "still");
    }
}

// Stack records of older export versions repeat the scene thumbnail, which
// readers pass over.
TEST(V7ShadingFields, OlderStacksRepeatTheSceneThumbnail)
{
    for (const char* version : {"OZM201400", ""})
    {
        SCOPED_TRACE(version);
        TempFolder folder;
        World world;
        BuildShading(world);
        OzmAnimStack* stack = OzmAnimStack::Create(world.scene, "Take 1");
        Put(stack->Description, OzmString("walk"), eOzmString);
        OzmStatus status;
        SaveOptions options;
        options.version = version;
        ASSERT_TRUE(Save(world, folder / "s.ozm", OzmWriterOzm7::eASCII, status, options)) << status.GetErrorString();
        const std::string text = ReadBytes(folder / "s.ozm");
        const bool older = *version != 0;
        // For a block RecordField returns just its opening line, which is enough to show that the
        // stack's record has a thumbnail in the older version and none in the current one.
        EXPECT_EQ(RecordField(text, "\n\tAnimationStack: ", "Thumbnail"), older ? "Thumbnail:  {" : "");
        World target;
        ASSERT_TRUE(Load(target, folder / "s.ozm", status)) << status.GetErrorString();
        ASSERT_NE(target.Find<OzmAnimStack>("Take 1"), nullptr);
        // The stack reads its own properties, not the thumbnail's.
        EXPECT_STREQ(target.Find<OzmAnimStack>("Take 1")->Description.Get().Buffer(), "walk");
        // The copy in the stack record must not replace or remove the thumbnail that belongs to
        // the scene information.
        ASSERT_NE(target.scene->GetDocumentInfo()->GetSceneThumbnail(), nullptr);
    }
}

// Layer values a file gets wrong: modes out of range read as normal, extra
// alphas are reported and dropped, alphas are clamped and a NaN is opaque.
TEST(V7ShadingFields, BadLayerValuesAreTamed)
{
    struct Case
    {
        const char* id;
        const char* modes;
        const char* alphas;
        int layers;
        int mode0;
        double alpha0;
        // True if the load has to end with the invalid-parameter status. Corrected modes and
        // clamped alphas are not reported; surplus alphas are.
        bool reported;
    };
    // Modes 40 and -2 fall back to normal, while 30 is still valid and reads as overlay. Alphas
    // 1.5 and -0.5 are clamped to 1.0 and 0.0. With four alphas for three modes the first three
    // are still used and the fourth is reported.
    const Case cases[] = {
        {"ModeAboveCount", "BlendModes: 40,5,5", "Alphas: 0.5,1,1", 3, OzmLayeredTexture::eNormal, 0.5, false},
        {"NegativeMode", "BlendModes: -2,5,5", "Alphas: 0.5,1,1", 3, OzmLayeredTexture::eNormal, 0.5, false},
        {"LastMode", "BlendModes: 30,5,5", "Alphas: 1.5,1,1", 3, OzmLayeredTexture::eOverlay, 1.0, false},
        {"FourAlphasForThree", "BlendModes: 1,5,5", "Alphas: 0.25,1,1,0.5", 3, 1, 0.25, true},
        {"NaNAlpha", "BlendModes: 1,5,5", "Alphas: nan,1,1", 3, 1, 1.0, false},
        {"NegativeAlpha", "BlendModes: 1,5,5", "Alphas: -0.5,1,1", 3, 1, 0.0, false},
        {"NoModes", "Empty: 0", "Alphas: 0.5", 0, 0, 0.0, true},
    };
    TextFile file;
    // The exact lines as written, so that each case can find and replace them in the text without
    // depending on their position.
    const std::string modes = RecordField(file.text, "\n\tLayeredTexture: ", "BlendModes");
    const std::string alphas = RecordField(file.text, "\n\tLayeredTexture: ", "Alphas");
    ASSERT_FALSE(modes.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Every case starts from the untouched text, so changes do not add up.
        std::string text = file.text;
        text.replace(text.find(modes), modes.size(), c.modes);
        text.replace(text.find(alphas), alphas.size(), c.alphas);
        const std::string path = file.folder / (std::string(c.id) + ".ozm");
        WriteBytes(path, text);
        World target;
        OzmStatus status;
        Load(target, path, status);
        EXPECT_EQ(status.GetCode() == OzmStatus::eInvalidParameter, c.reported) << status.GetErrorString();
        if (c.reported)
        {
            EXPECT_STREQ(status.GetErrorString(), "Invalid parameter while reading layered texture Alphas");
        }
        OzmLayeredTexture* layers = target.Find<OzmLayeredTexture>("layers");
        ASSERT_NE(layers, nullptr);
        // The two textures connected after the records do not add records.
        ASSERT_EQ(layers->GetLayerCount(), c.layers == 0 ? 2 : c.layers);
        if (c.layers == 0) continue;
        EXPECT_EQ(layers->GetLayer(0).mBlendMode, c.mode0);
        EXPECT_EQ(layers->GetLayer(0).mAlpha, c.alpha0);
    }
}

// A "Thumbnail" record's pixels fill the buffer, padded or cut.
TEST(V7ShadingFields, ThumbnailPixelsArePaddedOrCutToTheBuffer)
{
    TempFolder folder;
    Library source;
    BuildPictures(source);
    OzmStatus status;
    ASSERT_TRUE(source.Save(folder / "library.ozm", OzmWriterOzm7::eASCII, status)) << status.GetErrorString();
    const std::string whole = ReadBytes(folder / "library.ozm");
    struct Case
    {
        const char* id;
        std::string values;
        int count;
    };
    // Builds "0,1,...,99", where each value equals its index, so a byte shows which element of the
    // list it came from.
    std::string many;
    for (int i = 0; i < 100; ++i) many += (i ? "," : "") + std::to_string(i);
    const Case cases[] = {{"Short", "1,2,3", 3}, {"Long", many, 100}};
    // Starts at the first thumbnail record at one tab of depth, so the pixel array replaced is
    // that of a document thumbnail.
    const size_t open = whole.find("ImageData: *", whole.find("\n\tThumbnail: "));
    ASSERT_NE(open, std::string::npos);
    const size_t close = whole.find("}", open);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::string text = whole;
        // Replaces the array from its name to its closing brace. The count after the star agrees
        // with the number of values, so the only mismatch left is that with the size of the
        // picture.
        text.replace(open, close + 1 - open,
                     "ImageData: *" + std::to_string(c.count) + " {\n\t\t\ta: " + c.values + "\n\t\t}");
        const std::string path = folder / (std::string(c.id) + ".ozm");
        WriteBytes(path, text);
        Library target;
        ASSERT_TRUE(target.Load(path, status)) << status.GetErrorString();
        OzmThumbnail* picture = target.Find("picture");
        ASSERT_NE(picture, nullptr);
        // The size follows from 5 * 3 * 4 and not from the length of the list in the file.
        ASSERT_EQ(picture->GetSizeInBytes(), 60);
        EXPECT_EQ(picture->GetImageData()[2], c.count == 3 ? 3 : 2);
        // The last byte tells the two cases apart: three values leave it padded with 0, while a
        // hundred values put 59 there and the last forty are dropped.
        EXPECT_EQ(picture->GetImageData()[59], c.count == 3 ? 0 : 59);
    }
}

// Each cut of a binary file reads or fails cleanly: no read past the bytes,
// no crash, no stale memory (under the sanitizers).
TEST(V7ShadingFields, CutFilesFailCleanly)
{
    TempFolder folder;
    World source;
    BuildShading(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, folder / "whole.ozm", OzmWriterOzm7::eBinary, status)) << status.GetErrorString();
    const std::string whole = ReadBytes(folder / "whole.ozm");
    const std::string path = folder / "cut.ozm";
    // Spreads the cuts over the file. Adding 1 keeps the step above zero for a file shorter than
    // 97 bytes, where the loop would otherwise not end, and holds the number of cuts to 97 at
    // most.
    const size_t step = whole.size() / 97 + 1;
    for (size_t length = 27; length < whole.size(); length += step)
    {
        SCOPED_TRACE(length);
        WriteBytes(path, whole.substr(0, length));
        // A fresh world and status for every length, so that a partly read scene or an earlier
        // error has no influence on the next cut.
        World target;
        OzmStatus cutStatus;
        // The result is ignored, since a cut may leave enough to read. The test passes when every
        // load returns without a crash or a sanitizer report.
        Load(target, path, cutStatus);
    }
}

// Value counts a file claims past its bytes: the reader takes nothing from
// them and allocates nothing for them.
TEST(V7ShadingFields, CountsPastTheBytesAreRefused)
{
    TempFolder folder;
    World source;
    BuildShading(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, folder / "whole.ozm", OzmWriterOzm7::eBinary, status)) << status.GetErrorString();
    const std::string whole = ReadBytes(folder / "whole.ozm");
    // A record head of this version: end, value count and list length (8
    // bytes each), then the name's length and the name.
    for (const std::string field : {"BlendModes", "Alphas"})
    {
        SCOPED_TRACE(field);
        // Includes the length byte in the search, 10 for "BlendModes" and 6 for "Alphas", so that
        // the match is a field name and the position found is that of the length byte.
        const size_t name = whole.find(std::string(1, char(field.size())) + field);
        ASSERT_NE(name, std::string::npos);
        std::string text = whole;
        // Of the three numbers before the name's length, end begins at name - 24, the value count
        // at name - 16 and the list length at name - 8. This overwrites only the count. Read from
        // the lowest byte up it becomes 0x0FFFFFFFFFFFFFFF, huge but still positive.
        for (int b = 0; b < 8; ++b) text[name - 16 + b] = b < 7 ? char(0xFF) : char(0x0F);
        const std::string path = folder / (field + ".ozm");
        WriteBytes(path, text);
        World target;
        OzmStatus cutStatus;
        Load(target, path, cutStatus);
        const OzmLayeredTexture* layers = target.Find<OzmLayeredTexture>("layers");
        // A reader may give up before the layered texture or go on without the values. Either is
        // accepted, as long as there are no more layers than the two connected textures explain.
        EXPECT_TRUE(!layers || layers->GetLayerCount() <= 2);
    }
    // The pixel array's element count, right after its value code.
    const size_t data = whole.find("\x09ImageData");
    ASSERT_NE(data, std::string::npos);
    // Begins behind the length byte and the nine letters of the name, ten bytes in all, so that
    // the letters themselves cannot match.
    const size_t code = whole.find('c', data + 10);
    ASSERT_NE(code, std::string::npos);
    std::string text = whole;
    // The count takes four bytes here, lowest first: FF FF FF 7F is 2147483647, the largest signed
    // 32-bit number.
    for (int b = 0; b < 4; ++b) text[code + 1 + b] = b < 3 ? char(0xFF) : char(0x7F);
    WriteBytes(folder / "pixels.ozm", text);
    World target;
    OzmStatus pixelStatus;
    Load(target, folder / "pixels.ozm", pixelStatus);
    const OzmDocumentInfo* info = target.scene->GetDocumentInfo();
    const OzmThumbnail* preview = info ? info->GetSceneThumbnail() : nullptr;
    // If the picture was read at all, it has its proper 64 * 64 * 3 bytes and not the size claimed
    // by the array.
    EXPECT_TRUE(!preview || preview->GetSizeInBytes() == 12288);
}

// A container's template file is extracted under a plain name inside the
// media folder's templates folder; a name that would leave it extracts
// nothing.
TEST(V7ShadingFields, ContainerTemplateNamesStayInsideTheTemplatesFolder)
{
    struct Case
    {
        const char* id;
        const char* name;
        bool extracted;
    };
    // Only the first name is acceptable. The others hold a path separator, a colon or two dots in
    // a row, or are empty, and each is refused as a whole instead of being shortened to something
    // usable.
    const Case cases[] = {
        {"Dotted", "lib.shader", true},
        {"Parent", "...evil", false},
        {"Slash", "lib/../../evil", false},
        {"Backslash", "lib\\evil", false},
        {"Drive", "C:evil", false},
        {"Absolute", "/tmp/evil", false},
        {"Empty", "", false},
        {"DotDotPart", "lib....evil", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempFolder folder;
        // The template's source lies in one folder and the scene in another, so a file found below
        // "out" after loading was put there by the reader.
        std::filesystem::create_directories(folder / "src");
        std::filesystem::create_directories(folder / "out");
        const std::string templateFile = folder / "src/shader.template";
        WriteBytes(templateFile, "<templates><template/></templates>");
        World source;
        OzmContainer* container = OzmContainer::Create(source.manager, "box");
        // The container was created in the manager, so it has to be connected to the scene
        // explicitly to be saved with it.
        source.scene->ConnectSrcObject(container);
        Put(container->TemplateName, OzmString(c.name), eOzmString);
        Put(container->TemplatePath, OzmString(templateFile.c_str()), eOzmString);
        SaveOptions options;
        // Embedding puts the template file's bytes into the scene file; the extraction checked
        // below depends on that.
        options.embed = true;
        OzmStatus status;
        const std::string path = folder / "out/scene.ozm";
        // Saving has to succeed for the refused names too, because the names are judged when the
        // file is loaded.
        ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status, options)) << status.GetErrorString();

        World target;
        ASSERT_TRUE(Load(target, path, status)) << status.GetErrorString();
        // The dot in "lib.shader" separates folder and file: the template goes to
        // "lib/shader.template" inside the templates folder, which itself lies in the media folder
        // named after the scene.
        const std::string extracted = folder / "out/scene.ozd/templates/lib/shader.template";
        EXPECT_EQ(std::filesystem::exists(extracted), c.extracted);
        // Nothing lands next to the folders the file knows.
        for (const char* outside : {"evil.template", "out/evil.template", "out/scene.ozd/evil.template"})
            EXPECT_FALSE(std::filesystem::exists(folder / outside)) << outside;
        // A refused name does not make Load fail, as asserted above. The container's scene is
        // still read, and the status text is the only sign that a template was left out.
        if (!c.extracted)
        {
            EXPECT_NE(std::string(status.GetErrorString()).find("not a plain name"), std::string::npos);
        }
    }
}
}  // namespace
