// Collada documents written through the exporter: the text pieces (numbers,
// element writer, ids, image URIs), the transform of a node as a stack or
// one matrix, and the save through a temporary file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/collada/collada_writer_text.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/name_marks.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_element_array.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {

// Names a parameterized case after the id field of its row, so a failure shows "tenth" instead of
// a number. GoogleTest accepts just letters, digits and underscores here, and ids must differ
// within one suite.
template <class Row>
std::string ParamId(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.id;
}

// Builds the string from the reported length, so it does not depend on a terminator in the buffer.
// The success result is dropped, so a caller with an infinity or NaN would simply get the text
// "0".
std::string Real(double value)
{
    char out[kOzmColladaRealRoom];
    int length = 0;
    OzmColladaFormatReal(out, value, length);
    return std::string(out, size_t(length));
}

// ---- Numbers -------------------------------------------------------------------------

struct RealCase
{
    const char* id;
    double value;
    const char* text;
};
// Six decimals are kept when they still read back as the same float. 0.1234567 would become
// 0.123457, a different float, so it gets more digits. 1e-9 would become 0.000000, so it gets an
// exponent.
const RealCase kRealCases[] = {
    {"zero", 0.0, "0.000000"},
    {"negative_zero_keeps_its_sign", -0.0, "-0.000000"},
    {"tenth", 0.1, "0.100000"},
    {"fixed_when_single_precision_reads_back", 123456.7891, "123456.789100"},
    {"more_digits_when_fixed_loses_them", 0.1234567, "0.1234567"},
    {"exponent_for_tiny_values", 1e-9, "1e-09"},
    {"exponent_for_huge_values", 1e20, "1e+20"},
    {"negative", -2.5, "-2.500000"},
};
class ColladaWrittenReal : public testing::TestWithParam<RealCase>
{};
TEST_P(ColladaWrittenReal, ReadsBackWithinSinglePrecision)
{
    const RealCase& row = GetParam();
    const std::string text = Real(row.value);
    EXPECT_EQ(text, row.text);
    // Compares as float, since single precision is what the text promises to keep. Negative zero
    // equals zero here, so it is the text comparison above that pins its sign.
    EXPECT_EQ(float(std::strtod(text.c_str(), nullptr)), float(row.value));
}
INSTANTIATE_TEST_SUITE_P(Values, ColladaWrittenReal, testing::ValuesIn(kRealCases), ParamId<RealCase>);

TEST(ColladaRealText, InfinityAndNanWriteZeroAndSaySo)
{
    char out[kOzmColladaRealRoom];
    int length = 0;
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()})
    {
        // A refused number still leaves valid text and its length behind, so a caller that ignores
        // the result writes "0" and the document stays readable.
        EXPECT_FALSE(OzmColladaFormatReal(out, bad, length));
        EXPECT_EQ(std::string(out, size_t(length)), "0");
    }
    OzmColladaXml xml;
    xml.Open("a").BeginInline();
    xml.Real(std::nan(""));
    xml.Close();
    // The writer does not stop at the bad value but counts it, which lets its user report the loss
    // after the document is complete.
    EXPECT_EQ(xml.BadNumbers(), 1);
}

// ---- Element writer --------------------------------------------------------------------

TEST(ColladaWrittenXml, NestsIndentsAndEscapes)
{
    // The line break in the attribute must come out as a character reference, because an XML
    // parser turns a raw one into a blank. Leaf with empty text and Open followed directly by
    // Close both shrink to a self-closing tag.
    OzmColladaXml xml;
    xml.Open("a").Attr("name", "x\"<&>\ny");
    xml.Leaf("b", "1 < 2 & 3");
    xml.Leaf("empty", "");
    xml.Open("c").Open("d").Close().Close();
    xml.Close();
    EXPECT_EQ(xml.Str(), "<a name=\"x&quot;&lt;&amp;&gt;&#10;y\">\n  <b>1 &lt; 2 &amp; 3</b>\n  <empty/>\n"
                         "  <c>\n    <d/>\n  </c>\n</a>");
}

TEST(ColladaWrittenXml, ListsBreakBeforeEverySixteenthItemAndInlineListsNever)
{
    OzmColladaXml xml;
    // Seventeen values are one more than a full line of sixteen, the smallest list that shows a
    // break in the middle.
    std::vector<double> values(17, 1.0);
    xml.Open("float_array");
    xml.Reals(values.data(), values.size());
    xml.Close();
    const std::string& text = xml.Str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // before 0 and 16, after the last
    EXPECT_EQ(text.rfind("<float_array>\n1.000000 1.000000", 0), 0u);
    // The seventeenth value stands alone on its line, and the closing tag follows on a line of its
    // own.
    EXPECT_NE(text.find("1.000000\n1.000000\n</float_array>"), std::string::npos);

    OzmColladaXml line;
    // BeginInline must come before the first value: it keeps the items on the line of the opening
    // tag and the closing tag directly after them, which short vectors such as this one use.
    line.Open("translate").BeginInline();
    for (int k = 1; k <= 3; ++k) line.Real(k);
    line.Close();
    EXPECT_EQ(line.Str(), "<translate>1.000000 2.000000 3.000000</translate>");
}

TEST(ColladaWrittenXml, NamesBreakOnceTheirLengthsPassSeventy)
{
    OzmColladaXml xml;
    xml.Open("Name_array");
    xml.Names({std::string(80, 'a'), "b", "c"});
    xml.Close();
    // The expected breaks are the one before the first name and the one after the last. The
    // 80-character name by itself does not push "b" onto a new line.
    EXPECT_EQ(xml.Str(), "<Name_array>\n" + std::string(80, 'a') + " b c\n</Name_array>");
}

// ---- Ids ------------------------------------------------------------------------------------

struct NameCase
{
    const char* id;
    const char* name;
    const char* ncname;
};
// A byte that cannot stand in the name becomes OZMASC and its decimal value in three digits: "1"
// is 49, so "1st" gives "OZMASC049st". Digits, dots and dashes are replaced at the front but kept
// further in, as "Joint_01.L-a" shows. Text outside ASCII is handled byte by byte, so the two
// bytes of one accented letter give two marks.
const NameCase kNameCases[] = {
    {"kept", "Joint_01.L-a", "Joint_01.L-a"},
    {"digit_first", "1st", "OZMASC049st"},
    {"dash_first", "-x", "OZMASC045x"},
    {"dot_first", ".x", "OZMASC046x"},
    {"blank_and_colon", "a b:c", "aOZMASC032bOZMASC058c"},
    {"markup", "<&>", "OZMASC060OZMASC038OZMASC062"},
    {"empty_takes_fallback", "", "node"},
    {"non_ascii", "caf\xc3\xa9", "cafOZMASC195OZMASC169"},
};
class ColladaWrittenNcName : public testing::TestWithParam<NameCase>
{};
TEST_P(ColladaWrittenNcName, IsValidAndDecodesToTheName)
{
    const std::string ncname = OzmColladaNcName(GetParam().name, "node");
    EXPECT_EQ(ncname, GetParam().ncname);
    // The empty name was replaced by the fallback, which carries no marks that could lead back to
    // an empty string, so the decoding half does not apply to that row.
    if (!*GetParam().name) return;
    OzmString decoded(ncname.c_str());
    DecodeNameCharacters(decoded);
    EXPECT_STREQ(decoded.Buffer(), GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(Names, ColladaWrittenNcName, testing::ValuesIn(kNameCases), ParamId<NameCase>);

TEST(ColladaWrittenIds, ClashesGetTheFirstFreeSuffix)
{
    // The calls depend on their order, as the object remembers what it gave out. The second "a_b"
    // takes "a_b_1", so a later request for exactly "a_b_1" finds it used and becomes "a_b_1_1".
    // An empty name gives "_", since an id cannot be empty.
    OzmColladaIds ids;
    EXPECT_EQ(ids.Take("a_b"), "a_b");
    EXPECT_EQ(ids.Take("a_b"), "a_b_1");
    EXPECT_EQ(ids.Take("a b"), "aOZMASC032b");
    EXPECT_EQ(ids.Take("a_b_1"), "a_b_1_1");
    EXPECT_EQ(ids.Take(""), "_");
}

// ---- Image paths -------------------------------------------------------------------------------

struct UriCase
{
    const char* id;
    const char* path;
    const char* uri;
};
// A relative path stays relative and an absolute one gets the file scheme. The colon of a drive
// letter is kept, but in a relative name it is encoded, because "ab:c.png" would otherwise read as
// a URI with the scheme "ab". A percent sign is encoded too, as "%25", so that a reader does not
// take it for an escape.
const UriCase kUriCases[] = {
    {"absolute", "/tex/a.png", "file:///tex/a.png"},
    {"drive", "C:\\My Textures\\a.png", "file:///C:/My%20Textures/a.png"},
    {"relative_stays_relative", "tex/a b.png", "tex/a%20b.png"},
    {"reserved_bytes", "/t/50%#1?.png", "file:///t/50%25%231%3F.png"},
    {"utf8_bytes", "/t/caf\xc3\xa9.png", "file:///t/caf%C3%A9.png"},
    {"colon_in_a_relative_name", "ab:c.png", "ab%3Ac.png"},
};
class ColladaWrittenImageUri : public testing::TestWithParam<UriCase>
{};
TEST_P(ColladaWrittenImageUri, IsARealUri)
{
    EXPECT_EQ(OzmColladaImageUri(GetParam().path), GetParam().uri);
}
INSTANTIATE_TEST_SUITE_P(Paths, ColladaWrittenImageUri, testing::ValuesIn(kUriCases), ParamId<UriCase>);

// ---- Layer element arrays ------------------------------------------------------------------

TEST(LayerElementArrayCopyTo, CopiesItemsOfItsTypeAndRefusesOthers)
{
    OzmLayerElementArrayTemplate<OzmVector4> vectors(eOzmDouble4);
    vectors.Add(OzmVector4(1, 2, 3, 4));
    vectors.Add(OzmVector4(5, 6, 7, 8));
    OzmArray<OzmVector4> out;
    ASSERT_TRUE(vectors.CopyTo(out));
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_EQ(out.GetAt(1)[2], 7.0);
    OzmArray<OzmVector2> wrong;
    // Starts with one item in it, so the count of 0 below shows that a refused copy empties its
    // target and does not merely leave it alone.
    wrong.Add(OzmVector2(9, 9));
    EXPECT_FALSE(vectors.CopyTo(wrong));
    EXPECT_EQ(wrong.GetCount(), 0);
    // The refusal is also kept as the array's lock status, apart from the returned false.
    EXPECT_EQ(vectors.GetStatus(), LockAccessStatus::eUnsupportedDTConversion);
}

// ---- Export ------------------------------------------------------------------------------------

struct Session
{
    // The scene is made from the manager inside the initializer list. That works because members
    // are initialized in the order they are declared, so manager has to stay declared before
    // scene.
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        // Gives the manager the notification object that Notes reads. Without it the texts that
        // the exporter reports could not be checked.
        OzmUserNotification::Create(manager, nullptr, "");
        settings = OzmIOSettings::Create(manager, "settings");
    }
    // The manager is the one object destroyed here. The scene, the settings and further scenes a
    // test creates were made through it, so their pointers must not be used after the session
    // ends.
    ~Session() { manager->Destroy(); }
    // Two copies would hold the same manager and destroy it twice.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Exports a document through a fresh exporter and reports success. It takes the document as an
    // argument so that a test can hand in a null one and watch a save fail.
    bool Export(const std::string& path, OzmDocument* document)
    {
        const int format = OzmIOPluginRegistry::Of(manager)->FindWriterIDByExtension("dae");
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        // A negative format means that no writer is registered for "dae". The short circuit then
        // skips Initialize, and ok stays false so Export is skipped as well.
        bool ok = format >= 0 && exporter->Initialize(path.c_str(), format, settings);
        if (ok) ok = exporter->Export(document);
        // The message has to be copied before Destroy, as the status belongs to the exporter. It
        // is stored on success too, so status describes the latest call, whether export or import.
        status = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return ok;
    }
    bool Export(const std::string& path) { return Export(path, scene); }

    // Reads a file into the given scene, with the same settings object as the export, so options a
    // test has set for writing are still there. The scene is an argument because round trips read
    // into a second, empty one.
    bool Import(const std::string& path, OzmScene* into)
    {
        OzmImporter* importer = OzmImporter::Create(manager, "");
        // Passes -1 in place of a format id, where Export looks its format up by extension.
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok) ok = importer->Import(into);
        status = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return ok;
    }

    // Every detail of the file entry, joined.
    std::string Notes() const
    {
        std::string text;
        OzmUserNotification* notification = manager->GetUserNotification();
        const OzmAccumulatorEntry* entry =
            notification ? notification->GetEntry(OzmUserNotification::eFileIONotify) : nullptr;
        // A missing notification or entry leaves the text empty instead of failing. The details
        // are joined without a separator, so tests search for a part of one detail rather than
        // compare the whole.
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) text += entry->GetDetail(i).Buffer();
        return text;
    }

    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings = nullptr;
    std::string status;
};

// Reads in binary mode, so that line ends arrive as they were written and the exact comparisons
// with "\n" hold on Windows as well. A file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The transform elements of node "n", one "element sid: text" a line.
std::string Transforms(const std::string& document)
{
    // Walks from tag to tag, starting at the node and stopping at the first "<extra>" after it, or
    // at the end of the text when there is none. Closing tags begin with a slash and so fail the
    // element test below.
    std::string out;
    size_t at = document.find("<node id=\"n\"");
    const size_t end = document.find("<extra>", at);
    while (at != std::string::npos && at < end)
    {
        at = document.find('<', at + 1);
        if (at >= end) break;
        const size_t close = document.find('>', at);
        const std::string tag = document.substr(at + 1, close - at - 1);
        const std::string element = tag.substr(0, tag.find(' '));
        if (element != "translate" && element != "rotate" && element != "scale" && element != "matrix") continue;
        const size_t sid = tag.find("sid=\"");
        // The offset 5 is the length of sid=" and so leads to the value itself. The four elements
        // picked above must carry a sid. For a tag translate with the sid "rotatePivot" the line
        // begins "translate rotatePivot: ".
        out += element + " " + tag.substr(sid + 5, tag.find('"', sid + 5) - sid - 5) + ": ";
        out += document.substr(close + 1, document.find('<', close) - close - 1) + "\n";
    }
    return out;
}

// One node setup with the exact transform lines it should give, in the form Transforms returns.
struct StackCase
{
    const char* id;
    OzmDouble3 t, r, s;
    EOzmRotationOrder order;
    OzmVector4 rotationPivot;
    const char* text;
    // Last and with a default, so the rows without animation can leave it out.
    bool animateRotationY = false;
};
// COLLADA applies the transform listed last first, so the XYZ order is written Z, Y, X. At rest
// the XYZ rotations are dropped, while the ZYX order writes its three even at zero. The inverse
// pivot shows -0.000000 because it negates the zeros of (0, 5, 0) and the number text keeps the
// sign. An animated axis is written although its value is zero.
const StackCase kStackCases[] = {
    {"trs_xyz",
     {1, 2, 3},
     {10, 20, 30},
     {2, 2, 2},
     eEulerXYZ,
     {0, 0, 0, 0},
     "translate translate: 1.000000 2.000000 3.000000\n"
     "rotate rotateZ: 0.000000 0.000000 1.000000 30.000000\n"
     "rotate rotateY: 0.000000 1.000000 0.000000 20.000000\n"
     "rotate rotateX: 1.000000 0.000000 0.000000 10.000000\n"
     "scale scale: 2.000000 2.000000 2.000000\n"},
    {"identity_writes_nothing", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, eEulerXYZ, {0, 0, 0, 0}, ""},
    {"zyx_writes_all_three_rotations",
     {0, 0, 0},
     {0, 0, 0},
     {1, 1, 1},
     eEulerZYX,
     {0, 0, 0, 0},
     "rotate rotateX: 1.000000 0.000000 0.000000 0.000000\n"
     "rotate rotateY: 0.000000 1.000000 0.000000 0.000000\n"
     "rotate rotateZ: 0.000000 0.000000 1.000000 0.000000\n"},
    {"rotation_pivot_and_its_inverse",
     {0, 0, 0},
     {0, 0, 0},
     {1, 1, 1},
     eEulerXYZ,
     {0, 5, 0, 0},
     "translate rotatePivot: 0.000000 5.000000 0.000000\n"
     "translate rotatePivotInverse: -0.000000 -5.000000 -0.000000\n"},
    {"animated_rotation_at_rest",
     {0, 0, 0},
     {0, 0, 0},
     {1, 1, 1},
     eEulerXYZ,
     {0, 0, 0, 0},
     "rotate rotateY: 0.000000 1.000000 0.000000 0.000000\n",
     true},
};
class ColladaTransformStack : public testing::TestWithParam<StackCase>
{};
// Builds a node from the row, exports it as a stack of elements and compares the lines that
// Transforms finds. The node must be named "n", as that is the id searched for.
TEST_P(ColladaTransformStack, WritesTheElementsThatAreNotAtRest)
{
    const StackCase& row = GetParam();
    TempFolder folder;
    Session session;
    OzmNode* node = OzmNode::Create(session.scene, "n");
    session.scene->GetRootNode()->AddChild(node);
    node->LclTranslation.Set(&row.t, eOzmDouble3);
    node->LclRotation.Set(&row.r, eOzmDouble3);
    node->LclScaling.Set(&row.s, eOzmDouble3);
    node->SetRotationOrder(OzmNode::eSourcePivot, row.order);
    node->SetRotationPivot(OzmNode::eSourcePivot, row.rotationPivot);
    if (row.animateRotationY)
    {
        OzmAnimStack* stack = OzmAnimStack::Create(session.scene, "take");
        OzmAnimLayer* layer = OzmAnimLayer::Create(session.scene, "base");
        stack->AddMember(layer);
        // The true argument asks for the curve to be created, as the new layer has none yet for
        // this channel.
        OzmAnimCurve* curve = node->LclRotation.GetCurve(layer, "Y", true);
        ASSERT_NE(curve, nullptr);
        curve->KeyModifyBegin();
        // KeyAdd returns the index of the new key, which KeySetValue then needs. One key of value
        // 0 is enough here to make the axis count as animated while leaving it at rest.
        curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 0.0f);
        curve->KeyModifyEnd();
    }
    // Asks for separate elements. The matrix test below leaves this option alone and gets a single
    // matrix, so the default is the other form.
    session.settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", false);
    ASSERT_TRUE(session.Export(folder / "stack.dae")) << session.status;
    EXPECT_EQ(Transforms(ReadText(folder / "stack.dae")), row.text);
}
INSTANTIATE_TEST_SUITE_P(Nodes, ColladaTransformStack, testing::ValuesIn(kStackCases), ParamId<StackCase>);

TEST(ColladaTransformMatrix, IsTheLocalMatrixRowByRow)
{
    TempFolder folder;
    Session session;
    OzmNode* parent = OzmNode::Create(session.scene, "parent");
    OzmNode* node = OzmNode::Create(session.scene, "n");
    session.scene->GetRootNode()->AddChild(parent);
    parent->AddChild(node);
    // The parent's 7 must not appear in the matrix of the child. The child's own 1 lands in the
    // fourth number, the end of the first row, which tells rows from columns as well as local from
    // global.
    const OzmDouble3 up(0, 7, 0), right(1, 0, 0);
    parent->LclTranslation.Set(&up, eOzmDouble3);
    node->LclTranslation.Set(&right, eOzmDouble3);
    ASSERT_TRUE(session.Export(folder / "matrix.dae")) << session.status;
    EXPECT_EQ(Transforms(ReadText(folder / "matrix.dae")),
              "matrix matrix: 1.000000 0.000000 0.000000 1.000000 0.000000 1.000000 0.000000 0.000000 "
              "0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000\n");
}

struct RateCase
{
    const char* id;
    double rate;
    // Whether the notes should mention the option. The export itself has to succeed for every row
    // of the table.
    bool reported;
};
// NaN has a row of its own because it fails every ordered comparison: a check for "rate <= 0"
// alone would let it through. Infinity is positive and needs the same care.
const RateCase kRateCases[] = {
    {"positive", 24.0, false},
    {"zero", 0.0, true},
    {"negative", -5.0, true},
    {"nan", std::numeric_limits<double>::quiet_NaN(), true},
    {"infinite", std::numeric_limits<double>::infinity(), true},
};
class ColladaFrameRateOption : public testing::TestWithParam<RateCase>
{};
TEST_P(ColladaFrameRateOption, ThatIsNoPositiveNumberIsReportedAndTheWriteGoesOn)
{
    TempFolder folder;
    Session session;
    session.settings->SetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", GetParam().rate);
    ASSERT_TRUE(session.Export(folder / "rate.dae")) << session.status;
    EXPECT_EQ(session.Notes().find("FrameRate option") != std::string::npos, GetParam().reported) << session.Notes();
}
INSTANTIATE_TEST_SUITE_P(Rates, ColladaFrameRateOption, testing::ValuesIn(kRateCases), ParamId<RateCase>);

// Counts from one position past the last hit, so overlapping hits count too. Callers search for a
// tag with its trailing blank, which keeps a longer element name that begins the same way out of
// the count.
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(ColladaEffects, AChannelHoldsOneTextureAndChannelsKeepTheSchemaOrder)
{
    TempFolder folder;
    Session session;
    OzmMesh* mesh = OzmMesh::Create(session.scene, "m");
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int k = 0; k < 3; ++k) mesh->AddPolygon(k);
    mesh->EndPolygon();
    OzmNode* node = OzmNode::Create(session.scene, "n");
    node->SetNodeAttribute(mesh);
    session.scene->GetRootNode()->AddChild(node);
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(session.scene, "shiny");
    node->AddMaterial(phong);
    // Both textures are connected to the same channel, in this order, so the first is the one to
    // be written and the second the one to be reported.
    for (const char* name : {"first", "second"})
    {
        OzmFileTexture* texture = OzmFileTexture::Create(session.scene, name);
        texture->SetFileName((std::string("/t/") + name + ".png").c_str());
        phong->Diffuse.ConnectSrcObject(texture);
    }
    ASSERT_TRUE(session.Export(folder / "effects.dae")) << session.status;
    const std::string text = ReadText(folder / "effects.dae");
    EXPECT_EQ(Count(text, "<texture "), 1u);
    // The dropped texture must not leave its image behind in the image library either.
    EXPECT_EQ(Count(text, "<image "), 1u);
    EXPECT_NE(session.Notes().find("holds one texture: second is not written"), std::string::npos) << session.Notes();
    // The texture names a sampler, whose surface names the image.
    EXPECT_NE(text.find("<texture texture=\"first-image-sampler\" texcoord=\"CHANNEL0\"/>"), std::string::npos);
    EXPECT_NE(text.find("<sampler2D>\n"), std::string::npos);
    // Each channel is searched from the start of the text and has to lie behind the one before it.
    // A position that fails to grow means the order was broken, which the COLLADA schema does not
    // allow.
    size_t last = 0;
    for (const char* channel : {"<emission>", "<ambient>", "<diffuse>", "<specular>", "<shininess>", "<reflective>",
                                "<reflectivity>", "<transparent ", "<transparency>"})
    {
        const size_t at = text.find(channel);
        ASSERT_NE(at, std::string::npos) << channel;
        EXPECT_GT(at, last) << channel;
        last = at;
    }
}

TEST(ColladaEffects, TexturesHeldInLayerElementsAreWrittenAndTheSceneKeepsThem)
{
    TempFolder folder;
    Session session;
    OzmMesh* mesh = OzmMesh::Create(session.scene, "m");
    mesh->InitControlPoints(3);
    // Two triangles over the same three points are enough, since the polygons need to differ in
    // nothing but their material and texture.
    for (int p = 0; p < 2; ++p)
    {
        mesh->BeginPolygon();
        for (int k = 0; k < 3; ++k) mesh->AddPolygon(k);
        mesh->EndPolygon();
    }
    OzmNode* node = OzmNode::Create(session.scene, "n");
    node->SetNodeAttribute(mesh);
    session.scene->GetRootNode()->AddChild(node);
    OzmSurfacePhong* plain = OzmSurfacePhong::Create(session.scene, "plain");
    OzmSurfacePhong* painted = OzmSurfacePhong::Create(session.scene, "painted");
    node->AddMaterial(plain);
    node->AddMaterial(painted);
    OzmFileTexture* paint = OzmFileTexture::Create(session.scene, "paint");
    paint->SetFileName("/t/paint.png");
    // Uses the first layer if the mesh already has one. Otherwise CreateLayer makes it and returns
    // its index, which GetLayer turns into the layer.
    OzmLayer* layer = mesh->GetLayer(0) ? mesh->GetLayer(0) : mesh->GetLayer(mesh->CreateLayer());
    OzmLayerElementMaterial* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eByPolygon);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // One index per polygon, into the materials of the node in the order they were added: polygon
    // 0 shows "plain", polygon 1 shows "painted".
    materials->GetIndexArray().Add(0);
    materials->GetIndexArray().Add(1);
    layer->SetMaterials(materials);
    // Only the second polygon, which shows "painted", has the texture.
    OzmLayerElementTexture* textures = OzmLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(OzmLayerElement::eByPolygon);
    textures->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    textures->GetDirectArray().Add(paint);
    // The -1 says that polygon 0 has no texture. The 0 that follows points polygon 1 at the first
    // entry of the direct array, the paint.
    textures->GetIndexArray().Add(-1);
    textures->GetIndexArray().Add(0);
    layer->SetTextures(OzmLayerElement::eTextureDiffuse, textures);

    ASSERT_TRUE(session.Export(folder / "layers.dae")) << session.status;
    const std::string text = ReadText(folder / "layers.dae");
    EXPECT_EQ(Count(text, "<texture "), 1u);
    // The closing quote is left out of the search, so an id that goes on after the material name
    // is found as well. As the document holds one texture, finding it after this point rules out
    // the effect of the "plain" material if that comes first.
    const size_t effect = text.find("<effect id=\"painted");
    ASSERT_NE(effect, std::string::npos);
    EXPECT_NE(text.find("<texture texture=\"paint-image-sampler\"", effect), std::string::npos);
    // Nothing of the scene moved: the texture stays in its element and no
    // material gained a connection.
    EXPECT_EQ(layer->GetTextures(OzmLayerElement::eTextureDiffuse), textures);
    EXPECT_EQ(textures->GetIndexArray().GetAt(1), 0);
    // The exporter has to find the texture through the layer element. Connecting it to the
    // material as a shortcut would show here as a count of 1.
    EXPECT_EQ(painted->Diffuse.GetSrcObjectCount(), 0);
    EXPECT_EQ(node->GetMaterialCount(), 2);
}

TEST(ColladaEffects, AShaderGoesOutAsAnImportWithItsParametersAndComesBack)
{
    TempFolder folder;
    Session session;
    // A minimal document with one triangle whose material refers to a shader file and sets five
    // parameters: an integer, a float, a float triple, a string and a surface. The geometry is
    // there so that the material is bound to something and reaches the scene.
    WriteBytes(folder / "in.dae", R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_images><image id="img"><init_from>file:///maps/glow.png</init_from></image></library_images>
<library_materials><material id="m" name="Glow"><instance_effect url="#fx">
  <setparam ref="count"><int>7</int></setparam>
  <setparam ref="gain"><float>0.5</float></setparam>
  <setparam ref="tint"><float3>0.1 0.2 0.3</float3></setparam>
  <setparam ref="label"><string>hot</string></setparam>
  <setparam ref="map"><surface type="2D"><init_from>img</init_from></surface></setparam>
</instance_effect></material></library_materials>
<library_effects><effect id="fx"><profile_COMMON><technique sid="t"><lambert/></technique></profile_COMMON>
  <extra type="import"><technique profile="NVIDIA_FXCOMPOSER"><import url="/shaders/glow.cgfx" compiler_options="" profile="CGFX"/>
  </technique></extra></effect></library_effects>
<library_geometries><geometry id="tri"><mesh>
  <source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
    <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
  <triangles count="1" material="s"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="vs"><node id="N" name="N"><instance_geometry url="#tri">
  <bind_material><technique_common><instance_material symbol="s" target="#m"/></technique_common></bind_material>
</instance_geometry></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene></COLLADA>)");
    ASSERT_TRUE(session.Import(folder / "in.dae", session.scene)) << session.status;
    ASSERT_TRUE(session.Export(folder / "out.dae")) << session.status;
    const std::string text = ReadText(folder / "out.dae");
    // The output is equal in meaning, not in text: 0.5 is written with six decimals, the image id
    // "img" becomes "img-image", the profile comes out in lower case, and the lambert of the input
    // is replaced by an empty constant.
    for (const char* part :
         {"<setparam ref=\"count\">\n", "<int>7</int>", "<float>0.500000</float>",
          "<float3>0.100000 0.200000 0.300000</float3>", "<init_from>img-image</init_from>",
          "<import url=\"/shaders/glow.cgfx\" compiler_options=\"\" profile=\"cgfx\"/>", "<constant/>"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // The string parameter is the one of the five that is left out, and the notes must name it so
    // that the loss is not silent.
    EXPECT_EQ(text.find("<string>"), std::string::npos);
    EXPECT_NE(session.Notes().find("Shader parameter label is not written"), std::string::npos) << session.Notes();

    // A second scene under the same manager keeps what is read back apart from what was exported,
    // so child 0 of its root can only come from the new file.
    OzmScene* back = OzmScene::Create(session.manager, "back");
    ASSERT_TRUE(session.Import(folder / "out.dae", back)) << session.status;
    OzmNode* node = back->GetRootNode()->GetChild(0);
    ASSERT_TRUE(node && node->GetMaterialCount() == 1);
    OzmSurfaceMaterial* glow = node->GetMaterial(0);
    int count = 0;
    ASSERT_TRUE(glow->FindProperty("count").IsValid());
    glow->FindProperty("count").Get(&count, eOzmInt);
    EXPECT_EQ(count, 7);
    // Having the parameters is not enough: the material must again have a shader implementation
    // attached, which shows that the import element was read too.
    EXPECT_TRUE(glow->GetCurrentImplementation());
}

TEST(ColladaEffects, ATextureOnAChannelTheShadingModelLacksIsReportedNotWritten)
{
    TempFolder folder;
    Session session;
    OzmMesh* mesh = OzmMesh::Create(session.scene, "m");
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int k = 0; k < 3; ++k) mesh->AddPolygon(k);
    mesh->EndPolygon();
    OzmNode* node = OzmNode::Create(session.scene, "n");
    node->SetNodeAttribute(mesh);
    session.scene->GetRootNode()->AddChild(node);
    OzmSurfaceMaterial* flat = OzmSurfaceMaterial::Create(session.scene, "flat");
    // The channels written depend on the shading model, not on the properties a material happens
    // to have. The property added next gives this material a textured diffuse color that a
    // constant shader has no place for.
    const OzmString constant("constant");
    flat->ShadingModel.Set(&constant, eOzmString);
    OzmProperty diffuse = OzmProperty::Create(flat, OzmDouble3DT, "DiffuseColor", "");
    diffuse.ConnectSrcObject(OzmFileTexture::Create(session.scene, "paint"));
    node->AddMaterial(flat);
    ASSERT_TRUE(session.Export(folder / "constant.dae")) << session.status;
    const std::string text = ReadText(folder / "constant.dae");
    EXPECT_NE(text.find("<constant>"), std::string::npos);
    EXPECT_EQ(text.find("<texture "), std::string::npos);
    // Neither the texture nor an empty diffuse element may remain, and the note has to name both
    // the material and the texture.
    EXPECT_EQ(text.find("<diffuse>"), std::string::npos);
    EXPECT_NE(
        session.Notes().find("The constant material flat has no diffuse channel: its texture paint is not written."),
        std::string::npos)
        << session.Notes();
}

TEST(ColladaVisualScene, TheAmbientLightNodeComesBeforeTheExtra)
{
    TempFolder folder;
    Session session;
    // The ambient color is a global setting of the scene, with no light object behind it. The
    // exporter turns it into a light with the id "SceneAmbient" and a node that instances it.
    session.scene->GetGlobalSettings()->SetAmbientColor(OzmColor(0.2, 0.3, 0.4));
    ASSERT_TRUE(session.Export(folder / "ambient.dae")) << session.status;
    const std::string text = ReadText(folder / "ambient.dae");
    const size_t light = text.find("<instance_light url=\"#SceneAmbient\"/>");
    ASSERT_NE(light, std::string::npos);
    // The inner search finds the visual scene first, so an extra element in an earlier library is
    // not mistaken for the one of the scene.
    EXPECT_LT(light, text.find("<extra>", text.find("<visual_scene")));
    const size_t ambient = text.find("<ambient>");
    ASSERT_NE(ambient, std::string::npos);
    // Both searches start at the ambient element. Equal positions mean that the first color after
    // it is the expected one, not some later match.
    EXPECT_EQ(text.find("<color sid=\"color\">0.200000 0.300000 0.400000</color>", ambient),
              text.find("<color", ambient));
    // The empty scene still has one node before the light's.
    EXPECT_LT(text.find("<node id=\"empty\"/>"), light);
}

TEST(ColladaNodes, AGeometricTransformGetsAPivotNodeThatHoldsTheInstance)
{
    TempFolder folder;
    Session session;
    OzmMesh* mesh = OzmMesh::Create(session.scene, "m");
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int k = 0; k < 3; ++k) mesh->AddPolygon(k);
    mesh->EndPolygon();
    OzmNode* node = OzmNode::Create(session.scene, "n");
    node->SetNodeAttribute(mesh);
    // A geometric transform moves the mesh of a node but not its children. A COLLADA node has no
    // such notion, so the mesh needs an extra node of its own that carries the offset.
    node->SetGeometricTranslation(OzmNode::eSourcePivot, OzmVector4(0, 0, 1, 0));
    node->AddChild(OzmNode::Create(session.scene, "child"));
    session.scene->GetRootNode()->AddChild(node);
    ASSERT_TRUE(session.Export(folder / "pivot.dae")) << session.status;
    const std::string text = ReadText(folder / "pivot.dae");
    const size_t pivot = text.find("<node id=\"n-Pivot\" name=\"n-Pivot\">");
    ASSERT_NE(pivot, std::string::npos) << text;
    const size_t instance = text.find("<instance_geometry", pivot);
    // The first closing tag after the pivot node is its own as long as it has no child nodes. The
    // instance has to lie before it, and the child node after it.
    const size_t end = text.find("</node>", pivot);
    EXPECT_LT(instance, end);
    EXPECT_NE(text.find("<translate>0.000000 0.000000 1.000000</translate>", pivot), std::string::npos);
    // Unlike the stack of an ordinary node, the pivot node writes its rotation even when the angle
    // is zero.
    EXPECT_NE(text.find("<rotate>1.000000 0.000000 0.000000 0.000000</rotate>", pivot), std::string::npos);
    // Children stay under the node itself, after its pivot node.
    EXPECT_GT(text.find("<node id=\"child\""), end);
}

TEST(ColladaNodes, ANodeThatCannotBeWrittenIsReportedAndTheWriteGoesOn)
{
    TempFolder folder;
    Session session;
    OzmNode* surface = OzmNode::Create(session.scene, "surface");
    // The surface is created without control points, so the conversion to a mesh has nothing to
    // work on and fails.
    surface->SetNodeAttribute(OzmNurbs::Create(session.scene, "nurbs"));
    session.scene->GetRootNode()->AddChild(surface);
    session.scene->GetRootNode()->AddChild(OzmNode::Create(session.scene, "after"));
    ASSERT_TRUE(session.Export(folder / "nurbs.dae")) << session.status;
    const std::string text = ReadText(folder / "nurbs.dae");
    EXPECT_NE(text.find("<node id=\"surface\""), std::string::npos);
    // The node that follows the failed one must still be there. The failed node stays as well,
    // without geometry, and no empty geometry library is written for it.
    EXPECT_NE(text.find("<node id=\"after\""), std::string::npos);
    EXPECT_EQ(text.find("<library_geometries>"), std::string::npos);
    // A NURBS without points cannot be sampled into a mesh.
    EXPECT_NE(session.Notes().find("Node 'surface' will be triangulated."), std::string::npos) << session.Notes();
    // Both notes appear, as the triangulation is announced before it is tried and its failure is
    // reported afterwards.
    EXPECT_NE(session.Notes().find("Could not export the geometry of node surface"), std::string::npos)
        << session.Notes();
}

TEST(ColladaSave, GoesThroughATemporaryFileThatReplacesTheTarget)
{
    TempFolder folder;
    Session session;
    // The test does not create the folders "deep" and "er" itself, so the export has to make them.
    const std::filesystem::path target = std::filesystem::path(folder / "deep") / "er" / "scene.dae";
    ASSERT_TRUE(session.Export(target.string())) << session.status;
    const std::string text = ReadText(target);
    // Searching backwards from position 0 can match just at the start of the text, which makes
    // this a test for a prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA "
                         "xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">",
                         0),
              0u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
    {
        (void)entry;
        ++files;
    }
    // One file in the folder means that the temporary one was renamed or removed, not left beside
    // the target.
    EXPECT_EQ(files, 1);

    // A bare file name goes to the working folder.
    const std::filesystem::path working = std::filesystem::current_path();
    // The working folder belongs to the whole process. It is put back before the result is
    // asserted, because a failed ASSERT leaves the test at once and later tests would run in the
    // wrong folder.
    std::filesystem::current_path(target.parent_path());
    const bool bare = session.Export("bare.dae");
    std::filesystem::current_path(working);
    ASSERT_TRUE(bare) << session.status;
    // Removed so that the file count at the end of the test is 1 again.
    std::filesystem::remove(target.parent_path() / "bare.dae");

    // A write that fails leaves the file there untouched and no other.
    ASSERT_FALSE(session.Export(target.string(), nullptr));
    EXPECT_EQ(ReadText(target), text);
    files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace

// ---- Cameras and lights ---------------------------------------------------------------------

namespace {
// Hangs a new node with the given attribute under the root of the session's scene. The animation
// tests pass null for a node without an attribute. The node is returned so that a caller can go on
// to set its transform.
OzmNode* AddNode(Session& session, const char* name, OzmNodeAttribute* attribute)
{
    OzmNode* node = OzmNode::Create(session.scene, name);
    node->SetNodeAttribute(attribute);
    session.scene->GetRootNode()->AddChild(node);
    return node;
}

struct ApertureModeCase
{
    const char* id;
    OzmCamera::EApertureMode mode;
    // Whether each element is expected in the file. The test compares presence with these flags,
    // so an element too many fails just like a missing one.
    bool xfov, yfov, aspect;
};
// Two angles already fix the shape of the picture, so the aspect ratio is left out when both are
// written. With a single angle the ratio is needed to get the other. The focal length mode is
// written like the horizontal one.
const ApertureModeCase kApertureModeCases[] = {
    {"horizontal_and_vertical_without_aspect", OzmCamera::eHorizAndVert, true, true, false},
    {"horizontal", OzmCamera::eHorizontal, true, false, true},
    {"vertical", OzmCamera::eVertical, false, true, true},
    {"focal_length_as_horizontal", OzmCamera::eFocalLength, true, false, true},
};
class ColladaCameraExport : public testing::TestWithParam<ApertureModeCase>
{};
}  // namespace

TEST_P(ColladaCameraExport, FieldOfViewElementsFollowTheApertureMode)
{
    const ApertureModeCase& row = GetParam();
    TempFolder folder;
    Session session;
    // Left without a name, so the ids below are made from the node: "cam1" gives "cam1-camera". A
    // camera with a name of its own, such as "lens" in the next test, keeps it as its id.
    OzmCamera* camera = OzmCamera::Create(session.scene, "");
    camera->SetApertureMode(row.mode);
    AddNode(session, "cam1", camera);
    ASSERT_TRUE(session.Export(folder / "camera.dae")) << session.status;
    const std::string text = ReadText(folder / "camera.dae");
    EXPECT_NE(text.find("<camera id=\"cam1-camera\" name=\"cam1-camera\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<instance_camera url=\"#cam1-camera\"/>"), std::string::npos);
    EXPECT_EQ(text.find("<xfov sid=\"xfov\">") != std::string::npos, row.xfov);
    EXPECT_EQ(text.find("<yfov sid=\"yfov\">") != std::string::npos, row.yfov);
    EXPECT_EQ(text.find("<aspect_ratio>") != std::string::npos, row.aspect);
}
INSTANTIATE_TEST_SUITE_P(Modes, ColladaCameraExport, testing::ValuesIn(kApertureModeCases), ParamId<ApertureModeCase>);

TEST(ColladaCameras, SharedOnceAndBackThroughTheReader)
{
    TempFolder folder;
    Session session;
    OzmCamera* camera = OzmCamera::Create(session.scene, "lens");
    camera->SetApertureMode(OzmCamera::eHorizAndVert);
    const double fovX = 50.0;
    camera->FieldOfViewX.Set(&fovX, eOzmDouble);
    const double fovY = 35.0;
    camera->FieldOfViewY.Set(&fovY, eOzmDouble);
    camera->SetApertureHeight(0.9449);
    camera->SetApertureWidth(1.4173);
    camera->SetNearPlane(0.5);
    camera->SetFarPlane(900);
    camera->SetSqueezeRatio(1.25);
    OzmNode* first = AddNode(session, "a", camera);
    const OzmDouble3 turn(10, 20, 30), place(1, 2, 3);
    first->LclRotation.Set(&turn, eOzmDouble3);
    first->LclTranslation.Set(&place, eOzmDouble3);
    // The second node takes the same camera object. The file should then hold one camera element
    // with two instances of it.
    AddNode(session, "b", camera);
    ASSERT_TRUE(session.Export(folder / "shared.dae")) << session.status;
    const std::string text = ReadText(folder / "shared.dae");
    EXPECT_EQ(Count(text, "<camera id=\"lens\""), 1u) << text;
    EXPECT_EQ(Count(text, "<instance_camera url=\"#lens\"/>"), 2u);
    // The height was set to 0.9449 and the file holds a number about 2.54 times as large, as
    // between inches and centimetres. The conversion and the six decimals cost some accuracy, so
    // the values read back are compared with a tolerance further down.
    EXPECT_NE(text.find("<vertical_aperture>2.400040</vertical_aperture>"), std::string::npos);
    // The scene keeps its post-rotation; the file undoes the reader's turn.
    EXPECT_DOUBLE_EQ(first->GetPostRotation(OzmNode::eSourcePivot)[1], 0.0);

    OzmScene* back = OzmScene::Create(session.manager, "back");
    ASSERT_TRUE(session.Import(folder / "shared.dae", back)) << session.status;
    OzmNode* node = back->GetRootNode()->FindChild("a");
    ASSERT_TRUE(node);
    OzmCamera* read = OzmCast<OzmCamera>(node->GetNodeAttribute());
    ASSERT_TRUE(read);
    // Sharing has to survive the way back: both nodes must point to one camera object, not to two
    // equal ones.
    EXPECT_EQ(OzmCast<OzmCamera>(back->GetRootNode()->FindChild("b")->GetNodeAttribute()), read);
    // The camera looks the same way once the reader has turned it back.
    const OzmAMatrix before = first->EvaluateGlobalTransform(OzmTime(0));
    const OzmAMatrix after = node->EvaluateGlobalTransform(OzmTime(0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(after[r][c], before[r][c], 1e-4) << r << "," << c;
    EXPECT_EQ(read->GetApertureMode(), OzmCamera::eHorizAndVert);
    EXPECT_DOUBLE_EQ(read->FieldOfViewX.Get(), 50.0);
    EXPECT_DOUBLE_EQ(read->FieldOfViewY.Get(), 35.0);
    EXPECT_NEAR(read->GetApertureHeight(), 0.9449, 1e-5);
    EXPECT_NEAR(read->GetApertureWidth(), 1.4173, 1e-5);
    EXPECT_DOUBLE_EQ(read->GetNearPlane(), 0.5);
    EXPECT_DOUBLE_EQ(read->GetFarPlane(), 900);
    EXPECT_DOUBLE_EQ(read->GetSqueezeRatio(), 1.25);
}

TEST(ColladaLights, KindsRefusedTypesAndRoundTrip)
{
    TempFolder folder;
    Session session;
    // Has no name and no type set. The id is therefore taken from the node, as "Lamp-light", and
    // the round trip expects a point light, which is the default type.
    OzmLight* point = OzmLight::Create(session.scene, "");
    const OzmDouble3 orange(1.0, 0.5, 0.0);
    point->Color.Set(&orange, eOzmDouble3);
    const double intensity = 150.0, angle = 45.0;
    // The file stores intensity divided by 100, so 150 is written as 1.500000 and must be read
    // back as 150.
    point->Intensity.Set(&intensity, eOzmDouble);
    AddNode(session, "Lamp", point);
    OzmLight* spot = OzmLight::Create(session.scene, "spot");
    // The types are held in int variables because Set takes a pointer to the value, and eOzmEnum
    // is given an int.
    const int spotType = OzmLight::eSpot, areaType = OzmLight::eArea;
    spot->LightType.Set(&spotType, eOzmEnum);
    spot->OuterAngle.Set(&angle, eOzmDouble);
    AddNode(session, "s", spot);
    OzmLight* area = OzmLight::Create(session.scene, "area");
    area->LightType.Set(&areaType, eOzmEnum);
    const OzmDouble3 where(1, 2, 3);
    AddNode(session, "panel", area)->LclTranslation.Set(&where, eOzmDouble3);
    ASSERT_TRUE(session.Export(folder / "lights.dae")) << session.status;
    const std::string text = ReadText(folder / "lights.dae");
    EXPECT_NE(text.find("<light id=\"Lamp-light\" name=\"Lamp-light\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<color sid=\"color\">1.000000 0.500000 0.000000</color>"), std::string::npos);
    EXPECT_NE(text.find("<intensity sid=\"intensity\">1.500000</intensity>"), std::string::npos);
    EXPECT_NE(text.find("<falloff_angle sid=\"angle\">45.000000</falloff_angle>"), std::string::npos);
    // The area light is refused; its node stays, with its transform only.
    EXPECT_NE(session.Notes().find("Unknown light type: 3"), std::string::npos) << session.Notes();
    // No instance may refer to the refused light, as a reference without a target would make the
    // document invalid.
    EXPECT_EQ(text.find("#area"), std::string::npos);
    EXPECT_NE(text.find("<node id=\"panel\""), std::string::npos);

    OzmScene* back = OzmScene::Create(session.manager, "back");
    ASSERT_TRUE(session.Import(folder / "lights.dae", back)) << session.status;
    OzmLight* lamp = OzmCast<OzmLight>(back->GetRootNode()->FindChild("Lamp")->GetNodeAttribute());
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->LightType.Get(), OzmLight::ePoint);
    const OzmDouble3 color = lamp->Color.Get();
    EXPECT_DOUBLE_EQ(color[1], 0.5);
    EXPECT_DOUBLE_EQ(lamp->Intensity.Get(), 150.0);
    OzmNode* spotNode = back->GetRootNode()->FindChild("s");
    OzmLight* spotBack = OzmCast<OzmLight>(spotNode->GetNodeAttribute());
    ASSERT_TRUE(spotBack);
    EXPECT_EQ(spotBack->LightType.Get(), OzmLight::eSpot);
    EXPECT_DOUBLE_EQ(spotBack->OuterAngle.Get(), 45.0);
    // The turn for the light's direction is put on the node as a post-rotation by the reader, -90
    // degrees about X. It is not part of the light itself.
    EXPECT_DOUBLE_EQ(spotNode->GetPostRotation(OzmNode::eSourcePivot)[0], -90.0);
}

// ---- Animation -------------------------------------------------------------------------------

namespace {
// A session with one animation stack and one layer, ready for keys. The layer has to be a member
// of the stack, since the curves are created on the layer while the export starts from the scene.
struct Animated
{
    Session session;
    OzmAnimLayer* layer = nullptr;
    Animated()
    {
        OzmAnimStack* stack = OzmAnimStack::Create(session.scene, "take");
        layer = OzmAnimLayer::Create(session.scene, "base");
        stack->AddMember(layer);
    }
    // Keys (seconds, value) with one interpolation on property's channel.
    OzmAnimCurve* Keys(OzmProperty& property, const char* channel, std::vector<std::pair<double, float>> keys,
                       OzmAnimCurveDef::EInterpolationType interpolation = OzmAnimCurveDef::eInterpolationLinear)
    {
        // A null channel means that the property has a single curve, such as an intensity. Vectors
        // name theirs "X", "Y" or "Z". In both cases true creates the curve if it is not there
        // yet.
        OzmAnimCurve* curve = channel ? property.GetCurve(layer, channel, true) : property.GetCurve(layer, true);
        curve->KeyModifyBegin();
        for (const auto& [seconds, value] : keys)
        {
            OzmTime time;
            time.SetSecondDouble(seconds);
            // KeyAdd makes the key and returns its index, and KeySet fills that key. The edits
            // stay between KeyModifyBegin and KeyModifyEnd, as the curve interface expects.
            curve->KeySet(curve->KeyAdd(time), time, value, interpolation);
        }
        curve->KeyModifyEnd();
        return curve;
    }
};
}  // namespace

TEST(ColladaAnimationExport, KeyByKeyCurvesNameWhatWasWritten)
{
    TempFolder folder;
    Animated run;
    OzmNode* box = AddNode(run.session, "Box", nullptr);
    run.Keys(box->LclTranslation, "X", {{0, 0}, {1, 10}});
    run.Keys(box->LclTranslation, "Y", {{0, 3}});  // one key: not written
    // Three cubic keys, so that the middle one has a neighbour on both sides. It is the one whose
    // value and interpolation are checked after the round trip.
    run.Keys(box->LclRotation, "Y", {{0, 0}, {0.5, 45}, {1, 90}}, OzmAnimCurveDef::eInterpolationCubic);
    OzmNode* still = AddNode(run.session, "Still", nullptr);
    run.Keys(still->LclScaling, "X", {{0, 1}});
    // Separate elements are needed here: a curve can target "translate.X" just when the node has a
    // translate element instead of one matrix.
    run.session.settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", false);
    ASSERT_TRUE(run.session.Export(folder / "box.dae")) << run.session.status;
    const std::string text = ReadText(folder / "box.dae");
    EXPECT_NE(text.find("<animation id=\"Box-anim\" name=\"Box\">"), std::string::npos) << text;
    for (const char* id : {"Box-translate.X-input", "Box-translate.X-output", "Box-translate.X-interpolation"})
        EXPECT_NE(text.find(std::string("<source id=\"") + id + "\">"), std::string::npos) << id;
    EXPECT_NE(text.find("<sampler id=\"Box-translate.X\">"), std::string::npos);
    EXPECT_NE(text.find("<channel source=\"#Box-translate.X\" target=\"Box/translate.X\"/>"), std::string::npos);
    // Two names for the two keys of the X curve. They follow the opening tag directly, so this
    // list is written inline.
    EXPECT_NE(text.find(">LINEAR LINEAR</Name_array>"), std::string::npos);
    EXPECT_EQ(text.find("Box-translate.Y"), std::string::npos);
    // Bezier keys give (time, value) tangents; the ends are (0, 0).
    EXPECT_NE(text.find("target=\"Box/rotateY.ANGLE\""), std::string::npos);
    EXPECT_NE(text.find("<source id=\"Box-rotateY.ANGLE-intan\">"), std::string::npos);
    EXPECT_NE(text.find("<accessor source=\"#Box-rotateY.ANGLE-intan-array\" count=\"3\" stride=\"2\">"),
              std::string::npos);
    // A node without a curve of two keys writes no animation at all.
    EXPECT_EQ(text.find("Still-anim"), std::string::npos);
    // The node "Still" adds none, so the three belong to "Box". The trailing blank keeps the
    // enclosing library element out of the count.
    EXPECT_EQ(Count(text, "<animation "), 3u);

    OzmScene* back = OzmScene::Create(run.session.manager, "back");
    ASSERT_TRUE(run.session.Import(folder / "box.dae", back)) << run.session.status;
    OzmNode* node = back->GetRootNode()->FindChild("Box");
    ASSERT_TRUE(node);
    // The criteria select objects of the stack class, which is what makes the static cast valid.
    // The reader made this stack, so its first member is the layer that holds the curves read
    // back.
    auto* stack = static_cast<OzmAnimStack*>(back->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
    auto* layer = static_cast<OzmAnimLayer*>(stack->GetMember(0));
    OzmAnimCurve* x = node->LclTranslation.GetCurve(layer, "X");
    OzmAnimCurve* ry = node->LclRotation.GetCurve(layer, "Y");
    ASSERT_TRUE(x && ry);
    ASSERT_EQ(x->KeyGetCount(), 2);
    EXPECT_DOUBLE_EQ(x->KeyGetTime(1).GetSecondDouble(), 1.0);
    EXPECT_FLOAT_EQ(x->KeyGetValue(1), 10.0f);
    EXPECT_EQ(x->KeyGetInterpolation(0), OzmAnimCurveDef::eInterpolationLinear);
    ASSERT_EQ(ry->KeyGetCount(), 3);
    EXPECT_FLOAT_EQ(ry->KeyGetValue(1), 45.0f);
    EXPECT_EQ(ry->KeyGetInterpolation(1), OzmAnimCurveDef::eInterpolationCubic);
}

TEST(ColladaAnimationExport, SingleMatrixSamplesTheSubtreeAtTheFrameRate)
{
    TempFolder folder;
    Animated run;
    OzmNode* box = AddNode(run.session, "Box", nullptr);
    // The keys of the box end at 0.5 seconds, but those of its child run to 1 second. The samples
    // of the box must cover the longer span.
    run.Keys(box->LclTranslation, "X", {{0, 0}, {0.5, 10}});
    OzmNode* child = OzmNode::Create(run.session.scene, "child");
    box->AddChild(child);
    run.Keys(child->LclRotation, "Z", {{0, 0}, {1, 90}});  // the subtree's keys widen the samples
    ASSERT_TRUE(run.session.Export(folder / "matrix.dae")) << run.session.status;
    const std::string text = ReadText(folder / "matrix.dae");
    EXPECT_NE(text.find("<channel source=\"#Box-matrix\" target=\"Box/matrix\"/>"), std::string::npos) << text;
    // One second at 30 frames gives 30 steps and, with both ends, 31 samples. The output has a
    // stride of 16, the numbers of one matrix.
    EXPECT_NE(text.find("<accessor source=\"#Box-matrix-input-array\" count=\"31\" stride=\"1\">"), std::string::npos);
    EXPECT_NE(text.find("<accessor source=\"#Box-matrix-output-array\" count=\"31\" stride=\"16\">"),
              std::string::npos);

    OzmScene* back = OzmScene::Create(run.session.manager, "back");
    ASSERT_TRUE(run.session.Import(folder / "matrix.dae", back)) << run.session.status;
    OzmNode* node = back->GetRootNode()->FindChild("Box");
    ASSERT_TRUE(node);
    auto* stack = static_cast<OzmAnimStack*>(back->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
    auto* layer = static_cast<OzmAnimLayer*>(stack->GetMember(0));
    // Sampled matrices come back as nine curves.
    for (OzmProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling})
        for (const char* channel : {"X", "Y", "Z"})
        {
            OzmAnimCurve* curve = property->GetCurve(layer, channel);
            ASSERT_TRUE(curve) << channel;
            EXPECT_EQ(curve->KeyGetCount(), 31);
        }
    // Key 15 lies at 15/30, so at 0.5 seconds, where the X curve reaches 10. The tolerance allows
    // for the way through a matrix and its text.
    EXPECT_NEAR(node->LclTranslation.GetCurve(layer, "X")->KeyGetValue(15), 10.0, 1e-4);
}

TEST(ColladaAnimationExport, LightAndCameraCurvesTargetTheirWrittenElements)
{
    TempFolder folder;
    Animated run;
    OzmLight* light = OzmLight::Create(run.session.scene, "bulb");
    const int spotType = OzmLight::eSpot;
    light->LightType.Set(&spotType, eOzmEnum);
    OzmNode* lamp = AddNode(run.session, "Lamp", light);
    // The light has a name, so its targets below begin with "bulb", while the camera without one
    // is reached through its node as "Cam-camera".
    run.Keys(light->Intensity, nullptr, {{0, 50}, {1, 100}});
    run.Keys(light->Color, "Y", {{0, 0}, {1, 1}});
    run.Keys(light->OuterAngle, nullptr, {{0, 30}, {1, 60}});
    run.Keys(lamp->Visibility, nullptr, {{0, 1}, {1, 0}});
    OzmCamera* camera = OzmCamera::Create(run.session.scene, "");
    camera->SetApertureMode(OzmCamera::eHorizAndVert);
    AddNode(run.session, "Cam", camera);
    run.Keys(camera->FieldOfViewX, nullptr, {{0, 40}, {1, 50}});
    run.Keys(camera->FieldOfViewY, nullptr, {{0, 30}, {1, 35}});
    ASSERT_TRUE(run.session.Export(folder / "attributes.dae")) << run.session.status;
    const std::string text = ReadText(folder / "attributes.dae");
    // The channel "Y" of a color becomes "G" in the target, as COLLADA names the parts of a color
    // R, G and B. The visibility belongs to the node, so its target begins with "Lamp" and not
    // with the light.
    for (const char* target :
         {"bulb/intensity", "bulb/color.G", "bulb/angle", "Lamp/visibility", "Cam-camera/xfov", "Cam-camera/yfov"})
        EXPECT_NE(text.find(std::string("target=\"") + target + "\""), std::string::npos) << target << text;
    EXPECT_NE(text.find("<visibility sid=\"visibility\">"), std::string::npos);
    EXPECT_NE(text.find("0.500000 1.000000"), std::string::npos);  // intensity over 100

    OzmScene* back = OzmScene::Create(run.session.manager, "back");
    ASSERT_TRUE(run.session.Import(folder / "attributes.dae", back)) << run.session.status;
    auto* stack = static_cast<OzmAnimStack*>(back->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
    auto* layer = static_cast<OzmAnimLayer*>(stack->GetMember(0));
    OzmLight* bulb = OzmCast<OzmLight>(back->GetRootNode()->FindChild("Lamp")->GetNodeAttribute());
    ASSERT_TRUE(bulb);
    OzmAnimCurve* intensity = bulb->Intensity.GetCurve(layer);
    ASSERT_TRUE(intensity);
    // The first key was written as 0.5 and has to be multiplied back, so curve values follow the
    // same rule of 100 as the plain intensity.
    EXPECT_FLOAT_EQ(intensity->KeyGetValue(0), 50.0f);
    ASSERT_TRUE(bulb->OuterAngle.GetCurve(layer));
    ASSERT_TRUE(bulb->Color.GetCurve(layer, "Y"));
    OzmCamera* lens = OzmCast<OzmCamera>(back->GetRootNode()->FindChild("Cam")->GetNodeAttribute());
    ASSERT_TRUE(lens);
    ASSERT_TRUE(lens->FieldOfViewX.GetCurve(layer) && lens->FieldOfViewY.GetCurve(layer));
    // The second key of the vertical angle tells the two camera curves apart: the horizontal one
    // ends at 50, this one at 35.
    EXPECT_FLOAT_EQ(lens->FieldOfViewY.GetCurve(layer)->KeyGetValue(1), 35.0f);
}
