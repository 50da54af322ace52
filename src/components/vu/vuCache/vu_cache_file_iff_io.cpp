/*
 * Turns the calls of a channel cache into nested groups and chunks of an IFF stream, and back. The
 * variant of the stream is chosen from the format word, or else from the first bytes of the file
 * at Open. Reading moves forward: a time group is found and entered, its time read, a channel name
 * matched, then its size and array are taken in that order, and the group is left before the next
 * one is sought. Offsets of groups already met are kept across a Rewind, so going back in time
 * need not scan again. Writing follows the same nesting, and Close decides whether the new file
 * replaces the old one.
 */
#include "components/vu/vuCache/vu_cache_file_iff_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "components/iff/nubl.h"
#include "components/vu/vuCache/vu_cache_channel.h"
#include "fileio/read/byte_cursor.h"
#include "fileio/read/read_limits.h"

namespace {
// Byte swapping goes through a stack block of this size, so that no sample
// costs an allocation.
constexpr size_t kSwapBlock = 64 * 1024;

// Bytes of one number of a data type (the unit that is byte-swapped).
size_t WordSize(int dataType)
{
    // The unit is one number, not one element: a vector of doubles is swapped as separate 8-byte
    // numbers, since swapping it whole would also reverse the order of its components.
    return dataType == kVuDoubleArray || dataType == kVuDoubleVectorArray ? 8 : 4;
}

bool IsFormat(const vuString& format, const char16_t* word)
{
    return format == vuString(word);
}

// A name the IFF streams open as a file of that name, not as a command, a
// descriptor or a standard stream (see NublStream).
bool IsPlainFileName(const char* name)
{
    // With both facilities off no name has a special meaning, so the characters need no check.
    if (!NublCommandPipesEnabled() && !NublSpecialStreamsEnabled()) return true;
    return name[0] != '|' && !std::strchr(name, ':') && std::strcmp(name, "stdout") != 0 &&
           std::strcmp(name, "stderr") != 0 && std::strcmp(name, "stdin") != 0;
}
}  // namespace

vuIffTag vuIffFormKind(const unsigned char bytes[4])
{
    const vuIffTag tag(bytes[0], bytes[1], bytes[2], bytes[3]);
    if (tag == kIffTagFOR4 || tag == kIffTagFOR8) return tag;
    return vuIffTag();
}

vuIffFile* vuIffCreate(vuIffTag kind, bool allowUnknown)
{
    if (kind == kIffTagFOR4) return new vuIffFile4;
    // Null is a usable answer for the constructor, which passes false: Open then probes the file
    // and calls again with true.
    if (kind == kIffTagFOR8 || (allowUnknown && kind == vuIffTag())) return new vuIffFile8;
    return nullptr;
}

vuIffTag vuCacheFormKind(const vuString& format)
{
    if (IsFormat(format, u"mcc")) return kIffTagFOR4;
    if (IsFormat(format, u"mcx")) return kIffTagFOR8;
    return vuIffTag();
}

vuIffTag vuCacheArrayTag(int dataType)
{
    switch (dataType)
    {
    case kVuDoubleArray:
        return kVuTagDBLA;
    case kVuDoubleVectorArray:
        return kVuTagDVCA;
    case kVuFloatArray:
        return kVuTagFBCA;
    case kVuFloatVectorArray:
        return kVuTagFVCA;
    case kVuInt32Array:
        return kVuTagINTA;
    default:
        return vuIffTag();
    }
}

vuCacheFileIffIO::vuCacheFileIffIO(int mode, const vuString& format) : vuCacheFileIO(mode), mFormat(format)
{
    // Stays null for an unknown format word, which leaves the choice to the first Open. The
    // variant chosen there is kept for later paths too.
    mFile = vuIffCreate(vuCacheFormKind(format), false);
}

vuCacheFileIffIO::~vuCacheFileIffIO()
{
    // Must come before the delete, as Close needs mFile to end the stream and to settle a staged
    // file. Destroying a writer therefore publishes its file just as an explicit Close does.
    Close();
    delete mFile;
}

bool vuCacheFileIffIO::Open(const vuString& path)
{
    // The cache never passes an empty path; a caller that does gets false.
    if (path.length() == 0) return false;
    // The offsets belong to one path. Rewind opens the same path again and so keeps them.
    if (path != mPath) mGroups.clear();
    mPath = path;
    // name points into copy, which has to live until the last use of name below.
    vuString copy(path);
    const char* name = copy.asUTF8();
    if (!mFile)
    {
        unsigned char bytes[4] = {0, 0, 0, 0};
        if (FILE* f = std::fopen(name, "rb"))
        {
            // A short read is wiped, so a file of two bytes counts as one without a form tag. A
            // file that can't be opened leaves the same zeros, and a new file of unknown format is
            // thus written in the 8-byte variant.
            if (std::fread(bytes, 1, 4, f) != 4) std::memset(bytes, 0, 4);
            std::fclose(f);
        }
        mFile = vuIffCreate(vuIffFormKind(bytes), true);
        if (!mFile) return false;
    }
    switch (mMode)
    {
    case kVuCacheIoWrite:
        // Settles a file still being written before mStaging is begun again for the new one.
        Close();
        if (!IsPlainFileName(name))
            mFile->Open(name, "w");
        else
        {
            // Beside the file there before, which it replaces at Close once
            // written without a fault.
            if (mStaging.BeginNamed(name)) mFile->Open(mStaging.GetStagedPath().Buffer(), "w");
            // Covers a failed BeginNamed as well as a failed Open: the stream was closed above, so
            // it is open here just when the staged file could be opened.
            if (!mFile->IsOpen()) mStaging.Abandon(nullptr);
        }
        break;
    case kVuCacheIoAppend:
        // New groups go after those already stored. The header isn't read in this mode, so the
        // start and end times keep the values they had.
        if (mFile->Open(name, "r+")) mFile->Seek(0, SEEK_END);
        break;
    default:
        mFile->Open(name, "r");
        break;
    }
    if (!mFile->IsOpen()) return false;
    return mMode == kVuCacheIoRead ? ReadHeader() : true;
}

void vuCacheFileIffIO::Close()
{
    if (!mFile || !mFile->IsOpen()) return;
    // Asked before closing, so that a write that failed earlier counts even when the close itself
    // succeeds.
    const bool faulted = mFile->HasError();
    const bool closed = mFile->Close() == 0;
    // Files read, appended to or written under a special name have no staged file, and closing the
    // stream was all there was to do.
    if (!mStaging.IsActive()) return;
    if (!faulted && closed)
        mStaging.Commit(nullptr);
    else
        mStaging.Abandon(nullptr);
}

bool vuCacheFileIffIO::IsOpen() const
{
    return mFile && mFile->IsOpen();
}

bool vuCacheFileIffIO::ReadHeader()
{
    if (!IsOpen() || mMode == kVuCacheIoWrite) return false;
    vuIffTag tag, type;
    // The order is fixed: version, start, end. A missing or misplaced chunk fails the header,
    // because each read expects its own tag next.
    if (mFile->ReadGroupHeader(tag, type) != 0 || type != kVuTagCACH) return false;
    if (!ReadText(kVuTagVRSN, mVersion)) return false;
    if (!ReadInt32Chunk(kVuTagSTIM, mStartTime) || !ReadInt32Chunk(kVuTagETIM, mEndTime)) return false;
    // Leaves the header group, so that the next FindTimeGroup starts at the top level.
    return mFile->EndReadGroup() == 0;
}

bool vuCacheFileIffIO::WriteHeader(const char* version, int32_t start, int32_t end)
{
    if (!IsOpen()) return false;
    // The group tag is asked of mFile, so the same code serves both variants.
    if (mFile->BeginGroup(mFile->GetGroupTag(0), kVuTagCACH) != 0) return false;
    const bool ok = WriteText(kVuTagVRSN, vuString(version, kVuEncodingUtf8)) && WriteInt32Chunk(kVuTagSTIM, start) &&
                    WriteInt32Chunk(kVuTagETIM, end);
    // The group is ended even after a failed chunk, to keep the nesting of the stream balanced.
    return mFile->EndGroup() == 0 && ok;
}

bool vuCacheFileIffIO::BeginTimeGroup()
{
    return IsOpen() && mFile->BeginGroup(mFile->GetGroupTag(0), kVuTagMYCH) == 0;
}

void vuCacheFileIffIO::EndTimeGroup()
{
    if (IsOpen()) mFile->EndGroup();
}

// Passes over groups of other types and enters the first time group. On success the caller stands
// inside it and must call LeaveTimeGroup before searching on.
bool vuCacheFileIffIO::FindTimeGroup()
{
    if (!IsOpen()) return false;
    for (;;)
    {
        vuIffTag tag, type;
        // Taken before the header is read, since a later Seek to this offset has to find the
        // header again.
        const int64_t offset = mFile->Tell();
        if (mFile->ReadGroupHeader(tag, type) != 0) return false;
        if (type == kVuTagMYCH)
        {
            mGroupOffset = offset;
            return true;
        }
        if (mFile->EndReadGroup() != 0) return false;
    }
}

void vuCacheFileIffIO::LeaveTimeGroup()
{
    if (IsOpen()) mFile->EndReadGroup();
}

bool vuCacheFileIffIO::WriteTime(int32_t time)
{
    return WriteInt32Chunk(kVuTagTIME, time);
}

bool vuCacheFileIffIO::ReadTime(int32_t& time)
{
    if (!ReadInt32Chunk(kVuTagTIME, time)) return false;
    // The time of the group just entered: where it starts is kept.
    Remember(time, mGroupOffset);
    // One offset serves one ReadTime: a second call inside the same group then has nothing to
    // record.
    mGroupOffset = -1;
    return true;
}

// Keeps mGroups sorted for the binary search in SeekToTime. If a time occurs twice, the offset met
// first stays.
void vuCacheFileIffIO::Remember(int32_t time, int64_t offset)
{
    if (mMode != kVuCacheIoRead || offset < 0) return;
    auto at =
        std::lower_bound(mGroups.begin(), mGroups.end(), time, [](const GroupAt& g, int32_t t) { return g.time < t; });
    if (at == mGroups.end() || at->time != time) mGroups.insert(at, GroupAt{time, offset});
}

// Tries the remembered offset, then scans forward, and starts from the top at most once during
// that scan. The scan relies on ascending times. With groups at 0, 5, 10 and 15 and the file
// standing after 10, a request for 12 meets 15 first, rewinds, passes 0, 5 and 10, meets 15 again
// and returns false.
bool vuCacheFileIffIO::SeekToTime(int32_t time, int32_t& found)
{
    auto known =
        std::lower_bound(mGroups.begin(), mGroups.end(), time, [](const GroupAt& g, int32_t t) { return g.time < t; });
    if (known != mGroups.end() && known->time == time && IsOpen())
    {
        // Straight to a group met before; at the top level only.
        int32_t at = 0;
        mFile->EndReadGroup();
        // The time is read again and compared, because FindTimeGroup may run on to a later group
        // if none starts at the offset.
        if (mFile->Seek(known->offset, SEEK_SET) == 0 && FindTimeGroup() && ReadTime(at) && at == time)
        {
            found = at;
            return true;
        }
        // One wrong offset puts all of them in doubt, so they are dropped and learned again by the
        // scan below.
        mGroups.clear();
        if (!Rewind()) return false;
    }
    bool first = true;
    bool rewound = false;
    for (;;)
    {
        if (!FindTimeGroup())
        {
            // The end was reached. If a group was passed on the way, or the scan began at the top,
            // the time isn't stored; otherwise the file stood behind its last group and earlier
            // ones are still to be searched.
            if (!first || rewound) return false;
            if (!Rewind() || !FindTimeGroup()) return false;
            rewound = true;
        }
        int32_t at = 0;
        if (!ReadTime(at)) return false;
        if (at == time)
        {
            found = at;
            return true;
        }
        if (at > time)
        {
            // A larger time after a smaller one, or after a rewind, means that the wanted time
            // would have been passed already.
            if (!first || rewound) return false;
            // Behind us: start over once from the top.
            if (!Rewind()) return false;
            rewound = true;
            first = false;
            continue;
        }
        first = false;
        LeaveTimeGroup();
    }
}

uint32_t vuCacheFileIffIO::ReadSize()
{
    int32_t value = 0;
    // A stored count of 0 and a failed read give the same answer, so a caller can't tell them
    // apart here.
    return ReadInt32Chunk(kVuTagSIZE, value) ? uint32_t(value) : 0;
}

// On success the chunk stays entered, and FinishArray or EndReadChunk must follow. On a mismatch
// it is left at once.
bool vuCacheFileIffIO::EnterArray(vuIffTag expected, uint64_t bytes)
{
    vuIffTag tag;
    int64_t size = 0;
    if (mFile->ReadChunkHeader(tag, size) != 0) return false;
    // The chunk must be exactly n elements and lie in the file before a
    // byte is read or a block taken for it.
    if (tag != expected || size < 0 || uint64_t(size) != bytes || size > mFile->GetLength())
    {
        mFile->EndReadChunk();
        return false;
    }
    return true;
}

bool vuCacheFileIffIO::BeginArray(int dataType, uint32_t n)
{
    static const OzmReadLimits limits;
    const size_t element = vuCacheElementSize(dataType);
    OzmUInt64 bytes = 0;
    if (!IsOpen() || element == 0 || !limits.ArrayFits(n, element) || !OzmReadMultiply(n, element, bytes)) return false;
    return EnterArray(vuCacheArrayTag(dataType), bytes);
}

// Needs a successful BeginArray with the same type and n, which has already checked the product
// computed here. On false the buffer may hold part of the data, still in file byte order.
bool vuCacheFileIffIO::FinishArray(int dataType, void* buffer, uint32_t n)
{
    const uint64_t bytes = uint64_t(n) * vuCacheElementSize(dataType);
    if (bytes > 0 && (!buffer || mFile->Read(buffer, int64_t(bytes)) != int64_t(bytes)))
    {
        mFile->EndReadChunk();
        return false;
    }
    if (mFile->EndReadChunk() != 0) return false;
    const size_t word = WordSize(dataType);
    // Swapped in place once the chunk is complete; for n = 0 the word count is 0 and buffer may be
    // null.
    OzmSwapElements(buffer, size_t(bytes) / word, int(word));
    return true;
}

bool vuCacheFileIffIO::ReadArray(int dataType, void* buffer, uint32_t n)
{
    return BeginArray(dataType, n) && FinishArray(dataType, buffer, n);
}

bool vuCacheFileIffIO::SkipArray(int dataType, uint32_t n)
{
    return BeginArray(dataType, n) && mFile->EndReadChunk() == 0;
}

bool vuCacheFileIffIO::SkipChunk()
{
    if (!IsOpen()) return false;
    vuIffTag tag;
    int64_t size = 0;
    if (mFile->ReadChunkHeader(tag, size) != 0) return false;
    return mFile->EndReadChunk() == 0;
}

bool vuCacheFileIffIO::WriteArray(int dataType, const void* values, uint32_t n)
{
    const size_t element = vuCacheElementSize(dataType);
    if (!IsOpen() || element == 0 || (n > 0 && !values)) return false;
    // A count above the int32 range is stored as a negative number, and ReadSize casts it back to
    // the same count.
    if (!WriteInt32Chunk(kVuTagSIZE, int32_t(n))) return false;
    const uint64_t bytes = uint64_t(n) * element;
    if (mFile->BeginChunk(vuCacheArrayTag(dataType), int64_t(bytes)) != 0) return false;
    // Swapped a block at a time through the stack.
    alignas(8) unsigned char block[kSwapBlock];
    const unsigned char* from = static_cast<const unsigned char*>(values);
    const size_t word = WordSize(dataType);
    bool ok = true;
    for (uint64_t done = 0; done < bytes && ok;)
    {
        // The block size is a multiple of 8, so no number is split between two blocks. 160,000
        // bytes go out as 65,536, 65,536 and 28,928.
        const size_t part = size_t(bytes - done < kSwapBlock ? bytes - done : kSwapBlock);
        std::memcpy(block, from + done, part);
        OzmSwapElements(block, part / word, int(word));
        ok = mFile->Write(block, int64_t(part)) == int64_t(part);
        done += part;
    }
    return mFile->EndChunk() == 0 && ok;
}

bool vuCacheFileIffIO::WriteChannelName(const vuString& name)
{
    return IsOpen() && WriteText(kVuTagCHNM, name);
}

// A name that can't be read ends the search with false, just as the end of the group does.
bool vuCacheFileIffIO::NextChannelName(vuString& name)
{
    if (!IsOpen()) return false;
    for (;;)
    {
        vuIffTag tag;
        int64_t size = 0;
        if (mFile->ReadChunkHeader(tag, size) != 0) return false;
        // ReadText asks for the header of this chunk once more, as the chunk has been entered but
        // not yet left.
        if (tag == kVuTagCHNM) return ReadText(kVuTagCHNM, name);
        if (mFile->EndReadChunk() != 0) return false;
    }
}

// Searches from the current position onward, so channels taken in file order need one pass, while
// an earlier one needs the group entered again.
bool vuCacheFileIffIO::FindChannel(const vuString& name)
{
    vuString found;
    while (NextChannelName(found))
        if (found.compare(name) == 0) return true;
    return false;
}

bool vuCacheFileIffIO::ReadChannelName(vuString& name)
{
    return IsOpen() && ReadText(kVuTagCHNM, name);
}

bool vuCacheFileIffIO::Rewind()
{
    if (!IsOpen()) return false;
    Close();
    // A copy, because Open assigns to mPath while it still uses its argument.
    const vuString path(mPath);
    return Open(path);
}

const char* vuCacheFileIffIO::Extension() const
{
    // Follows the format word and not the variant found in the file: an unknown word gives "mc"
    // even when the 8-byte variant is in use.
    return IsFormat(mFormat, u"mcx") ? "mcx" : "mc";
}

bool vuCacheFileIffIO::ReadInt32Chunk(vuIffTag expected, int32_t& value)
{
    if (!IsOpen()) return false;
    vuIffTag tag;
    int64_t size = 0;
    if (mFile->ReadChunkHeader(tag, size) != 0) return false;
    unsigned char bytes[4];
    const bool ok = tag == expected && size == 4 && mFile->Read(bytes, 4) == 4;
    // The chunk is left before the result is judged, so a wrong tag or size doesn't keep the
    // reader inside it. value is untouched on failure.
    if (mFile->EndReadChunk() != 0 || !ok) return false;
    value = OzmLoad<int32_t>(bytes, true);
    return true;
}

bool vuCacheFileIffIO::WriteInt32Chunk(vuIffTag tag, int32_t value)
{
    // Shifting the unsigned form is well defined for negative times: 250 becomes 0, 0, 0, 250 and
    // -1 becomes four bytes of 255.
    const uint32_t v = uint32_t(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                    static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return IsOpen() && mFile->WriteChunk(tag, 4, bytes) == 0;
}

// Reads the chunk whose header may already have been read; the text ends
// at its first NUL. The chunk is left in every case.
bool vuCacheFileIffIO::ReadText(vuIffTag expected, vuString& text)
{
    vuIffTag tag;
    int64_t size = 0;
    if (mFile->ReadChunkHeader(tag, size) != 0) return false;
    static const OzmReadLimits limits;
    if (tag != expected || size <= 0 || !limits.NameFits(uint64_t(size)))
    {
        mFile->EndReadChunk();
        return false;
    }
    char small[256];
    vuNarrowText large;
    char* bytes = small;
    // One byte is kept for the closing NUL: 255 bytes still fit into small, 256 go to large.
    if (size >= int64_t(sizeof small))
    {
        large.resize(size_t(size) + 1);
        bytes = large.data();
    }
    const bool ok = mFile->Read(bytes, size) == size;
    if (mFile->EndReadChunk() != 0 || !ok) return false;
    bytes[size] = '\0';
    text = vuString(bytes, kVuEncodingUtf8);
    return true;
}

bool vuCacheFileIffIO::WriteText(vuIffTag tag, const vuString& text)
{
    vuString copy(text);
    // Begun without a size, since the length of the UTF-8 text isn't computed here.
    if (mFile->BeginChunkUnsized(tag) != 0) return false;
    const bool ok = mFile->WriteString(copy.asUTF8()) == 0;
    return mFile->EndChunk() == 0 && ok;
}
