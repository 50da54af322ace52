#pragma once
// The group pairs of a DXF text held in memory: a code line (an integer)
// and a value line, each read whole whatever its length. A value keeps its
// inner and leading blanks; its line end and trailing blanks go. The reader
// can step back one pair and jump to the start of a pair seen before (block
// definitions are read where an INSERT names them).

#include <cstddef>
#include <string_view>
#include <vector>

#include "fileio/read/line_reader.h"

class OzmDxfPairs
{
public:
    OzmDxfPairs();
    // The text must outlive the reader.
    void Open(const char* data, size_t size);

    // The next pair: false when the text ends before a whole pair. A code
    // line holding no number keeps the code before it.
    bool Next(int& code, std::string_view& value);
    // The next Next gives the pair Next gave last once more.
    void Back() { mBack = true; }
    // The offset of the pair Next gave last, for Seek.
    size_t PairStart() const { return mPairStart; }
    void Seek(size_t offset);
    // Pairs read so far (a guard against endless re-reading).
    OzmUInt64 Count() const { return mCount; }
    // Where reading got to: the start of the pair Next gave last, or the
    // end of the text once Next found no whole pair; and the line there.
    size_t Reached() const { return mReached; }
    bool AtEnd() const { return mReached >= mSize; }
    OzmInt64 ReachedLine() const { return LineAt(mReached); }
    // The line an offset into the text lies on. The first call counts the
    // whole text once, keeping a mark every few kilobytes; later calls
    // count from the mark before offset.
    OzmInt64 LineAt(size_t offset) const;

private:
    OzmLineReader mLines;
    const char* mData = nullptr;
    size_t mSize = 0;
    size_t mBase = 0;  // the offset mLines started at
    size_t mPairStart = 0;
    int mCode = 0;
    std::string_view mValue;
    bool mBack = false;
    OzmUInt64 mCount = 0;
    size_t mReached = 0;
    // The line at every kLineMarkStep-th byte, made by the first LineAt.
    static constexpr size_t kLineMarkStep = 4096;
    mutable std::vector<OzmInt64> mLineMarks;
};

// A value as a number: the whole value (blanks around it allowed) must be
// the number.
bool OzmDxfReal(std::string_view value, double& number);
// An integer value saturated to int ("%d" of a value too large).
bool OzmDxfInteger(std::string_view value, int& number);
