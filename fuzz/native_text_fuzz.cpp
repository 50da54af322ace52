// Native text files: any text opens, or fails to open, without reading
// outside what the file holds; every field the seeds name is read with
// every kind of read, arrays included; the tokenizer runs over the raw
// bytes as well.

#include <cstring>
#include <string>

#include "base/user_stream.h"
#include "bytes_stream.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_ascii.h"
#include "fuzz_input.h"

namespace {
// The field names of the seeds and of the header extension.
// clang-format off
const char* const kNames[] = {"",      "a",     "A",    "B",     "V",      "S",     "Node",   "Leaf",
                              "Inner", "Model", "Mixed", "Raw",  "Pieces", "Chars", "Values", "Two words ",
                              "OZMHeaderExtension", "OZMVersion", "CreationTimeStamp", "Year"};
// clang-format on

template <class T>
void Touch(const T* values, int count, size_t elementSize)
{
    OZM_FUZZ_CHECK(count >= 0 && count <= (1 << 30), "array count");
    // Both directions matter: a null pointer with a nonzero count would send the loop below
    // through null, and a pointer with a zero count would hide a read that lost its count.
    OZM_FUZZ_CHECK((values == nullptr) == (count == 0), "array pointer and count disagree");
    unsigned char sum = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
    // Summing touches each byte of the claimed length, so a block shorter than count * elementSize
    // shows up under AddressSanitizer.
    for (size_t i = 0; i < size_t(count) * elementSize; ++i) sum = (unsigned char)(sum + bytes[i]);
    (void)sum;
}

// The kind comes from the value's position, not from the element type stored, so arrays are also
// asked for as types they don't hold: position 9 gives 9 % 7 = 2, a read as ints.
void ReadArray(OzmIO& io, int kind)
{
    int count = 0;
    switch (kind % 7)
    {
    case 0:
    {
        // The read fills count, so it stands in its own statement; as an argument of Touch, count
        // could be evaluated before the read had set it.
        const bool* p = io.ReadArrayBool(count);
        Touch(p, count, 1);
        break;
    }
    case 1:
    {
        const char* p = io.ReadArrayByte(count);
        Touch(p, count, 1);
        break;
    }
    case 2:
    {
        const int* p = io.ReadArrayInt(count);
        Touch(p, count, 4);
        break;
    }
    case 3:
    {
        const unsigned int* p = io.ReadArrayUInt(count);
        Touch(p, count, 4);
        break;
    }
    case 4:
    {
        const OzmInt64* p = io.ReadArrayInt64(count);
        Touch(p, count, 8);
        break;
    }
    case 5:
    {
        const float* p = io.ReadArrayFloat(count);
        Touch(p, count, 4);
        break;
    }
    default:
    {
        const double* p = io.ReadArrayDouble(count);
        Touch(p, count, 8);
        break;
    }
    }
}

void ReadValues(OzmIO& io)
{
    int values = io.GetValueCount();
    OZM_FUZZ_CHECK(values >= 0, "value count");
    // Both limits are needed: the index ends the loop even when a read consumes nothing, and the
    // remaining count ends it when one read consumes several values.
    for (int i = 0; i < values && io.GetRemainingValueCount() > 0; ++i)
    {
        if (io.GetNextValueType() == 'a')
        {
            ReadArray(io, i);
            // A count token that is no array is read as a value.
            if (io.GetRemainingValueCount() == values - i) io.ReadValueString();
            continue;
        }
        // The position picks the read whatever the value's type, so a field of nine plain values
        // meets all nine cases, mismatched ones included.
        switch (i % 9)
        {
        case 0:
            OZM_FUZZ_CHECK(std::strlen(io.ReadValueString()) < (size_t(1) << 32), "string");
            break;
        case 1:
        {
            OzmInt64 size = 0;
            const void* bytes = io.ReadValueBinary(&size);
            Touch(static_cast<const unsigned char*>(bytes), int(size), 1);
            break;
        }
        case 2:
            io.ReadValueInt();
            break;
        case 3:
            io.ReadValueInt64();
            break;
        case 4:
            io.ReadValueUInt64();
            break;
        case 5:
            io.ReadValueDouble();
            break;
        case 6:
            io.ReadValueFloat();
            break;
        case 7:
            io.ReadValueTime();
            break;
        default:
            io.ReadValueChar();
            break;
        }
    }
}

// Recurses through nested blocks by name. Each successful begin is paired with its end, so the
// next lookup happens in the block this call started in.
void ReadBlock(OzmIO& io, int depth)
{
    for (const char* name : kNames)
    {
        int occurrences = io.GetFieldInstanceCount(name);
        // The caps of 64 instances per name and, below, of six nested levels keep a small input
        // from multiplying into an endless walk.
        for (int i = 0; i < occurrences && i < 64; ++i)
        {
            if (!io.BeginFieldReadAt(name, i)) continue;
            ReadValues(io);
            if (depth < 6 && io.BeginBlockRead())
            {
                ReadBlock(io, depth + 1);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
    }
}

void ReadFile(const std::string& text, OzmIO::BinaryType type)
{
    OzmStatus status;
    OzmFuzzBytesStream stream(text.data(), text.size());  // outlives the codec, which closes it
    OzmIO io(type, status);
    io.SetVersion7Mode(true);
    OzmIOFileHeaderInfo info;
    if (!io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true, &info)) return;
    // Text that begins with the header comment must not be taken for binary; other text may be
    // judged either way.
    OZM_FUZZ_CHECK(!io.IsBinary() || text.compare(0, 5, "; OZM") != 0, "text read as binary");
    ReadBlock(io, 0);
    io.ClearCurrentBlock();
    ReadBlock(io, 0);
    io.CloseProject();
}

void Tokenize(const uint8_t* data, size_t size)
{
    // The copy gives the tokenizer writable memory, since the fuzzer's own bytes are const, and a
    // terminating null that bounds the strlen below.
    std::string copy(reinterpret_cast<const char*>(data), size);
    OzmIOTokenizer tokenizer(copy.data(), copy.size());
    for (size_t steps = 0;; ++steps)
    {
        // With 3 bytes, steps 0 to 4 are allowed, so the fifth call at the latest must return the
        // end token.
        OZM_FUZZ_CHECK(steps <= size + 1, "the tokenizer makes no progress");
        OzmIOTextToken token;
        tokenizer.Next(token);
        if (token.mKind == OzmIOTextToken::eEnd) break;
        // A token may point at the terminator itself, hence <= and not <.
        OZM_FUZZ_CHECK(token.mText >= copy.data() && token.mText <= copy.data() + copy.size(), "token outside");
        OZM_FUZZ_CHECK(std::strlen(token.mText) <= copy.size(), "token length");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    // Runs on the bytes as given, before a header line may be put in front of them.
    Tokenize(data, size);
    std::string text(reinterpret_cast<const char*>(data), size);
    int version = 0;
    // Without a newline, find gives npos and the whole text counts as the first line.
    std::string first = text.substr(0, text.find('\n'));
    // Inputs without a header line are read as the body of a 7.7.0 file.
    if (!OzmIOParseAsciiHeaderLine(first.c_str(), version)) text = "; OZM 7.7.0 project file\n" + text;
    ReadFile(text, OzmIO::BinaryLarge);
    ReadFile(text, OzmIO::BinaryNormal);
    return 0;
}
