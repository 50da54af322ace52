// Version-6 pose and selection records: bind and rest poses naming their
// nodes "Model::...", selection nodes and selection sets with the fields
// every version shares.

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/selection_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "objects/document.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

// ---- Reader ------------------------------------------------------------------

bool OzmReaderOzm6Impl::ReadPoseRecord(const OzmRecordHead& head)
{
    const bool bind = std::strcmp(head.mSubType, "BindPose") == 0;
    if (!bind && std::strcmp(head.mSubType, "RestPose") != 0) return false;
    OzmPose* pose =
        OzmCast<OzmPose>(OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, OzmPose::ClassId, &mTemplates));
    if (!pose) return true;
    pose->SetIsBindPose(bind);
    // The count never asks for more entries than the record holds.
    int count = mIO.ReadFieldInt("NbPoseNodes", 0);
    const int present = mIO.GetFieldInstanceCount("PoseNode");
    if (count > present) count = present;
    OzmString name;
    for (int i = 0; i < count; ++i)
    {
        if (!mIO.BeginFieldRead("PoseNode")) break;
        if (!mIO.BeginBlockRead())
        {
            mIO.EndFieldRead();
            continue;
        }
        name = mIO.ReadFieldString("Node", "");
        OzmMatrix matrix;
        OzmReadFieldMatrix(mIO, "Matrix", matrix.Buffer());
        const bool local = !bind && mIO.ReadFieldInt("Local", 0) != 0;
        mIO.EndBlockRead();
        mIO.EndFieldRead();
        // An entry whose node is not in the file is kept under its name.
        if (OzmNode* node = OzmCast<OzmNode>(FindRecord(name.Buffer())))
            pose->Add(node, matrix, local, true);
        else
            pose->AddWithoutNode(OzmObject::StripPrefix(name.Buffer()), matrix, local);
    }
    Store(mFullName.Buffer(), pose);
    Connect(*static_cast<OzmDocument*>(head.mContainer), pose);
    return true;
}

bool OzmReaderOzm6Impl::ReadSelectionNodeRecord(const OzmRecordHead& head)
{
    OzmSelectionNode* node = OzmCast<OzmSelectionNode>(
        OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, OzmSelectionNode::ClassId, &mTemplates));
    if (!node) return true;
    mIO.ReadFieldInt("SelectionNode", 100);
    ReadProperties(*node);
    OzmReadSelectionNodeFields(mIO, *node);
    Store(mFullName.Buffer(), node);
    Connect(*static_cast<OzmDocument*>(head.mContainer), node);
    return true;
}

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm6Impl::WritePoseRecord(OzmPose& pose)
{
    if (!OzmIsSavable(&pose)) return;
    if (!WriteObjectHeader(pose, "Pose"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Type", pose.GetTypeName());
    mIO.WriteFieldInt("Version", 100);
    WriteObjectProperties(pose);
    const int count = pose.GetCount();
    mIO.WriteFieldInt("NbPoseNodes", count);
    for (int i = 0; i < count; ++i)
    {
        mIO.BeginFieldWrite("PoseNode");
        mIO.BeginBlockWrite();
        mIO.BeginFieldWrite("Node");
        const OzmNode* node = pose.GetNode(i);
        OzmWritePrefixedName(mIO, "Model::", node ? node->GetName() : pose.GetNodeName(i).GetCurrentName());
        mIO.EndFieldWrite();
        OzmWriteFieldMatrix(mIO, "Matrix", pose.GetMatrix(i).Buffer());
        if (pose.IsRestPose()) mIO.WriteFieldBool("Local", pose.IsLocalMatrix(i));
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteSelectionNodeRecord(OzmSelectionNode& node)
{
    if (!OzmIsSavable(&node)) return;
    if (!WriteObjectHeader(node, "SelectionNode"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("SelectionNode", 100);
    WriteObjectProperties(node);
    OzmWriteSelectionNodeFields(mIO, node);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteSelectionSetRecord(OzmSelectionSet& set)
{
    if (!OzmIsSavable(&set)) return;
    if (!WriteObjectHeader(set, "Collection"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    WriteObjectProperties(set);
    OzmWriteSelectionSetMembers(mIO, set);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
