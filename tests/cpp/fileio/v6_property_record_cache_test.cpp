// The version-6 writer's record cache writes the bytes OzmWritePropertyRecord
// writes and asks the owner as often: every kind of value, user properties
// with and without limits, enumerations, children, flag letters, names with
// "::", an owner that refuses a read, in each style, across the write
// buffer's end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/v6/property_record_cache.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "objects/status.h"
#include "scenegraph/node.h"

using namespace ozmio_test;

namespace {
// Counts the reads it is asked about and refuses those of "Refused".
class AskingNode : public OzmNode
{
public:
    static AskingNode* Make(OzmManager* manager, const char* name)
    {
        return static_cast<AskingNode*>(FinishAllocate(new AskingNode(manager, name), nullptr));
    }

    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override
    {
        // Other event kinds go to the base class, so just the question asked before a value is
        // read is counted and answered here.
        if (kind != eBeforeGetValue) return OzmNode::OnPropertyEvent(kind, property);
        // Counted before the name is compared, so a refused read adds to the total as much as a
        // granted one.
        ++mReads;
        return std::strcmp(property.GetName().Buffer(), "Refused") != 0;
    }

    int mReads = 0;

private:
    AskingNode(OzmManager* manager, const char* name) : OzmNode(manager, name) {}
};

// T and valueType have to agree, since Set gets the value by address together with the type tag.
// This is why callers pass float(i) * 0.75f with eOzmFloat and a plain double product with
// eOzmDouble.
template <class T>
OzmProperty Add(OzmNode* node, const OzmDataType& type, const char* name, const T& value, EOzmType valueType,
                bool user = true, bool animatable = false)
{
    OzmProperty property = OzmProperty::Create(node, type, name);
    property.ModifyFlag(OzmPropertyFlags::eUserDefined, user);
    property.ModifyFlag(OzmPropertyFlags::eAnimatable, animatable);
    property.Set(&value, valueType);
    return property;
}

// Nodes whose tables hold each case, several ways per node.
std::vector<AskingNode*> MakeNodes(OzmManager* manager, int count)
{
    // The flags and limits below turn on i modulo 2, 3 and 4, so their combinations repeat after
    // 12 nodes. The 60 nodes of the test go through five rounds, with other numbers in each.
    std::vector<AskingNode*> nodes;
    for (int i = 0; i < count; ++i)
    {
        AskingNode* node = AskingNode::Make(manager, ("n" + std::to_string(i)).c_str());
        const OzmDouble3 translation(i, -0.5 * i, 2.0);
        node->LclTranslation.Set(&translation, eOzmDouble3);
        node->Visibility.ModifyFlag(OzmPropertyFlags::eAnimatable, i % 2 == 0);
        node->LclRotation.ModifyFlag(OzmPropertyFlags::eLockedMember1, i % 3 == 0);
        node->LclScaling.ModifyFlag(OzmPropertyFlags::eHidden, i % 4 == 0);

        OzmProperty limited = Add(node, OzmIntDT, "Count", i - 3, eOzmInt, true, i % 3 != 0);
        // Node 1 holds -2, just at its minimum, node 2 holds -1 between two limits, and nodes 0
        // and 3 have no limit.
        if (i % 4 == 1) limited.SetMinLimit(-2.0);
        if (i % 4 == 2) limited.SetLimits(-1e12, 7.5);
        OzmProperty scale = Add(node, OzmFloatDT, "Scale", float(i) * 0.75f, eOzmFloat, true, i % 2 == 0);
        if (i % 3 == 1) scale.SetLimits(0.0, 10.0);
        OzmProperty mass = Add(node, OzmDoubleDT, "Mass", i * -1.25, eOzmDouble, true, i % 2 == 1);
        if (i % 3 == 2) mass.SetMaxLimit(5.0);
        Add(node, OzmDoubleDT, "Refused", 4.5, eOzmDouble, i % 2 == 0, true);
        Add(node, OzmBoolDT, "Flag", i % 3 == 0, eOzmBool, i % 2 == 0, true);
        OzmProperty choice = Add(node, OzmEnumDT, "Choice", 1, eOzmEnum, i % 2 == 0);
        choice.AddEnumValue("a");
        choice.AddEnumValue("b");
        Add(node, OzmStringDT, "Tag", OzmString(i % 2 ? "Model::tag" : "tag"), eOzmString, i % 3 == 0);
        OzmProperty vector = Add(node, OzmDouble3DT, "Vector", OzmDouble3(i, 1, 2), eOzmDouble3, i % 2 == 0);
        // Created under the vector property instead of the node, which gives the table a nested
        // entry.
        OzmProperty::Create(vector, OzmDoubleDT, "Child");
        OzmProperty::Create(node, OzmReferenceObjectDT, "Target");
        nodes.push_back(node);
    }
    return nodes;
}

struct Written
{
    std::string bytes;  // the "Top" record
    int reads = 0;
};

// Each call builds its own manager and nodes, so the read counts start at zero and two calls
// differ just in which writer puts out the records.
Written Write(bool cached, int nodeCount, bool binary = true)
{
    OzmManager* manager = OzmManager::Create();
    const std::vector<AskingNode*> nodes = MakeNodes(manager, nodeCount);
    OzmStatus status;
    MemoryStream stream;
    {
        // The inner scope ends the writer's life before the stream is searched and the manager
        // destroyed.
        OzmIO io(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 6100;
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info));
        EXPECT_EQ(OzmPropertyRecordCache::Applies(io), binary);
        OzmPropertyRecordCache cache;
        io.BeginFieldWrite("Top");
        io.BeginBlockWrite();
        OzmPropertyRecordStyle marked = OzmVersion6PropertyStyle(false);
        marked.mNodeAttributeMark = true;
        // One cache serves three passes over the same nodes, so it meets each table again under a
        // changed style.
        for (const OzmPropertyRecordStyle& style :
             {OzmVersion6PropertyStyle(false), OzmVersion6PropertyStyle(true), marked})
            for (AskingNode* node : nodes)
            {
                io.BeginFieldWrite("Properties60");
                io.BeginBlockWrite();
                OzmPropertyTable* table = node->RootProperty.GetTable();
                // Starts again at 0 for each node's table and follows the cursor's order.
                int position = 0;
                for (OzmPropertyCursor cursor(table); cursor.Next();)
                {
                    const OzmProperty property(table, cursor.GetId());
                    if (cached)
                        cache.Write(io, property, style, cursor, node, position++);
                    else
                        OzmWritePropertyRecord(io, property, style, cursor);
                }
                // Runs while the Properties60 block is still open. On the usual path the cache has
                // been given nothing by then.
                cache.Finish(io);
                io.EndBlockWrite();
                io.EndFieldWrite();
            }
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    Written written;
    // Summed before the manager the nodes were made with is destroyed.
    for (AskingNode* node : nodes) written.reads += node->mReads;
    manager->Destroy();
    // From the record's head (end offset, count, length) to its end.
    const size_t top = stream.data.find("\x03Top");
    EXPECT_NE(top, std::string::npos);
    if (top == std::string::npos) return written;
    uint32_t end = 0;
    // The byte 3 is the name's length, and three 4-byte numbers stand before it. The first is an
    // offset from the stream's start: with the match at 100 and an end of 400, the record is the
    // 312 bytes from 88.
    std::memcpy(&end, stream.data.data() + top - 12, 4);
    written.bytes = stream.data.substr(top - 12, end - (top - 12));
    return written;
}
}  // namespace

TEST(V6PropertyRecordCache, WritesTheRecordsOfTheUsualPath)
{
    // Enough nodes for the records to fill the write buffer a few times.
    const Written usual = Write(false, 60);
    const Written cached = Write(true, 60);
    // Makes sure that the comparison covers more than 196608 bytes, or it might not reach past the
    // buffer's end.
    ASSERT_GT(usual.bytes.size(), 3u * 65536u);
    EXPECT_EQ(cached.bytes.size(), usual.bytes.size());
    // Compared inside EXPECT_TRUE so that a failure doesn't print both long strings. The head
    // holds an absolute end offset, so equal bytes also mean that the record started at the same
    // place in both streams.
    EXPECT_TRUE(cached.bytes == usual.bytes);
    EXPECT_EQ(cached.reads, usual.reads);
    // The refused value goes out as zero either way.
    EXPECT_NE(usual.bytes.find("Refused"), std::string::npos);
}
