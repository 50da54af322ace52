// Times the codec's stream layers over memory: the bottom stream alone
// beside appending the same pieces to a std::vector and copying them out,
// the cipher layer beside libgcrypt enciphering the same bytes in one call
// (so the cost of the layer's block handling shows), and the CRC layer
// beside zlib's crc32; run by hand.
#include <gcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/alloc.h"
#include "base/memory_file.h"
#include "bench_timer.h"
#include "fileio/native/codec/io_cipher_stream.h"
#include "fileio/native/codec/io_crc_stream.h"

namespace {
const size_t kBytes = size_t(8) << 20;
const size_t kPiece = 40;  // about a record header and a few values
const OzmUInt8 kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Best of three, in MB/s of the bytes.
const OzmBenchRun kRun{.unit = "pass", .repeats = 3, .megabytes = double(kBytes) / 1e6};

// What was written last: the memory writer's block.
struct Written
{
    void* buffer = nullptr;
    size_t size = 0;
    ~Written() { OzmMemFree(buffer); }
};

// Writes kBytes in kPiece pieces through a cipher layer (or none) over a
// memory writer; making the streams does not count.
OzmBenchResult TimeWrite(bool cipher, const std::vector<char>& data, Written& written)
{
    return OzmBenchMeasure(kRun, [&] {
        std::unique_ptr<OzmMemoryFileWriter> writer;
        std::unique_ptr<OzmIOStream> bottom;
        OzmIOStream* top = nullptr;
        OzmIOCipherStream* layer = nullptr;
        {
            OzmBenchUntimed untimed;
            writer = std::make_unique<OzmMemoryFileWriter>();
            bottom = std::make_unique<OzmIOStream>(0, nullptr, OzmIOStream::eClosed, false);
            bottom->AttachFile(writer.get());
            top = bottom.get();
            if (cipher) top = layer = new OzmIOCipherStream(kKey, 0, bottom.get(), bottom->GetMode(), false);
        }
        for (size_t at = 0; at < kBytes; at += kPiece) top->Write(data.data() + at, std::min(kPiece, kBytes - at));
        delete layer;  // writes out the last block
        OzmBenchUntimed untimed;
        OzmMemFree(written.buffer);
        writer->GetMemory(&written.buffer, &written.size);
    });
}

// Reads them back the same way.
OzmBenchResult TimeRead(bool cipher, const Written& written, size_t& sink)
{
    return OzmBenchMeasure(kRun, [&] {
        std::unique_ptr<OzmMemoryFileReader> reader;
        std::unique_ptr<OzmIOStream> bottom;
        std::unique_ptr<OzmIOCipherStream> layer;
        {
            OzmBenchUntimed untimed;
            reader = std::make_unique<OzmMemoryFileReader>();
            reader->Open(written.buffer, written.size);
            bottom = std::make_unique<OzmIOStream>(0, nullptr, OzmIOStream::eClosed, false);
            bottom->AttachFile(reader.get());
            if (cipher) layer = std::make_unique<OzmIOCipherStream>(kKey, 0, bottom.get(), bottom->GetMode(), false);
        }
        OzmIOStream* top = layer ? layer.get() : bottom.get();
        char piece[kPiece];
        for (size_t at = 0; at < kBytes; at += kPiece) sink += top->Read(piece, kPiece) + size_t(piece[0]);
        OzmBenchUntimed untimed;
        layer.reset();
        reader->Close();
    });
}
}  // namespace

int main()
{
    size_t sink = 0;
    std::vector<char> data(kBytes);
    for (size_t i = 0; i < kBytes; ++i) data[i] = char(i * 7);
    std::printf("%zu MiB in %zu-byte pieces\n", kBytes >> 20, kPiece);

    // The plain way: the pieces appended to a std::vector, and copied out.
    std::vector<char> appended;
    const OzmBenchResult append = OzmBenchMeasure(kRun, [&] {
        appended = std::vector<char>();
        for (size_t at = 0; at < kBytes; at += kPiece)
            appended.insert(appended.end(), data.data() + at, data.data() + at + std::min(kPiece, kBytes - at));
    });
    const OzmBenchResult copyOut = OzmBenchMeasure(kRun, [&] {
        char piece[kPiece];
        for (size_t at = 0; at < kBytes; at += kPiece)
        {
            std::memcpy(piece, appended.data() + at, std::min(kPiece, kBytes - at));
            OzmBenchOpaque(piece);
            sink += size_t(piece[0]);
        }
    });
    Written plain, ciphered;
    OzmBenchPrint("bottom stream write", kRun, TimeWrite(false, data, plain), "std::vector append", append);
    OzmBenchPrint("bottom stream read", kRun, TimeRead(false, plain, sink), "memcpy of each piece", copyOut);

    // The same bytes enciphered and deciphered by the library in one call.
    std::vector<unsigned char> bulk(kBytes), out(kBytes);
    gcry_cipher_hd_t handle;
    gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0);
    gcry_cipher_setkey(handle, kKey, 16);
    const OzmBenchResult bulkEncrypt =
        OzmBenchMeasure(kRun, [&] { gcry_cipher_encrypt(handle, out.data(), kBytes, bulk.data(), kBytes); });
    const OzmBenchResult bulkDecrypt =
        OzmBenchMeasure(kRun, [&] { gcry_cipher_decrypt(handle, bulk.data(), kBytes, out.data(), kBytes); });
    gcry_cipher_close(handle);
    sink += bulk[5];
    OzmBenchPrint("cipher layer write", kRun, TimeWrite(true, data, ciphered), "bulk Twofish, one call", bulkEncrypt);
    OzmBenchPrint("cipher layer read", kRun, TimeRead(true, ciphered, sink), "bulk Twofish, one call", bulkDecrypt);

    // CRC over the enciphered size, read from memory.
    std::vector<char> crcData(kBytes, 'c');
    OzmBenchCompare(
        "CRC-32 layer read", kRun,
        [&] {
            OzmMemoryFileReader reader;
            reader.Open(crcData.data(), crcData.size());
            OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
            bottom.AttachFile(&reader);
            OzmIOCrcStream crc(0, &bottom, bottom.GetMode(), false);
            sink += crc.ComputeCrc();
        },
        "zlib crc32", [&] { sink += crc32(0, reinterpret_cast<const Bytef*>(crcData.data()), uInt(crcData.size())); });
    std::printf("(sink %zu)\n", sink);
    return 0;
}
