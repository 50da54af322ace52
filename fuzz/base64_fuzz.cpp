// Base64: any text decodes without writing past the destination it was
// promised to fit, and any bytes survive an encode-decode round trip.

#include <cstring>
#include <memory>
#include <string>

#include "base/base64.h"
#include "fuzz_input.h"

namespace {
void CheckRoundTrip(const uint8_t* data, int32_t count)
{
    OzmString text;
    int32_t length = OzmBase64Encode(data, count, text);
    OZM_FUZZ_CHECK(length == (count + 2) / 3 * 4, "encoded length");
    OZM_FUZZ_CHECK(text.GetLen() == size_t(length), "encoded text");

    // The buffer form writes the same text into the room it asks for, and
    // refuses one byte less.
    const int32_t room = count > 0 ? (4 * count + 8) / 3 : 4;
    std::unique_ptr<char[]> buffer(new char[size_t(room)]);
    int32_t written = OzmBase64EncodeBuffer(data, count, buffer.get(), room);
    OZM_FUZZ_CHECK(written == length && std::memcmp(buffer.get(), text.Buffer(), size_t(length)) == 0,
                   "buffer encoding");
    if (count > 0 && room > 4)
        OZM_FUZZ_CHECK(OzmBase64EncodeBuffer(data, count, buffer.get(), room - 1) == -1, "short buffer accepted");

    const int32_t decodedRoom = length / 4 * 3;
    std::unique_ptr<uint8_t[]> decoded(new uint8_t[size_t(decodedRoom) + 1]);
    int32_t decodedCount = OzmBase64DecodeString(text.Buffer(), decoded.get(), decodedRoom);
    OZM_FUZZ_CHECK(decodedCount == count, "decoded count");
    OZM_FUZZ_CHECK(count == 0 || std::memcmp(decoded.get(), data, size_t(count)) == 0, "decoded bytes");
}

void CheckDecode(const std::string& text)
{
    // Exactly the room the text is promised to need: AddressSanitizer sees
    // any write beyond it.
    const int32_t length = int32_t(text.size());
    const int32_t room = length * 3 / 4;
    std::unique_ptr<uint8_t[]> destination(new uint8_t[size_t(room) + 1]);
    int32_t count = OzmBase64Decode(text.data(), length, destination.get(), room);
    OZM_FUZZ_CHECK(count >= -1 && count <= room, "decode count");
    if (length % 4 != 0) OZM_FUZZ_CHECK(count == (length > 0 ? -1 : 0), "ragged length accepted");
    if (room > 0)
        OZM_FUZZ_CHECK(OzmBase64Decode(text.data(), length, destination.get(), room - 1) == -1,
                       "short destination accepted");

    // The NUL-terminated form stops at the first NUL.
    const std::string prefix(text.c_str());
    const int32_t prefixRoom = int32_t(prefix.size()) * 3 / 4;
    std::unique_ptr<uint8_t[]> prefixDestination(new uint8_t[size_t(prefixRoom) + 1]);
    int32_t prefixCount = OzmBase64DecodeString(text.c_str(), prefixDestination.get(), prefixRoom);
    OZM_FUZZ_CHECK(prefixCount >= -1 && prefixCount <= prefixRoom, "decode string count");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CheckRoundTrip(data, int32_t(size));
    CheckDecode(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
