#pragma once
// OzmIOCrcStream: runs the CRC-32/MPEG-2 (polynomial 0x04C11DB7, most
// significant bit first, register starting at 0xFFFFFFFF, no final
// complement) over the whole of the stream below it. A stream that ends with
// the complement of the CRC of the bytes before it, most significant byte
// first, leaves the register at kResidue; that is how a file is checked and
// what closing in write mode appends. Every other operation passes through.

#include "fileio/native/codec/io_stream.h"

class OzmIOCrcStream : public OzmIOStream
{
public:
    static constexpr OzmUInt32 kResidue = 0xC704DD7B;

    OzmIOCrcStream(OzmInt64 baseOffset, OzmIOStream* inner, int mode, bool ownsInner);

    // The register after every byte from offset 0 to the end; the position
    // is kept.
    OzmUInt32 ComputeCrc();
    // In read mode: the stream ends with the complement of the CRC of what
    // precedes it.
    bool IsValid();
    // In write mode appends the complement of the CRC of the whole stream,
    // which is read back for it; false, with nothing appended, when it
    // cannot be read back whole or the four bytes cannot be written.
    bool Close() override;

private:
    // complete: whether every byte up to the end was read.
    OzmUInt32 ComputeCrc(bool* complete);

    OzmUInt32 mTable[256];
};
