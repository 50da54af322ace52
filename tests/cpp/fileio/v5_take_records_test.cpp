// Version-5 takes and media: keyed curves of two takes written by the version-5 writer
// come back as the version-7 road brings them; the writer leaves the
// caller's document (take infos, curves) as it was; the summary tells the
// takes without the scene; take files, time warps and import offsets of
// the reader; broken take blocks fail cleanly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/legacy/vf_curve_node.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/summary_records.h"
#include "fileio/native/v5/reader_ozm5.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/ozm_io_header_info.h"
#include "geometry/blend_shape.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/surface_material.h"
#include "geometry/thumbnail.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
using Interpolation = OzmAnimCurveDef::EInterpolationType;
// Setting under which the reader leaves the name of the file's current take once the read options
// have been fetched.
constexpr const char* kCurrentTake = "Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name";

// A manager with one scene, used both for documents to be written and for those read into. The
// helpers are const although they add objects, because const covers only the two pointers and not
// what they point to. Declare a Doc before anything that uses its manager, so that it is destroyed
// last.
struct Doc
{
    Doc() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~Doc() { manager->Destroy(); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    OzmNode* Add(OzmNode* parent, const char* name) const
    {
        // A null parent puts the node directly under the scene's root.
        OzmNode* node = OzmNode::Create(scene, name);
        (parent ? parent : scene->GetRootNode())->AddChild(node);
        return node;
    }
    OzmNode* Find(const char* name) const { return scene->GetRootNode()->FindChild(name, true); }
    OzmAnimStack* Stack(const char* name) const
    {
        return static_cast<OzmAnimStack*>(
            scene->FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), name, 0));
    }
    OzmAnimLayer* Layer(const char* stack) const
    {
        // Gives the first layer of the named take, or null when the scene has no such stack, so
        // callers test the result before they look for curves.
        OzmAnimStack* found = Stack(stack);
        return found
                   ? static_cast<OzmAnimLayer*>(found->GetSrcObject(OzmCriteria::ObjectType(OzmAnimLayer::ClassId), 0))
                   : nullptr;
    }
    // A stack with one layer.
    OzmAnimLayer* AddTake(const char* name) const
    {
        // The layer is returned and not the stack, because keys are set per layer. Layers of
        // different takes share the name "Base", so they are looked up through their stack.
        OzmAnimStack* stack = OzmAnimStack::Create(scene, name);
        OzmAnimLayer* layer = OzmAnimLayer::Create(scene, "Base");
        stack->AddMember(layer);
        return layer;
    }

    OzmManager* manager;
    OzmScene* scene;
};

OzmTime Seconds(double seconds)
{
    // One second counts 141120000 units, which is the form in which CurvesText prints key times.
    OzmTime time;
    time.SetSecondDouble(seconds);
    return time;
}

struct Key
{
    double mSeconds;
    float mValue;
    Interpolation mInterpolation;
};

OzmAnimCurve* KeyChannel(OzmProperty property, OzmAnimLayer* layer, int channel, const std::vector<Key>& keys)
{
    // Node and curve are created when absent and reused otherwise, so calls for several channels
    // of one property build up a single curve node. The curve is returned for tests that look at
    // it again after a write.
    OzmAnimCurveNode* node = property.GetCurveNode(layer, true);
    OzmAnimCurve* curve = node->GetCurve(channel);
    if (!curve) curve = node->CreateCurve(node->GetName(), channel);
    curve->KeyModifyBegin();
    for (const Key& key : keys)
    {
        // KeyAdd makes the key at that time and gives its index, through which KeySet then fills
        // in value and interpolation. The begin and end calls around the loop bracket the whole
        // edit.
        const int index = curve->KeyAdd(Seconds(key.mSeconds));
        curve->KeySet(index, Seconds(key.mSeconds), key.mValue, key.mInterpolation);
    }
    curve->KeyModifyEnd();
    return curve;
}

// T, R and S on three channels, visibility on one, each take with its own keys.
void KeyTransform(OzmNode* node, OzmAnimLayer* layer, float base, double start)
{
    const Interpolation kinds[3] = {OzmAnimCurveDef::eInterpolationCubic, OzmAnimCurveDef::eInterpolationLinear,
                                    OzmAnimCurveDef::eInterpolationConstant};
    OzmProperty transform[3] = {node->LclTranslation, node->LclRotation, node->LclScaling};
    // The interpolation kinds rotate with the channel, so the three channels of a property start
    // with different kinds and each channel uses all three. For base 1 and start 0, the X
    // translation gets 1 cubic at 0 s, 2 linear at 0.5 s and 1 constant at 1.25 s.
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c)
            KeyChannel(transform[p], layer, c,
                       {{start, base + float(p + c), kinds[c]},
                        {start + 0.5, base * 2.0f - float(c), kinds[(c + 1) % 3]},
                        {start + 1.25, base + 0.25f * float(p), kinds[(c + 2) % 3]}});
    // Visibility ends at start + 1, so the transform's last key at start + 1.25 decides where the
    // take's keys end.
    KeyChannel(node->Visibility, layer, 0,
               {{start, 1.0f, OzmAnimCurveDef::eInterpolationConstant},
                {start + 1.0, 0.0f, OzmAnimCurveDef::eInterpolationConstant}});
}

// hips with child knee, and arm; "Walk Cycle" with a comment and spans of
// its own, "Run" without take info (its spans are computed).
void BuildTakes(Doc& doc)
{
    OzmNode* hips = doc.Add(nullptr, "hips");
    OzmNode* knee = doc.Add(hips, "knee");
    OzmNode* arm = doc.Add(nullptr, "arm");
    OzmAnimLayer* walk = doc.AddTake("Walk Cycle");
    OzmAnimLayer* run = doc.AddTake("Run");
    // Walk Cycle moves hips and knee from 0 s to 1.5 s, the knee starting at 0.25 s; Run moves
    // only the arm, from 2 s to 3.25 s. The tests rely on these ends when they check computed
    // spans.
    KeyTransform(hips, walk, 1.0f, 0.0);
    KeyTransform(knee, walk, -3.5f, 0.25);
    KeyTransform(arm, run, 7.0f, 2.0);
    OzmTakeInfo info;
    info.mName = "Walk Cycle";
    info.mImportName = info.mName;
    info.mDescription = "left foot first";
    // Both spans reach beyond the keys, so a span computed from the keys could not pass for the
    // stored one.
    info.mLocalTimeSpan = OzmTimeSpan(Seconds(0.0), Seconds(2.0));
    info.mReferenceTimeSpan = OzmTimeSpan(Seconds(-1.0), Seconds(3.0));
    doc.scene->SetTakeInfo(info);
    const OzmString active("Walk Cycle");
    doc.scene->ActiveAnimStackName.Set(&active, eOzmString);
}

bool Save5(Doc& doc, const std::string& path, OzmStatus& status)
{
    OzmWriterOzm5 writer(*doc.manager, nullptr, 0, status);
    if (!writer.FileCreate(path.c_str())) return false;
    const bool written = writer.Write(doc.scene);
    // Closing stands on the left so that it runs after a failed write too; the other way round, &&
    // would skip it and leave the file open.
    return writer.FileClose() && written;
}

bool Save7(Doc& doc, const std::string& path, OzmStatus& status)
{
    // The version-7 file serves as the measure: tests import both files and expect the same curves
    // from each.
    OzmWriterOzm7 writer(*doc.manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
    if (!writer.FileCreate(path.c_str())) return false;
    const bool written = writer.Write(doc.scene);
    return writer.FileClose() && written;
}

bool ImportInto(Doc& doc, const std::string& path, OzmStatus& status)
{
    OzmImporter* importer = OzmImporter::Create(doc.manager, "");
    const bool read = importer->Initialize(path.c_str(), -1) && importer->Import(doc.scene);
    // The status is copied before the importer that holds it is destroyed.
    status = importer->GetStatus();
    importer->Destroy();
    return read;
}

// The keys of a property's curves in a take's layer, as text.
std::string CurvesText(const Doc& doc, const char* stack, const char* nodeName, const char* propertyName)
{
    OzmNode* node = doc.Find(nodeName);
    OzmAnimLayer* layer = doc.Layer(stack);
    // "missing" means that the node or the take's layer does not exist, "none" that the property
    // has no curve node there. The two texts tell a lost object from lost animation when a
    // comparison fails.
    if (!node || !layer) return "missing";
    OzmProperty property = node->RootProperty.Find(propertyName);
    OzmAnimCurveNode* curves = property.GetCurveNode(layer, false);
    if (!curves) return "none";
    std::string text;
    char buffer[128];
    for (int c = 0; c < curves->GetChannelsCount(); ++c)
    {
        OzmAnimCurve* curve = curves->GetCurve(c);
        // The bar is written even for a channel without curve, so the text shows the channel
        // count. An X curve with keys at 1 s and 2 s, values 4 and 5, both linear, gives
        // "|141120000:4:4 282240000:5:4 ||", the last number of a key being its interpolation
        // value.
        text += "|";
        for (int k = 0; curve && k < curve->KeyGetCount(); ++k)
        {
            std::snprintf(buffer, sizeof buffer, "%lld:%.6g:%u ", curve->KeyGetTime(k).Get(),
                          double(curve->KeyGetValue(k)), unsigned(curve->KeyGetInterpolation(k)));
            text += buffer;
        }
    }
    return text;
}

// A reader on a file with its options read.
struct OpenReader
{
    // The reader is built on status and reports into it, so status must stay declared before
    // reader. The settings come from doc's manager, so doc has to outlive this object. Tests
    // change take infos or settings between construction and reader.Read.
    OpenReader(Doc& doc, const std::string& path, bool parse = false)
        : settings(OzmIOSettings::Create(doc.manager, "in")), reader(*doc.manager, nullptr, 0, status)
    {
        reader.SetIOSettings(settings);
        // With parse left false, the take list is taken from the file's summary. The files put
        // together by hand hold no summary, and their tests pass true.
        opened = reader.FileOpen(path.c_str()) && reader.GetReadOptions(parse);
    }
    ~OpenReader()
    {
        // The file may not have been opened, so closing depends on the reader's own state.
        if (reader.IsFileOpen()) reader.FileClose();
    }
    OpenReader(const OpenReader&) = delete;
    OpenReader& operator=(const OpenReader&) = delete;

    // The pointer leads into the reader's own list and not to a copy: import offsets set through
    // it take effect in the following Read. Null when no take has that name.
    OzmTakeInfo* Take(const char* name)
    {
        OzmArray<OzmTakeInfo*>& takes = *reader.GetTakeInfo();
        for (int i = 0; i < takes.GetCount(); ++i)
            if (takes.GetAt(i)->mName == name) return takes.GetAt(i);
        return nullptr;
    }

    OzmStatus status;
    OzmIOSettings* settings;
    OzmReaderOzm5 reader;
    bool opened = false;
};

// Walks Takes / Take name / field of the main section; null when absent.
const char* TakeFieldString(OzmIO& io, const char* take, const char* field, std::string& out)
{
    // The value is copied into out and the result points into out, so out must outlive it. The
    // blocks and fields entered on the way are ended again, which leaves the codec where it was
    // called.
    bool found = false;
    if (io.BeginFieldRead("Takes") && io.BeginBlockRead())
    {
        // found is tested first: once the field is read, no further "Take" may be begun, since
        // nothing would end it.
        while (!found && io.BeginFieldRead("Take"))
        {
            // A take's name is a value of the field itself and has to be read before its block is
            // entered.
            if (std::strcmp(io.ReadValueString(), take) == 0 && io.BeginBlockRead())
            {
                if (io.BeginFieldRead(field))
                {
                    out = io.ReadValueString();
                    found = true;
                    io.EndFieldRead();
                }
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
        io.EndFieldRead();
    }
    return found ? out.c_str() : nullptr;
}

int TakeRecordCount(const std::string& path)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryNormal, status);
    if (!io.OpenProject(path.c_str(), nullptr)) return -1;
    // -1 stands for a missing "Takes" section as well as for an unreadable file, while 0 would be
    // a section without records.
    int count = -1;
    if (io.BeginFieldRead("Takes") && io.BeginBlockRead())
    {
        // Instances are counted in the current block, hence the step into "Takes" first.
        count = io.GetFieldInstanceCount("Take");
        io.EndBlockRead();
        io.EndFieldRead();
    }
    io.CloseProject();
    return count;
}

OzmIOFileHeaderInfo Header5800()
{
    // Returned by value; the callers keep it in a local variable because CreateProjectFile takes
    // its address.
    OzmIOFileHeaderInfo header;
    header.mCreationTimeStampPresent = false;
    header.mFileVersion = 5800;
    return header;
}
}  // namespace

// Two takes of keyed T, R, S and visibility read back through version 5 as
// through version 7: values, times and interpolation of every key, spans
// and comments. The file names the take file Walk_Cycle.tak, and the
// caller's take infos keep their spans.
TEST(V5Takes, TwoTakesComeBackAsThroughVersion7)
{
    TempFolder folder;
    Doc doc;
    BuildTakes(doc);
    OzmStatus status;
    const std::string v5 = folder / "takes5.ozm";
    const std::string v7 = folder / "takes7.ozm";
    // Run's take info has no spans: the write computes them for the file only.
    OzmTakeInfo zero;
    zero.mName = "Run";
    zero.mImportName = zero.mName;
    doc.scene->SetTakeInfo(zero);
    ASSERT_TRUE(Save5(doc, v5, status)) << status.GetErrorString();
    ASSERT_NE(doc.scene->GetTakeInfo("Run"), nullptr);
    // The writer filled in spans for the file, yet the scene's own take info must still read 0
    // afterwards.
    EXPECT_EQ(doc.scene->GetTakeInfo("Run")->mLocalTimeSpan.GetStop(), OzmTime(0));
    EXPECT_EQ(doc.scene->GetTakeInfo("Run")->mReferenceTimeSpan.GetStop(), OzmTime(0));
    EXPECT_EQ(doc.scene->GetTakeInfoCount(), 2);
    // Version 7 is written after version 5 from the same document. Had the first write altered a
    // curve, the comparison of the two imports would show it.
    ASSERT_TRUE(Save7(doc, v7, status)) << status.GetErrorString();
    {
        OzmIO io(OzmIO::BinaryNormal, status);
        ASSERT_TRUE(io.OpenProject(v5.c_str(), nullptr));
        std::string value;
        // The blank of the take's name becomes an underscore in the file name.
        EXPECT_STREQ(TakeFieldString(io, "Walk Cycle", "FileName", value), "Walk_Cycle.tak");
        io.CloseProject();
    }

    Doc five, seven;
    ASSERT_TRUE(ImportInto(five, v5, status)) << status.GetErrorString();
    ASSERT_TRUE(ImportInto(seven, v7, status)) << status.GetErrorString();
    // Two takes, three nodes and four properties make 24 comparisons, among them pairs that were
    // not keyed, such as the arm in Walk Cycle, where both imports must agree that there is
    // nothing.
    for (const char* take : {"Walk Cycle", "Run"})
        for (const char* node : {"hips", "knee", "arm"})
            for (const char* property : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility"})
            {
                SCOPED_TRACE(std::string(take) + " " + node + " " + property);
                const std::string expected = CurvesText(seven, take, node, property);
                EXPECT_EQ(CurvesText(five, take, node, property), expected);
            }
    // Equal texts would also come from two imports that both lost the curves, so one keyed
    // property is checked on its own.
    EXPECT_NE(CurvesText(five, "Run", "arm", "Lcl Rotation"), "none");
    EXPECT_STREQ(five.scene->ActiveAnimStackName.Get().Buffer(), "Walk Cycle");

    const OzmTakeInfo* walk = five.scene->GetTakeInfo("Walk Cycle");
    ASSERT_NE(walk, nullptr);
    EXPECT_STREQ(walk->mDescription.Buffer(), "left foot first");
    EXPECT_EQ(walk->mLocalTimeSpan.GetStart(), Seconds(0.0));
    EXPECT_EQ(walk->mLocalTimeSpan.GetStop(), Seconds(2.0));
    EXPECT_EQ(walk->mReferenceTimeSpan.GetStart(), Seconds(-1.0));
    EXPECT_EQ(walk->mReferenceTimeSpan.GetStop(), Seconds(3.0));
    // Run had no spans: the keys' interval was written.
    const OzmTakeInfo* run = five.scene->GetTakeInfo("Run");
    ASSERT_NE(run, nullptr);
    // Run's keys start at 2 s and end at 2 + 1.25 = 3.25 s.
    EXPECT_EQ(run->mLocalTimeSpan.GetStart(), Seconds(2.0));
    EXPECT_EQ(run->mLocalTimeSpan.GetStop(), Seconds(3.25));
    EXPECT_EQ(run->mReferenceTimeSpan.GetStop(), Seconds(3.25));
}

// Material shininess travels x100 in takes: the file holds 50 for 0.5, the
// caller's curve is left bit for bit as it was, and a take without any
// animation still spans one second from 0.
TEST(V5Takes, ShininessIsScaledForTheFileOnly)
{
    TempFolder folder;
    Doc doc;
    doc.Add(nullptr, "still");
    OzmAnimLayer* layer = doc.AddTake("Glow");
    doc.AddTake("Empty");
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(doc.scene, "wood");
    const float shininess = 0.5f;
    // 0.1 has no exact binary form, so multiplying by 100 and dividing again could end on a
    // neighbouring float. The bytewise comparison below would catch that.
    const float odd = 0.1f;
    OzmAnimCurve* curve = KeyChannel(
        phong->Shininess, layer, 0,
        {{0.0, shininess, OzmAnimCurveDef::eInterpolationLinear}, {1.0, odd, OzmAnimCurveDef::eInterpolationLinear}});
    OzmStatus status;
    const std::string path = folder / "glow.ozm";
    ASSERT_TRUE(Save5(doc, path, status)) << status.GetErrorString();
    float back[2] = {curve->KeyGetValue(0), curve->KeyGetValue(1)};
    EXPECT_EQ(std::memcmp(&back[0], &shininess, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&back[1], &odd, sizeof(float)), 0);
    // The spans written for both takes must not leave take infos behind in the scene.
    EXPECT_EQ(doc.scene->GetTakeInfoCount(), 0);

    OzmIO io(OzmIO::BinaryNormal, status);
    ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr));
    ASSERT_TRUE(io.BeginFieldRead("Takes") && io.BeginBlockRead());
    // The first "Take" record is Glow, since its stack was created first.
    ASSERT_TRUE(io.BeginFieldRead("Take") && io.BeginBlockRead());
    ASSERT_TRUE(io.BeginFieldRead("Material"));
    EXPECT_STREQ(io.ReadValueString(), "Material::wood");
    ASSERT_TRUE(io.BeginBlockRead());
    // A temporary root for the channels stored in the material's block.
    VFCurveNode tree("temp", "temp", nullptr, 0, 0);
    OzmIOAnimFields fields(io, status);
    // Each call reads one channel and hangs it under the tree, until there are no more; the body
    // has nothing left to do.
    while (VFCurveNode::RetrieveChannel(fields, &tree, false, true, true))
    {}
    VFCurveNode* stored = tree.FindNode("Shininess");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->GetCurve(), nullptr);
    ASSERT_EQ(stored->GetCurve()->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(stored->GetCurve()->KeyGetValue(0), 50.0f);
    // The take, material and section blocks are still open here; closing the project ends the
    // reading without unwinding them.
    io.CloseProject();

    OpenReader open(doc, path);
    ASSERT_TRUE(open.opened);
    const OzmTakeInfo* empty = open.Take("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->mLocalTimeSpan.GetStart(), Seconds(0.0));
    // With no key in the take to measure, the span runs from 0 to 1 second.
    EXPECT_EQ(empty->mLocalTimeSpan.GetStop(), Seconds(1.0));
}

// The importer learns the takes, the current one, the counts and the scene
// thumbnail from the summary alone; a "Default" stack, an unselected take
// and a stack without layer get no "Take" record anywhere.
TEST(V5Takes, SummaryListsTheWrittenTakes)
{
    TempFolder folder;
    Doc doc;
    BuildTakes(doc);
    // With the two takes from BuildTakes the scene now has five stacks, of which three must be
    // left out, each for a different reason.
    doc.AddTake("Default");
    doc.AddTake("Hidden");
    // Created directly instead of through AddTake, so that the stack has no layer.
    OzmAnimStack::Create(doc.scene, "Bare");
    OzmTakeInfo hidden;
    hidden.mName = "Hidden";
    hidden.mSelect = false;
    doc.scene->SetTakeInfo(hidden);
    OzmStatus status;
    const std::string path = folder / "summary.ozm";
    ASSERT_TRUE(Save5(doc, path, status)) << status.GetErrorString();
    EXPECT_EQ(TakeRecordCount(path), 2);

    // Read is not called in this test: what is checked below is known as soon as the options have
    // been fetched, while the other scene is still without nodes.
    Doc other;
    OpenReader open(other, path, false);
    ASSERT_TRUE(open.opened);
    ASSERT_EQ(open.reader.GetTakeInfo()->GetCount(), 2);
    EXPECT_STREQ(open.reader.GetTakeInfo()->GetAt(0)->mName.Buffer(), "Walk Cycle");
    EXPECT_STREQ(open.reader.GetTakeInfo()->GetAt(1)->mName.Buffer(), "Run");
    EXPECT_STREQ(open.Take("Walk Cycle")->mDescription.Buffer(), "left foot first");
    EXPECT_STREQ(open.settings->GetStringProp(kCurrentTake, "").Buffer(), "Walk Cycle");
    // hips, knee and arm; the scene's root is not counted.
    EXPECT_EQ(open.settings->GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", 0), 3);
    // The default of -1 tells a stored count of 0 from a setting that was not made.
    EXPECT_EQ(open.settings->GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Media_Count", -1), 0);
}

// A stack made current while "ActiveAnimStackName" names none is the
// file's current take, in the summary and the takes section alike; the
// scene keeps its name as it was.
TEST(V5Takes, StackMadeCurrentIsTheCurrentTake)
{
    TempFolder folder;
    Doc doc;
    BuildTakes(doc);
    // BuildTakes named Walk Cycle as active. Clearing that name leaves the stack set on the next
    // line as the one sign of what is current.
    const OzmString none;
    doc.scene->ActiveAnimStackName.Set(&none, eOzmString);
    doc.scene->SetCurrentAnimationStack(doc.Stack("Run"));
    OzmStatus status;
    const std::string path = folder / "current.ozm";
    ASSERT_TRUE(Save5(doc, path, status)) << status.GetErrorString();
    // The writer has to work out the name Run without storing it in the caller's scene.
    EXPECT_STREQ(doc.scene->ActiveAnimStackName.Get().Buffer(), "");

    Doc other;
    {
        // The inner block ends the reader, and with it closes the file, before the importer opens
        // the same path.
        OpenReader open(other, path);
        ASSERT_TRUE(open.opened);
        EXPECT_STREQ(open.settings->GetStringProp(kCurrentTake, "").Buffer(), "Run");
    }
    ASSERT_TRUE(ImportInto(other, path, status)) << status.GetErrorString();
    EXPECT_STREQ(other.scene->ActiveAnimStackName.Get().Buffer(), "Run");
}

// A take's curves come from a take file in the scene's own folder when
// there is one (under the last part of the stored name), from the main file
// otherwise: a name reaching another folder finds nothing. The take list
// comes from the summary, which names no take file.
TEST(V5Takes, TakeFilesComeOnlyFromTheSceneFolder)
{
    struct Case
    {
        const char* id;
        const char* take;
        const char* takeFile;  // relative to the scene's folder; null: none
        bool fromTakeFile;
    };
    // In the third case the take file does exist, one folder above the scene. Only "Walk.tak" is
    // looked for, and only in "scenes", so nothing is found and the keys of the main file are
    // used, just as in the second case.
    const Case cases[] = {
        {"beside", "Walk", "Walk.tak", true},
        {"missing", "Walk", nullptr, false},
        {"parent_folder", "../Walk", "../Walk.tak", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempFolder root;
        // The scene lies one level below the scratch folder, so "../Walk.tak" is still written
        // inside it and removed with it.
        const std::string folder = root / "scenes";
        std::filesystem::create_directory(folder);
        Doc doc;
        OzmNode* hips = doc.Add(nullptr, "hips");
        // The main file gets keys at 1 s and 2 s, the take file below a single one at 3 s, so the
        // result shows which of them was read.
        KeyChannel(
            hips->LclTranslation, doc.AddTake(c.take), 0,
            {{1.0, 4.0f, OzmAnimCurveDef::eInterpolationLinear}, {2.0, 5.0f, OzmAnimCurveDef::eInterpolationLinear}});
        OzmStatus status;
        const std::string path = folder + "/scene.ozm";
        ASSERT_TRUE(Save5(doc, path, status)) << status.GetErrorString();
        if (c.takeFile)
        {
            // A take file: its comment and span, and a curve of its own.
            Doc source;
            OzmNode* other = source.Add(nullptr, "hips");
            // A separate document supplies the take file's curve, which leaves the scene already
            // saved untouched. The curve node made here is the one KeyChannel then fills.
            OzmAnimCurveNode* node = other->LclTranslation.GetCurveNode(source.AddTake("x"), true);
            KeyChannel(other->LclTranslation, source.Layer("x"), 0,
                       {{3.0, 9.0f, OzmAnimCurveDef::eInterpolationLinear}});
            OzmIO* io = OzmIO::Create(OzmIO::BinaryNormal, status);
            OzmIOFileHeaderInfo header = Header5800();
            ASSERT_TRUE(io->CreateProjectFile((folder + "/" + c.takeFile).c_str(), nullptr, true, false, &header));
            // In a take file the fields of the take stand at the top level, without the "Takes"
            // and "Take" blocks of a scene file.
            io->WriteFieldString("Comments", "from the take file");
            io->WriteFieldTimeSpan("LocalTime", OzmTimeSpan(Seconds(3.0), Seconds(4.0)));
            io->WriteFieldTimeSpan("ReferenceTime", OzmTimeSpan(Seconds(3.0), Seconds(4.0)));
            io->BeginFieldWrite("Model");
            io->WriteValueString("Model::hips");
            io->BeginBlockWrite();
            io->WriteFieldDouble("Version", 1.1);
            OzmIOAnimFields fields(*io, status);
            // The keys are stored through the legacy curve node that belongs to the animation
            // node; it is released again straight after.
            node->GetVFCurveNode()->Store(fields, false, true, true, "Channel", true, 4004);
            node->ReleaseVFCurveNode();
            io->EndBlockWrite();
            io->EndFieldWrite();
            ASSERT_TRUE(io->CloseProject());
            // The codec comes from OzmIO::Create and is deleted by hand, before the file is
            // renamed.
            delete io;
            // The codec names what it creates ".ozm".
            std::filesystem::rename(folder + "/" + c.takeFile + ".ozm", folder + "/" + c.takeFile);
        }
        Doc back;
        OpenReader open(back, path);
        ASSERT_TRUE(open.opened);
        OzmTakeInfo* take = open.Take(c.take);
        ASSERT_NE(take, nullptr);
        // Even when the take file is used, its comment and its start at 3 s do not show in the
        // list: description and span are those of the summary, with the main file's first key at 1
        // s.
        EXPECT_TRUE(take->mDescription.IsEmpty());
        EXPECT_EQ(take->mLocalTimeSpan.GetStart(), Seconds(1.0));
        ASSERT_TRUE(open.reader.Read(back.scene)) << open.status.GetErrorString();
        // 423360000 is 3 s at 141120000 units a second. The two bare bars at the end are Y and Z,
        // which have no keys.
        EXPECT_EQ(CurvesText(back, c.take, "hips", "Lcl Translation"),
                  c.fromTakeFile ? "|423360000:9:4 ||" : "|141120000:4:4 282240000:5:4 ||");
    }
}

// The import offset: absolute moves the first key to the offset (2 s for
// a first key at 5 s: every node curve and the local span by -3 s),
// relative moves by the offset; an absolute offset on a take without keys
// moves nothing.
TEST(V5Takes, ImportOffsetsShiftNodeCurvesAndSpan)
{
    struct Case
    {
        const char* id;
        OzmTakeInfo::EImportOffsetType type;
        bool keyed;
        double shift;
    };
    // Absolute puts the first key, at 5 s, on the 2 s offset: 2 - 5 = -3, so the keys end up at 2
    // s and 3 s. Relative adds 2 s and gives 7 s and 8 s. Without keys there is no first key to
    // measure from, and the span stays at 5 s to 6 s.
    const Case cases[] = {
        {"absolute", OzmTakeInfo::eAbsolute, true, -3.0},
        {"relative", OzmTakeInfo::eRelative, true, 2.0},
        {"absolute_without_keys", OzmTakeInfo::eAbsolute, false, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempFolder folder;
        Doc doc;
        OzmNode* hips = doc.Add(nullptr, "hips");
        OzmAnimLayer* layer = doc.AddTake("Jump");
        if (c.keyed)
            KeyChannel(hips->LclTranslation, layer, 1,
                       {{5.0, 1.0f, OzmAnimCurveDef::eInterpolationLinear},
                        {6.0, 2.0f, OzmAnimCurveDef::eInterpolationLinear}});
        OzmTakeInfo info;
        info.mName = "Jump";
        info.mLocalTimeSpan = OzmTimeSpan(Seconds(5.0), Seconds(6.0));
        info.mReferenceTimeSpan = info.mLocalTimeSpan;
        doc.scene->SetTakeInfo(info);
        OzmStatus status;
        const std::string path = folder / "jump.ozm";
        ASSERT_TRUE(Save5(doc, path, status)) << status.GetErrorString();

        Doc back;
        OpenReader open(back, path);
        ASSERT_TRUE(open.opened);
        OzmTakeInfo* take = open.Take("Jump");
        ASSERT_NE(take, nullptr);
        // The offset is set on the reader's own take info after the options are fetched and before
        // Read, which applies it.
        take->mImportOffset = Seconds(2.0);
        take->mImportOffsetType = c.type;
        ASSERT_TRUE(open.reader.Read(back.scene)) << open.status.GetErrorString();
        const OzmTakeInfo* stored = back.scene->GetTakeInfo("Jump");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->mLocalTimeSpan.GetStart(), Seconds(5.0 + c.shift));
        EXPECT_EQ(stored->mLocalTimeSpan.GetStop(), Seconds(6.0 + c.shift));
        OzmAnimCurveNode* node = back.Find("hips")->LclTranslation.GetCurveNode(back.Layer("Jump"), false);
        // The case without keys ends here: its node may be null, and only the span was of
        // interest.
        if (!c.keyed) continue;
        ASSERT_NE(node, nullptr);
        OzmAnimCurve* curve = node->GetCurve(1);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 2);
        EXPECT_EQ(curve->KeyGetTime(0), Seconds(5.0 + c.shift));
        EXPECT_EQ(curve->KeyGetTime(1), Seconds(6.0 + c.shift));
    }
}

// Hand-made takes: a time warp that a channel names is read with the take,
// and take blocks with hostile key counts, unnamed channels or objects the
// scene lacks are read without harm, reporting what is broken.
TEST(V5Takes, HandMadeTakeBlocks)
{
    struct Case
    {
        const char* id;
        int keyCount;  // the claimed count; 1 key is present
        bool namedChannel;
        const char* error;
    };
    // One key is written in each case. The second case claims 1073741824 of them, the third leaves
    // the channel unnamed, and the error texts show that the reader tells the two apart.
    const Case cases[] = {
        {"time_warp", 1, true, ""},
        {"hostile_key_count", 1 << 30, true, "Corrupted animation data."},
        {"unnamed_channel", 1, false, "Incomplete Animation data."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempFolder folder;
        const std::string path = folder / "hand.ozm";
        {
            // This status belongs to the writing part alone; the reader's errors are looked up in
            // open.status.
            OzmStatus status;
            OzmIO* io = OzmIO::Create(OzmIO::BinaryNormal, status);
            OzmIOFileHeaderInfo header = Header5800();
            ASSERT_TRUE(io->CreateProjectFile(path.c_str(), nullptr, true, false, &header));
            // The scene section gives the document its one node, hips, for the take below to
            // animate.
            io->BeginFieldWrite("Model");
            io->WriteValueString("Model::hips");
            io->BeginBlockWrite();
            io->WriteFieldInt("Version", 196);
            io->WriteFieldString("Type", "Null");
            io->EndBlockWrite();
            io->EndFieldWrite();
            io->BeginFieldWrite("Takes");
            io->BeginBlockWrite();
            io->WriteFieldString("Current", "Hop");
            io->BeginFieldWrite("Take");
            io->WriteValueString("Hop");
            io->BeginBlockWrite();
            io->WriteFieldTimeSpan("LocalTime", OzmTimeSpan(Seconds(0.0), Seconds(1.0)));
            io->BeginFieldWrite("TimeWarps");
            io->BeginBlockWrite();
            io->WriteFieldInt("Version", 100);
            io->BeginFieldWrite("TW");
            // The time warp's number, which the channels name again in "TimeWarpID".
            io->WriteValueInt(7);
            io->BeginBlockWrite();
            io->BeginFieldWrite("Channel");
            io->WriteValueString("Warp");
            io->BeginBlockWrite();
            io->WriteFieldDouble("Default", 0.0);
            io->EndBlockWrite();
            io->EndFieldWrite();
            io->EndBlockWrite();
            io->EndFieldWrite();
            io->EndBlockWrite();
            io->EndFieldWrite();
            // The model the scene lacks comes first, so the reader has to get past it to reach the
            // keys for hips.
            for (const char* model : {"Model::nobody", "Model::hips"})
            {
                io->BeginFieldWrite("Model");
                io->WriteValueString(model);
                io->BeginBlockWrite();
                io->WriteFieldDouble("Version", 1.1);
                io->BeginFieldWrite("Channel");
                io->WriteValueString(c.namedChannel ? "Visibility" : "");
                io->BeginBlockWrite();
                io->WriteFieldInt("TimeWarpID", 7);
                io->WriteFieldDouble("Default", 1.0);
                io->WriteFieldInt("KeyVer", 4004);
                // The claimed number of keys, written apart from the single key that follows, so
                // that the two can disagree.
                io->WriteFieldInt("KeyCount", c.keyCount);
                io->BeginFieldWrite("Key");
                io->WriteValueTime(Seconds(0.5));
                io->WriteValueDouble(0.0);
                io->WriteValueChar('C');
                io->WriteValueChar('s');
                io->EndFieldWrite();
                io->EndBlockWrite();
                io->EndFieldWrite();
                io->EndBlockWrite();
                io->EndFieldWrite();
            }
            // The four calls close the take's block and field, then those of "Takes", in the
            // reverse order of their opening.
            io->EndBlockWrite();
            io->EndFieldWrite();
            io->EndBlockWrite();
            io->EndFieldWrite();
            ASSERT_TRUE(io->CloseProject());
            delete io;
        }
        Doc back;
        OpenReader open(back, path, true);
        ASSERT_TRUE(open.opened) << open.status.GetErrorString();
        ASSERT_NE(open.Take("Hop"), nullptr);
        EXPECT_STREQ(open.settings->GetStringProp(kCurrentTake, "").Buffer(), "Hop");
        // The result is not asserted, since two of the three cases are broken on purpose. What
        // went wrong is checked through the status, which must stay without error text for the
        // sound case.
        open.reader.Read(back.scene);
        EXPECT_STREQ(open.status.GetErrorString(), c.error);
        // Even a take with broken channels is known to the scene after reading.
        EXPECT_NE(back.scene->FindTakeObjectMap("Hop"), nullptr);
        ASSERT_NE(back.Find("hips"), nullptr);
        // Only the sound case goes on to look at curves.
        if (c.error[0]) continue;
        OzmAnimCurveNode* node = back.Find("hips")->Visibility.GetCurveNode(back.Layer("Hop"), false);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetCurve(0), nullptr);
        EXPECT_EQ(node->GetCurve(0)->KeyGetCount(), 1);
    }
}

// A written take file cut anywhere is refused or read in part, never more.
TEST(V5Takes, TruncatedTakesFailCleanly)
{
    TempFolder folder;
    Doc doc;
    BuildTakes(doc);
    OzmStatus status;
    const std::string path = folder / "whole.ozm";
    ASSERT_TRUE(Save5(doc, path, status)) << status.GetErrorString();
    const std::string bytes = ReadBytes(path);
    const std::string cut = folder / "cut.ozm";
    // The cuts start at a third of the file and advance by about a 29th of it, which makes some
    // twenty lengths; 29000 bytes give a step of 1001 and 20 cuts. The + 1 keeps the step above 0,
    // and the full length is not reached.
    for (size_t length = bytes.size() / 3; length < bytes.size(); length += bytes.size() / 29 + 1)
    {
        SCOPED_TRACE(length);
        WriteBytes(cut, bytes.substr(0, length));
        Doc back;
        OpenReader open(back, cut, true);
        // A cut that is refused on opening is not read any further. Whether reading succeeds
        // depends on where the cut fell, so its result is left open.
        if (open.opened) open.reader.Read(back.scene);
    }
}

// "ImageData" gives a thumbnail only with all of the image's bytes; values
// above 255 keep their low 8 bits.
TEST(V5Takes, ThumbnailNeedsEveryImageByte)
{
    struct Case
    {
        const char* id;
        int values;
        bool kept;
    };
    // 64 by 64 pixels of three bytes make 12288 bytes; one value fewer gives no thumbnail, while
    // five more are left unused.
    const int bytes = 64 * 64 * 3;
    const Case cases[] = {{"exact", bytes, true}, {"short", bytes - 1, false}, {"longer", bytes + 5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempFolder folder;
        const std::string path = folder / "thumb.ozm";
        OzmStatus status;
        {
            OzmIO io(OzmIO::BinaryNormal, status);
            OzmIOFileHeaderInfo header = Header5800();
            ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, true, false, &header));
            io.BeginFieldWrite("Thumbnail");
            io.BeginBlockWrite();
            io.WriteFieldInt("Format", OzmThumbnail::eRGB_24);
            io.WriteFieldInt("Size", OzmThumbnail::e64x64);
            io.BeginFieldWrite("ImageData");
            // The first value is 511, too large for a byte; the others stay below 200 and fit.
            for (int i = 0; i < c.values; ++i) io.WriteValueInt(i == 0 ? 0x1FF : i % 200);
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            ASSERT_TRUE(io.CloseProject());
        }
        Doc doc;
        OzmIO io(OzmIO::BinaryNormal, status);
        ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr));
        // The record is read from the top block, as "Thumbnail" was written there. The result is
        // null when image bytes are lacking.
        OzmThumbnail* thumbnail = OzmReadThumbnailRecord5(io, *doc.manager);
        io.CloseProject();
        EXPECT_EQ(thumbnail != nullptr, c.kept);
        if (!thumbnail) continue;
        // 0x1FF keeps its low 8 bits, 0xFF. The last byte, 12287 % 200 = 87, shows that the values
        // reached the end in order.
        EXPECT_EQ(thumbnail->GetImageData()[0], 0xFF);
        EXPECT_EQ(thumbnail->GetImageData()[bytes - 1], (bytes - 1) % 200);
        // The thumbnail is the caller's to destroy; it is used after the project was closed, so it
        // holds its own bytes.
        thumbnail->Destroy();
    }
}

namespace {
// The clips of the written "Media" section: name, then "Filename".
std::vector<std::string> Clips(const std::string& path, bool& content)
{
    std::vector<std::string> clips;
    // Set before the file is opened, so that content has a value on the early return as well.
    content = false;
    OzmStatus status;
    OzmIO io(OzmIO::BinaryNormal, status);
    if (!io.OpenProject(path.c_str(), nullptr)) return clips;
    // "Video" occurs on two levels: the one inside "Media" is a container, and the fields of the
    // same name inside it are the clips.
    if (io.BeginFieldRead("Media") && io.BeginBlockRead() && io.BeginFieldRead("Video") && io.BeginBlockRead())
    {
        while (io.BeginFieldRead("Video"))
        {
            std::string clip = io.ReadValueString();
            if (io.BeginBlockRead())
            {
                clip += std::string(" ") + io.ReadFieldString("Filename", "");
                // Once a clip with "Content" has been met, the flag stays true for the whole file.
                content = content || io.GetFieldInstanceCount("Content") > 0;
                io.EndBlockRead();
            }
            clips.push_back(clip);
            io.EndFieldRead();
        }
    }
    io.CloseProject();
    return clips;
}
}  // namespace

// One clip per image path, named after the file (a name taken by another
// path gets the smallest free number); textures without file get none. The
// caller's textures keep their media names; only a binary file embeds.
TEST(V5Media, OneClipPerPathWithUniqueNames)
{
    TempFolder folder;
    Doc doc;
    // The first path gets "wood". The second has the same file name in another folder and gets
    // "wood1", the third has the same stem and gets "wood2". The fourth repeats the first path and
    // adds no clip, and the last has no file.
    const char* files[] = {"C:/a/wood.png", "C:/b/wood.png", "C:/c/wood.jpg", "C:/a/wood.png", ""};
    std::vector<OzmFileTexture*> textures;
    for (const char* file : files)
    {
        OzmFileTexture* texture = OzmFileTexture::Create(doc.scene, "t");
        texture->SetFileName(file);
        // A mark that the writer must leave in place, although the clips in the file get names of
        // its own choosing.
        texture->SetMediaString("before");
        textures.push_back(texture);
    }
    OzmStatus status;
    const std::string path = folder / "media.ozm";
    {
        OzmIOSettings* out = OzmIOSettings::Create(doc.manager, "out");
        out->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", true);
        OzmWriterOzm5 writer(*doc.manager, nullptr, 0, status);
        writer.SetIOSettings(out);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ASSERT_TRUE(writer.Write(doc.scene)) << status.GetErrorString();
        ASSERT_TRUE(writer.FileClose());
    }
    bool content = false;
    const std::vector<std::string> expected{"wood C:/a/wood.png", "wood1 C:/b/wood.png", "wood2 C:/c/wood.jpg"};
    EXPECT_EQ(Clips(path, content), expected);
    for (OzmFileTexture* texture : textures) EXPECT_STREQ(texture->GetMediaString().Buffer(), "before");

    Doc other;
    OpenReader open(other, path);
    ASSERT_TRUE(open.opened);
    // Three clips are counted, not the five textures.
    EXPECT_EQ(open.settings->GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Media_Count", 0), 3);
}

// An embedded image is extracted into the media folder under the last part
// of its stored name, whatever that name says ("..", absolute, "\\").
TEST(V5Media, EmbeddedClipsStayInsideTheMediaFolder)
{
    // The hex escape ends before the P, which is no hex digit, so the text starts with the single
    // byte 0x89 followed by "PNG".
    const std::string image = "\x89PNG not really an image";
    // Each stored name ends in "wood.png", after a forward or a backward slash or with no folder
    // at all, and must lead to the same extracted file.
    for (const char* stored : {"wood.png", "../../wood.png", "/tmp/wood.png", "..\\..\\wood.png"})
    {
        SCOPED_TRACE(stored);
        TempFolder root;
        const std::string scenes = root / "scenes";
        // The media folder lies two levels below the scratch folder, so "../../wood.png" taken
        // literally would land at root/wood.png, where the test looks for a stray file.
        const std::string media = root / "scenes/media";
        std::filesystem::create_directories(media);
        const std::string source = root / "source.png";
        WriteBytes(source, image);
        const std::string path = scenes + "/clip.ozm";
        {
            OzmStatus status;
            OzmIO io(OzmIO::BinaryNormal, status);
            OzmIOFileHeaderInfo header = Header5800();
            ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, true, false, &header));
            io.BeginFieldWrite("Model");
            io.WriteValueString("Model::stand");
            io.BeginBlockWrite();
            io.WriteFieldString("Type", "Null");
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.BeginFieldWrite("Media");
            io.BeginBlockWrite();
            io.BeginFieldWrite("Video");
            io.BeginBlockWrite();
            io.BeginFieldWrite("Video");
            io.WriteValueString("Video::wood");
            io.BeginBlockWrite();
            io.WriteFieldString("Type", "Clip");
            io.WriteFieldInt("Version", 101);
            // Both file name fields carry the name under test, so it makes no difference which of
            // them the reader turns to.
            io.WriteFieldString("Filename", stored);
            io.WriteFieldString("RelativeFilename", stored);
            io.BeginFieldWrite("Content");
            ASSERT_TRUE(io.EmbedFile(source.c_str(), source.c_str(), nullptr));
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            ASSERT_TRUE(io.CloseProject());
        }
        // With the source image gone, the bytes found later can only have come out of the scene
        // file.
        std::filesystem::remove(source);
        Doc doc;
        OpenReader open(doc, path, true);
        ASSERT_TRUE(open.opened) << open.status.GetErrorString();
        // The folder has to be set before Read, during which the embedded image is written out.
        open.reader.SetEmbeddingExtractionFolder(media.c_str());
        ASSERT_TRUE(open.reader.Read(doc.scene)) << open.status.GetErrorString();
        EXPECT_EQ(ReadBytes(media + "/wood.png"), image);
        EXPECT_FALSE(std::filesystem::exists(root / "wood.png"));
        EXPECT_FALSE(std::filesystem::exists(scenes + "/wood.png"));
        EXPECT_FALSE(std::filesystem::exists(source));
    }
}

namespace {
// The keys of an object's property in a layer, as text.
std::string ObjectCurvesText(OzmObject* object, const char* propertyName, OzmAnimLayer* layer)
{
    // Works like CurvesText but takes the object itself, so it also serves materials, textures,
    // attributes and shape channels. Interpolation is not part of the text.
    if (!object || !layer) return "missing";
    OzmAnimCurveNode* curves = object->RootProperty.Find(propertyName).GetCurveNode(layer, false);
    if (!curves) return "none";
    std::string text;
    char buffer[128];
    for (int c = 0; c < curves->GetChannelsCount(); ++c)
    {
        OzmAnimCurve* curve = curves->GetCurve(c);
        text += "|";
        for (int k = 0; curve && k < curve->KeyGetCount(); ++k)
        {
            std::snprintf(buffer, sizeof buffer, "%lld:%.6g ", curve->KeyGetTime(k).Get(),
                          double(curve->KeyGetValue(k)));
            text += buffer;
        }
    }
    return text;
}
}  // namespace

// The material and texture records of a mesh come back by name, so the
// take's curves on the material's colour and the texture's translation
// find them again; the material the node shows once the textures hang on
// materials again is driven by the same curves.
TEST(V5Takes, AnimatedMaterialColourAndTextureTranslation)
{
    TempFolder folder;
    Doc doc;
    OzmNode* box = doc.Add(nullptr, "box");
    OzmMesh* mesh = OzmMesh::Create(doc.scene, "");
    mesh->InitControlPoints(3);
    mesh->GetControlPoints()[1] = OzmVector4(1, 0, 0);
    mesh->GetControlPoints()[2] = OzmVector4(0, 1, 0);
    mesh->BeginPolygon();
    for (int corner : {0, 1, 2}) mesh->AddPolygon(corner);
    mesh->EndPolygon();
    box->SetNodeAttribute(mesh);
    OzmSurfacePhong* paint = OzmSurfacePhong::Create(doc.scene, "paint");
    box->AddMaterial(paint);
    mesh->InitMaterialIndices(OzmLayerElement::eAllSame);
    // This makes the diffuse texture element on the mesh's first layer, which is fetched a few
    // lines further down without a null check. The texture thus hangs on the mesh and not on the
    // material.
    mesh->InitTextureIndices(OzmLayerElement::eAllSame, OzmLayerElement::eTextureDiffuse);
    OzmFileTexture* grain = OzmFileTexture::Create(doc.scene, "grain");
    grain->SetFileName("grain.png");
    mesh->GetLayer(0)->GetTextures(OzmLayerElement::eTextureDiffuse)->GetDirectArray().Add(grain);
    OzmAnimLayer* layer = doc.AddTake("Shine");
    KeyChannel(
        paint->Diffuse, layer, 1,
        {{0.0, 0.25f, OzmAnimCurveDef::eInterpolationLinear}, {2.0, 0.75f, OzmAnimCurveDef::eInterpolationLinear}});
    KeyChannel(
        grain->Translation, layer, 0,
        {{0.5, 3.0f, OzmAnimCurveDef::eInterpolationLinear}, {1.5, -1.0f, OzmAnimCurveDef::eInterpolationLinear}});
    // The expected texts are taken before the write, from the caller's curves. The member Diffuse
    // is found under the property name "DiffuseColor".
    const std::string wantColour = ObjectCurvesText(paint, "DiffuseColor", layer);
    const std::string wantMove = ObjectCurvesText(grain, "Translation", layer);
    // Without this check, a wrong property name would give "none" on both sides and the comparison
    // would pass.
    ASSERT_NE(wantColour, "none");
    OzmStatus status;
    const std::string path = folder / "shine.ozm";
    ASSERT_TRUE(Save5(doc, path, status)) << status.GetErrorString();
    Doc back;
    ASSERT_TRUE(ImportInto(back, path, status)) << status.GetErrorString();
    ASSERT_NE(back.Find("box"), nullptr);
    // Reading puts the textures back on materials, so the material is taken from the node, where
    // the curves have to be.
    EXPECT_EQ(ObjectCurvesText(back.Find("box")->GetMaterial(0), "DiffuseColor", back.Layer("Shine")), wantColour);
    EXPECT_EQ(ObjectCurvesText(back.scene->GetTexture("grain"), "Translation", back.Layer("Shine")), wantMove);
}

namespace {
// face: a triangle whose blend shape has "smile" (keyed in both takes),
// "frown" (keyed in Talk only) and "blink" (never keyed).
void BuildShapedFace(Doc& doc)
{
    OzmNode* face = doc.Add(nullptr, "face");
    OzmMesh* mesh = OzmMesh::Create(doc.scene, "");
    mesh->InitControlPoints(3);
    mesh->GetControlPoints()[1] = OzmVector4(1, 0, 0);
    mesh->GetControlPoints()[2] = OzmVector4(0, 1, 0);
    mesh->BeginPolygon();
    for (int corner : {0, 1, 2}) mesh->AddPolygon(corner);
    mesh->EndPolygon();
    face->SetNodeAttribute(mesh);
    OzmBlendShape* blend = OzmBlendShape::Create(doc.scene, "");
    mesh->AddDeformer(blend);
    // Counts through the control points: smile moves point 0, frown point 1 and blink point 2, so
    // that no two shapes are alike.
    int moved = 0;
    for (const char* name : {"smile", "frown", "blink"})
    {
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(doc.scene, name);
        OzmShape* shape = OzmShape::Create(doc.scene, name);
        shape->InitControlPoints(3);
        // A shape holds complete points and not offsets, so it starts as a copy of the mesh before
        // one point is moved.
        for (int i = 0; i < 3; ++i) shape->GetControlPoints()[i] = mesh->GetControlPoints()[i];
        shape->GetControlPoints()[moved++] = OzmVector4(2, 2, 2);
        channel->AddTargetShape(shape);
        // The order of adding fixes the channel numbers used below and in the test: 0 for smile, 1
        // for frown, 2 for blink.
        blend->AddBlendShapeChannel(channel);
    }
    OzmAnimLayer* talk = doc.AddTake("Talk");
    OzmAnimLayer* nod = doc.AddTake("Nod");
    KeyChannel(blend->GetBlendShapeChannel(0)->DeformPercent, talk, 0,
               {{0.0, 0.0f, OzmAnimCurveDef::eInterpolationLinear},
                {0.5, 80.0f, OzmAnimCurveDef::eInterpolationCubic},
                {1.5, 10.0f, OzmAnimCurveDef::eInterpolationConstant}});
    KeyChannel(
        blend->GetBlendShapeChannel(1)->DeformPercent, talk, 0,
        {{0.25, 30.0f, OzmAnimCurveDef::eInterpolationLinear}, {1.0, 60.0f, OzmAnimCurveDef::eInterpolationLinear}});
    KeyChannel(
        blend->GetBlendShapeChannel(0)->DeformPercent, nod, 0,
        {{1.0, 100.0f, OzmAnimCurveDef::eInterpolationLinear}, {2.0, 50.0f, OzmAnimCurveDef::eInterpolationLinear}});
}

std::string WeightText(const Doc& doc, const char* take, int channel)
{
    OzmNode* face = doc.Find("face");
    OzmGeometry* geometry = face ? face->GetGeometry() : nullptr;
    OzmAnimLayer* layer = doc.Layer(take);
    if (!geometry || !layer) return "missing";
    OzmBlendShapeChannel* found = geometry->GetChannel(0, channel);
    if (!found) return "missing";
    char value[32];
    std::snprintf(value, sizeof value, "%.6g", found->DeformPercent.Get());
    // The present weight comes first, then the curves. An unkeyed channel ends in "none" and has
    // no bar, which is how the test recognises it.
    return std::string(value) + ObjectCurvesText(found, "DeformPercent", layer);
}
}  // namespace

// Blend-shape weights keyed in takes ride in the node's take entry under
// the target's name and come back on the channels' "DeformPercent" as
// through version 7: keys, interpolation and the value, per take; an
// unkeyed channel gets no curve, and nothing is left on the geometry.
// Writing leaves the caller's curves as they were.
TEST(V5Takes, ShapeWeightsComeBackOnTheirChannels)
{
    TempFolder folder;
    Doc doc;
    BuildShapedFace(doc);
    const std::string before = WeightText(doc, "Talk", 0);
    OzmStatus status;
    const std::string v5 = folder / "face5.ozm";
    const std::string v7 = folder / "face7.ozm";
    ASSERT_TRUE(Save5(doc, v5, status)) << status.GetErrorString();
    ASSERT_TRUE(Save7(doc, v7, status)) << status.GetErrorString();
    EXPECT_EQ(WeightText(doc, "Talk", 0), before);
    // The writer may not leave the caller's target shapes renamed either.
    EXPECT_STREQ(doc.Find("face")->GetGeometry()->GetShape(0, 0, 0)->GetName(), "smile");

    Doc five, seven;
    ASSERT_TRUE(ImportInto(five, v5, status)) << status.GetErrorString();
    ASSERT_TRUE(ImportInto(seven, v7, status)) << status.GetErrorString();
    for (const char* take : {"Talk", "Nod"})
        for (int channel = 0; channel < 3; ++channel)
        {
            SCOPED_TRACE(std::string(take) + " channel " + std::to_string(channel));
            // The version-7 import sets the expected text, so value and keys are compared
            // together, for unkeyed channels too.
            EXPECT_EQ(WeightText(five, take, channel), WeightText(seven, take, channel));
        }
    // Frown is keyed in Talk but not in Nod: the weight must get a curve in the first take and
    // none in the second.
    EXPECT_NE(WeightText(five, "Talk", 1).find("|"), std::string::npos);
    EXPECT_EQ(WeightText(five, "Nod", 1).find("|"), std::string::npos);
    OzmGeometry* geometry = five.Find("face")->GetGeometry();
    // Version 5 keeps the weights under the targets' names. On the geometry read back, no property
    // with such a name may remain beside the channels.
    for (const char* name : {"smile", "frown", "blink"}) EXPECT_FALSE(geometry->FindProperty(name).IsValid()) << name;
}

namespace {
// The "Animated" list of a model record, joined by blanks.
std::string AnimatedList(const std::string& path, const char* model)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryNormal, status);
    if (!io.OpenProject(path.c_str(), nullptr)) return "unreadable";
    // "missing" remains when the model or its "Animated" field is not found, whereas an empty list
    // gives an empty text.
    std::string list = "missing";
    while (io.BeginFieldRead("Model"))
    {
        // Model records carry a class prefix, so "Model::lamp" is compared as "lamp".
        const bool match = std::strcmp(OzmObject::StripPrefix(io.ReadValueString()), model) == 0;
        if (match && io.BeginBlockRead())
        {
            if (io.BeginFieldRead("Animated"))
            {
                list.clear();
                while (io.GetRemainingValueCount() > 0) list += std::string(io.ReadValueString()) + " ";
                io.EndFieldRead();
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
        // Leaves the loop only after the field has been ended.
        if (match) break;
    }
    io.CloseProject();
    return list;
}
}  // namespace

// A light's colour and a camera's background colour keyed in takes come
// back on the attributes as through version 7; the node's property list
// names them only when keyed.
TEST(V5Takes, LightColourAndCameraBackgroundColourKeys)
{
    TempFolder folder;
    Doc doc;
    OzmNode* lamp = doc.Add(nullptr, "lamp");
    OzmLight* light = OzmLight::Create(doc.scene, "");
    const int spot = OzmLight::eSpot;
    light->LightType.Set(&spot, eOzmEnum);
    lamp->SetNodeAttribute(light);
    OzmNode* cam = doc.Add(nullptr, "cam");
    OzmCamera* camera = OzmCamera::Create(doc.scene, "");
    cam->SetNodeAttribute(camera);
    // A camera that is not keyed, to show that the background colour is not listed or given curves
    // without need.
    OzmNode* still = doc.Add(nullptr, "still");
    still->SetNodeAttribute(OzmCamera::Create(doc.scene, ""));
    const Interpolation linear = OzmAnimCurveDef::eInterpolationLinear;
    const Interpolation cubic = OzmAnimCurveDef::eInterpolationCubic;
    OzmAnimLayer* dusk = doc.AddTake("Dusk");
    OzmAnimLayer* dawn = doc.AddTake("Dawn");
    KeyChannel(light->Color, dusk, 0, {{0.0, 1.0f, linear}, {1.5, 0.25f, cubic}});
    KeyChannel(light->Color, dusk, 2, {{0.5, 0.1f, cubic}, {2.0, 0.9f, linear}});
    // The background colour is keyed on a different channel in each take, so curves that strayed
    // into the wrong take would be noticed.
    KeyChannel(camera->BackgroundColor, dusk, 1, {{0.0, 0.3f, linear}, {1.0, 0.6f, linear}});
    KeyChannel(camera->BackgroundColor, dawn, 0, {{3.0, 0.0f, cubic}, {4.0, 1.0f, cubic}});
    // This also keys the camera node's visibility, which is why its list below names "Visibility"
    // and the lamp's does not.
    KeyTransform(cam, dawn, 2.0f, 3.0);

    OzmStatus status;
    const std::string v5 = folder / "colours5.ozm";
    const std::string v7 = folder / "colours7.ozm";
    ASSERT_TRUE(Save5(doc, v5, status)) << status.GetErrorString();
    ASSERT_TRUE(Save7(doc, v7, status)) << status.GetErrorString();
    // Translation, rotation and scaling are listed for every node here, even for the unkeyed
    // "still"; the colours join only where they have keys. Each name is followed by a blank, hence
    // the one at the end.
    EXPECT_EQ(AnimatedList(v5, "lamp"), "Lcl Translation Lcl Rotation Lcl Scaling Color ");
    EXPECT_EQ(AnimatedList(v5, "cam"), "Lcl Translation Lcl Rotation Lcl Scaling Visibility BackgroundColor ");
    EXPECT_EQ(AnimatedList(v5, "still"), "Lcl Translation Lcl Rotation Lcl Scaling ");

    Doc five, seven;
    ASSERT_TRUE(ImportInto(five, v5, status)) << status.GetErrorString();
    ASSERT_TRUE(ImportInto(seven, v7, status)) << status.GetErrorString();
    struct Case
    {
        const char* node;
        const char* property;
    };
    for (const char* take : {"Dusk", "Dawn"})
        for (const Case& c : {Case{"lamp", "Color"}, Case{"cam", "BackgroundColor"}, Case{"still", "BackgroundColor"},
                              Case{"cam", "Lcl Translation"}})
        {
            SCOPED_TRACE(std::string(take) + " " + c.node + " " + c.property);
            OzmObject* want = seven.Find(c.node);
            OzmObject* got = five.Find(c.node);
            ASSERT_NE(got, nullptr);
            // The translation belongs to the node, the colours to its attribute, so for those both
            // sides step down to the attribute.
            if (std::strcmp(c.property, "Lcl Translation") != 0)
            {
                want = static_cast<OzmNode*>(want)->GetNodeAttribute();
                got = static_cast<OzmNode*>(got)->GetNodeAttribute();
            }
            EXPECT_EQ(ObjectCurvesText(got, c.property, five.Layer(take)),
                      ObjectCurvesText(want, c.property, seven.Layer(take)));
        }
    EXPECT_NE(ObjectCurvesText(five.Find("lamp")->GetNodeAttribute(), "Color", five.Layer("Dusk")), "none");
    EXPECT_NE(ObjectCurvesText(five.Find("cam")->GetNodeAttribute(), "BackgroundColor", five.Layer("Dawn")), "none");
}

namespace {
// A further legacy layer on a translation channel: X adds 10 at both keys.
const char* const kLayerChannel = R"(LayerType: 1
					LayerChannel: "T" {
						Channel: "X" {
							Default: 10
							KeyVer: 4005
							KeyCount: 2
							Key: 0,10,L,46186158000,10,L
							LayerID: 1
						}
						Channel: "Y" {
							Default: 0
							LayerID: 1
						}
						Channel: "Z" {
							Default: 0
							LayerID: 1
						}
						LayerID: 1
						LayerType: 1
					})";

// Merging layers and time warps on reading bakes a channel's further legacy
// layers into its base curves; without the option the base keys stay as
// written, and a channel without layers is the same either way.
TEST(V5Takes, MergingLayersBakesLegacyLayersOnlyWhenAsked)
{
    struct Case
    {
        const char* id;
        bool layered;
        bool merge;
        double expected[3];  // X at 0, 0.5 and 1 second
    };
    // The base X runs linearly from 0 to 1 within a second: 0, 0.5 and 1. The further layer adds
    // 10 throughout, which gives 10, 10.5 and 11 once merged.
    const Case cases[] = {
        {"layered_merged", true, true, {10.0, 10.5, 11.0}},
        {"layered_kept", true, false, {0.0, 0.5, 1.0}},
        {"unlayered_merged", false, true, {0.0, 0.5, 1.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TempFolder folder;
        const std::string path = folder / "layered.ozm";
        {
            Doc doc;
            OzmNode* box = doc.Add(nullptr, "box");
            KeyChannel(box->LclTranslation, doc.AddTake("walk"), 0,
                       {{0.0, 0.0f, OzmAnimCurveDef::eInterpolationLinear},
                        {1.0, 1.0f, OzmAnimCurveDef::eInterpolationLinear}});
            OzmStatus status;
            OzmIO io(OzmIO::BinaryNormal, status);
            OzmIOFileHeaderInfo header = Header5800();
            // False where the other tests pass true: this makes a text file, which can be edited
            // below.
            ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, false, false, &header));
            OzmWriterOzm5 writer(*doc.manager, nullptr, 0, status);
            // The writer is given an open codec here, so it neither creates nor closes a file;
            // that stays with the caller.
            ASSERT_TRUE(writer.Write(doc.scene, &io)) << status.GetErrorString();
            ASSERT_TRUE(io.CloseProject());
        }
        std::string text = ReadBytes(path);
        if (c.layered)
        {
            // "T" is the translation channel of box, the one node with keys. The first "LayerType:
            // 1" after it marks where the further layer goes.
            const size_t channel = text.find("Channel: \"T\" {");
            ASSERT_NE(channel, std::string::npos);
            const size_t end = text.find("LayerType: 1", channel);
            ASSERT_NE(end, std::string::npos);
            // The inserted text begins with the same "LayerType: 1" it replaces, so the original
            // line is kept and the layer follows it.
            text.replace(end, std::strlen("LayerType: 1"), kLayerChannel);
            WriteBytes(path, text);
        }
        Doc back;
        OpenReader open(back, path, true);
        ASSERT_TRUE(open.opened) << open.status.GetErrorString();
        // Set after the options were read and before Read, which is when merging is decided.
        open.settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Merge_Layer_and_Timewarp", c.merge);
        ASSERT_TRUE(open.reader.Read(back.scene)) << open.status.GetErrorString();
        OzmAnimCurveNode* node = back.Find("box")->LclTranslation.GetCurveNode(back.Layer("walk"), false);
        ASSERT_NE(node, nullptr);
        OzmAnimCurve* curve = node->GetCurve(0);
        ASSERT_NE(curve, nullptr);
        // Checked at 0, 0.5 and 1 second. The middle value lies between the keys and shows that
        // the merged curve still rises evenly.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(curve->Evaluate(Seconds(0.5 * i)), c.expected[i], 1e-6) << i;
        // One layer per take, merged or not.
        EXPECT_EQ(back.Stack("walk")->GetMemberCount(), 1);
    }
}
}  // namespace
