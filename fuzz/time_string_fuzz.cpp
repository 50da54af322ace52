// Time strings and mode names: any text is accepted or refused without
// changing the time it was refused for, every print stays inside its buffer,
// and a time code printed, read back and printed again gives the same text.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/number_text.h"
#include "base/ozm_time.h"
#include "fuzz_input.h"

namespace {
// Modes, and a few values outside the table.
OzmTime::EMode TakeMode(OzmFuzzInput& in)
{
    int value = int(in.TakeByte() % (OzmTime::eModesCount + 3)) - 1;
    return OzmTime::EMode(value);
}

OzmTime::EProtocol TakeProtocol(OzmFuzzInput& in)
{
    return OzmTime::EProtocol(in.TakeByte() % 3);
}

bool HasFrames(OzmTime::EMode mode)
{
    return OzmTimeFrameDuration(mode) > 0;
}

void CheckPrints(const OzmTime& time, OzmTime::EMode mode, uint8_t bufferSize)
{
    // An exactly sized buffer, so a write past bufferSize is caught.
    const size_t size = bufferSize ? bufferSize : 1;
    std::unique_ptr<char[]> buffer(new char[size]);
    for (int protocol = OzmTime::eSMPTE; protocol <= OzmTime::eDefaultProtocol; ++protocol)
    {
        for (int level = 0; level <= 7; ++level)
        {
            time.GetTimeString(buffer.get(), OzmUShort(bufferSize), level, mode, OzmTime::EProtocol(protocol));
            if (bufferSize) OZM_FUZZ_CHECK(std::strlen(buffer.get()) < bufferSize, "text past the buffer size");
        }
        for (int start = -1; start <= OzmTime::eResidual + 1; ++start)
            time.GetTimeString(OzmTime::EElement(start), OzmTime::EElement(OzmTime::eResidual + 1 - start), mode,
                               OzmTime::EProtocol(protocol));
    }
}

// A time code read back from its own print prints the same again (level 6
// keeps hours through residual; the residual read back lands inside the same
// hundredth of a frame).
void CheckTimeCodeRoundTrip(const OzmTime& time, OzmTime::EMode mode)
{
    if (!HasFrames(mode)) return;
    if (time.Get() == OzmTime::kInfinite || time.Get() <= -OzmTime::kInfinite + 1) return;
    char printed[64];
    time.GetTimeString(printed, sizeof(printed), 6, mode, OzmTime::eSMPTE);
    if (std::strlen(printed) > 18) return;  // longer texts are refused by design
    OzmTime back(12345);
    OZM_FUZZ_CHECK(back.SetTimeString(printed, mode, OzmTime::eSMPTE), printed);
    char again[64];
    back.GetTimeString(again, sizeof(again), 6, mode, OzmTime::eSMPTE);
    OZM_FUZZ_CHECK(std::strcmp(printed, again) == 0, printed);

    // A time on a frame comes back exactly, as a time code and as a count,
    // when seconds hold whole frames (a custom rate such as 12.5 splits
    // frames across seconds, and the time code shows the frame it starts in).
    const OzmTime::EMode resolved = mode == OzmTime::eDefaultMode ? OzmTime::GetGlobalTimeMode() : mode;
    const double rate = OzmTime::GetFrameRate(resolved);
    if (resolved == OzmTime::eCustom && rate != std::floor(rate)) return;
    OzmTime framed;
    framed.SetFrame(time.GetFrameCount(mode), mode);
    framed.GetTimeString(printed, sizeof(printed), 4, mode, OzmTime::eSMPTE);
    if (std::strlen(printed) <= 18)
    {
        OZM_FUZZ_CHECK(back.SetTimeString(printed, mode, OzmTime::eSMPTE), printed);
        OZM_FUZZ_CHECK(back == framed, printed);
    }
    if (framed.Get() >= 0)
    {
        framed.GetTimeString(printed, sizeof(printed), 4, mode, OzmTime::eFrameCount);
        if (std::strlen(printed) <= 15)  // exact in a double
        {
            OZM_FUZZ_CHECK(back.SetTimeString(printed, mode, OzmTime::eFrameCount), printed);
            OZM_FUZZ_CHECK(back == framed, printed);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OzmFuzzInput in(data, size);
    const OzmTime::EMode savedMode = OzmTime::GetGlobalTimeMode();
    const double savedCustomRate = OzmTime::GetFrameRate(OzmTime::eCustom);
    const OzmTime::EProtocol savedProtocol = OzmTime::GetGlobalTimeProtocol();

    const OzmTime::EMode mode = TakeMode(in);
    const OzmTime::EProtocol protocol = TakeProtocol(in);
    const uint8_t bufferSize = in.TakeByte();
    OzmTime::SetGlobalTimeMode(TakeMode(in));
    OzmTime::SetGlobalTimeProtocol(TakeProtocol(in));
    OzmTime time(OzmLongLong(in.TakeBits(8)));
    const std::string text = in.TakeText();
    const std::string rateText = in.TakeText();

    // Mode names, and the custom rate a name stands for.
    double rate = -1.0;
    OzmTime::EMode named = OzmTimeModeFromName(text.c_str(), &rate);
    OzmTimeModeName(named);
    OzmTimeModeName(mode);
    if (named == OzmTime::eCustom && OzmTimeIsValidCustomRate(rate))
    {
        OzmTime::SetGlobalTimeMode(OzmTime::eCustom, rate);
        OZM_FUZZ_CHECK(OzmTimeFrameDuration(OzmTime::eCustom) > 0, text.c_str());
    }
    OzmTime::ConvertFrameRateToTimeMode(OzmNumberTextToReal(rateText.c_str()));

    CheckPrints(time, mode, bufferSize);
    CheckTimeCodeRoundTrip(time, mode);

    // Reading: a refused text leaves the time alone.
    OzmTime read(time);
    if (!read.SetTimeString(text.c_str(), mode, protocol)) OZM_FUZZ_CHECK(read == time, text.c_str());
    CheckPrints(read, mode, bufferSize);
    CheckTimeCodeRoundTrip(read, mode);

    OzmTime::FromLegacyTicks(time.Get());
    OzmTime::ToLegacyTicks(time.Get());
    double seconds = 0.0;
    if (size >= sizeof(seconds)) std::memcpy(&seconds, data, sizeof(seconds));
    read.SetSecondDouble(seconds);
    read.SetFramePrecise(seconds, mode);

    // The custom rate is only taken on a switch into the custom mode.
    OzmTime::SetGlobalTimeMode(OzmTime::eFrames120);
    OzmTime::SetGlobalTimeMode(OzmTime::eCustom, savedCustomRate);
    OzmTime::SetGlobalTimeMode(savedMode);
    OzmTime::SetGlobalTimeProtocol(savedProtocol);
    return 0;
}
