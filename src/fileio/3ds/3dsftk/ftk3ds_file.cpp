// The toolkit's process-wide state: the error list, the allocation
// wrappers, the table of open files and the primitives that read the
// current file through its window.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/alloc.h"
#include "base/disk_file.h"
#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/new_disk_file.h"
#include "fileio/read/byte_cursor.h"
#include "objects/status.h"

namespace {
// Fallback for codes that neither index the table below nor equal kFtk3dsNErrors, so callers get
// printable text for whatever number they pass.
const char* const kUnknownText = "Unknown error code was encountered";

// The error code is the index into this array, so entries must stay in code order: the
// reading-file text sits at index 13 because that error is 13. A new code needs its text at the
// matching place, since the range test in Ftk3dsErrorText is taken from the array's size.
const char* const kErrorTexts[] = {
    "3DS-NO_FTK_ERRORS: No errors are pending",
    "3DS-ERR_NO_MEM: Not enough memory to complete operation",
    "3DS-ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a NULL pointer or an "
    "out of range numeric argument.",
    "3DS-ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or out of range data in "
    "its fields.",
    "3DS-ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the database. Usually caused "
    "by a corrupt database or file",
    "3DS-ERR_INVALID_DATABASE: The database passed as an argument has not be created yet.",
    "3DS-ERR_WRONG_DATABASE: The database passed as an argument is the wrong kind of database for this function.",
    "3DS-ERR_UNFOUND_CHUNK: The database is missing important file chunks needed to fill out the requested "
    "structure.  Usually caused by a corrupt database or file",
    "3DS-ERR_WRONG_OBJECT: The name passed to the functions exists, but is not the type of object asked for.  For "
    "example, asking for a mesh object with the GetCameraByName3ds function.",
    "3DS-ERR_NO_SUCH_FILE: The filename passed as an argument for reading does not exist",
    "3DS-ERR_INIT_FAILED: Failed to initialize structure passed as an argument",
    "3DS-ERR_OPENING_FILE: Could not open requested file",
    "3DS-ERR_CLOSING_FILE: Could not close requested file",
    "3DS-ERR_READING_FILE: Error occurred while reading file",
    "3DS-ERR_CREATING_DATABASE: Error occurred while creating database",
    "3DS-ERR_READING_DATABASE: Error occurred while reading database",
    "3DS-ERR_WRITING_DATABASE: Error occurred while writing database",
    "3DS-ERR_WRITING_FILE: Error occurred while writing file",
    "3DS-ERR_STRING_TOO_LONG: String encountered in file, structure, or as an argument was longer than expected.  "
    "Possibly caused by an uninitialized pointer, corrupt file or database",
    "3DS-ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files.",
};
// Kept apart from the array because kFtk3dsNErrors is compared by value and not used as an index.
const char* const kNErrorsText = "3DS-N_ERRORS: More errors were reported then could be recorded.";

// Errors are sticky: pending stays true until Ftk3dsClearErrors, and the read routines use it to
// stop early. codes keeps the earliest errors in order of arrival, lastCode the newest one, and
// status is a borrowed pointer that may be null.
struct ErrorState
{
    bool pending = false;
    int lastCode = 0;
    int count = 0;
    int codes[kFtk3dsMaxRecordedErrors] = {};
    int overflow = 0;
    OzmStatus* status = nullptr;
};
ErrorState gErrors;

// A function-local static is built on first use, so the mutex is ready even if another static
// initialiser needs it. It is recursive, so a thread that already holds it can take it again in a
// nested call.
std::recursive_mutex& ToolkitMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// slots is allocated when the first file is registered. used is a high-water mark and not a count
// of open files: slots below it can be null after a close, so every walk has to test the pointer.
// current is not tied to the table and can name a record that has no slot.
struct FileTable
{
    Ftk3dsFile** slots = nullptr;
    uint8_t used = 0;
    Ftk3dsFile* current = nullptr;
    uint8_t currentSlot = 0;
};
FileTable gFiles;

// Size of each record's read buffer, and also the limit at which Ftk3dsReadRaw stops buffering and
// reads straight into the caller's memory.
constexpr size_t kWindowSize = 64 * 1024;
}  // namespace

// --- Errors -----------------------------------------------------------------------

const char* Ftk3dsErrorText(int code)
{
    if (code >= 0 && code < int(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]))) return kErrorTexts[code];
    if (code == kFtk3dsNErrors) return kNErrorsText;
    return kUnknownText;
}

// Records an error and carries on; nothing is thrown, so the caller must return or test
// Ftk3dsErrorPending itself.
void Ftk3dsPushError(int code)
{
    // Stored before the zero test, so pushing 0 resets the last error text yet leaves pending and
    // the recorded list as they were.
    gErrors.lastCode = code;
    if (code == 0) return;
    gErrors.pending = true;
    // Once the list is full, the first further error is kept in overflow by its own code. The next
    // one finds overflow set and replaces it with kFtk3dsNErrors, which stands for more than one
    // lost error.
    if (gErrors.count < kFtk3dsMaxRecordedErrors)
        gErrors.codes[gErrors.count++] = code;
    else
        gErrors.overflow = gErrors.overflow ? kFtk3dsNErrors : code;
    // The attached status gets the text of each error as it arrives, so it ends up with the latest
    // one while codes still starts with the first.
    if (gErrors.status) gErrors.status->SetCode(OzmStatus::eFailure, Ftk3dsErrorText(code));
}

// The status pointer is carried across because assigning a fresh ErrorState would detach it, and
// later errors would no longer reach the importer's status.
void Ftk3dsClearErrors()
{
    OzmStatus* status = gErrors.status;
    gErrors = ErrorState();
    gErrors.status = status;
}

const char* Ftk3dsLastErrorText()
{
    return Ftk3dsErrorText(gErrors.lastCode);
}
bool Ftk3dsErrorPending()
{
    return gErrors.pending;
}
int Ftk3dsErrorCount()
{
    return gErrors.count;
}
// Gives 0 for an index outside the recorded range, so a caller can walk up from 0 until it meets
// 0: code 0 is not stored in the list.
int Ftk3dsErrorCodeAt(int index)
{
    return index >= 0 && index < gErrors.count ? gErrors.codes[index] : 0;
}
// Stays 0 until more errors arrive than the list can hold.
int Ftk3dsOverflowCode()
{
    return gErrors.overflow;
}
// Keeps the pointer and nothing else. The status must outlive its use here, or be replaced with
// another one or null before it goes away.
void Ftk3dsSetStatus(OzmStatus* status)
{
    gErrors.status = status;
}
OzmStatus* Ftk3dsGetStatus()
{
    return gErrors.status;
}

// The lock is held through mLock for as long as this object lives, which is why the destructor has
// nothing of its own to do.
Ftk3dsLock::Ftk3dsLock() : mLock(ToolkitMutex()) {}
Ftk3dsLock::~Ftk3dsLock() = default;

// --- Memory -------------------------------------------------------------------------

void* Ftk3dsMemAlloc(const char*, int, size_t count, size_t size)
{
    // Zero counts and sizes are raised to 1, so a request for 0 items of 8 bytes asks for 8 bytes
    // instead of an empty block.
    return OzmMemCalloc(count ? count : 1, size ? size : 1);
}

// Takes one byte size where Ftk3dsMemAlloc takes a count and an item size. The size is raised to 1
// in both the allocation and the clearing, which must agree.
void* Ftk3dsMemCalloc(const char*, int, size_t size)
{
    void* block = OzmMemAlloc(size ? size : 1);
    std::memset(block, 0, size ? size : 1);
    return block;
}

// Hands the size on unchanged; a zero is not raised to 1 as in the two allocators above.
void* Ftk3dsMemRealloc(const char*, int, void* block, size_t size)
{
    return OzmMemRealloc(block, size);
}

// Accepts null so that FreeRecord and similar cleanup code can release fields that were never
// filled.
void Ftk3dsMemFree(void* block)
{
    if (block) OzmMemFree(block);
}

// Returns null for null, otherwise a copy the caller releases with Ftk3dsMemFree. The extra byte
// holds the terminator: "abc" takes 4 bytes.
char* Ftk3dsStrdup(const char* text)
{
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(FTK3DS_ALLOC(length + 1, 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Measures a string whose terminator may be missing. A result of 0 means an empty string or a
// failure; the error list tells them apart.
size_t Ftk3dsStringLength(const char* text, size_t limit)
{
    if (!text)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return 0;
    }
    // Scanning one byte past the limit separates a full string from a long one. With limit 10, ten
    // characters give 10 and pass, while eleven or more give 11 and are rejected, without looking
    // further into memory.
    const size_t length = strnlen(text, limit + 1);
    if (length > limit)
    {
        Ftk3dsPushError(kFtk3dsErrStringTooLong);
        return 0;
    }
    return length;
}

// --- Files --------------------------------------------------------------------------

Ftk3dsFile* Ftk3dsFileAtSlot(uint8_t slot)
{
    // Slots at or above used have not been handed out, and one below it may hold null after its
    // file was closed.
    if (!gFiles.slots || slot >= gFiles.used) return nullptr;
    return gFiles.slots[slot];
}

bool Ftk3dsIsFileSlotValid(uint8_t slot)
{
    return slot != kFtk3dsNoSlot && Ftk3dsFileAtSlot(slot) != nullptr;
}

// Compares the spelling of the path byte by byte, so "a.3ds" and "./a.3ds" count as different
// files. With several matches the lowest slot wins.
Ftk3dsFile* Ftk3dsFindOpenFile(const char* name)
{
    if (!name || !gFiles.slots) return nullptr;
    for (int i = 0; i < gFiles.used; ++i)
        if (gFiles.slots[i] && std::strcmp(gFiles.slots[i]->path, name) == 0) return gFiles.slots[i];
    return nullptr;
}

// Gives the record the lowest free slot, or the next new one. With three slots used and slot 1
// empty, the file takes 1 and used stays 3. If the table is full the error is recorded and
// fileSlot keeps the kFtk3dsNoSlot set by the caller.
static void RegisterFile(Ftk3dsFile* file)
{
    if (!gFiles.slots) gFiles.slots = static_cast<Ftk3dsFile**>(FTK3DS_ALLOC(kFtk3dsMaxFiles, sizeof(Ftk3dsFile*)));
    int slot = -1;
    for (int i = 0; i < gFiles.used; ++i)
        if (!gFiles.slots[i])
        {
            slot = i;
            break;
        }
    if (slot < 0)
    {
        if (gFiles.used >= kFtk3dsMaxFiles)
        {
            Ftk3dsPushError(kFtk3dsErrTooManyFiles);
            return;
        }
        slot = gFiles.used++;
    }
    gFiles.slots[slot] = file;
    file->fileSlot = uint8_t(slot);
}

// A length of zero makes the window test in Ftk3dsReadRaw fail for every position. The buffer
// itself is kept for the next fill.
static void DropWindow(Ftk3dsFile* file)
{
    file->windowStart = 0;
    file->windowLength = 0;
}

// Opens the disk file on the record's path for its access.
static bool OpenDisk(Ftk3dsFile* file)
{
    // Whatever the window holds belongs to the stream that was open before, so it must go before
    // the first read from the new one. Position restarts at 0 too; a caller that wants its old
    // place has to put it back afterwards.
    DropWindow(file);
    file->position = 0;
    const bool opened = file->diskFile->Open(file->path, file->access == kFtk3dsReadAccess ? 1 : 3, true);
    file->fileSize = opened ? file->diskFile->GetSize() : 0;
    // A size that could not be found counts as empty, so reads stop at the end-of-file test.
    if (file->fileSize < 0) file->fileSize = 0;
    return opened;
}

static void FreeRecord(Ftk3dsFile* file)
{
    // The slot is cleared only if it still points at this record, so a record that was never
    // registered cannot wipe out another file's entry.
    if (file->fileSlot != kFtk3dsNoSlot && gFiles.slots && file->fileSlot < gFiles.used &&
        gFiles.slots[file->fileSlot] == file)
        gFiles.slots[file->fileSlot] = nullptr;
    if (gFiles.current == file) gFiles.current = nullptr;
    OzmDeleteDiskFile(file->diskFile);
    Ftk3dsMemFree(file->path);
    Ftk3dsMemFree(file->window);
    Ftk3dsMemFree(file->scratch);
    Ftk3dsMemFree(file);
}

// Returns a record owned by the table, to be ended with Ftk3dsCloseFile or Ftk3dsCloseAllFiles.
// Opening a name again in the same access returns the record already there, with its position
// untouched.
Ftk3dsFile* Ftk3dsOpenFile(const char* name, const char* mode)
{
    if (!name || !mode)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return nullptr;
    }
    // Looked up before the new record is registered: both carry the same path, and the new one
    // could take a lower slot and be found in place of the old.
    Ftk3dsFile* existing = Ftk3dsFindOpenFile(name);
    Ftk3dsFile* file = static_cast<Ftk3dsFile*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsFile)));
    // The fresh record reads as slot 0, which is a real slot, so it is marked as having none until
    // RegisterFile assigns one.
    file->fileSlot = kFtk3dsNoSlot;
    // An error left over from earlier work also stops the open here. The record has no disk file
    // or slot yet, so freeing its memory is enough.
    if (Ftk3dsErrorPending())
    {
        Ftk3dsMemFree(file);
        Ftk3dsPushError(kFtk3dsErrInitFailed);
        return nullptr;
    }
    file->diskFile = OzmNewDiskFile();
    RegisterFile(file);
    file->path = Ftk3dsStrdup(name);

    if (std::strlen(mode) > 30) Ftk3dsPushError(kFtk3dsErrStringTooLong);
    const char* read = std::strchr(mode, 'r');
    const char* write = std::strchr(mode, 'w');
    // Whichever of r and w comes first decides: "rb" and "rw" read, "wb" and "wr" write.
    if (read && (!write || read < write))
        file->access = kFtk3dsReadAccess;
    else if (write)
        file->access = kFtk3dsWriteAccess;
    else
    {
        // The record stays in the table, unopened, until the table closes.
        Ftk3dsPushError(kFtk3dsErrInitFailed);
        return nullptr;
    }

    if (existing)
    {
        // With equal access the new record is dropped in favour of the old. Otherwise an open
        // reader is moved to another name, so that writing can take over this one, and an open
        // writer is closed before the file is read.
        if (existing->access == file->access)
        {
            FreeRecord(file);
            return existing;
        }
        if (existing->access == kFtk3dsReadAccess)
            Ftk3dsMoveFileAside(existing);
        else
            Ftk3dsCloseFile(existing);
    }
    if (!OpenDisk(file))
    {
        Ftk3dsPushError(kFtk3dsErrOpeningFile);
        return nullptr;
    }
    return file;
}

// Frees a file's name for a writer while reading goes on: the file is closed, renamed to a unique
// name in its folder, and reopened for reading at the same position under that name.
void Ftk3dsMoveFileAside(Ftk3dsFile* file)
{
    if (!file) return;
    // Saved now because OpenDisk sets position back to 0.
    const int64_t position = file->position;
    if (!file->diskFile->Close())
    {
        Ftk3dsPushError(kFtk3dsErrClosingFile);
        return;
    }
    // A name made exclusively in the file's own folder, so the rename stays
    // on one file system and nothing else can take the name meanwhile.
    const char* path = file->path;
    const char* cut = nullptr;
    // Leaves cut just after the last separator. For "maps/a.3ds" that is offset 5, so "maps/" is
    // copied in front of the pattern; without a separator the new name has no folder part.
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == '\\' || *at == ':') cut = at + 1;
    const size_t folder = cut ? size_t(cut - path) : 0;
    static const char kPattern[] = ".ozm3ds-XXXXXX";
    char aside[512];
    // The pattern takes 15 bytes with its terminator, so a folder part of up to 497 bytes fits
    // into the 512.
    bool named = folder + sizeof(kPattern) <= sizeof(aside);
    int descriptor = -1;
    if (named)
    {
        std::memcpy(aside, path, folder);
        std::memcpy(aside + folder, kPattern, sizeof(kPattern));
        // mkstemp fills in the X characters and creates an empty file, which reserves the name.
        // The descriptor is closed at once because only the name is needed; the rename then
        // replaces that empty file.
        descriptor = mkstemp(aside);
        named = descriptor >= 0;
    }
    if (descriptor >= 0) close(descriptor);
    if (!named || std::rename(path, aside) != 0)
    {
        // Takes away the empty file that mkstemp made, which would otherwise be left in the user's
        // folder.
        if (named) std::remove(aside);
        Ftk3dsPushError(kFtk3dsErrOpeningFile);
        // The user's file stays where it was; reading goes on there.
        if (OpenDisk(file)) file->position = position;
        return;
    }
    // Set only after the rename has succeeded. Any earlier, and Ftk3dsCloseFile could delete the
    // user's file under its real name.
    file->removeOnClose = true;
    Ftk3dsMemFree(file->path);
    file->path = Ftk3dsStrdup(aside);
    const int access = file->access;
    // OpenDisk chooses its mode from access, so this must be set first. The old value comes back
    // if the reopening fails.
    file->access = kFtk3dsReadAccess;
    if (!OpenDisk(file))
    {
        file->access = access;
        Ftk3dsPushError(kFtk3dsErrOpeningFile);
        return;
    }
    file->position = position;
}

void Ftk3dsCloseFile(Ftk3dsFile* file)
{
    if (!file) return;
    if (file->diskFile && file->diskFile->IsOpen())
    {
        file->diskFile->Close();
        // Must come after the stream is closed and before FreeRecord, which releases the path.
        if (file->removeOnClose) std::remove(file->path);
    }
    FreeRecord(file);
}

void Ftk3dsCloseAllFiles()
{
    // Every file is closed even with an error pending: the table must not
    // keep descriptors of an import that failed.
    if (gFiles.slots)
        for (int i = 0; i < gFiles.used; ++i)
            if (gFiles.slots[i]) Ftk3dsCloseFile(gFiles.slots[i]);
    // Closing a file empties its slot but leaves used alone, so the loop above can run to the end.
    // The array goes last, since FreeRecord still writes to it.
    Ftk3dsMemFree(gFiles.slots);
    // Clears the pointer just freed and the current file; the next RegisterFile then allocates a
    // new table.
    gFiles = FileTable();
}

// Each record keeps its own position, so switching files and back resumes where reading stopped.
// Null selects no file and reports slot 0, so test Ftk3dsCurrentFile to learn whether there is
// one.
void Ftk3dsSetCurrentFile(Ftk3dsFile* file)
{
    gFiles.current = file;
    gFiles.currentSlot = file ? file->fileSlot : uint8_t(0);
}

// An empty or unknown slot leaves the current file as it was and records no error.
void Ftk3dsSetCurrentSlot(uint8_t slot)
{
    if (slot == kFtk3dsNoSlot) return;
    Ftk3dsFile* file = Ftk3dsFileAtSlot(slot);
    if (!file) return;
    gFiles.current = file;
    gFiles.currentSlot = slot;
}

Ftk3dsFile* Ftk3dsCurrentFile()
{
    return gFiles.current;
}
uint8_t Ftk3dsCurrentSlot()
{
    return gFiles.currentSlot;
}
// The stream's own position is not that of the record: Ftk3dsReadRaw fills ahead through the
// window and seeks before each disk read.
OzmDiskFile* Ftk3dsCurrentStream()
{
    return gFiles.current ? gFiles.current->diskFile : nullptr;
}

// Moves only the record's position, without touching the disk or checking the range. A place past
// the end shows up as a read of 0 bytes, and one inside the window is served from memory.
void Ftk3dsSeek(uint32_t offset)
{
    if (gFiles.current) gFiles.current->position = offset;
}

uint32_t Ftk3dsTell()
{
    return gFiles.current ? uint32_t(gFiles.current->position) : 0;
}

// Returns the bytes copied and moves on by that many; a short count is not recorded as an error
// here. Chunk headers and single bytes come mostly as tiny reads, which the window turns into few
// disk reads.
size_t Ftk3dsReadRaw(void* buffer, size_t count)
{
    Ftk3dsFile* file = gFiles.current;
    if (!file || !file->diskFile->IsOpen() || count == 0) return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const int64_t at = file->position;
    // The window serves a request only if it holds all of it. With 6 bytes left and 10 wanted,
    // nothing is copied; a new window is filled from the current position and gives all 10.
    if (at >= file->windowStart && at < file->windowStart + int64_t(file->windowLength))
    {
        const size_t offset = size_t(at - file->windowStart);
        const size_t inWindow = file->windowLength - offset;
        if (count <= inWindow)
        {
            std::memcpy(out, file->window + offset, count);
            file->position += int64_t(count);
            return count;
        }
    }
    if (at < 0 || at >= file->fileSize) return 0;
    size_t got = 0;
    // A request this large would not gain from the window, so it goes directly to the caller's
    // buffer and leaves the old window valid for its own range.
    if (count >= kWindowSize)
    {
        if (file->diskFile->Seek(at, SEEK_SET) == 0) got = file->diskFile->Read(out, count);
    }
    else
    {
        if (!file->window) file->window = static_cast<unsigned char*>(FTK3DS_ALLOC(kWindowSize, 1));
        // Marked empty before it is overwritten, so that a failed seek leaves a length of 0 and
        // got comes out as 0 instead of passing on old bytes.
        DropWindow(file);
        if (file->diskFile->Seek(at, SEEK_SET) == 0)
        {
            file->windowLength = file->diskFile->Read(file->window, kWindowSize);
            file->windowStart = at;
        }
        got = count < file->windowLength ? count : file->windowLength;
        std::memcpy(out, file->window, got);
    }
    file->position += int64_t(got);
    return got;
}

// --- Primitives ---------------------------------------------------------------------

// Reads exactly count bytes; a short read records error 13 and zeroes the
// value.
static bool ReadExact(void* buffer, size_t count)
{
    // A count of 0 succeeds, as Ftk3dsReadRaw returns 0 for it.
    if (Ftk3dsReadRaw(buffer, count) == count) return true;
    std::memset(buffer, 0, count);
    Ftk3dsPushError(kFtk3dsErrReadingFile);
    return false;
}

uint8_t Ftk3dsReadByte()
{
    unsigned char bytes[1];
    return ReadExact(bytes, 1) ? bytes[0] : 0;
}
// A 0 can be a stored value or a failed read, here and in the other scalar readers;
// Ftk3dsErrorPending tells which.
uint16_t Ftk3dsReadWord()
{
    unsigned char bytes[2];
    return ReadExact(bytes, 2) ? OzmLoad<uint16_t>(bytes, false) : 0;
}
uint32_t Ftk3dsReadDword()
{
    unsigned char bytes[4];
    return ReadExact(bytes, 4) ? OzmLoad<uint32_t>(bytes, false) : 0;
}
float Ftk3dsReadFloat()
{
    unsigned char bytes[4];
    return ReadExact(bytes, 4) ? OzmLoad<float>(bytes, false) : 0.0f;
}

void Ftk3dsReadPoint(Ftk3dsPoint* point)
{
    *point = Ftk3dsPoint{0, 0, 0};
    point->x = Ftk3dsReadFloat();
    // Stops at the first failure, so the coordinates not yet read keep the zeros set above.
    if (Ftk3dsErrorPending()) return;
    point->y = Ftk3dsReadFloat();
    if (Ftk3dsErrorPending()) return;
    point->z = Ftk3dsReadFloat();
}

void Ftk3dsReadTexVert(Ftk3dsTexVert* uv)
{
    *uv = Ftk3dsTexVert{0, 0};
    uv->u = Ftk3dsReadFloat();
    if (Ftk3dsErrorPending()) return;
    uv->v = Ftk3dsReadFloat();
}

void Ftk3dsReadFace(Ftk3dsFace* face)
{
    *face = Ftk3dsFace{0, 1, 2, 0};
    unsigned char bytes[8];
    // On a short read the face keeps corners 0, 1 and 2.
    if (!ReadExact(bytes, 8)) return;
    OzmByteCursor cursor(bytes, 8);
    face->v1 = cursor.U16();
    face->v2 = cursor.U16();
    face->v3 = cursor.U16();
    face->flag = cursor.U16();
}

void Ftk3dsReadHeader(Ftk3dsChunk* chunk, uint32_t* size)
{
    unsigned char bytes[6];
    // Six bytes: a 16-bit tag and a 32-bit size. On a short read neither output is written, so the
    // caller must check for an error before using them.
    if (!ReadExact(bytes, 6)) return;
    OzmByteCursor cursor(bytes, 6);
    chunk->tag = cursor.U16();
    *size = cursor.U32();
}

void Ftk3dsReadTrackHeader(Ftk3dsTrackHeader* header)
{
    *header = Ftk3dsTrackHeader{0, 0, 0, 1};
    unsigned char bytes[14];
    // Fourteen bytes: one 16-bit and three 32-bit values. A short read leaves the defaults, with a
    // key count of 1.
    if (!ReadExact(bytes, 14)) return;
    OzmByteCursor cursor(bytes, 14);
    header->flags = cursor.U16();
    header->nu1 = cursor.U32();
    header->nu2 = cursor.U32();
    header->keyCount = cursor.U32();
}

void Ftk3dsReadKeyHeader(Ftk3dsKeyHeader* header)
{
    *header = Ftk3dsKeyHeader{};
    header->frame = Ftk3dsReadDword();
    if (Ftk3dsErrorPending()) return;
    header->flags = Ftk3dsReadWord();
    // Bits 0 to 4 of flags say which floats follow, in this order, and absent ones stay 0. Flags
    // of 0x05 mean tension and bias, so 8 more bytes are read.
    float* values[] = {&header->tension, &header->continuity, &header->bias, &header->easeTo, &header->easeFrom};
    for (int bit = 0; bit < 5 && !Ftk3dsErrorPending(); ++bit)
        if (header->flags & (1u << bit)) *values[bit] = Ftk3dsReadFloat();
}

void Ftk3dsReadBytes(uint32_t count, void* buffer)
{
    ReadExact(buffer, count);
}

// Goes byte by byte so that the position ends right after the terminator, wherever that is. If
// count bytes pass without one, the last is overwritten with 0 and an error is recorded, so the
// buffer is still terminated.
void Ftk3dsReadStringInto(char* buffer, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        unsigned char byte;
        if (Ftk3dsReadRaw(&byte, 1) != 1)
        {
            buffer[i] = 0;
            Ftk3dsPushError(kFtk3dsErrReadingFile);
            return;
        }
        buffer[i] = char(byte);
        if (byte == 0) return;
    }
    if (count) buffer[count - 1] = 0;
    Ftk3dsPushError(kFtk3dsErrReadingFile);
}

// Here count leaves out the terminator, hence the extra byte. Strings of up to 1023 characters use
// the stack buffer. On an error *out is not written; otherwise it receives a copy the caller must
// free.
void Ftk3dsReadString(char** out, uint32_t count)
{
    char local[1024];
    char* buffer = count + 1 <= sizeof(local) ? local : static_cast<char*>(FTK3DS_ALLOC(count + 1, 1));
    Ftk3dsReadStringInto(buffer, count + 1);
    if (!Ftk3dsErrorPending()) *out = Ftk3dsStrdup(buffer);
    if (buffer != local) Ftk3dsMemFree(buffer);
}

// Reads a name stored in a field of fixed width. With the start at 100, count 13 and the text
// "box", the string ends at 104 and the seek moves to 113, past the padding.
void Ftk3dsReadFixedString(char* buffer, uint32_t count)
{
    const uint32_t start = Ftk3dsTell();
    Ftk3dsReadStringInto(buffer, count);
    if (Ftk3dsErrorPending()) return;
    Ftk3dsSeek(start + count);
}

// Consumes a field of count + 1 bytes whatever the length of the text, unlike Ftk3dsReadString,
// which stops after the terminator. The caller owns the result.
void Ftk3dsReadStringAlloc(char** out, uint32_t count)
{
    char* buffer = static_cast<char*>(FTK3DS_ALLOC(count + 1, 1));
    Ftk3dsReadFixedString(buffer, count + 1);
    if (!Ftk3dsErrorPending()) *out = Ftk3dsStrdup(buffer);
    Ftk3dsMemFree(buffer);
}
