// OzmIO: reading fields, values and arrays from the loaded blocks. A text
// file's values are tokens, converted here as the reads ask.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/alloc.h"
#include "base/base64.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_ascii.h"
#include "fileio/native/codec/ozm_io_compressor.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/codec/ozm_io_impl.h"
#include "fileio/native/codec/ozm_io_value_decode.h"
#include "fileio/read/read_limits.h"

namespace {
// Most reads below begin here: the current block knows the current record of its current field,
// and that record's cursor picks the next value. The result is null when there is no block or the
// block has no current record, and callers take that as nothing to read.
OzmIOFieldOccurrence* CurrentOccurrence(OzmIOImpl& impl)
{
    OzmIOFieldBlock* block = impl.CurrentBlock();
    return block ? block->GetCurrentOccurrence() : nullptr;
}

// The scratch area of occurrence, the current block's, which then frees
// it when emptied; Adopted gives it block instead.
void* ScratchOf(OzmIOImpl& impl, OzmIOFieldOccurrence* occurrence, size_t size)
{
    impl.CurrentBlock()->NoteHeld();
    return occurrence->Scratch(size);
}

// Takes over memory that is already filled, such as an array inflated ahead of time, so ReadArray
// need not copy it into a scratch area.
void* Adopted(OzmIOImpl& impl, OzmIOFieldOccurrence* occurrence, void* block, size_t size)
{
    impl.CurrentBlock()->NoteHeld();
    return occurrence->Adopt(block, size);
}

// The payload of the value at the cursor of occurrence, advancing past it:
// null at the end of the values, or when fewer than width bytes of the
// list remain.
const unsigned char* TakeValueOf(OzmIOFieldOccurrence* occurrence, OzmUInt64 offset, OzmUInt64 width)
{
    // The cursor moves before the bounds check, so a value cut short is still consumed and a loop
    // over the values goes forward. Testing offset against the length first keeps the unsigned
    // subtraction from wrapping.
    ++occurrence->mCursor;
    if (offset > occurrence->mLength || occurrence->mLength - offset < width) return nullptr;
    return occurrence->mData + offset;
}

// Compares no type code: the caller picks the width and may ask for the code to judge it. The code
// is filled in whenever a value stands at the cursor, even if its payload turns out to be cut
// short and the result is null.
const unsigned char* TakeValue(OzmIOImpl& impl, OzmUInt64 width, char* code = nullptr)
{
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(impl);
    OzmUInt64 offset;
    char found;
    if (!occurrence || !occurrence->AtCursor(offset, found)) return nullptr;
    if (code) *code = found;
    return TakeValueOf(occurrence, offset, width);
}

// Text files: the token at the cursor, advancing past it; null at the end.
const char* TakeToken(OzmIOImpl& impl, bool* quoted = nullptr)
{
    OzmIOFieldBlock* block = impl.CurrentBlock();
    OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    if (!occurrence || occurrence->mCursor < 0 || occurrence->mCursor >= occurrence->mValueCount) return nullptr;
    return block->TokenText(*occurrence, occurrence->mCursor++, quoted);
}

// low and high bound the conversion, so a caller can narrow the result to its own type. A missing
// token reads as 0, the same as a missing value in a binary file.
OzmInt64 TokenSigned(OzmIOImpl& impl, OzmInt64 low, OzmInt64 high)
{
    const char* token = TakeToken(impl);
    return token ? OzmIOTokenToSigned(token, low, high) : 0;
}
}  // namespace

// --- Navigation ------------------------------------------------------------------

namespace {
// Makes entry's next unread record the one values are read from; false,
// with no current field, when entry is null or has none left.
bool BeginEntryRead(OzmIOFieldBlock& block, OzmIOFieldEntry* entry)
{
    // mCurrent equals the count once EndFieldRead has stepped past the last record, so that state
    // means the field is used up.
    if (!entry || entry->mCurrent >= entry->GetCount())
    {
        block.SetCurrentField(nullptr);
        return false;
    }
    block.SetCurrentField(entry);
    // Values are read from the start each time: beginning the same record twice without
    // EndFieldRead between reads it again.
    entry->At(entry->mCurrent).mCursor = 0;
    return true;
}
}  // namespace

// Records of one name are walked by pairs of BeginFieldRead and EndFieldRead. With three records
// of a name, three pairs visit them in order and a fourth BeginFieldRead returns false.
bool OzmIO::BeginFieldRead(const char* name)
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    return block && BeginEntryRead(*block, block->Find(name));
}

// Goes on with the field that is already current, without looking its name up. After EndFieldRead
// this gives the next record of the same name; before it, the same record from its first value.
bool OzmIO::BeginFieldReadAgain()
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    OzmIOFieldEntry* entry = block ? block->GetCurrentField() : nullptr;
    if (!entry) return false;
    if (entry->mCurrent >= entry->GetCount())
    {
        block->SetCurrentField(nullptr);
        return false;
    }
    entry->At(entry->mCurrent).mCursor = 0;
    return true;
}

bool OzmIO::BeginFieldReadAt(const char* name, int index)
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    if (!block) return false;
    OzmIOFieldEntry* entry = block->Find(name);
    if (!entry || index < 0 || index >= entry->GetCount())
    {
        block->SetCurrentField(nullptr);
        return false;
    }
    // The index becomes the field's reading position, so it also decides what follows: after index
    // 2, EndFieldRead moves to record 3 and a later BeginFieldRead of this name starts there.
    entry->mCurrent = index;
    block->SetCurrentField(entry);
    entry->At(index).mCursor = 0;
    return true;
}

// Steps to the field's next record but leaves the field current, which BeginFieldReadAgain depends
// on. At the last of two records mCurrent goes from 1 to 2, and further calls leave it at 2.
void OzmIO::EndFieldRead()
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    if (!block || !block->GetCurrentField()) return;
    OzmIOFieldEntry* entry = block->GetCurrentField();
    if (entry->mCurrent < entry->GetCount()) ++entry->mCurrent;
}

// Counts the field's records whether read or not, and moves nothing.
int OzmIO::GetFieldInstanceCount(const char* name)
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    OzmIOFieldEntry* entry = block ? block->Find(name) : nullptr;
    return entry ? entry->GetCount() : 0;
}

int OzmIO::GetFieldNameCount()
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    return block ? block->GetEntryCount() : 0;
}

const char* OzmIO::GetFieldName(int index)
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    return block && index >= 0 && index < block->GetEntryCount() ? block->GetEntry(index)->mName : "";
}

bool OzmIO::BeginFieldReadIndex(int index)
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    if (!block) return false;
    // An index out of range is passed on as a null entry, so it clears the current field just as
    // an unknown name does.
    return BeginEntryRead(*block, index >= 0 && index < block->GetEntryCount() ? block->GetEntry(index) : nullptr);
}

int OzmIO::GetValueCount()
{
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    return occurrence ? occurrence->mValueCount : 0;
}

int OzmIO::GetRemainingValueCount()
{
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    return occurrence ? occurrence->mValueCount - occurrence->mCursor : 0;
}

// Looks at the next value without consuming it. A binary file gives the stored type code, and 'S'
// when no value is left.
char OzmIO::GetNextValueType()
{
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    if (!mImpl->mBinary)
    {
        if (!occurrence || occurrence->mCursor < 0 || occurrence->mCursor >= occurrence->mValueCount) return 'S';
        bool quoted = false;
        const char* token = mImpl->CurrentBlock()->TokenText(*occurrence, occurrence->mCursor, &quoted);
        // Text tokens carry no type, so only arrays stand out: an unquoted *12 gives 'a', while a
        // quoted "*12" is a string and gives 'S', as numbers do too.
        return !quoted && token[0] == '*' ? 'a' : 'S';
    }
    OzmUInt64 offset;
    char code;
    if (!occurrence || !occurrence->AtCursor(offset, code)) return 'S';
    return code;
}

// Makes the current record's nested block the current one, so that field lookups and reads go to
// it until the matching EndBlockRead. False leaves the current block as it was, and EndBlockRead
// must then not be called, since it would leave the enclosing block instead.
bool OzmIO::BeginBlockRead()
{
    OzmIOImpl& impl = *mImpl;
    OzmIOFieldBlock* block = impl.CurrentBlock();
    if (!block) return false;
    OzmIOFieldOccurrence* occurrence = block->GetCurrentOccurrence();
    // A nested offset of 0 marks a record without a nested block; that is an ordinary answer, not
    // damage.
    if (!occurrence || occurrence->mNestedOffset == 0) return false;
    OzmIOFieldBlock* child = block->EnterChild();
    if (!child)
    {
        // The record claims a nested block that could not be entered, so this is reported, unlike
        // the plain false above.
        impl.ReportCorrupted();
        return false;
    }
    impl.mCurrentBlock = child;
    return true;
}

void OzmIO::EndBlockRead()
{
    OzmIOImpl& impl = *mImpl;
    OzmIOFieldBlock* block = impl.CurrentBlock();
    // The outermost block has no parent and is never left, so a surplus call does nothing.
    if (!block || !block->GetParent()) return;
    // The parent becomes current before the child is released, so mCurrentBlock does not point at
    // a released block.
    impl.mCurrentBlock = block->GetParent();
    impl.mCurrentBlock->ReleaseChild();
}

void OzmIO::ClearCurrentBlock()
{
    OzmIOFieldBlock* block = mImpl->CurrentBlock();
    if (block) block->Rewind();
}

// --- Single values -------------------------------------------------------------------

bool OzmIO::ReadValueBool()
{
    // Goes through the int read: a binary file's value is taken as four bytes, and any non-zero
    // number is true.
    return ReadValueInt() != 0;
}

char OzmIO::ReadValueByte()
{
    // Converted over the whole int range and then cut to 8 bits, so bytes written as signed or
    // unsigned numbers both keep their bits: 200 and -56 give the same byte.
    if (!mImpl->mBinary) return char(TokenSigned(*mImpl, INT_MIN, INT_MAX));
    const unsigned char* payload = TakeValue(*mImpl, 1);
    return payload ? char(payload[0]) : 0;
}

char OzmIO::ReadValueChar()
{
    if (!mImpl->mBinary)
    {
        const char* token = TakeToken(*mImpl);
        return token ? token[0] : 0;
    }
    // Unlike the numeric reads this one insists on its type code. A value of another type gives 0,
    // and the cursor has still moved past it.
    char code = 0;
    const unsigned char* payload = TakeValue(*mImpl, 1, &code);
    return payload && code == 'C' ? char(payload[0]) : 0;
}

short OzmIO::ReadValueShort()
{
    // Every short reads back; beyond them 32,767 stands for "out of range".
    if (!mImpl->mBinary) return short(TokenSigned(*mImpl, SHRT_MIN, SHRT_MAX));
    const unsigned char* payload = TakeValue(*mImpl, 2);
    return payload ? OzmLoad<short>(payload, mImpl->mBigEndian) : 0;
}

// The stored type code is not compared: a binary file's payload is read as four bytes. A caller
// unsure of the type asks GetNextValueType first.
int OzmIO::ReadValueInt()
{
    if (!mImpl->mBinary) return int(TokenSigned(*mImpl, INT_MIN, INT_MAX));
    const unsigned char* payload = TakeValue(*mImpl, 4);
    return payload ? OzmLoad<int>(payload, mImpl->mBigEndian) : 0;
}

unsigned int OzmIO::ReadValueUInt()
{
    if (!mImpl->mBinary)
    {
        const char* token = TakeToken(*mImpl);
        // Unsigned numbers have their own conversion, so those above INT_MAX, such as 4294967295,
        // keep their value.
        return token ? unsigned(OzmIOTokenToUnsigned(token, UINT_MAX)) : 0;
    }
    const unsigned char* payload = TakeValue(*mImpl, 4);
    return payload ? OzmLoad<unsigned int>(payload, mImpl->mBigEndian) : 0;
}

OzmInt64 OzmIO::ReadValueInt64()
{
    if (!mImpl->mBinary) return TokenSigned(*mImpl, INT64_MIN, INT64_MAX);
    const unsigned char* payload = TakeValue(*mImpl, 8);
    return payload ? OzmLoad<OzmInt64>(payload, mImpl->mBigEndian) : 0;
}

OzmUInt64 OzmIO::ReadValueUInt64()
{
    if (!mImpl->mBinary)
    {
        const char* token = TakeToken(*mImpl);
        return token ? OzmIOTokenToUnsigned(token, UINT64_MAX) : 0;
    }
    const unsigned char* payload = TakeValue(*mImpl, 8);
    return payload ? OzmLoad<OzmUInt64>(payload, mImpl->mBigEndian) : 0;
}

float OzmIO::ReadValueFloat()
{
    if (!mImpl->mBinary)
    {
        const char* token = TakeToken(*mImpl);
        // Cleaned after narrowing, so the check sees the float that is returned and not the wider
        // number it came from.
        return token ? OzmIOCleanFloat(float(OzmNumberTextToReal(token))) : 0.0f;
    }
    char code = 0;
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    OzmUInt64 offset;
    if (!occurrence || !occurrence->AtCursor(offset, code)) return 0.0f;
    // The code decides how many bytes must remain: 8 for 'D', 4 for anything else. TakeValue needs
    // its width before it knows the code, so the two steps are done apart here.
    const unsigned char* payload = TakeValueOf(occurrence, offset, code == 'D' ? 8 : 4);
    if (!payload) return 0.0f;
    return OzmIODecodeFloat(code, payload, mImpl->mBigEndian);
}

double OzmIO::ReadValueDouble()
{
    if (!mImpl->mBinary)
    {
        const char* token = TakeToken(*mImpl);
        return token ? OzmIOCleanDouble(OzmNumberTextToReal(token)) : 0.0;
    }
    char code = 0;
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    OzmUInt64 offset;
    if (!occurrence || !occurrence->AtCursor(offset, code)) return 0.0;
    const unsigned char* payload = TakeValueOf(occurrence, offset, code == 'D' ? 8 : 4);
    if (!payload) return 0.0;
    return OzmIODecodeDouble(code, payload, mImpl->mBigEndian);
}

// Fills all count values and consumes as many stored ones as there are, at most count. A null
// values pointer consumes nothing. A uniform list of doubles takes the short way, and whatever
// that leaves goes through the general loop.
void OzmIO::ReadValueDoubles(double* values, int count)
{
    if (!values) return;
    if (!mImpl->mBinary)
    {
        for (int i = 0; i < count; ++i) values[i] = ReadValueDouble();
        return;
    }
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    const bool big = mImpl->mBigEndian;
    int i = 0;
    // A stride of 9 is one code byte and eight payload bytes. The run is copied without checking
    // codes or lengths one by one, so it relies on mStride being set only for lists whose values
    // all have that shape.
    if (occurrence && occurrence->mStride == 9 && occurrence->mCursor >= 0 && occurrence->mData[0] == 'D')
    {
        // A run of doubles: straight from the list.
        const int run = std::min(count, occurrence->mValueCount - occurrence->mCursor);
        // Codes stand at 0, 9, 18 and payloads at 1, 10, 19, so a cursor of 2 gives 1 + 2 * 9 =
        // 19.
        const unsigned char* payload = occurrence->mData + 1 + OzmUInt64(occurrence->mCursor) * 9;
        for (; i < run; ++i, payload += 9) values[i] = OzmIOCleanDouble(OzmLoad<double>(payload, big));
        // run is negative when count is; the cursor must not move back then.
        occurrence->mCursor += run > 0 ? run : 0;
    }
    OzmUInt64 offset;
    char code = 0;
    // Handles lists of mixed types. AtCursor is asked once for the start, and later only where the
    // next position cannot be worked out from the value just read.
    if (occurrence && i < count && occurrence->AtCursor(offset, code))
        for (;;)
        {
            const unsigned char* payload = TakeValueOf(occurrence, offset, code == 'D' ? 8 : 4);
            values[i++] = payload ? OzmIODecodeDouble(code, payload, big) : 0.0;
            // Tested before stepping on, because the last value has no code byte after it to read.
            if (i >= count || occurrence->mCursor >= occurrence->mValueCount) break;
            // After a whole double or float the next value follows it.
            if (payload && (code == 'D' || code == 'F'))
            {
                // A double with its payload at 1 ends at 9, where the next code stands, so the
                // next payload is at 10; a float's next payload is at 6.
                offset += code == 'D' ? 9 : 5;
                code = char(occurrence->mData[offset - 1]);
            }
            else if (!occurrence->AtCursor(offset, code))
                break;
        }
    // A list shorter than count is padded with zeros, so the caller never sees values left unset.
    for (; i < count; ++i) values[i] = 0.0;
}

// Works as ReadValueDoubles does: a fast run over a uniform list, a general loop, then zeros up to
// count.
void OzmIO::ReadValueInts(int* values, int count)
{
    if (!values) return;
    if (!mImpl->mBinary)
    {
        for (int i = 0; i < count; ++i) values[i] = ReadValueInt();
        return;
    }
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    const bool big = mImpl->mBigEndian;
    int i = 0;
    // Here the stride is one code byte and a four-byte int, and the same reliance on mStride
    // holds.
    if (occurrence && occurrence->mStride == 5 && occurrence->mCursor >= 0 && occurrence->mData[0] == 'I')
    {
        // A run of ints: straight from the list.
        const int run = std::min(count, occurrence->mValueCount - occurrence->mCursor);
        const unsigned char* payload = occurrence->mData + 1 + OzmUInt64(occurrence->mCursor) * 5;
        for (; i < run; ++i, payload += 5) values[i] = OzmLoad<int>(payload, big);
        occurrence->mCursor += run > 0 ? run : 0;
    }
    OzmUInt64 offset;
    char code = 0;
    // TakeValueOf moves the cursor, so each AtCursor looks at the following value. As in
    // ReadValueInt the code is not compared.
    for (; occurrence && i < count && occurrence->AtCursor(offset, code); ++i)
    {
        const unsigned char* payload = TakeValueOf(occurrence, offset, 4);
        values[i] = payload ? OzmLoad<int>(payload, big) : 0;
    }
    for (; i < count; ++i) values[i] = 0;
}

// Sets the first three components only; the fourth keeps whatever the caller had in it.
void OzmIO::ReadValueVector3(OzmVector4& value)
{
    for (int i = 0; i < 3; ++i) value[i] = ReadValueDouble();
}

void OzmIO::ReadValueVector4(OzmVector4& value)
{
    for (int i = 0; i < 4; ++i) value[i] = ReadValueDouble();
}

namespace {
// The pieces a stored string reads as: "Name", or "Class::Name" for Name,
// 0x00, 0x01, Class (any other 0x00 ends it).
// The string value at the cursor of a binary file's current occurrence;
// false (the cursor moved or not, as the single read does) when there is none.
bool TakeStoredString(OzmIOImpl& impl, OzmIOStoredString& out, OzmIOFieldOccurrence*& occurrence)
{
    occurrence = CurrentOccurrence(impl);
    char code = 0;
    OzmUInt64 offset;
    if (!occurrence || !occurrence->AtCursor(offset, code)) return false;
    // The four bytes are the string's length; its characters follow them.
    const unsigned char* payload = TakeValueOf(occurrence, offset, 4);
    if (!payload || code != 'S') return false;
    OzmUInt64 stored = OzmLoadUnsigned(payload, 4, impl.mBigEndian);
    // Cannot wrap, since TakeValueOf has made sure that four bytes remain at offset. A length
    // running past the list is cut to what is there: 100 claimed with 10 bytes left reads 10.
    OzmUInt64 available = occurrence->mLength - offset - 4;
    if (stored > available) stored = available;
    out = OzmIOSplitStoredString(reinterpret_cast<const char*>(payload + 4), size_t(stored));
    return true;
}
}  // namespace

// Copies the string into the caller's buffer, cut to fit and always ended by a zero, and returns
// the length without that zero. size must be at least 1, as the limits are worked out from size -
// 1. With no string at the cursor the buffer holds "".
size_t OzmIO::ReadValueString(char* out, size_t size)
{
    size_t length = 0;
    auto append = [&](const char* text, size_t count) {
        // One byte stays kept for the final zero. With size 8 and the pieces "Model" and "Cube",
        // "Model" takes 5 and "::" 2, which leaves 0 for "Cube": the result is "Model::".
        if (count > size - 1 - length) count = size - 1 - length;
        std::memcpy(out + length, text, count);
        length += count;
    };
    if (!mImpl->mBinary)
    {
        const char* token = TakeToken(*mImpl);
        // strnlen stops at the room available, so a very long token is not scanned to its end.
        if (token) append(token, strnlen(token, size - 1));
    }
    else
    {
        OzmIOStoredString pieces;
        OzmIOFieldOccurrence* occurrence;
        if (TakeStoredString(*mImpl, pieces, occurrence))
        {
            append(pieces.mFirst, pieces.mFirstLength);
            if (pieces.mSecond)
            {
                append("::", 2);
                append(pieces.mSecond, pieces.mSecondLength);
            }
        }
    }
    out[length] = 0;
    return length;
}

namespace {
inline bool WordHoldsZero(uint64_t word)
{
    // Subtracting 1 sets the top bit of a zero byte (0x00 becomes 0xFF), and ~word drops bytes
    // whose top bit was already set, such as 0x81. A borrow can wrongly mark only bytes above a
    // real zero, so the yes or no is exact although the position would not be.
    return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
}

// Whether length bytes of text hold a zero. Record strings are mostly a
// few words: those are scanned a word at a time (the last overlapping the
// one before) without a call.
inline bool HoldsZero(const char* text, size_t length)
{
    if (length > 64) return std::memchr(text, 0, length) != nullptr;
    if (length >= 8)
    {
        uint64_t word;
        // Stops before the last full word, which the tail read covers. For length 20 the words
        // start at 0 and 8, and the tail at 12; for length 8 the tail alone reads everything.
        for (size_t i = 0; i + 8 < length; i += 8)
        {
            std::memcpy(&word, text + i, 8);
            if (WordHoldsZero(word)) return true;
        }
        std::memcpy(&word, text + length - 8, 8);
        return WordHoldsZero(word);
    }
    // For 4 to 7 bytes two halves, overlapping when shorter than 8, fill one word: with length 5
    // they are bytes 0 to 3 and 1 to 4. All eight bytes come from the text, so no padding can pass
    // for a zero.
    if (length >= 4)
    {
        uint32_t first, last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        return WordHoldsZero(uint64_t(first) << 32 | last);
    }
    for (size_t i = 0; i < length; ++i)
        if (text[i] == 0) return true;
    return false;
}
}  // namespace

// All or nothing: the cursor moves only when count strings could be viewed, so after false the
// caller can read the same values with ReadValueString. Some views may have been written by then
// and mean nothing. Text files always give false.
bool OzmIO::ReadValueStringViews(StringView* views, int count)
{
    OzmIOFieldOccurrence* occurrence = mImpl->mBinary ? CurrentOccurrence(*mImpl) : nullptr;
    if (!occurrence || occurrence->mCursor < 0 || count > occurrence->mValueCount - occurrence->mCursor) return false;
    const bool big = mImpl->mBigEndian;
    const unsigned char* data = occurrence->mData;
    const OzmUInt64 length = occurrence->mLength;
    // Offsets here point at a payload, whose type code is the byte before it. The string "abc" at
    // 1 has its length at 1 to 4 and its characters at 5 to 7, so the next code is at 8 and the
    // next payload at 9.
    OzmUInt64 offset = count > 0 ? occurrence->PayloadOffset(occurrence->mCursor) : 0;
    for (int i = 0; i < count; ++i)
    {
        if (offset > length || length - offset < 4 || data[offset - 1] != 'S') return false;
        uint32_t stored;
        std::memcpy(&stored, data + offset, 4);
        if (big) stored = __builtin_bswap32(stored);
        // A length past the end is refused here, not cut as in TakeStoredString, so that the
        // caller's other way of reading decides what to do with it.
        if (stored > length - offset - 4) return false;
        const char* text = reinterpret_cast<const char*>(data + offset + 4);
        // A string with a zero inside may be a two-piece name, which reads as "Class::Name" and so
        // cannot be shown as one stretch of the stored bytes.
        if (HoldsZero(text, stored)) return false;
        // The view points into the record's own bytes. It has no zero at its end and lasts no
        // longer than they do.
        views[i] = StringView{text, stored};
        // The next value's code follows this one's characters.
        offset += 4 + OzmUInt64(stored) + 1;
    }
    occurrence->mCursor += count;
    return true;
}

// Never returns null: with nothing to read, or a value that is not a string, the result is "". The
// text belongs to the block, so the caller does not free it.
const char* OzmIO::ReadValueString()
{
    if (!mImpl->mBinary)
    {
        const char* token = TakeToken(*mImpl);
        return token ? token : "";
    }
    OzmIOStoredString pieces;
    OzmIOFieldOccurrence* occurrence;
    if (!TakeStoredString(*mImpl, pieces, occurrence)) return "";
    // For "Model::Cube" this is 5 + 2 + 4 = 11, and one byte more is asked for the final zero.
    const size_t total = pieces.mFirstLength + (pieces.mSecond ? 2 + pieces.mSecondLength : 0);
    char* out = mImpl->CurrentBlock()->StringRoom(*occurrence, total + 1);
    std::memcpy(out, pieces.mFirst, pieces.mFirstLength);
    if (pieces.mSecond)
    {
        std::memcpy(out + pieces.mFirstLength, "::", 2);
        std::memcpy(out + pieces.mFirstLength + 2, pieces.mSecond, pieces.mSecondLength);
    }
    out[total] = 0;
    return out;
}

const void* OzmIO::ReadValueBinary(OzmInt64* size)
{
    // Set before anything can fail, so each null result comes with a size of 0.
    if (size) *size = 0;
    if (!mImpl->mBinary)
    {
        // Base64 text; empty or damaged text gives no data.
        const char* token = TakeToken(*mImpl);
        size_t length = token ? std::strlen(token) : 0;
        // The decoder takes its lengths as 32-bit ints, so longer text must be turned away before
        // the casts.
        if (length == 0 || length > size_t(INT32_MAX)) return nullptr;
        // Four characters give three bytes, and the extra 3 cover a group cut short: 10 characters
        // give 2 * 3 + 3 = 9.
        size_t room = length / 4 * 3 + 3;
        void* out = ScratchOf(*mImpl, CurrentOccurrence(*mImpl), room);
        int32_t decoded = OzmBase64Decode(token, int32_t(length), out, int32_t(room));
        if (decoded <= 0) return nullptr;
        if (size) *size = decoded;
        return out;
    }
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(*mImpl);
    char code = 0;
    OzmUInt64 offset;
    if (!occurrence || !occurrence->AtCursor(offset, code)) return nullptr;
    const unsigned char* payload = TakeValueOf(occurrence, offset, 4);
    if (!payload) return nullptr;
    OzmUInt64 stored = OzmLoadUnsigned(payload, 4, mImpl->mBigEndian);
    if (stored == 0) return nullptr;
    OzmUInt64 available = occurrence->mLength - offset - 4;
    if (stored > available)
    {
        // An error already set is kept, since the first one is closest to the cause. The read
        // still goes on and returns the bytes that are there.
        if (!mImpl->mStatus->Error())
            mImpl->mStatus->SetCode(OzmStatus::eFailure,
                                    "Error decoding binary data chunk. The file may be corrupted.");
        stored = available;
    }
    if (stored == 0) return nullptr;
    if (size) *size = OzmInt64(stored);
    // Points straight into the loaded block, past the length; nothing is copied.
    return payload + 4;
}

// Hands out the rest of the value list in its stored form, codes included, without moving the
// cursor. For three doubles (27 bytes) with the cursor at 1, the payload is at 10, so the result
// starts at byte 9 with size 18 and count 2.
const unsigned char* OzmIO::PeekEncodedValues(size_t& size, int& count)
{
    size = 0;
    count = 0;
    OzmIOFieldOccurrence* occurrence = mImpl->mBinary ? CurrentOccurrence(*mImpl) : nullptr;
    OzmUInt64 offset;
    char code;
    if (!occurrence || !occurrence->AtCursor(offset, code) || offset - 1 > occurrence->mLength) return nullptr;
    size = size_t(occurrence->mLength - (offset - 1));
    count = occurrence->mValueCount - occurrence->mCursor;
    return occurrence->mData + offset - 1;
}

// A time is stored either as whole ticks or as seconds in floating point. A binary file tells
// which by its type code; a text file cannot, so its version decides.
OzmTime OzmIO::ReadValueTime()
{
    if (!mImpl->mBinary)
    {
        int sectionVersion = GetCurrentSectionVersion();
        // A section without a version of its own goes by the file's.
        if (sectionVersion == 0) sectionVersion = mImpl->mFileVersion;
        if (sectionVersion > 2000)
        {
            OzmInt64 ticks = ReadValueInt64();
            // Only ticks are ever converted; the seconds read further down do not depend on the
            // tick unit.
            if (NeedsTimeConversion()) ticks = OzmTime::FromLegacyTicks(ticks);
            return OzmTime(ticks);
        }
    }
    // Binary files only in effect: GetNextValueType never gives 'L' for text, so older text files
    // go on to the seconds below.
    if (GetNextValueType() == 'L')
    {
        OzmInt64 ticks = ReadValueInt64();
        if (NeedsTimeConversion()) ticks = OzmTime::FromLegacyTicks(ticks);
        return OzmTime(ticks);
    }
    OzmTime time;
    time.SetSecondDouble(ReadValueDouble());
    return time;
}

// --- Whole fields ----------------------------------------------------------------------

bool OzmIO::ReadFieldBool(const char* name, bool defaultValue)
{
    // The default stands for a missing or used-up field only. A record that is there but holds no
    // readable value gives the value read's own zero. Each call consumes one record, so calling
    // again reads the next of that name; the ReadField methods below work alike.
    if (!BeginFieldRead(name)) return defaultValue;
    bool value = ReadValueBool();
    EndFieldRead();
    return value;
}

char OzmIO::ReadFieldChar(const char* name, char defaultValue)
{
    if (!BeginFieldRead(name)) return defaultValue;
    char value = ReadValueChar();
    EndFieldRead();
    return value;
}

int OzmIO::ReadFieldInt(const char* name, int defaultValue)
{
    if (!BeginFieldRead(name)) return defaultValue;
    int value = ReadValueInt();
    EndFieldRead();
    return value;
}

OzmInt64 OzmIO::ReadFieldInt64(const char* name, OzmInt64 defaultValue)
{
    if (!BeginFieldRead(name)) return defaultValue;
    OzmInt64 value = ReadValueInt64();
    EndFieldRead();
    return value;
}

double OzmIO::ReadFieldDouble(const char* name, double defaultValue)
{
    if (!BeginFieldRead(name)) return defaultValue;
    double value = ReadValueDouble();
    EndFieldRead();
    return value;
}

// The default is returned as the very pointer passed in, so it must outlive the caller's use of
// the result.
const char* OzmIO::ReadFieldString(const char* name, const char* defaultValue)
{
    if (!BeginFieldRead(name)) return defaultValue;
    const char* value = ReadValueString();
    // Only the record index moves here, so the string just read stays valid for the caller.
    EndFieldRead();
    return value;
}

OzmTime OzmIO::ReadFieldTime(const char* name, const OzmTime& defaultValue)
{
    if (!BeginFieldRead(name)) return defaultValue;
    OzmTime value = ReadValueTime();
    EndFieldRead();
    return value;
}

OzmTimeSpan OzmIO::ReadFieldTimeSpan(const char* name)
{
    OzmTimeSpan span;
    // A missing field gives an empty span at time 0 rather than a default from the caller.
    span.Set(OzmTime(0), OzmTime(0));
    if (!BeginFieldRead(name)) return span;
    // Read in two statements, because the order in which a call's arguments are evaluated is not
    // fixed and start is stored first.
    OzmTime start = ReadValueTime();
    OzmTime stop = ReadValueTime();
    span.Set(start, stop);
    EndFieldRead();
    return span;
}

void OzmIO::ReadFieldVector3(const char* name, OzmVector4& value, const OzmVector4& defaultValue)
{
    if (!BeginFieldRead(name))
    {
        for (int i = 0; i < 3; ++i) value[i] = defaultValue[i];
        return;
    }
    ReadValueVector3(value);
    EndFieldRead();
}

// The defaults serve only when the field is missing, and a null defaults means zeros. A field with
// fewer than count values is filled up with zeros, not with the defaults.
void OzmIO::ReadFieldDoubles(const char* name, double* values, const double* defaults, int count)
{
    if (!values) return;
    if (!BeginFieldRead(name))
    {
        for (int i = 0; i < count; ++i) values[i] = defaults ? defaults[i] : 0.0;
        return;
    }
    ReadValueDoubles(values, count);
    EndFieldRead();
}

// --- Arrays ------------------------------------------------------------------------------

namespace {
void ReportBadArray(OzmIOImpl& impl, const char* why)
{
    // Keeps the first error, so a later bad array cannot hide it.
    if (impl.mStatus->Error()) return;
    OzmIOFieldBlock* block = impl.CurrentBlock();
    OzmIOFieldEntry* entry = block ? block->GetCurrentField() : nullptr;
    impl.mStatus->SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s': the array of field '%s' %s",
                          impl.mFileNamePart.Buffer(), entry && entry->mName ? entry->mName : "", why);
}

// Decodes the array at the cursor into host order. Null, with count 0, on
// any failure.
const void* ReadArray(OzmIOImpl& impl, char code, int elementSize, int& count)
{
    count = 0;
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(impl);
    OzmUInt64 offset;
    char found;
    // An array of another type is not damage: null comes back without a report and with the cursor
    // unmoved, so the value can still be read as what it is. From the next line on the array
    // counts as consumed, even if it fails.
    if (!occurrence || !occurrence->AtCursor(offset, found) || found != code) return nullptr;
    ++occurrence->mCursor;
    OzmUInt64 length = occurrence->mLength;
    if (offset > length || length - offset < 12)
    {
        ReportBadArray(impl, "has a header cut short");
        return nullptr;
    }
    const unsigned char* header = occurrence->mData + offset;
    bool bigEndian = impl.mBigEndian;
    // Element count (4 bytes), encoding (1), the byte length's high 24 bits
    // and its low 32 bits.
    OzmByteCursor fields(header, 12, bigEndian);
    OzmUInt64 elements = fields.U32();
    unsigned encoding = fields.U8();
    OzmUInt64 high = fields.Unsigned(3);
    // The high part must be taken from the cursor first, as the fields are read in order. A high
    // part of 1 and a low part of 16 make 4,294,967,312 bytes.
    OzmUInt64 bytes = fields.U32() | (high << 32);
    const unsigned char* data = header + 12;
    OzmUInt64 available = length - offset - 12;
    if (encoding > 1)
    {
        ReportBadArray(impl, "has an unknown encoding");
        return nullptr;
    }
    const OzmReadLimits limits;
    // The claimed count is judged before it sizes an allocation or is cast to the int handed back.
    if (!limits.ArrayFits(elements, OzmUInt64(elementSize)))
    {
        ReportBadArray(impl, "claims more than 2^30 elements");
        return nullptr;
    }
    if (!OzmReadCountFits(bytes, 1, available))
    {
        ReportBadArray(impl, "runs past its record");
        return nullptr;
    }
    // An empty array is valid, so nothing is reported. Null with count 0 alone therefore does not
    // tell a caller that something failed; the status does for damaged binary arrays.
    if (elements == 0) return nullptr;
    OzmUInt64 size = elements * OzmUInt64(elementSize);
    if (encoding == 0)
    {
        // Unpacked elements must fill their bytes exactly: 3 doubles need 24.
        if (bytes != size)
        {
            ReportBadArray(impl, "has a byte length that does not match its element count");
            return nullptr;
        }
        // Little-endian elements that lie aligned in the block are handed
        // out where they are.
        if (!bigEndian && code != 'b' && reinterpret_cast<uintptr_t>(data) % size_t(elementSize) == 0)
        {
            count = int(elements);
            return data;
        }
        // Elements that are misaligned, need swapping or are bools get a copy. The swap here and
        // the rewriting in ReadBoolArray change the bytes, and the loaded block must keep its own.
        void* out = ScratchOf(impl, occurrence, size_t(size));
        std::memcpy(out, data, size_t(size));
        if (bigEndian) OzmSwapElements(out, size_t(elements), elementSize);
        count = int(elements);
        return out;
    }
    // Asks whether so few packed bytes could ever grow to this size, so that a false count is
    // turned away before its memory is allocated.
    if (size > OzmIOMaxInflatedSize(bytes))
    {
        ReportBadArray(impl, "claims more elements than its compressed data can hold");
        return nullptr;
    }
    // Inflated ahead by the pool when its block was loaded, or here.
    void* out = impl.CurrentBlock()->TakePrefetched(header);
    if (out)
        Adopted(impl, occurrence, out, size_t(size));
    else
    {
        out = ScratchOf(impl, occurrence, size_t(size));
        if (!impl.ArrayCodec().Inflate(data, bytes, out, size))
        {
            ReportBadArray(impl, "has a compressed stream that is damaged or does not hold its element count");
            return nullptr;
        }
    }
    // Both ways lead here: elements inflated ahead of time are still in the file's byte order.
    if (bigEndian) OzmSwapElements(out, size_t(elements), elementSize);
    count = int(elements);
    return out;
}

// Text files: the array at the cursor ("*N" with its own data block,
// whose one field "a" holds the N elements), converted into the
// occurrence's scratch area. kind: b, c, i, u, l, f or d.
const void* ReadTextArray(OzmIOImpl& impl, char kind, int& count)
{
    count = 0;
    OzmIOFieldBlock* block = impl.CurrentBlock();
    OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    if (!occurrence || occurrence->mCursor < 0 || occurrence->mCursor >= occurrence->mValueCount) return nullptr;
    // Kept because the cursor moves on before ArrayOffset needs the position of this value.
    int index = occurrence->mCursor;
    bool quoted = false;
    const char* token = block->TokenText(*occurrence, index, &quoted);
    // Not an array, so the cursor stays and the value can still be read as a plain token.
    if (quoted || token[0] != '*') return nullptr;
    ++occurrence->mCursor;
    OzmInt64 elements = OzmIOTokenToSigned(token + 1, INT_MIN, INT_MAX);
    int elementSize = kind == 'l' || kind == 'd' ? 8 : kind == 'i' || kind == 'u' || kind == 'f' ? 4 : 1;
    // The decoded elements' bytes stay within an int.
    OzmReadLimits limits;
    limits.mMaxArrayBytes = INT32_MAX;
    if (elements <= 0 || !limits.ArrayFits(OzmUInt64(elements), OzmUInt64(elementSize))) return nullptr;
    OzmInt64 offset = block->ArrayOffset(*occurrence, index);
    if (offset <= 0) return nullptr;
    // One buffer serves every text array and is overwritten by the next. That is harmless to
    // earlier results, since the elements are converted into the record's scratch area.
    OzmIOTextBuffer& text = impl.mArrayText;
    OzmIOLoadBlockText(impl, offset, false, text);
    // Each element takes a character and a separator (the name's colon
    // standing for the first): a count the text cannot hold is refused
    // before anything is allocated for it.
    if (!OzmReadCountFits(OzmUInt64(elements), 2, OzmReadAddSaturated(text.Size(), 2))) return nullptr;
    unsigned char* out =
        static_cast<unsigned char*>(ScratchOf(impl, occurrence, size_t(elements) * size_t(elementSize)));
    OzmIOTokenizer tokenizer(text.Data(), text.Size());
    int names = 0;
    OzmInt64 filled = 0;
    for (;;)
    {
        OzmIOTextToken part;
        tokenizer.Next(part);
        if (part.mKind == OzmIOTextToken::eEnd) break;
        if (part.mKind == OzmIOTextToken::eName)
        {
            // A second name means a second field, so the block is not a plain array.
            if (++names > 1) return nullptr;
            continue;
        }
        if (part.mKind != OzmIOTextToken::eValue) continue;
        // Values before the name would be a second (unnamed) field.
        if (names == 0 || filled == elements) return nullptr;
        // filled is below elements here, so the write stays inside the allocation even when the
        // text holds more values than it claims.
        unsigned char* at = out + filled * elementSize;
        switch (kind)
        {
        case 'b':
            *reinterpret_cast<bool*>(at) = OzmIOTokenToSigned(part.mText, INT_MIN, INT_MAX) != 0;
            break;
        // Cut to 8 bits as in ReadValueByte: -1 and 255 both store 0xFF.
        case 'c':
            *at = (unsigned char)OzmIOTokenToSigned(part.mText, INT_MIN, INT_MAX);
            break;
        case 'i':
        {
            int value = int(OzmIOTokenToSigned(part.mText, INT_MIN, INT_MAX));
            std::memcpy(at, &value, 4);
            break;
        }
        case 'u':
        {
            unsigned value = unsigned(OzmIOTokenToUnsigned(part.mText, UINT_MAX));
            std::memcpy(at, &value, 4);
            break;
        }
        case 'l':
        {
            OzmInt64 value = OzmIOTokenToSigned(part.mText, INT64_MIN, INT64_MAX);
            std::memcpy(at, &value, 8);
            break;
        }
        case 'f':
        {
            float value = OzmIOCleanFloat(float(OzmNumberTextToReal(part.mText)));
            std::memcpy(at, &value, 4);
            break;
        }
        default:
        {
            double value = OzmIOCleanDouble(OzmNumberTextToReal(part.mText));
            std::memcpy(at, &value, 8);
            break;
        }
        }
        ++filled;
    }
    // Too few values are refused as well: *4 followed by three numbers gives null. count is set
    // only after this test, so a half-filled area is never handed out with a count.
    if (names != 1 || filled != elements) return nullptr;
    count = int(elements);
    return out;
}

const bool* ReadBoolArray(OzmIOImpl& impl, int& count)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(ReadArray(impl, 'b', 1, count));
    if (!bytes) return nullptr;
    // Any non-zero byte is true; a bool may hold nothing but 0 or 1.
    OzmIOFieldOccurrence* occurrence = CurrentOccurrence(impl);
    // When ReadArray's result already lies in the scratch area it is rewritten in place, which
    // works because source and result are both one byte per element and each is read before it is
    // written.
    bool* out = static_cast<bool*>(occurrence->mScratch);
    if (bytes != occurrence->mScratch) out = static_cast<bool*>(ScratchOf(impl, occurrence, size_t(count)));
    for (int i = 0; i < count; ++i) out[i] = bytes[i] != 0;
    return out;
}
}  // namespace

// For this and the other ReadArray methods the result belongs to the current record or its block,
// so the caller does not free it, and null comes with a count of 0. The type asked for must match
// the stored one in a binary file.
const bool* OzmIO::ReadArrayBool(int& count)
{
    if (!mImpl->mBinary) return static_cast<const bool*>(ReadTextArray(*mImpl, 'b', count));
    return ReadBoolArray(*mImpl, count);
}

const char* OzmIO::ReadArrayByte(int& count)
{
    if (!mImpl->mBinary) return static_cast<const char*>(ReadTextArray(*mImpl, 'c', count));
    return static_cast<const char*>(ReadArray(*mImpl, 'c', 1, count));
}

const int* OzmIO::ReadArrayInt(int& count)
{
    if (!mImpl->mBinary) return static_cast<const int*>(ReadTextArray(*mImpl, 'i', count));
    return static_cast<const int*>(ReadArray(*mImpl, 'i', 4, count));
}

const unsigned int* OzmIO::ReadArrayUInt(int& count)
{
    if (!mImpl->mBinary) return static_cast<const unsigned int*>(ReadTextArray(*mImpl, 'u', count));
    // Binary files have one code for both kinds of 32-bit ints, and the bits are simply seen as
    // unsigned. Text needs its own kind above, so that numbers over INT_MAX convert properly.
    return static_cast<const unsigned int*>(ReadArray(*mImpl, 'i', 4, count));
}

const OzmInt64* OzmIO::ReadArrayInt64(int& count)
{
    if (!mImpl->mBinary) return static_cast<const OzmInt64*>(ReadTextArray(*mImpl, 'l', count));
    return static_cast<const OzmInt64*>(ReadArray(*mImpl, 'l', 8, count));
}

const float* OzmIO::ReadArrayFloat(int& count)
{
    if (!mImpl->mBinary) return static_cast<const float*>(ReadTextArray(*mImpl, 'f', count));
    return static_cast<const float*>(ReadArray(*mImpl, 'f', 4, count));
}

const double* OzmIO::ReadArrayDouble(int& count)
{
    if (!mImpl->mBinary) return static_cast<const double*>(ReadTextArray(*mImpl, 'd', count));
    return static_cast<const double*>(ReadArray(*mImpl, 'd', 8, count));
}

// Gives the undecoded bytes of the current record's nested block without entering it; the current
// block and the cursor stay as they are. A nested offset of 1000 and an end of 1400 give size 400
// and position 1000.
const unsigned char* OzmIO::PeekNestedBlock(size_t& size, OzmInt64& position)
{
    size = 0;
    position = 0;
    OzmIOFieldBlock* block = mImpl->mBinary ? mImpl->CurrentBlock() : nullptr;
    const OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    if (!occurrence || occurrence->mNestedOffset == 0) return nullptr;
    const unsigned char* bytes = block->WindowBytes(occurrence->mNestedOffset, occurrence->mEndOffset);
    // size and position are still 0 here, so a caller never gets a size without bytes.
    if (!bytes) return nullptr;
    size = size_t(occurrence->mEndOffset - occurrence->mNestedOffset);
    position = occurrence->mNestedOffset;
    return bytes;
}
