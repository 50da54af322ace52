// Native binary records: any bytes open, or fail to open, without reading
// outside what the file holds or allocating more than it can stand for;
// every field the seeds name is read with every kind of read.

#include <cstring>
#include <string>

#include "base/user_stream.h"
#include "bytes_stream.h"
#include "fileio/native/codec/ozm_io.h"
#include "fuzz_input.h"

namespace {
// The field names of the seeds and of the header extension.
const char* const kNames[] = {"FileId", "CreationTime", "Creator", "Source",  "NodeId", "V",      "A",
                              "Raw",    "Packed",       "Node",    "Leaf",    "Inner",  "Deeper", "Values",
                              "Twice",  "Which",        "Arrays",  "Version", "When"};

template <class T>
void Touch(const T* values, int count, size_t elementSize)
{
    OZM_FUZZ_CHECK(count >= 0 && count <= (1 << 30), "array count");
    OZM_FUZZ_CHECK((values == nullptr) == (count == 0), "array pointer and count disagree");
    // Every byte is read, so AddressSanitizer sees a short array.
    unsigned char sum = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
    for (size_t i = 0; i < size_t(count) * elementSize; ++i) sum = (unsigned char)(sum + bytes[i]);
    (void)sum;
}

void ReadValues(OzmIO& io)
{
    int values = io.GetValueCount();
    OZM_FUZZ_CHECK(values >= 0, "value count");
    for (int i = 0; i < values && io.GetRemainingValueCount() > 0; ++i)
    {
        int count = 0;
        switch (io.GetNextValueType())
        {
        case 'S':
            OZM_FUZZ_CHECK(std::strlen(io.ReadValueString()) < (size_t(1) << 32), "string");
            break;
        case 'R':
        {
            OzmInt64 size = 0;
            const void* bytes = io.ReadValueBinary(&size);
            Touch(static_cast<const unsigned char*>(bytes), int(size), 1);
            break;
        }
        // The pointer is taken before the count is looked at.
        case 'b':
        {
            const bool* p = io.ReadArrayBool(count);
            Touch(p, count, 1);
            break;
        }
        case 'c':
        {
            const char* p = io.ReadArrayByte(count);
            Touch(p, count, 1);
            break;
        }
        case 'i':
        {
            const int* p = io.ReadArrayInt(count);
            Touch(p, count, 4);
            break;
        }
        case 'l':
        {
            const OzmInt64* p = io.ReadArrayInt64(count);
            Touch(p, count, 8);
            break;
        }
        case 'f':
        {
            const float* p = io.ReadArrayFloat(count);
            Touch(p, count, 4);
            break;
        }
        case 'd':
        {
            const double* p = io.ReadArrayDouble(count);
            Touch(p, count, 8);
            break;
        }
        case 'D':
            io.ReadValueDouble();
            break;
        case 'F':
            io.ReadValueFloat();
            break;
        case 'L':
            io.ReadValueTime();
            break;
        default:
            // Wider reads than the stored value must stay inside the record.
            io.ReadValueInt64();
            break;
        }
    }
}

void ReadBlock(OzmIO& io, int depth)
{
    for (const char* name : kNames)
    {
        int occurrences = io.GetFieldInstanceCount(name);
        for (int i = 0; i < occurrences; ++i)
        {
            if (!io.BeginFieldReadAt(name, i)) continue;
            ReadValues(io);
            if (depth < 8 && io.BeginBlockRead())
            {
                ReadBlock(io, depth + 1);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
    }
}

void ReadFile(const uint8_t* data, size_t size, OzmIO::BinaryType type)
{
    OzmStatus status;
    OzmFuzzBytesStream stream(data, size);  // outlives the codec, which closes it
    OzmIO io(type, status);
    io.SetVersion7Mode(true);
    OzmIOFileHeaderInfo info;
    if (!io.OpenProjectOnStream(&stream, nullptr, nullptr, false, false, &info)) return;
    for (int section = 0; section <= io.GetLastSectionIndex(); ++section)
    {
        if (!io.SelectSection(section)) continue;
        io.CheckPassword("fuzz");
        ReadBlock(io, 0);
        io.ClearCurrentBlock();
        ReadBlock(io, 0);
        io.FinishSection();
    }
    io.CloseProject();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    ReadFile(data, size, OzmIO::BinaryLarge);
    ReadFile(data, size, OzmIO::BinaryNormal);
    return 0;
}
