/*
 * Turns C3D marker files into marker names and scene points and writes them back, on top of the
 * block reads and writes of OzmC3dBlockFile. Reading runs ReadHeader, ReadMarkerNames and then
 * ReadFrame once per frame, each leaving the read position where the next begins. The header gives
 * counts and scale, the parameters give the unit factor and the axis map, and ReadFrame applies
 * them to the points. Writing runs WriteHeader, WriteMarkerNames, WriteFrame and finally WriteEnd,
 * which goes back to patch two header words. ReadTimeCode can be called between reads, since it
 * restores the position.
 */
#include "fileio/motion/c3d_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fileio/io_settings.h"
#include "fileio/read/read_limits.h"
#include "objects/manager.h"
#include "objects/user_notification.h"

namespace {
// Changes only the ASCII letters A to Z, whatever the locale.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Builds a one-element parameter of group 1, the number WriteMarkerNames gives the POINT group.
// Type 2 is stored as a 16-bit word and any other type as a four-byte float, so type must then be
// 4 for ElementSize to match the data.
OzmC3dParameter Scalar(const char* name, int type, double number)
{
    OzmC3dParameter parameter;
    parameter.mName = name;
    parameter.mId = 1;
    parameter.mHasValue = true;
    parameter.mValue.mType = type;
    parameter.mValue.mDimensions = {1};
    if (type == 2)
    {
        // Low byte first: 300 is 0x012C and gives the bytes 0x2C, 0x01.
        const uint16_t word = uint16_t(int16_t(number));
        parameter.mValue.mData = {uint8_t(word & 0xFF), uint8_t(word >> 8)};
    }
    else
    {
        const float value = float(number);
        parameter.mValue.mData.resize(4);
        std::memcpy(parameter.mValue.mData.data(), &value, 4);
    }
    return parameter;
}

OzmC3dParameter Text(const char* name, const char* text)
{
    OzmC3dParameter parameter;
    parameter.mName = name;
    parameter.mId = 1;
    parameter.mHasValue = true;
    parameter.mValue.mType = -1;
    // The terminating null is left out, so "+X" is stored as two characters with the dimension 2.
    const size_t length = std::strlen(text);
    parameter.mValue.mDimensions = {int(length)};
    parameter.mValue.mData.assign(text, text + length);
    return parameter;
}

// A run of names as one (width, count) char array, each name blank-filled.
OzmC3dParameter Labels(const std::string& name, const std::vector<std::string>& names, size_t first, size_t count,
                       size_t width, bool blanks)
{
    // With blanks set the array stays all spaces and names is not looked at. Otherwise first +
    // count must not pass the end of names, since the loop indexes it unchecked.
    OzmC3dParameter parameter;
    parameter.mName = name;
    parameter.mId = 1;
    parameter.mHasValue = true;
    parameter.mValue.mType = -1;
    parameter.mValue.mDimensions = {int(width), int(count)};
    parameter.mValue.mData.assign(width * count, ' ');
    for (size_t k = 0; k < count && !blanks; ++k)
    {
        const std::string& label = names[first + k];
        // A label ends at the width or at its first byte below 2, and the rest of its row keeps
        // the spaces. With width 7, row 2 starts at byte 14.
        for (size_t c = 0; c < width && c < label.size() && static_cast<unsigned char>(label[c]) >= 2; ++c)
            parameter.mValue.mData[k * width + c] = uint8_t(label[c]);
    }
    return parameter;
}

// Where the screen axis text names (1 X, 2 Y, 3 Z) and its sign.
bool ScreenAxis(std::string_view text, int& axis, int& sign)
{
    // The sign is optional and counts as plus when left out. Only the character after it is looked
    // at. On failure axis keeps the caller's value, though sign has already been set.
    size_t at = 0;
    sign = 1;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) sign = text[at++] == '-' ? -1 : 1;
    if (at >= text.size()) return false;
    const char letter = text[at] >= 'a' && text[at] <= 'z' ? char(text[at] - 'a' + 'A') : text[at];
    if (letter < 'X' || letter > 'Z') return false;
    // W comes just before X, so X, Y and Z become 1, 2 and 3. Counting from 1 lets a map entry
    // carry a sign, which 0 could not.
    axis = letter - 'W';
    return true;
}
}  // namespace

OzmInt64 OzmC3dFile::FirstFrame(OzmTime start, double rate)
{
    // 1.5 s at 30 frames a second is frame 45. The range test keeps the conversion to a 64-bit
    // integer defined; a NaN fails it and gives -1 as well.
    const double value = std::floor(start.GetSecondDouble() * rate + 0.5);
    return value > -9e18 && value < 9e18 ? OzmInt64(value) : -1;
}

void OzmC3dFile::TellPlace(OzmReadStop& stop) const
{
    OzmInt64 block = 0;
    size_t position = 0;
    Remember(block, position);
    // Block 2 at position 10 is byte 2 x 512 + 10 = 1034. A negative block, the initial value,
    // leaves stop as it was. The reason already in stop is passed on with the place.
    if (block >= 0) stop.AtOffset(OzmUInt64(block) * kBlockSize + position, stop.mWhy.Buffer());
}

bool OzmC3dFile::ReadHeader(int& markers, OzmTime& start, int& frames, double& rate, double& scale)
{
    if (!IsOpen()) return false;
    // The processor type has to be known first, because it decides how the header's words and
    // floats are converted.
    mProcessor = ReadProcessorType();
    if (!OzmC3dBlockFile::ReadHeader() || mPoints == 0) return false;
    if (mLastFrame < mFirstFrame || mDataStart < 1 || mParameterBlock < 1) return false;
    const OzmUInt64 frameCount = OzmUInt64(mLastFrame - mFirstFrame + 1);
    // Every frame's points and analog data lie after the data start.
    const OzmUInt64 pointBytes = mScale < 0.0f ? 16 : 8;
    // A negative scale marks float data, with four floats a point instead of four words. Forty
    // points without analog values take 640 bytes a frame as floats and 320 as integers.
    const OzmUInt64 analogBytes = mScale < 0.0f ? 4 : 2;
    const OzmUInt64 frameBytes = OzmUInt64(mPoints) * pointBytes + OzmUInt64(mAnalogs) * analogBytes;
    const OzmUInt64 dataOffset = OzmUInt64(mDataStart - 1) * kBlockSize;
    // The offset is compared first: if the data started past the end of the file, the unsigned
    // subtraction would wrap to a huge size.
    if (dataOffset > GetFileSize() || !OzmReadCountFits(frameCount, frameBytes, GetFileSize() - dataOffset))
        return false;
    markers = mPoints;
    start.SetSecondDouble(double(mFirstFrame) / double(mFrameRate));
    frames = int(frameCount);
    rate = mFrameRate;
    // Nothing is left for the caller to scale, since ReadFrame applies mScale and the unit factor
    // itself.
    scale = 1.0;
    return SeekBlock(mParameterBlock - 1);
}

bool OzmC3dFile::ReadMarkerNames(std::vector<OzmString>& names, bool actorPrefix)
{
    // These are reset on every call so that nothing of an earlier file carries over, and they
    // stand when no parameter changes them. The unit starts as millimetres, 0.1 cm.
    mPointGroup = 1;
    mUsesPrefixes = false;
    mUnit = 0.1;
    const int up =
        mSettings ? mSettings->GetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionUpAxisUsedInFile", 3) : 3;
    // Entry k names the scene axis, counted from 1, that file axis k goes to. With up axis 3, file
    // y goes to scene z and file z to scene y; with any other setting the axes keep their places.
    mAxisMap[0] = 1;
    mAxisMap[1] = up == 3 ? 3 : 2;
    mAxisMap[2] = up == 3 ? 2 : 3;
    // Passes the section's own four bytes, which WriteMarkerNames also puts before the first
    // record.
    if (!SkipBytes(4)) return false;
    size_t filled = 0;
    OzmC3dParameter parameter;
    while (ReadNextParameter(parameter))
    {
        const std::string& name = parameter.mName;
        if (name == "POINT" && parameter.mId < 0)
        {
            // Records met before this one are matched against group 1.
            mPointGroup = -parameter.mId;
            continue;
        }
        if (!parameter.mHasValue) continue;
        const OzmC3dValue& value = parameter.mValue;
        if (name == "USES_PREFIXES")
        {
            // The value itself is not looked at, only that there is one.
            if (actorPrefix) mUsesPrefixes = true;
        }
        else if (name == "UNITS")
        {
            // Only the point units matter; the analog channels' "mV" and
            // the like leave the positions alone.
            if (parameter.mId != mPointGroup || value.mType != -1 || value.Count() == 0) continue;
            const std::string_view text = value.Entry(0);
            const char first = Lower(text[0]);
            const char second = text.size() > 1 ? Lower(text[1]) : 0;
            // The factors lead to centimetres. The first letter decides, except after m, where a
            // second m tells millimetres from metres. An unknown letter keeps the factor already
            // set.
            if (first == 'c')
                mUnit = 1.0;
            else if (first == 'f')
                mUnit = 30.48;
            else if (first == 'i')
                mUnit = 2.54;
            else if (first == 'm')
                mUnit = second == 'm' ? 0.1 : 100.0;
        }
        else if ((name == "X_SCREEN" || name == "Y_SCREEN") && value.mType == -1)
        {
            int axis = 0, sign = 1;
            if (!ScreenAxis(value.Entry(0), axis, sign)) continue;
            const int t = name[0] == 'X' ? 0 : 1;
            // The slot that held the named axis takes what slot t held, so the map stays a
            // permutation of the three axes. From 1, 3, 2, a Y_SCREEN of "-Y" gives 1, -2, -3: the
            // displaced axis gets the sign too.
            for (int k = 0; k < 3; ++k)
            {
                if (std::abs(mAxisMap[k]) != axis) continue;
                mAxisMap[k] = std::abs(mAxisMap[t]) * sign;
                break;
            }
            mAxisMap[t] = axis * sign;
        }
        else if (name.find("LABELS") != std::string::npos && parameter.mId == mPointGroup && value.mType == -1)
        {
            // filled runs on across records, so LABELS2 continues where LABELS stopped. Labels
            // beyond the marker count are dropped.
            const size_t entries = std::min<size_t>(value.EntryCount(), 255);
            for (size_t k = 0; k < entries && filled < names.size(); ++k)
            {
                std::string_view label = value.Entry(k);
                while (!label.empty() && (label.back() == ' ' || label.back() == '\t' || label.back() == '\r' ||
                                          label.back() == '\n' || label.back() == 0))
                    label.remove_suffix(1);
                names[filled++] = std::string(label).c_str();
            }
        }
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::string name = names[i].Buffer();
        if (name.empty())
        {
            char number[16];
            // A marker without a label is named by its index from 0, so the eighth becomes 0007.
            std::snprintf(number, sizeof(number), "%04d", int(i));
            name = number;
        }
        if (!mUsesPrefixes)
        {
            // Actor:LWrist becomes LWrist here, or Actor_LWrist when prefixes are kept. Only the
            // first colon cuts, so A:B:C becomes B_C.
            const size_t colon = name.find(':');
            if (colon != std::string::npos) name.erase(0, colon + 1);
        }
        for (char& c : name)
            if (c == ':') c = '_';
        names[i] = name.c_str();
    }
    // The header counts blocks from 1, SeekBlock from 0.
    return SeekBlock(mDataStart - 1);
}

bool OzmC3dFile::ReadFrame(std::vector<OzmVector4>& points, int markers, OzmTime& time, int& counter, OzmTime period,
                           bool)
{
    // Points read before a failure stay in the list, while counter and time move on only after the
    // whole frame. The fourth component is 0 for a valid point and 1 for a missing one.
    for (int i = 0; i < markers; ++i)
    {
        double file[3];
        bool valid = false;
        if (!ReadPoint(mScale, mUnit, file, valid)) return false;
        OzmVector4 point(0.0, 0.0, 0.0, valid ? 0.0 : 1.0);
        for (int k = 0; k < 3; ++k)
        {
            // With the map 1, 3, 2 a file point (10, 20, 30) lands at (-10, 30, 20), before any
            // rounding.
            const int entry = mAxisMap[k];
            const int target = std::abs(entry) - 1;
            if (target < 0 || target > 2) continue;
            // File x runs against the scene axis it names unless the map
            // says so by its sign; y and z go the way of theirs.
            const bool negate = k == 0 ? entry > 0 : entry < 0;
            point[target] = negate ? -file[k] : file[k];
        }
        points.push_back(point);
    }
    // The analog values follow each frame's points; left unread, they would be taken for the next
    // frame's points.
    if (!SkipBytes(OzmUInt64(mAnalogs) * (mScale < 0.0f ? 4 : 2))) return false;
    ++counter;
    time += period;
    return true;
}

bool OzmC3dFile::ReadTimeCode(OzmTime& time)
{
    OzmInt64 block = 0;
    size_t position = 0;
    Remember(block, position);
    bool found = false;
    // Starts again at the top of the parameter section, so ReadHeader must have set
    // mParameterBlock.
    if (SeekBlock(mParameterBlock - 1) && SkipBytes(4))
    {
        OzmC3dParameter parameter;
        while (ReadNextParameter(parameter))
        {
            if (parameter.mName != "TIMECODES" || !parameter.mHasValue) continue;
            // Fewer than four integers is not a time code; it is passed over.
            const OzmC3dValue& value = parameter.mValue;
            if (value.mType == 2 && value.Count() >= 4)
            {
                time.SetTime(int(value.IntAt(0)), int(value.IntAt(1)), int(value.IntAt(2)), int(value.IntAt(3)));
                found = true;
            }
            // The first TIMECODES record with a value settles the result, even when it has the
            // wrong form.
            break;
        }
    }
    Restore(block, position);
    return found;
}

bool OzmC3dFile::WriteHeader(int markers, OzmTime start, int frames, double rate, double scale)
{
    mPoints = markers;
    mAnalogs = 0;
    mMaxGap = 0;
    // Only the sign of scale is used: zero and above choose integer words, below zero floats.
    mScale = scale >= 0.0 ? 0.14490029f : -1.0f;
    // The data start is known only once WriteMarkerNames has sized the parameter section; WriteEnd
    // then puts it into the header.
    mDataStart = 0;
    mAnalogSamples = 1;
    mFrameRate = float(rate);
    OzmInt64 first = FirstFrame(start, rate);
    // No frame: the last frame comes before the first, and a header word
    // holds no frame -1, so such a range starting at 0 starts at 1.
    if (frames <= 0 && first == 0) first = 1;
    mFirstFrame = int(first);
    // Both ends count, so 5 frames from frame 10 end at 14.
    mLastFrame = int(first + frames - 1);
    mParameterBlock = 2;
    const bool ok = OzmC3dBlockFile::WriteHeader();
    // The header block is 512 bytes; its writes took 302 of them.
    return ok && WriteFill(0, kBlockSize - 302);
}

bool OzmC3dFile::WriteMarkerNames(const std::vector<OzmString>& names)
{
    mNames.clear();
    for (const OzmString& name : names) mNames.push_back(name.Buffer());
    mNoted.assign(mNames.size(), false);
    // The fourth byte is the processor type plus 83, so 85 stands for DEC. The third is the block
    // count, filled in when the section is complete.
    std::vector<unsigned char> section = {1, 80, 0, 85};
    OzmC3dParameter group;
    group.mName = "POINT";
    group.mId = -1;
    OzmC3dBlockFile::AppendParameter(section, group);
    OzmC3dBlockFile::AppendParameter(section, Scalar("USED", 2, double(mPoints)));
    OzmC3dBlockFile::AppendParameter(section, Scalar("FRAMES", 2, double(mLastFrame - mFirstFrame + 1)));
    const size_t dataStartAt = section.size() + 2 + 10 + 2 + 2;
    OzmC3dBlockFile::AppendParameter(section, Scalar("DATA_START", 2, 0.0));
    OzmC3dBlockFile::AppendParameter(section, Scalar("SCALE", 4, double(mScale)));
    OzmC3dBlockFile::AppendParameter(section, Scalar("RATE", 4, double(mFrameRate)));
    OzmC3dBlockFile::AppendParameter(section, Text("X_SCREEN", "+X"));
    OzmC3dBlockFile::AppendParameter(section, Text("Y_SCREEN", "+Z"));
    OzmC3dBlockFile::AppendParameter(section, Text("UNITS", "mm  "));
    if (!mNames.empty())
    {
        size_t longest = 0;
        for (const std::string& name : mNames) longest = std::max(longest, name.size());
        // A dimension is one byte: labels longer than 254 are cut.
        const size_t width = std::min<size_t>(longest + 1, 255);
        for (int pass = 0; pass < 2; ++pass)
        {
            const char* base = pass == 0 ? "LABELS" : "DESCRIPTIONS";
            // One dimension byte holds at most 255, so 600 names become LABELS and LABELS2 with
            // 255 each and LABELS3 with 90.
            for (size_t first = 0, record = 1; first < mNames.size(); first += 255, ++record)
            {
                const size_t count = std::min<size_t>(255, mNames.size() - first);
                std::string name = base;
                if (record > 1) name += std::to_string(record);
                OzmC3dBlockFile::AppendParameter(section,
                                                 Labels(name, mNames, first, count, pass == 0 ? width : 32, pass == 1));
            }
        }
    }
    // Rounds up to whole blocks: 700 bytes become 1024, which is 2 blocks.
    const size_t padded = (section.size() + kBlockSize - 1) / kBlockSize * kBlockSize;
    section.resize(padded, 0);
    const size_t blocks = padded / kBlockSize;
    section[2] = uint8_t(std::min<size_t>(blocks, 255));
    // The header is block 1 and this section starts at block 2, so a section of 2 blocks puts the
    // data at block 4.
    mDataStart = int(blocks) + 2;
    section[dataStartAt] = uint8_t(mDataStart & 0xFF);
    section[dataStartAt + 1] = uint8_t(mDataStart >> 8);
    return WriteBytes(section.data(), section.size());
}

bool OzmC3dFile::WriteFrame(const OzmVector4* points, int count, OzmTime, int frame)
{
    for (int i = 0; i < count; ++i)
    {
        const OzmVector4& p = points[i];
        // Undoes what ReadFrame does with the map 1, 3, 2, which the written "+X" and "+Z" axes
        // produce under any up-axis setting.
        const double xyz[3] = {-p[0], p[2], p[1]};
        bool fitted = true;
        if (!WritePoint(xyz, p[3] <= 0.5, mScale, 0.1, fitted)) return false;
        // Each marker is noted at most once, however many frames it falls out of range in.
        if (fitted || size_t(i) >= mNoted.size() || mNoted[size_t(i)]) continue;
        mNoted[size_t(i)] = true;
        if (OzmUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr)
        {
            const std::string text = "C3D: marker \"" + mNames[size_t(i)] +
                                     "\" lies beyond the integer range in frame " + std::to_string(frame) +
                                     " and is written as a gap there";
            notification->AddDetail(OzmUserNotification::eFileIONotify, text.c_str());
        }
    }
    return true;
}

bool OzmC3dFile::WriteEnd()
{
    // Both patches go to the open stream, so this has to run before Commit. The low byte of the
    // first word is the parameter block, 2, as set in WriteHeader.
    return Patch(mKeyPatch, uint16_t(0x5000 | 2)) && Patch(mDataStartPatch, uint16_t(mDataStart));
}
