/*
 * Opens a file or stream with a reader made for its format and reads it into a document.
 * Initialize picks the format and calls Open, which already fetches the version, units and counts;
 * GetImportOptions copies the reader's takes and scene information into the importer, where an
 * application can change its choices before Import applies them. ImportBlocking does the read on
 * the calling thread or, through RunImport, on the worker, and gives a scene its old content back
 * when a native read fails. The reader, the status and the progress are shared with that worker,
 * so releasing the reader ends the worker first.
 */
#include "fileio/importer.h"

#include <memory>

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "base/unreadable_path.h"
#include "base/user_stream.h"
#include "fileio/held_scene.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/read/read_report.h"
#include "fileio/reader.h"
#include "fileio/texture_sources.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "objects/take_info.h"
#include "scenegraph/scene.h"

OzmClassId OzmImporter::ClassId;

OzmImporter* OzmImporter::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmImporter*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmImporter* OzmImporter::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmImporter*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmImporter::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmImporter(manager, name), source);
}

void OzmImporter::InitializeAsCreated()
{
    if (GetObjectFlags(eInitialized)) return;
    FinishAllocate(this, nullptr);
    if (GetManager()) GetManager()->RegisterObject(this);
}

OzmImporter::~OzmImporter()
{
    // Destroy has already torn the importer down and cleared the flag.
    if (!GetObjectFlags(eInitialized)) return;
    // A running import still registers objects with the manager.
    mWorker.Reset();
    OzmManagerForgetObject(GetManager(), this);
    SetObjectFlags(eInitialized, false);
    // Inside a destructor this call reaches OzmImporter's own TearDown, not that of a class
    // derived from it, whose part is already gone.
    TearDown(false);
}

void OzmImporter::TearDown(bool recursive)
{
    Reset();
    OzmIOBase::TearDown(recursive);
}

void OzmImporter::ReleaseReader()
{
    mWorker.Reset();
    delete mReader;
    mReader = nullptr;
    mFileAxisSystem = OzmAxisSystem();
    mFileSystemUnit = OzmSystemUnit::cm;
    mFileTimeMode = 0;
    mStatistics.Reset();
    mStream = nullptr;
    mStreamData = nullptr;
    mTakeInfosFetched = false;
}

void OzmImporter::ClearTakeInfos()
{
    for (int i = 0; i < mTakeInfos.GetCount(); ++i) delete mTakeInfos.GetAt(i);
    mTakeInfos.Clear();
    // The field is emptied before Destroy, so nothing that runs during it finds the dying object
    // through mSceneInfo.
    OzmDocumentInfo* info = mSceneInfo.Get();
    mSceneInfo = nullptr;
    if (info) info->Destroy();
}

void OzmImporter::Reset()
{
    // Ends a running import first; only then may the take copies, the name and the status it uses
    // be cleared.
    ReleaseReader();
    ClearTakeInfos();
    mActiveAnimStackName.Clear();
    mMajor = mMinor = mRevision = 0;
    mFileName.Clear();
    mStatus.Clear();
    mHeaderInfo.Reset();
}

void OzmImporter::SetIOSettings(OzmIOSettings* settings, bool destroyOwned)
{
    OzmIOBase::SetIOSettings(settings, destroyOwned);
}

bool OzmImporter::Initialize(const char* fileName, int fileFormat, OzmIOSettings* settings)
{
    Reset();
    SetIOSettings(settings, false);
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager());
    if (fileFormat < 0 && registry)
    {
        // Only a negative format is looked up: one found from the file wins, and the native reader
        // is the last resort. A format the caller gives is not questioned.
        if (!registry->DetectReaderFileFormat(fileName, fileFormat) || fileFormat < 0)
            fileFormat = registry->GetNativeReaderFormat();
    }
    mFileFormat = fileFormat;
    OzmIOBase::Initialize(fileName, fileFormat, settings);
    if (!Open()) return false;
    SetProgressTotalFromStatistics();
    return true;
}

bool OzmImporter::Initialize(OzmUserStream* stream, void* streamData, int fileFormat, OzmIOSettings* settings)
{
    Reset();
    SetIOSettings(settings, false);
    if (stream && fileFormat < 0) fileFormat = stream->GetReaderID();
    mFileFormat = fileFormat;
    mStream = stream;
    mStreamData = streamData;
    if (!Open()) return false;
    SetProgressTotalFromStatistics();
    return true;
}

void OzmImporter::SetProgressTotalFromStatistics()
{
    // One step per item of the file: a file that tells no counts reads as
    // done from the start.
    long long total = 0;
    OzmString name;
    for (int i = 0; i < mStatistics.GetNbItems(); ++i)
    {
        int count = 0;
        // The sum is a long long because the counts are ints: two items of 2,000,000,000 make
        // 4,000,000,000, more than a 32-bit int holds. Items whose pair cannot be read add
        // nothing.
        if (mStatistics.GetItemPair(i, name, count)) total += count;
    }
    mProgress.SetTotal(float(total));
}

bool OzmImporter::Open()
{
    // Kept in locals because ReleaseReader clears both fields; without them a stream import would
    // fall back on the file name.
    OzmUserStream* stream = mStream;
    void* streamData = mStreamData;
    if (stream ? false : mFileName.IsEmpty())
    {
        mStatus.SetCode(OzmStatus::eFailure, "Uninitialized filename");
        return false;
    }
    ReleaseReader();
    mStream = stream;
    mStreamData = streamData;
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager());
    mReader = registry ? registry->CreateReader(*GetManager(), this, mFileFormat) : nullptr;
    if (!mReader)
    {
        mStatus.SetCode(OzmStatus::eFailure, "None of the registered readers can process the file");
        NameFileInStatus();
        return false;
    }
    mReader->SetIOSettings(GetIOSettings());
    mReader->ClearReadNotes();
    bool opened;
    if (stream)
    {
        if (!mReader->SupportsStreams())
        {
            mStatus.SetCode(OzmStatus::eFailure, "Reader doesn't support streams");
            return false;
        }
        opened = mReader->FileOpen(stream, streamData);
    }
    else
    {
        int flags = (mParseForGlobalSettings ? OzmReader::eParseForGlobalSettings : 0) |
                    (mParseForStatistics ? OzmReader::eParseForStatistics : 0);
        opened = mReader->FileOpen(mFileName.Buffer(), OzmReader::EFileOpenSpecialFlags(flags));
    }
    if (!opened)
    {
        if (&mReader->GetStatus() != &mStatus) mStatus = mReader->GetStatus();
        int major = 0, minor = 0, revision = 0;
        // The version is asked even though the open failed: a native file of major version 8 then
        // gets the version message in place of the reader's own.
        mReader->GetVersion(major, minor, revision);
        if (IsOZM() && major > 7)
            mStatus.SetCode(OzmStatus::eInvalidFileVersion, "OZM File version %d is not supported in this product",
                            major);
        if (!mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure, "File is corrupted: '%s'", mFileName.Buffer());
        // Must precede ReleaseReader, as the place where the read stopped is asked of the reader.
        NameFileInStatus();
        ReleaseReader();
        return false;
    }
    mReader->GetAxisInfo(&mFileAxisSystem, &mFileSystemUnit);
    mReader->GetTimeMode(mFileTimeMode);
    mReader->GetStatistics(&mStatistics);
    mReader->GetVersion(mMajor, mMinor, mRevision);
    if (!IsOZM()) return true;
    int major = 0, minor = 0, revision = 0;
    GetFileVersion(major, minor, revision);
    if (mMajor > 7)
    {
        mStatus.SetCode(OzmStatus::eInvalidFileVersion, "OZM File version %d is not supported in this product", major);
        NameFileInStatus();
        ReleaseReader();
        return false;
    }
    OzmIODefaultRenderResolution& resolution = mHeaderInfo.mDefaultRenderResolution;
    resolution.mIsOK = mReader->GetDefaultRenderResolution(resolution.mCameraName, resolution.mResolutionMode,
                                                           resolution.mResolutionW, resolution.mResolutionH);
    return true;
}

void OzmImporter::NameFileInStatus()
{
    // A stream has no path to tell.
    if (!mStatus.Error() || mFileName.IsEmpty() || mStream) return;
    OzmReadStop stop;
    if (mReader) mReader->GetReadStop(stop);
    // A file the system would not open says why: missing, a folder, not
    // allowed.
    if (stop.mWhy.IsEmpty())
    {
        // A reason the reader gave stands. Otherwise the system's reason comes first, and an empty
        // file is blamed only when the reader names no place where it stopped.
        const OzmString why = OzmWhyUnreadable(mFileName.Buffer());
        if (!why.IsEmpty())
            stop.Because(why.Buffer());
        else if (stop.mPlace == OzmReadStop::eNowhere && OzmFileGetSize(mFileName.Buffer()) == 0)
            stop.Because("the file is empty");
    }
    OzmReadReport::NameFile(mStatus, mFileName.Buffer(), stop);
}

void OzmImporter::WarnNothingRecognised(const char* format)
{
    OzmString text("Nothing in the file was read as ");
    text += format;
    if (!mFileName.IsEmpty() && !mStream)
    {
        text += ": ";
        text += mFileName;
        if (OzmFileGetSize(mFileName.Buffer()) == 0) text += ": the file is empty";
    }
    mStatus.AddWarning(text.Buffer());
}

bool OzmImporter::IsOZM() const
{
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(GetManager());
    return registry && registry->ReaderIsOZM(mFileFormat);
}

void OzmImporter::GetFileVersion(int& major, int& minor, int& revision) const
{
    // Major versions 1 to 4 are all told as 5.0.0, so 3.2.1 becomes 5.0.0, while 6.1.0 passes
    // unchanged. The fields keep the numbers the reader gave, which the check in Open uses.
    if (mMajor >= 1 && mMajor <= 4)
    {
        major = 5;
        minor = revision = 0;
        return;
    }
    major = mMajor;
    minor = mMinor;
    revision = mRevision;
}

bool OzmImporter::GetDefaultRenderResolution(OzmString& cameraName, OzmString& resolutionMode, double& width,
                                             double& height) const
{
    const OzmIODefaultRenderResolution& resolution = mHeaderInfo.mDefaultRenderResolution;
    if (!resolution.mIsOK) return false;
    cameraName = resolution.mCameraName;
    resolutionMode = resolution.mResolutionMode;
    width = resolution.mResolutionW;
    height = resolution.mResolutionH;
    return true;
}

bool OzmImporter::GetStatistics(OzmStatistics* statistics) const
{
    if (!statistics) return false;
    *statistics = mStatistics;
    return true;
}

bool OzmImporter::RefuseWhileImporting()
{
    if (!mWorker.IsRunning()) return false;
    // The status is guarded: the running import may write it meanwhile.
    mStatus.SetCode(OzmStatus::eFailure, "An import is already running");
    return true;
}

bool OzmImporter::GetImportOptions(EStreamOptionsGeneration mode)
{
    // The running import uses the reader.
    if (RefuseWhileImporting()) return false;
    if (!mReader && !Open()) return false;
    mReader->ClearReadNotes();
    if (!mReader->GetReadOptions(mode == eParseFile))
    {
        // An error already set is kept; only a full parse that failed without one gets the general
        // failure code.
        if (mode == eParseFile && !mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure);
        NameFileInStatus();
        return false;
    }
    CollectTakeInfos();
    return true;
}

void OzmImporter::CollectTakeInfos()
{
    ClearTakeInfos();
    // Takes are copied, so the importer owns what ClearTakeInfos deletes, and the application's
    // changes reach the reader's takes only through ImportBlocking.
    if (OzmArray<OzmTakeInfo*>* takes = mReader ? mReader->GetTakeInfo() : nullptr)
        for (int i = 0; i < takes->GetCount(); ++i)
            if (const OzmTakeInfo* take = takes->GetAt(i)) mTakeInfos.Add(new OzmTakeInfo(*take));
    if (OzmDocumentInfo* info = mReader ? mReader->GetSceneInfo() : nullptr)
    {
        mSceneInfo = OzmDocumentInfo::Create(GetManager(), "");
        if (mSceneInfo) mSceneInfo->CopyFrom(*info);
    }
    OzmIOSettings* settings = GetIOSettings();
    // The active name comes from the settings, not from the reader, so it is empty when there are
    // no settings or the entry is not set.
    mActiveAnimStackName =
        settings ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name", OzmString())
                 : OzmString();
    // Set even when no takes were found, so that the getters do not parse the file again.
    mTakeInfosFetched = true;
}

bool OzmImporter::EnsureTakeInfos()
{
    // A failed fetch leaves the mark unset, so the next getter tries again.
    return mTakeInfosFetched || GetImportOptions(eParseFile);
}

int OzmImporter::GetAnimStackCount()
{
    // A count of 0 can therefore mean a failed fetch as well as a file without takes.
    return EnsureTakeInfos() ? mTakeInfos.GetCount() : 0;
}

OzmTakeInfo* OzmImporter::GetTakeInfo(int index)
{
    // The fetch has to come before the range test, because until then mTakeInfos may be empty and
    // a good index would be refused.
    if (!EnsureTakeInfos() || index < 0 || index >= mTakeInfos.GetCount()) return nullptr;
    return mTakeInfos.GetAt(index);
}

OzmString OzmImporter::GetActiveAnimStackName()
{
    return EnsureTakeInfos() ? mActiveAnimStackName : OzmString();
}

OzmDocumentInfo* OzmImporter::GetSceneInfo()
{
    return EnsureTakeInfos() ? mSceneInfo.Get() : nullptr;
}

bool OzmImporter::ImportBlocking(OzmDocument* document)
{
    if (!mReader && !Open()) return false;
    mReader->SetProgressHandler(&mProgress);
    if (!mExtractionFolder.IsEmpty()) mReader->SetEmbeddingExtractionFolder(mExtractionFolder.Buffer());
    mProgress.Reset();
    // The application's choices on the take copies are what the read applies.
    if (IsOZM())
    {
        // Options are read here only if they were not fetched before; fetching again would replace
        // the copies and lose the application's choices.
        if (!mTakeInfosFetched && mReader->GetReadOptions(true)) CollectTakeInfos();
        if (OzmArray<OzmTakeInfo*>* takes = mReader->GetTakeInfo())
            for (int i = 0; i < takes->GetCount() && i < mTakeInfos.GetCount(); ++i)
                if (OzmTakeInfo* take = takes->GetAt(i))
                {
                    // Takes are paired by position, up to the shorter of the two lists. Only the
                    // selection, the offset and the offset type go back to the reader's take.
                    const OzmTakeInfo& chosen = *mTakeInfos.GetAt(i);
                    take->mSelect = chosen.mSelect;
                    take->mImportOffset = chosen.mImportOffset;
                    take->mImportOffsetType = chosen.mImportOffsetType;
                }
    }
    // The native readers empty the scene they fill: what it held is kept
    // aside until the read is known to have succeeded.
    OzmScene* scene = IsOZM() ? OzmCast<OzmScene>(document) : nullptr;
    // Made before Read, since its constructor is what moves the old content aside. For another
    // format, or a document that is no scene, held is null and a failed read restores nothing.
    std::unique_ptr<OzmHeldScene> held(scene ? new OzmHeldScene(*scene) : nullptr);
    mReader->ClearReadNotes();
    // Texture files the read names stay confined to where the file lies.
    OzmTextureSourceMarks textureSources(document);
    bool result = mReader->Read(document);
    if (result) textureSources.Mark(mStream ? nullptr : mFileName.Buffer());
    if (result && document && !document->GetDocumentInfo())
        document->SetDocumentInfo(OzmDocumentInfo::Create(GetManager(), ""));
    if (result && document && mSceneInfo)
    {
        // The file's information, keeping where this import put its media.
        OzmDocumentInfo* info = document->GetDocumentInfo();
        // Read out before CopyFrom can put the file's own value over it.
        OzmString embedded = info->DocumentEmbeddedUrl.Get();
        info->CopyFrom(*mSceneInfo.Get());
        if (!embedded.IsEmpty()) info->DocumentEmbeddedUrl.Set(&embedded, eOzmString);
    }
    if (document && document->GetDocumentInfo())
    {
        OzmString url = OzmPathUtils::Clean(GetFileName().Buffer());
        document->GetDocumentInfo()->SrcDocumentUrl.Set(&url, eOzmString);
    }
    if (held)
    {
        // The outcome must be told here: left to its destructor, held would drop the old content
        // even after a failed read.
        if (result)
            held->Drop();
        else
            held->Restore();
    }
    // Errors are tried in order: one already in the importer's status, then the reader's, then a
    // bare failure code. NameFileInStatus does nothing without an error, which is why it comes
    // after.
    if (!result && !mStatus.Error())
    {
        mStatus = mReader->GetStatus();
        if (!mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure);
    }
    if (!result)
        NameFileInStatus();
    else if (!mReader->GetNothingRecognised().IsEmpty())
        WarnNothingRecognised(mReader->GetNothingRecognised().Buffer());
    mProgress.Complete("");
    return result;
}

bool OzmImporter::RunImport(void* importer, OzmDocument* document)
{
    return static_cast<OzmImporter*>(importer)->ImportBlocking(document);
}

bool OzmImporter::Import(OzmDocument* document, bool nonBlocking)
{
    // One import at a time: the running one keeps the reader and the
    // document.
    if (RefuseWhileImporting()) return false;
    if (!nonBlocking) return ImportBlocking(document);
    // A poll right after the start sees this import's progress.
    mProgress.Reset();
    // Like the progress, the status is cleared before Start, because the worker may write both as
    // soon as it runs.
    mStatus.Clear();
    if (mWorker.Start(&OzmImporter::RunImport, this, document, GetManager())) return true;
    mStatus.SetCode(OzmStatus::eFailure);
    return false;
}

bool OzmImporter::IsImporting(bool& result)
{
    // While the import runs, result is left alone; the first call after its end joins the worker
    // and delivers the outcome.
    return mWorker.IsBusy(result);
}
