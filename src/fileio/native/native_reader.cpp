/*
 * Holds one codec object from open to close and routes calls on the open file to it. Both kinds of
 * open end in the derived reader's Open, which gets either a file name or a stream, with null for
 * the other; OpenNormalWidth is there for it to make the codec and open through it. FileClose
 * deletes the codec and releases the held file and stream, after which GetVersion answers from
 * mRefusedVersion.
 */
#include "fileio/native/native_reader.h"

#include "base/path_utils.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/take_infos.h"
#include "objects/status.h"
#include "objects/take_info.h"

OzmNativeReader::OzmNativeReader(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status)
    : OzmReader(manager, pluginId, status), mImporter(importer)
{}

OzmNativeReader::~OzmNativeReader()
{
    // The test keeps FileClose from putting "File not opened" into the status when a reader
    // without an open file goes away.
    if (mIO) FileClose();
    OzmClearTakeInfos(mTakeInfos);
}

void OzmNativeReader::GetVersion(int& major, int& minor, int& revision)
{
    // Thousands, hundreds and the last two digits are split apart: 7405 gives major 7, minor 4 and
    // revision 5.
    const int version = mIO ? mIO->GetSectionVersion(0) : mRefusedVersion;
    major = version / 1000;
    minor = version % 1000 / 100;
    revision = version % 100;
}

bool OzmNativeReader::FileOpen(const char* fileName, EFileOpenSpecialFlags flags)
{
    // Both flags are set before the open so that the derived Open can consult them; they stay as
    // set for later opens without flags.
    mParseGlobalSettings = (flags & eParseForGlobalSettings) != 0;
    mParseStatistics = (flags & eParseForStatistics) != 0;
    return FileOpen(fileName);
}

bool OzmNativeReader::FileOpen(const char* fileName)
{
    return fileName && Open(fileName, nullptr, nullptr);
}

bool OzmNativeReader::FileOpen(OzmUserStream* stream, void* streamData)
{
    if (!stream) return false;
    // The held stream stands in only when it wraps this very stream; any other stream is read
    // directly.
    OzmUserStream* source = mHeldStream && mHeldStream->Wraps(stream) ? mHeldStream.get() : stream;
    return Open(nullptr, source, streamData);
}

bool OzmNativeReader::FileClose()
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    const bool result = mIO->CloseProject();
    delete mIO;
    mIO = nullptr;
    // The codec that read it is gone: a later open opens the name anew
    // and reads the stream anew.
    mHeldFile.reset();
    mHeldStream.reset();
    return result;
}

bool OzmNativeReader::IsFileOpen()
{
    return mIO != nullptr;
}

void OzmNativeReader::SetEmbeddingExtractionFolder(const char* folder)
{
    if (mIO) mIO->SetMediaFolder(folder);
}

void OzmNativeReader::SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback)
{
    if (mIO) mIO->SetEmbeddedFileCallback(callback);
}

bool OzmNativeReader::GetStatistics(OzmStatistics* statistics)
{
    if (!statistics) return false;
    if (!mHasStatistics)
    {
        statistics->Reset();
        return false;
    }
    *statistics = mStatistics;
    return true;
}

void OzmNativeReader::LendHeldFile(OzmIO& io, const char* path) const
{
    if (mHeldFile) mHeldFile->LendTo(io, path);
}

int OzmNativeReader::CacheSize()
{
    OzmIOSettings* settings = GetIOSettings();
    return settings ? settings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", 8) : 8;
}

bool OzmNativeReader::OpenNormalWidth(const char* fileName, OzmUserStream* stream, void* streamData,
                                      bool selectMainSection, OzmIOFileHeaderInfo* header)
{
    // A codec left from an earlier attempt is used again as it is; the cache size is set only when
    // one is made.
    if (!mIO)
    {
        mIO = OzmIO::Create(OzmIO::BinaryNormal, GetStatus());
        mIO->SetCacheSize(CacheSize());
    }
    if (!fileName) return mIO->OpenProjectOnStream(stream, streamData, this, false, selectMainSection, header);
    OzmString workPath;
    OzmGetCurrentWorkPath(workPath);
    const OzmString path = OzmPathUtils::Bind(workPath.Buffer(), fileName, true);
    // The file is lent under the bound path, the same string OpenProject gets next, not under the
    // caller's fileName.
    LendHeldFile(*mIO, path.Buffer());
    return mIO->OpenProject(path.Buffer(), this, false, selectMainSection, header);
}

void OzmNativeReader::TakeRenderResolution(const OzmIODefaultRenderResolution& resolution)
{
    // All three parts are needed: a width of 1920 with a height of 0, or with an empty mode,
    // leaves the reader's resolution as it was.
    if (resolution.mResolutionW != 0.0 && resolution.mResolutionH != 0.0 && !resolution.mResolutionMode.IsEmpty())
        SetDefaultRenderResolution(resolution.mCameraName.Buffer(), resolution.mResolutionMode.Buffer(),
                                   resolution.mResolutionW, resolution.mResolutionH);
}
