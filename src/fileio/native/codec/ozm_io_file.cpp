// OzmIO: opening, creating, closing and resetting native files.

#include <cstring>

#include "base/disk_file.h"
#include "base/file_utils.h"
#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/codec/ozm_io_impl.h"
#include "fileio/writer.h"
#include "platform/file_system.h"

namespace {
// Both magics are exactly 20 characters, so their terminator is the zero that ReadBinaryHeader
// tests at index 20. A replacement must keep that length, because the compares and the copy in
// WriteFileStart take 20 bytes.
const char kMagic[] = "Quendal OZM Binary  ";
const char kOldMagic[] = "Plumaret OZM Binary ";
}  // namespace

// Each open and create call starts here. CloseProject finishes and resets whatever was open, so
// names and open mode must be set afterwards or Reset would clear them. With no layer stacked yet,
// top and bottom are the same stream.
void OzmIOImpl::Prepare()
{
    mIO.CloseProject();
    mBottom = OzmHookNew<OzmIOStream>(0, nullptr, 0, false);
    mTop = mBottom;
}

// fileNamePart is passed separately because it need not be the last part of the path: a project
// folder passes "Project", and CreateProjectFile passes the name without the extension it added.
// Corruption messages quote it.
void OzmIOImpl::SetNames(const char* fullPath, const char* fileNamePart)
{
    mFullPath = fullPath;
    mFolder = OzmPathUtils::GetFolderName(fullPath);
    mFileNamePart = fileNamePart;
}

// Reads the fixed header at the current place: 20 bytes of magic, a zero, one byte that is not
// checked, the byte-order flag at 22 and the four-byte version from 23.
bool OzmIOImpl::ReadBinaryHeader()
{
    // On a mismatch, a short read included, the stream goes back here, so that ReadAsciiHeader can
    // try the same bytes from the start.
    OzmInt64 here = Tell();
    unsigned char header[kHeaderSize];
    if (!ReadExact(header, sizeof(header)) || header[20] != 0 ||
        (std::memcmp(header, kMagic, 20) != 0 && std::memcmp(header, kOldMagic, 20) != 0))
    {
        Seek(here);
        return false;
    }
    // The flag comes before the version because it decides the order of its four bytes. Version
    // 7500 is 4C 1D 00 00 in little-endian form and 00 00 1D 4C in big-endian form.
    mBigEndian = header[22] != 0;
    mFileVersion = int(OzmLoadUnsigned(header + 23, 4, mBigEndian));
    mBinary = true;
    return true;
}

// Shared tail of the open calls, run once the bottom stream is open. A false result can come with
// or without an error in mStatus, and closing the stream is left to the caller.
bool OzmIOImpl::OpenRead(bool reportUnknownHeader, bool checkCrc, bool selectMainSection, OzmIOFileHeaderInfo* info)
{
    if (info)
    {
        info->mCreationTimeStampPresent = false;
        info->mDefaultRenderResolution.mIsOK = false;
        info->mBinary = false;
    }
    mFileSize = StreamSize();
    if (!ReadBinaryHeader() && !mIO.ReadAsciiHeader())
    {
        mBinary = false;
        if (reportUnknownHeader)
        {
            mStatus->SetCode(OzmStatus::eFailure, "File is corrupted: '%s'", mFileNamePart.Buffer());
            return false;
        }
        // Auxiliary files may lack a known header; they are then taken as text of version 1000,
        // and the checks below still apply.
        mFileVersion = 1000;
        mBinary = false;
    }
    if (info) info->mBinary = mBinary;

    // The record-header width is not stored: a mismatch fails quietly so
    // that the caller can try the other width.
    int version = mFileVersion;
    // Up to 7400 needs BinaryNormal and from 7500 on needs BinaryLarge, whereas a version such as
    // 7450 passes with either type. The test must come before the extension is read, because that
    // already parses records.
    if ((version <= 7400 && mType != OzmIO::BinaryNormal) || (version >= 7500 && mType != OzmIO::BinaryLarge))
        return false;
    mVersion2000 = version > 1999;

    // ReadHeaderExtension moves position past the extension, or leaves it alone when there is
    // none, so the body starts at position either way.
    OzmInt64 position = Tell();
    if (!mIO.ReadHeaderExtension(position, info)) return false;
    // The extension overwrites mFileVersion with its own OZMVersion, or with 0 when that field is
    // absent. A header of 7500 with an extension of 7400 is therefore turned down here, without a
    // message.
    if (mFileVersion != version) return false;
    Seek(position);

    int major, minor, revision;
    OzmIO::SplitVersion(mFileVersion, major, minor, revision);
    if (major > 7 || (major == 7 && !mVersion7Mode) || !OzmIO::IsSupportedVersion(mFileVersion))
    {
        mStatus->SetCode(OzmStatus::eInvalidFileVersion, "OZM file version %d.%d.%d is not supported in this product",
                         major, minor, revision);
        mSectionStarts.Clear();
        mSectionVersions.Clear();
        mSectionVersions.Add(mFileVersion);
        return false;
    }

    // The flag was set from the header extension, which lies in plain bytes ahead of the ciphered
    // body. The CRC check runs before the deciphering starts, and the section table comes last
    // because it needs the deciphered bytes.
    if (mEncrypted)
    {
        if (checkCrc && !mIO.CheckCrc()) return false;
        if (!StartDecipheredBody()) return false;
    }

    if (mBinary)
    {
        MapFile();
        BuildSectionTable();
    }
    else
        mIO.BuildAsciiSectionTable();
    if (selectMainSection) return mIO.SelectMainSection();
    return true;
}

void OzmIOImpl::MapFile()
{
    mMapped.Close();
    // Only the file itself, read as it lies: no cipher or other layer.
    OzmDiskFile* file = mTop == mBottom && mOpenMode == 0 && mBottom ? mBottom->GetFile() : nullptr;
    if (!file || !file->MapContents(mMapped)) return;
    // A file that changed since it was measured is read as before.
    if (OzmInt64(mMapped.Size()) != mFileSize) mMapped.Close();
    mSweepFrom = 0;
}

void OzmIOImpl::ReleaseMappedBehind(OzmUInt64 position)
{
    // Below the last walk's place: a new walk starts here.
    if (position < mSweepFrom)
    {
        mSweepFrom = position;
        return;
    }
    const OzmUInt64 to = position - kMappedSlack;
    mMapped.Release(size_t(mSweepFrom), size_t(to));
    mSweepFrom = to;
}

// Writes what precedes the first section's own content. The create functions call it directly, or
// StartFile does when the start was deferred.
bool OzmIOImpl::WriteFileStart(OzmIOFileHeaderInfo* info)
{
    if (!mTop || !mTop->IsOpen())
    {
        mStatus->SetCode(OzmStatus::eFailure, "Unable to create file '%s'", mFullPath.Buffer());
        return false;
    }
    mDepth = 0;
    mValueCount = 0;
    if (mBinary)
    {
        unsigned char header[kHeaderSize] = {};
        // The offsets must match those in ReadBinaryHeader. A zero at 22 makes the reader take the
        // version as little-endian.
        std::memcpy(header, kMagic, 20);
        header[20] = 0;
        header[21] = 0x1A;
        header[22] = 0;
        uint32_t version = uint32_t(mFileVersion);
        std::memcpy(header + 23, &version, 4);
        if (!Write(header, sizeof(header))) return false;
    }
    else
    {
        mIO.WriteAsciiHeader();
        if (mStatus->Error()) return false;
    }
    mSectionWriting = true;
    mIO.WriteHeaderExtension(info);
    if (mStatus->Error()) return false;
    // The cipher starts only after the extension, since a reader must find EncryptionType there
    // before it can decipher. The section start is taken after this, so it is the place of the
    // first body field.
    if (mEncrypted && !StartEncryptedBody()) return false;
    mSectionStarts.Add(Tell());
    mSectionVersions.Add(mFileVersion);
    mCurrentSection = 0;
    return mIO.WriteIdentityFields();
}

OzmDiskFile* OzmIOImpl::ReplacingFile() const
{
    OzmDiskFile* file = mBottom ? mBottom->GetFile() : nullptr;
    return file && file->IsReplacing() ? file : nullptr;
}

// Made to be appended straight after a message: a reason of "disk full" comes back as ": disk
// full", while no file or no reason gives an empty string and leaves the message unchanged.
OzmString OzmIOImpl::FailureReason() const
{
    OzmDiskFile* file = mBottom ? mBottom->GetFile() : nullptr;
    const OzmString reason = file ? file->GetFailureReason() : OzmString();
    return reason.IsEmpty() ? reason : OzmString(": ") + reason;
}

// --- Entry points -------------------------------------------------------------

OzmString OzmIO::GetWriteFailureCause() const
{
    OzmDiskFile* file = mImpl->mBottom ? mImpl->mBottom->GetFile() : nullptr;
    const OzmString failure = file ? file->DescribeFailure() : OzmString();
    return failure.IsEmpty() ? failure : OzmString(": ") + failure;
}

OzmString OzmIO::GetDataFolder(const char* fileName)
{
    OzmString folder = OzmPathUtils::ChangeExtension(fileName ? fileName : "", ".ozc");
    folder += '/';
    return folder;
}

// The pointer refers to the shared scratch string, so it holds only until the next call or a
// Reset; a caller that needs the path longer must copy it.
const char* OzmIO::GetFullPathOf(const char* name)
{
    mImpl->mScratchPath = OzmPathUtils::Bind(mImpl->mFolder.Buffer(), name ? name : "");
    return mImpl->mScratchPath.Buffer();
}

bool OzmIO::OpenProjectOnFile(OzmDiskFile* file, OzmReader* reader, bool checkCrc, bool selectMainSection,
                              OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    impl.Prepare();
    impl.mReader = reader;
    if (!file)
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to open file '%s'", "");
        return false;
    }
    impl.mFileName = file->GetFilePath();
    impl.mBottom->AttachFile(file);
    int mode = impl.mBottom->GetMode();
    if (mode == OzmIOStream::eClosed && file->IsOpen())
    {
        impl.mStatus->SetCode(OzmStatus::eFailure);
        return false;
    }
    // The result is 0 for reading, 2 for read-write and 1 for the remaining modes. MapFile maps
    // only at 0, and CloseProject reports a failed close only when it is not 0.
    impl.mOpenMode = mode == OzmIOStream::eRead ? 0 : mode == OzmIOStream::eReadWrite ? 2 : 1;
    impl.SetNames(impl.mFileName.Buffer(), OzmPathUtils::GetFileName(impl.mFileName.Buffer()).Buffer());
    if (!IsOpen())
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to open file '%s'", impl.mFullPath.Buffer());
        return false;
    }
    if (impl.OpenRead(true, checkCrc, selectMainSection, headerInfo)) return true;
    // Only the stream is closed; names and version stay until the next Prepare or Reset. It is the
    // top that is closed, because a deciphering layer may already sit on the bottom stream.
    impl.mTop->Close();
    return false;
}

bool OzmIO::OpenProjectOnStream(OzmUserStream* stream, void* streamData, OzmReader* reader, bool checkCrc,
                                bool selectMainSection, OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    impl.Prepare();
    impl.mReader = reader;
    impl.mOpenMode = 0;
    if (!stream || !impl.mBottom->OpenOnStream(stream, streamData, "rb"))
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to open stream %p with data %p", static_cast<void*>(stream),
                              streamData);
        return false;
    }
    if (impl.OpenRead(true, checkCrc, selectMainSection, headerInfo)) return true;
    impl.mTop->Close();
    return false;
}

bool OzmIO::OpenProject(const char* fileName, OzmReader* reader, bool checkCrc, bool selectMainSection,
                        OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    impl.Prepare();
    impl.mReader = reader;
    impl.mOpenMode = 0;
    impl.mFileName = fileName ? fileName : "";
    OzmDiskFile* lent = impl.mLentFile;
    // A lent file serves one open only: it is taken out here even when a project folder or a
    // failed test below means it is not used.
    impl.mLentFile = nullptr;
    OzmString dataFolder = GetDataFolder(impl.mFileName.Buffer());
    bool opened;
    if (!OzmPathUtils::Exist(dataFolder.Buffer()))
    {
        impl.SetNames(impl.mFileName.Buffer(), OzmPathUtils::GetFileName(impl.mFileName.Buffer()).Buffer());
        // The file must be open, in the same mode 1 as the opens by name, and back at its start,
        // because OpenRead takes the header from the current place.
        if (lent && lent->IsOpen() && lent->GetMode() == 1 && lent->Seek(0) == 0)
        {
            impl.mBottom->LendFile(lent);
            opened = impl.mBottom->IsOpen();
        }
        else
            opened = impl.mBottom->Open(impl.mFullPath.Buffer(), 1, true, impl.mCacheSize);
    }
    else
    {
        // A project folder: its file "Project" in text or binary form.
        impl.SetNames(OzmPathUtils::Bind(dataFolder.Buffer(), "Project.txt").Buffer(), "Project");
        // Text comes first, so it wins when both forms exist; the named file itself is not tried
        // once the folder exists. mFileName keeps the caller's name while mFullPath points into
        // the folder.
        opened = impl.mBottom->Open(impl.mFullPath.Buffer(), 1, true, impl.mCacheSize);
        if (!opened)
        {
            impl.SetNames(OzmPathUtils::Bind(dataFolder.Buffer(), "Project.bin").Buffer(), "Project");
            opened = impl.mBottom->Open(impl.mFullPath.Buffer(), 1, true, impl.mCacheSize);
        }
    }
    if (!opened)
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to open file '%s'", impl.mFullPath.Buffer());
        return false;
    }
    if (impl.OpenRead(true, checkCrc, selectMainSection, headerInfo)) return true;
    impl.mTop->Close();
    return false;
}

void OzmIO::LendFile(OzmDiskFile* file)
{
    // Takes effect in the next OpenProject; the auxiliary opens leave it waiting.
    mImpl->mLentFile = file;
}

bool OzmIO::OpenAuxiliaryFile(const char* fileName, OzmReader* reader, bool checkCrc, bool selectMainSection,
                              OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    impl.Prepare();
    impl.mReader = reader;
    impl.mOpenMode = 0;
    impl.mFileName = fileName ? fileName : "";
    impl.SetNames(impl.mFileName.Buffer(), OzmPathUtils::GetFileName(impl.mFileName.Buffer()).Buffer());
    if (!impl.mBottom->Open(impl.mFullPath.Buffer(), 1, true, impl.mCacheSize))
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to open file '%s'", impl.mFullPath.Buffer());
        return false;
    }
    // Passing false lets a file without a known header through as version 1000 text instead of
    // reporting it as corrupted. No project folder is looked for either.
    if (impl.OpenRead(false, checkCrc, selectMainSection, headerInfo)) return true;
    impl.mTop->Close();
    return false;
}

bool OzmIO::OpenAuxiliaryFileOnFile(OzmDiskFile* file, OzmReader* reader, bool checkCrc, bool selectMainSection,
                                    OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    impl.Prepare();
    impl.mReader = reader;
    impl.mOpenMode = 0;
    if (!file || file->GetMode() != 1)
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to open file '%s'", file ? file->GetFilePath() : "");
        return false;
    }
    impl.mFileName = file->GetFilePath();
    impl.SetNames(impl.mFileName.Buffer(), OzmPathUtils::GetFileName(impl.mFileName.Buffer()).Buffer());
    impl.mBottom->AttachFile(file);
    if (impl.OpenRead(false, checkCrc, selectMainSection, headerInfo)) return true;
    impl.mTop->Close();
    return false;
}

namespace {
// What both create entry points share before the stream is opened; false
// (with the status set) for what cannot be written.
bool PrepareCreate(OzmIOImpl& impl, OzmWriter* writer, bool binary, bool encrypted, OzmIOFileHeaderInfo* info)
{
    impl.Prepare();
    // Taken once per file: the extension, FileId and CreationTime all derive from it, and
    // ReadIdentityFields fails when the latter two disagree.
    OzmGetCurrentLocalTime(impl.mCreationTime);
    impl.mBinary = binary;
    impl.mEncrypted = binary && encrypted;
    impl.mFileVersion = OzmIO::NormalizeWriteVersion(info ? info->mFileVersion : 0);
    impl.mVersion2000 = impl.mFileVersion > 1999;
    impl.mReader = nullptr;
    impl.mWriter = writer;
    impl.mOpenMode = 1;
    // A file whose version and record width disagree could not be read back.
    int version = impl.mFileVersion;
    if ((version <= 7400 && impl.mType != OzmIO::BinaryNormal) || (version >= 7500 && impl.mType != OzmIO::BinaryLarge))
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter,
                              "File version %d needs %s record headers; this codec writes the other width", version,
                              version <= 7400 ? "32-bit" : "64-bit");
        return false;
    }
    return true;
}
}  // namespace

bool OzmIO::CreateProjectOnStream(OzmUserStream* stream, void* streamData, OzmWriter* writer, bool binary,
                                  bool encrypted, OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    if (!PrepareCreate(impl, writer, binary, encrypted, headerInfo)) return false;
    if (!stream || !impl.mBottom->OpenOnStream(stream, streamData, binary ? "w+b" : "w+t"))
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to create file '%s'", impl.mFullPath.Buffer());
        return false;
    }
    // With a deferred start the stream is open but nothing has been written; StartFile must be
    // called before any content.
    if (impl.mDeferStart) return true;
    return impl.WriteFileStart(headerInfo);
}

bool OzmIO::CreateProjectFile(const char* fileName, OzmWriter* writer, bool binary, bool encrypted,
                              OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    if (!PrepareCreate(impl, writer, binary, encrypted, headerInfo)) return false;
    OzmString given(fileName ? fileName : "");
    OzmString name = given;
    OzmString extension = OzmPathUtils::GetExtensionName(given.Buffer()).Lower();
    // The compare is on the lower-cased extension: "Scene.OZM" and "a.tmp" stay as given, while
    // "scene.txt" becomes "scene.txt.ozm".
    if (extension != "ozm" && extension != "tmp") name += ".ozm";
    impl.mFileName = name;
    impl.SetNames(name.Buffer(), OzmPathUtils::GetFileName(given.Buffer()).Buffer());
    // The exporter reports the name written.
    if (writer) writer->SetWrittenFileName(name == given ? "" : name.Buffer());

    // A project folder beside the file would be read in its place: remove a
    // stale one, but only the folder of this very file, and only when it is
    // a project folder (holds a "Project" file).
    if (OzmPathUtils::GetExtensionName(name.Buffer()) == "ozm")
    {
        OzmString stale = GetDataFolder(name.Buffer());
        if (OzmPathUtils::Exist(stale.Buffer()) &&
            (OzmFileExists(OzmPathUtils::Bind(stale.Buffer(), "Project.txt").Buffer()) ||
             OzmFileExists(OzmPathUtils::Bind(stale.Buffer(), "Project.bin").Buffer())))
            OzmPathUtils::Delete(stale.Buffer());
    }
    // The file is written under a fresh name in its own folder and takes
    // the target's place only when everything was written: a failed save
    // leaves the previous file as it was.
    if (!impl.mBottom->OpenReplacing(name.Buffer(), 4, binary, impl.mEncrypted ? 0 : impl.mCacheSize))
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Unable to create file '%s'%s", impl.mFullPath.Buffer(),
                              impl.FailureReason().Buffer());
        return false;
    }
    if (impl.mDeferStart) return true;
    return impl.WriteFileStart(headerInfo);
}

void OzmIO::SetDeferredStart(bool on)
{
    mImpl->mDeferStart = on;
}

bool OzmIO::StartFile(OzmIOFileHeaderInfo* headerInfo)
{
    return mImpl->WriteFileStart(headerInfo);
}

bool OzmIO::Flush()
{
    return mImpl->FlushWrites();
}

bool OzmIO::CloseProject(void** streamBuffer, size_t* streamSize)
{
    OzmIOImpl& impl = *mImpl;
    if (IsOpen())
    {
        // The order matters: the section is finished, buffered bytes go out, memory is handed over
        // while the stream still exists, and the commit choice is made before Close acts on it.
        FinishSection();
        impl.FlushWrites();
        if (streamBuffer && streamSize) impl.mTop->HandOverMemory(streamBuffer, streamSize);
        // A file created by name takes its target's place only when all went well.
        if (OzmDiskFile* file = impl.ReplacingFile()) file->SetCommitOnClose(!impl.mStatus->Error());
        // An earlier error is kept, as it is closer to the cause. The reason is fetched now
        // because Reset deletes the stream it comes from.
        if (!impl.mTop->Close() && !impl.mStatus->Error() && impl.mOpenMode != 0)
            impl.mStatus->SetCode(OzmStatus::eFailure, "Write error: the data of '%s' could not be written out%s",
                                  impl.mFullPath.Buffer(), impl.FailureReason().Buffer());
    }
    Reset();
    // True even after an error; callers learn of a failed write from the status.
    return true;
}

void OzmIO::Reset()
{
    OzmIOImpl& impl = *mImpl;
    // What was written stays written, as when every piece went out at once.
    if (IsOpen()) impl.FlushWrites();
    impl.mBuffered = 0;
    impl.ReleaseBlocks();
    OzmHookDelete(impl.mMainBlock);
    impl.mMainBlock = nullptr;
    impl.mMapped.Close();
    // Only one of the two is deleted: with layers stacked, the top takes the streams below with
    // it, and without layers both pointers mean the same object.
    if (impl.mTop)
        OzmHookDelete(impl.mTop);
    else if (impl.mBottom)
        OzmHookDelete(impl.mBottom);
    // A file created by name and not closed goes with its stream: the
    // target keeps what it held.
    impl.mTop = impl.mBottom = nullptr;
    impl.mVersion2000 = impl.mBinary = impl.mBigEndian = impl.mEncrypted = false;
    // The values of a codec with no file. The lent file and the deferred start are not touched
    // here, so they carry over to the next file.
    impl.mFileVersion = 7700;
    impl.mOpenMode = 0;
    impl.mFileSize = 0;
    impl.mFileName.Clear();
    impl.mFolder.Clear();
    impl.mFileNamePart.Clear();
    impl.mFullPath.Clear();
    impl.mScratchPath.Clear();
    impl.ClearMedia();
    impl.mSectionStarts.Clear();
    impl.mSectionVersions.Clear();
}
