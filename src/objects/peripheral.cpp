/*
 * Stores object content in a temporary file and reads it back on demand. Unloading appends a
 * marker byte and the object's own data, then keeps the marker's offset in a record; the index
 * maps the object's address to that record's position in the array. Loading takes the same path
 * back and accepts a copy only if its marker is current. The file is made on first use, since both
 * directions call Open on the stream before touching it.
 */
#include "objects/peripheral.h"

#include <cstdint>

#include "base/file_utils.h"
#include "base/hook_new.h"
#include "base/path_utils.h"
#include "objects/object.h"
#include "platform/file_stream.h"

namespace {
constexpr unsigned char kCurrentCopy = 0xFF;
constexpr unsigned char kStaleCopy = 0xFE;
}  // namespace

// ---- OzmTempFileStream ------------------------------------------------------

OzmTempFileStream::~OzmTempFileStream()
{
    Discard();
}

OzmUserStream::EState OzmTempFileStream::GetState()
{
    if (mFile) return eOpen;
    return mClosed ? eClosed : eEmpty;
}

bool OzmTempFileStream::Open(void*)
{
    if (!mFile)
    {
        OzmString folder;
        OzmGetSystemTempPath(folder);
        if (!folder.IsEmpty())
        {
            OzmString path = OzmPathUtils::GenerateFileName(folder.Buffer(), "tolp");
            if (!path.IsEmpty())
            {
                // The file was made exclusively for us; open that file, never
                // create one again under its name.
                mFile = OzmFileOpen(path.Buffer(), "rb+");
                if (mFile)
                    mPath = path;
                else
                    OzmFileDelete(path.Buffer());
            }
        }
    }
    return mFile != nullptr;
}

bool OzmTempFileStream::Close()
{
    if (mFile)
    {
        std::fclose(mFile);
        mFile = nullptr;
    }
    return true;
}

bool OzmTempFileStream::Discard()
{
    // Close comes first because Windows can refuse to delete a file that is still open.
    Close();
    if (!mPath.IsEmpty()) OzmFileDelete(mPath.Buffer());
    mPath = "";
    mClosed = true;
    return true;
}

size_t OzmTempFileStream::Write(const void* data, size_t size)
{
    return mFile && data ? std::fwrite(data, 1, size, mFile) : 0;
}

size_t OzmTempFileStream::Read(void* buffer, size_t size)
{
    return mFile && buffer ? std::fread(buffer, 1, size, mFile) : 0;
}

int OzmTempFileStream::Seek(const OzmInt64& offset, const int& origin)
{
    if (!mFile) return -1;
    int whence;
    switch (origin)
    {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    return OzmPlatformSeekFile(mFile, offset, whence);
}

OzmInt64 OzmTempFileStream::GetPosition() const
{
    return mFile ? OzmInt64(OzmPlatformTellFile(mFile)) : -1;
}

void OzmTempFileStream::SetPosition(OzmInt64 position)
{
    Seek(position, 0);
}

void OzmTempFileStream::Flush()
{
    if (mFile) std::fflush(mFile);
}

// ---- OzmTempFilePeripheral --------------------------------------------------

OzmTempFilePeripheral::OzmTempFilePeripheral() : mIndex(20) {}

OzmTempFilePeripheral::~OzmTempFilePeripheral()
{
    mStream.Discard();
    FreeRecords();
}

void OzmTempFilePeripheral::FreeRecords()
{
    // Records are raw allocations owned here, while the objects they point to are not. The index
    // holds positions in the array, so both must be emptied together.
    for (int i = 0; i < mRecords.GetCount(); ++i) OzmMemFree(mRecords.GetAt(i));
    mRecords.Clear();
    mIndex.Clear();
}

void OzmTempFilePeripheral::Reset()
{
    // Open keeps a file that is already open, so only a Discard before it yields a new, empty one.
    mStream.Discard();
    FreeRecords();
    mStream.Open(nullptr);
}

OzmTempFilePeripheral::Record* OzmTempFilePeripheral::FindRecord(OzmObject* object)
{
    int pair = -1;
    void* value = mIndex.Find(object, &pair);
    // The first record has index 0, which is stored as a null pointer, so the value cannot tell a
    // hit from a miss; pair can.
    if (pair < 0) return nullptr;
    const intptr_t index = reinterpret_cast<intptr_t>(value);
    return index >= 0 && index < mRecords.GetCount() ? mRecords.GetAt(int(index)) : nullptr;
}

bool OzmTempFilePeripheral::UnloadContentOf(OzmObject* object)
{
    // An object whose content is not loaded is refused here, before its stored copy could be
    // marked stale.
    if (!object || !object->GetObjectFlags(OzmObject::eContentLoaded) || !mStream.Open(nullptr)) return false;

    Record* record = FindRecord(object);
    if (record && record->mOffset >= 0)
    {
        unsigned char marker = 0;
        if (mStream.Seek(record->mOffset, 0) == 0 && mStream.Read(&marker, 1) == 1 &&
            (marker == kCurrentCopy || marker == kStaleCopy))
        {
            marker = kStaleCopy;
            // Reading the marker moved the position on by one byte, so seek back to overwrite it;
            // C also requires a positioning call between a read and a write on the same stream.
            // Once the offset is -1, loading fails until a new copy is complete.
            if (mStream.Seek(record->mOffset, 0) == 0 && mStream.Write(&marker, 1) == 1) record->mOffset = -1;
        }
    }

    // Appends at the end: with 100 bytes in the file, the marker lands at 100, the content starts
    // at 101 and the record keeps 100. Each step runs only if the earlier ones succeeded.
    bool ok = mStream.Seek(0, 2) == 0;
    const OzmInt64 offset = mStream.GetPosition();
    ok = ok && offset >= 0 && mStream.Write(&kCurrentCopy, 1) == 1;
    ok = ok && object->WriteContentTo(mStream);

    if (record)
    {
        if (ok) record->mOffset = offset;
    }
    else if (ok)
    {
        record = static_cast<Record*>(OzmMemAlloc(sizeof(Record)));
        *record = Record{object, 0, offset};
        const int index = mRecords.Add(record);
        mIndex.Add(object, reinterpret_cast<void*>(intptr_t(index)));
    }
    mStream.Flush();
    return ok;
}

bool OzmTempFilePeripheral::LoadContentOf(OzmObject* object)
{
    if (!object || !mStream.Open(nullptr)) return false;
    Record* record = FindRecord(object);
    if (!record || record->mOffset < 0) return false;

    bool ok = false;
    unsigned char marker = 0;
    // Reading the marker leaves the position on the first content byte, where the object starts
    // reading. The record keeps its offset, so the same copy can be loaded again.
    if (mStream.Seek(record->mOffset, 0) == 0 && mStream.Read(&marker, 1) == 1 && marker == kCurrentCopy)
        ok = object->ReadContentFrom(mStream);
    mStream.Flush();
    return ok;
}

// ---- Process-wide peripherals ----------------------------------------------

OzmPeripheral* gOzmTempFilePeripheral = nullptr;
OzmPeripheral* gOzmNullPeripheral = nullptr;

void OzmCreatePeripherals()
{
    // The null tests let repeated calls keep the existing instances and their stored content.
    if (!gOzmTempFilePeripheral) gOzmTempFilePeripheral = OzmHookNew<OzmTempFilePeripheral>();
    if (!gOzmNullPeripheral) gOzmNullPeripheral = OzmHookNew<OzmNullPeripheral>();
}

void OzmDestroyPeripherals()
{
    OzmHookDelete(gOzmTempFilePeripheral);
    // Cleared so that the getter returns null and a later OzmCreatePeripherals makes a new
    // instance.
    gOzmTempFilePeripheral = nullptr;
    OzmHookDelete(gOzmNullPeripheral);
    gOzmNullPeripheral = nullptr;
}

OzmPeripheral* OzmGetTempFilePeripheral()
{
    return gOzmTempFilePeripheral;
}

OzmPeripheral* OzmGetNullPeripheral()
{
    return gOzmNullPeripheral;
}
