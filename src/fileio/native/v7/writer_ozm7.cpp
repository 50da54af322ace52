/*
 * Writes a document as a version-7 file, from the choice of codec to the final flush. Create opens
 * the codec for the export version but defers the start; Write then prepares the scene, runs
 * WriteBody and restores the scene whatever the result. WriteBody drives one OzmWriterOzm7Impl
 * through header, documents, references, definitions, objects, connections and takes, in that
 * order, since later sections rely on what earlier ones recorded. Failures travel through the
 * shared status, which is checked between the sections.
 */
#include "fileio/native/v7/writer_ozm7.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/path_utils.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v7/externals_collapse.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/import_export_events.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "platform/thread_locale.h"
#include "scenegraph/scene.h"

namespace {
// The header extension of a written document carries its information.
class SceneInfoHeader : public OzmIOFileHeaderInfo
{
public:
    // Borrows both pointers. WriteBody keeps the header in an inner block, so it ends before the
    // impl it points to.
    SceneInfoHeader(OzmWriterOzm7Impl* impl, const OzmDocumentInfo* info) : mImpl(impl), mInfo(info) {}
    void WriteExtendedHeaderInformation(OzmIO*) override
    {
        if (mImpl && mInfo) mImpl->WriteSceneInfo(mInfo);
    }

private:
    OzmWriterOzm7Impl* mImpl;
    const OzmDocumentInfo* mInfo;
};
}  // namespace

// 7700 is a starting value: Create sets the version that the export version name selects.
OzmWriterOzm7::OzmWriterOzm7(OzmManager& manager, OzmExporter* /*exporter*/, int mode, int pluginId, OzmStatus& status)
    : OzmNativeWriter(manager, mode, 7700, pluginId, status)
{}

OzmWriterOzm7::~OzmWriterOzm7() = default;

int OzmWriterOzm7::FileVersionFromName(const char* versionName)
{
    // 201600 and 201800 share file version 7500. A number not listed, 202000 for example, gives
    // 7700.
    switch (OzmIO::VersionFromName(versionName))
    {
    case 201100:
        return 7100;
    case 201200:
        return 7200;
    case 201300:
        return 7300;
    case 201400:
        return 7400;
    case 201600:
    case 201800:
        return 7500;
    default:
        return 7700;
    }
}

bool OzmWriterOzm7::Create(const char* fileName, OzmUserStream* stream, void* streamData)
{
    if (!fileName && !stream) return false;
    // The default is stored, not just used here, so that PreprocessScene and WriteBody later read
    // the same version name.
    if (GetFileExportVersion().IsEmpty()) SetFileExportVersion(OzmString("OZM202000"));
    const int fileVersion = FileVersionFromName(GetFileExportVersion().Buffer());
    if (mIO)
    {
        delete mIO;
        mIO = nullptr;
    }
    // File versions from 7500 up take the large form: 7400 gives BinaryNormal, 7500 and 7700 give
    // BinaryLarge.
    mIO = OzmIO::Create(fileVersion > 7499 ? OzmIO::BinaryLarge : OzmIO::BinaryNormal, GetStatus());
    OzmIOSettings* settings = GetIOSettings();
    mIO->SetCacheSize(settings ? settings->GetIntProp("Export|AdvOptGrp|Cache|CacheSize", 8) : 8);
    mIO->SetVersion7Mode(true);
    // The header waits for StartFile in WriteBody, where the document and its information are
    // known; mStarted is reset below to match.
    mIO->SetDeferredStart(true);
    mFileVersion = fileVersion;
    mStarted = false;
    mWriteFailed = false;
    OzmIOFileHeaderInfo info;
    info.mFileVersion = fileVersion;
    // Encrypted counts as binary too: only eASCII turns the flag off.
    const bool binary = mMode != eASCII;
    const bool created = fileName
                             ? mIO->CreateProjectFile(fileName, this, binary, mMode == eEncrypted, &info)
                             : mIO->CreateProjectOnStream(stream, streamData, this, binary, mMode == eEncrypted, &info);
    if (created) return true;
    // With mIO back at null, a later Write ends with "File not created" instead of using a deleted
    // codec.
    delete mIO;
    mIO = nullptr;
    return false;
}

void OzmWriterOzm7::GetWriteOptions()
{
    OzmIOSettings* settings = GetIOSettings();
    if (!settings) return;
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", true);
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|COLLAPSE EXTERNALS", true);
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Compress_Arrays", true);
    // Properties whose files are never embedded.
    OzmProperty skipped = settings->GetProperty("Export|AdvOptGrp|Ozm|Embedded_Skipped_Properties");
    if (skipped.IsValid())
    {
        // Emptied first, so that a second call does not add the names again beside the old "#0" to
        // "#2".
        skipped.DestroyChildren();
        const char* const names[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
        for (int i = 0; i < 3; ++i)
        {
            char child[16];
            std::snprintf(child, sizeof(child), "#%d", i);
            OzmString value(names[i]);
            settings->AddProperty(skipped, child, OzmStringDT, "", &value);
        }
    }
}

bool OzmWriterOzm7::PreprocessScene(OzmScene& scene)
{
    const OzmString& version = GetFileExportVersion();
    // -1 stands for no chosen version. What is prepared stays in mPreparation until
    // PostprocessScene restores it, and WriteBody takes its reversed references from there.
    mPreparation.Prepare(scene, version.IsEmpty() ? -1 : OzmIO::VersionFromName(version.Buffer()), GetIOSettings());
    return true;
}

bool OzmWriterOzm7::PostprocessScene(OzmScene& /*scene*/)
{
    mPreparation.Restore();
    return true;
}

bool OzmWriterOzm7::Write(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        mWriteFailed = true;
        return false;
    }
    if (GetStatus().Error())
    {
        mWriteFailed = true;
        return false;
    }
    // A warning tells of the write that found it.
    if (*GetStatus().GetErrorString()) GetStatus().Clear();
    // Numbers written as text need a decimal point whatever the user's locale; the scope lasts
    // until Write returns.
    OzmPlatformCLocaleScope numbers;
    OzmScene* scene = OzmCast<OzmScene>(document);
    // Sent before the scene is prepared, and its counterpart after the scene is restored, so
    // plug-ins meet the scene in its own form at both events.
    GetManager().NotifyPlugins(OzmEventPreExport(document));
    if (scene)
    {
        PreprocessScene(*scene);
        NotifyPluginsWriteBegin(scene);
    }
    // The result is held back, not returned at once, so that the end notice and the restoring also
    // follow a failed write.
    bool result = WriteBody(document);
    if (scene)
    {
        NotifyPluginsWriteEnd(scene);
        PostprocessScene(*scene);
    }
    GetManager().NotifyPlugins(OzmEventPostExport(document));
    if (!result) mWriteFailed = true;
    return result;
}

// mImpl is set only while WriteBody runs; at other times nothing is written.
void OzmWriterOzm7::PluginWriteParameters(OzmObject& parameters)
{
    if (mImpl) mImpl->WriteObjectProperties(&parameters);
}

OzmInt64 OzmWriterOzm7::PluginParametersId(const OzmObject& parameters)
{
    return mImpl ? mImpl->TransientObjectId() : OzmWriter::PluginParametersId(parameters);
}

bool OzmWriterOzm7::WriteBody(OzmDocument* document)
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    OzmIOSettings* settings = GetIOSettings();
    auto boolOption = [&](const char* path, bool fallback) {
        return settings ? settings->GetBoolProp(path, fallback) : fallback;
    };
    mIO->SetCompressArrays(boolOption("Export|AdvOptGrp|Ozm|Compress_Arrays", true));
    mIO->SetCompressionMinSize(settings ? settings->GetIntProp("Export|AdvOptGrp|Ozm|Compress_Minsize", 1024) : 1024);
    mIO->SetCompressionLevel(settings ? settings->GetIntProp("Export|AdvOptGrp|Ozm|Compress_Level", 1) : 1);
    OzmWriterOzm7Impl impl(*mIO, GetManager(), GetStatus());
    impl.ReadOptions(settings);
    impl.SetDriver(this);
    impl.SetReversedReferences(&mPreparation.GetReversedReferences());
    // impl lives in this call's frame: the guard clears mImpl on every return, so that no later
    // plug-in call reaches a destroyed writer.
    struct Running
    {
        OzmWriterOzm7Impl*& mSlot;
        ~Running() { mSlot = nullptr; }
    } running{mImpl};
    mImpl = &impl;
    {
        // Skips the three letters of the prefix: "OZM201100" gives 201100 / 100 = 2011, the value
        // tested below. A length of seven leaves at least four characters after the prefix.
        const char* name = GetFileExportVersion().Buffer();
        if (name && std::strlen(name) >= 7) impl.GetOptions().mExportVersion = std::atoi(name + 3) / 100;
    }
    // Files for "OZM201100" keep blend-shape targets inside their base's
    // record: the blend shapes, channels and shapes are not written.
    OzmArray<OzmObject*> hidden;
    if (impl.GetOptions().mExportVersion == 2011)
        for (const char* name : {"OzmBlendShape", "OzmBlendShapeChannel", "OzmShape"})
        {
            OzmClassId classId = GetManager().FindClass(name);
            if (!classId.IsValid()) continue;
            OzmArray<OzmObject*> members;
            OzmCollectSrcObjects(document->RootProperty, OzmCriteria::ObjectType(classId), members);
            for (int i = 0; i < members.GetCount(); ++i)
            {
                OzmObject* object = members.GetAt(i);
                // Objects that were already not savable stay off the list, or Restore would make
                // them savable.
                if (!object->GetObjectFlags(OzmObject::eSavable)) continue;
                object->SetObjectFlags(OzmObject::eSavable, false);
                hidden.Add(object);
            }
        }
    // Gives the flag back on every way out, early returns included.
    struct Restore
    {
        OzmArray<OzmObject*>& mObjects;
        ~Restore()
        {
            for (int i = 0; i < mObjects.GetCount(); ++i) mObjects.GetAt(i)->SetObjectFlags(OzmObject::eSavable, true);
        }
    } restore{hidden};
    // Clears the ids and records of an earlier write, so it must come before anything that asks
    // for an id.
    impl.Begin(document);
    if (!mStarted)
    {
        SceneInfoHeader header(&impl, document->GetDocumentInfo());
        header.mFileVersion = mFileVersion;
        mStarted = true;
        mIO->StartFile(&header);
    }
    if (GetStatus().Error())
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File is corrupted (or invalid)");
        return false;
    }

    if (impl.GlobalSettingsAtTop()) impl.WriteGlobalSettings(document);
    // Objects of other documents that this one uses are written as local
    // copies; they go home when the write ends.
    OzmExternalsCollapse collapse;
    bool result = true;
    if (boolOption("Export|AdvOptGrp|Ozm|COLLAPSE EXTERNALS", true)) result = collapse.Collapse(document);
    // Even after a failure: what the layers and media names imply becomes
    // connections, so that it is written.
    if (OzmScene* scene = OzmCast<OzmScene>(document))
    {
        scene->ConnectMaterialsFromLayers();
        scene->ConnectTexturesFromLayers();
    }
    document->ConnectVideos();
    result = result && impl.WriteDocuments(document) && impl.WriteReferences(document);
    // Set before the definitions, which give the progress its total.
    impl.SetProgress(mProgress);
    if (result) impl.WriteDefinitions(document);
    if (!GetStatus().Error())
    {
        impl.WriteObjects(document);
        // Needs the records to be out: a member counts as skipped when WriteObjects left it
        // without one.
        impl.NoteUnwrittenMembers(document);
    }
    if (GetStatus().Error())
    {
        // A refusal carries its own reason; without one the error is put down to the output.
        if (impl.GetRefusal().IsEmpty())
            GetStatus().SetCode(OzmStatus::eFailure, "out of disk space%s", mIO->GetWriteFailureCause().Buffer());
        else
            GetStatus().SetCode(OzmStatus::eFailure, impl.GetRefusal().Buffer());
        result = false;
    }
    // A cancel makes the result false without setting an error.
    if (result && impl.IsCanceled()) result = false;

    if (boolOption("Export|AdvOptGrp|Ozm|Password_Enable", true) && settings)
    {
        OzmString password = settings->GetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString());
        if (!password.IsEmpty() && mIO->IsBinary())
            mIO->SetPassword(password.Buffer());
        else if (!password.IsEmpty())
            GetStatus().AddWarning("The ASCII form holds no password: the file is written without one");
    }
    if (result)
    {
        // Connections come after the objects, because a connection is dropped when one of its ends
        // has no record.
        impl.WriteConnections(document);
        if (GetStatus().Error())
        {
            GetStatus().SetCode(OzmStatus::eFailure, "out of disk space%s", mIO->GetWriteFailureCause().Buffer());
            result = false;
        }
    }
    if (result && boolOption("Export|AdvOptGrp|Ozm|Animation", true))
    {
        impl.WriteTakes(document);
        if (GetStatus().Error())
        {
            GetStatus().SetCode(OzmStatus::eFailure, "out of disk space%s", mIO->GetWriteFailureCause().Buffer());
            result = false;
        }
    }
    // Data still buffered may fail only now, so success is not known before the flush.
    if (result && !mIO->Flush())
    {
        GetStatus().SetCode(OzmStatus::eFailure, "out of disk space%s", mIO->GetWriteFailureCause().Buffer());
        result = false;
    }
    // Comes last, because writing the connections can still add to the skipped objects.
    if (result) impl.ReportSkippedObjects();
    return result;
}
