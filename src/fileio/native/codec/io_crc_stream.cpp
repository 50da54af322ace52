/*
 * Computes a CRC over the whole of the stream below by reading it back in chunks. One table,
 * filled at construction, serves both uses: validity checking in read mode and the four-byte
 * trailer that closing appends in write mode. Both need a stream that can seek and be read.
 */
#include "fileio/native/codec/io_crc_stream.h"

OzmIOCrcStream::OzmIOCrcStream(OzmInt64 baseOffset, OzmIOStream* inner, int mode, bool ownsInner)
    : OzmIOStream(baseOffset, inner, mode, ownsInner)
{
    for (OzmUInt32 i = 0; i < 256; ++i)
    {
        OzmUInt32 value = i << 24;
        // Entry 1 starts as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth
        // leaves 0x04C11DB7.
        for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        mTable[i] = value;
    }
}

OzmUInt32 OzmIOCrcStream::ComputeCrc(bool* complete)
{
    OzmUInt32 crc = 0xFFFFFFFFu;
    *complete = false;
    if (!IsOpen()) return crc;
    OzmInt64 position = Tell();
    if (Seek(0, SEEK_END) != 0) return crc;
    OzmInt64 size = Tell();
    if (size >= 0 && Seek(0, SEEK_SET) == 0)
    {
        unsigned char chunk[4096];
        OzmInt64 left = size;
        while (left > 0)
        {
            size_t got = Read(chunk, size_t(left < OzmInt64(sizeof chunk) ? left : OzmInt64(sizeof chunk)));
            // A short file leaves left above zero, so complete stays false and Close appends
            // nothing.
            if (got == 0) break;
            for (size_t i = 0; i < got; ++i) crc = (crc << 8) ^ mTable[(crc >> 24) ^ chunk[i]];
            left -= OzmInt64(got);
        }
        *complete = left == 0;
    }
    Seek(position, SEEK_SET);
    return crc;
}

OzmUInt32 OzmIOCrcStream::ComputeCrc()
{
    bool complete;
    return ComputeCrc(&complete);
}

bool OzmIOCrcStream::IsValid()
{
    bool complete;
    return mMode == eRead && ComputeCrc(&complete) == kResidue && complete;
}

bool OzmIOCrcStream::Close()
{
    bool appended = true;
    if ((mMode == eWrite || mMode == eWriteOnStream) && IsOpen())
    {
        bool complete;
        OzmUInt32 crc = ComputeCrc(&complete);
        appended = false;
        // ComputeCrc put the position back where it was, so the trailer needs its own seek to the
        // end. An empty stream gets four zero bytes.
        if (complete && Seek(0, SEEK_END) == 0)
        {
            OzmUInt32 tail = ~crc;
            unsigned char bytes[4] = {static_cast<unsigned char>(tail >> 24), static_cast<unsigned char>(tail >> 16),
                                      static_cast<unsigned char>(tail >> 8), static_cast<unsigned char>(tail)};
            appended = Write(bytes, sizeof bytes) == sizeof bytes;
        }
    }
    // The base Close comes first in the expression, so the chain is closed even when appending
    // failed.
    return OzmIOStream::Close() && appended;
}
