#include "fileio/native/v6/writer_ozm6.h"

#include <cstring>

#include "fileio/exporter.h"
#include "fileio/io_settings.h"
#include "fileio/name_clash_strategy.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "fileio/native_writer_versions.h"
#include "fileio/scene_renamer.h"
#include "objects/document.h"
#include "objects/import_export_events.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kFileVersion = 6100;
}  // namespace

OzmWriterOzm6::OzmWriterOzm6(OzmManager& manager, OzmExporter* exporter, int mode, int pluginId, OzmStatus& status)
    : OzmNativeWriter(manager, mode, kFileVersion, pluginId, status), mExporter(exporter)
{}

OzmWriterOzm6::~OzmWriterOzm6() = default;

bool OzmWriterOzm6::Create(const char* fileName, OzmUserStream* stream, void* streamData)
{
    if (!fileName && !stream) return false;
    delete mIO;
    mIO = OzmIO::Create(OzmIO::BinaryNormal, GetStatus());
    OzmIOSettings* settings = GetIOSettings();
    mIO->SetCacheSize(settings ? settings->GetIntProp("Export|AdvOptGrp|Cache|CacheSize", 8) : 8);
    mIO->SetDeferredStart(true);
    mStarted = false;
    mWriteFailed = false;
    OzmIOFileHeaderInfo local;
    OzmIOFileHeaderInfo* header = mExporter ? mExporter->GetFileHeaderInfo() : &local;
    header->mFileVersion = kFileVersion;
    header->mCreationTimeStampPresent = false;
    const bool binary = mMode != eASCII;
    const bool created =
        fileName ? mIO->CreateProjectFile(fileName, this, binary, mMode == eEncrypted, header)
                 : mIO->CreateProjectOnStream(stream, streamData, this, binary, mMode == eEncrypted, header);
    if (created) return true;
    delete mIO;
    mIO = nullptr;
    return false;
}

bool OzmWriterOzm6::PreprocessScene(OzmScene& scene)
{
    // Without a chosen version the file is written as the newest one.
    const OzmString chosen = GetFileExportVersion();
    const char* const* names = OzmNativeWriterVersionList(6, eOzmWriterVersionNames);
    mPreparation.PrepareVersion6(scene, chosen.IsEmpty() && names ? names[0] : chosen.Buffer());
    // Names alike are marked apart for the file; the reader takes the
    // marks off.
    OzmNameClashStrategyOzm().EncodeScene(&scene);
    return true;
}

bool OzmWriterOzm6::PostprocessScene(OzmScene& /*scene*/)
{
    mPreparation.Restore();
    return true;
}

void OzmWriterOzm6::PluginWriteParameters(OzmObject& parameters)
{
    if (mImpl) mImpl->WriteObjectProperties(parameters);
}

OzmString OzmWriterOzm6::Password()
{
    OzmIOSettings* settings = GetIOSettings();
    if (!settings || !settings->GetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true)) return OzmString();
    return settings->GetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString());
}

bool OzmWriterOzm6::Write(OzmDocument* document)
{
    return Write(document, nullptr);
}

bool OzmWriterOzm6::Write(OzmDocument* document, OzmIO* codec)
{
    // Only a write into the writer's own file decides what closing it keeps.
    bool ignored = false;
    bool& failed = codec ? ignored : mWriteFailed;
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        failed = true;
        return false;
    }
    OzmIO* io = codec ? codec : mIO;
    if (!io)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    if (GetStatus().Error())
    {
        failed = true;
        return false;
    }
    // A warning tells of the write that found it.
    if (*GetStatus().GetErrorString()) GetStatus().Clear();
    OzmScene* scene = OzmCast<OzmScene>(document);
    GetManager().NotifyPlugins(OzmEventPreExport(document));
    // The caller's scene gets its own names back after the write.
    OzmKeptNames names(scene);
    if (scene)
    {
        PreprocessScene(*scene);
        NotifyPluginsWriteBegin(scene);
    }
    // Lists are written as many-valued fields, whatever the caller's codec does.
    const bool version7Mode = io->IsVersion7Mode();
    io->SetVersion7Mode(false);
    const bool result = WriteBody(document, *io, !codec);
    io->SetVersion7Mode(version7Mode);
    if (scene)
    {
        NotifyPluginsWriteEnd(scene);
        PostprocessScene(*scene);
    }
    names.Restore();
    GetManager().NotifyPlugins(OzmEventPostExport(document));
    if (!result) failed = true;
    return result;
}

bool OzmWriterOzm6::WriteBody(OzmDocument* document, OzmIO& io, bool own)
{
    const OzmString password = Password();
    if (!password.IsEmpty() && !io.IsBinary())
    {
        // The ASCII form cannot carry a password: no unprotected file is made.
        GetStatus().SetCode(OzmStatus::eFailure,
                            "A password-protected file needs the binary or encrypted form, not ASCII");
        return false;
    }
    OzmWriterOzm6Impl impl(io, GetManager(), GetStatus());
    impl.ReadOptions(GetIOSettings());
    impl.GetOptions().mTemplates = std::strcmp(GetFileExportVersion().Buffer(), "OZM200900v7") == 0;
    for (const char* name : {"OZM60_PW60", "OZM200508_PW70", "OZM200602_PW75", "OZM200608", "OZM200611"})
        if (std::strcmp(GetFileExportVersion().Buffer(), name) == 0) impl.GetOptions().mBoolSmoothing = true;
    impl.SetProgress(mProgress);
    impl.SetDriver(this);
    impl.SetReversedReferences(&mPreparation.GetReversedReferences());
    struct Running
    {
        OzmWriterOzm6Impl*& mSlot;
        ~Running() { mSlot = nullptr; }
    } running{mImpl};
    mImpl = &impl;
    if (own && !mStarted)
    {
        OzmIOFileHeaderInfo header;
        header.mFileVersion = kFileVersion;
        header.mCreationTimeStampPresent = false;
        mStarted = true;
        io.StartFile(&header);
    }
    if (GetStatus().Error()) return false;
    // The nested documents' members are written as this document's; the
    // impl gives them back when it goes, whatever happened.
    impl.FlattenDocuments(document);
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (scene)
    {
        scene->ConnectMaterialsFromLayers();
        scene->ConnectTexturesFromLayers();
    }
    document->ConnectVideos();
    if (!impl.WriteSections(document, password.Buffer())) return false;
    impl.RestoreDocuments();
    // The summary is a section of the writer's own file; a caller's codec
    // is the caller's to finish.
    if (own && scene && io.IsBinary())
    {
        io.FinishSection();
        impl.WriteSummary(*scene, GetIOSettings(), password.Buffer());
    }
    io.Flush();
    return !GetStatus().Error();
}
