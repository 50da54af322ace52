#pragma once
// OzmMotionTextFile: the line-oriented text file of the text motion formats
// (ASF, AMC, BVH, HTR, TRC, AOA). Readers walk a file line by line and take
// tokens, keywords and numbers from the current line; writers print
// indented lines through the same object. Each format derives its own file
// and gives the base its name, separators and comment characters.
//
// A content line is one whose first non-separator byte is not a comment
// character; lines of separators only are passed over like comments. A
// comment character later in a line is ordinary text. Every read at the
// cursor leaves it on the next token (separators skipped) or at the end of
// the line, and never moves to another line by itself; a failed read leaves
// the cursor where it was.
//
// Numbers are read without the locale, as "%d" and "%lf" would read them.
// A line longer than the line limit ends the file with a fault (Faulted),
// so a parser can tell a cut file from a finished one.

#include <cstdarg>
#include <cstddef>
#include <string_view>

#include "base/disk_file.h"
#include "base/ozm_string.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"

class OzmIOSettings;

// One entry of a keyword table; a table ends with an entry whose keyword is
// "". Parsers keep their tables as local copies, so the counts are theirs.
struct OzmMotionKeyword
{
    const char* mKeyword;
    int mCount;
};

class OzmMotionTextFile
{
public:
    // The texts are the format's static literals: they are not copied.
    OzmMotionTextFile(const char* formatName, const char* separators, const char* comments, bool exactInfinity);
    virtual ~OzmMotionTextFile();
    OzmMotionTextFile(const OzmMotionTextFile&) = delete;
    OzmMotionTextFile& operator=(const OzmMotionTextFile&) = delete;

    // mode "r" reads (the cursor then stands on the first content line),
    // "w" writes: to a new file beside path, which takes path's place at
    // Commit (OzmDiskFile::OpenReplacing). False when the file cannot be
    // opened.
    bool Open(const char* path, const char* mode);
    // False when no file was open or closing it failed. A file being
    // written is dropped: path keeps what it held.
    bool Close();
    // Closes a file being written and puts it in its path's place; false,
    // with the path as it was, when that or a write before failed.
    bool Commit();
    // Why opening, writing or committing a written file failed: its path
    // and the system's reason (OzmDiskFile::DescribeFailure), or the
    // reason alone.
    OzmString DescribeFailure() const { return mFile.DescribeFailure(); }
    OzmString GetFailureReason() const { return mFile.GetFailureReason(); }
    // Starts again at the first content line; false at once when the file
    // holds none or cannot seek.
    bool Rewind();
    // The next content line; false at the end of the file (or a fault).
    bool NextLine();

    // ---- Reading at the cursor -------------------------------------------

    // Up to maxLength bytes of the token at the cursor into buffer (which
    // holds maxLength + 1); a longer token is split, its rest stays.
    bool ReadWord(char* buffer, int maxLength);
    // ReadWord of up to 1023 bytes.
    bool ReadToken(OzmString& token);
    bool PeekChar(char& c) const;
    // Moves one byte on; separators are not skipped.
    bool ReadChar(char& c);
    bool ReadInt(int& value);
    // The rest of the line exactly "-inf" or "inf" is an infinity (never
    // scaled); otherwise one number times scale.
    bool ReadDouble(double& value, double scale = 1.0);
    // ReadDouble (unscaled) count times, stopping at the first that fails:
    // how many were read. One call per line of numbers.
    int ReadDoubles(double* values, int count);
    // Two values; "-inf" and "inf" in any case need no separator after them
    // and are not scaled.
    bool ReadDoublePair(double* values, double scale = 1.0);
    // Three numbers separated by white space only, times scale.
    bool ReadVector3(double* values, double scale = 1.0);
    // The first position at or after position that is no separator.
    size_t SkipSeparators(size_t position) const;
    // Moves the cursor over separators.
    void SkipAtCursor() { mCursor = SkipSeparators(mCursor); }
    // The previous set; the bytes that end a token stay as constructed.
    const char* SetSeparators(const char* separators);

    // ---- Keywords ----------------------------------------------------------

    // The first entry whose keyword, in any case, begins the text at the
    // cursor; -1 for none. Prefixes match: "ROOT" matches "ROOTS".
    int PeekKeyword(const OzmMotionKeyword* table) const;
    // PeekKeyword, then moves behind the keyword and counts it.
    int ReadKeyword(OzmMotionKeyword* table);
    static void ResetKeywordCounts(OzmMotionKeyword* table);

    // ---- Messages ------------------------------------------------------------

    // The formatted message (cut to 1023 bytes, its line end dropped) at
    // the current line to the report: a warning, or an error (the report
    // keeps the first); both notices where the report was set so. Nothing
    // without a report. The formats are the parsers' own literals.
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // What the messages become: warnings and errors of the report's
    // status, or notices only, for a reader whose status texts stay as
    // they are whatever the parser met.
    enum EMessages
    {
        eStatusMessages,
        eNotices
    };
    // Not owned; null (the default) keeps the messages back.
    void SetReport(OzmReadReport* report, EMessages as = eStatusMessages)
    {
        mReport = report;
        mAsNotices = as == eNotices;
    }

    // ---- Writing ---------------------------------------------------------------

    // Two blanks per indent level, then the formatted text (no line end
    // added: the formats carry their own "\n"). The length of the
    // formatted part, negative on an output error.
    int Print(int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The bytes as they are (a line built by the caller); false on an
    // output error or when not writing.
    bool WriteText(const char* text, size_t length);

    // ---- State -------------------------------------------------------------------

    bool AtEnd() const { return mEnd; }
    // The line was longer than the limit, or a read failed.
    bool Faulted() const { return mFaulted; }
    int GetLineNumber() const { return mLineNumber; }
    // The line the cursor is on, for the status of a failed read; a file
    // that faulted says why.
    void TellPlace(OzmReadStop& stop) const;
    // The current line from the cursor on.
    std::string_view Rest() const { return mLine.substr(mCursor); }
    const char* GetFormatName() const { return mFormatName; }
    // The size of the open file in bytes (0 when none); parsers weigh
    // header counts against it before trusting them.
    long long GetFileSize() { return mFile.IsOpen() ? static_cast<long long>(mFile.GetSize()) : 0; }
    void SetIOSettings(OzmIOSettings* settings) { mSettings = settings; }
    OzmIOSettings* GetIOSettings() const { return mSettings; }
    // The longest line read; longer ones fault (tests lower it).
    void SetMaxLineLength(size_t length) { mMaxLineLength = length; }
    static constexpr size_t kDefaultMaxLineLength = size_t(4) << 20;

protected:
    bool IsSeparator(char c) const { return mSeparatorTable[static_cast<unsigned char>(c)]; }
    bool IsTokenEnd(char c) const { return mTokenEndTable[static_cast<unsigned char>(c)]; }
    bool IsComment(char c) const { return mCommentTable[static_cast<unsigned char>(c)]; }

private:
    void Report(bool error, const char* format, va_list args);
    static void FillTable(bool* table, const char* set);
    void MakeEmptyLine();

    OzmDiskFile mFile;
    OzmLineReader* mReader = nullptr;
    bool mWriting = false;
    std::string_view mLine;
    size_t mCursor = 0;
    int mLineNumber = 0;
    bool mExactInfinity;
    bool mEnd = true;
    bool mFaulted = false;
    const char* mSeparators;
    const char* mTokenEnds;
    const char* mComments;
    const char* mFormatName;
    // Membership of every byte in the three sets, looked up per byte read.
    bool mSeparatorTable[256];
    bool mTokenEndTable[256];
    bool mCommentTable[256];
    OzmReadReport* mReport = nullptr;
    bool mAsNotices = false;
    OzmIOSettings* mSettings = nullptr;
    size_t mMaxLineLength = kDefaultMaxLineLength;
};

// A file's messages go to report as notices while the scope lasts; the
// report is a reader's for one step, the file outlives it.
class OzmMotionNoticeScope
{
public:
    OzmMotionNoticeScope(OzmMotionTextFile& file, OzmReadReport& report) : mFile(file)
    {
        mFile.SetReport(&report, OzmMotionTextFile::eNotices);
    }
    ~OzmMotionNoticeScope() { mFile.SetReport(nullptr); }
    OzmMotionNoticeScope(const OzmMotionNoticeScope&) = delete;
    OzmMotionNoticeScope& operator=(const OzmMotionNoticeScope&) = delete;

private:
    OzmMotionTextFile& mFile;
};
