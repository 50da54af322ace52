/*
 * Takes an export from a chosen file name or stream to a finished file, through a writer made on
 * demand for the chosen format. Initialize only records the target and the format; ExportBlocking
 * then creates the file, hands over the kept settings, writes the document, finishes the file and
 * deletes the writer. Export runs that path directly, or through RunExport on the worker. The
 * status, the progress and the file name are shared with that worker, so calls that need the
 * writer are refused while it runs.
 */
#include "fileio/exporter.h"

#include <cmath>
#include <limits>

#include "base/ozm_time.h"
#include "base/path_utils.h"
#include "base/user_stream.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/writer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"

OzmClassId OzmExporter::ClassId;

OzmExporter* OzmExporter::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmExporter*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmExporter* OzmExporter::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmExporter*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmExporter::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmExporter(manager, name), source);
}

void OzmExporter::TearDown(bool recursive)
{
    Reset();
    OzmIOBase::TearDown(recursive);
    OzmSetTimeCodeDefinition(127);
}

void OzmExporter::ReleaseWriter()
{
    // A writer can be dropped before FinishFile was reached, for instance when FileCreate failed,
    // so a file it still has open is closed before the delete.
    if (mWriter && mWriter->IsFileOpen()) mWriter->FileClose();
    delete mWriter;
    mWriter = nullptr;
}

void OzmExporter::Reset()
{
    // Comes first because RunExport works on this same object: the writer and the stream must not
    // go while an export still uses them.
    mWorker.Reset();
    ReleaseWriter();
    mStatus.Clear();
    mHeaderInfo.mDefaultRenderResolution.Reset();
    mStream = nullptr;
    mStreamData = nullptr;
}

void OzmExporter::SetIOSettings(OzmIOSettings* settings, bool destroyOwned)
{
    OzmIOBase::SetIOSettings(settings, destroyOwned);
}

bool OzmExporter::Initialize(const char* fileName, int fileFormat, OzmIOSettings* settings)
{
    // Also clears a stream left from an earlier Initialize; CreateFile prefers a stream, so
    // otherwise the new file name would be ignored.
    Reset();
    SetIOSettings(settings, false);
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager());
    if (fileFormat < 0 && registry)
    {
        // A format given by the caller is taken as it is; only a negative one is looked up.
        // Without a registry it stays negative, and CreateWriter later has nothing to make a
        // writer with.
        if (!registry->DetectWriterFileFormat(fileName, fileFormat) || fileFormat < 0)
            fileFormat = registry->GetNativeWriterFormat();
    }
    mFileFormat = fileFormat;
    return OzmIOBase::Initialize(fileName, fileFormat, settings);
}

bool OzmExporter::Initialize(OzmUserStream* stream, void* streamData, int fileFormat, OzmIOSettings* settings)
{
    Reset();
    SetIOSettings(settings, false);
    if (stream && fileFormat < 0) fileFormat = stream->GetWriterID();
    mStream = stream;
    mStreamData = streamData;
    mFileFormat = fileFormat;
    return true;
}

OzmString OzmExporter::GetFileName() const
{
    // The copy is taken under the lock because SetFileName may replace the string from the worker
    // thread.
    mNameGuard.Acquire();
    OzmString name = mFileName;
    mNameGuard.Release();
    return name;
}

void OzmExporter::SetFileName(const OzmString& name)
{
    mNameGuard.Acquire();
    mFileName = name;
    mNameGuard.Release();
}

bool OzmExporter::IsOZM() const
{
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager());
    return registry && registry->WriterIsOZM(mFileFormat);
}

const char* const* OzmExporter::GetCurrentWritableVersions() const
{
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager());
    return registry ? registry->GetWritableVersions(mFileFormat) : nullptr;
}

bool OzmExporter::RefuseWhileExporting()
{
    if (!mWorker.IsRunning()) return false;
    // The status is guarded: the running export may write it meanwhile.
    mStatus.SetCode(OzmStatus::eFailure, "An export is already running");
    return true;
}

bool OzmExporter::SetFileExportVersion(const OzmString& version, OzmSceneRenamer::ERenamingMode renamingMode)
{
    // The running export uses the writer.
    if (RefuseWhileExporting()) return false;
    mExportVersion = version;
    mRenamingMode = renamingMode;
    // Without a writer the values simply wait: CreateFile hands over the version, and
    // ExportBlocking the renaming mode and the resampling rate.
    if (!mWriter) return true;
    mWriter->mRenamingMode = renamingMode;
    if (std::fabs(mResamplingRate) > std::numeric_limits<double>::epsilon()) mWriter->mResamplingRate = mResamplingRate;
    return mWriter->SetFileExportVersion(version);
}

void OzmExporter::SetDefaultRenderResolution(const OzmString& cameraName, const OzmString& resolutionMode, double width,
                                             double height)
{
    // Written as !(width > 0.0) so that a NaN is turned away too, which a test for width <= 0.0
    // would let through.
    if (resolutionMode.IsEmpty() || !(width > 0.0) || !(height > 0.0)) return;
    OzmIODefaultRenderResolution& resolution = mHeaderInfo.mDefaultRenderResolution;
    resolution.mCameraName = cameraName;
    resolution.mResolutionMode = resolutionMode;
    resolution.mResolutionW = width;
    resolution.mResolutionH = height;
    resolution.mIsOK = true;
}

void OzmExporter::TCSetDefinition(int definition)
{
    OzmSetTimeCodeDefinition(definition);
}

bool OzmExporter::CreateWriter()
{
    // The writer that read the options (and took the version) is the one
    // that writes.
    if (mWriter) return true;
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager());
    mWriter = registry ? registry->CreateWriter(*GetManager(), this, mFileFormat) : nullptr;
    if (mWriter) mWriter->SetIOSettings(GetIOSettings());
    return mWriter != nullptr;
}

bool OzmExporter::GetExportOptions()
{
    if (RefuseWhileExporting()) return false;
    if (!CreateWriter())
    {
        mStatus.SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    mWriter->GetWriteOptions();
    return true;
}

bool OzmExporter::CreateFile()
{
    if (!mStream && mFileName.IsEmpty())
    {
        mStatus.SetCode(OzmStatus::eFailure, "Uninitialized filename");
        return false;
    }
    if (!CreateWriter()) return false;
    if (mStream && !mWriter->SupportsStreams()) return false;
    mWriter->SetFileExportVersion(mExportVersion);
    bool created = mStream ? mWriter->FileCreate(mStream, mStreamData) : mWriter->FileCreate(mFileName.Buffer());
    if (created) return true;
    // The writer may report into the exporter's own status; only a separate one is copied, and
    // before ReleaseWriter deletes the writer.
    if (&mWriter->GetStatus() != &mStatus) mStatus = mWriter->GetStatus();
    ReleaseWriter();
    return false;
}

bool OzmExporter::ExportBlocking(OzmDocument* document)
{
    if (!CreateFile())
    {
        OzmString reason(mStatus.GetErrorString());
        // A reason the writer gave is kept. Only an empty one and the text for a missing name are
        // replaced by the general message.
        if (reason.IsEmpty() || reason == "Uninitialized filename")
            mStatus.SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    mWriter->SetProgressHandler(&mProgress);
    mWriter->mRenamingMode = mRenamingMode;
    if (std::fabs(mResamplingRate) > std::numeric_limits<double>::epsilon()) mWriter->mResamplingRate = mResamplingRate;
    // The name reported is the name written: a writer may add to it.
    const OzmString requested = mFileName;
    const OzmString written = mWriter->GetWrittenFileName();
    const bool renamed = !mStream && !written.IsEmpty() && written != requested;
    if (renamed) SetFileName(written);
    // Stays false for a null document, so the file created above is finished as a failed one and
    // the status ends in an error.
    bool result = false;
    if (document)
    {
        // The one change an export makes to what it saves: the document's
        // addresses become the file it was saved to.
        if (OzmDocumentInfo* info = document->GetDocumentInfo())
        {
            OzmString url = OzmPathUtils::Clean(written.IsEmpty() ? requested.Buffer() : written.Buffer());
            info->SrcDocumentUrl.Set(&url, eOzmString);
            info->DocumentUrl.Set(&url, eOzmString);
        }
        result = mWriter->Write(document);
    }
    // The file takes the target's place only after a successful write.
    bool closed = mWriter->FinishFile(result);
    // A document written in full still counts as a failed export when the file could not be
    // finished.
    if (result && !closed) result = false;
    if (!result && &mWriter->GetStatus() != &mStatus) mStatus = mWriter->GetStatus();
    if (!result && !mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure, "Export failed");
    if (result && renamed)
    {
        const size_t given = requested.GetLen();
        // Asked for "walk" and written as "walk.ozm", given is 4, the first 4 characters match and
        // Mid(4) names ".ozm" as the added part. A name that differs in another way gets the plain
        // warning.
        if (given < written.GetLen() && written.Left(given) == requested)
            mStatus.AddWarning((OzmString("The extension \"") + written.Mid(given) +
                                "\" was added to the file name: the file written is \"" + written + "\"")
                                   .Buffer());
        else
            mStatus.AddWarning((OzmString("The file written is \"") + written + "\"").Buffer());
    }
    // An export that got this far ends without a writer, so the next one makes its own and gets
    // the version again from mExportVersion.
    ReleaseWriter();
    mProgress.Complete("");
    return result;
}

bool OzmExporter::RunExport(void* exporter, OzmDocument* document)
{
    return static_cast<OzmExporter*>(exporter)->ExportBlocking(document);
}

bool OzmExporter::Export(OzmDocument* document, bool nonBlocking)
{
    // A second export while one runs is refused and leaves it alone.
    if (RefuseWhileExporting()) return false;
    mProgress.Reset();
    if (!nonBlocking) return ExportBlocking(document);
    // Cleared before Start, as the worker may write the status from the moment it runs.
    mStatus.Clear();
    if (mWorker.Start(&OzmExporter::RunExport, this, document, GetManager())) return true;
    mStatus.SetCode(OzmStatus::eFailure);
    return false;
}

bool OzmExporter::IsExporting(bool& result)
{
    return mWorker.IsBusy(result);
}
