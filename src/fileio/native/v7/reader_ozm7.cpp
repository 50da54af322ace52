#include "fileio/native/v7/reader_ozm7.h"

#include "fileio/io_settings.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/v7/constraint_records.h"
#include "fileio/native/v7/model_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "objects/document.h"
#include "objects/status.h"
#include "platform/thread_locale.h"
#include "scenegraph/scene.h"

namespace {
// Keeps the first error a read meets: later steps may set other codes (or
// clear nothing), but the result reports the failure that happened first.
class FirstError
{
public:
    explicit FirstError(OzmStatus& status) : mStatus(status) {}
    void Note()
    {
        if (!mSeen && mStatus.Error())
        {
            mFirst = mStatus;
            mSeen = true;
        }
    }
    bool Seen() const { return mSeen; }
    void Restore()
    {
        Note();
        if (mSeen) mStatus = mFirst;
    }

private:
    OzmStatus& mStatus;
    OzmStatus mFirst;
    bool mSeen = false;
};
}  // namespace

OzmReaderOzm7::OzmReaderOzm7(OzmManager& manager, OzmImporter* /*importer*/, int pluginId, OzmStatus& status)
    : OzmReader(manager, pluginId, status)
{
}

OzmReaderOzm7::~OzmReaderOzm7()
{
    if (mIO) FileClose();
}

void OzmReaderOzm7::GetVersion(int& major, int& minor, int& revision)
{
    int version = mIO ? mIO->GetSectionVersion(0) : mRefusedVersion;
    major = version / 1000;
    minor = version % 1000 / 100;
    revision = version % 100;
}

bool OzmReaderOzm7::Open(const char* fileName, OzmUserStream* stream, void* streamData)
{
    OzmIOSettings* settings = GetIOSettings();
    int cache = settings ? settings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", 8) : 8;
    const OzmIO::BinaryType widths[2] = {OzmIO::BinaryLarge, OzmIO::BinaryNormal};
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (mIO)
        {
            mIO->Reset();
            delete mIO;
            mIO = nullptr;
        }
        mIO = OzmIO::Create(widths[attempt], GetStatus());
        mIO->SetCacheSize(cache);
        mIO->SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        bool opened = fileName ? mIO->OpenProject(fileName, this, false, false, &info)
                               : mIO->OpenProjectOnStream(stream, streamData, this, false, false, &info);
        if (opened) return true;
        // A file of the other record-header width fails quietly; any other
        // failure (a version this reader refuses, a damaged file) is final.
        if (GetStatus().Error())
        {
            mRefusedVersion = mIO->GetFileVersion();
            break;
        }
    }
    delete mIO;
    mIO = nullptr;
    return false;
}

bool OzmReaderOzm7::FileOpen(const char* fileName)
{
    if (!fileName) return false;
    return Open(fileName, nullptr, nullptr);
}

bool OzmReaderOzm7::FileOpen(OzmUserStream* stream, void* streamData)
{
    if (!stream) return false;
    return Open(nullptr, stream, streamData);
}

bool OzmReaderOzm7::FileClose()
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    bool result = mIO->CloseProject();
    delete mIO;
    mIO = nullptr;
    return result;
}

bool OzmReaderOzm7::IsFileOpen()
{
    return mIO != nullptr;
}

bool OzmReaderOzm7::GetReadOptions(bool parseFileAsNeeded)
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    if (!parseFileAsNeeded) return false;
    bool selected = mIO->GetCurrentSection() >= 0;
    if (!selected && !mIO->SelectSection(0)) return false;
    OzmIOSettings* settings = GetIOSettings();
    if (settings)
    {
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Password_Enable", mIO->IsPasswordProtected());
        settings->SetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", mIO->GetFieldInstanceCount("Model"));
        settings->SetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Device_Count", mIO->GetFieldInstanceCount("Device"));
    }
    if (!selected) mIO->FinishSection();
    return true;
}

void OzmReaderOzm7::SetEmbeddingExtractionFolder(const char* folder)
{
    if (mIO) mIO->SetMediaFolder(folder);
}

void OzmReaderOzm7::SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback)
{
    if (mIO) mIO->SetEmbeddedFileCallback(callback);
}

void OzmReaderOzm7::SetProgressHandler(OzmProgress* progress)
{
    mProgress = progress;
}

bool OzmReaderOzm7::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    OzmScene* scene = document->Is(OzmScene::ClassId) ? static_cast<OzmScene*>(document) : nullptr;
    if (scene) NotifyPluginsReadBegin(scene);
    bool result;
    {
        OzmPlatformCLocaleScope numbers;
        result = ReadBody(document);
    }
    if (scene) NotifyPluginsReadEnd(scene);
    return result;
}

bool OzmReaderOzm7::ReadBody(OzmDocument* document)
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    FirstError first(GetStatus());
    first.Note();
    bool result = !first.Seen();
    if (result)
    {
        if (mIO->GetCurrentSection() < 0)
        {
            if (!mIO->SelectSection(0))
            {
                GetStatus().SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO->GetFileName());
                result = false;
            }
        }
        else
        {
            mIO->ClearCurrentBlock();
        }
        if (result && !mIO->IsMainSectionComplete())
        {
            GetStatus().SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO->GetFileName());
            result = false;
        }
    }
    OzmIOSettings* settings = GetIOSettings();
    if (result && mIO->IsPasswordProtected())
    {
        OzmString password =
            settings ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString()) : OzmString();
        if (!mIO->CheckPassword(password.Buffer()))
        {
            GetStatus().SetCode(OzmStatus::ePasswordError, "Wrong password");
            result = false;
        }
    }
    first.Note();
    if (!result)
    {
        first.Restore();
        return false;
    }
    OzmScene* scene = document->Is(OzmScene::ClassId) ? static_cast<OzmScene*>(document) : nullptr;
    if (scene) scene->Clear();

    OzmReaderOzm7Impl impl(*mIO, GetManager(), GetStatus());
    impl.ReadOptions(settings);
    impl.SetProgress(mProgress);
    impl.Begin(document);
    if (scene) impl.ReadGlobalSettings(reinterpret_cast<OzmObject*>(scene->GetGlobalSettings()), false);
    if (!impl.ReadDefinitions()) result = false;
    first.Note();
    impl.ReadTopLevelSwitcher(document);
    mIO->ClearCurrentBlock();
    if (!impl.ReadObjects(document)) result = false;
    first.Note();
    if (!impl.ReadConnections(document)) result = false;
    first.Note();
    if (mIO->GetFileVersion() <= 7400) OzmReverseConstraintReferences(document);
    if (mIO->GetFileVersion() <= 7200) OzmFixOlderLightAngles(document);
    OzmFixOlderSkeletonInheritType(document);
    if (first.Seen()) result = false;
    first.Restore();
    return result;
}
