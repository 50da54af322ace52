// "Properties70" blocks of nodes read one after the other, each into the
// block storage the one before left: damaged entries (a value count or a
// list the record cannot hold, an unknown value type, a string running
// past its record, end offsets that do not rise) make the file corrupt at
// the same point, whether a block's bytes come in one piece or header by
// header from the stream; entries cut short read what they hold, and the
// next node reads whole.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/param_names.h"

using namespace ozmio_test;

namespace {
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmNode* Find(const char* name) const
    {
        for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
        {
            OzmObject* object = scene->GetSrcObject(i);
            if (object->Is(OzmNode::ClassId) && std::string(object->GetName()) == name)
                return static_cast<OzmNode*>(object);
        }
        return nullptr;
    }

    OzmManager* manager;
    OzmScene* scene;
};

// Two nodes with a translation and a user property each.
std::string WriteNodes(bool binary)
{
    World world;
    const double values[2][4] = {{1, 2, 3, 4.5}, {4, 5, 6, 6.5}};
    const char* names[2] = {"First", "Second"};
    for (int i = 0; i < 2; ++i)
    {
        OzmNode* node = OzmNode::Create(world.scene, names[i]);
        world.scene->GetRootNode()->AddChild(node);
        const OzmDouble3 translation(values[i][0], values[i][1], values[i][2]);
        node->LclTranslation.Set(&translation, eOzmDouble3);
        OzmProperty mass = OzmProperty::Create(node->RootProperty, OzmDoubleDT, "Mass");
        mass.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        mass.Set(&values[i][3], eOzmDouble);
    }
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info));
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        writer.Begin(world.scene);
        writer.WriteDefinitions(world.scene);
        writer.WriteObjects(world.scene);
        writer.WriteConnections(world.scene);
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// The records of the block nested in record.
std::vector<Record> Nested(const std::string& file, const Record& record)
{
    return WalkBlock(file, record.listStart + size_t(record.length), 8);
}

Record Named(const std::vector<Record>& records, const std::string& name, int skip = 0)
{
    for (const Record& record : records)
        if (record.name == name && skip-- == 0) return record;
    ADD_FAILURE() << "no record " << name;
    return Record();
}

// The "P" record of the first node whose property is named property.
Record FirstNodeEntry(const std::string& file, const std::string& property)
{
    Record objects = FindTopRecord(file, 8, "Objects");
    Record model = Named(Nested(file, objects), "Model");
    Record block = Named(Nested(file, model), "Properties70");
    for (const Record& entry : Nested(file, block))
    {
        // The first value: 'S', its length, the name.
        const size_t length = size_t(Load(file, entry.listStart + 1, 4));
        if (file.compare(entry.listStart + 5, length, property) == 0 && length == property.size()) return entry;
    }
    ADD_FAILURE() << "no entry " << property;
    return Record();
}

// Replaces the first occurrence of what in text.
void ReplaceText(std::string& text, const std::string& what, const std::string& by)
{
    const size_t at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    text.replace(at, what.size(), by);
}

struct EntryCase
{
    const char* label;
    bool binary;
    std::function<void(std::string&)> damage;
    bool corrupt;            // the read stops with "File is corrupted"
    OzmDouble3 translation;  // the first node's, when it is read
};

std::vector<EntryCase> EntryCases()
{
    auto translation = [](std::string& f) { return FirstNodeEntry(f, "Lcl Translation"); };
    return {
        {"binary intact", true, [](std::string&) {}, false, OzmDouble3(1, 2, 3)},
        {"binary value count beyond the list", true,
         [=](std::string& f) { Store(f, translation(f).start + 8, 1u << 20, 8); }, true, OzmDouble3(0, 0, 0)},
        {"binary value count of 2^40", true,
         [=](std::string& f) { Store(f, translation(f).start + 8, uint64_t(1) << 40, 8); }, true, OzmDouble3(0, 0, 0)},
        {"binary list longer than its record", true,
         [=](std::string& f) { Store(f, translation(f).start + 16, 1u << 30, 8); }, true, OzmDouble3(0, 0, 0)},
        {"binary unknown value type", true, [=](std::string& f) { f.at(translation(f).listStart) = 'x'; }, true,
         OzmDouble3(0, 0, 0)},
        {"binary name running past its record", true,
         [=](std::string& f) { Store(f, translation(f).listStart + 1, 1u << 20, 4); }, true, OzmDouble3(0, 0, 0)},
        {"binary end offset that does not rise", true,
         [=](std::string& f) {
             const Record entry = translation(f);
             Store(f, entry.start, entry.start, 8);
         },
         true, OzmDouble3(0, 0, 0)},
        {"binary end offset past its block", true,
         [=](std::string& f) {
             const Record entry = translation(f);
             Store(f, entry.start, entry.end + 1000, 8);
         },
         true, OzmDouble3(0, 0, 0)},
        {"binary entry cut to its first number", true,
         [=](std::string& f) { Store(f, translation(f).start + 8, 5, 8); }, false, OzmDouble3(1, 0, 0)},
        {"ascii intact", false, [](std::string&) {}, false, OzmDouble3(1, 2, 3)},
        {"ascii entry cut to its first number", false, [](std::string& f) { ReplaceText(f, "\"A\",1,2,3", "\"A\",1"); },
         false, OzmDouble3(1, 0, 0)},
        {"ascii entry with a name only", false,
         [](std::string& f) {
             ReplaceText(f, "\"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3", "\"Lcl Translation\"");
         },
         false, OzmDouble3(0, 0, 0)},
    };
}

// How much of the file a block reads in one piece.
enum class Window
{
    eWholeFile,   // the default: the file is smaller than the limit
    eEachRecord,  // each node's record, not the file
    eFromStream   // none: every header from the stream
};

struct EntryParam
{
    int index;
    Window window;
};

void PrintTo(const EntryParam& param, std::ostream* out)
{
    static const char* const kWindows[] = {"", " each record in one piece", " from the stream"};
    *out << EntryCases()[size_t(param.index)].label << kWindows[int(param.window)];
}

std::vector<EntryParam> EntryParams()
{
    std::vector<EntryParam> params;
    const std::vector<EntryCase> cases = EntryCases();
    for (int i = 0; i < int(cases.size()); ++i)
    {
        params.push_back({i, Window::eWholeFile});
        if (!cases[size_t(i)].binary) continue;
        params.push_back({i, Window::eEachRecord});
        params.push_back({i, Window::eFromStream});
    }
    return params;
}

constexpr OzmUInt64 kRecordWindow = 1024;
}  // namespace

class V7Properties70Entries : public ::testing::TestWithParam<EntryParam>
{};

TEST_P(V7Properties70Entries, DamageStopsTheReadOrReadsWhatTheEntryHolds)
{
    const EntryParam param = GetParam();
    const EntryCase test = EntryCases()[size_t(param.index)];
    std::string bytes = WriteNodes(test.binary);
    if (test.binary)
    {
        // A node's record fits the smaller window, the file does not.
        const Record model = Named(Nested(bytes, FindTopRecord(bytes, 8, "Objects")), "Model");
        ASSERT_LT(model.end - model.start, kRecordWindow);
        ASSERT_GT(bytes.size(), kRecordWindow);
    }
    test.damage(bytes);
    WindowLimit limit(param.window == Window::eWholeFile    ? OzmIOFieldBlock::sMaxWindow
                      : param.window == Window::eEachRecord ? kRecordWindow
                                                            : 0);

    World target;
    OzmStatus status;
    MemoryStream stream(bytes);
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr)) << status.GetErrorString();
    OzmReaderOzm7Impl reader(io, *target.manager, status);
    reader.Begin(target.scene);
    EXPECT_TRUE(reader.ReadDefinitions());
    EXPECT_EQ(reader.ReadObjects(target.scene), !test.corrupt);

    OzmNode* first = target.Find("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->LclTranslation.Get(), test.translation);
    OzmNode* second = target.Find("Second");
    if (test.corrupt)
    {
        EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFile);
        EXPECT_NE(std::string(status.GetErrorString()).find("File is corrupted"), std::string::npos)
            << status.GetErrorString();
        EXPECT_FALSE(first->FindProperty("Mass").IsValid());
        // The read stops at the damaged record.
        EXPECT_EQ(second, nullptr);
        return;
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    double mass = 0;
    EXPECT_TRUE(first->FindProperty("Mass").Get(&mass, eOzmDouble));
    EXPECT_EQ(mass, 4.5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->LclTranslation.Get(), OzmDouble3(4, 5, 6));
    EXPECT_TRUE(second->FindProperty("Mass").Get(&mass, eOzmDouble));
    EXPECT_EQ(mass, 6.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, V7Properties70Entries, ::testing::ValuesIn(EntryParams()), OzmPrintedParamName());
