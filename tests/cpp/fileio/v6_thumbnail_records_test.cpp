// Version-6 thumbnails: the scene thumbnail inside the scene information
// and every take, thumbnail records of plain documents, and pixels that do
// not fill the image; instances of shading objects and their order.

#include <gtest/gtest.h>

#include <string>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "geometry/file_texture.h"
#include "geometry/surface_material.h"
#include "geometry/thumbnail.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using namespace native_text;
using Mode = OzmWriterOzm6::EMode;

// Three bytes a pixel, 12288 in all, the size expected of a 64 x 64 picture in eRGB_24.
constexpr int k64x64Bytes = 64 * 64 * 3;

// Gives byte i of the test picture: 3, 10, 17 and so on, wrapping at 256, so byte 37 is 262 - 256
// = 6. Neighbouring bytes always differ, which makes pixels shifted by one show up.
unsigned char Pixel(int i)
{
    return static_cast<unsigned char>(i * 7 + 3);
}

// The size must be set first: the loop runs over the bytes the thumbnail reports, and with none it
// paints nothing.
void Paint(OzmThumbnail& thumbnail)
{
    for (int i = 0; i < thumbnail.GetSizeInBytes(); ++i) thumbnail.GetImageData()[i] = Pixel(i);
}

// Empty when equal, else what differs first.
std::string Differs(const OzmThumbnail* thumbnail, OzmThumbnail::EDataFormat format, int bytes)
{
    // Null has a text of its own, which lets a test expect "no thumbnail" as a proper result.
    if (!thumbnail) return "no thumbnail";
    if (thumbnail->GetDataFormat() != format) return "format";
    // Has to come before the loop, which reads as many bytes as the caller expects and would
    // otherwise run past a smaller image.
    if (thumbnail->GetSizeInBytes() != bytes) return "size " + std::to_string(thumbnail->GetSizeInBytes());
    for (int i = 0; i < bytes; ++i)
        if (thumbnail->GetImageData()[i] != Pixel(i)) return "pixel " + std::to_string(i);
    return "";
}

// A scene with a painted 64 x 64 thumbnail and two animated takes.
struct World
{
    // The scene starts empty. Build fills it for saving, while a world used as the target of a
    // load is left as it is.
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void Build()
    {
        // The information is made on the manager and reaches the scene only through
        // SetDocumentInfo below; the picture is likewise attached with SetSceneThumbnail.
        OzmDocumentInfo* info = OzmDocumentInfo::Create(manager, "info");
        info->mTitle = "preview";
        OzmThumbnail* picture = OzmThumbnail::Create(manager, "");
        // Comes before Paint, which takes the number of bytes from the size. No data format is
        // set, so the tests expect the default, eRGB_24.
        picture->SetSize(OzmThumbnail::e64x64);
        Paint(*picture);
        info->SetSceneThumbnail(picture);
        scene->SetDocumentInfo(info);
        OzmNode* node = OzmNode::Create(scene, "box");
        scene->GetRootNode()->AddChild(node);
        // Two takes, so that a thumbnail written into the first one only would be noticed.
        for (const char* take : {"Walk", "Run"})
        {
            OzmAnimStack* stack = OzmAnimStack::Create(scene, take);
            OzmAnimLayer* layer = OzmAnimLayer::Create(scene, "base");
            stack->AddMember(layer);
            OzmAnimCurve* curve = OzmAnimCurve::Create(scene, "x");
            curve->KeyModifyBegin();
            curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 1.0f);
            curve->KeyModifyEnd();
            layer->CreateCurveNode(node->LclTranslation)->ConnectToChannel(curve, 0);
        }
    }
    const OzmThumbnail* Thumbnail() const
    {
        // Gives null both for a scene without information and for information without a thumbnail,
        // and Differs accepts either.
        return scene->GetDocumentInfo() ? scene->GetDocumentInfo()->GetSceneThumbnail() : nullptr;
    }

    OzmManager* manager;
    OzmScene* scene;
};

// Takes any document, so it serves the scene of a World as well as the plain document of a
// Library.
bool Save(OzmManager& manager, OzmDocument* document, const std::string& path, Mode mode, OzmStatus& status)
{
    OzmWriterOzm6 writer(manager, nullptr, mode, 3, status);
    const bool written = writer.FileCreate(path.c_str()) && writer.Write(document);
    // Closing comes first in the expression so that a failed write still closes the file.
    return writer.FileClose() && written;
}

bool Load(OzmManager& manager, OzmDocument* document, const std::string& path, OzmStatus& status)
{
    OzmReaderOzm6 reader(manager, nullptr, 0, status);
    // The takes read are those the file's options list, as for an importer.
    const bool read = reader.FileOpen(path.c_str()) && reader.GetReadOptions() && reader.Read(document);
    reader.FileClose();
    return read;
}

// Takes out the first "Thumbnail" block after from, braces matched.
std::string WithoutThumbnail(std::string text, size_t from)
{
    // A block must follow from: with none, start is npos and the erase below throws.
    // WithoutThumbnails looks for the label before each call.
    const size_t start = text.find("Thumbnail: ", from);
    size_t at = text.find('{', start);
    // Counts depth from the first brace on. For "{ { } }" it goes 1, 2, 1, 0 and stops with at on
    // the outer closing brace, so nested blocks go too.
    for (int depth = 0; at < text.size(); ++at)
        if (text[at] == '{')
            ++depth;
        else if (text[at] == '}' && --depth == 0)
            break;
    // The + 1 takes the closing brace along; the line break after it stays.
    text.erase(start, at + 1 - start);
    return text;
}

// Takes out every "Thumbnail" block after from.
std::string WithoutThumbnails(std::string text, size_t from)
{
    while (text.find("Thumbnail: ", from) != std::string::npos) text = WithoutThumbnail(text, from);
    // Each round erases the label it found, so the loop ends, and from stays valid because nothing
    // before it is touched.
    return text;
}

// Gives the suffix of the test names, which GoogleTest allows only letters, digits and underscores
// in.
std::string ModeName(const ::testing::TestParamInfo<Mode>& info)
{
    return info.param == OzmWriterOzm6::eASCII ? "Ascii" : "Binary";
}

class V6SceneThumbnail : public ::testing::TestWithParam<Mode>
{};

// Both modes save, load and compare the pixels. After that the binary run looks at the summary of
// the opened file and returns, while the ASCII run goes on to the text itself.
TEST_P(V6SceneThumbnail, TravelsInTheInformationAndEveryTake)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    World source;
    source.Build();
    OzmStatus status;
    ASSERT_TRUE(Save(*source.manager, source.scene, path, GetParam(), status)) << status.GetErrorString();

    World target;
    ASSERT_TRUE(Load(*target.manager, target.scene, path, status)) << status.GetErrorString();
    EXPECT_EQ(Differs(target.Thumbnail(), OzmThumbnail::eRGB_24, k64x64Bytes), "");
    EXPECT_STREQ(target.scene->GetDocumentInfo()->mTitle.Buffer(), "preview");

    // The importer finds the thumbnail in the summary, before any load.
    if (GetParam() == OzmWriterOzm6::eBinary)
    {
        // A fresh world whose reader opens the file but never calls Read, so the thumbnail cannot
        // come from a loaded scene.
        World opened;
        OzmReaderOzm6 reader(*opened.manager, nullptr, 0, status);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        const OzmDocumentInfo* summary = reader.GetSceneInfo();
        EXPECT_EQ(Differs(summary ? summary->GetSceneThumbnail() : nullptr, OzmThumbnail::eRGB_24, k64x64Bytes), "");
        reader.FileClose();
        // What follows parses text, which a binary file does not have.
        return;
    }

    // One int per byte, in the information before its texts and in each take.
    const std::string whole = ReadBytes(path);
    const Text text = Parse(whole);
    const Field* info = text.top.Find("Objects")->Find("SceneInfo");
    ASSERT_TRUE(info && info->Find("Thumbnail"));
    const Field& picture = *info->Find("Thumbnail");
    EXPECT_EQ(picture.Find("Size")->values[0], "64");
    EXPECT_EQ(picture.Find("ImageEncoding")->values[0], "0");
    ASSERT_EQ(picture.Find("ImageData")->values.size(), size_t(k64x64Bytes));
    // Pixel(1) is 10. Checking the second value shows that the bytes are written as separate
    // numbers.
    EXPECT_EQ(picture.Find("ImageData")->values[1], std::to_string(Pixel(1)));
    // Both searches start at SceneInfo, so the thumbnails of the takes further on cannot stand in
    // for the one in the information.
    EXPECT_LT(whole.find("Thumbnail: ", whole.find("SceneInfo: ")),
              whole.find("MetaData: ", whole.find("SceneInfo: ")));
    const std::vector<const Field*> takes = text.top.Find("Takes")->All("Take");
    ASSERT_EQ(takes.size(), 2u);
    // A take without a thumbnail counts as 0 values and fails with its name, instead of following
    // a null pointer.
    for (const Field* take : takes)
        EXPECT_EQ(take->Find("Thumbnail") ? take->Find("Thumbnail")->Find("ImageData")->values.size() : 0u,
                  size_t(k64x64Bytes))
            << take->values[0];

    // Without it in the information, the first take gives it.
    const std::string takesOnly = folder / "takes_only.ozm";
    // Searching from SceneInfo makes the first block found the one in the information, and the
    // takes keep theirs.
    WriteBytes(takesOnly, WithoutThumbnail(whole, whole.find("SceneInfo: ")));
    // Makes sure the cut hit the intended block; otherwise the load below would prove nothing
    // about the takes.
    ASSERT_EQ(Parse(ReadBytes(takesOnly)).top.Find("Objects")->Find("SceneInfo")->Find("Thumbnail"), nullptr);
    World fromTakes;
    ASSERT_TRUE(Load(*fromTakes.manager, fromTakes.scene, takesOnly, status)) << status.GetErrorString();
    EXPECT_EQ(Differs(fromTakes.Thumbnail(), OzmThumbnail::eRGB_24, k64x64Bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, V6SceneThumbnail, ::testing::Values(OzmWriterOzm6::eBinary, OzmWriterOzm6::eASCII),
                         ModeName);

// Plain documents hold thumbnails as records of their own.
struct Library
{
    // Uses a plain document instead of a scene, with no nodes or takes added to it. As in World,
    // the manager is made first and is the only thing destroyed.
    Library() : manager(OzmManager::Create()), document(OzmDocument::Create(manager, "Library")) {}
    ~Library() { manager->Destroy(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Looks among the document's thumbnails only and returns the first of that name, or null,
    // which is how a test sees that a record was not kept.
    OzmThumbnail* Find(const char* name) const
    {
        const OzmCriteria kind = OzmCriteria::ObjectType(OzmThumbnail::ClassId);
        for (int i = 0; i < document->GetSrcObjectCount(kind); ++i)
            if (std::string(document->GetSrcObject(kind, i)->GetName()) == name)
                return static_cast<OzmThumbnail*>(document->GetSrcObject(kind, i));
        return nullptr;
    }

    OzmManager* manager;
    OzmDocument* document;
};

// The property is passed by value yet the change reaches the object, because it is a handle. Set
// reads through the pointer according to the type given, so eOzmInt has to go with an int.
void SetInt(OzmProperty property, int value)
{
    property.Set(&value, eOzmInt);
}

// A custom-size RGBA picture, an instance of it, and one without a size.
void BuildPictures(Library& library)
{
    OzmThumbnail* picture = OzmThumbnail::Create(library.document, "picture");
    SetInt(picture->CustomWidth, 5);
    SetInt(picture->CustomHeight, 3);
    picture->SetDataFormat(OzmThumbnail::eRGBA_32);
    // Comes after the width, the height and the format, from which the image gets its size: 5 x 3
    // pixels of 4 bytes are 60 bytes.
    picture->SetSize(OzmThumbnail::eCustomSize);
    Paint(*picture);
    // A reference clone points back to the picture. It is added to the document explicitly, since
    // the clone call is given no document to put it in.
    OzmObject* copy = picture->Clone(OzmObject::eReferenceClone);
    copy->SetName("copy");
    library.document->AddMember(copy);
    // Properties changed afterwards do not change the size written.
    SetInt(picture->CustomWidth, 50);
    // SetSize is never called on it, and the test expects no thumbnail of this name after loading.
    OzmThumbnail::Create(library.document, "unset");
}

class V6ThumbnailRecords : public ::testing::TestWithParam<Mode>
{};

TEST_P(V6ThumbnailRecords, KeepSizePixelsAndInstances)
{
    TempFolder folder;
    const std::string path = folder / "library.ozm";
    Library source;
    BuildPictures(source);
    OzmStatus status;
    ASSERT_TRUE(Save(*source.manager, source.document, path, GetParam(), status)) << status.GetErrorString();
    // Saving must leave the property at 50, although the record is written for the real width of
    // 5.
    EXPECT_EQ(source.Find("picture")->CustomWidth.Get(), 50);

    Library target;
    ASSERT_TRUE(Load(*target.manager, target.document, path, status)) << status.GetErrorString();
    // 60 bytes, the size fixed before the property went to 50. A record with the later width would
    // fail here on the size.
    EXPECT_EQ(Differs(target.Find("picture"), OzmThumbnail::eRGBA_32, 5 * 3 * 4), "");
    // The copy gives the same pixels through the object it refers to.
    EXPECT_EQ(Differs(target.Find("copy"), OzmThumbnail::eRGBA_32, 5 * 3 * 4), "");
    EXPECT_EQ(target.Find("unset"), nullptr);
    if (GetParam() != OzmWriterOzm6::eASCII) return;
    // The instance names its thumbnail and leaves the pixels to it.
    const Text text = Parse(ReadBytes(path));
    const Field* instance = nullptr;
    // Keeps the record whose first value is the copy's full name, class prefix included.
    for (const Field* record : text.top.Find("Objects")->All("Thumbnail"))
        if (record->values[0] == "Thumbnail::copy") instance = record;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Find("ImageData"), nullptr);
    EXPECT_EQ(instance->Find("Size"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, V6ThumbnailRecords, ::testing::Values(OzmWriterOzm6::eBinary, OzmWriterOzm6::eASCII),
                         ModeName);

// An instance's record follows the record of what it refers to, whatever
// the order of the document's members: the reader resolves "ReferenceTo"
// only to a record already read.
TEST_P(V6ThumbnailRecords, InstancesFollowWhatTheyReferTo)
{
    struct Kind
    {
        const char* id;
        // A plain function pointer, which works because the lambdas in the table capture nothing.
        OzmObject* (*make)(OzmManager*, const char*);
        const char* word;
    };
    const Kind kinds[] = {
        {"material", [](OzmManager* m, const char* n) -> OzmObject* { return OzmSurfacePhong::Create(m, n); },
         "Material"},
        {"texture", [](OzmManager* m, const char* n) -> OzmObject* { return OzmFileTexture::Create(m, n); }, "Texture"},
        {"video", [](OzmManager* m, const char* n) -> OzmObject* { return OzmVideo::Create(m, n); }, "Video"},
        {"thumbnail",
         [](OzmManager* m, const char* n) -> OzmObject* {
             OzmThumbnail* thumbnail = OzmThumbnail::Create(m, n);
             // A thumbnail without a size would not come back from the file, so this one needs a
             // size even though its pixels do not matter here.
             thumbnail->SetSize(OzmThumbnail::e64x64);
             return thumbnail;
         },
         "Thumbnail"},
    };
    TempFolder folder;
    const std::string path = folder / "instances.ozm";
    Library source;
    for (const Kind& kind : kinds)
    {
        // Made on the manager and not in the document, so that the AddMember calls below alone
        // decide the order of the members.
        OzmObject* original = kind.make(source.manager, (std::string(kind.id) + "Original").c_str());
        // Two levels of instances, the deepest a member first.
        OzmObject* first = original->Clone(OzmObject::eReferenceClone);
        first->SetName((std::string(kind.id) + "First").c_str());
        OzmObject* second = first->Clone(OzmObject::eReferenceClone);
        second->SetName((std::string(kind.id) + "Second").c_str());
        // The reverse of the order the reader needs: written as they stand, second would name
        // first before first had been read.
        for (OzmObject* member : {second, first, original}) source.document->AddMember(member);
    }
    OzmStatus status;
    ASSERT_TRUE(Save(*source.manager, source.document, path, GetParam(), status)) << status.GetErrorString();
    Library target;
    ASSERT_TRUE(Load(*target.manager, target.document, path, status)) << status.GetErrorString();
    // Searches all objects of the document by name, whatever their class; the names built from the
    // kind's id keep them apart.
    auto find = [&target](const std::string& name) -> OzmObject* {
        for (int i = 0; i < target.document->GetSrcObjectCount(); ++i)
            if (name == target.document->GetSrcObject(i)->GetName()) return target.document->GetSrcObject(i);
        return nullptr;
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.id);
        OzmObject* original = find(std::string(kind.id) + "Original");
        OzmObject* first = find(std::string(kind.id) + "First");
        OzmObject* second = find(std::string(kind.id) + "Second");
        ASSERT_TRUE(original && first && second);
        EXPECT_EQ(original->GetReferenceTo(), nullptr);
        // The chain must come back link by link: second refers to first, not straight to the
        // original.
        EXPECT_EQ(first->GetReferenceTo(), original);
        EXPECT_EQ(second->GetReferenceTo(), first);
    }
}

// Pixels fewer than the image give no thumbnail, never one with bytes
// nobody wrote; more are cut. Another encoding is not read.
TEST(V6ThumbnailPixels, ShortPixelsGiveNoThumbnail)
{
    TempFolder folder;
    World source;
    source.Build();
    Library pictures;
    BuildPictures(pictures);
    OzmStatus status;
    // Both files are saved once. Each case then edits its own copy of the text, so the cases do
    // not affect one another.
    ASSERT_TRUE(Save(*source.manager, source.scene, folder / "scene.ozm", OzmWriterOzm6::eASCII, status))
        << status.GetErrorString();
    ASSERT_TRUE(Save(*pictures.manager, pictures.document, folder / "library.ozm", OzmWriterOzm6::eASCII, status))
        << status.GetErrorString();
    const std::string scene = ReadBytes(folder / "scene.ozm");
    const std::string library = ReadBytes(folder / "library.ozm");
    std::string longer;
    // Four values more than a 64 x 64 picture holds, 12292 in all, and far more than the 60 bytes
    // of the "picture" record.
    for (int i = 0; i < k64x64Bytes + 4; ++i) longer += (i ? "," : "") + std::to_string(Pixel(i));

    struct Case
    {
        const char* id;
        bool inScene;     // the scene information, else the "picture" record
        const char* cut;  // replaces "ImageData" when not null
        const char* encoding;
        bool kept;
    };
    // The short lists hold 3, 10 and 17, the right first three bytes, so it can only be their
    // number that gets them refused.
    const Case cases[] = {
        {"InformationShort", true, "ImageData: 3,10,17", "0", false},
        {"InformationLonger", true, nullptr, "0", true},
        {"InformationEncoded", true, nullptr, "1", false},
        {"RecordShort", false, "ImageData: 3,10,17", "0", false},
        {"RecordEmpty", false, "ImageData: ", "0", false},
        {"RecordLonger", false, nullptr, "0", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::string text = c.inScene ? scene : library;
        // Everything below is searched from this block on, so the edits land in the chosen
        // thumbnail and not in an earlier one.
        const size_t block = c.inScene ? text.find("SceneInfo: ") : text.find("Thumbnail: \"Thumbnail::picture\"");
        ASSERT_NE(block, std::string::npos);
        const size_t data = text.find("ImageData: ", block);
        // Long value lists go on over lines that start with a comma.
        size_t end = text.find('\n', data);
        // Moves end on as long as the next line begins with a comma after its indent, so that the
        // whole list is replaced and no values of the old one are left behind.
        while (text.find_first_not_of(" \t", end + 1) != std::string::npos &&
               text[text.find_first_not_of(" \t", end + 1)] == ',')
            end = text.find('\n', end + 1);
        text.replace(data, end - data, c.cut ? std::string(c.cut) : "ImageData: " + longer);
        // Searched after the pixels were replaced, as a position taken earlier could be off by the
        // change in length.
        const size_t encoding = text.find("ImageEncoding: 0", block);
        // 16 is the length of "ImageEncoding: 0", so the label and its value are replaced
        // together.
        text.replace(encoding, 16, std::string("ImageEncoding: ") + c.encoding);
        const std::string path = folder / (std::string(c.id) + ".ozm");
        // The takes carry none: the information is the only source.
        WriteBytes(path, c.inScene ? WithoutThumbnails(text, text.find("Takes: ")) : text);

        if (c.inScene)
        {
            World target;
            ASSERT_TRUE(Load(*target.manager, target.scene, path, status)) << status.GetErrorString();
            // A longer list must still give exactly 12288 matching bytes, the four extra ones
            // dropped. In the other cases the thumbnail has to be absent, not merely different.
            EXPECT_EQ(Differs(target.Thumbnail(), OzmThumbnail::eRGB_24, k64x64Bytes), c.kept ? "" : "no thumbnail");
            continue;
        }
        Library target;
        ASSERT_TRUE(Load(*target.manager, target.document, path, status)) << status.GetErrorString();
        // For records only the presence is checked: a refused picture must not turn up in the
        // document at all.
        EXPECT_EQ(target.Find("picture") != nullptr, c.kept);
    }
}

}  // namespace
