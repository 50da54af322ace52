// OzmIO: writing fields, values and arrays; the text form's own spelling
// is in ozm_io_write_text.cpp.

#include <climits>
#include <cstring>

#include "base/alloc.h"
#include "base/base64.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_compressor.h"
#include "fileio/native/codec/ozm_io_impl.h"

namespace {
// The largest raw value of a text file written in pieces: its base64 text
// stays below 2^31 characters.
constexpr OzmInt64 kMaxTextRawSize = 3 * (OzmInt64(INT32_MAX) / 4);
const char* kFieldNotOpened = "Write field error : Field not opened";
const char* kNullValue = "Write field error : NULL value";

// Compressed output goes straight to the file, after what the write buffer
// holds, so that a failing stream is told as the compressor's failure.
class StreamSink : public OzmIOByteSink
{
public:
    explicit StreamSink(OzmIOImpl& impl) : mImpl(impl) {}
    size_t Write(const void* data, size_t size) override
    {
        // The flush puts what is buffered, such as the array's header, in the file ahead of the
        // compressed bytes. A result of 0 tells the compressor that nothing was taken.
        return mImpl.mTop && mImpl.FlushWrites() ? mImpl.mTop->Write(data, size) : 0;
    }

private:
    OzmIOImpl& mImpl;
};

// "Class::Name" is stored as Name, 0x00, 0x01, Class: the same length. The
// first "::" of text, or null.
const char* ClassSeparator(const char* text, size_t length)
{
    // A single colon is passed over: in a:b::c the one at 1 is skipped and the one at 3 returned.
    // A colon in the last place makes the test read text[length], so that byte must be readable,
    // as a closing zero is.
    for (const char* colon = static_cast<const char*>(std::memchr(text, ':', length)); colon;
         colon = static_cast<const char*>(std::memchr(colon + 1, ':', length - size_t(colon + 1 - text))))
        if (colon[1] == ':') return colon;
    return nullptr;
}

// text's stored form at out (length bytes), separator from ClassSeparator.
void StoreString(unsigned char* out, const char* text, size_t length, const char* separator)
{
    if (!separator)
    {
        std::memcpy(out, text, length);
        return;
    }
    const char* name = separator + 2;
    // Model::Cube is 11 bytes with the name at 7, so nameLength is 4; the output is Cube, 0, 1,
    // Model, again 4 + 2 + 5 = 11 bytes.
    const size_t nameLength = length - size_t(name - text);
    std::memcpy(out, name, nameLength);
    out[nameLength] = 0;
    out[nameLength + 1] = 1;
    std::memcpy(out + nameLength + 2, text, size_t(separator - text));
}
}  // namespace

// --- Record structure --------------------------------------------------------

bool OzmIOImpl::PatchRecord(int depth)
{
    // Fills the header that BeginRecord left zeroed, now that the record is complete: its end is
    // where the stream stands, and its count and length were gathered in the slot while values
    // were written. A start of 0 afterwards means that the level has no open record.
    OzmIORecordSlot& slot = mRecords[depth];
    OzmInt64 here = Tell();
    if (here < 0)
    {
        ReportWriteError("the stream position cannot be read", 0, 0);
        return false;
    }
    OzmUInt64 end = OzmUInt64(here);
    int width = FieldWidth();
    // Four bytes to a field cannot hold more than UINT32_MAX, and a cut end offset would point to
    // the wrong place, so the write fails instead.
    if (width == 4 && (end > UINT32_MAX || slot.mCount > UINT32_MAX || slot.mLength > UINT32_MAX))
    {
        mStatus->SetCode(OzmStatus::eFailure,
                         "Write error: a record of '%s' outgrows the 32-bit record header of its file version",
                         mFullPath.Buffer());
        return false;
    }
    unsigned char header[24];
    // A record at 100 with 4-byte fields and a 5-letter name has its values from 118 on (12 + 1 +
    // 5); after one int of 5 bytes the fields are 123, 1 and 5.
    OzmUInt64 fields[3] = {end, slot.mCount, slot.mLength};
    for (int i = 0; i < 3; ++i)
    {
        if (width == 4)
        {
            uint32_t v = uint32_t(fields[i]);
            if (mBigEndian) v = __builtin_bswap32(v);
            std::memcpy(header + 4 * i, &v, 4);
        }
        else
        {
            uint64_t v = fields[i];
            if (mBigEndian) v = __builtin_bswap64(v);
            std::memcpy(header + 8 * i, &v, 8);
        }
    }
    const size_t headerSize = size_t(3 * width);
    // Nearly always the header is still in the write buffer.
    if (mBuffered > 0 && OzmInt64(slot.mStart) >= mBufferStart)
    {
        // Patched in memory, without moving the stream: with the buffer starting at 4096, a header
        // at 5100 is at index 1004.
        std::memcpy(mWriteBuffer + (OzmInt64(slot.mStart) - mBufferStart), header, headerSize);
        slot.mStart = 0;
        return true;
    }
    if (!Seek(OzmInt64(slot.mStart)))
    {
        ReportWriteError("cannot seek back to a record header", 0, 0);
        return false;
    }
    // The result is held back until the stream stands at the record's end again, so that the
    // position is restored even when this write fails.
    bool ok = Write(header, headerSize);
    if (!Seek(here))
    {
        ReportWriteError("cannot seek forward after a record header", 0, 0);
        return false;
    }
    slot.mStart = 0;
    return ok;
}

bool OzmIOImpl::FlushWritesKeepingOpenRecords()
{
    if (mBuffered == 0) return true;
    // A record open in the buffer gets its header there when it ends,
    // instead of by a seek back and a write of its own. What goes out ends
    // on a page of the file, so that no write leaves a page half filled.
    constexpr OzmInt64 kPage = 4096;
    const OzmInt64 end = mBufferStart + OzmInt64(mBuffered);
    // Becomes the start of the first open record whose header is still buffered; the bytes before
    // it can go out, as no header among them is waiting to be filled.
    OzmInt64 keep = end;
    for (int depth = 0; depth <= mDepth; ++depth)
    {
        const OzmInt64 start = OzmInt64(mRecords[depth].mStart);
        if (mRecords[depth].mStart != 0 && start >= mBufferStart && start < keep) keep = start;
    }
    // With the first open header at 10000, cut is 8192. Unless at least half a buffer can go out
    // this way, the whole buffer is flushed as usual, and the open headers are filled by a seek
    // later.
    const OzmInt64 cut = keep & ~(kPage - 1);
    if (cut - mBufferStart < OzmInt64(kWriteBufferSize / 2) || cut >= end) return FlushWrites();
    const size_t head = size_t(cut - mBufferStart);
    const size_t done = mTop ? mTop->Write(mWriteBuffer, head) : 0;
    if (done != head)
    {
        // Part of these bytes may be on the stream, so the buffer is given up rather than written
        // a second time.
        mBuffered = 0;
        ReportWriteError("the stream took fewer bytes than given", head, done);
        return false;
    }
    mBuffered -= head;
    // The kept bytes move to the front, and mBufferStart moves with them, so that an open record's
    // start still gives its place in the buffer.
    std::memmove(mWriteBuffer, mWriteBuffer + head, mBuffered);
    mBufferStart = cut;
    return true;
}

bool OzmIOImpl::BeginRecord(const char* name, size_t length)
{
    OzmInt64 here = Tell();
    // A start of 0 marks a level without an open record, so a record cannot begin at position 0.
    if (here <= 0)
    {
        ReportWriteError("the stream position cannot be read", 0, 0);
        return false;
    }
    // The level's previous record ends where this one starts, so it is patched before anything is
    // written.
    if (mRecords[mDepth].mStart != 0 && !PatchRecord(mDepth)) return false;
    mRecords[mDepth] = {OzmUInt64(here), 0, 0};
    size_t headerSize = size_t(3 * FieldWidth());
    // The header's fields are filled when the record ends.
    if (mBuffered > 0 && headerSize + 1 + length <= kWriteBufferSize - mBuffered)
    {
        unsigned char* at = mWriteBuffer + mBuffered;
        std::memset(at, 0, headerSize);
        // The name's length takes one byte; BeginFieldWrite refuses names over 255 bytes before
        // they come here.
        at[headerSize] = (unsigned char)length;
        std::memcpy(at + headerSize + 1, name, length);
        mBuffered += headerSize + 1 + length;
        return true;
    }
    // Room for three 8-byte fields, the length byte and the longest name.
    unsigned char header[25 + 256];
    std::memset(header, 0, headerSize);
    header[headerSize] = (unsigned char)length;
    std::memcpy(header + headerSize + 1, name, length);
    return Write(header, headerSize + 1 + length);
}

// Closes the open level: finishes its last record and writes a null record.
bool OzmIOImpl::WriteNullRecord()
{
    // The last record must take its end before the null record goes out, or its end would include
    // it. A level without records has a start of 0 and gets the null record alone.
    if (mRecords[mDepth].mStart != 0 && !PatchRecord(mDepth)) return false;
    mRecords[mDepth].mStart = 0;
    return WriteZeros(size_t(NullRecordSize()));
}

bool OzmIOImpl::CheckFieldOpen()
{
    // In a binary file mValueCount is 0 outside a field and one more than the number of values
    // inside it: 1 right after BeginFieldWrite, 4 after three values.
    if (mValueCount > 0) return true;
    mStatus->SetCode(OzmStatus::eInvalidParameter, kFieldNotOpened);
    return false;
}

// Writes one value as its type code and payload, directly in the write buffer when Reserve finds
// room, else through a local copy. The record's counts change only once the bytes are written. Any
// width other than 1, 2 or 4 is taken as 8.
bool OzmIOImpl::WriteTypedValue(char code, const void* payload, int width)
{
    if (!CanWrite()) return false;
    if (!CheckFieldOpen()) return false;
    unsigned char bytes[9];
    unsigned char* at = Reserve(size_t(1 + width));
    if (!at) at = bytes;
    at[0] = (unsigned char)code;
    // Fixed widths: each copy is a plain move, not a call.
    switch (width)
    {
    case 1:
        at[1] = *static_cast<const unsigned char*>(payload);
        break;
    case 2:
    {
        uint16_t v;
        std::memcpy(&v, payload, 2);
        if (mBigEndian) v = __builtin_bswap16(v);
        std::memcpy(at + 1, &v, 2);
        break;
    }
    case 4:
    {
        uint32_t v;
        std::memcpy(&v, payload, 4);
        if (mBigEndian) v = __builtin_bswap32(v);
        std::memcpy(at + 1, &v, 4);
        break;
    }
    default:
    {
        uint64_t v;
        std::memcpy(&v, payload, 8);
        if (mBigEndian) v = __builtin_bswap64(v);
        std::memcpy(at + 1, &v, 8);
        break;
    }
    }
    if (at == bytes && !Write(bytes, size_t(1 + width))) return false;
    CountValue(OzmUInt64(1 + width));
    ++mValueCount;
    return true;
}

void OzmIO::BeginFieldWrite(const char* name)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.CanWrite()) return;
    if (impl.mValueCount != 0) impl.mStatus->SetCode(OzmStatus::eFailure, "Begin Field error: last field not closed");
    if (!name) name = "";
    if (!impl.mBinary)
    {
        impl.BeginTextField(name);
        return;
    }
    size_t length = std::strlen(name);
    if (name[0] == '"')
    {
        ++name;
        // A quoted name is stored without its quotes: 6 characters with them give 4, and a lone
        // quote gives an empty name.
        length = length >= 2 ? length - 2 : 0;
    }
    if (length > 255)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, "Write field error : field name longer than 255 bytes");
        return;
    }
    // 1 marks the field as open though it has no value yet, which is what CheckFieldOpen asks for.
    if (impl.BeginRecord(name, length)) impl.mValueCount = 1;
}

void OzmIO::EndFieldWrite()
{
    OzmIOImpl& impl = *mImpl;
    // A raw value left short would leave its record's lengths wrong.
    if (impl.mRawPending > 0 && impl.CanWrite())
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter,
                              "Write field error : raw value ended before its announced size");
    impl.mRawPending = 0;
    impl.mRawCarryCount = 0;
    if (!impl.mBinary && impl.CanWrite()) impl.Write("\n", 1);
    // A binary record is not finished here: its header is filled when the next record of the level
    // begins or the level is closed.
    impl.mValueCount = 0;
}

void OzmIO::BeginBlockWrite()
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.CanWrite()) return;
    if (!impl.CheckFieldOpen()) return;
    if (impl.mDepth + 1 >= OzmIOImpl::kMaxDepth)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, "Write field error : blocks nested too deeply");
        return;
    }
    if (!impl.mBinary && !impl.Write(" {\n", 3)) return;
    ++impl.mDepth;
    // The field's own record stays open one level up, so that its end will lie after the whole
    // block.
    impl.mRecords[impl.mDepth].mStart = 0;
    // Back to 0 so that BeginFieldWrite accepts the first field inside the block.
    impl.mValueCount = 0;
}

void OzmIO::EndBlockWrite()
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.CanWrite()) return;
    if (impl.mDepth == 0)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, "Write field error : no block open");
        return;
    }
    if (!impl.mBinary)
    {
        // The brace is indented like the field that holds the block; the line end comes from
        // EndFieldWrite.
        if (!impl.WriteIndent(impl.mDepth - 1) || !impl.Write("}", 1)) return;
    }
    else if (!impl.WriteNullRecord())
    {
        return;
    }
    --impl.mDepth;
    // With the count at 0 the field that held the block takes no further values.
    impl.mValueCount = 0;
}

void OzmIO::WriteComment(const char* text)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.mTop || !impl.mTop->IsOpen())
    {
        if (!impl.mStatus->Error()) impl.mStatus->SetCode(OzmStatus::eFailure, "File not opened");
        return;
    }
    // Comments exist only in the text form.
    if (impl.mBinary || !impl.CanWrite()) return;
    if (!text) text = "";
    // Inside a field the comment goes on lines of its own; the field's
    // values go on after it. Every line of a text with line ends stays a
    // comment line.
    bool inField = impl.mValueCount > 0;
    if (inField && !impl.Write("\n", 1)) return;
    bool ok = impl.WriteIndent(impl.mDepth);
    if (*text)
    {
        ok = ok && impl.Write(";", 1);
        for (const char* line = text; ok;)
        {
            const char* end = line + std::strcspn(line, "\r\n");
            ok = impl.Write(line, size_t(end - line));
            if (!*end) break;
            line = end + 1;
            // A carriage return and line feed together end one line, so they do not leave an empty
            // comment line between; either alone ends a line too.
            if (end[0] == '\r' && end[1] == '\n') ++line;
            ok = ok && impl.Write("\n", 1) && impl.WriteIndent(impl.mDepth) && impl.Write(";", 1);
        }
    }
    ok = ok && impl.Write("\n", 1);
    if (ok && inField)
    {
        // Sets the line up at the continuation indent, so the values that follow go on with the
        // field.
        impl.WriteBlanks(size_t(impl.mContinuationIndent));
        impl.mLineLength = impl.mContinuationIndent;
    }
}

// --- Single values -------------------------------------------------------------

void OzmIO::WriteValueBool(bool value)
{
    // A bool has no type code of its own and takes 4 bytes in a binary file, so it is widened
    // first.
    int v = value ? 1 : 0;
    if (!mImpl->mBinary)
    {
        mImpl->WriteTextNumber(value ? "1" : "0", 1);
        return;
    }
    mImpl->WriteTypedValue('I', &v, 4);
}

void OzmIO::WriteValueByte(char value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        // The cast fixes the sign where plain char is unsigned: byte 0xFF is written as -1 here
        // and as 255 by WriteValueUByte, while a binary file holds the same 'Z' value for both.
        mImpl->WriteTextNumber(text, OzmNumberFormatSigned(text, (signed char)value));
        return;
    }
    mImpl->WriteTypedValue('Z', &value, 1);
}

void OzmIO::WriteValueUByte(unsigned char value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatUnsigned(text, value));
        return;
    }
    mImpl->WriteTypedValue('Z', &value, 1);
}

void OzmIO::WriteValueChar(char value)
{
    if (!mImpl->mBinary)
    {
        mImpl->WriteTextChar(value);
        return;
    }
    mImpl->WriteTypedValue('C', &value, 1);
}

void OzmIO::WriteValueShort(short value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatSigned(text, value));
        return;
    }
    mImpl->WriteTypedValue('Y', &value, 2);
}

void OzmIO::WriteValueUShort(unsigned short value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatUnsigned(text, value));
        return;
    }
    // The same code as a signed short: 65535 and -1 give the same bytes in a binary file, and only
    // the text form tells them apart.
    mImpl->WriteTypedValue('Y', &value, 2);
}

void OzmIO::WriteValueInt(int value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatSigned(text, value));
        return;
    }
    mImpl->WriteTypedValue('I', &value, 4);
}

void OzmIO::WriteValueUInt(unsigned int value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatUnsigned(text, value));
        return;
    }
    mImpl->WriteTypedValue('I', &value, 4);
}

void OzmIO::WriteValueInt64(OzmInt64 value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatSigned(text, value));
        return;
    }
    mImpl->WriteTypedValue('L', &value, 8);
}

void OzmIO::WriteValueUInt64(OzmUInt64 value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatUnsigned(text, value));
        return;
    }
    mImpl->WriteTypedValue('L', &value, 8);
}

void OzmIO::WriteValueFloat(float value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatTrimmed(text, value, 6));
        return;
    }
    mImpl->WriteTypedValue('F', &value, 4);
}

void OzmIO::WriteValueDouble(double value)
{
    if (!mImpl->mBinary)
    {
        char text[kOzmNumberRoom];
        mImpl->WriteTextNumber(text, OzmNumberFormatExact(text, value, 15));
        return;
    }
    mImpl->WriteTypedValue('D', &value, 8);
}

void OzmIO::WriteValueString(const char* text)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.CanWrite()) return;
    if (!impl.CheckFieldOpen()) return;
    // Null is an error here, while an empty string is a value of length 0.
    if (!text)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, kNullValue);
        return;
    }
    if (!impl.mBinary)
    {
        impl.WriteTextString(text);
        return;
    }
    size_t length = std::strlen(text);
    const char* separator = ClassSeparator(text, length);
    size_t stored = length;
    if (stored > UINT32_MAX)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, "Write field error : string longer than 4 GiB");
        return;
    }
    // A short string goes out in one piece with its head: most are names.
    constexpr size_t kShort = 256;
    unsigned char head[5 + kShort];
    head[0] = 'S';
    uint32_t storedLength = uint32_t(stored);
    if (impl.mBigEndian) storedLength = __builtin_bswap32(storedLength);
    std::memcpy(head + 1, &storedLength, 4);
    bool ok;
    if (length <= kShort)
    {
        // Straight into the write buffer when it has room.
        unsigned char* start = impl.Reserve(5 + length);
        // The text goes to the reserved room behind the head, or behind the local head when there
        // is none, so StoreString runs once either way.
        unsigned char* at = start ? start + 5 : head + 5;
        if (start) std::memcpy(start, head, 5);
        StoreString(at, text, length, separator);
        ok = start || impl.Write(head, 5 + length);
    }
    else
    {
        // Longer strings are not copied: the name, the two mark bytes and the class go out one
        // after the other, in the order StoreString gives.
        ok = impl.Write(head, 5);
        if (ok && separator)
        {
            const char* name = separator + 2;
            static const unsigned char mark[2] = {0, 1};
            ok = impl.Write(name, length - size_t(name - text)) && impl.Write(mark, 2) &&
                 impl.Write(text, size_t(separator - text));
        }
        else if (ok)
            ok = impl.Write(text, length);
    }
    if (!ok) return;
    // The separator's two colons became two mark bytes, so the stored length is the text's; the 5
    // are the code and the length field.
    impl.CountValue(5 + stored);
    ++impl.mValueCount;
}

void OzmIO::WriteValueBinary(const void* data, OzmInt64 size)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.CanWrite()) return;
    if (size < 0 || size > GetMaxRawDataSize())
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Raw data size too large for current file mode");
        return;
    }
    if (!impl.CheckFieldOpen()) return;
    // Null is accepted with a size of 0, which writes an empty value.
    if (!data && size > 0)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, kNullValue);
        return;
    }
    if (!impl.mBinary)
    {
        // Within the size limit, so the encoding fits its stack buffer.
        char text[2 + 4 * 2688 / 3 + 8];
        // The first character is left for the opening quote, and the room given is 2 less than the
        // array so that both quotes fit: 3 bytes encode to 4 characters and give a token of 6.
        int32_t length = OzmBase64EncodeBuffer(data, int32_t(size), text + 1, int32_t(sizeof(text) - 2));
        if (length < 0) length = 0;
        text[0] = '"';
        text[1 + length] = '"';
        impl.WriteTextValue(text, size_t(length) + 2, OzmIOImpl::eRawSeparator, 0);
        return;
    }
    unsigned char head[5];
    head[0] = 'R';
    uint32_t length = uint32_t(size);
    if (impl.mBigEndian) length = __builtin_bswap32(length);
    std::memcpy(head + 1, &length, 4);
    if (!impl.Write(head, 5) || !impl.Write(data, size_t(size))) return;
    impl.CountValue(5 + OzmUInt64(size));
    ++impl.mValueCount;
}

// Starts a raw value whose bytes come in pieces: WriteRawBytes must then be called until exactly
// size bytes are given, and EndFieldWrite reports a value left short.
bool OzmIO::BeginRawValue(OzmInt64 size)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.CanWrite()) return false;
    if (!impl.CheckFieldOpen()) return false;
    if (!impl.mBinary)
    {
        // The value is one base64 token that the pieces fill; its encoded
        // length must stay within what the reader decodes (2^31 - 1).
        if (size < 0 || size > kMaxTextRawSize)
        {
            impl.mStatus->SetCode(OzmStatus::eFailure, "Raw data size too large for current file mode");
            return false;
        }
        // Only the opening quote: the closing one is written with the last piece, or just below
        // when there is none to come.
        if (!impl.WriteTextValue("\"", 1, OzmIOImpl::eRawSeparator, 0)) return false;
        impl.mRawCarryCount = 0;
        impl.mRawPending = OzmUInt64(size);
        if (size == 0) return impl.Write("\"", 1);
        return true;
    }
    if (size < 0 || size > GetMaxRawDataSize())
    {
        impl.mStatus->SetCode(OzmStatus::eFailure, "Raw data size too large for current file mode");
        return false;
    }
    unsigned char head[5];
    head[0] = 'R';
    uint32_t length = uint32_t(size);
    if (impl.mBigEndian) length = __builtin_bswap32(length);
    std::memcpy(head + 1, &length, 4);
    if (!impl.Write(head, 5)) return false;
    // The record counts the whole value now, before its bytes come; WriteRawBytes therefore only
    // lowers mRawPending and does not count again.
    impl.CountValue(5 + OzmUInt64(size));
    impl.mRawPending = OzmUInt64(size);
    ++impl.mValueCount;
    return true;
}

bool OzmIO::WriteRawBytes(const void* data, OzmInt64 size)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.CanWrite()) return false;
    if (!data)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, kNullValue);
        return false;
    }
    // More bytes than the value announced would break the record.
    if (size < 0 || OzmUInt64(size) > impl.mRawPending)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter,
                              "Write field error : more raw bytes than the value's announced size");
        return false;
    }
    if (!impl.mBinary)
    {
        // The token was closed with its last byte (or at once, when empty).
        if (impl.mRawPending == 0) return true;
        // Of 10 bytes given as 4 and 6, the second piece brings the pending count from 6 to 0 and
        // is the last: it ends the base64 text and gets the closing quote.
        bool last = OzmUInt64(size) == impl.mRawPending;
        if (!impl.WriteRawText(static_cast<const unsigned char*>(data), size_t(size), last)) return false;
        impl.mRawPending -= OzmUInt64(size);
        return !last || impl.Write("\"", 1);
    }
    if (!impl.Write(data, size_t(size))) return false;
    impl.mRawPending -= OzmUInt64(size);
    return true;
}

void OzmIO::WriteValueTime(const OzmTime& time)
{
    // 0 means that no section is selected, and the file's version then decides. Up to version 2000
    // a time is stored as seconds in a double, later as 64-bit ticks.
    int sectionVersion = GetCurrentSectionVersion();
    if (sectionVersion == 0) sectionVersion = mImpl->mFileVersion;
    if (sectionVersion <= 2000)
    {
        WriteValueDouble(time.GetSecondDouble());
        return;
    }
    OzmInt64 ticks = time.Get();
    if (NeedsTimeConversion()) ticks = OzmTime::ToLegacyTicks(ticks);
    WriteValueInt64(ticks);
}

void OzmIO::WriteValueTimeSpan(const OzmTimeSpan& span)
{
    WriteValueTime(span.GetStart());
    WriteValueTime(span.GetStop());
}

void OzmIO::WriteValueDoubles(const double* values, int count)
{
    if (!values) return;
    OzmIOImpl& impl = *mImpl;
    // A binary run of a few values (a vector, a matrix) goes out in one
    // piece, each value typed as WriteValueDouble types it.
    constexpr int kRun = 16;
    // A text file, a single value and runs of more than 16 go through WriteValueDouble.
    if (!impl.mBinary || count <= 1 || count > kRun)
    {
        for (int i = 0; i < count; ++i) WriteValueDouble(values[i]);
        return;
    }
    if (!impl.CanWrite() || !impl.CheckFieldOpen()) return;
    unsigned char bytes[kRun * 9];
    for (int i = 0; i < count; ++i)
    {
        bytes[9 * i] = 'D';
        std::memcpy(bytes + 9 * i + 1, values + i, 8);
        if (impl.mBigEndian) OzmSwapBytes(bytes + 9 * i + 1, 8);
    }
    if (!impl.Write(bytes, size_t(9 * count))) return;
    // Counted one by one, as single writes would: 3 values add 3 to the count and 27 bytes to the
    // length.
    for (int i = 0; i < count; ++i) impl.CountValue(9);
    impl.mValueCount += count;
}

namespace {
// The typed values of rows gathered in a buffer and written in pieces;
// the record counts every value as WriteTypedValue does. A text file
// takes them one by one.
template <class Stored, class T, class One>
void WriteRun(OzmIOImpl& impl, char code, int rows, const T* data, int valuesPerRow, int stride, One one)
{
    if (rows <= 0 || !data || valuesPerRow < 1) return;
    // The stride is in bytes, and 0 or less means packed rows: 3 floats to a row with a stride of
    // 16 are read at 0, 16 and 32, skipping 4 bytes each time.
    const size_t step = stride > 0 ? size_t(stride) : sizeof(T) * size_t(valuesPerRow);
    const unsigned char* row = reinterpret_cast<const unsigned char*>(data);
    if (!impl.mBinary)
    {
        for (int r = 0; r < rows; ++r, row += step)
            for (int k = 0; k < valuesPerRow; ++k) one(reinterpret_cast<const T*>(row)[k]);
        return;
    }
    if (!impl.CanWrite() || !impl.CheckFieldOpen()) return;
    constexpr size_t kValueBytes = 1 + sizeof(Stored);
    unsigned char buffer[kValueBytes * 1024];
    size_t used = 0;
    // Writes the buffered values and adds them to the record, in this order, so that a failed
    // write is not counted.
    auto flush = [&impl, &buffer, &used] {
        if (!impl.Write(buffer, used)) return false;
        const int values = int(used / kValueBytes);
        impl.mRecords[impl.mDepth].mCount += OzmUInt64(values);
        impl.mRecords[impl.mDepth].mLength += OzmUInt64(used);
        impl.mValueCount += values;
        used = 0;
        return true;
    };
    for (int r = 0; r < rows; ++r, row += step)
    {
        const T* values = reinterpret_cast<const T*>(row);
        for (int k = 0; k < valuesPerRow; ++k)
        {
            // The conversion sets the stored width: a bool of WriteValueRun becomes a 4-byte 0 or
            // 1.
            const Stored value = Stored(values[k]);
            unsigned char* at = buffer + used;
            at[0] = (unsigned char)code;
            std::memcpy(at + 1, &value, sizeof(Stored));
            if (impl.mBigEndian) OzmSwapBytes(at + 1, int(sizeof(Stored)));
            used += kValueBytes;
            // The buffer's size is a whole number of values, so used meets it exactly and a value
            // is never split.
            if (used == sizeof(buffer) && !flush()) return;
        }
    }
    if (used > 0) flush();
}
}  // namespace

void OzmIO::WriteValueRun(int rows, const bool* data, int valuesPerRow, int stride)
{
    WriteRun<int32_t>(*mImpl, 'I', rows, data, valuesPerRow, stride, [this](bool v) { WriteValueBool(v); });
}

void OzmIO::WriteValueRun(int rows, const int* data, int valuesPerRow, int stride)
{
    WriteRun<int32_t>(*mImpl, 'I', rows, data, valuesPerRow, stride, [this](int v) { WriteValueInt(v); });
}

void OzmIO::WriteValueRun(int rows, const float* data, int valuesPerRow, int stride)
{
    WriteRun<float>(*mImpl, 'F', rows, data, valuesPerRow, stride, [this](float v) { WriteValueFloat(v); });
}

void OzmIO::WriteValueRun(int rows, const double* data, int valuesPerRow, int stride)
{
    WriteRun<double>(*mImpl, 'D', rows, data, valuesPerRow, stride, [this](double v) { WriteValueDouble(v); });
}

// Takes values already encoded as type code and payload in the file's byte order; count must be
// the number of values in them, since nothing here looks at the bytes.
void OzmIO::WriteEncodedValues(const void* data, size_t size, int count)
{
    OzmIOImpl& impl = *mImpl;
    if (size == 0 || !impl.CanWrite() || !impl.CheckFieldOpen()) return;
    if (!impl.mBinary || !data || count <= 0)
    {
        impl.mStatus->SetCode(OzmStatus::eInvalidParameter, "Write field error : encoded values need a binary file");
        return;
    }
    if (!impl.Write(data, size)) return;
    impl.mRecords[impl.mDepth].mCount += OzmUInt64(count);
    impl.mRecords[impl.mDepth].mLength += OzmUInt64(size);
    impl.mValueCount += count;
}

// Lends the caller the free end of the write buffer, with room for least bytes or more, to encode
// whole records in place. Null means that the room cannot be lent and nothing was taken. The
// records must come with their headers filled, as no slot of mRecords follows them.
unsigned char* OzmIO::BeginEncodedRecords(size_t least, size_t& room, OzmUInt64& position)
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.mBinary || impl.mBigEndian || impl.mValueCount != 0 || impl.mStatus->Error() ||
        least > OzmIOImpl::kWriteBufferSize)
        return nullptr;
    OzmIORecordSlot& slot = impl.mRecords[impl.mDepth];
    // The level's open record ends before the lent bytes, and its slot is cleared with it.
    if (slot.mStart != 0 && !impl.PatchRecord(impl.mDepth)) return nullptr;
    if (impl.mBuffered > 0 && least > OzmIOImpl::kWriteBufferSize - impl.mBuffered &&
        !impl.FlushWritesKeepingOpenRecords())
        return nullptr;
    // Reached with an empty buffer, or when flushing up to the open records did not free enough:
    // then everything goes out.
    if (impl.mBuffered == 0 || least > OzmIOImpl::kWriteBufferSize - impl.mBuffered)
    {
        // A fresh buffer where the stream stands, as Write starts one.
        if (!impl.mWriteBuffer || !impl.mTop || !impl.FlushWrites()) return nullptr;
        const OzmInt64 at = impl.mTop->Tell();
        if (at <= 0) return nullptr;
        impl.mBufferStart = at;
    }
    room = OzmIOImpl::kWriteBufferSize - impl.mBuffered;
    position = OzmUInt64(impl.mBufferStart) + impl.mBuffered;
    // The end offsets of the records must fit 32 bits wherever in the room they fall.
    if (impl.FieldWidth() == 4 && position + room > UINT32_MAX) return nullptr;
    return impl.mWriteBuffer + impl.mBuffered;
}

void OzmIO::EndEncodedRecords(size_t used)
{
    // Accepts the bytes the caller filled, from the address BeginEncodedRecords gave; used must
    // not exceed the room it told, and nothing else may be written in between.
    mImpl->mBuffered += used;
}

int OzmIO::FieldWidthForRecords() const
{
    return mImpl->FieldWidth();
}

// out must have room for length + 5 bytes. The length is stored unswapped, which suits the files
// BeginEncodedRecords accepts; as ClassSeparator needs, the byte after the text must be readable.
void OzmIO::EncodeStringValue(const char* text, size_t length, unsigned char* out)
{
    out[0] = 'S';
    const uint32_t stored = uint32_t(length);
    std::memcpy(out + 1, &stored, 4);
    StoreString(out + 5, text, length, ClassSeparator(text, length));
}

void OzmIO::WriteValueVector3(const OzmVector4& value)
{
    // The vector's components must lie next to each other, as the first three are read through a
    // pointer to the first.
    WriteValueDoubles(&value[0], 3);
}

void OzmIO::WriteValueVector4(const OzmVector4& value)
{
    WriteValueDoubles(&value[0], 4);
}

// --- Whole fields ----------------------------------------------------------------

void OzmIO::WriteFieldBool(const char* name, bool value)
{
    BeginFieldWrite(name);
    WriteValueBool(value);
    EndFieldWrite();
}

void OzmIO::WriteFieldChar(const char* name, char value)
{
    BeginFieldWrite(name);
    WriteValueChar(value);
    EndFieldWrite();
}

void OzmIO::WriteFieldInt(const char* name, int value)
{
    BeginFieldWrite(name);
    WriteValueInt(value);
    EndFieldWrite();
}

void OzmIO::WriteFieldInt64(const char* name, OzmInt64 value)
{
    BeginFieldWrite(name);
    WriteValueInt64(value);
    EndFieldWrite();
}

void OzmIO::WriteFieldDouble(const char* name, double value)
{
    BeginFieldWrite(name);
    WriteValueDouble(value);
    EndFieldWrite();
}

void OzmIO::WriteFieldDoubles(const char* name, const double* values, int count)
{
    BeginFieldWrite(name);
    WriteValueDoubles(values, count);
    EndFieldWrite();
}

void OzmIO::WriteFieldVector3(const char* name, const OzmVector4& value)
{
    BeginFieldWrite(name);
    WriteValueVector3(value);
    EndFieldWrite();
}

void OzmIO::WriteFieldString(const char* name, const char* text)
{
    BeginFieldWrite(name);
    WriteValueString(text);
    EndFieldWrite();
}

void OzmIO::WriteFieldBinary(const char* name, const void* data, OzmInt64 size)
{
    BeginFieldWrite(name);
    WriteValueBinary(data, size);
    EndFieldWrite();
}

void OzmIO::WriteFieldTime(const char* name, const OzmTime& time)
{
    BeginFieldWrite(name);
    WriteValueTime(time);
    EndFieldWrite();
}

void OzmIO::WriteFieldTimeSpan(const char* name, const OzmTimeSpan& span)
{
    BeginFieldWrite(name);
    WriteValueTimeSpan(span);
    EndFieldWrite();
}

// --- Arrays ------------------------------------------------------------------------

bool OzmIOImpl::WriteArrayRaw(const unsigned char* data, OzmInt64 rows, int rowBytes, int stride, int elementSize,
                              OzmUInt64& written)
{
    written = 0;
    if (rows == 0) return true;
    // Single bytes have no order to reverse, so they take this way in big-endian files too.
    if (!mBigEndian || elementSize == 1)
    {
        // Small arrays join the write buffer; large ones go to the stream
        // as they are.
        auto put = [this, &written](const unsigned char* piece, size_t size) {
            if (size < kDirectWriteSize)
            {
                if (!Write(piece, size)) return false;
                written += size;
                return true;
            }
            // The buffered bytes come before these in the file, so they go out first.
            if (!FlushWrites()) return false;
            const size_t done = mTop->Write(piece, size);
            written += done;
            if (done != size) ReportWriteError("array data", size, done);
            return done == size;
        };
        if (stride == rowBytes) return put(data, size_t(rows) * size_t(rowBytes));
        // Spaced rows are gathered into a staging buffer: one stream write
        // per buffer instead of one per row.
        unsigned char staging[32768];
        // Rows of 12 bytes are gathered 2730 at a time; of rows over 16384 bytes not even two fit,
        // and they are written from where they lie.
        const OzmInt64 perBuffer = OzmInt64(sizeof(staging) / size_t(rowBytes));
        for (OzmInt64 row = 0; row < rows;)
        {
            const unsigned char* piece = data + row * stride;
            size_t fill = size_t(rowBytes);
            if (perBuffer < 2)
                ++row;
            else
            {
                const OzmInt64 take = rows - row < perBuffer ? rows - row : perBuffer;
                OzmIOGatherRows(staging, piece, take, rowBytes, stride);
                fill = size_t(take) * size_t(rowBytes);
                row += take;
                piece = staging;
            }
            if (!put(piece, fill)) return false;
        }
        return true;
    }
    // Byte-reversed elements through a staging buffer, row by row.
    unsigned char staging[4096];
    // Element sizes of 4 and 8 divide 4096, so the buffer fills up exactly, with no element across
    // its end.
    size_t fill = 0;
    for (OzmInt64 row = 0; row < rows; ++row)
    {
        const unsigned char* source = data + row * stride;
        for (int at = 0; at < rowBytes; at += elementSize)
        {
            std::memcpy(staging + fill, source + at, size_t(elementSize));
            OzmSwapBytes(staging + fill, elementSize);
            fill += size_t(elementSize);
            if (fill == sizeof(staging))
            {
                if (!Write(staging, fill)) return false;
                written += fill;
                fill = 0;
            }
        }
    }
    if (fill > 0)
    {
        if (!Write(staging, fill)) return false;
        written += fill;
    }
    return true;
}

bool OzmIOImpl::WriteArrayCompressed(const unsigned char* data, OzmInt64 rows, int rowBytes, int stride,
                                     int elementSize, OzmUInt64& written)
{
    written = 0;
    OzmIOArrayCodec& codec = ArrayCodec();
    StreamSink sink(*this);
    const OzmIOArrayBytes bytes = {data, rows, rowBytes, stride, elementSize, mBigEndian};
    // Arrays over one block go to the block compressor, smaller ones through the single one below.
    if (bytes.Size() > OzmIOArrayCodec::kBlockSize)
    {
        OzmIOArrayCodec::DeflateResult result = codec.DeflateBlocks(bytes, mCompressionLevel, sink, written);
        if (result == OzmIOArrayCodec::eNoCompressor)
        {
            mStatus->SetCode(OzmStatus::eFailure, "Unable to initialize array compressor");
            return false;
        }
        if (result != OzmIOArrayCodec::eDeflated) ReportCompressedWriteError(written);
        return result == OzmIOArrayCodec::eDeflated;
    }
    OzmIOArrayCompressor& compressor = codec.Single();
    if (!compressor.BeginDeflate(mCompressionLevel))
    {
        mStatus->SetCode(OzmStatus::eFailure, "Unable to initialize array compressor");
        return false;
    }
    bool ok = true;
    if (mBigEndian && elementSize > 1)
    {
        unsigned char staging[8192];
        size_t fill = 0;
        for (OzmInt64 row = 0; row < rows && ok; ++row)
        {
            const unsigned char* source = data + row * stride;
            for (int at = 0; at < rowBytes && ok; at += elementSize)
            {
                std::memcpy(staging + fill, source + at, size_t(elementSize));
                OzmSwapBytes(staging + fill, elementSize);
                fill += size_t(elementSize);
                if (fill == sizeof(staging))
                {
                    ok = compressor.Deflate(staging, fill, sink);
                    fill = 0;
                }
            }
        }
        if (ok && fill > 0) ok = compressor.Deflate(staging, fill, sink);
    }
    else if (stride == rowBytes)
    {
        ok = compressor.Deflate(data, size_t(rows) * size_t(rowBytes), sink);
    }
    else if (rowBytes >= 1024)
    {
        // Rows this long get a call each; shorter ones are gathered below, 12-byte rows 2730 to a
        // call.
        for (OzmInt64 row = 0; row < rows && ok; ++row)
            ok = compressor.Deflate(data + row * stride, size_t(rowBytes), sink);
    }
    else
    {
        unsigned char staging[32768];
        OzmInt64 perBuffer = OzmInt64(sizeof(staging) / size_t(rowBytes));
        for (OzmInt64 row = 0; row < rows && ok;)
        {
            const OzmInt64 take = rows - row < perBuffer ? rows - row : perBuffer;
            OzmIOGatherRows(staging, data + row * stride, take, rowBytes, stride);
            row += take;
            ok = compressor.Deflate(staging, size_t(take) * size_t(rowBytes), sink);
        }
    }
    // The compressor may still hold output until it is finished, so the size is taken after this
    // call; WriteArray needs it for the header.
    if (ok) ok = compressor.FinishDeflate(sink);
    written = compressor.GetWritten();
    if (!ok) ReportCompressedWriteError(written);
    return ok;
}

void OzmIOImpl::ReportCompressedWriteError(OzmUInt64 written)
{
    // An error already set stays, being nearer to the cause.
    if (mStatus->Error()) return;
    OzmInt64 at = Tell();
    mStatus->SetCode(OzmStatus::eFailure,
                     "Error writing compressed array data: the compressor or the stream failed after %llu "
                     "bytes at offset %lld of '%s'",
                     (unsigned long long)written, (long long)at, mFullPath.Buffer());
}

// Writes one array as a single value of the field: a 13-byte header, then the elements raw or
// compressed. The stride is in bytes, 0 for packed rows; textKind replaces code in the text form
// only.
bool OzmIOImpl::WriteArray(char code, int rows, const void* data, int valuesPerRow, int stride, int elementSize,
                           char textKind)
{
    if (!CanWrite()) return false;
    if (!CheckFieldOpen()) return false;
    if (rows < 0)
    {
        mStatus->SetCode(OzmStatus::eInvalidParameter, "Write Array Count : negative count");
        return false;
    }
    if (rows > 0 && !data)
    {
        mStatus->SetCode(OzmStatus::eInvalidParameter, "Write Field Error : NULL pointer received");
        return false;
    }
    if (!mVersion7Mode)
    {
        mStatus->SetCode(OzmStatus::eInvalidParameter,
                         "Write field error : Arrays are not supported in OZM files versions prior to 7.0");
        return false;
    }
    if (valuesPerRow < 1)
    {
        mStatus->SetCode(OzmStatus::eInvalidParameter, "Write Array Error : Size must be at least one");
        return false;
    }
    // Multiplied in 64 bits, as the product of two ints can overflow 32: 100000 rows of 100000
    // values are 10000000000 elements.
    OzmInt64 elements = OzmInt64(rows) * OzmInt64(valuesPerRow);
    if (elements > OzmIO::kMaxArrayElements)
    {
        mStatus->SetCode(OzmStatus::eInvalidParameter,
                         "Write Array Error : Attempt to write too many entries in the array");
        return false;
    }
    if (!mBinary)
        return WriteTextArray(textKind ? textKind : code, elements / valuesPerRow,
                              static_cast<const unsigned char*>(data), valuesPerRow,
                              stride == 0 ? int(OzmInt64(valuesPerRow) * elementSize) : stride);

    OzmInt64 rowBytesWide = OzmInt64(valuesPerRow) * elementSize;
    if (rowBytesWide > INT_MAX)
    {
        mStatus->SetCode(OzmStatus::eInvalidParameter,
                         "Write Array Error : Attempt to write too many entries in the array");
        return false;
    }
    int rowBytes = int(rowBytesWide);
    if (stride == 0) stride = rowBytes;
    OzmUInt64 byteSize = OzmUInt64(elements) * OzmUInt64(elementSize);
    // Both limits must be met: 200 ints are 800 bytes and stay raw whatever the minimum is set to.
    bool compress = mCompressArrays && byteSize >= OzmUInt64(mCompressionMinSize) && byteSize >= 1024;

    // The code, 4 bytes of element count, the compression flag, 3 high bytes of the length and 4
    // low ones.
    unsigned char header[13];
    auto fillHeader = [&](OzmUInt64 length) {
        header[0] = (unsigned char)code;
        uint32_t count = uint32_t(elements);
        uint32_t low = uint32_t(length);
        if (mBigEndian)
        {
            count = __builtin_bswap32(count);
            low = __builtin_bswap32(low);
        }
        std::memcpy(header + 1, &count, 4);
        header[5] = compress ? 1 : 0;
        // Bits 32 to 55 of the length, least significant byte first in
        // little-endian files, most significant first in big-endian ones.
        OzmUInt64 high = length >> 32;
        // A length of 0x123456789 gives low 0x23456789 and high 1, stored as 1, 0, 0 in a
        // little-endian file and 0, 0, 1 in a big-endian one.
        for (int i = 0; i < 3; ++i)
            header[6 + i] = (unsigned char)(mBigEndian ? (high >> (8 * (2 - i))) : (high >> (8 * i)));
        std::memcpy(header + 9, &low, 4);
    };
    OzmInt64 headerPosition = Tell();
    // The final size is not known yet when compressing, so the raw size goes in first.
    fillHeader(byteSize);
    if (!Write(header, sizeof(header))) return false;

    OzmUInt64 written = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    bool ok = compress ? WriteArrayCompressed(bytes, rows, rowBytes, stride, elementSize, written)
                       : WriteArrayRaw(bytes, rows, rowBytes, stride, elementSize, written);
    if (!ok) return false;
    // 4000 bytes compressed to 900 get their header written over with 900; an equal size leaves
    // the header right as it is.
    if (written != byteSize)
    {
        fillHeader(written);
        if (!PatchBytes(headerPosition, header, sizeof(header)))
        {
            ReportWriteError("cannot rewrite an array header", 0, 0);
            return false;
        }
    }
    // Code, rest of the header and data as stored: 900 compressed bytes count as 913.
    CountValue(1 + 12 + written);
    ++mValueCount;
    return true;
}

void OzmIO::WriteArrayBool(int rows, const bool* data, int valuesPerRow, int stride)
{
    // An array keeps a bool in one byte, unlike WriteValueBool, which uses four.
    mImpl->WriteArray('b', rows, data, valuesPerRow, stride, 1);
}

void OzmIO::WriteArrayByte(int rows, const char* data, int valuesPerRow, int stride)
{
    mImpl->WriteArray('c', rows, data, valuesPerRow, stride, 1);
}

void OzmIO::WriteArrayInt(int rows, const int* data, int valuesPerRow, int stride)
{
    mImpl->WriteArray('i', rows, data, valuesPerRow, stride, 4);
}

void OzmIO::WriteArrayUInt(int rows, const unsigned int* data, int valuesPerRow, int stride)
{
    // Stored under the same code as signed ints in a binary file; the 'u' reaches only the text
    // form.
    mImpl->WriteArray('i', rows, data, valuesPerRow, stride, 4, 'u');
}

void OzmIO::WriteArrayInt64(int rows, const OzmInt64* data, int valuesPerRow, int stride)
{
    mImpl->WriteArray('l', rows, data, valuesPerRow, stride, 8);
}

void OzmIO::WriteArrayFloat(int rows, const float* data, int valuesPerRow, int stride)
{
    mImpl->WriteArray('f', rows, data, valuesPerRow, stride, 4);
}

void OzmIO::WriteArrayDouble(int rows, const double* data, int valuesPerRow, int stride)
{
    mImpl->WriteArray('d', rows, data, valuesPerRow, stride, 8);
}
