/*
 * Reads and writes C3D motion files block by block, translating between the word and float layouts
 * of Intel, DEC and MIPS processors. On reading, ReadProcessorType finds the layout and rewinds,
 * then ReadHeader, ReadNextParameter and ReadPoint take their bytes from one buffer that LoadBlock
 * refills. mBlock, mPosition and mBytes describe that buffer together, so reading, skipping and
 * seeking must keep them in step. Parameter values are stored as little-endian words and Intel
 * floats, which OzmC3dValue relies on. Writing bypasses the buffer and produces little-endian
 * words and DEC floats, with provisional header words that can be patched later.
 */
#include "fileio/motion/c3d_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fileio/read/byte_cursor.h"
#include "fileio/read/read_limits.h"

namespace {
// One conversion between two float layouts: source byte k goes to place mPerm[k], then mAdjust is
// added to output byte mByte, which holds the sign and the top seven exponent bits. A step of 1
// there moves the exponent by 2, a factor of 4, which is how far DEC and Intel differ in reading
// the same bits.
struct FloatRule
{
    int mFrom;
    int mTo;
    int mPerm[4];
    int mByte;
    int mAdjust;
};
// Intel 1.0 is 00 00 80 3F: the Intel to DEC rule moves it to 80 3F 00 00, and the +1 on byte 1
// gives 80 40 00 00, which is 1.0 in DEC form.
const FloatRule kFloatRules[] = {
    {eOzmC3dDec, eOzmC3dIntel, {2, 3, 0, 1}, 3, -1}, {eOzmC3dMips, eOzmC3dIntel, {3, 2, 1, 0}, 3, 0},
    {eOzmC3dIntel, eOzmC3dDec, {2, 3, 0, 1}, 1, +1}, {eOzmC3dMips, eOzmC3dDec, {1, 0, 3, 2}, 1, +1},
    {eOzmC3dIntel, eOzmC3dMips, {3, 2, 1, 0}, 0, 0}, {eOzmC3dDec, eOzmC3dMips, {1, 0, 3, 2}, 0, -1},
};

void PutWord(std::vector<unsigned char>& out, uint16_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

void PutFloat(std::vector<unsigned char>& out, float value)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);
    // The value's own bytes are taken as Intel form, so this needs a little-endian host.
    OzmC3dConvertFloat(eOzmC3dIntel, eOzmC3dDec, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}
}  // namespace

void OzmC3dSwapWord(int from, int to, unsigned char* bytes)
{
    // Intel and DEC words share one byte order, so the bytes change places only when exactly one
    // side is MIPS.
    if (from != to && (from == eOzmC3dMips) != (to == eOzmC3dMips)) std::swap(bytes[0], bytes[1]);
}

void OzmC3dConvertFloat(int from, int to, unsigned char* bytes)
{
    if (from == to) return;
    // Zero has to skip the exponent step: DEC zero to Intel would turn byte 3 from 0 into 255, a
    // huge negative number.
    if (bytes[0] == 0 && bytes[2] == 0 && bytes[3] == 0 && (bytes[1] & 0x7F) == 0) return;
    for (const FloatRule& rule : kFloatRules)
    {
        if (rule.mFrom != from || rule.mTo != to) continue;
        unsigned char out[4];
        for (int k = 0; k < 4; ++k) out[rule.mPerm[k]] = bytes[k];
        out[rule.mByte] = uint8_t(out[rule.mByte] + rule.mAdjust);
        std::memcpy(bytes, out, 4);
        return;
    }
}

// ---- Values ------------------------------------------------------------------------------------

OzmInt64 OzmC3dValue::IntAt(size_t k) const
{
    if (k >= Count()) return 0;
    const unsigned char* at = mData.data() + k * size_t(ElementSize());
    switch (mType)
    {
    case -1:
        return static_cast<signed char>(*at);
    case 1:
        return *at;
    case 2:
        return OzmLoad<int16_t>(at, false);
    case 4:
    {
        // Floats are cut toward zero. NaN fails both comparisons and gives 0, as does a value too
        // large for the integer, whose cast would be undefined.
        const double value = FloatAt(k);
        return value > -9e18 && value < 9e18 ? OzmInt64(value) : 0;
    }
    default:
        return 0;
    }
}

double OzmC3dValue::FloatAt(size_t k) const
{
    // IntAt checks the index for these types, and it calls back here only for type 4, so the two
    // cannot loop.
    if (mType != 4) return double(IntAt(k));
    if (k >= Count()) return 0.0;
    return OzmLoad<float>(mData.data() + k * 4, false);
}

size_t OzmC3dValue::EntryCount() const
{
    // The first dimension is the length of one string: 40 characters with a first dimension of 4
    // make 10 entries. A first dimension of 0 gives no entries instead of a division by zero.
    const size_t first = mDimensions.empty() ? 1 : size_t(mDimensions[0]);
    return first > 0 ? Count() / first : 0;
}

std::string_view OzmC3dValue::Entry(size_t k) const
{
    const size_t first = mDimensions.empty() ? 1 : size_t(mDimensions[0]);
    if (k >= EntryCount() || ElementSize() != 1) return std::string_view();
    // The view points into mData, so it lasts only as long as the value is unchanged, and any
    // padding in the entry is still in it.
    return std::string_view(reinterpret_cast<const char*>(mData.data()) + k * first, first);
}

// ---- The stream --------------------------------------------------------------------------------

OzmC3dBlockFile::~OzmC3dBlockFile()
{
    CloseStream();
}

bool OzmC3dBlockFile::OpenStream(const char* path, const char* mode)
{
    CloseStream();
    mWriting = mode && mode[0] == 'w';
    mPosition = mBytes = 0;
    // -1 means no block is loaded yet; the first LoadBlock makes it 0.
    mBlock = -1;
    mEnd = false;
    mFileSize = 0;
    mProcessor = eOzmC3dIntel;
    if (!path || !(mWriting ? mFile.OpenReplacing(path, 3, true) : mFile.Open(path, 1, true))) return false;
    if (!mWriting)
    {
        const OzmInt64 size = mFile.GetSize();
        mFileSize = size > 0 ? OzmUInt64(size) : 0;
    }
    return true;
}

bool OzmC3dBlockFile::CloseStream()
{
    if (!mFile.IsOpen()) return false;
    return mFile.Close();
}

// CloseStream does not commit, and neither does the destructor, so a writer has to call this
// before closing.
bool OzmC3dBlockFile::CommitStream()
{
    if (!mFile.IsOpen()) return false;
    return mFile.Commit();
}

bool OzmC3dBlockFile::LoadBlock()
{
    mPosition = 0;
    mBytes = mFile.Read(mBuffer, kBlockSize);
    // Counted even when nothing was read, so after a failed load mBlock is one past the last block
    // and mBytes is 0, which ReadBytes then takes as the end.
    ++mBlock;
    if (mBytes == 0)
    {
        mEnd = true;
        return false;
    }
    return true;
}

// Copies across block borders, loading the next block whenever the buffer is used up. On failure,
// part of the output may already be filled and the position moved on.
bool OzmC3dBlockFile::ReadBytes(void* out, size_t count)
{
    unsigned char* to = static_cast<unsigned char*>(out);
    while (count > 0)
    {
        if (mPosition >= mBytes)
        {
            // A short block is the file's last.
            if (mBlock >= 0 && mBytes < size_t(kBlockSize))
            {
                mEnd = true;
                return false;
            }
            if (!LoadBlock()) return false;
        }
        const size_t n = std::min(count, mBytes - mPosition);
        std::memcpy(to, mBuffer + mPosition, n);
        to += n;
        mPosition += n;
        count -= n;
    }
    return true;
}

bool OzmC3dBlockFile::SkipBytes(OzmUInt64 count)
{
    const OzmUInt64 inBuffer = mBytes - mPosition;
    if (count <= inBuffer)
    {
        mPosition += size_t(count);
        return true;
    }
    // Whole blocks are passed over by seeking; the file's size bounds them.
    const OzmUInt64 target = OzmUInt64(mBlock) * kBlockSize + mPosition + count;
    // Without a loaded block there is no position to count from, so a skip of more than 0 bytes
    // fails before the first read.
    if (mBlock < 0 || target > mFileSize)
    {
        mEnd = true;
        return false;
    }
    // Ending exactly at the file's end on a block border leaves no block to load, yet the skip
    // succeeded: in a file of three full blocks, target block 3 does not exist but the target
    // equals mFileSize.
    if (!SeekBlock(OzmInt64(target / kBlockSize))) return target == mFileSize && target % kBlockSize == 0;
    if (target % kBlockSize > mBytes)
    {
        mEnd = true;
        return false;
    }
    mPosition = size_t(target % kBlockSize);
    return true;
}

uint16_t OzmC3dBlockFile::Word(const unsigned char* bytes) const
{
    // Only MIPS words are big-endian.
    return OzmLoad<uint16_t>(bytes, mProcessor == eOzmC3dMips);
}

float OzmC3dBlockFile::Float(const unsigned char* bytes) const
{
    unsigned char b[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    OzmC3dConvertFloat(mProcessor, eOzmC3dIntel, b);
    return OzmLoad<float>(b, false);
}

bool OzmC3dBlockFile::ReadWord(uint16_t& value)
{
    unsigned char b[2];
    if (!ReadBytes(b, 2)) return false;
    value = Word(b);
    return true;
}

bool OzmC3dBlockFile::ReadFloat(float& value)
{
    unsigned char b[4];
    if (!ReadBytes(b, 4)) return false;
    value = Float(b);
    return true;
}

bool OzmC3dBlockFile::SeekBlock(OzmInt64 index)
{
    if (index < 0) return false;
    mEnd = false;
    // After a full block the file already stands at the next one, so going forward needs no seek.
    // This holds only while nothing else moves mFile between loads.
    if (index == mBlock + 1 && mBlock >= 0 && mBytes == size_t(kBlockSize)) return LoadBlock();
    if (index == mBlock && mBytes > 0)
    {
        mPosition = 0;
        return true;
    }
    if (mFile.Seek(index * kBlockSize, SEEK_SET) != 0)
    {
        mEnd = true;
        return false;
    }
    // LoadBlock adds one, which brings mBlock to index.
    mBlock = index - 1;
    return LoadBlock();
}

bool OzmC3dBlockFile::Restore(OzmInt64 block, size_t position)
{
    // A negative block is a place saved before anything was loaded, so it restores to the start of
    // the file.
    if (block < 0) return SeekBlock(0) && (mPosition = 0, true);
    if (!SeekBlock(block) || position > mBytes) return false;
    mPosition = position;
    return true;
}

int OzmC3dBlockFile::ReadProcessorType()
{
    int type = eOzmC3dIntel;
    // The fourth byte of block 1 holds 83 plus the processor's number, so 84 gives 1 and 86 gives
    // 3. Anything else, or a file too short to have that block, counts as Intel.
    if (SeekBlock(1) && mBytes >= 4) type = int(mBuffer[3]) - 83;
    if (type < 1 || type > 3) type = eOzmC3dIntel;
    // ReadHeader reads from the current position, so the stream must be back at block 0.
    // mProcessor is not set here; until it is, words and floats decode as Intel.
    SeekBlock(0);
    return type;
}

bool OzmC3dBlockFile::ReadHeader()
{
    unsigned char key[2];
    if (!ReadBytes(key, 2)) return false;
    // Loaded little-endian for every processor, since the key is two separate bytes: 02 50 gives
    // 0x5002, key 5 and parameter block 2.
    const int first = OzmLoad<uint16_t>(key, false);
    if ((first >> 12) != 5) return false;
    mParameterBlock = first & 0x0FFF;
    uint16_t words[5];
    for (uint16_t& word : words)
        if (!ReadWord(word)) return false;
    mPoints = words[0];
    mAnalogs = words[1];
    mFirstFrame = words[2];
    mLastFrame = words[3];
    mMaxGap = words[4];
    uint16_t dataStart = 0, samples = 0;
    float scale = 0.0f, rate = 0.0f;
    if (!ReadFloat(scale) || !ReadWord(dataStart) || !ReadWord(samples) || !ReadFloat(rate)) return false;
    // A negative scale marks points stored as floats and must pass through; ReadPoint chooses the
    // record's layout by its sign.
    if (scale >= 0.0f && !(scale > 0.001f && scale < 1000.0f)) scale = 0.1449f;
    if (!(rate > 0.001f && rate < 1000.0f)) rate = 30.0f;
    mScale = scale;
    mDataStart = dataStart;
    mAnalogSamples = samples;
    mFrameRate = rate;
    uint16_t labelKey = 0, events = 0;
    if (!SkipBytes(274) || !ReadWord(labelKey) || !ReadWord(events)) return false;
    // The event table is not used; the format holds at most 18 events.
    const OzmUInt64 shown = events > 18 ? 18 : events;
    return SkipBytes(shown * 9);
}

bool OzmC3dBlockFile::ReadNextParameter(OzmC3dParameter& parameter)
{
    unsigned char head[2];
    // A zero length or id closes the section. False also means the bytes ran out, so it ends the
    // walk either way.
    if (!ReadBytes(head, 2) || head[0] == 0 || head[1] == 0) return false;
    const int length = static_cast<signed char>(head[0]);
    parameter = OzmC3dParameter();
    parameter.mLocked = length < 0;
    parameter.mId = static_cast<signed char>(head[1]);
    // The length is a signed byte whose minus sign means locked; -128 gives 128 characters, which
    // just fit.
    char name[128];
    const size_t nameLength = size_t(length < 0 ? -length : length);
    uint16_t offset = 0;
    if (!ReadBytes(name, nameLength) || !ReadWord(offset)) return false;
    parameter.mName.assign(name, nameLength);
    // The offset counts its own two bytes, so below 3 there is no body, and the parameter has just
    // a name and id.
    if (offset < 3) return true;
    // The rest of the record, read whole and parsed within its bounds.
    unsigned char body[65536];
    const size_t size = size_t(offset) - 2;
    if (!ReadBytes(body, size)) return false;
    OzmByteCursor cursor(body, size);
    if (parameter.mId > 0)
    {
        OzmC3dValue value;
        value.mType = cursor.I8();
        const int count = cursor.U8();
        OzmUInt64 elements = 1;
        for (int d = 0; d < count && cursor.Ok(); ++d)
        {
            const int dimension = cursor.U8();
            value.mDimensions.push_back(dimension);
            // Saturating keeps an overflowing product from wrapping to a small count that would
            // pass the fit check below.
            if (!OzmReadMultiply(elements, OzmUInt64(dimension), elements)) elements = UINT64_MAX;
        }
        // No dimensions means a single value; AppendParameter turns a lone dimension of 1 back
        // into a count of 0.
        if (count == 0) value.mDimensions.push_back(1);
        const int size1 = value.ElementSize();
        const bool known = value.mType == -1 || value.mType == 1 || value.mType == 2 || value.mType == 4;
        // An unknown type or too many elements leaves the parameter without a value but still
        // returns true: the whole body has been read, so the stream already stands at the next
        // record.
        if (cursor.Ok() && known && OzmReadCountFits(elements, OzmUInt64(size1), cursor.Remaining()))
        {
            const unsigned char* data = cursor.Take(size_t(elements) * size_t(size1));
            value.mData.assign(data, data + size_t(elements) * size_t(size1));
            // Host form, little-endian words and Intel floats.
            for (size_t k = 0; k < size_t(elements); ++k)
            {
                unsigned char* at = value.mData.data() + k * size_t(size1);
                if (size1 == 2) OzmC3dSwapWord(mProcessor, eOzmC3dIntel, at);
                if (size1 == 4) OzmC3dConvertFloat(mProcessor, eOzmC3dIntel, at);
            }
            parameter.mValue = std::move(value);
            parameter.mHasValue = true;
        }
        else
            return true;
    }
    const size_t described = cursor.U8();
    if (cursor.Ok() && described <= cursor.Remaining())
    {
        const std::string_view text = cursor.Text(described);
        parameter.mDescription.assign(text.data(), text.size());
    }
    return true;
}

bool OzmC3dBlockFile::ReadPoint(double scale, double unit, double* xyz, bool& valid)
{
    unsigned char local[16];
    const size_t size = scale < 0.0 ? 16 : 8;
    const unsigned char* at;
    // A record lying wholly in the buffer is used in place; one that crosses a block border is
    // gathered in local.
    if (mBytes - mPosition >= size)
    {
        at = mBuffer + mPosition;
        mPosition += size;
    }
    else
    {
        if (!ReadBytes(local, size)) return false;
        at = local;
    }
    if (scale >= 0.0)
    {
        for (int axis = 0; axis < 3; ++axis) xyz[axis] = double(int16_t(Word(at + 2 * axis))) * scale * unit;
        valid = (at[7] & 0x80) == 0;
        return true;
    }
    for (int axis = 0; axis < 3; ++axis) xyz[axis] = double(Float(at + 4 * axis)) * unit;
    const double fourth = Float(at + 12);
    // The low 16 bits of the fourth value, read as a signed word, are the flag: 0.0 is valid, -1.0
    // becomes 0xFFFF and is a gap. The clamp keeps the integer cast in range.
    valid = !std::isnan(fourth) && int16_t(uint16_t(OzmInt64(std::fmax(-9e18, std::fmin(9e18, fourth))) & 0xFFFF)) >= 0;
    // A point without a finite position is a gap, whatever its flag says.
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
    {
        valid = false;
        xyz[0] = xyz[1] = xyz[2] = 0.0;
    }
    return true;
}

// ---- Writing -----------------------------------------------------------------------------------

bool OzmC3dBlockFile::WriteBytes(const void* data, size_t count)
{
    return mFile.Write(data, count) == count;
}

bool OzmC3dBlockFile::WriteFill(uint8_t byte, size_t count)
{
    unsigned char block[kBlockSize];
    std::memset(block, byte, sizeof(block));
    while (count > 0)
    {
        const size_t n = std::min(count, sizeof(block));
        if (!WriteBytes(block, n)) return false;
        count -= n;
    }
    return true;
}

bool OzmC3dBlockFile::WriteWord(uint16_t value)
{
    const unsigned char b[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
    return WriteBytes(b, 2);
}

bool OzmC3dBlockFile::WriteFloat(float value)
{
    unsigned char b[4];
    std::memcpy(b, &value, 4);
    OzmC3dConvertFloat(eOzmC3dIntel, eOzmC3dDec, b);
    return WriteBytes(b, 4);
}

OzmC3dPatch OzmC3dBlockFile::WritePatchableWord(uint16_t value)
{
    OzmC3dPatch patch;
    patch.mPosition = mFile.Tell();
    patch.mValue = value;
    if (!WriteWord(value)) patch.mPosition = -1;
    return patch;
}

// Returns to where writing stood, even after a failed write, so sequential output can go on. A
// position of -1, left by a failed WritePatchableWord, is refused.
bool OzmC3dBlockFile::Patch(OzmC3dPatch& patch, uint16_t value)
{
    if (patch.mPosition < 0) return false;
    const OzmInt64 here = mFile.Tell();
    if (mFile.Seek(patch.mPosition, SEEK_SET) != 0) return false;
    const bool ok = WriteWord(value);
    patch.mValue = value;
    return mFile.Seek(here, SEEK_SET) == 0 && ok;
}

bool OzmC3dBlockFile::WriteHeader()
{
    // Both this word and the data start below are provisional; their positions are kept so that
    // Patch can replace them.
    mKeyPatch = WritePatchableWord(0x5002);
    bool ok = mKeyPatch.mPosition >= 0 && WriteWord(uint16_t(mPoints)) && WriteWord(uint16_t(mAnalogs)) &&
              WriteWord(uint16_t(mFirstFrame)) && WriteWord(uint16_t(mLastFrame)) && WriteWord(uint16_t(mMaxGap)) &&
              WriteFloat(mScale);
    mDataStartPatch = WritePatchableWord(10);
    // Mirrors the fields ReadHeader takes and ends 302 bytes in; the rest of the block is not
    // filled here.
    ok = ok && mDataStartPatch.mPosition >= 0 && WriteWord(uint16_t(mAnalogSamples)) && WriteFloat(mFrameRate) &&
         WriteFill(0, 274) && WriteWord(12345) && WriteWord(0);
    return ok;
}

// Builds the record ReadNextParameter parses. The name must not be empty nor the id 0, as either
// would read back as the end of the section. Only a positive id carries a value.
void OzmC3dBlockFile::AppendParameter(std::vector<unsigned char>& section, const OzmC3dParameter& parameter)
{
    // 127 is the longest length a signed byte can hold with either sign.
    const size_t nameLength = std::min<size_t>(parameter.mName.size(), 127);
    section.push_back(uint8_t(parameter.mLocked ? -int(nameLength) : int(nameLength)));
    section.push_back(uint8_t(int8_t(parameter.mId)));
    section.insert(section.end(), parameter.mName.begin(), parameter.mName.begin() + std::ptrdiff_t(nameLength));
    const size_t offsetAt = section.size();
    PutWord(section, 0);
    if (parameter.mId > 0)
    {
        const OzmC3dValue& value = parameter.mValue;
        section.push_back(uint8_t(int8_t(value.mType)));
        const bool scalar = value.mDimensions.size() == 1 && value.mDimensions[0] == 1;
        if (scalar)
            section.push_back(0);
        else
        {
            section.push_back(uint8_t(value.mDimensions.size()));
            for (int dimension : value.mDimensions) section.push_back(uint8_t(dimension));
        }
        for (size_t k = 0; k < value.Count(); ++k)
        {
            const unsigned char* at = value.mData.data() + k * size_t(value.ElementSize());
            if (value.ElementSize() == 4)
                PutFloat(section, OzmLoad<float>(at, false));
            else
                section.insert(section.end(), at, at + value.ElementSize());
        }
    }
    const size_t described = std::min<size_t>(parameter.mDescription.size(), 255);
    section.push_back(uint8_t(described));
    section.insert(section.end(), parameter.mDescription.begin(),
                   parameter.mDescription.begin() + std::ptrdiff_t(described));
    // For a scalar word without description this is 2 for the offset, 1 type, 1 dimension count, 2
    // data and 1 description length: 7, stored as 07 00.
    const size_t offset = section.size() - offsetAt;
    section[offsetAt] = uint8_t(offset & 0xFF);
    section[offsetAt + 1] = uint8_t(offset >> 8);
}

// The result tells whether the bytes were written; fitted tells whether the coordinates could be
// stored, and becomes false only in the word form.
bool OzmC3dBlockFile::WritePoint(const double* xyz, bool valid, double scale, double unit, bool& fitted)
{
    fitted = true;
    if (scale < 0.0)
    {
        unsigned char bytes[16];
        for (int axis = 0; axis < 4; ++axis)
        {
            float value = axis < 3 ? float(xyz[axis] / unit) : (valid ? 0.0f : -1.0f);
            std::memcpy(bytes + 4 * axis, &value, 4);
            OzmC3dConvertFloat(eOzmC3dIntel, eOzmC3dDec, bytes + 4 * axis);
        }
        return WriteBytes(bytes, 16);
    }
    unsigned char bytes[8] = {};
    int16_t words[3] = {};
    for (int axis = 0; axis < 3; ++axis)
    {
        // Cut toward zero: 12.57 with scale 0.1 and unit 1 is stored as 125 and reads back as
        // 12.5. NaN fails the range test below and so becomes a gap too.
        const double value = std::trunc(xyz[axis] / (scale * unit));
        // A coordinate past a word would wrap: the point is written as a gap.
        if (!(value >= -32768.0 && value <= 32767.0))
        {
            fitted = false;
            break;
        }
        words[axis] = int16_t(value);
    }
    if (!fitted) valid = false;
    // A point that did not fit keeps zero coordinates, while a gap whose coordinates fit still has
    // them written.
    for (int axis = 0; axis < 3 && fitted; ++axis)
    {
        bytes[2 * axis] = uint8_t(uint16_t(words[axis]) & 0xFF);
        bytes[2 * axis + 1] = uint8_t(uint16_t(words[axis]) >> 8);
    }
    bytes[6] = 0;
    bytes[7] = valid ? 0 : 128;
    return WriteBytes(bytes, 8);
}
