#pragma once
// The IFF data files of a channel cache. A file is a "CACH" header group
// (version text, start and end time) followed by "MYCH" time groups; a time
// group holds "TIME" (one-file caches only) and per channel a "CHNM" name,
// a "SIZE" element count and one typed array. Numbers are big-endian; the
// 4-byte variant ("FOR4") is written for the "mcc" format, the 8-byte one
// ("FOR8") for "mcx".

#include <cstdint>
#include <vector>

#include "base/alloc.h"
#include "base/file_replacement.h"
#include "components/iff/vu_iff_file.h"
#include "components/iff/vu_iff_tag.h"
#include "components/vu/vuCache/vu_cache_file_io.h"
#include "components/vu/vu_string.h"

inline constexpr vuIffTag kVuTagCACH('C', 'A', 'C', 'H');
inline constexpr vuIffTag kVuTagVRSN('V', 'R', 'S', 'N');
inline constexpr vuIffTag kVuTagSTIM('S', 'T', 'I', 'M');
inline constexpr vuIffTag kVuTagETIM('E', 'T', 'I', 'M');
inline constexpr vuIffTag kVuTagMYCH('M', 'Y', 'C', 'H');
inline constexpr vuIffTag kVuTagTIME('T', 'I', 'M', 'E');
inline constexpr vuIffTag kVuTagCHNM('C', 'H', 'N', 'M');
inline constexpr vuIffTag kVuTagSIZE('S', 'I', 'Z', 'E');
inline constexpr vuIffTag kVuTagDBLA('D', 'B', 'L', 'A');
inline constexpr vuIffTag kVuTagDVCA('D', 'V', 'C', 'A');
inline constexpr vuIffTag kVuTagFBCA('F', 'B', 'C', 'A');
inline constexpr vuIffTag kVuTagFVCA('F', 'V', 'C', 'A');
inline constexpr vuIffTag kVuTagINTA('I', 'N', 'T', 'A');

// "FOR4" or "FOR8" when the four bytes spell one, else the empty tag.
vuIffTag vuIffFormKind(const unsigned char bytes[4]);
// A vuIffFile4 for "FOR4", a vuIffFile8 for "FOR8" (and for the empty tag
// when allowUnknown), else null.
vuIffFile* vuIffCreate(vuIffTag kind, bool allowUnknown);
// The form kind of a format word: "mcc" FOR4, "mcx" FOR8, else empty.
vuIffTag vuCacheFormKind(const vuString& format);
// The array tag of a data type; the empty tag for types without arrays.
vuIffTag vuCacheArrayTag(int dataType);

class vuCacheFileIffIO : public vuCacheFileIO
{
public:
    vuCacheFileIffIO(int mode, const vuString& format);
    ~vuCacheFileIffIO() override;

    // An empty path is refused. A file of no known format word is opened
    // with the variant its first four bytes name (FOR8 when neither). A
    // file written goes beside path and takes its place at Close, unless a
    // write failed: path then keeps what it held.
    bool Open(const vuString& path) override;
    void Close() override;
    bool IsOpen() const override;
    bool ReadHeader() override;
    bool WriteHeader(const char* version, int32_t start, int32_t end) override;

    bool BeginTimeGroup() override;
    void EndTimeGroup() override;
    bool FindTimeGroup() override;
    void LeaveTimeGroup() override;
    bool WriteTime(int32_t time) override;
    bool ReadTime(int32_t& time) override;
    // Forward from where the file stands; a time before it costs one
    // reopening, unless its group was met before. False for a time that is
    // not stored.
    bool SeekToTime(int32_t time, int32_t& found) override;

    // The element count of the next "SIZE", 0 on any mismatch.
    uint32_t ReadSize() override;
    // After a "SIZE" of n: the size of the array chunk that follows, checked
    // to be n elements of the type and to fit in the file. Then the data is
    // read into buffer (n elements) or skipped.
    bool ReadArray(int dataType, void* buffer, uint32_t n) override;
    bool SkipArray(int dataType, uint32_t n) override;
    // The two halves of ReadArray, so that a block for n elements is taken
    // only once the chunk has been checked.
    bool BeginArray(int dataType, uint32_t n) override;
    bool FinishArray(int dataType, void* buffer, uint32_t n) override;
    // Skips one chunk, whatever it is.
    bool SkipChunk() override;
    // "SIZE" with n, then the array chunk of the type, big-endian.
    bool WriteArray(int dataType, const void* values, uint32_t n) override;

    bool WriteChannelName(const vuString& name) override;
    // Inside a time group: positions after the "CHNM" chunk of name.
    bool FindChannel(const vuString& name) override;
    bool ReadChannelName(vuString& name) override;
    // The next "CHNM" of the time group, skipping other chunks; false at
    // its end.
    bool NextChannelName(vuString& name) override;
    bool Rewind() override;
    const char* Extension() const override;

private:
    bool ReadInt32Chunk(vuIffTag tag, int32_t& value);
    bool WriteInt32Chunk(vuIffTag tag, int32_t value);
    bool ReadText(vuIffTag tag, vuString& text);
    bool WriteText(vuIffTag tag, const vuString& text);
    // The next chunk's header, which must be tag of exactly bytes bytes and
    // fit in the file.
    bool EnterArray(vuIffTag tag, uint64_t bytes);

    // Where the time groups met so far start, by ascending time, so that a
    // time read again is reached without reading the file from its start.
    struct GroupAt
    {
        int32_t time;
        int64_t offset;
    };
    void Remember(int32_t time, int64_t offset);
    std::vector<GroupAt, OzmHookAllocator<GroupAt>> mGroups;
    int64_t mGroupOffset = -1;

    vuIffFile* mFile = nullptr;
    // The file being written, which takes mPath's place at Close.
    OzmFileReplacement mStaging;
    vuString mPath;
    vuString mFormat;
};
