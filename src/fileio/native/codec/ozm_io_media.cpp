// OzmIO: media folders beside a native file, and media files embedded into
// and extracted from it.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/alloc.h"
#include "base/disk_file.h"
#include "base/file_utils.h"
#include "base/memory_file.h"
#include "base/path_utils.h"
#include "fileio/native/codec/media_target.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_ascii.h"
#include "fileio/native/codec/ozm_io_impl.h"
#include "objects/callback.h"
#include "objects/xref_manager.h"
#include "platform/confined_folder.h"

namespace {
// Media is copied through one buffer of this size (512 KiB), so embedding a large file doesn't
// load it whole.
constexpr size_t kEmbedChunk = 0x80000;
// Numbered folders tried for one extracted name before giving up.
constexpr int kMaxUniqueTries = 10000;
// Tags stored as the data of mHandledMedia entries, not real addresses. Both are non-zero because
// a null result from Find is read as "not handled yet", and they must not be freed.
void* const kOnDisk = reinterpret_cast<void*>(uintptr_t(1));
void* const kInMemory = reinterpret_cast<void*>(uintptr_t(2));

bool EndsWithSeparator(const OzmString& text)
{
    // The length test comes first, so an empty text never indexes position -1.
    size_t length = text.GetLen();
    return length > 0 && (text[int(length) - 1] == '/' || text[int(length) - 1] == '\\');
}

// The last component of a stored path, whichever separators and drive it
// uses; names that name no file inside a folder ("", ".", "..", one too
// long for a folder entry) become a neutral one.
OzmString SafeBaseName(const char* path)
{
    const char* start = path ? path : "";
    // Both separators count on every platform, since the path may have been stored on another one.
    // A path ending in a separator leaves an empty name, which the last test replaces.
    for (const char* c = start; *c; ++c)
        if (*c == '/' || *c == '\\') start = c + 1;
    // Drops a drive prefix that no separator followed: "C:tune.wav" becomes "tune.wav". OR with
    // 0x20 folds upper case to lower, and an empty name fails the letter test before start[1] is
    // read.
    if (((start[0] | 0x20) >= 'a' && (start[0] | 0x20) <= 'z') && start[1] == ':') start += 2;
    OzmString name(start);
    if (!OzmPlatformIsPlainName(name.Buffer())) name = "embedded_media";
    return name;
}

// One raw value of the field being read.
struct OzmIORawPiece
{
    // Borrowed: points into the reader's data or the gathered text, and is not freed through this
    // struct.
    const void* mData;
    OzmInt64 mSize;
};

// A target that takes an existing file holding exactly these bytes (one
// an earlier import of the same file wrote) instead of writing them again.
class PiecesTarget : public OzmMediaTarget
{
public:
    // Keeps a reference to the array, whose entries only borrow their bytes. The array and those
    // bytes must outlive this object; total must equal the sum of the piece sizes.
    PiecesTarget(const OzmArray<OzmIORawPiece>& pieces, OzmInt64 total) : mPieces(pieces), mTotal(total) {}

    bool Write()
    {
        OzmDiskFile& file = GetFile();
        bool ok = true;
        for (int i = 0; ok && i < mPieces.GetCount(); ++i)
            ok = file.Write(mPieces.GetAt(i).mData, size_t(mPieces.GetAt(i).mSize)) == size_t(mPieces.GetAt(i).mSize);
        // Finish is called first so that it runs even after a short write; the result is true only
        // when both succeeded.
        return Finish() && ok;
    }

protected:
    bool Reuse(OzmDiskFile& file) override
    {
        // With equal sizes settled here, matching every piece below proves the whole file equal;
        // no check for trailing bytes is needed.
        if (file.GetSize() != mTotal) return false;
        char buffer[4096];
        for (int i = 0; i < mPieces.GetCount(); ++i)
        {
            const char* data = static_cast<const char*>(mPieces.GetAt(i).mData);
            OzmInt64 left = mPieces.GetAt(i).mSize;
            while (left > 0)
            {
                // A piece is compared in buffer-sized parts: 10000 bytes go as 4096, 4096 and
                // 1808. Reading carries on from one piece to the next without seeking, so the file
                // must be at its start on entry.
                size_t part = left < OzmInt64(sizeof(buffer)) ? size_t(left) : sizeof(buffer);
                if (file.Read(buffer, part) != part || std::memcmp(buffer, data, part) != 0) return false;
                data += part;
                left -= OzmInt64(part);
            }
        }
        return true;
    }

private:
    const OzmArray<OzmIORawPiece>& mPieces;
    OzmInt64 mTotal;
};
}  // namespace

// The target copies are owned by mExtractedTargets and must be freed before the set is cleared, or
// their pointers are lost. The data in mHandledMedia is only tags, so that set is just cleared.
void OzmIOImpl::ClearMedia()
{
    mMediaFolder.Clear();
    mHandledMedia.Clear();
    for (int i = 0; i < mExtractedTargets.GetCount(); ++i) OzmMemFree(mExtractedTargets.GetFromIndex(i));
    mExtractedTargets.Clear();
    mExtracting = false;
}

// Takes the text as it is: no folder is created and no separator added, unlike UseMediaFolder.
// Null or "" unsets the folder, so the next GetMediaFolder(true) chooses one again.
void OzmIO::SetMediaFolder(const char* path)
{
    mImpl->mMediaFolder = path ? path : "";
}

void OzmIO::SetXRefManager(OzmXRefManager* manager)
{
    mImpl->mXRefManager = manager;
}

OzmXRefManager* OzmIO::GetXRefManager() const
{
    return mImpl->mXRefManager;
}

void OzmIO::SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback)
{
    mImpl->mEmbeddedFileCallback = callback;
}

bool OzmIO::HasEmbeddedFileCallback() const
{
    return mImpl->mEmbeddedFileCallback != nullptr;
}

// Creates the folder before recording it, so on failure both mMediaFolder and out keep their
// earlier values. ResolveMediaFolder relies on this to try one candidate after another.
bool OzmIO::UseMediaFolder(const char* folder, OzmString& out)
{
    if (!folder || !folder[0] || !OzmPathUtils::Create(folder)) return false;
    OzmString media(folder);
    if (!EndsWithSeparator(media)) media += '/';
    mImpl->mMediaFolder = media;
    out = media;
    return true;
}

bool OzmIO::UseMediaFolderNextToFile(OzmString& out)
{
    return UseMediaFolder(OzmPathUtils::ChangeExtension(mImpl->mFileName.Buffer(), ".ozd").Buffer(), out);
}

OzmString OzmIO::MediaFolderNameChecksum(const char* text)
{
    const char* bytes = text ? text : "";
    // The inner call yields Adler-32's start value, 1. For "a" (97) both halves become 98, giving
    // "620062"; null or empty text gives "1". The digits are not zero-padded, so the length
    // varies.
    uLong sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes), uInt(std::strlen(bytes)));
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%lX", static_cast<unsigned long>(sum));
    return OzmString(digits);
}

bool OzmIO::UseMediaFolderInProject(const char* projectFolder, OzmString& out)
{
    OzmIOImpl& impl = *mImpl;
    if (!projectFolder || !projectFolder[0] || !OzmPathUtils::Create(projectFolder)) return false;
    if (impl.mFileName.IsEmpty()) return UseMediaFolder(projectFolder, out);
    // The checksum covers the lower-cased mFileName, so spellings that differ only in case share a
    // folder, while files with the same name part but different paths normally get separate ones
    // inside the project folder.
    OzmString lower = impl.mFileName.Lower();
    OzmString checksumFolder = OzmPathUtils::Bind(projectFolder, MediaFolderNameChecksum(lower.Buffer()).Buffer());
    if (!OzmPathUtils::Create(checksumFolder.Buffer())) return false;
    OzmString name = OzmPathUtils::ChangeExtension(impl.mFileNamePart.Buffer(), ".ozd");
    return UseMediaFolder(OzmPathUtils::Bind(checksumFolder.Buffer(), name.Buffer()).Buffer(), out);
}

// Tries candidates until one can be created: baseFolder, the embedded-file project, beside the
// file, the temporary-file project, then the system's temporary folder. The winner stays in
// mMediaFolder, so later calls return it at once whatever arguments they pass. A null manager just
// skips the two project steps.
bool OzmIO::ResolveMediaFolder(OzmXRefManager* xrefManager, OzmString& out, const char* baseFolder)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.mMediaFolder.IsEmpty())
    {
        out = impl.mMediaFolder;
        return true;
    }
    OzmString name = OzmPathUtils::ChangeExtension(impl.mFileNamePart.Buffer(), ".ozd");
    if (baseFolder &&
        UseMediaFolder(OzmPathUtils::Bind(OzmPathUtils::Clean(baseFolder).Buffer(), name.Buffer()).Buffer(), out))
        return true;
    const char* embedded = xrefManager ? xrefManager->ProjectUrl(OzmXRefManager::sEmbeddedFileProject) : nullptr;
    if (embedded && UseMediaFolderInProject(embedded, out)) return true;
    if (UseMediaFolderNextToFile(out)) return true;
    const char* temporary = xrefManager ? xrefManager->ProjectUrl(OzmXRefManager::sTemporaryFileProject) : nullptr;
    if (temporary && UseMediaFolderInProject(temporary, out)) return true;
    OzmString temp;
    OzmGetSystemTempPath(temp);
    return UseMediaFolder(OzmPathUtils::Bind(temp.Buffer(), name.Buffer()).Buffer(), out);
}

// Returns an empty string only when the folder is absent and create is false. After a failed
// creation the path still comes back, with the status set, so a caller has to check that it
// exists, as GetMediaFolder does.
OzmString OzmIO::GetSideFolder(bool create, const char* extension)
{
    OzmString folder = OzmPathUtils::ChangeExtension(mImpl->mFileName.Buffer(), extension ? extension : "");
    if (!EndsWithSeparator(folder)) folder += '/';
    if (OzmPathUtils::Exist(folder.Buffer())) return folder;
    if (!create) return OzmString();
    if (!OzmPathUtils::Create(folder.Buffer()))
        mImpl->mStatus->SetCode(OzmStatus::eFailure, "Unable to create directory '%s'", folder.Buffer());
    return folder;
}

OzmString OzmIO::GetMediaFolder(bool create, const char* baseFolder)
{
    OzmIOImpl& impl = *mImpl;
    // Without create, only a folder already chosen is reported; the disk is not searched. Without
    // a reference manager, baseFolder plays no part and the side folder is used.
    if (create && impl.mMediaFolder.IsEmpty())
    {
        OzmString out;
        if (!impl.mXRefManager || !ResolveMediaFolder(impl.mXRefManager, out, baseFolder))
        {
            OzmString side = GetSideFolder(true, ".ozd");
            if (OzmPathUtils::Exist(side.Buffer())) impl.mMediaFolder = side;
        }
    }
    return impl.mMediaFolder;
}

OzmString OzmIO::GetExtractionFolder(bool create, const char* extractFolder)
{
    OzmString folder = GetMediaFolder(false);
    // A media folder already set wins over extractFolder.
    if (!folder.IsEmpty()) return folder;
    if (extractFolder && *extractFolder)
    {
        const OzmString name = OzmPathUtils::ChangeExtension(mImpl->mFileNamePart.Buffer(), ".ozd");
        // The result shows in folder: if creation fails it stays empty, and that is what the
        // caller gets.
        UseMediaFolder(OzmPathUtils::Bind(extractFolder, name.Buffer()).Buffer(), folder);
        return folder;
    }
    return GetMediaFolder(create);
}

OzmString OzmIO::GetTemplatesFolder(const char* dottedName, bool create)
{
    // Without a media folder there is nowhere inside one to point at.
    OzmString folder = GetMediaFolder(create);
    if (folder.IsEmpty()) return OzmString();
    if (EndsWithSeparator(folder)) folder = folder.Left(folder.GetLen() - 1);
    folder = OzmPathUtils::Bind(folder.Buffer(), "templates", false);
    if (create) OzmPathUtils::Create(folder.Buffer());
    // Each part but the last names a folder; parts are kept to plain names.
    const char* part = dottedName ? dottedName : "";
    // For "a.b.c" this appends "a" and then "b"; the last part, "c", is left to the caller. An
    // empty part, as in "a..b", becomes SafeBaseName's neutral name, so the path cannot climb out
    // of the templates folder.
    for (const char* dot = std::strchr(part, '.'); dot; dot = std::strchr(part, '.'))
    {
        OzmString name = SafeBaseName(OzmString().Append(part, size_t(dot - part)).Buffer());
        folder = OzmPathUtils::Bind(folder.Buffer(), name.Buffer(), false);
        if (create) OzmPathUtils::Create(folder.Buffer());
        part = dot + 1;
    }
    return folder;
}

// The result points into mScratchPath and the next call overwrites it, so callers copy it at once.
// Null gives ""; with no full path known, the path comes back unchanged.
const char* OzmIO::GetRelativePath(const char* path)
{
    OzmIOImpl& impl = *mImpl;
    if (impl.mFullPath.IsEmpty() || !path)
        impl.mScratchPath = path ? path : "";
    else
        impl.mScratchPath = OzmPathUtils::GetRelativePath(impl.mFullPath.Buffer(), path);
    return impl.mScratchPath.Buffer();
}

void OzmIO::MakeUniqueMediaPath(const char* folder, const char* name, OzmString& out, bool create)
{
    OzmIOImpl& impl = *mImpl;
    OzmString base(folder ? folder : "");
    out = base;
    out += name ? name : "";
    // Only paths in mHandledMedia count as taken; files on disk are not looked at. From "m/" and
    // "a.png" it tries "m/a.png", then "m/1/a.png", and so on. The name is appended directly, so
    // folder must end with a separator. The result is not recorded here; until the caller does so,
    // the same path can be returned again.
    for (int number = 1; impl.mHandledMedia.Find(out.Buffer()); ++number)
    {
        OzmString numbered = base;
        numbered += number;
        if (create) OzmPathUtils::Create(numbered.Buffer());
        out = numbered;
        out += '/';
        out += name ? name : "";
    }
}

bool OzmIO::EmbedFile(const char* path, const char* alternativePath, OzmObject* owner)
{
    OzmIOImpl& impl = *mImpl;
    if (!path) return false;
    // A path embedded earlier counts as success and writes no second copy.
    if (impl.mHandledMedia.Find(path)) return true;
    void* handedBuffer = nullptr;
    size_t handedSize = 0;
    int answer = 1;
    if (OzmEmbeddedFileCallback* callback = impl.mEmbeddedFileCallback)
    {
        callback->SetContextObject(owner);
        answer = callback->InvokeEmbed(path, &handedBuffer, &handedSize);
        // Answer 1 reads the file from disk, 2 takes the buffer the callback handed over, and
        // anything else declines the file before a byte is written.
        if (answer != 1 && answer != 2) return false;
    }
    OzmMemoryFileReader memory;
    OzmDiskFile disk;
    OzmDiskFile* source;
    if (answer == 2)
    {
        if (!memory.Open(handedBuffer, handedSize)) return false;
        source = &memory;
    }
    else
    {
        if (OzmPathUtils::Exist(path)) return false;
        if (!disk.Open(path, 1, true) && !(alternativePath && disk.Open(alternativePath, 1, true))) return false;
        source = &disk;
    }
    // A failed seek gives -1, which the test below refuses.
    OzmInt64 size = source->Seek(0, SEEK_END) == 0 ? source->Tell() : -1;
    source->Seek(0, SEEK_SET);
    // Sizes go into a 32-bit count: larger media are left out.
    if (size < 0 || size > OzmInt64(INT32_MAX) || !BeginRawValue(size))
    {
        source->Close();
        return false;
    }
    char* chunk = static_cast<char*>(OzmMemAlloc(kEmbedChunk));
    bool ok = true;
    // A file of 0x120000 bytes goes out as 0x80000, 0x80000 and 0x20000. An empty file skips the
    // loop and still counts as embedded.
    for (OzmInt64 left = size; ok && left > 0;)
    {
        size_t part = left < OzmInt64(kEmbedChunk) ? size_t(left) : kEmbedChunk;
        ok = source->Read(chunk, part) == part && WriteRawBytes(chunk, OzmInt64(part));
        left -= OzmInt64(part);
    }
    OzmMemFree(chunk);
    source->Close();
    if (!ok)
    {
        // The value was announced whole: a short source leaves a broken record.
        if (!impl.mStatus->Error())
            impl.mStatus->SetCode(OzmStatus::eFailure, "Write error: the media file '%s' could not be read whole",
                                  path);
        return false;
    }
    // Recorded under path even when alternativePath supplied the bytes, and only after complete
    // success.
    impl.mHandledMedia.Add(path, answer == 2 ? kInMemory : kOnDisk);
    return true;
}

// On entry path is the stored path; on success it may be replaced by the file the bytes went to,
// with relativePath set to match. The written flag is true only if this call wrote a file or the
// callback took the bytes, so true can be returned with written false.
bool OzmIO::ExtractEmbeddedFile(OzmString& path, OzmString& relativePath, const char* folder, bool& written,
                                OzmObject* owner)
{
    OzmIOImpl& impl = *mImpl;
    impl.mExtracting = true;
    written = false;
    void* handled = impl.mHandledMedia.Find(path.Buffer());
    if (handled == kInMemory) return true;
    if (handled)
    {
        // Extracted before from this file: point at the same target.
        const char* target = static_cast<const char*>(impl.mExtractedTargets.Find(path.Buffer()));
        // No target is known when path is itself an extraction target or was recorded by
        // EmbedFile; it is then left as it is.
        if (!target) return true;
        path = target;
        relativePath = GetRelativePath(target);
        return true;
    }

    OzmArray<OzmIORawPiece> pieces;
    OzmInt64 total = 0;
    // Text files hold raw values as base64 tokens (type 'S'), each decoded
    // into a scratch area the next one reuses: their bytes are gathered here.
    bool binary = impl.mBinary;
    OzmIOTextBuffer decoded;
    while (GetRemainingValueCount() > 0)
    {
        if (GetNextValueType() != (binary ? 'R' : 'S'))
        {
            ReadValueString();  // steps over a value of another kind
            continue;
        }
        OzmInt64 size = 0;
        const void* data = ReadValueBinary(&size);
        if (data && size > 0)
        {
            // Binary pieces are kept as pointers, without a copy.
            if (binary)
                pieces.Add(OzmIORawPiece{data, size});
            else
                decoded.Append(static_cast<const char*>(data), size_t(size));
            total += size;
        }
    }
    // The pointer is taken only after the last Append, so growth of the buffer cannot leave it
    // stale.
    if (!binary && decoded.Size() > 0) pieces.Add(OzmIORawPiece{decoded.Data(), OzmInt64(decoded.Size())});

    if (OzmEmbeddedFileCallback* callback = impl.mEmbeddedFileCallback)
    {
        // The callback sees the bytes in one piece.
        char* joined = nullptr;
        // With no pieces the callback is still asked, with null bytes and size 0.
        const void* bytes = pieces.GetCount() == 1 ? pieces.GetAt(0).mData : nullptr;
        if (pieces.GetCount() > 1)
        {
            joined = static_cast<char*>(OzmMemAlloc(size_t(total)));
            size_t at = 0;
            for (int i = 0; i < pieces.GetCount(); ++i)
            {
                std::memcpy(joined + at, pieces.GetAt(i).mData, size_t(pieces.GetAt(i).mSize));
                at += size_t(pieces.GetAt(i).mSize);
            }
            bytes = joined;
        }
        callback->SetContextObject(owner);
        int answer = callback->InvokeExtract(path.Buffer(), bytes, size_t(total));
        OzmMemFreeIfSet(joined);
        if (answer == 2)
        {
            impl.mHandledMedia.Add(path.Buffer(), kInMemory);
            written = true;
            return true;
        }
        // Answer 1 goes on to write to disk; any other answer ends the extraction.
        if (answer != 1) return false;
    }
    if (total == 0) return false;

    OzmString name = SafeBaseName(path.Buffer());
    // The second folder is tried only if the first is empty or gives no target.
    OzmString folders[2];
    if (folder && folder[0])
        folders[0] = folder;
    else if (!impl.mFileName.IsEmpty())
        folders[0] = GetMediaFolder(true);  // empty when it could not be made: the temporary folder follows
    OzmGetSystemTempPath(folders[1]);

    // Each folder in turn; inside it nothing is followed through a link nor
    // written over (see OzmMediaTarget).
    PiecesTarget place(pieces, total);
    OzmString target;
    for (int f = 0; f < 2 && target.IsEmpty(); ++f)
    {
        if (folders[f].IsEmpty()) continue;
        switch (place.Place(folders[f].Buffer(), name.Buffer(), kMaxUniqueTries, &impl.mHandledMedia))
        {
        case OzmMediaTarget::eCreated:
            if (place.Write())
            {
                written = true;
                target = place.GetPath();
            }
            else
            {
                // The partial file is given up before the loop moves on to the next folder.
                place.Discard();
            }
            break;
        case OzmMediaTarget::eReused:
            target = place.GetPath();
            break;
        case OzmMediaTarget::eRefused:
            break;
        }
    }
    if (target.IsEmpty())
    {
        // Nowhere to write: the stored path itself when it names a file.
        if (OzmFileExists(path.Buffer())) return true;
        return false;
    }
    // These entries need the stored path, so they are made before path is overwritten below.
    // Recording the target too makes a later call with that path return early.
    impl.mHandledMedia.Add(path.Buffer(), kOnDisk);
    impl.mHandledMedia.Add(target.Buffer(), kOnDisk);
    size_t length = target.GetLen() + 1;
    // Owned by mExtractedTargets from here on; ClearMedia frees it.
    char* copy = static_cast<char*>(OzmMemAlloc(length));
    std::memcpy(copy, target.Buffer(), length);
    impl.mExtractedTargets.Add(path.Buffer(), copy);
    path = target;
    relativePath = GetRelativePath(target.Buffer());
    return true;
}
