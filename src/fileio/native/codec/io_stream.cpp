/*
 * Forwards each operation to the inner layer when there is one, and otherwise to the file object
 * held here. Opening, attaching and lending all go through SetFile, which keeps the ownership and
 * lent flags in step with the file. Each layer keeps its own mode, while open state and errors are
 * read from the file at the bottom of the chain.
 */
#include "fileio/native/codec/io_stream.h"

#include <cstdarg>
#include <cstring>

#include "base/buffered_disk_file.h"
#include "base/disk_file.h"
#include "base/memory_file.h"

OzmIOStream::OzmIOStream(OzmInt64 baseOffset, OzmIOStream* inner, int mode, bool ownsInner)
    : mBaseOffset(baseOffset), mInner(inner), mMode(mode), mFile(nullptr), mOwnsInner(ownsInner), mOwnsFile(false)
{}

OzmIOStream::~OzmIOStream()
{
    if (mOwnsInner) delete mInner;
    SetFile(nullptr, false);
}

void OzmIOStream::SetFile(OzmDiskFile* file, bool owned)
{
    if (mFile && mOwnsFile) OzmHookDelete(mFile);
    mFile = file;
    mOwnsFile = file && owned;
    // Every replacement clears the lent mark, so LendFile has to set it after calling this.
    mFileLent = false;
}

bool OzmIOStream::OpenOnStream(OzmUserStream* stream, void* streamData, const char* modeText)
{
    if (mInner) return false;
    OzmDiskFile* file = OzmHookNew<OzmDiskFile>();
    // Ownership is taken before the stream is opened, so a file object whose opening fails is
    // still deleted later by SetFile.
    SetFile(file, true);
    if (!stream || !file->OpenOnStream(stream, streamData))
    {
        mMode = eClosed;
        return false;
    }
    file->Seek(0, SEEK_SET);
    // An 'r' anywhere in the text selects reading; a null text selects writing.
    mMode = modeText && std::strchr(modeText, 'r') ? eRead : eWriteOnStream;
    return true;
}

OzmDiskFile* OzmIOStream::NewFileObject(int cacheSizeKB)
{
    if (cacheSizeKB <= 0) return OzmHookNew<OzmDiskFile>();
    OzmBufferedDiskFile* buffered = OzmHookNew<OzmBufferedDiskFile>();
    // Widened before multiplying, so the product is formed in 64 bits: 64 gives 65536 bytes.
    buffered->SetBufferSize(OzmUInt64(cacheSizeKB) * 1024);
    return buffered;
}

OzmDiskFile* OzmIOStream::NewOwnedFile(int cacheSizeKB)
{
    OzmDiskFile* file = NewFileObject(cacheSizeKB);
    SetFile(file, true);
    return file;
}

bool OzmIOStream::Open(const char* path, int fileMode, bool binary, int cacheSizeKB)
{
    // Without an inner layer the previous file object is replaced before the new one tries to
    // open, so a failed open does not bring the old one back.
    const bool opened = mInner ? mInner->Open(path, fileMode, binary, cacheSizeKB)
                               : NewOwnedFile(cacheSizeKB)->Open(path, fileMode, binary);
    mMode = !opened ? eClosed : fileMode == 1 ? eRead : eWrite;
    return opened;
}

bool OzmIOStream::OpenReplacing(const char* path, int fileMode, bool binary, int cacheSizeKB)
{
    const bool opened = mInner ? mInner->OpenReplacing(path, fileMode, binary, cacheSizeKB)
                               : NewOwnedFile(cacheSizeKB)->OpenReplacing(path, fileMode, binary);
    mMode = opened ? eWrite : eClosed;
    return opened;
}

// A lent file is only let go of and counts as a success, as does having no file at all. Any other
// file object is closed but stays held until SetFile replaces it or the layer is destroyed.
bool OzmIOStream::Close()
{
    bool closed = true;
    if (mInner)
        closed = mInner->Close();
    else if (mFileLent)
        SetFile(nullptr, false);
    else if (mFile)
        closed = mFile->Close();
    mMode = eClosed;
    return closed;
}

int OzmIOStream::Seek(OzmInt64 offset, int origin)
{
    if (mInner) return mInner->Seek(offset, origin);
    return mFile ? mFile->Seek(offset, origin) : -1;
}

OzmInt64 OzmIOStream::Tell()
{
    if (mInner) return mInner->Tell();
    return mFile ? mFile->Tell() : -1;
}

size_t OzmIOStream::Read(void* buffer, size_t size)
{
    if (mInner) return mInner->Read(buffer, size);
    return mFile ? mFile->Read(buffer, size) : 0;
}

char* OzmIOStream::ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace)
{
    if (mInner) return mInner->ReadString(buffer, size, stopAtFirstWhiteSpace);
    return mFile ? mFile->ReadString(buffer, size, stopAtFirstWhiteSpace) : nullptr;
}

size_t OzmIOStream::Write(const void* data, size_t size)
{
    if (mInner) return mInner->Write(data, size);
    return mFile ? mFile->Write(data, size) : 0;
}

bool OzmIOStream::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OzmFormattedText text(format, args);
    va_end(args);
    // Written through Write so that a layer above (the cipher) sees it.
    return text.IsValid() && Write(text.Text(), text.Length()) == text.Length();
}

bool OzmIOStream::Truncate(OzmInt64 offset)
{
    // Refused before the cast to unsigned, where -1 would become the largest 64-bit offset.
    if (offset < 0) return false;
    if (mInner) return mInner->Truncate(offset);
    return mFile && mFile->Truncate(OzmUInt64(offset));
}

bool OzmIOStream::EndOfFile()
{
    if (mInner) return mInner->EndOfFile();
    return !mFile || mFile->EndOfFile();
}

OzmInt64 OzmIOStream::GetSize()
{
    if (mInner) return mInner->GetSize();
    if (!mFile || !mFile->IsOpen()) return 0;
    OzmInt64 size = mFile->GetSize();
    // Zero may mean an empty file or an unknown size, so both go on to the measurement below.
    if (size > 0) return size;
    // A buffered file does not tell its size: measure where its end lies.
    OzmInt64 position = mFile->Tell();
    if (mFile->Seek(0, SEEK_END) != 0) return 0;
    OzmInt64 end = mFile->Tell();
    // Measuring moved the file to its end; the caller's position is put back before returning.
    mFile->Seek(position, SEEK_SET);
    return end > 0 ? end : 0;
}

bool OzmIOStream::HandOverMemory(void** buffer, size_t* size)
{
    if (mInner) return mInner->HandOverMemory(buffer, size);
    // The cast gives null for a null file as well as for another kind of file object, so both
    // reach the failure result below.
    OzmMemoryFileWriter* writer = dynamic_cast<OzmMemoryFileWriter*>(mFile);
    if (writer) return writer->GetMemory(buffer, size);
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    return false;
}

void OzmIOStream::AttachFile(OzmDiskFile* file)
{
    SetFile(file, false);
    // No file counts as mode 0 and closes the layer. Modes 3 and 5 both become plain writing; only
    // 4 allows reading back as well.
    switch (file ? file->GetMode() : 0)
    {
    case 1:
        mMode = eRead;
        break;
    case 3:
    case 5:
        mMode = eWrite;
        break;
    case 4:
        mMode = eReadWrite;
        break;
    default:
        mMode = eClosed;
        break;
    }
}

void OzmIOStream::LendFile(OzmDiskFile* file)
{
    // All three conditions must hold; otherwise the layer ends up with no file and closed, and
    // whatever it held before is gone too.
    const bool readable = file && file->IsOpen() && file->GetMode() == 1;
    SetFile(readable ? file : nullptr, false);
    mFileLent = readable;
    mMode = readable ? eRead : eClosed;
}

OzmDiskFile* OzmIOStream::GetBottomFile() const
{
    // Walks down to the layer without an inner one, so any layer of the chain gets the same file
    // object.
    const OzmIOStream* layer = this;
    while (layer->mInner) layer = layer->mInner;
    return layer->mFile;
}

bool OzmIOStream::IsOpen() const
{
    // The answer comes from the file object, not from mMode, so a layer can be in closed mode
    // while the file below is still open.
    OzmDiskFile* file = GetBottomFile();
    return file && file->IsOpen();
}

int OzmIOStream::GetError() const
{
    OzmDiskFile* file = GetBottomFile();
    // No file reports 0, the same as no error, so IsOpen is what tells the two apart.
    return file ? file->GetError() : 0;
}

void OzmIOStream::ClearError()
{
    if (OzmDiskFile* file = GetBottomFile()) file->ClearError();
}
