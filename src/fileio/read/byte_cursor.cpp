/*
 * Reverses byte order in place over an array of 2, 4 or 8 byte elements, with one loop for each
 * width.
 */
#include "fileio/read/byte_cursor.h"

void OzmSwapElements(void* data, size_t count, int width)
{
    unsigned char* bytes = static_cast<unsigned char*>(data);
    switch (width)
    {
    case 2:
        for (size_t i = 0; i < count; ++i)
        {
            uint16_t v;
            // memcpy lets the elements lie at unaligned addresses.
            std::memcpy(&v, bytes + 2 * i, 2);
            // The cast drops the bits shifted above 16: 0x1234 becomes 0x3412.
            v = uint16_t((v >> 8) | (v << 8));
            std::memcpy(bytes + 2 * i, &v, 2);
        }
        break;
    case 4:
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t v;
            std::memcpy(&v, bytes + 4 * i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(bytes + 4 * i, &v, 4);
        }
        break;
    case 8:
        for (size_t i = 0; i < count; ++i)
        {
            uint64_t v;
            std::memcpy(&v, bytes + 8 * i, 8);
            v = __builtin_bswap64(v);
            std::memcpy(bytes + 8 * i, &v, 8);
        }
        break;
    // Other widths leave the data untouched.
    default:
        break;
    }
}
