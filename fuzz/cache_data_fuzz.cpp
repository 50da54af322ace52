// Channel-cache data files from hostile bytes: the first byte picks the
// description (format word, multi-channel fetching), the rest is the data
// file of a one-file cache with a channel of every array type. Reading
// must fail cleanly or fill exactly the elements asked for.

#include <cstdint>
#include <string>
#include <vector>

#include "components/vu/vuCache/vu_cache_description.h"
#include "components/vu/vuCache/vu_cache_file.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"

namespace {

vuString Vu(const std::string& text)
{
    return vuString(text.c_str(), kVuEncodingUtf8);
}

const char* const kNames[] = {"dbl", "dvec", "int", "flt", "fvec"};
const int kTypes[] = {kVuDoubleArray, kVuDoubleVectorArray, kVuInt32Array, kVuFloatArray, kVuFloatVectorArray};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static OzmFuzzScratch scratch;
    const std::string folder = scratch.Path() + "/";
    const int mode = data[0];
    // 0 "mcc", 1 "mcx", 2 a word of no variant (the first bytes decide).
    const char* const formats[] = {"mcc", "mcx", "xyz"};
    const char* format = formats[(mode & 3) % 3];
    const std::string ext = (mode & 3) == 1 ? "mcx" : "mc";
    OzmFuzzWriteFile(folder + "run." + ext, std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    vuCacheDescription description(Vu(folder + "run.xml"));
    description.SetCacheType(kVuCacheOneFile);
    description.SetFormat(Vu(format));
    description.SetVersion(Vu("2.0"));
    // Regular channels take their grid from the description; irregular ones
    // learn their times from the file.
    const int sampling = (mode & 4) ? kVuSamplingIrregular : kVuSamplingRegular;
    for (size_t i = 0; i < 5; ++i)
        description.AddChannel(Vu(kNames[i]), kTypes[i], Vu("Points"), sampling, 250, 0, 500);
    if (!description.Write()) return 0;

    vuCacheFile cache;
    if (!cache.OpenForRead(Vu(folder), Vu("run"))) return 0;
    cache.EnableMultiChannelFetching((mode & 8) != 0);
    std::vector<unsigned char> buffer;
    for (int channel = 0; channel < 5; ++channel)
    {
        const uint32_t samples = cache.GetChannelSampleCount(channel);
        for (uint32_t s = 0; s < samples && s < 8; ++s)
        {
            int32_t t = 0;
            if (!cache.GetDataTime(channel, s, t)) continue;
            for (int32_t at : {t, t + 100})
            {
                uint32_t count = 0;
                if (!cache.GetChannelPointCount(channel, at, count) || count > 4096) continue;
                // A guard byte past the elements asked for stays untouched.
                const size_t bytes = size_t(count) * vuCacheElementSize(kTypes[channel]);
                buffer.assign(bytes + 1, 0xA5);
                uint32_t found = 0;
                cache.ReadSample(channel, at, count, buffer.data(), found);
                OZM_FUZZ_CHECK(buffer[bytes] == 0xA5, "a read wrote past the elements asked for");
            }
        }
        int32_t next = 0;
        cache.GetNextTimeWithData(channel, 0, next);
    }
    cache.GetDataFileCount();
    return 0;
}
