// The line reader: any text, with any options and read block, gives the
// same lines, numbers, offsets and fault from memory, from a file read in
// blocks, and from a plain model of the rules; the tokens of each line lie
// inside it and its fields join back into it.
//
// Input: a byte of options (bit 0 comment '#', bit 1 continuation '\',
// bit 2 blank lines passed over, bits 3-5 the line limit), a byte giving
// the block size, then the text.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory_file.h"
#include "fileio/read/line_reader.h"
#include "fuzz_input.h"

namespace {
// A line as the caller gets it. For one joined from several physical lines, the number and offset
// are those of the first. Comparing all three fields catches a right text reported at a wrong
// place.
struct Line
{
    OzmInt64 mNumber;
    OzmUInt64 mOffset;
    std::string mText;
    bool operator==(const Line& other) const
    {
        return mNumber == other.mNumber && mOffset == other.mOffset && mText == other.mText;
    }
};

// Lines gathered before a too-long fault stay in the result, so the comparison covers them as well
// as the fault.
struct Result
{
    std::vector<Line> mLines;
    bool mTooLong = false;
};

// Drains the reader, copying each text out of its view so that the results can be compared after
// the reader has moved on.
Result Read(OzmLineReader& reader)
{
    Result result;
    std::string_view line;
    while (reader.Next(line)) result.mLines.push_back({reader.LineNumber(), reader.LineOffset(), std::string(line)});
    OZM_FUZZ_CHECK(reader.GetFault() != OzmLineReader::eReadFailed, "a read from memory failed");
    result.mTooLong = reader.GetFault() == OzmLineReader::eLineTooLong;
    return result;
}

// Spaces and tabs alone count as blank, and so does an empty text.
bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// The rules, written out plainly over the whole text.
Result Model(const std::string& text, const OzmLineOptions& options)
{
    struct Physical
    {
        OzmInt64 mNumber;
        OzmUInt64 mOffset;
        std::string mText;
    };
    std::vector<Physical> physical;
    // A UTF-8 byte order mark is passed over but still counts in offsets, so the first line then
    // starts at offset 3.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (OzmInt64 number = 1; at < text.size(); ++number)
    {
        const size_t end = text.find_first_of("\r\n", at);
        // Text without a closing break is still a line. A break at the very end adds no empty line
        // after it: "a\n" gives one line.
        if (end == std::string::npos)
        {
            physical.push_back({number, at, text.substr(at)});
            break;
        }
        physical.push_back({number, at, text.substr(at, end - at)});
        at = end + 1;
        // CR LF is one break, while LF CR is two. In "a\r\nb" the second line is number 2 at
        // offset 3.
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
    Result result;
    std::string joined;
    bool joining = false;
    OzmInt64 number = 0;
    OzmUInt64 offset = 0;
    for (const Physical& p : physical)
    {
        // The limit applies to the raw line, with its comment and continuation mark still in it; a
        // length equal to the limit passes.
        if (p.mText.size() > options.mMaxLineLength)
        {
            result.mTooLong = true;
            return result;
        }
        if (!joining)
        {
            number = p.mNumber;
            offset = p.mOffset;
        }
        std::string part = p.mText;
        // The comment goes before the continuation test: "a#b\" ends as "a" and joins nothing,
        // while "a\#b" is cut to "a\" and goes on.
        if (options.mComment && part.find(options.mComment) != std::string::npos)
            part.resize(part.find(options.mComment));
        const bool goesOn = options.mContinuation && !part.empty() && part.back() == options.mContinuation;
        if (goesOn) part.pop_back();
        if (goesOn || joining)
        {
            // The joined text is held to the same limit, without its marks. At limit 4, "abc\"
            // passes alone, but a following "de" makes 5 and faults.
            if (joined.size() + part.size() > options.mMaxLineLength)
            {
                result.mTooLong = true;
                return result;
            }
            joined += part;
            joining = true;
            if (goesOn) continue;
            part = joined;
        }
        joining = false;
        joined.clear();
        // Blankness is judged on the whole joined line, so a blank piece within a continuation is
        // kept.
        if (!(options.mSkipBlankLines && Blank(part))) result.mLines.push_back({number, offset, part});
    }
    // A continuation on the last line has nothing to join, so what was gathered becomes a line
    // itself.
    if (joining && !(options.mSkipBlankLines && Blank(joined))) result.mLines.push_back({number, offset, joined});
    return result;
}

void CheckTokens(const std::string& line)
{
    OzmLineTokens tokens(line);
    std::string_view token;
    size_t count = 0;
    while (tokens.Next(token))
    {
        OZM_FUZZ_CHECK(!token.empty() && token.data() >= line.data() &&
                           token.data() + token.size() <= line.data() + line.size(),
                       "a token outside its line");
        OZM_FUZZ_CHECK(token.find_first_of(" \t") == std::string_view::npos, "a token holding a blank");
        double real = 0;
        OzmInt64 whole = 0;
        // Within 2^52 either side of zero a double holds every integer exactly, so the two
        // conversions can be compared with ==.
        if (OzmTokenToInteger(token, -(OzmInt64(1) << 52), OzmInt64(1) << 52, whole))
            OZM_FUZZ_CHECK(OzmTokenToReal(token, real) && real == double(whole), "an integer that is no real");
        ++count;
    }
    OZM_FUZZ_CHECK(count <= line.size(), "more tokens than bytes");
    std::string back;
    OzmLineTokens fields(line);
    std::string_view field;
    bool first = true;
    while (fields.NextField('/', field))
    {
        // A flag is needed because back may still be empty after a first empty field: "/a" would
        // otherwise lose its separator.
        if (!first) back += '/';
        back.append(field.data(), field.size());
        first = false;
    }
    OZM_FUZZ_CHECK(back == line, "fields do not join back into the line");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OzmFuzzInput in(data, size);
    const uint8_t flags = in.TakeByte();
    // Blocks of 4 to 35 bytes make lines and their breaks fall across block edges often.
    const size_t block = 4 + in.TakeByte() % 32;
    const std::string text = in.TakeRest();
    // Indexed by bits 3-5, with the default limit first. Flags 0x29 turn comments on and pick
    // entry 5, a limit of 4.
    static const OzmUInt64 kLimits[] = {OzmReadLimits().mMaxLineLength, 0, 1, 2, 3, 4, 8, 16};

    OzmLineOptions options;
    options.mComment = flags & 1 ? '#' : 0;
    options.mContinuation = flags & 2 ? '\\' : 0;
    options.mSkipBlankLines = (flags & 4) != 0;
    options.mMaxLineLength = kLimits[(flags >> 3) & 7];
    options.mBlockSize = block;

    OzmLineReader memory(options);
    memory.Open(text.data(), text.size());
    const Result fromMemory = Read(memory);

    OzmMemoryFileReader file;
    OZM_FUZZ_CHECK(file.Open(text.data(), text.size()), "memory file");
    OzmLineReader blocks(options);
    blocks.Open(file);
    const Result fromBlocks = Read(blocks);

    const Result model = Model(text, options);
    OZM_FUZZ_CHECK(fromMemory.mLines == model.mLines && fromMemory.mTooLong == model.mTooLong,
                   "memory disagrees with the model");
    OZM_FUZZ_CHECK(fromBlocks.mLines == model.mLines && fromBlocks.mTooLong == model.mTooLong,
                   "blocks disagree with the model");
    // The model's lines equal both readers' by now, so checking the tokens of one set is enough.
    for (const Line& line : model.mLines) CheckTokens(line.mText);
    return 0;
}
