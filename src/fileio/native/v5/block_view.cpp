/*
 * Reads the records of a small binary block in place, without stepping the codec through it.
 * ParseCurrent takes the bytes the codec holds, Parse chooses the word size and byte order, and
 * ParseRecords tests headers and value lists while filling the caller's array. The later reads, of
 * a first value or through the cursor, lean on those tests and make few of their own, so they need
 * records from a parse that returned true. Names, lists and nested blocks are pointers into the
 * block's bytes, which must outlive the records.
 */
#include "fileio/native/v5/block_view.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_value_decode.h"
#include "fileio/native/codec/ozm_io_value_sizes.h"
#include "fileio/read/byte_cursor.h"
#include "fileio/read/read_limits.h"

OzmBlockView5::OzmBlockView5(OzmIO& io) : mWidth(io.FieldWidthForRecords()), mBigEndian(io.IsBigEndian()) {}

namespace {
template <class Word, bool BigEndian>
bool ParseRecords(const unsigned char* bytes, OzmUInt64 size, OzmInt64 position, OzmRecordView5* records, int capacity,
                  int& count)
{
    count = 0;
    // The loader's checks, record by record: each ends after its header,
    // name and list and before the null record that closes the block.
    constexpr OzmUInt64 kWidth = sizeof(Word);
    // Three words (end, value count, list length) and the name's length byte: 13 bytes with 4-byte
    // words, 25 with 8-byte ones.
    constexpr OzmUInt64 kHeaderSize = 3 * kWidth + 1;
    if (!bytes || position <= 0 || size < kHeaderSize) return false;
    const OzmUInt64 start = OzmUInt64(position);
    // The highest offset at which a whole header still fits; the size test above keeps the
    // subtraction from wrapping. A block of 40 bytes at 100 with 4-byte words gives 127.
    const OzmUInt64 last = start + size - kHeaderSize;
    OzmUInt64 at = start;
    for (;;)
    {
        if (at > last) return false;
        const unsigned char* header = bytes + (at - start);
        const OzmUInt64 end = OzmLoad<Word>(header, BigEndian);
        if (end == 0) return true;
        const OzmUInt64 values = OzmLoad<Word>(header + kWidth, BigEndian);
        const OzmUInt64 length = OzmLoad<Word>(header + 2 * kWidth, BigEndian);
        const unsigned nameLength = header[3 * kWidth];
        // With a length near the top of the 64-bit range a plain sum could wrap to a small number
        // and pass the next test.
        const OzmUInt64 body = OzmReadAddSaturated(kHeaderSize + nameLength, length);
        // An end beyond the current offset makes the loop advance, and one no later than last
        // leaves room for the closing null header.
        if (end <= at || end > last || end - at < body) return false;
        if (kWidth == 8 && OzmInt64(length) < 0) return false;
        // A value is counted as at least two bytes, so 3 values need a list of 6 or more; this
        // bounds the loop below before it starts.
        if (values > length / 2 || values > OzmUInt64(INT_MAX)) return false;
        if (count == capacity) return false;
        OzmRecordView5& record = records[count++];
        record.mName = reinterpret_cast<const char*>(header + kHeaderSize);
        record.mNameLength = nameLength;
        const unsigned char* list = header + kHeaderSize + nameLength;
        // Without values the list is null and its length 0, whatever the header says; the nested
        // offset below still skips the header's length.
        record.mList = values > 0 ? list : nullptr;
        record.mLength = values > 0 ? length : 0;
        record.mCount = values;
        // Numbers and strings only, filling the list exactly; arrays and
        // lists the loader reads some other way go through it.
        OzmUInt64 used = 0;
        for (OzmUInt64 v = 0; v < values; ++v)
        {
            if (used >= length) return false;
            const unsigned char code = list[used];
            OzmUInt64 taken = kOzmIOFixedValueSize.mOf[code];
            if (taken == 0)
            {
                // These two carry a 4-byte length after the code, so 5 bytes must be there before
                // it is loaded. A stored length of 3 makes the value 8 bytes.
                if ((code != 'S' && code != 'R') || length - used < 5) return false;
                taken = 5 + OzmUInt64(OzmLoad<uint32_t>(list + used + 1, BigEndian));
            }
            if (taken > length - used) return false;
            used += taken;
        }
        if (values > 0 && used != length) return false;
        // Cannot exceed end, as body was tested against it. At 100 with 4-byte words, a 5-byte
        // name, an 8-byte list and end 160 this is 126, which leaves a nested block of 34 bytes.
        const OzmUInt64 nested = at + kHeaderSize + nameLength + length;
        if (nested < end)
        {
            record.mNested = bytes + (nested - start);
            record.mNestedSize = end - nested;
            record.mNestedPosition = OzmInt64(nested);
        }
        else
        {
            record.mNested = nullptr;
            record.mNestedSize = 0;
            record.mNestedPosition = 0;
        }
        at = end;
    }
}
}  // namespace

bool OzmBlockView5::Parse(const unsigned char* bytes, OzmUInt64 size, OzmInt64 position, OzmRecordView5* records,
                          int capacity, int& count) const
{
    if (mWidth == 8)
        return mBigEndian ? ParseRecords<uint64_t, true>(bytes, size, position, records, capacity, count)
                          : ParseRecords<uint64_t, false>(bytes, size, position, records, capacity, count);
    return mBigEndian ? ParseRecords<uint32_t, true>(bytes, size, position, records, capacity, count)
                      : ParseRecords<uint32_t, false>(bytes, size, position, records, capacity, count);
}

bool OzmBlockView5::ParseCurrent(OzmIO& io, OzmRecordView5* records, int capacity, int& count) const
{
    size_t size = 0;
    OzmInt64 position = 0;
    const unsigned char* bytes = io.PeekNestedBlock(size, position);
    count = 0;
    return bytes && Parse(bytes, size, position, records, capacity, count);
}

int OzmBlockView5::MatchOther(const OzmRecordView5& record, const Name* names, int count)
{
    const unsigned length = record.mNameLength;
    const char* text = record.mName;
    // Not one of them byte for byte: a read by name would still take it
    // for one that differs in case only, or cut at a zero byte.
    if (std::memchr(text, 0, length)) return -2;
    for (int i = 0; i < count; ++i)
    {
        if (names[i].mLength != length) continue;
        bool folded = true;
        for (unsigned c = 0; c < length && folded; ++c)
        {
            unsigned char a = static_cast<unsigned char>(names[i].mText[c]), b = static_cast<unsigned char>(text[c]);
            if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
            if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
            folded = a == b;
        }
        if (folded) return -2;
    }
    return -1;
}

double OzmBlockView5::FirstDouble(const OzmRecordView5& record) const
{
    return record.mCount == 0 ? 0.0 : OzmIODecodeDouble(char(record.mList[0]), record.mList + 1, mBigEndian);
}

// The text points into the block and no closing zero can be counted on, so length must go with it.
// On false both outputs keep the empty result.
bool OzmBlockView5::FirstString(const OzmRecordView5& record, const char*& text, OzmUInt64& length) const
{
    text = "";
    length = 0;
    if (record.mCount == 0 || record.mList[0] != 'S') return true;
    const OzmUInt64 stored = OzmLoad<uint32_t>(record.mList + 1, mBigEndian);
    const char* at = reinterpret_cast<const char*>(record.mList + 5);
    if (std::memchr(at, 0, size_t(stored))) return false;
    text = at;
    length = stored;
    return true;
}

// Keeps references to record and text, so both must outlive the cursor; of the view only the byte
// order is kept.
OzmValueCursor5::OzmValueCursor5(const OzmBlockView5& view, const OzmRecordView5& record, bool convertTime,
                                 std::string& text)
    : mRecord(record), mBigEndian(view.IsBigEndian()), mConvertTime(convertTime), mText(text)
{}

const unsigned char* OzmValueCursor5::Take(OzmUInt64 width, unsigned char& code)
{
    code = 0;
    if (mCursor >= mRecord.mCount) return nullptr;
    // The view took only lists whose values fill them exactly.
    const unsigned char* list = mRecord.mList;
    code = list[mAt];
    OzmUInt64 size = kOzmIOFixedValueSize.mOf[code];
    if (size == 0) size = 5 + OzmUInt64(OzmLoad<uint32_t>(list + mAt + 1, mBigEndian));
    const OzmUInt64 payload = mAt + 1;
    ++mCursor;
    mAt += size;
    // The width is measured against the rest of the list, not this value's payload. The cursor has
    // moved on by now, so a null result here still uses up the value.
    return mRecord.mLength - payload < width ? nullptr : list + payload;
}

int OzmValueCursor5::ReadValueInt()
{
    unsigned char code;
    const unsigned char* payload = Take(4, code);
    return payload ? OzmLoad<int>(payload, mBigEndian) : 0;
}

const unsigned char* OzmValueCursor5::TakeReal(unsigned char& code)
{
    // The width depends on the code, so the code is read ahead of Take. At the end of the list it
    // is left alone, which is why the callers start it at 0.
    if (mCursor >= mRecord.mCount) return nullptr;
    code = mRecord.mList[mAt];
    unsigned char taken;
    return Take(code == 'D' ? 8 : 4, taken);
}

float OzmValueCursor5::ReadValueFloat()
{
    unsigned char code = 0;
    const unsigned char* payload = TakeReal(code);
    return payload ? OzmIODecodeFloat(char(code), payload, mBigEndian) : 0.0f;
}

double OzmValueCursor5::ReadValueDouble()
{
    unsigned char code = 0;
    const unsigned char* payload = TakeReal(code);
    return payload ? OzmIODecodeDouble(char(code), payload, mBigEndian) : 0.0;
}

void OzmValueCursor5::ReadValueDoubles(double* values, int count)
{
    if (!values) return;
    for (int i = 0; i < count; ++i) values[i] = ReadValueDouble();
}

const char* OzmValueCursor5::ReadValueString()
{
    unsigned char code;
    const unsigned char* payload = Take(4, code);
    if (!payload || code != 'S') return "";
    const OzmIOStoredString pieces = OzmIOSplitStoredString(reinterpret_cast<const char*>(payload + 4),
                                                            size_t(OzmLoad<uint32_t>(payload, mBigEndian)));
    mText.assign(pieces.mFirst, pieces.mFirstLength);
    if (pieces.mSecond)
    {
        mText.append("::", 2);
        mText.append(pieces.mSecond, pieces.mSecondLength);
    }
    return mText.c_str();
}

OzmTime OzmValueCursor5::ReadValueTime()
{
    // Ticks are loaded as an integer, because a double holds integers exactly only up to 2^53; a
    // value of another type is taken as seconds.
    if (mCursor < mRecord.mCount && mRecord.mList[mAt] == 'L')
    {
        unsigned char code;
        const unsigned char* payload = Take(8, code);
        OzmInt64 ticks = payload ? OzmLoad<OzmInt64>(payload, mBigEndian) : 0;
        if (mConvertTime) ticks = OzmTime::FromLegacyTicks(ticks);
        return OzmTime(ticks);
    }
    OzmTime time;
    time.SetSecondDouble(ReadValueDouble());
    return time;
}
