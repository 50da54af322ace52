// IFF chunk trees: any bytes are walked to their end or to a refusal
// without reading outside them, allocating more than the data back, or
// nesting past the level limit.
//
// Input: a byte of flags (bit 0 the 8-byte variant, bit 1 whole-chunk
// reads instead of Parse), then the file's bytes, read through a memory
// stream.

#include <cstring>
#include <memory>
#include <string>

#include "components/iff/nubl_stream.h"
#include "components/iff/vu_iff_file.h"
#include "fuzz_input.h"

namespace {
// Walks with whole-chunk reads; false once something is refused.
bool WalkChunks(vuIffFile& file, size_t inputSize, int depth)
{
    for (;;)
    {
        vuIffTag tag, type;
        int64_t size = 0;
        const int code = file.ReadChunkHeader(tag, size);
        if (code == eNublEnd) return true;
        if (code == eNublGroup)
        {
            if (file.ReadGroupHeader(tag, type) != 0) return false;
            OZM_FUZZ_CHECK(depth < kNublMaxDepth, "nested past the limit");
            if (!WalkChunks(file, inputSize, depth + 1)) return false;
            if (file.EndReadGroup() != 0) return false;
            continue;
        }
        if (code != 0) return false;
        const void* data = depth == 0 ? nullptr : file.ReadChunk(tag, size);
        if (!data) return false;
        OZM_FUZZ_CHECK(size >= 0 && uint64_t(size) <= inputSize, "a chunk larger than the input");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OzmFuzzInput in(data, size);
    const uint8_t flags = in.TakeByte();
    const std::string bytes = in.TakeRest();
    if (bytes.empty()) return 0;
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    NublEnableSpecialStreams(true);
    const std::string name =
        "mem:" + std::to_string(reinterpret_cast<uintptr_t>(copy.get())) + "," + std::to_string(bytes.size());
    std::unique_ptr<vuIffFile> file(flags & 1 ? static_cast<vuIffFile*>(new vuIffFile8) : new vuIffFile4);
    if (!file->Open(name.c_str(), "r")) return 0;
    if (flags & 2)
        WalkChunks(*file, bytes.size(), 0);
    else
        file->Parse();
    file->Close();
    NublClearError();
    return 0;
}
