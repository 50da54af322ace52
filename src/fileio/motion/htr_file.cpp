/*
 * Parses the text of HTR motion files: the header, the segment hierarchy, the base positions and
 * the frame lines of each segment. ParseLayout drives the first three in that order and stops on
 * the first segment's section line; from there SectionSegment tells which segment a section
 * belongs to and ReadFrame takes one line at a time. The header must be parsed first, since its
 * units and rotation order are used to convert the numbers after it. The methods share the
 * reader's current line, and several of them stop on a section line so that the next one can
 * examine it.
 */
#include "fileio/motion/htr_file.h"

#include <cmath>
#include <cstring>

namespace {
// The values are the positions in kSections, because ReadKeyword returns an index into the table;
// both must keep the same order.
enum ESection
{
    eHeader,
    eHierarchy,
    eBasePosition,
    eEndOfFile
};

// Follows the order of kHeaderKeywords entry by entry, since ParseHeaderLines switches on the
// index that ReadKeyword returns. A keyword added to one has to be added at the same place in the
// other.
enum EHeaderKeyword
{
    eFileType,
    eDataType,
    eFileVersion,
    eNumSegments,
    eNumFrames,
    eDataFrameRate,
    eEulerRotationOrder,
    eCalibrationUnits,
    eRotationUnits,
    eGlobalAxisofGravity,
    eBoneLengthAxis,
    eScaleFactor
};

constexpr OzmMotionKeyword kSections[] = {
    {"[Header]", 0}, {"[SegmentNames&Hierarchy]", 0}, {"[BasePosition]", 0}, {"[EndOfFile]", 0}, {"", 0}};
constexpr OzmMotionKeyword kHeaderKeywords[] = {{"FileType", 0},
                                                {"DataType", 0},
                                                {"FileVersion", 0},
                                                {"NumSegments", 0},
                                                {"NumFrames", 0},
                                                {"DataFrameRate", 0},
                                                {"EulerRotationOrder", 0},
                                                {"CalibrationUnits", 0},
                                                {"RotationUnits", 0},
                                                {"GlobalAxisofGravity", 0},
                                                {"BoneLengthAxis", 0},
                                                {"ScaleFactor", 0},
                                                {"", 0}};
constexpr OzmMotionKeyword kFileTypes[] = {{"htr", 0}, {"", 0}};
constexpr OzmMotionKeyword kDataTypes[] = {{"HTRS", 0}, {"", 0}};
// The index found here picks the entry of kOrderOfFileOrder, so the two arrays run in parallel:
// "ZXY" is entry 3, which is eEulerYXZ there.
constexpr OzmMotionKeyword kEulerOrders[] = {{"ZYX", 0}, {"YXZ", 0}, {"XZY", 0}, {"ZXY", 0},
                                             {"YZX", 0}, {"XYZ", 0}, {"", 0}};
// The file lists the axes in the order the rotations are written; the node
// applies them in the reverse order.
constexpr EOzmRotationOrder kOrderOfFileOrder[] = {eEulerXYZ, eEulerZXY, eEulerYZX, eEulerYXZ, eEulerXZY, eEulerZYX};
constexpr OzmMotionKeyword kUnits[] = {{"mm", 0}, {"cm", 0}, {"in", 0}, {"", 0}};
// Parallel to kUnits and leading to centimetres: 10 in becomes 25.4.
constexpr double kUnitFactors[] = {0.1, 1.0, 2.54};
constexpr OzmMotionKeyword kRotationUnits[] = {{"Degrees", 0}, {"Radians", 0}, {"", 0}};
// Parallel to kRotationUnits and leading to degrees; the second factor is 180 / pi.
constexpr double kRotationFactors[] = {1.0, 57.29577951308232};
constexpr OzmMotionKeyword kAxes[] = {{"X", 0}, {"Y", 0}, {"Z", 0}, {"", 0}};
// Names longer than this are refused.
constexpr size_t kMaxName = 255;

// Copies of the static tables: the counts belong to one parse.
template <size_t N>
struct Table
{
    // N is deduced from the array passed in, so a table can grow without its length being stated
    // at each use.
    explicit Table(const OzmMotionKeyword (&source)[N])
    {
        for (size_t i = 0; i < N; ++i) mEntries[i] = source[i];
    }
    OzmMotionKeyword mEntries[N];
    operator OzmMotionKeyword*() { return mEntries; }
};

// An empty rest is tested first, so a blank line is simply not a section.
bool StartsSection(std::string_view rest)
{
    return !rest.empty() && rest[0] == '[';
}
}  // namespace

void OzmHtrFile::RotationMatrix(OzmAMatrix& m, const OzmVector4& xyz) const
{
    // The conversion takes the angles in the order's own sequence.
    const OzmEulerAxes& axes = mOrderAxes;
    // If the order's axes are i = 2, j = 0 and k = 1, the angles are passed as z, x, y. mOrderAxes
    // must belong to mEulerOrder, which is why the header parser sets both together.
    OzmEulerToMatrix(m, OzmVector4(xyz[axes.i], xyz[axes.j], xyz[axes.k], 0.0), mEulerOrder);
}

// On failure name keeps what it held, because it is assigned only after both checks.
bool OzmHtrFile::ReadName(std::string& name)
{
    OzmString token;
    if (!ReadToken(token) || token.GetLen() > int(kMaxName)) return false;
    name.assign(token.Buffer(), size_t(token.GetLen()));
    return true;
}

// Reads keyword lines up to the next section line, which stays current for ParseLayout. Values
// that are needed to interpret the motion fail the parse when they can't be read, while version,
// calibration units and gravity axis only raise a warning and leave the earlier setting in place.
bool OzmHtrFile::ParseHeaderLines()
{
    Table header(kHeaderKeywords);
    Table fileTypes(kFileTypes);
    Table dataTypes(kDataTypes);
    Table orders(kEulerOrders);
    Table units(kUnits);
    Table rotationUnits(kRotationUnits);
    Table axes(kAxes);
    while (NextLine())
    {
        if (StartsSection(Rest())) return true;
        int value = 0;
        int index = -1;
        switch (ReadKeyword(header))
        {
        case eFileType:
            if (ReadKeyword(fileTypes) < 0)
            {
                ReportError("Unknown file type");
                return false;
            }
            break;
        case eDataType:
            if (ReadKeyword(dataTypes) < 0)
            {
                ReportError("Unknown data type");
                return false;
            }
            break;
        case eFileVersion:
            // The version is read only to check that it is a number; nothing depends on it.
            if (!ReadInt(value)) ReportWarning("Can't read version");
            break;
        case eNumSegments:
            if (!ReadInt(mSegmentCount) || mSegmentCount < 0)
            {
                ReportError("Can't read segment count");
                return false;
            }
            break;
        case eNumFrames:
            if (!ReadInt(mFrameCount) || mFrameCount < 0)
            {
                ReportError("Can't read frame count");
                return false;
            }
            break;
        case eDataFrameRate:
            if (!ReadInt(mDataFrameRate) || mDataFrameRate < 0)
            {
                ReportError("Can't read data frame rate");
                return false;
            }
            break;
        case eEulerRotationOrder:
            index = ReadKeyword(orders);
            if (index < 0)
            {
                ReportError("Unknown euler rotation order");
                return false;
            }
            // The three members describe one order and have to change together, since
            // RotationMatrix uses the last two as a pair.
            mRotationOrder = kOrderOfFileOrder[index];
            mEulerOrder = int(mRotationOrder);
            mOrderAxes = OzmEulerOrderAxes(mEulerOrder);
            break;
        case eCalibrationUnits:
            index = ReadKeyword(units);
            if (index < 0)
                ReportWarning("Unknown calibration units");
            else
                mUnitFactor = kUnitFactors[index];
            break;
        case eRotationUnits:
            index = ReadKeyword(rotationUnits);
            if (index < 0)
            {
                ReportError("Unknown rotation units");
                return false;
            }
            mRotationFactor = kRotationFactors[index];
            break;
        case eGlobalAxisofGravity:
            index = ReadKeyword(axes);
            if (index < 0)
                ReportWarning("Unknown axis of gravity");
            else
                mGravityAxis = index;
            break;
        case eBoneLengthAxis:
            index = ReadKeyword(axes);
            if (index < 0)
            {
                ReportError("Unknown bone length axis");
                return false;
            }
            mBoneLengthAxis = index;
            break;
        case eScaleFactor:
            // A zero or endless scale would divide every length away.
            if (!ReadDouble(mScaleFactor) || !std::isfinite(mScaleFactor) || mScaleFactor == 0.0)
            {
                ReportError("Can't read scale factor");
                return false;
            }
            break;
        default:
            // An unknown keyword is passed over without a message.
            break;
        }
    }
    // Running out of lines is accepted here unless the reader has faulted; ParseLayout then finds
    // the end of the file and reports it.
    return !Faulted();
}

bool OzmHtrFile::ScanHeader()
{
    Table sections(kSections);
    if (!Rewind()) return false;
    // The current line is tested before the first NextLine, so a header on the line where Rewind
    // leaves the reader is not missed. Anything ahead of the header is skipped.
    do {
        if (ReadKeyword(sections) == eHeader) return ParseHeaderLines();
    } while (NextLine());
    return false;
}

bool OzmHtrFile::ParseHierarchy()
{
    mSegments.clear();
    mByName.clear();
    // Every hierarchy line holds two names and their separators at least.
    if (mSegmentCount > GetFileSize() / 4)
    {
        // The smallest line is a one-letter name, a separator, a one-letter parent and a line end,
        // 4 bytes. A file of 1000 bytes can thus hold no more than 250 segments, which bounds the
        // reserve below.
        ReportError("Bad segment count");
        return false;
    }
    mSegments.reserve(size_t(mSegmentCount));
    // The lines are read up to the next section, not up to mSegmentCount; ParseBasePositions
    // compares the two numbers afterwards.
    while (NextLine())
    {
        if (StartsSection(Rest())) break;
        OzmHtrSegment segment;
        segment.mLine = GetLineNumber();
        if (!ReadName(segment.mName))
        {
            ReportError("Can't read segment name");
            return false;
        }
        if (!ReadName(segment.mParentName))
        {
            ReportError("Can't read parent name");
            return false;
        }
        mSegments.push_back(std::move(segment));
    }
    // Leaving the loop at the end of the file means that no section follows, so there can be no
    // base positions either.
    if (AtEnd())
    {
        ReportError("Unexpected end of file");
        return false;
    }
    // Parents by name; one listed after its child is refused.
    mByName.clear();
    mByName.reserve(mSegments.size());
    // emplace keeps the first entry, so of two segments with the same name the earlier one is
    // found by lookups.
    for (size_t i = 0; i < mSegments.size(); ++i) mByName.emplace(mSegments[i].mName, int(i));
    for (size_t i = 0; i < mSegments.size(); ++i)
    {
        const auto found = mByName.find(mSegments[i].mParentName);
        // A parent name that matches no segment marks a root; its mParent keeps its initial value.
        if (found == mByName.end()) continue;
        // Equality is refused as well, so a segment can't be its own parent. Each parent index is
        // therefore lower than the child's, and one pass from front to back meets parents first.
        if (found->second >= int(i))
        {
            ReportError("Parent segment listed after its child");
            return false;
        }
        mSegments[i].mParent = found->second;
    }
    return true;
}

bool OzmHtrFile::ParseBasePositions()
{
    // The lines below are paired with the segments by position, so the hierarchy must have
    // supplied exactly the announced number.
    if (int(mSegments.size()) != mSegmentCount)
    {
        ReportError("Bad segment count");
        return false;
    }
    const double scale = GetUnitScale();
    for (OzmHtrSegment& segment : mSegments)
    {
        if (!NextLine() || StartsSection(Rest()))
        {
            ReportError("Unexpected end of file");
            return false;
        }
        std::string name;
        // The name has to repeat the hierarchy's at the same position; a different order is
        // refused rather than matched up.
        if (!ReadName(name) || name != segment.mName)
        {
            ReportError("Can't read segment name");
            return false;
        }
        // Three translations, three rotations and the bone length. The number of values read picks
        // the message: after 4 good values the fifth is missing, so the rotation is reported.
        double values[7];
        if (const int read = ReadDoubles(values, 7); read < 7)
        {
            ReportError(read < 3 ? "Can't read segment base translation"
                                 : (read < 6 ? "Can't read segment base rotation" : "Can't read segment length"));
            return false;
        }
        segment.mBaseTranslation = OzmVector4(values[0] * scale, values[1] * scale, values[2] * scale, 0.0);
        segment.mBaseRotation =
            OzmVector4(values[3] * mRotationFactor, values[4] * mRotationFactor, values[5] * mRotationFactor, 0.0);
        segment.mBoneLength = values[6] * scale;
        // Uses the rotation order from the header, with the angles already in degrees.
        RotationMatrix(segment.mBaseMatrix, segment.mBaseRotation);
    }
    // Steps past the last base line, so that ParseLayout can test the line after it for a segment
    // section.
    return NextLine();
}

// Expects the header, the hierarchy and the base positions in that order, and on success leaves
// the first segment's section line current. The frame count is checked by dividing the file size
// by the bytes one frame needs for all segments; a segment count of 0 skips this, as it would
// divide by zero.
bool OzmHtrFile::ParseLayout()
{
    if (!ScanHeader())
    {
        ReportError("Header not found");
        return false;
    }
    // The frame sections must fit in the file before a key is reserved.
    if (mSegmentCount > 0 && (long long)mFrameCount > GetFileSize() / (kMinFrameLineBytes * (long long)mSegmentCount))
    {
        ReportError("Can't read frame count");
        return false;
    }
    Table sections(kSections);
    // Set once the hierarchy is parsed, because base positions have no segments to belong to
    // before that.
    bool hierarchy = false;
    while (!AtEnd())
    {
        switch (ReadKeyword(sections))
        {
        case eHeader:
            ReportError("Header not found");
            return false;
        case eHierarchy:
            if (!ParseHierarchy()) return false;
            hierarchy = true;
            // ParseHierarchy stopped on the next section line, so the loop examines that line
            // without moving on.
            continue;
        case eBasePosition:
            if (!hierarchy)
            {
                ReportError("Hierarchy not found");
                return false;
            }
            if (!ParseBasePositions()) return false;
            // The line after the base positions must open the section of a known segment,
            // otherwise there is no motion to read.
            if (SectionSegment() < 0)
            {
                ReportError("Animation data not found");
                return false;
            }
            return true;
        case eEndOfFile:
            ReportError("Animation data not found");
            return false;
        default:
            // Ordinary lines between sections are stepped over, but a section with an unknown name
            // ends the parse. The result of NextLine is not needed, since the loop tests AtEnd.
            if (!StartsSection(Rest()))
            {
                NextLine();
                continue;
            }
            ReportError("Hierarchy not found");
            return false;
        }
    }
    ReportError("Unexpected end of file");
    return false;
}

// Gives the index into mSegments for the section on the current line, or -1 when the line is no
// section, lacks the closing bracket or names no segment.
int OzmHtrFile::SectionSegment() const
{
    const std::string_view rest = Rest();
    if (!StartsSection(rest)) return -1;
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return -1;
    // For "[Hips]" the bracket closes at 5, so 4 characters from position 1 give Hips.
    const std::string_view name = rest.substr(1, close - 1);
    const auto found = mByName.find(name);
    return found == mByName.end() ? -1 : found->second;
}

// Moves to the next line before reading, so it can be called straight after the section line. The
// outputs are written only when the whole line was read.
bool OzmHtrFile::ReadFrame(OzmVector4& translation, OzmVector4& rotation)
{
    int frame = 0;
    // The frame number must be there but is not compared with anything; frames count by their
    // order in the file.
    if (!NextLine() || !ReadInt(frame))
    {
        ReportError("Can't read frame name");
        return false;
    }
    // The seventh value, the scaling, is required but not handed to the caller.
    double values[7];
    if (const int read = ReadDoubles(values, 7); read < 7)
    {
        ReportError(read < 3 ? "Can't read frame translation"
                             : (read < 6 ? "Can't read frame rotation" : "Can't read frame scaling"));
        return false;
    }
    const double scale = GetUnitScale();
    translation = OzmVector4(values[0] * scale, values[1] * scale, values[2] * scale, 0.0);
    rotation = OzmVector4(values[3] * mRotationFactor, values[4] * mRotationFactor, values[5] * mRotationFactor, 0.0);
    return true;
}

// Leaves the last skipped line current, so the next ReadFrame takes the one after it: from a
// section line, SkipLines(3) makes it read the fourth frame. A count of 0 or less moves nothing
// and succeeds.
bool OzmHtrFile::SkipLines(int count)
{
    for (int i = 0; i < count; ++i)
        if (!NextLine()) return false;
    return true;
}
