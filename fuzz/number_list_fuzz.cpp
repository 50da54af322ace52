// Lists of numbers: any text, under any rules and room, reads through the
// one-loop list readers to what the one-number readers give a number at a
// time, and nothing is read or written outside the text and the room.

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/number_text.h"
#include "fuzz_input.h"
#include "support/number_list_model.h"

namespace {
bool SameList(const OzmNumberList& a, const OzmNumberList& b)
{
    return a.mStop == b.mStop && a.mAt == b.mAt && a.mCount == b.mCount && a.mOutOfRange == b.mOutOfRange;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OzmFuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const int room = int(input.TakeByte());
    bool separators[256] = {};
    const uint8_t extra = input.TakeByte();
    separators[' '] = true;
    separators[extra] = true;
    OzmNumberListRules rules;
    rules.mSeparated = (flags & 1) != 0;
    rules.mDigitsFirst = (flags & 2) != 0;
    if (flags & 4) rules.mSeparators = separators;
    const OzmNumberListModel model{rules};

    // The text alone in a block of its own size: a read past it is seen.
    const size_t length = input.Remaining();
    std::unique_ptr<char[]> text(new char[length ? length : 1]);
    for (size_t i = 0; i < length; ++i) text[i] = char(input.TakeByte());
    const char* end = text.get() + length;

    std::unique_ptr<double[]> reals(new double[size_t(room) + 1]), wantReals(new double[size_t(room) + 1]);
    const OzmNumberList gotReal = OzmNumberReadReals(text.get(), end, reals.get(), room, rules);
    const OzmNumberList wantReal = model.Reals(text.get(), end, wantReals.get(), room);
    OZM_FUZZ_CHECK(SameList(gotReal, wantReal), "reals stop");
    for (int i = 0; i < gotReal.mCount && i < wantReal.mCount; ++i)
        OZM_FUZZ_CHECK(std::bit_cast<uint64_t>(reals[size_t(i)]) == std::bit_cast<uint64_t>(wantReals[size_t(i)]) ||
                           (std::isnan(reals[size_t(i)]) && std::isnan(wantReals[size_t(i)])),
                       "real value");

    std::unique_ptr<int[]> ints(new int[size_t(room) + 1]), wantInts(new int[size_t(room) + 1]);
    const OzmNumberList gotInt = OzmNumberReadInts(text.get(), end, ints.get(), room, rules);
    const OzmNumberList wantInt = model.Ints(text.get(), end, wantInts.get(), room);
    OZM_FUZZ_CHECK(SameList(gotInt, wantInt), "ints stop");
    for (int i = 0; i < gotInt.mCount && i < wantInt.mCount; ++i)
        OZM_FUZZ_CHECK(ints[size_t(i)] == wantInts[size_t(i)], "int value");
    return 0;
}
