// Times the codec's stream layers over memory: the bottom stream alone, the
// cipher layer above it, and libgcrypt enciphering the same bytes in one
// call, so the cost of the layer's block handling shows; run by hand.
#include <gcrypt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "base/memory_file.h"
#include "fileio/native/io_cipher_stream.h"
#include "fileio/native/io_crc_stream.h"

namespace {
const size_t kBytes = size_t(8) << 20;
const size_t kPiece = 40;  // about a record header and a few values
const OzmUInt8 kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes kBytes in kPiece pieces through a cipher layer (or none) over a
// memory writer, then reads them back the same way; returns both times.
void Run(bool cipher, double& writeSeconds, double& readSeconds, size_t& sink)
{
    std::vector<char> data(kBytes);
    for (size_t i = 0; i < kBytes; ++i) data[i] = char(i * 7);
    OzmMemoryFileWriter writer;
    OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
    bottom.AttachFile(&writer);
    OzmIOStream* top = &bottom;
    OzmIOCipherStream* layer = nullptr;
    if (cipher) top = layer = new OzmIOCipherStream(kKey, 0, &bottom, bottom.GetMode(), false);

    auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < kBytes; at += kPiece) top->Write(data.data() + at, std::min(kPiece, kBytes - at));
    delete layer;  // writes out the last block
    writeSeconds = Seconds(start);

    void* buffer = nullptr;
    size_t size = 0;
    writer.GetMemory(&buffer, &size);
    OzmMemoryFileReader reader;
    reader.Open(buffer, size);
    bottom.AttachFile(&reader);
    layer = cipher ? new OzmIOCipherStream(kKey, 0, &bottom, bottom.GetMode(), false) : nullptr;
    top = layer ? layer : &bottom;
    char piece[kPiece];
    start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < kBytes; at += kPiece) sink += top->Read(piece, kPiece) + size_t(piece[0]);
    readSeconds = Seconds(start);
    delete layer;
    reader.Close();
    OzmMemFree(buffer);
}
}  // namespace

int main()
{
    size_t sink = 0;
    double plainWrite, plainRead, cipherWrite, cipherRead;
    Run(false, plainWrite, plainRead, sink);
    Run(true, cipherWrite, cipherRead, sink);

    // The same bytes enciphered and deciphered by the library in one call.
    std::vector<unsigned char> bulk(kBytes), out(kBytes);
    gcry_cipher_hd_t handle;
    gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0);
    gcry_cipher_setkey(handle, kKey, 16);
    auto start = std::chrono::steady_clock::now();
    gcry_cipher_encrypt(handle, out.data(), kBytes, bulk.data(), kBytes);
    double bulkEncrypt = Seconds(start);
    start = std::chrono::steady_clock::now();
    gcry_cipher_decrypt(handle, bulk.data(), kBytes, out.data(), kBytes);
    double bulkDecrypt = Seconds(start);
    gcry_cipher_close(handle);
    sink += bulk[5];

    double mb = double(kBytes) / (1 << 20);
    std::printf("%zu MiB in %zu-byte pieces, MiB/s:\n", kBytes >> 20, kPiece);
    std::printf("  bottom stream     write %8.1f  read %8.1f\n", mb / plainWrite, mb / plainRead);
    std::printf("  cipher layer      write %8.1f  read %8.1f\n", mb / cipherWrite, mb / cipherRead);
    std::printf("  bulk Twofish      write %8.1f  read %8.1f\n", mb / bulkEncrypt, mb / bulkDecrypt);
    std::printf("  layer / bulk time write %8.2f  read %8.2f\n", cipherWrite / bulkEncrypt, cipherRead / bulkDecrypt);

    // CRC over the enciphered size, read from memory.
    std::vector<char> crcData(kBytes, 'c');
    OzmMemoryFileReader reader;
    reader.Open(crcData.data(), crcData.size());
    OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
    bottom.AttachFile(&reader);
    OzmIOCrcStream crc(0, &bottom, bottom.GetMode(), false);
    start = std::chrono::steady_clock::now();
    sink += crc.ComputeCrc();
    std::printf("  CRC-32            read  %8.1f\n", mb / Seconds(start));
    std::printf("(sink %zu)\n", sink);
    return 0;
}
