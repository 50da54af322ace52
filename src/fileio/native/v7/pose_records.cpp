// Version-7 records of the global settings, bind and rest poses, selection
// nodes and selection sets: the reader's and the writer's steps.

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/selection_fields.h"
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
    if (!settings) return false;
    bool found = false;
    auto readRecord = [&] {
        if (!mIO.BeginFieldRead("GlobalSettings")) return;
        found = true;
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
        if (!objectsOpen) mIO.EndFieldRead();
    }
    if (!inObjects || objectsOpen) readRecord();
    if (objectsOpen)
    {
        mIO.EndBlockRead();
        mIO.EndFieldRead();
    }
    mIO.ClearCurrentBlock();
    mIO.FinishSection();
    return found;
}

bool OzmReaderOzm7Impl::ReadPose(OzmObject* object, const char* subType)
{
    OzmPose* found = OzmCast<OzmPose>(object);
    if (!found)
    {
        ReadObjectProperties(object);
        return true;
    }
    OzmPose& pose = *found;
    const bool bind = std::strcmp(subType, "BindPose") == 0;
    pose.SetIsBindPose(bind);
    ReadObjectProperties(&pose);
    // The count cannot ask for more entries than the record holds.
    int count = mIO.ReadFieldInt("NbPoseNodes", 0);
    const int present = mIO.GetFieldInstanceCount("PoseNode");
    if (count > present) count = present;
    for (int i = 0; i < count; ++i)
    {
        if (!mIO.BeginFieldRead("PoseNode")) break;
        if (!mIO.BeginBlockRead())
        {
            mIO.EndFieldRead();
            continue;
        }
        const OzmInt64 id = mIO.ReadFieldInt64("Node", 0);
        OzmMatrix matrix;
        OzmReadFieldMatrix(mIO, "Matrix", matrix.Buffer());
        const bool local = !bind && mIO.ReadFieldInt("Local", 0) != 0;
        mIO.EndBlockRead();
        mIO.EndFieldRead();
        if (id == -1) continue;
        if (OzmNode* node = OzmCast<OzmNode>(FindObject(id))) pose.Add(node, matrix, local, true);
    }
    return true;
}

bool OzmReaderOzm7Impl::ReadSelectionNode(OzmObject* object)
{
    ReadObjectProperties(object);
    OzmSelectionNode* found = OzmCast<OzmSelectionNode>(object);
    if (!found) return true;
    OzmReadSelectionNodeFields(mIO, *found);
    return true;
}

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm7Impl::WriteGlobalSettings(OzmObject* document)
{
    const OzmScene* scene = OzmCast<OzmScene>(document);
    const OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings) return;
    mIO.BeginFieldWrite("GlobalSettings");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 1000);
    WriteProperties70(settings);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

bool OzmWriterOzm7Impl::GlobalSettingsAtTop() const
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    OzmIO::SplitVersion(mIO.GetSectionVersion(0), major, minor, revision);
    return minor != 0 || revision != 0;
}

bool OzmWriterOzm7Impl::WritePose(OzmPose* pose)
{
    const char* kind = pose->GetTypeName();
    if (!WriteObjectHeader(pose, "Pose", kind))
    {
        mIO.EndFieldWrite();
        return false;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Type", kind);
    mIO.WriteFieldInt("Version", 100);
    WriteObjectProperties(pose);
    const int count = pose->GetCount();
    mIO.WriteFieldInt("NbPoseNodes", count);
    for (int i = 0; i < count; ++i)
    {
        mIO.BeginFieldWrite("PoseNode");
        mIO.BeginBlockWrite();
        mIO.WriteFieldInt64("Node", ObjectId(pose->GetNode(i)));
        OzmWriteFieldMatrix(mIO, "Matrix", pose->GetMatrix(i).Buffer());
        if (pose->IsRestPose()) mIO.WriteFieldBool("Local", pose->IsLocalMatrix(i));
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    return true;
}

void OzmWriterOzm7Impl::WriteSelectionNode(OzmSelectionNode* node)
{
    if (!WriteObjectHeaderWithType(node, "SelectionNode"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("SelectionNode", 100);
    WriteObjectProperties(node);
    OzmWriteSelectionNodeFields(mIO, *node);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm7Impl::WriteSelectionSet(OzmSelectionSet* set)
{
    if (!WriteObjectHeader(set, "Collection", "SelectionSet"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    WriteObjectProperties(set);
    OzmWriteSelectionSetMembers(mIO, *set);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
