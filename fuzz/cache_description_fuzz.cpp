// Channel-cache descriptions read from hostile XML: whatever reads must
// write, and what is written must read back the same.

#include <cstdint>
#include <string>

#include "components/vu/vuCache/vu_cache_description.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"

namespace {

vuString Path(const std::string& path)
{
    return vuString(path.c_str(), kVuEncodingUtf8);
}

// Returns a string that owns its characters, so it remains valid after the local copy is gone.
std::string Text(const vuString& text)
{
    vuString copy(text);
    return copy.asUTF8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    // One scratch folder serves all runs in the process, so both paths name the same files every
    // time.
    static OzmFuzzScratch scratch;
    const std::string input = scratch.Path() + "/in.xml";
    const std::string output = scratch.Path() + "/out.xml";
    OzmFuzzWriteFile(input, std::string(reinterpret_cast<const char*>(data), size));

    vuCacheDescription read(Path(input));
    // Input that does not read is a normal outcome and ends the run; the demands below apply only
    // to descriptions that were accepted.
    if (!read.Read()) return 0;
    vuCacheDescription copy(Path(output));
    copy.SetCacheType(read.GetCacheType());
    copy.SetFormat(read.GetFormat());
    copy.SetTimePerFrame(read.GetTimePerFrame());
    copy.SetVersion(read.GetVersion());
    // Set only when the source has a range, so that a missing range stays missing; the flag itself
    // is compared after reading back.
    if (read.HasTimeRange()) copy.SetTimeRange(read.GetStartTime(), read.GetEndTime());
    for (const vuString& extra : read.GetExtras()) copy.AddExtra(extra);
    // Channels are added in their original order because the comparison at the end pairs them by
    // index.
    for (size_t i = 0; i < read.GetChannelCount(); ++i)
    {
        const vuCacheChannelEntry* c = read.GetChannel(i);
        copy.AddChannel(c->name, c->dataType, c->interpretation, c->samplingType, c->samplingRate, c->startTime,
                        c->endTime);
    }
    OZM_FUZZ_CHECK(copy.Write(), "a description that reads does not write");

    // A third object reads the output file, so the comparison tests what reached the disk and not
    // what copy holds in memory.
    vuCacheDescription back(Path(output));
    OZM_FUZZ_CHECK(back.Read(), "a written description does not read");
    OZM_FUZZ_CHECK(back.GetCacheType() == read.GetCacheType(), "cache type");
    OZM_FUZZ_CHECK(Text(back.GetFormat()) == Text(read.GetFormat()), "format");
    OZM_FUZZ_CHECK(back.GetTimePerFrame() == read.GetTimePerFrame(), "time per frame");
    OZM_FUZZ_CHECK(back.HasTimeRange() == read.HasTimeRange(), "time range flag");
    // Compared even when there is no time range, so both descriptions must then answer with the
    // same start and end.
    OZM_FUZZ_CHECK(back.GetStartTime() == read.GetStartTime() && back.GetEndTime() == read.GetEndTime(), "range");
    OZM_FUZZ_CHECK(back.GetExtras().size() == read.GetExtras().size(), "extras");
    // Comes before the loop, which uses the source's count to index both descriptions.
    OZM_FUZZ_CHECK(back.GetChannelCount() == read.GetChannelCount(), "channel count");
    for (size_t i = 0; i < read.GetChannelCount(); ++i)
    {
        const vuCacheChannelEntry* a = read.GetChannel(i);
        const vuCacheChannelEntry* b = back.GetChannel(i);
        // Names are compared as UTF-8 text, while sampling type, rate and times must match
        // exactly.
        OZM_FUZZ_CHECK(Text(a->name) == Text(b->name) && a->samplingType == b->samplingType &&
                           a->samplingRate == b->samplingRate && a->startTime == b->startTime &&
                           a->endTime == b->endTime,
                       "channel");
    }
    return 0;
}
