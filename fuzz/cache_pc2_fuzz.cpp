// Point-cache-2 files: any bytes open through a cache object, or fail to,
// and through the back end itself. A header that opens holds what the
// reader promises (version 1, points and samples, a rate above 0) and the
// writer writes it back to the same 32 bytes; the cache answers the rate
// the header gives.

#include <cmath>
#include <cstdint>
#include <string>

#include "fileio/cache/cache_pc2.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "geometry/cache.h"
#include "objects/manager.h"
#include "objects/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const std::string path = scratch.Path() + "/in.pc2";
    const std::string out = scratch.Path() + "/out.pc2";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    OzmFuzzWriteFile(path, bytes);

    OzmCachePc2 file;
    const bool opened = file.Open(path.c_str(), false);
    file.Close();
    if (opened)
    {
        OZM_FUZZ_CHECK(size >= 32, "a short header opened");
        OZM_FUZZ_CHECK(file.GetVersion() == 1 && file.GetPointCount() > 0 && file.GetSampleCount() > 0 &&
                           file.GetSampleRate() > 0.0f,
                       "a header the reader refuses opened");
        OzmCachePc2 again;
        OZM_FUZZ_CHECK(again.Open(out.c_str(), true), "the output did not open");
        OZM_FUZZ_CHECK(
            again.WriteHeader(file.GetPointCount(), file.GetSampleCount(), file.GetStartFrame(), file.GetSampleRate()),
            "a header read did not write");
        again.Close();
        // The signature's twelfth byte is not read; a NaN start frame may
        // come back with another payload.
        std::string expected = bytes.substr(0, 32);
        expected[11] = '\0';
        if (!std::isnan(file.GetStartFrame()))
            OZM_FUZZ_CHECK(OzmFuzzReadFile(out) == expected, "the header wrote back otherwise");
    }

    OzmManager* manager = OzmManager::Create();
    OzmCache* cache = OzmCache::Create(manager, "cache");
    OzmStatus status;
    cache->SetCacheFileFormat(OzmCache::eDexmoPointCacheV2, &status);
    cache->SetCacheFileName("in.pc2", path.c_str(), &status);
    const bool read = cache->OpenFileForRead(&status);
    OZM_FUZZ_CHECK(read == opened, "the cache and its back end disagree");
    if (read)
    {
        OZM_FUZZ_CHECK(cache->IsOpen(&status), "an open cache says it is not");
        const double rate = cache->GetSamplingFrameRate(&status);
        OZM_FUZZ_CHECK(rate == double(file.GetSampleRate()), "the cache answers another rate");
        // Questions for channel caches fail cleanly.
        OzmTime next;
        cache->GetNextTimeWithData(OzmTime(0), next, -1, &status);
        double values[3] = {};
        unsigned count = 1;
        cache->Read(0, OzmTime(0), values, count, &status);
    }
    OZM_FUZZ_CHECK(cache->CloseFile(&status), "the cache did not close");
    manager->Destroy();
    return 0;
}
