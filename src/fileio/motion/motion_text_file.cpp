/*
 * Reads a text file through a cursor on the current line, or writes text straight to a file,
 * depending on the mode given to Open. NextLine moves to the next line with content and sets the
 * cursor on it; the reading methods take values from there and pass over the separators that
 * follow. A read within a line that fails leaves the cursor in place, so another kind can be
 * tried. The line is only a view of the line reader's text, so it is emptied whenever the reader
 * goes or the end is reached.
 */
#include "fileio/motion/motion_text_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/number_text.h"

namespace {
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether text begins with word, in any case.
bool StartsWithNoCase(std::string_view text, const char* word)
{
    const size_t length = std::strlen(word);
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(text[i]) != Lower(word[i])) return false;
    return true;
}

bool EqualsNoCase(std::string_view text, const char* word)
{
    return text.size() == std::strlen(word) && StartsWithNoCase(text, word);
}

constexpr size_t kMessageRoom = 1024;
}  // namespace

OzmMotionTextFile::OzmMotionTextFile(const char* formatName, const char* separators, const char* comments,
                                     bool exactInfinity)
    : mExactInfinity(exactInfinity), mSeparators(separators ? separators : ""), mTokenEnds(mSeparators),
      mComments(comments ? comments : ""), mFormatName(formatName ? formatName : "")
{
    // The tables answer per byte whether it is in a set. Token ends keep the first separators for
    // good; SetSeparators changes only what is skipped between values.
    FillTable(mSeparatorTable, mSeparators);
    FillTable(mTokenEndTable, mTokenEnds);
    FillTable(mCommentTable, mComments);
}

void OzmMotionTextFile::FillTable(bool* table, const char* set)
{
    std::memset(table, 0, 256 * sizeof(bool));
    // The cast keeps bytes above 127 from becoming negative indices where char is signed.
    for (const char* c = set; *c; ++c) table[static_cast<unsigned char>(*c)] = true;
}

OzmMotionTextFile::~OzmMotionTextFile()
{
    // A written file that was not committed is dropped here.
    Close();
}

void OzmMotionTextFile::MakeEmptyLine()
{
    mLine = std::string_view();
    mCursor = 0;
}

bool OzmMotionTextFile::Open(const char* path, const char* mode)
{
    // Close also clears mWriting, so the mode is set after it. A null mode means reading.
    Close();
    mLineNumber = 0;
    mFaulted = false;
    mWriting = mode && mode[0] == 'w';
    // Binary either way: lines end in LF on every platform.
    if (!path || !(mWriting ? mFile.OpenReplacing(path, 3, true) : mFile.Open(path, 1, true)))
    {
        mEnd = true;
        return false;
    }
    mEnd = false;
    if (mWriting)
    {
        // Nothing to read: the file stands at its end from the start.
        mEnd = true;
        return true;
    }
    // The result is ignored on purpose: an empty file still opens, and the caller's first read
    // then fails.
    Rewind();
    return true;
}

bool OzmMotionTextFile::Close()
{
    const bool wasOpen = mFile.IsOpen();
    bool closed = false;
    // The reader works on the file, so it goes first. Closing twice is harmless, but the second
    // call returns false.
    delete mReader;
    mReader = nullptr;
    if (wasOpen) closed = mFile.Close();
    mEnd = true;
    mWriting = false;
    mLineNumber = 0;
    MakeEmptyLine();
    return wasOpen && closed;
}

bool OzmMotionTextFile::Commit()
{
    if (!mWriting) return Close();
    // Must be set before Close, which otherwise discards what was written.
    mFile.SetCommitOnClose(true);
    return Close();
}

bool OzmMotionTextFile::Rewind()
{
    if (!mFile.IsOpen() || mWriting || mFile.Seek(0, SEEK_SET) != 0) return false;
    if (!mReader)
    {
        // The line limit is taken when the reader is made, on the first Rewind after Open; later
        // rewinds reuse that reader and its limit.
        OzmLineOptions options;
        options.mMaxLineLength = mMaxLineLength;
        mReader = new OzmLineReader(options);
    }
    mReader->Open(mFile);
    mFaulted = false;
    mEnd = false;
    MakeEmptyLine();
    return NextLine();
}

bool OzmMotionTextFile::NextLine()
{
    std::string_view line;
    while (mReader && !mEnd && mReader->Next(line))
    {
        mLineNumber = int(mReader->LineNumber() > INT_MAX ? INT_MAX : mReader->LineNumber());
        size_t at = 0;
        while (at < line.size() && IsSeparator(line[at])) ++at;
        // Lines of separators alone and comment lines are passed over, yet still count in the line
        // number. A comment starts at the first character that is no separator.
        if (at == line.size() || IsComment(line[at])) continue;
        mLine = line;
        mCursor = at;
        return true;
    }
    // The end of the file and a reading fault both return false; mFaulted keeps them apart for
    // TellPlace.
    if (mReader && !mReader->Ok())
    {
        mFaulted = true;
        ReportError("%s\n", OzmLineReader::FaultText(mReader->GetFault()));
    }
    mEnd = true;
    MakeEmptyLine();
    return false;
}

void OzmMotionTextFile::TellPlace(OzmReadStop& stop) const
{
    // A copy, so the text stays valid while stop is changed. A reading fault replaces the caller's
    // reason, being the cause of it.
    OzmString why = stop.mWhy;
    if (mFaulted && mReader) why = OzmLineReader::FaultText(mReader->GetFault());
    stop.AtLine(mLineNumber, why.Buffer());
    // Before the first line there is no line to name, only the reason.
    if (mLineNumber <= 0) stop.Because(why.Buffer());
}

size_t OzmMotionTextFile::SkipSeparators(size_t position) const
{
    while (position < mLine.size() && IsSeparator(mLine[position])) ++position;
    // Never beyond the line's size: substr throws for a start past the end, and the other methods
    // pass the cursor to it.
    return position < mLine.size() ? position : mLine.size();
}

const char* OzmMotionTextFile::SetSeparators(const char* separators)
{
    // Only the pointer is kept, so the string must outlive its use. The previous one is returned
    // for the caller to put back.
    const char* previous = mSeparators;
    mSeparators = separators ? separators : "";
    FillTable(mSeparatorTable, mSeparators);
    return previous;
}

bool OzmMotionTextFile::ReadWord(char* buffer, int maxLength)
{
    if (mCursor >= mLine.size() || !buffer || maxLength < 0) return false;
    // The buffer needs maxLength + 1 bytes. A longer word is cut and the next read goes on inside
    // it: through ReadToken, 1500 characters come as 1023 and then 477. A cursor on a token end
    // gives an empty word, which still counts as success.
    size_t end = mCursor;
    while (end < mLine.size() && end - mCursor < size_t(maxLength) && !IsTokenEnd(mLine[end])) ++end;
    std::memcpy(buffer, mLine.data() + mCursor, end - mCursor);
    buffer[end - mCursor] = '\0';
    mCursor = SkipSeparators(end);
    return true;
}

bool OzmMotionTextFile::ReadToken(OzmString& token)
{
    char buffer[1024];
    if (!ReadWord(buffer, 1023)) return false;
    token = buffer;
    return true;
}

bool OzmMotionTextFile::PeekChar(char& c) const
{
    if (mCursor >= mLine.size()) return false;
    c = mLine[mCursor];
    return true;
}

bool OzmMotionTextFile::ReadChar(char& c)
{
    if (!PeekChar(c)) return false;
    ++mCursor;
    return true;
}

bool OzmMotionTextFile::ReadInt(int& value)
{
    if (mCursor >= mLine.size()) return false;
    const char* begin = mLine.data() + mCursor;
    OzmDecimal number;
    const char* after = OzmNumberReadDecimal(begin, mLine.data() + mLine.size(), number);
    if (!after) return false;
    // Values out of range are clamped, not refused: 3000000000 reads as 2147483647.
    value = int(OzmNumberClamp(number, INT_MIN, INT_MAX));
    mCursor = SkipSeparators(size_t(after - mLine.data()));
    return true;
}

bool OzmMotionTextFile::ReadDouble(double& value, double scale)
{
    if (mCursor >= mLine.size()) return false;
    const std::string_view rest = mLine.substr(mCursor);
    // Infinity is recognised here only as the whole rest of the line, and in lower case alone when
    // mExactInfinity is set. The scale is not applied to it.
    const bool minus = mExactInfinity ? rest == "-inf" : EqualsNoCase(rest, "-inf");
    const bool plus = mExactInfinity ? rest == "inf" : EqualsNoCase(rest, "inf");
    if (minus || plus)
    {
        value = minus ? -HUGE_VAL : HUGE_VAL;
        mCursor = mLine.size();
        return true;
    }
    double number = 0.0;
    const char* after = OzmNumberReadReal(rest.data(), rest.data() + rest.size(), number);
    if (!after) return false;
    value = number * scale;
    mCursor = SkipSeparators(size_t(after - mLine.data()));
    return true;
}

int OzmMotionTextFile::ReadDoubles(double* values, int count)
{
    const char* line = mLine.data();
    const char* end = line + mLine.size();
    if (count <= 0 || mCursor >= mLine.size()) return 0;
    // The first number stands at the cursor, separators or not; those
    // after each number are passed over. An infinity spelled "inf" reads
    // as the number reader reads it.
    double first = 0.0;
    const char* after = OzmNumberReadReal(line + mCursor, end, first);
    if (!after) return 0;
    values[0] = first;
    while (after != end && IsSeparator(*after)) ++after;
    OzmNumberListRules rules;
    rules.mSeparators = mSeparatorTable;
    rules.mSeparated = false;
    // The list continues after the first value, hence values + 1 and count - 1. The cursor moves
    // to where the list stopped, and the result is how many values were read, possibly fewer than
    // asked.
    const OzmNumberList list = OzmNumberReadReals(after, end, values + 1, count - 1, rules);
    mCursor = size_t(list.mAt - line);
    return 1 + list.mCount;
}

bool OzmMotionTextFile::ReadDoublePair(double* values, double scale)
{
    // A local position, so the cursor moves only once both values are read; values[0] may be
    // overwritten even on failure. Infinity is matched as a prefix here, since another value can
    // follow it.
    size_t position = mCursor;
    for (int i = 0; i < 2; ++i)
    {
        if (i == 1) position = SkipSeparators(position);
        const std::string_view rest = mLine.substr(position);
        if (StartsWithNoCase(rest, "-inf"))
        {
            values[i] = -HUGE_VAL;
            position += 4;
        }
        else if (StartsWithNoCase(rest, "inf"))
        {
            values[i] = HUGE_VAL;
            position += 3;
        }
        else
        {
            double number = 0.0;
            const char* after =
                rest.empty() ? nullptr : OzmNumberReadReal(rest.data(), rest.data() + rest.size(), number);
            if (!after) return false;
            values[i] = number * scale;
            position = size_t(after - mLine.data());
        }
    }
    mCursor = SkipSeparators(position);
    return true;
}

bool OzmMotionTextFile::ReadVector3(double* values, double scale)
{
    const char* end = mLine.data() + mLine.size();
    const char* at = mLine.data() + mCursor;
    double read[3];
    for (double& value : read)
    {
        // The reals skip white space before them, and nothing else.
        at = at < end ? OzmNumberReadReal(at, end, value) : nullptr;
        if (!at) return false;
    }
    // Stored only now, so a failure leaves the caller's values untouched.
    for (int i = 0; i < 3; ++i) values[i] = read[i] * scale;
    mCursor = SkipSeparators(size_t(at - mLine.data()));
    return true;
}

int OzmMotionTextFile::PeekKeyword(const OzmMotionKeyword* table) const
{
    if (!table) return -1;
    const std::string_view rest = mLine.substr(mCursor);
    // The first entry that begins the text wins, with no check for a word's end: "Rot" listed
    // before "Rotation" would take both. Longer keywords must come first; a null or empty keyword
    // ends the table.
    for (int i = 0; table[i].mKeyword && table[i].mKeyword[0]; ++i)
        if (StartsWithNoCase(rest, table[i].mKeyword)) return i;
    return -1;
}

int OzmMotionTextFile::ReadKeyword(OzmMotionKeyword* table)
{
    const int index = PeekKeyword(table);
    if (index < 0) return -1;
    mCursor = SkipSeparators(mCursor + std::strlen(table[index].mKeyword));
    // The count lives in the caller's table and grows until ResetKeywordCounts clears it.
    ++table[index].mCount;
    return index;
}

void OzmMotionTextFile::ResetKeywordCounts(OzmMotionKeyword* table)
{
    if (!table) return;
    for (int i = 0; table[i].mKeyword && table[i].mKeyword[0]; ++i) table[i].mCount = 0;
}

void OzmMotionTextFile::Report(bool error, const char* format, va_list args)
{
    char message[kMessageRoom];
    const int length = std::vsnprintf(message, sizeof(message), format, args);
    // vsnprintf returns the length the full text would have, so it is capped at what the buffer
    // holds before trailing line breaks are cut.
    size_t end = length < 0 ? 0 : std::min(size_t(length), sizeof(message) - 1);
    while (end > 0 && (message[end - 1] == '\n' || message[end - 1] == '\r')) --end;
    message[end] = '\0';
    // As notices, errors and warnings are no longer told apart. The callers have checked that
    // mReport is not null.
    if (mAsNotices)
        mReport->NoticeAtLine(mLineNumber, message);
    else if (error)
        mReport->ErrorAtLine(mLineNumber, message);
    else
        mReport->WarningAtLine(mLineNumber, message);
}

void OzmMotionTextFile::ReportError(const char* format, ...)
{
    if (!mReport) return;
    va_list args;
    va_start(args, format);
    Report(true, format, args);
    va_end(args);
}

void OzmMotionTextFile::ReportWarning(const char* format, ...)
{
    if (!mReport) return;
    va_list args;
    va_start(args, format);
    Report(false, format, args);
    va_end(args);
}

bool OzmMotionTextFile::WriteText(const char* text, size_t length)
{
    if (!mWriting || !mFile.IsOpen()) return false;
    // An empty text succeeds without a write; a partial write counts as failure.
    return length == 0 || mFile.Write(text, length) == length;
}

int OzmMotionTextFile::Print(int indent, const char* format, ...)
{
    if (!mWriting || !mFile.IsOpen()) return -1;
    for (int i = 0; i < indent; ++i)
        if (mFile.Write("  ", 2) != 2) return -1;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a text too long for the small buffer needs this second
    // list.
    va_copy(copy, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    int written = length;
    if (length < 0)
        written = -1;
    else if (size_t(length) < sizeof(small))
    {
        if (mFile.Write(small, size_t(length)) != size_t(length)) written = -1;
    }
    else
    {
        // From 512 characters on, the text and its terminator no longer fit, so it is formatted
        // again at its exact size. The result counts the text without the indent.
        char* text = new char[size_t(length) + 1];
        std::vsnprintf(text, size_t(length) + 1, format, copy);
        if (mFile.Write(text, size_t(length)) != size_t(length)) written = -1;
        delete[] text;
    }
    va_end(copy);
    return written;
}
