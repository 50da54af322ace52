/*
 * Pairs up the lines of a text in memory and hands them out as a code and a trimmed value. Next
 * keeps the last pair, so Back only sets a flag and nothing is parsed twice, while Seek restarts
 * the line reader at an offset and drops a pending Back. Offsets count from the start of the whole
 * text, wherever the line reader was last opened.
 */
#include "fileio/dxf/dxf_pairs.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/number_text.h"

namespace {
OzmLineOptions PairLineOptions()
{
    OzmLineOptions options;
    // Lines are read whole: a long line never shifts the pairing.
    options.mMaxLineLength = UINT64_MAX;
    return options;
}

std::string_view TrimEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

OzmDxfPairs::OzmDxfPairs() : mLines(PairLineOptions()) {}

void OzmDxfPairs::Open(const char* data, size_t size)
{
    mData = data;
    mSize = size;
    mCode = 0;
    mCount = 0;
    mLineMarks.clear();
    Seek(0);
}

void OzmDxfPairs::Seek(size_t offset)
{
    if (offset > mSize) offset = mSize;
    mBase = offset;
    mLines.Open(mData + offset, mSize - offset);
    mBack = false;
}

bool OzmDxfPairs::Next(int& code, std::string_view& value)
{
    if (mBack)
    {
        mBack = false;
        code = mCode;
        value = mValue;
        return true;
    }
    std::string_view codeLine, valueLine;
    if (!mLines.Next(codeLine))
    {
        mReached = mSize;
        return false;
    }
    // The line reader counts from where it was opened, so mBase is added to get an offset that
    // Seek can take.
    const size_t start = mBase + size_t(mLines.LineOffset());
    if (!mLines.Next(valueLine))
    {
        mReached = mSize;
        return false;
    }
    OzmDecimal number;
    if (OzmNumberReadDecimal(codeLine.data(), codeLine.data() + codeLine.size(), number))
        mCode = int(OzmNumberClamp(number, INT_MIN, INT_MAX));
    mValue = TrimEnd(valueLine);
    mPairStart = start;
    mReached = start;
    ++mCount;
    code = mCode;
    value = mValue;
    return true;
}

OzmInt64 OzmDxfPairs::LineAt(size_t offset) const
{
    // Counted only when asked, after a failure or for a notice: no count
    // per line read.
    if (mLineMarks.empty())
    {
        mLineMarks.reserve(mSize / kLineMarkStep + 1);
        OzmInt64 line = 1;
        for (size_t i = 0; i < mSize; ++i)
        {
            // Pushed before the newline test, so a mark holds the line its own byte lies on.
            if (i % kLineMarkStep == 0) mLineMarks.push_back(line);
            if (mData[i] == '\n') ++line;
        }
        if (mLineMarks.empty()) mLineMarks.push_back(1);
    }
    const size_t end = offset < mSize ? offset : mSize;
    // Offset 10000 starts at mark 2, byte 8192. A text of exactly 8192 bytes has only two marks,
    // so a question for its end is held at mark 1.
    const size_t mark = std::min(end / kLineMarkStep, mLineMarks.size() - 1);
    OzmInt64 line = mLineMarks[mark];
    for (size_t i = mark * kLineMarkStep; i < end; ++i)
        if (mData[i] == '\n') ++line;
    return line;
}

bool OzmDxfReal(std::string_view value, double& number)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    return OzmTokenToReal(TrimEnd(value), number);
}

// Takes the number at the front of the value and ignores what follows it, unlike OzmDxfReal;
// without a number it returns false and leaves number as it was.
bool OzmDxfInteger(std::string_view value, int& number)
{
    OzmDecimal decimal;
    const char* end = value.data() + value.size();
    const char* after = OzmNumberReadDecimal(value.data(), end, decimal);
    if (!after) return false;
    number = int(OzmNumberClamp(decimal, INT_MIN, INT_MAX));
    return true;
}
