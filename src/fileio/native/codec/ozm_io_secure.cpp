// OzmIO: the encrypted body (key block and cipher layer), the CRC check and
// the password field. None of this is protection: the key travels with the
// file and the password scramble is reversible.

#include <chrono>
#include <cstring>
#include <random>

#include "base/alloc.h"
#include "fileio/native/codec/io_cipher_stream.h"
#include "fileio/native/codec/io_crc_stream.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/codec/ozm_io_impl.h"

namespace {
constexpr int kKeyBlockSize = 160;
// The key lies inside the block at this offset, among filler bytes; writer and reader must agree
// on it and on the block's size.
constexpr int kKeyOffset = 38;
}  // namespace

bool OzmIO::WriteCipherKeyBlock(unsigned char key[16])
{
    OzmIOImpl& impl = *mImpl;
    // Any bytes serve: the key is stored in plain. A generator of our own
    // keeps the application's rand() sequence untouched.
    std::minstd_rand generator(
        std::minstd_rand::result_type(std::chrono::system_clock::now().time_since_epoch().count()));
    unsigned char block[kKeyBlockSize];
    for (int i = 0; i < kKeyBlockSize / 2; ++i)
    {
        // Each draw gives two bytes, low byte first whatever the file's byte order, so 80 draws
        // fill the 160 bytes.
        unsigned value = unsigned(generator()) & 0xFFFF;
        block[2 * i] = (unsigned char)(value & 0xFF);
        block[2 * i + 1] = (unsigned char)(value >> 8);
    }
    std::memcpy(key, block + kKeyOffset, OzmIOCipherStream::kKeySize);
    return impl.Write(block, sizeof(block));
}

// Reads the block WriteCipherKeyBlock wrote and takes the key out of it; a short read leaves key
// unset.
bool OzmIO::ReadCipherKeyBlock(unsigned char key[16])
{
    unsigned char block[kKeyBlockSize];
    if (!mImpl->ReadExact(block, sizeof(block))) return false;
    std::memcpy(key, block + kKeyOffset, OzmIOCipherStream::kKeySize);
    return true;
}

// The null record ends the plain part, the key block follows it, and the cipher layer starts at
// the position reached once all of that is flushed.
bool OzmIOImpl::StartEncryptedBody()
{
    unsigned char key[OzmIOCipherStream::kKeySize];
    // The plain part reaches the file before the cipher layer goes above it.
    if (!WriteNullRecord() || !mIO.WriteCipherKeyBlock(key) || !FlushWrites()) return false;
    OzmIOCipherStream* cipher = OzmHookNew<OzmIOCipherStream>(key, Tell(), mBottom, mBottom->GetMode(), true);
    std::memset(key, 0, sizeof(key));
    // The layer becomes mTop before it is checked, so that it is still held when the check fails.
    mTop = cipher;
    if (!cipher->IsCipherReady() || mBottom->GetError() != 0)
    {
        mStatus->SetCode(OzmStatus::eFailure);
        return false;
    }
    return true;
}

// The reading side of StartEncryptedBody: the stream must stand at the key block, and the cipher
// layer starts right behind it.
bool OzmIOImpl::StartDecipheredBody()
{
    unsigned char key[OzmIOCipherStream::kKeySize];
    if (!mIO.ReadCipherKeyBlock(key))
    {
        ReportCorrupted();
        return false;
    }
    OzmIOCipherStream* cipher = OzmHookNew<OzmIOCipherStream>(key, Tell(), mBottom, OzmIOStream::eRead, true);
    std::memset(key, 0, sizeof(key));
    mTop = cipher;
    if (!cipher->IsCipherReady())
    {
        mStatus->SetCode(OzmStatus::eFailure, "Unable to decipher '%s': the Twofish cipher is not available",
                         mFileNamePart.Buffer());
        return false;
    }
    return true;
}

bool OzmIO::CheckCrc()
{
    OzmIOImpl& impl = *mImpl;
    // Only an encrypted binary file open in mode 0 has its CRC checked; anything else passes. The
    // CRC is taken over mBottom, below the cipher layer.
    if (impl.mOpenMode != 0 || !IsOpen() || !impl.mBinary || !impl.mEncrypted) return true;
    OzmIOCrcStream crc(0, impl.mBottom, OzmIOStream::eRead, false);
    if (crc.IsValid()) return true;
    impl.mStatus->SetCode(OzmStatus::eFailure, "CRC check failed");
    return false;
}

// --- Password -------------------------------------------------------------------

void OzmIO::ScramblePassword(const char* in, size_t count, char* out)
{
    char previous = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Each byte is mixed with the scrambled byte before it and a key byte that repeats every
        // 5: index 7 uses the key's byte 2. Index 0 has nothing before it and takes the mask
        // instead.
        char c = i == 0 ? char(in[0] ^ kOzmIOPasswordMask) : char(in[i] ^ previous ^ kOzmIOPasswordKey[i % 5]);
        out[i] = c;
        previous = c;
    }
}

void OzmIO::UnscramblePassword(const char* in, size_t count, char* out)
{
    char previous = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Taken before out is written, since the next byte needs it and out may be the same buffer
        // as in.
        char scrambled = in[i];
        out[i] = i == 0 ? char(scrambled ^ kOzmIOPasswordMask) : char(scrambled ^ previous ^ kOzmIOPasswordKey[i % 5]);
        previous = scrambled;
    }
}

// Writes the password field of the section being written; it must come at the top level with no
// field open, and once per section.
bool OzmIO::SetPassword(const char* text)
{
    OzmIOImpl& impl = *mImpl;
    if (!text || !impl.mBinary || impl.mPasswordProtected || impl.mOpenMode == 0 || !impl.mSectionWriting ||
        impl.mDepth != 0 || impl.mValueCount != 0 || !impl.CanWrite())
        return false;
    size_t length = std::strlen(text);
    if (length > 0xFFFFFFFFu) return false;
    BeginFieldWrite("NodeId");
    if (!impl.CanWrite()) return false;
    // Written as a string of exactly its bytes: the scramble may give zero
    // bytes or "::", which the text writer would cut or reorder.
    unsigned char head[5];
    head[0] = 'S';
    uint32_t stored = uint32_t(length);
    if (impl.mBigEndian) stored = __builtin_bswap32(stored);
    std::memcpy(head + 1, &stored, 4);
    char* scrambled = static_cast<char*>(OzmMemAlloc(length > 0 ? length : 1));
    ScramblePassword(text, length, scrambled);
    bool ok = impl.Write(head, 5) && impl.Write(scrambled, length);
    std::memset(scrambled, 0, length);
    OzmMemFree(scrambled);
    if (ok)
    {
        // The count covers the type code and the length as well: 8 characters count as 13 bytes.
        impl.CountValue(5 + length);
        ++impl.mValueCount;
    }
    EndFieldWrite();
    if (!ok || impl.mStatus->Error()) return false;
    impl.mPasswordProtected = true;
    return true;
}

// Keeps the text scrambled as stored. The field's presence alone marks the section as protected,
// whatever its type or length.
void OzmIOImpl::ReadPasswordField()
{
    mPasswordText.Clear();
    mPasswordProtected = false;
    if (!mIO.BeginFieldRead("NodeId") && !mIO.BeginFieldRead("Param2a")) return;
    OzmInt64 size = 0;
    const char* bytes = nullptr;
    if (mIO.GetNextValueType() == 'S') bytes = static_cast<const char*>(mIO.ReadValueBinary(&size));
    if (bytes && size > 0 && size < 0x7FFFFFFF)
    {
        mPasswordText.Resize(int(size));
        for (int i = 0; i < int(size); ++i) mPasswordText.SetAt(i, bytes[i]);
    }
    mPasswordProtected = true;
    mIO.EndFieldRead();
}

bool OzmIO::CheckPassword(const char* text)
{
    OzmIOImpl& impl = *mImpl;
    // Without a password anything is accepted, null included. A match clears the flag, so later
    // calls pass until a section is selected again.
    if (!impl.mPasswordProtected) return true;
    if (!text) return false;
    size_t length = std::strlen(text);
    size_t stored = size_t(impl.mPasswordText.GetCount());
    if (length != stored) return false;
    bool same = true;
    char previous = 0;
    for (size_t i = 0; i < stored; ++i)
    {
        char scrambled = impl.mPasswordText.GetAt(int(i));
        char plain =
            i == 0 ? char(scrambled ^ kOzmIOPasswordMask) : char(scrambled ^ previous ^ kOzmIOPasswordKey[i % 5]);
        same = same && plain == text[i];
        previous = scrambled;
    }
    if (same) impl.mPasswordProtected = false;
    return same;
}
