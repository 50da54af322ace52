// OzmIO: the header extension, the identity fields of each section and the
// identity code of its footer.

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/number_text.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/codec/ozm_io_impl.h"
#include "fileio/writer.h"

// Values of the identity and password schemes; every build that reads the
// others' files shares them.
const unsigned char kOzmIOIdentitySeed[16] = {0x5A, 0x17, 0xC3, 0x8E, 0x21, 0x9B, 0x64, 0xF0,
                                              0x3D, 0xA8, 0x72, 0x0F, 0xE6, 0x49, 0xB5, 0x1C};
// Only the first 16 bytes enter Scramble and Unscramble, so the text must stay at least that long.
const char kOzmIOIdentityKey[] = "ozm-section-identity-key";
const unsigned char kOzmIOScrambleConstant = 0x6B;
const unsigned char kOzmIOFooterMarker[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                              0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
const char kOzmIOPasswordKey[6] = "qZ7m%";
const unsigned char kOzmIOPasswordMask = 0x5C;

namespace {
const char* kCreator = "OZM SDK/OZM Plugins";
const char* kCreatorVersion = "2020.3.7";

// |value| clamped to [low, high]; the most negative int counts as the top.
int Clamp(int value, int low, int high)
{
    // Widened because negating INT_MIN overflows an int. The sign is dropped before the range is
    // applied: -5 in 0 to 59 gives 5, and month 0 in 1 to 12 gives 1.
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    if (magnitude > high) return high;
    if (magnitude < low) return low;
    return int(magnitude);
}

// value as exactly width decimal digits, zeros in front.
void AppendPadded(OzmString& out, int value, int width)
{
    // 7 at width 2 gives "07". A value with more digits than width is not cut, so callers clamp
    // first.
    char digits[kOzmNumberRoom];
    int length = OzmNumberFormatSigned(digits, value);
    for (int i = length; i < width; ++i) out += '0';
    out.Append(digits, size_t(length));
}

// Chained XOR: each output byte after the first also takes in the one before it, so a change in
// text or code carries on to later bytes. With code 01 02 and text 30 31 in hex, the first byte is
// 01^30^6B = 5A and the second 5A^31^02 = 69. text must offer 16 readable bytes.
void Scramble(unsigned char code[16], const unsigned char text[16])
{
    unsigned char out[16];
    out[0] = code[0] ^ text[0] ^ kOzmIOScrambleConstant;
    for (int i = 1; i < 16; ++i) out[i] = out[i - 1] ^ text[i] ^ code[i];
    std::memcpy(code, out, 16);
}

// Undoes Scramble with the same text: 5A gives 5A^30^6B = 01 and 69 gives 69^31^5A = 02. The
// predecessor is taken from the scrambled input, which is why the result is built aside and copied
// back at the end.
void Unscramble(unsigned char code[16], const unsigned char text[16])
{
    unsigned char in[16];
    in[0] = code[0] ^ text[0] ^ kOzmIOScrambleConstant;
    for (int i = 1; i < 16; ++i) in[i] = code[i] ^ text[i] ^ code[i - 1];
    std::memcpy(code, in, 16);
}

// Parses optional blanks and a decimal int at text; false when there is none.
bool ParseInt(const char*& text, int& value)
{
    OzmDecimal number;
    OzmInt64 parsed = 0;
    // text and value change only on success. A number outside the int range counts as none.
    const char* after = OzmNumberReadDecimal(text, nullptr, number);
    if (!after || !OzmNumberFits(number, INT_MIN, INT_MAX, parsed)) return false;
    value = int(parsed);
    text = after;
    return true;
}
}  // namespace

void OzmIOFileHeaderInfo::Reset()
{
    mDefaultRenderResolution.Reset();
    mFileVersion = 0;
    mCreationTimeStampPresent = false;
    mCreationTimeStamp = OzmLocalTime();
    mCreator.Clear();
    mIOPlugin = false;
    mPLE = false;
    mBinary = false;
}

// Default hook for subclasses. ReadHeaderExtension calls it while the extension's block is
// current, and a false result makes the whole open fail.
bool OzmIOFileHeaderInfo::ReadExtendedHeaderInformation(OzmIO*)
{
    return true;
}

// Writing counterpart, called before the extension's block is closed, so that added fields end up
// inside it.
void OzmIOFileHeaderInfo::WriteExtendedHeaderInformation(OzmIO*) {}

OzmString OzmIO::GetCreatorString(bool withBuild)
{
    OzmString creator(kCreator);
    creator += " version ";
    creator += kCreatorVersion;
    if (withBuild) creator += " build=0";
    return creator;
}

OzmString OzmIO::FormatCreationTime(const OzmLocalTime& time)
{
    // Clamping keeps each part at its width: year 5 becomes "0005" and millisecond 42 becomes
    // "042". ParseCreationTime reads this form back.
    OzmString text;
    AppendPadded(text, Clamp(time.mYear, 0, 9999), 4);
    text += '-';
    AppendPadded(text, Clamp(time.mMonth, 1, 12), 2);
    text += '-';
    AppendPadded(text, Clamp(time.mDay, 1, 31), 2);
    text += ' ';
    AppendPadded(text, Clamp(time.mHour, 0, 23), 2);
    text += ':';
    AppendPadded(text, Clamp(time.mMinute, 0, 59), 2);
    text += ':';
    AppendPadded(text, Clamp(time.mSecond, 0, 59), 2);
    text += ':';
    AppendPadded(text, Clamp(time.mMillisecond, 0, 999), 3);
    return text;
}

OzmString OzmIO::FormatCompactTimeStamp(const OzmLocalTime& time)
{
    // The widths add up to 2+2+2+2+2+4+2 = 16 characters, just the text length Scramble takes. The
    // order of the parts goes into the codes, so changing it makes existing files fail the
    // identity check.
    OzmString text;
    AppendPadded(text, Clamp(time.mSecond, 0, 59), 2);
    AppendPadded(text, Clamp(time.mMonth, 1, 12), 2);
    AppendPadded(text, Clamp(time.mHour, 0, 23), 2);
    AppendPadded(text, Clamp(time.mDay, 1, 31), 2);
    // Hundredths, to fit two digits: 987 becomes 98, so 980 to 989 give the same stamp.
    AppendPadded(text, Clamp(time.mMillisecond, 0, 999) / 10, 2);
    AppendPadded(text, Clamp(time.mYear, 0, 9999), 4);
    AppendPadded(text, Clamp(time.mMinute, 0, 59), 2);
    return text;
}

bool OzmIO::ParseCreationTime(const char* text, OzmLocalTime& time)
{
    if (!text) return false;
    // Fields are filled as they are parsed, so a failure can leave time partly changed. Ranges are
    // not checked here, and text after the millisecond is ignored.
    int* fields[7] = {&time.mYear,   &time.mMonth,  &time.mDay,        &time.mHour,
                      &time.mMinute, &time.mSecond, &time.mMillisecond};
    const char separators[7] = {'-', '-', ' ', ':', ':', ':', 0};
    for (int i = 0; i < 7; ++i)
    {
        if (!ParseInt(text, *fields[i])) return false;
        if (separators[i] == ' ') continue;  // the blank before the hour is taken by the next number
        if (separators[i] != 0)
        {
            if (*text != separators[i]) return false;
            ++text;
        }
    }
    return true;
}

void OzmIO::ComputeIdentityCode(const OzmLocalTime& time, unsigned char code[16])
{
    // Three rounds over the seed: stamp, key, stamp. WriteIdentityFields stores the result of the
    // first round alone as FileId, which is what ties the footer to the field.
    OzmString compact = FormatCompactTimeStamp(time);
    const unsigned char* stamp = reinterpret_cast<const unsigned char*>(compact.Buffer());
    std::memcpy(code, kOzmIOIdentitySeed, 16);
    Scramble(code, stamp);
    Scramble(code, reinterpret_cast<const unsigned char*>(kOzmIOIdentityKey));
    Scramble(code, stamp);
}

bool OzmIO::CheckIdentityCode(const OzmLocalTime& time, const unsigned char footerCode[16],
                              const unsigned char identity[16])
{
    // Rounds are undone last one first, which is again stamp, key, stamp. Footer and field must
    // both come back to the seed they started from; they are compared with each other rather than
    // with the constant.
    OzmString compact = FormatCompactTimeStamp(time);
    const unsigned char* stamp = reinterpret_cast<const unsigned char*>(compact.Buffer());
    unsigned char fromFooter[16], fromField[16];
    std::memcpy(fromFooter, footerCode, 16);
    std::memcpy(fromField, identity, 16);
    Unscramble(fromFooter, stamp);
    Unscramble(fromFooter, reinterpret_cast<const unsigned char*>(kOzmIOIdentityKey));
    Unscramble(fromFooter, stamp);
    Unscramble(fromField, stamp);
    return std::memcmp(fromFooter, fromField, 16) == 0;
}

void OzmIO::WriteHeaderExtension(OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    int version = impl.mFileVersion;
    BeginFieldWrite("OZMHeaderExtension");
    BeginBlockWrite();
    // ReadHeaderExtension uses this number to decide which parts to look for; TCDefinition,
    // written from 7700 on, is read only above 1003.
    WriteFieldInt("OZMHeaderVersion", version < 7700 ? 1003 : 1004);
    WriteFieldInt("OZMVersion", version);
    if (impl.mBinary) WriteFieldInt("EncryptionType", impl.mEncrypted ? 1 : 0);
    if (headerInfo && headerInfo->mDefaultRenderResolution.mIsOK &&
        !headerInfo->mDefaultRenderResolution.mResolutionMode.IsEmpty())
    {
        const OzmIODefaultRenderResolution& resolution = headerInfo->mDefaultRenderResolution;
        BeginFieldWrite("CurrentCameraResolution");
        BeginBlockWrite();
        WriteFieldString("CameraName", resolution.mCameraName.Buffer());
        WriteFieldString("CameraResolutionMode", resolution.mResolutionMode.Buffer());
        WriteFieldDouble("CameraResolutionW", resolution.mResolutionW);
        WriteFieldDouble("CameraResolutionH", resolution.mResolutionH);
        EndBlockWrite();
        EndFieldWrite();
    }
    const OzmLocalTime& time = impl.mCreationTime;
    BeginFieldWrite("CreationTimeStamp");
    BeginBlockWrite();
    WriteFieldInt("Version", 1000);
    WriteFieldInt("Year", time.mYear);
    WriteFieldInt("Month", time.mMonth);
    WriteFieldInt("Day", time.mDay);
    WriteFieldInt("Hour", time.mHour);
    WriteFieldInt("Minute", time.mMinute);
    WriteFieldInt("Second", time.mSecond);
    WriteFieldInt("Millisecond", time.mMillisecond);
    EndBlockWrite();
    EndFieldWrite();
    WriteFieldString("Creator", GetCreatorString(false).Buffer());
    // No writer counts as genuine. The block is written only when it would hold something: version
    // 7500 with a genuine writer gets no OtherFlags at all.
    bool genuine = !impl.mWriter || impl.mWriter->IsGenuine();
    if (impl.mWriter && (version >= 7700 || !genuine))
    {
        BeginFieldWrite("OtherFlags");
        BeginBlockWrite();
        if (version >= 7700) WriteFieldInt("TCDefinition", OzmGetTimeCodeDefinition());
        if (!genuine) WriteFieldInt("FlagIOPlugin", 1);
        EndBlockWrite();
        EndFieldWrite();
    }
    if (headerInfo) headerInfo->WriteExtendedHeaderInformation(this);
    EndBlockWrite();
    EndFieldWrite();
}

// position is both input and result: it moves past the extension once that was loaded, and stays
// put when none is found, which is not an error.
bool OzmIO::ReadHeaderExtension(OzmInt64& position, OzmIOFileHeaderInfo* headerInfo)
{
    OzmIOImpl& impl = *mImpl;
    OzmInt64 nestedStart = 0, recordEnd = 0, after = 0;
    if (!OzmIOFieldBlock::FindFirstField(impl, position, "OZMHeaderExtension", nestedStart, recordEnd, after))
    {
        impl.Seek(position);
        return true;
    }
    OzmIOFieldBlock* block = OzmHookNew<OzmIOFieldBlock>(impl, nestedStart, recordEnd, nullptr);
    if (!block->Load())
    {
        OzmHookDelete(block);
        impl.mStatus->SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", impl.mFileNamePart.Buffer());
        return false;
    }
    // The field reads work on mCurrentBlock, so the extension's block stands in for it until the
    // end. From here on failures go into ok; an early return would leak the block and lose the
    // saved one.
    OzmIOFieldBlock* saved = impl.mCurrentBlock;
    impl.mCurrentBlock = block;
    bool ok = true;
    int headerVersion = ReadFieldInt("OZMHeaderVersion", 0);
    impl.mFileVersion = ReadFieldInt("OZMVersion", 0);
    if (headerInfo) headerInfo->mFileVersion = impl.mFileVersion;
    if (impl.mBinary)
    {
        int encryption = ReadFieldInt("EncryptionType", 0);
        if (encryption == 1)
        {
            impl.mEncrypted = true;
        }
        else if (encryption != 0)
        {
            impl.mStatus->SetCode(OzmStatus::eFailure, "Encryption type is not supported");
            ok = false;
        }
    }
    // Each later part needs a higher header version: time stamp and creator above 1001, flags
    // above 1002. Without an info they are skipped, the time code definition included.
    if (headerVersion > 1000 && headerInfo && BeginFieldRead("CurrentCameraResolution"))
    {
        if (BeginBlockRead())
        {
            OzmIODefaultRenderResolution& resolution = headerInfo->mDefaultRenderResolution;
            resolution.mCameraName = ReadFieldString("CameraName", "");
            resolution.mResolutionMode = ReadFieldString("CameraResolutionMode", "");
            resolution.mResolutionW = ReadFieldDouble("CameraResolutionW", 0.0);
            resolution.mResolutionH = ReadFieldDouble("CameraResolutionH", 0.0);
            resolution.mIsOK = true;
            EndBlockRead();
        }
        EndFieldRead();
    }
    if (headerVersion > 1001 && headerInfo)
    {
        if (BeginFieldRead("CreationTimeStamp"))
        {
            if (BeginBlockRead())
            {
                if (ReadFieldInt("Version", 0) >= 1000)
                {
                    OzmLocalTime& stamp = headerInfo->mCreationTimeStamp;
                    stamp.mYear = ReadFieldInt("Year", 0);
                    stamp.mMonth = ReadFieldInt("Month", 0);
                    stamp.mDay = ReadFieldInt("Day", 0);
                    stamp.mHour = ReadFieldInt("Hour", 0);
                    stamp.mMinute = ReadFieldInt("Minute", 0);
                    stamp.mSecond = ReadFieldInt("Second", 0);
                    stamp.mMillisecond = ReadFieldInt("Millisecond", 0);
                    headerInfo->mCreationTimeStampPresent = true;
                }
                EndBlockRead();
            }
            EndFieldRead();
        }
        headerInfo->mCreator = ReadFieldString("Creator", "");
    }
    if (headerVersion > 1002 && headerInfo && BeginFieldRead("OtherFlags"))
    {
        if (BeginBlockRead())
        {
            headerInfo->mPLE = ReadFieldInt("FlagPLE", 0) == 1;
            headerInfo->mIOPlugin = ReadFieldInt("FlagIOPlugin", 0) == 1;
            // The present value doubles as the default, so a file without the field leaves it
            // unchanged.
            if (headerVersion > 1003) impl.mTimeCodeDefinition = ReadFieldInt("TCDefinition", impl.mTimeCodeDefinition);
            EndBlockRead();
        }
        EndFieldRead();
    }
    // A failed nested load has reported itself.
    if (impl.mStatus->Error()) ok = false;
    // The subclass reads its fields from the extension's own block.
    if (ok && headerInfo) ok = headerInfo->ReadExtendedHeaderInformation(this);
    // Restored before the delete, so that mCurrentBlock is not left pointing at freed memory.
    impl.mCurrentBlock = saved;
    OzmHookDelete(block);
    position = after;
    impl.Seek(position);
    return ok;
}

bool OzmIO::WriteIdentityFields()
{
    OzmIOImpl& impl = *mImpl;
    if (!impl.mBinary) return !impl.mStatus->Error();
    unsigned char identity[16];
    std::memcpy(identity, kOzmIOIdentitySeed, 16);
    OzmString compact = FormatCompactTimeStamp(impl.mCreationTime);
    Scramble(identity, reinterpret_cast<const unsigned char*>(compact.Buffer()));
    WriteFieldBinary("FileId", identity, 16);
    // The check rebuilds the stamp from this text. Both formats clamp to the same ranges, so the
    // rebuilt stamp equals the one used above.
    WriteFieldString("CreationTime", FormatCreationTime(impl.mCreationTime).Buffer());
    WriteFieldString("Creator", GetCreatorString(true).Buffer());
    return !impl.mStatus->Error();
}

bool OzmIO::ReadIdentityFields()
{
    OzmIOImpl& impl = *mImpl;
    OzmIOFieldBlock* block = impl.mCurrentBlock;
    if (!block) return false;
    // Zeroed so that a Source text shorter than 16 characters is padded with zeros.
    unsigned char identity[16] = {};
    bool hasIdentity = false;
    if (BeginFieldRead("FileId"))
    {
        // Only a binary value of exactly 16 bytes is taken; anything else falls through to Source.
        if (GetNextValueType() == 'R')
        {
            OzmInt64 size = 0;
            const void* bytes = ReadValueBinary(&size);
            if (bytes && size == 16)
            {
                std::memcpy(identity, bytes, 16);
                hasIdentity = true;
            }
        }
        EndFieldRead();
    }
    if (!hasIdentity && BeginFieldRead("Source"))
    {
        // Older files: a text of up to 16 characters; a longer one is cut.
        const char* source = ReadValueString();
        size_t length = std::strlen(source);
        std::memcpy(identity, source, length < 16 ? length : 16);
        hasIdentity = true;
        EndFieldRead();
    }
    OzmLocalTime time;
    bool hasTime = false;
    if (BeginFieldRead("CreationTime"))
    {
        hasTime = ParseCreationTime(ReadValueString(), time);
        EndFieldRead();
    }
    unsigned char footerCode[16];
    // The code is expected in the 16 bytes right after the block's end.
    bool codeRead = impl.Seek(block->GetEndPosition()) && impl.ReadExact(footerCode, 16);
    // Back to the start, so that later reads of the section are not affected by the fields taken
    // here.
    block->Rewind();
    bool isLast = impl.mCurrentSection == impl.mSectionStarts.GetCount() - 1;
    // With either field present, both must be there and agree with the footer: a FileId without a
    // CreationTime fails. With neither, section 0 of 2 passes, while the last section passes only
    // if its footer code could not be read.
    if (hasIdentity || hasTime)
        return hasIdentity && hasTime && codeRead && CheckIdentityCode(time, footerCode, identity);
    return !(isLast && codeRead);
}
