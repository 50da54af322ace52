#pragma once
// The 3DS file toolkit: a .3ds file read into a tree of chunk headers whose
// records decode on demand, with the process-wide error list, allocation
// wrappers and table of open files that every operation shares.
//
// Every operation stops at once while an error is pending (see
// Ftk3dsErrorPending) and answers its failure value; the state is
// process-wide, so a whole import holds Ftk3dsLock.

#include <cstddef>
#include <cstdint>
#include <mutex>

class OzmDiskFile;
class OzmStatus;

// --- Errors -----------------------------------------------------------------------

enum
{
    kFtk3dsNoErrors = 0,
    kFtk3dsErrNoMem = 1,
    kFtk3dsErrInvalidArg = 2,
    kFtk3dsErrInvalidData = 3,
    kFtk3dsErrInvalidChunk = 4,
    kFtk3dsErrInvalidDatabase = 5,
    kFtk3dsErrWrongDatabase = 6,
    kFtk3dsErrUnfoundChunk = 7,
    kFtk3dsErrWrongObject = 8,
    kFtk3dsErrNoSuchFile = 9,
    kFtk3dsErrInitFailed = 10,
    kFtk3dsErrOpeningFile = 11,
    kFtk3dsErrClosingFile = 12,
    kFtk3dsErrReadingFile = 13,
    kFtk3dsErrCreatingDatabase = 14,
    kFtk3dsErrReadingDatabase = 15,
    kFtk3dsErrWritingDatabase = 16,
    kFtk3dsErrWritingFile = 17,
    kFtk3dsErrStringTooLong = 18,
    kFtk3dsErrTooManyFiles = 19,
    kFtk3dsNErrors = 22,
    kFtk3dsMaxRecordedErrors = 19
};

void Ftk3dsPushError(int code);
void Ftk3dsClearErrors();
const char* Ftk3dsErrorText(int code);
const char* Ftk3dsLastErrorText();
bool Ftk3dsErrorPending();
// Errors recorded in the list (at most 19) and the code of each; 0 outside.
int Ftk3dsErrorCount();
int Ftk3dsErrorCodeAt(int index);
// The first code that did not fit the list, 22 once a second did not; 0.
int Ftk3dsOverflowCode();
// The status every later error is reported to; null unregisters.
void Ftk3dsSetStatus(OzmStatus* status);
OzmStatus* Ftk3dsGetStatus();

// Held by whoever uses the toolkit for a whole piece of work (an import):
// the state above and the file table are shared by the process.
class Ftk3dsLock
{
public:
    Ftk3dsLock();
    ~Ftk3dsLock();

private:
    Ftk3dsLock(const Ftk3dsLock&) = delete;
    Ftk3dsLock& operator=(const Ftk3dsLock&) = delete;
    std::unique_lock<std::recursive_mutex> mLock;
};

// --- Memory -------------------------------------------------------------------------

void* Ftk3dsMemAlloc(const char* file, int line, size_t count, size_t size);
void* Ftk3dsMemCalloc(const char* file, int line, size_t size);
void* Ftk3dsMemRealloc(const char* file, int line, void* block, size_t size);
void Ftk3dsMemFree(void* block);
char* Ftk3dsStrdup(const char* text);
size_t Ftk3dsStringLength(const char* text, size_t limit);

#define FTK3DS_ALLOC(count, size) Ftk3dsMemAlloc(__FILE__, __LINE__, (count), (size))

// --- Files --------------------------------------------------------------------------

enum
{
    kFtk3dsReadAccess = 1,
    kFtk3dsWriteAccess = 2,
    kFtk3dsMaxFiles = 252,
    kFtk3dsNoSlot = 255
};

struct Ftk3dsFile
{
    OzmDiskFile* diskFile;
    char* path;
    int access;
    uint8_t fileSlot;
    bool removeOnClose;
    // Reads go through a window of the file, so that the primitives make
    // no system call each; position is the toolkit's, not the disk file's.
    int64_t position;
    int64_t fileSize;
    unsigned char* window;
    int64_t windowStart;
    size_t windowLength;
    // Reused for each chunk payload decoded.
    unsigned char* scratch;
    size_t scratchSize;
};

Ftk3dsFile* Ftk3dsOpenFile(const char* name, const char* mode);
void Ftk3dsCloseFile(Ftk3dsFile* file);
void Ftk3dsCloseAllFiles();
void Ftk3dsMoveFileAside(Ftk3dsFile* file);
void Ftk3dsSetCurrentFile(Ftk3dsFile* file);
void Ftk3dsSetCurrentSlot(uint8_t slot);
Ftk3dsFile* Ftk3dsCurrentFile();
uint8_t Ftk3dsCurrentSlot();
OzmDiskFile* Ftk3dsCurrentStream();
void Ftk3dsSeek(uint32_t offset);
uint32_t Ftk3dsTell();
Ftk3dsFile* Ftk3dsFileAtSlot(uint8_t slot);
bool Ftk3dsIsFileSlotValid(uint8_t slot);
Ftk3dsFile* Ftk3dsFindOpenFile(const char* name);
// Up to count bytes of the current file at its position; the bytes read.
size_t Ftk3dsReadRaw(void* buffer, size_t count);

// --- Primitives ---------------------------------------------------------------------

struct Ftk3dsPoint
{
    float x, y, z;
};
struct Ftk3dsTexVert
{
    float u, v;
};
struct Ftk3dsFace
{
    uint16_t v1, v2, v3, flag;
};
struct Ftk3dsKeyHeader
{
    uint32_t frame;
    uint16_t flags;
    float tension, continuity, bias, easeTo, easeFrom;
};
struct Ftk3dsTrackHeader
{
    uint16_t flags;
    uint32_t nu1, nu2;
    uint32_t keyCount;
};

uint8_t Ftk3dsReadByte();
uint16_t Ftk3dsReadWord();
uint32_t Ftk3dsReadDword();
float Ftk3dsReadFloat();
void Ftk3dsReadPoint(Ftk3dsPoint* point);
void Ftk3dsReadTexVert(Ftk3dsTexVert* uv);
void Ftk3dsReadFace(Ftk3dsFace* face);
struct Ftk3dsChunk;
void Ftk3dsReadHeader(Ftk3dsChunk* chunk, uint32_t* size);
void Ftk3dsReadTrackHeader(Ftk3dsTrackHeader* header);
void Ftk3dsReadKeyHeader(Ftk3dsKeyHeader* header);
void Ftk3dsReadBytes(uint32_t count, void* buffer);
void Ftk3dsReadStringInto(char* buffer, uint32_t count);
void Ftk3dsReadString(char** out, uint32_t count);
void Ftk3dsReadFixedString(char* buffer, uint32_t count);
void Ftk3dsReadStringAlloc(char** out, uint32_t count);

// --- Chunks -------------------------------------------------------------------------

struct Ftk3dsChunk
{
    int32_t tag;
    uint32_t size;
    uint32_t position;
    void* data;
    Ftk3dsChunk* next;
    Ftk3dsChunk* children;
    uint8_t fileSlot;
};

struct Ftk3dsNameEntry
{
    char* name;
    Ftk3dsChunk* chunk;
};
struct Ftk3dsNameList
{
    uint32_t count;
    Ftk3dsNameEntry* list;
    // Where the last lookup by index of one kind found its entry (key 0:
    // none), so that walking index 0, 1, 2 ... costs one pass in all.
    uint32_t cursorKey;
    uint32_t cursorIndex;
    uint32_t cursorAt;
    // Tag and name to the first entry of both, made on first use of
    // Ftk3dsFirstEntryNamed and freed with the list.
    void* byName;
};
struct Ftk3dsStringList
{
    uint32_t count;
    uint32_t capacity;
    char** list;
};

void Ftk3dsInitNameList(Ftk3dsNameList** list, uint32_t count);
void Ftk3dsFreeNameList(Ftk3dsNameList** list);
// The first entry whose chunk has the tag and whose name is name; null.
Ftk3dsNameEntry* Ftk3dsFirstEntryNamed(Ftk3dsNameList* list, int32_t tag, const char* name);
void Ftk3dsInitStringList(Ftk3dsStringList** list, uint32_t count);
void Ftk3dsAddToStringList(Ftk3dsStringList* list, const char* text);
void Ftk3dsFreeStringList(Ftk3dsStringList** list);

void Ftk3dsInitChunk(Ftk3dsChunk** chunk);
void Ftk3dsAddChildChunk(Ftk3dsChunk* parent, Ftk3dsChunk* child);
void Ftk3dsInsertChildChunk(Ftk3dsChunk* parent, Ftk3dsChunk* child);
void Ftk3dsFindChunk(Ftk3dsChunk* start, int32_t tag, Ftk3dsChunk** chunk);
void Ftk3dsFindNextChunk(Ftk3dsChunk* start, int32_t tag, Ftk3dsChunk** chunk);
void Ftk3dsReadChildChunks(Ftk3dsChunk* chunk);
void Ftk3dsReadXDataChunks(Ftk3dsChunk* chunk);
uint32_t Ftk3dsChunkOwnDataLength(Ftk3dsChunk* chunk);
void* Ftk3dsReadChunkData(Ftk3dsChunk* chunk);
void* Ftk3dsInitChunkData(Ftk3dsChunk* chunk);
void Ftk3dsCopyChunkData(Ftk3dsChunk* source, Ftk3dsChunk* copy);
void Ftk3dsFreeChunkData(Ftk3dsChunk* chunk);
void Ftk3dsReleaseLoadedData(Ftk3dsChunk* chunk);
void Ftk3dsCopyChunk(Ftk3dsChunk* source, Ftk3dsChunk** copy);
void Ftk3dsFreeChunkTree(Ftk3dsChunk** chunk);
int Ftk3dsChunkOrderRank(int32_t tag);
const char* Ftk3dsChunkTagName(int32_t tag);

// Nesting a file may have; deeper chunks record error 4.
constexpr int kFtk3dsMaxDepth = 64;
