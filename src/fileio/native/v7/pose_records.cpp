// Version-7 records of the global settings, bind and rest poses, selection
// nodes and selection sets: the reader's and the writer's steps.

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/selection_fields.h"
#include "fileio/native/v7/pose_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

// ---- Reader ------------------------------------------------------------------

bool OzmReaderOzm7Impl::ReadGlobalSettings(OzmObject* settings, bool opening)
{
    // With opening false, the record is looked up where the reader already stands. With opening
    // true, the method selects section 0 itself and finishes it before returning. The result tells
    // whether a record was found, not whether it held any properties.
    if (!settings) return false;
    bool found = false;
    auto readRecord = [&] {
        if (!mIO.BeginFieldRead("GlobalSettings")) return;
        found = true;
        // A record without a block still counts as found; it leaves the settings as they were.
        if (mIO.BeginBlockRead())
        {
            ReadProperties70(settings);
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    };
    if (!opening)
    {
        readRecord();
        return found;
    }
    if (!mIO.SelectSection(0)) return false;
    int major = 0;
    int minor = 0;
    int revision = 0;
    OzmIO::SplitVersion(mIO.GetSectionVersion(0), major, minor, revision);
    // Files of a main-section version without hundreds keep the record
    // inside "Objects".
    const bool inObjects = minor == 0;
    bool objectsOpen = false;
    if (inObjects && mIO.BeginFieldRead("Objects"))
    {
        objectsOpen = mIO.BeginBlockRead();
        // A field without a block is closed at once, because the clean-up further down runs only
        // when the block was opened.
        if (!objectsOpen) mIO.EndFieldRead();
    }
    // If the record belongs inside "Objects" and that block did not open, nothing is searched and
    // the answer stays false.
    if (!inObjects || objectsOpen) readRecord();
    if (objectsOpen)
    {
        mIO.EndBlockRead();
        mIO.EndFieldRead();
    }
    // The section was selected here, so it is finished here: ReadFileSettings calls this only
    // while no section is current.
    mIO.ClearCurrentBlock();
    mIO.FinishSection();
    return found;
}

namespace OzmVersion7Records {

bool ReadPose(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head)
{
    OzmPose* found = OzmCast<OzmPose>(object);
    if (!found)
    {
        // An object that is no pose still gets the record's properties, but the node entries are
        // left unread.
        reader.ReadRecordProperties(*object);
        return true;
    }
    OzmPose& pose = *found;
    OzmIO& io = reader.GetIO();
    // The sub-type alone decides the kind: whatever is not exactly "BindPose" is marked as no bind
    // pose.
    const bool bind = std::strcmp(head.mSubType, "BindPose") == 0;
    pose.SetIsBindPose(bind);
    reader.ReadRecordProperties(pose);
    // The count cannot ask for more entries than the record holds.
    int count = io.ReadFieldInt("NbPoseNodes", 0);
    // A record that announces 5 entries but holds 3 is read 3 times; one that announces 2 and
    // holds 3 stops after 2. A missing count reads as 0 and adds nothing.
    const int present = io.GetFieldInstanceCount("PoseNode");
    if (count > present) count = present;
    for (int i = 0; i < count; ++i)
    {
        if (!io.BeginFieldRead("PoseNode")) break;
        if (!io.BeginBlockRead())
        {
            io.EndFieldRead();
            continue;
        }
        const OzmInt64 id = io.ReadFieldInt64("Node", 0);
        OzmMatrix matrix;
        OzmReadFieldMatrix(io, "Matrix", matrix.Buffer());
        // "Local" is looked up only outside bind poses, as WritePose writes it for rest poses
        // alone.
        const bool local = !bind && io.ReadFieldInt("Local", 0) != 0;
        // Block and field are closed before the node is judged, so that a dropped entry leaves the
        // reader ready for the next one.
        io.EndBlockRead();
        io.EndFieldRead();
        // An entry with id -1, or whose id leads to no node, is dropped, so the pose can end up
        // with fewer entries than the record announced.
        if (id == -1) continue;
        if (OzmNode* node = OzmCast<OzmNode>(reader.FindRecordObject(id))) pose.Add(node, matrix, local, true);
    }
    return true;
}

bool ReadGlobalSettings(OzmRecordReader& reader, OzmObject*, const OzmRecordHead&)
{
    // The object argument is ignored: the properties go straight into the settings the scene
    // already has. Without a scene or settings the record is passed over and still counts as read.
    OzmScene* scene = reader.GetRecordScene();
    if (OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr)
        reader.ReadRecordProperties(*settings);
    return true;
}

bool ReadSelectionNode(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead&)
{
    // Properties come before the cast, so an object of another class keeps them too; only the
    // selection fields need a real selection node.
    reader.ReadRecordProperties(*object);
    OzmSelectionNode* found = OzmCast<OzmSelectionNode>(object);
    if (!found) return true;
    OzmReadSelectionNodeFields(reader.GetIO(), *found);
    return true;
}

}  // namespace OzmVersion7Records

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm7Impl::WriteGlobalSettings(OzmObject* document)
{
    if (document) OzmVersion7Records::WriteGlobalSettings(*this, *document);
}

// Decides the place of the settings record from the version of section 0: at the top level unless
// both its minor and its revision part are zero.
bool OzmWriterOzm7Impl::GlobalSettingsAtTop() const
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    OzmIO::SplitVersion(mIO.GetSectionVersion(0), major, minor, revision);
    return minor != 0 || revision != 0;
}

namespace OzmVersion7Records {

// Both checks come before the field is begun, so a document without settings leaves no empty
// record in the output.
void WriteGlobalSettings(OzmRecordWriter& writer, OzmObject& document)
{
    const OzmScene* scene = OzmCast<OzmScene>(&document);
    const OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings) return;
    OzmIO& io = writer.GetIO();
    io.BeginFieldWrite("GlobalSettings");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 1000);
    writer.WritePropertiesBlock(*settings);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WritePose(OzmRecordWriter& writer, OzmObject& object)
{
    OzmPose& pose = static_cast<OzmPose&>(object);
    OzmIO& io = writer.GetIO();
    // The type name serves as the record's sub-type, the word that ReadPose compares with
    // "BindPose".
    const char* kind = pose.GetTypeName();
    if (!writer.WriteRecordHead(pose, "Pose", kind))
    {
        // When the head asks for no body, the field is still open and must be closed, but no block
        // may be begun or ended. The selection writers below follow the same rule.
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    io.WriteFieldString("Type", kind);
    io.WriteFieldInt("Version", 100);
    writer.WriteRecordProperties(pose);
    const int count = pose.GetCount();
    // ReadPose takes this number as the upper limit of its loop, so it has to equal the number of
    // entries that follow.
    io.WriteFieldInt("NbPoseNodes", count);
    for (int i = 0; i < count; ++i)
    {
        io.BeginFieldWrite("PoseNode");
        io.BeginBlockWrite();
        io.WriteFieldInt64("Node", writer.RecordObjectId(pose.GetNode(i)));
        OzmWriteFieldMatrix(io, "Matrix", pose.GetMatrix(i).Buffer());
        if (pose.IsRestPose()) io.WriteFieldBool("Local", pose.IsLocalMatrix(i));
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WriteSelectionNode(OzmRecordWriter& writer, OzmObject& object)
{
    OzmSelectionNode& node = static_cast<OzmSelectionNode&>(object);
    OzmIO& io = writer.GetIO();
    if (!writer.WriteRecordHead(node, "SelectionNode", node.GetTypeName()))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    // The number stands under "SelectionNode" here, where poses and selection sets use "Version".
    io.WriteFieldInt("SelectionNode", 100);
    writer.WriteRecordProperties(node);
    OzmWriteSelectionNodeFields(io, node);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// A set is stored as a "Collection" record whose sub-type is the fixed word "SelectionSet", unlike
// poses and selection nodes, which pass their type name.
void WriteSelectionSet(OzmRecordWriter& writer, OzmObject& object)
{
    OzmSelectionSet& set = static_cast<OzmSelectionSet&>(object);
    OzmIO& io = writer.GetIO();
    if (!writer.WriteRecordHead(set, "Collection", "SelectionSet"))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    writer.WriteRecordProperties(set);
    OzmWriteSelectionSetMembers(io, set);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion7Records
