#pragma once
// The block layer of C3D files: 512-byte blocks read through a buffered
// stream, words and floats in the three processor formats (Intel, DEC,
// MIPS), the header block, the records of the parameter section and the
// per-frame point records. Nothing reads the whole file: blocks are loaded
// as the reads reach them, and a value straddling two blocks is read whole.
// Files are written in the DEC format.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/disk_file.h"
#include "base/ozm_types.h"

enum EOzmC3dProcessor
{
    eOzmC3dIntel = 1,
    eOzmC3dDec = 2,
    eOzmC3dMips = 3
};

// The two bytes of a word swapped when exactly one side is MIPS.
void OzmC3dSwapWord(int from, int to, unsigned char* bytes);
// The four bytes of a float from one processor format to another.
void OzmC3dConvertFloat(int from, int to, unsigned char* bytes);

// A typed array of a parameter: -1 char, 1 byte, 2 signed 16-bit integer,
// 4 float; elements in host form, first dimension varying fastest.
struct OzmC3dValue
{
    int mType = 0;
    std::vector<int> mDimensions;
    std::vector<unsigned char> mData;

    int ElementSize() const { return mType == -1 ? 1 : mType; }
    size_t Count() const { return ElementSize() > 0 ? mData.size() / size_t(ElementSize()) : 0; }
    // Element k as an integer or a float (0 outside the value).
    OzmInt64 IntAt(size_t k) const;
    double FloatAt(size_t k) const;
    // Entry k of the first-level split: the run of first-dimension
    // elements at k x first dimension (a char value's text).
    size_t EntryCount() const;
    std::string_view Entry(size_t k) const;
};

// One record of the parameter section.
struct OzmC3dParameter
{
    std::string mName;
    bool mLocked = false;
    // Negative: the group -id; positive: a parameter of group id.
    int mId = 0;
    std::string mDescription;
    bool mHasValue = false;
    OzmC3dValue mValue;
};

// A place in the file and the word written there, for rewriting it.
struct OzmC3dPatch
{
    OzmInt64 mPosition = -1;
    uint16_t mValue = 0;
};

class OzmC3dBlockFile
{
public:
    static constexpr int kBlockSize = 512;

    OzmC3dBlockFile() = default;
    virtual ~OzmC3dBlockFile();
    OzmC3dBlockFile(const OzmC3dBlockFile&) = delete;
    OzmC3dBlockFile& operator=(const OzmC3dBlockFile&) = delete;

    // "rb" or "wb"; an open stream is closed first. A stream written goes
    // to a new file beside path, which takes path's place at CommitStream
    // (OzmDiskFile::OpenReplacing).
    bool OpenStream(const char* path, const char* mode);
    // True when a stream was open and closed without error. A stream
    // written is dropped: path keeps what it held.
    bool CloseStream();
    // Closes a stream written and puts its file in path's place; false,
    // with path as it was, when that or a write before failed.
    bool CommitStream();
    bool IsOpen() const { return mFile.IsOpen(); }
    // The size of the file opened for reading.
    OzmUInt64 GetFileSize() const { return mFileSize; }

    // ---- Reading ---------------------------------------------------------------
    bool ReadBytes(void* out, size_t count);
    bool SkipBytes(OzmUInt64 count);
    bool ReadByte(uint8_t& value) { return ReadBytes(&value, 1); }
    bool ReadWord(uint16_t& value);
    bool ReadFloat(float& value);
    // index counts from 0; the read position goes to the block's start.
    bool SeekBlock(OzmInt64 index);
    // Byte 4 of block 2 less 83 (Intel outside 1..3), then back to block 0.
    int ReadProcessorType();
    bool ReadHeader();
    // The next record; false at the end of the section (a 0 name length or
    // id) or when the stream ends. Values are read only within the
    // record's offset.
    bool ReadNextParameter(OzmC3dParameter& parameter);
    // One point: integer data (scale >= 0) as words x scale x unit, float
    // data as floats x unit; valid from the camera byte or the fourth
    // float.
    bool ReadPoint(double scale, double unit, double* xyz, bool& valid);
    // The current place, to come back to with Restore.
    void Remember(OzmInt64& block, size_t& position) const
    {
        block = mBlock;
        position = mPosition;
    }
    bool Restore(OzmInt64 block, size_t position);
    bool AtEnd() const { return mEnd; }

    // ---- Writing ---------------------------------------------------------------
    bool WriteBytes(const void* data, size_t count);
    bool WriteFill(uint8_t byte, size_t count);
    bool WriteWord(uint16_t value);
    // In the DEC format.
    bool WriteFloat(float value);
    OzmC3dPatch WritePatchableWord(uint16_t value);
    bool Patch(OzmC3dPatch& patch, uint16_t value);
    bool WriteHeader();
    // The record appended to section (offset word filled in).
    static void AppendParameter(std::vector<unsigned char>& section, const OzmC3dParameter& parameter);
    // Integer words or DEC floats; false when a coordinate does not fit a
    // word at the scale (the point is then written as invalid).
    bool WritePoint(const double* xyz, bool valid, double scale, double unit, bool& fitted);

    // ---- Header fields ---------------------------------------------------------
    int mParameterBlock = 2;
    int mPoints = 0;
    int mAnalogs = 0;
    int mFirstFrame = 1;
    int mLastFrame = 1;
    int mMaxGap = 0;
    float mScale = -1.0f;
    int mDataStart = 0;
    int mAnalogSamples = 1;
    float mFrameRate = 30.0f;
    int mProcessor = eOzmC3dIntel;

protected:
    bool LoadBlock();
    uint16_t Word(const unsigned char* bytes) const;
    float Float(const unsigned char* bytes) const;

    OzmDiskFile mFile;
    bool mWriting = false;
    unsigned char mBuffer[kBlockSize];
    size_t mPosition = 0;
    size_t mBytes = 0;
    OzmInt64 mBlock = -1;
    bool mEnd = false;
    OzmUInt64 mFileSize = 0;
    OzmC3dPatch mKeyPatch;
    OzmC3dPatch mDataStartPatch;
};
