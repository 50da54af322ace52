/*
 * Turns bytes into Base64 text and back through a constant alphabet and its inverse table. The
 * string encoder sizes a work string, lets the buffer encoder fill it and copies the written part
 * out; the text decoder measures its input and hands over to the length-based one. Calls share
 * nothing but the two constant tables.
 */
#include "base/base64.h"

#include <array>
#include <climits>
#include <cstring>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Byte value to 6-bit value, -1 outside the alphabet. Built at compile time
// so concurrent first decodes share a finished table.
constexpr std::array<int8_t, 256> MakeDecodeTable()
{
    std::array<int8_t, 256> table{};
    // Zero is the value of 'A', so characters outside the alphabet need a marker of their own.
    for (int8_t& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

// The characters an encoding of count bytes may need, as the callers size it.
int64_t EncodedRoom(int64_t count)
{
    // Never below the padded length: 1 byte gives 12 / 3 = 4, and 3 bytes give 20 / 3 = 6 where 4
    // are written. In 64 bits, 4 * count cannot overflow.
    return (4 * count + 8) / 3;
}
}  // namespace

int32_t OzmBase64EncodeBuffer(const void* data, int32_t count, char* destination, int32_t destinationSize)
{
    if (!data) return count == 0 ? 0 : -1;
    if (count < 1) return 0;
    if (!destination || destinationSize < 4 || destinationSize < EncodedRoom(count)) return -1;

    const unsigned char* in = static_cast<const unsigned char*>(data);
    char* out = destination;
    int32_t i = 0;
    for (; count - i >= 3; i += 3)
    {
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const int32_t rest = count - i;
    // Missing bytes count as zero bits and '=' fills the group: the single byte 0x4D gives indices
    // 19 and 16, hence "TQ==".
    if (rest > 0)
    {
        const uint32_t group = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0u);
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    return int32_t(out - destination);
}

int32_t OzmBase64Encode(const void* data, int32_t count, OzmString& out)
{
    if (!data)
    {
        if (count != 0) return -1;
        out.Clear();
        return 0;
    }
    const int64_t room = count < 1 ? 4 : EncodedRoom(count);
    if (room > INT32_MAX)
    {
        out.Clear();
        return -1;
    }
    // out stays untouched until the encoding is done, so data may point into its characters.
    OzmString work(' ', size_t(room < 4 ? 4 : room));
    const int32_t written = OzmBase64EncodeBuffer(data, count, work.Buffer(), int32_t(work.Size()));
    if (written > 0)
        out.Copy(work.Buffer(), size_t(written));
    else
        out.Clear();
    return written;
}

int32_t OzmBase64Decode(const char* text, int32_t length, void* destination, int32_t destinationSize)
{
    if (length <= 0) return 0;
    // Padding is not deducted: "TQ==" asks for 3 bytes of room though it yields 1.
    if (!text || !destination || length % 4 != 0 || destinationSize < int64_t(length) * 3 / 4) return -1;

    unsigned char* out = static_cast<unsigned char*>(destination);
    int32_t written = 0;
    uint32_t bits = 0;
    int pending = 0;
    for (int32_t i = 0; i < length && text[i] != '='; ++i)
    {
        const int value = kDecode[static_cast<unsigned char>(text[i])];
        if (value < 0) return -1;
        bits = (bits << 6 | uint32_t(value)) & 0xFFFFFFu;
        pending += 6;
        if (pending >= 8)
        {
            pending -= 8;
            // The cast keeps the low 8 bits. For "TQ==" the values 19 and 16 make 0x4D0 with 12
            // bits pending; shifted by 4 that is 0x4D, and the last 4 bits are dropped.
            out[written++] = static_cast<unsigned char>(bits >> pending);
        }
    }
    return written;
}

int32_t OzmBase64DecodeString(const char* text, void* destination, int32_t destinationSize)
{
    const size_t length = text ? std::strlen(text) : 0;
    // Checked before the cast to 32 bits, which would change a longer length.
    if (length > size_t(INT32_MAX)) return -1;
    return OzmBase64Decode(text, int32_t(length), destination, destinationSize);
}

OzmString OzmBase64Alphabet()
{
    return OzmString(kAlphabet);
}
