// Version-6 pose and selection records: bind and rest poses naming their
// nodes "Model::...", selection nodes with the fields every version
// shares. Selection nodes and sets are written by the version-7 bodies.

#include "fileio/native/v6/pose_records.h"

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/selection_fields.h"
#include "fileio/native/v6/plain_records.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/selection.h"

namespace OzmVersion6Records {

// ---- Reader ------------------------------------------------------------------

bool ReadPose(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // The sub-type alone decides the kind. Any other one is refused before an object is made or a
    // field is read.
    const bool bind = std::strcmp(head.mSubType, "BindPose") == 0;
    if (!bind && std::strcmp(head.mSubType, "RestPose") != 0) return false;
    OzmPose* pose = OzmCast<OzmPose>(OzmCreateFromTemplate(&reader.GetManager(), head.mName, head.mReferenced,
                                                           OzmPose::ClassId, reader.GetRecordTemplates()));
    // The sub-type was recognised, so the answer is true even though no pose could be made.
    if (!pose) return true;
    pose->SetIsBindPose(bind);
    OzmIO& io = reader.GetIO();
    // The count never asks for more entries than the record holds.
    int count = io.ReadFieldInt("NbPoseNodes", 0);
    const int present = io.GetFieldInstanceCount("PoseNode");
    // A stored count of 5 with three PoseNode fields gives three entries. A missing count reads as
    // 0, and then no entry is taken.
    if (count > present) count = present;
    OzmString name;
    for (int i = 0; i < count; ++i)
    {
        if (!io.BeginFieldRead("PoseNode")) break;
        if (!io.BeginBlockRead())
        {
            // The field is open although it has no block, so it must be closed before the next one
            // can begin. The skipped entry still uses up one turn of the count.
            io.EndFieldRead();
            continue;
        }
        name = io.ReadFieldString("Node", "");
        OzmMatrix matrix;
        OzmReadFieldMatrix(io, "Matrix", matrix.Buffer());
        // A bind pose's matrices are never local, so the field is looked up for rest poses only;
        // when it is absent the matrix counts as global.
        const bool local = !bind && io.ReadFieldInt("Local", 0) != 0;
        io.EndBlockRead();
        io.EndFieldRead();
        // An entry whose node is not in the file is kept under its name.
        if (OzmNode* node = OzmCast<OzmNode>(reader.FindKeptObject(name.Buffer())))
            pose->Add(node, matrix, local, true);
        else
            pose->AddWithoutNode(OzmObject::StripPrefix(name.Buffer()), matrix, local);
    }
    reader.KeepRecordObject(pose);
    JoinDocument(head, pose);
    return true;
}

bool ReadSelectionNode(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmSelectionNode* node = OzmCast<OzmSelectionNode>(OzmCreateFromTemplate(
        &reader.GetManager(), head.mName, head.mReferenced, OzmSelectionNode::ClassId, reader.GetRecordTemplates()));
    if (!node) return true;
    OzmIO& io = reader.GetIO();
    // The number is read and dropped: the fields below are read the same way whatever it says.
    io.ReadFieldInt("SelectionNode", 100);
    reader.ReadRecordProperties(*node);
    OzmReadSelectionNodeFields(io, *node);
    reader.KeepRecordObject(node);
    JoinDocument(head, node);
    return true;
}

// ---- Writer ------------------------------------------------------------------

void WritePose(OzmRecordWriter& writer, OzmObject& object)
{
    OzmPose& pose = static_cast<OzmPose&>(object);
    if (!OzmIsSavable(&pose)) return;
    OzmIO& io = writer.GetIO();
    // A refused head still leaves its field to be closed, but no block was begun, so only the
    // field is ended.
    if (!writer.WriteRecordHead(pose, "Pose", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    io.WriteFieldString("Type", pose.GetTypeName());
    io.WriteFieldInt("Version", 100);
    writer.WriteRecordProperties(pose);
    const int count = pose.GetCount();
    io.WriteFieldInt("NbPoseNodes", count);
    for (int i = 0; i < count; ++i)
    {
        io.BeginFieldWrite("PoseNode");
        io.BeginBlockWrite();
        io.BeginFieldWrite("Node");
        const OzmNode* node = pose.GetNode(i);
        // A living node gives its present name, so a rename reaches the file; otherwise the name
        // kept in the entry is used. An entry kept as "Arm" is written "Model::Arm", and the
        // reader strips the prefix again when it finds no such node.
        OzmWritePrefixedName(io, "Model::", node ? node->GetName() : pose.GetNodeName(i).GetCurrentName());
        io.EndFieldWrite();
        OzmWriteFieldMatrix(io, "Matrix", pose.GetMatrix(i).Buffer());
        // Matches the reader, which asks for this field in rest poses only.
        if (pose.IsRestPose()) io.WriteFieldBool("Local", pose.IsLocalMatrix(i));
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}
}  // namespace OzmVersion6Records
