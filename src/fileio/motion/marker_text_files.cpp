/*
 * Reading runs strictly forward: ReadHeader rewinds and checks the claimed counts against the
 * file's size, ReadMarkerNames takes the name lines where there are any, and each ReadFrame moves
 * on from the line the step before left current. Points are appended to the caller's array, so
 * those read before a failure stay in it. Writing builds each header or frame in one string and
 * hands it over through Flush. TRC positions are written in millimetres, and the scale from
 * ReadHeader turns them back.
 */
#include "fileio/motion/marker_text_files.h"

#include <cmath>
#include <cstring>

#include "base/number_text.h"
#include "fileio/read/read_limits.h"
#include "fileio/text_names.h"
#include "platform/file_system.h"

namespace {
// Folds ASCII letters only, and both texts must end together: "cm" does not match "c".
bool SameIgnoringCase(const OzmString& token, const char* word)
{
    const char* a = token.Buffer();
    for (; *a && *word; ++a, ++word)
    {
        const char x = *a >= 'A' && *a <= 'Z' ? char(*a - 'A' + 'a') : *a;
        const char y = *word >= 'A' && *word <= 'Z' ? char(*word - 'A' + 'a') : *word;
        if (x != y) return false;
    }
    return *a == 0 && *word == 0;
}

// The token is consumed even when it doesn't match, so a failed Expect can't be followed by a try
// at another word.
bool Expect(OzmMotionTextFile& file, const char* word)
{
    OzmString token;
    return file.ReadToken(token) && SameIgnoringCase(token, word);
}

// Names sit between tabs on one line; the reader turns blanks into '_'.
constexpr OzmTextNameRules kTrcNames{};

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void AppendGeneral(std::string& line, double value)
{
    char text[kOzmNumberRoom];
    line.append(text, size_t(OzmNumberFormatGeneral(text, value, 6)));
}

void AppendFixed(std::string& line, double value, int decimals)
{
    // Fixed notation writes out every integer digit, up to 309 for a double, hence more room than
    // the other helpers take.
    char text[400];
    const int length = OzmNumberFormatFixed(text, sizeof(text), value, decimals);
    if (length > 0) line.append(text, size_t(length));
}

void AppendInt(std::string& line, OzmInt64 value)
{
    char text[kOzmNumberRoom];
    line.append(text, size_t(OzmNumberFormatSigned(text, value)));
}

// seconds x rate, halves rounded up.
OzmInt64 RoundHalfUp(double value)
{
    // 2.5 gives 3 and -2.5 gives -2. The range test is written so that NaN fails it too and yields
    // 0, since converting such values to an integer is undefined.
    const double rounded = std::floor(value + 0.5);
    if (!(rounded > -9e18 && rounded < 9e18)) return 0;
    return OzmInt64(rounded);
}
}  // namespace

// ---- Shared ------------------------------------------------------------------------------------

bool OzmMarkerTextFile::Open(const char* path, const char* mode)
{
    mFileSize = 0;
    if (!OzmMotionTextFile::Open(path, mode)) return false;
    OzmPlatformFileInfo info;
    // Only reading needs the size. It stays 0 for a written file and when the system can't tell
    // it.
    if (mode && mode[0] == 'r' && OzmPlatformGetFileInfo(path, info) && info.size > 0) mFileSize = OzmUInt64(info.size);
    return true;
}

bool OzmMarkerTextFile::Holds(OzmUInt64 count, OzmUInt64 itemBytes) const
{
    return OzmReadCountFits(count, itemBytes, mFileSize);
}

bool OzmMarkerTextFile::Flush(std::string& line)
{
    // The line is emptied even when the write fails, so the string can be filled anew.
    const bool ok = WriteText(line.data(), line.size());
    line.clear();
    return ok;
}

// ---- AOA and MCD -------------------------------------------------------------------------------

bool OzmAoaFile::ReadHeader(int& markers, OzmTime& start, int& frames, double& rate, double& scale)
{
    mMarkers = 0;
    OzmString token;
    if (!Rewind() || !ReadToken(token)) return false;
    // Free text is skipped line by line; "frames" counts only as the first token of a line, and
    // blanks must part it from the "=".
    while (!SameIgnoringCase(token, "frames"))
        if (!NextLine() || !ReadToken(token)) return false;
    int f = 0, m = 0;
    double r = 0.0;
    if (!Expect(*this, "=") || !ReadInt(f) || f < 0) return false;
    if (!Expect(*this, "markers") || !Expect(*this, "=") || !ReadInt(m) || m < 0) return false;
    if (!Expect(*this, "Hz") || !Expect(*this, "=") || !ReadDouble(r) || !(r > 0.0)) return false;
    // Every marker of every frame takes a line of at least "0 0 0".
    OzmUInt64 lines = 0;
    // Zero frames count as one, so that the marker count is still bounded: 1000 markers need 6000
    // bytes even then. The multiplication is checked, as two large counts could overflow. The
    // results are handed out only after this.
    if (!OzmReadMultiply(OzmUInt64(m), OzmUInt64(f > 0 ? f : 1), lines) || !Holds(lines, 6)) return false;
    frames = f;
    markers = m;
    rate = r;
    start = OzmTime();
    scale = 1.0;
    mMarkers = m;
    return true;
}

bool OzmAoaFile::ReadMarkerNames(std::vector<OzmString>& names, bool)
{
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::string name = "Marker" + std::to_string(i + 1);
        names[i] = name.c_str();
    }
    return true;
}

bool OzmAoaFile::ReadFrame(std::vector<OzmVector4>& points, int markers, OzmTime& time, int& counter, OzmTime period,
                           bool exactZeroAsOccluded)
{
    for (int i = 0; i < markers; ++i)
    {
        double v[3];
        // The header or the previous marker's line is still current, so each marker starts by
        // moving on. Blank lines are passed over, and whatever follows the third number is
        // ignored.
        if (!NextLine() || !ReadDouble(v[0]) || !ReadDouble(v[1]) || !ReadDouble(v[2])) return false;
        const bool zero = v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
        points.emplace_back(v[0], v[1], v[2], exactZeroAsOccluded && zero ? 1.0 : 0.0);
    }
    ++counter;
    time += period;
    return true;
}

bool OzmAoaFile::WriteHeader(int markers, OzmTime, int frames, double rate, double)
{
    std::string line = "frames = ";
    AppendInt(line, frames);
    line += " markers = ";
    AppendInt(line, markers);
    line += " Hz = ";
    AppendGeneral(line, rate);
    line += "\n";
    return Flush(line);
}

bool OzmAoaFile::WriteFrame(const OzmVector4* points, int count, OzmTime, int)
{
    std::string line;
    for (int i = 0; i < count; ++i)
    {
        AppendGeneral(line, points[i][0]);
        line += ' ';
        AppendGeneral(line, points[i][1]);
        line += ' ';
        AppendGeneral(line, points[i][2]);
        line += '\n';
    }
    return Flush(line);
}

// ---- TRC ---------------------------------------------------------------------------------------

bool OzmTrcFile::ReadHeader(int& markers, OzmTime& start, int& frames, double& rate, double& scale)
{
    mMarkers = 0;
    int type = 0;
    OzmString token;
    if (!Rewind() || !Expect(*this, "PathFileType") || !ReadInt(type) || (type != 3 && type != 4)) return false;
    if (!Expect(*this, "(X/Y/Z)") || !ReadToken(token)) return false;
    static const char* const kTitles[] = {"DataRate", "CameraRate",   "NumFrames",          "NumMarkers",
                                          "Units",    "OrigDataRate", "OrigDataStartFrame", "OrigNumFrames"};
    if (!NextLine()) return false;
    // Type 3 has only the first five columns; type 4 adds the three about the original recording.
    for (int i = 0; i < (type == 4 ? 8 : 5); ++i)
        if (!Expect(*this, kTitles[i])) return false;
    double r = 0.0, camera = 0.0;
    int f = 0, m = 0;
    if (!NextLine() || !ReadDouble(r) || !(r > 0.0) || !ReadDouble(camera) || !ReadInt(f) || f < 0 || !ReadInt(m) ||
        m < 0 || !ReadToken(token))
        return false;
    // Scene units are centimetres here: 250 mm becomes 25. An unknown unit fails the read rather
    // than guessing a scale.
    if (SameIgnoringCase(token, "m"))
        scale = 100.0;
    else if (SameIgnoringCase(token, "cm"))
        scale = 1.0;
    else if (SameIgnoringCase(token, "mm"))
        scale = 0.1;
    else
        return false;
    if (type == 4)
    {
        double originalRate = 0.0;
        int first = 0, originalFrames = 0;
        if (!ReadDouble(originalRate) || !ReadInt(first) || !ReadInt(originalFrames)) return false;
        // The start frame counts from 1: frame 101 at 100 Hz starts at 1 s. Type 3 has no such
        // column and leaves start as the caller set it.
        start.SetSecondDouble(double(first - 1) / r);
    }
    // A name takes a byte and a tab at least; a frame line "1\t0\n".
    if (!Holds(OzmUInt64(m), 2) || !Holds(OzmUInt64(f), 4)) return false;
    rate = r;
    frames = f;
    markers = m;
    mMarkers = m;
    return true;
}

bool OzmTrcFile::ReadMarkerNames(std::vector<OzmString>& names, bool)
{
    if (!NextLine() || !Expect(*this, "Frame#") || !Expect(*this, "Time")) return false;
    OzmString token;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Names may run on over several lines. A tab ends a name but a blank does not, so "left
        // knee" is one token.
        while (!ReadToken(token))
            if (!NextLine()) return false;
        // The marker's position makes the name distinct: the third marker becomes "*Unnamed_3".
        if (std::strstr(token.Buffer(), "Unnamed"))
        {
            const std::string name = "*Unnamed_" + std::to_string(i + 1);
            names[i] = name.c_str();
            continue;
        }
        std::string name(token.Buffer());
        for (char& c : name)
            if (c == ' ') c = '_';
        names[i] = name.c_str();
    }
    if (!NextLine()) return false;
    static const char kAxes[3] = {'x', 'y', 'z'};
    for (size_t j = 0; j < names.size() * 3; ++j)
    {
        while (!ReadToken(token))
            if (!NextLine()) return false;
        const char first = token.Buffer()[0];
        const char lower = first >= 'A' && first <= 'Z' ? char(first - 'A' + 'a') : first;
        // Only the letter is checked, in the order x, y, z for each marker; the number after it is
        // free.
        if (lower != kAxes[j % 3]) return false;
    }
    return true;
}

bool OzmTrcFile::ReadFrame(std::vector<OzmVector4>& points, int, OzmTime& time, int& counter, OzmTime, bool)
{
    // This comes before the separators are emptied: with none set, a line of tabs alone would no
    // longer be skipped as blank.
    if (!NextLine()) return false;
    // Nothing is skipped after a number: an empty field is a tab where a
    // number would be.
    const char* kept = SetSeparators("");
    int number = 0;
    double seconds = 0.0;
    char c = 0;
    // The frame number and the time must each be followed by white space; that character is
    // consumed, so the cursor stands on the first marker field.
    bool ok = ReadInt(number) && ReadChar(c) && IsWhite(c) && ReadDouble(seconds) && ReadChar(c) && IsWhite(c);
    for (bool more = ok; more;)
    {
        OzmVector4 point(0.0, 0.0, 0.0, 0.0);
        bool complete = true;
        for (int axis = 0; axis < 3 && complete; ++axis)
        {
            // A field after the first follows a separator; a line that ends
            // there ends with empty fields (no trailing blank needed), so
            // its last marker is occluded rather than missing.
            if (axis > 0 && !(ReadChar(c) && IsWhite(c)))
            {
                complete = false;
                break;
            }
            const bool atEnd = !PeekChar(c);
            if (atEnd && axis == 0)
            {
                complete = false;
                break;
            }
            // The test must precede ReadDouble, which skips white space and would take the next
            // field's number instead. One empty field occludes the whole marker, though the other
            // axes keep their values: "5", "", "7" gives (5, 0, 7, 1).
            if (atEnd || IsWhite(c))
            {
                point[3] = 1.0;
                continue;
            }
            double value = 0.0;
            if (!ReadDouble(value))
            {
                complete = false;
                break;
            }
            point[axis] = value;
        }
        // A partial marker is dropped and ends the line without failing the frame. This also
        // absorbs a trailing blank, after which no field follows.
        if (!complete) break;
        points.push_back(point);
        more = ReadChar(c) && IsWhite(c);
    }
    // Reached on every path after the change, failed ones included, because later lines need the
    // tab separators again.
    SetSeparators(kept);
    if (!ok) return false;
    counter = number;
    time.SetSecondDouble(seconds);
    return true;
}

bool OzmTrcFile::WriteHeader(int markers, OzmTime start, int frames, double rate, double)
{
    std::string line = "PathFileType\t4\t(X/Y/Z)\tQuendal\t\n"
                       "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                       "OrigNumFrames\t\n";
    AppendFixed(line, rate, 2);
    line += '\t';
    AppendFixed(line, rate, 2);
    line += '\t';
    AppendInt(line, frames);
    line += '\t';
    AppendInt(line, markers);
    line += "\tmm\t";
    AppendFixed(line, rate, 2);
    line += '\t';
    // The inverse of what ReadHeader does: 1 s at 100 Hz gives frame 101. Rounding absorbs small
    // errors in the product.
    AppendInt(line, RoundHalfUp(start.GetSecondDouble() * rate + 1.0));
    line += '\t';
    AppendInt(line, frames);
    line += "\t\n";
    mMarkers = markers;
    return Flush(line);
}

bool OzmTrcFile::WriteMarkerNames(const std::vector<OzmString>& names)
{
    std::string line = "Frame#\tTime\t";
    std::string fitted;
    for (const OzmString& name : names)
    {
        // The name is fitted on a copy, so the scene's own names stay as they are.
        fitted.assign(name.Buffer(), name.GetLen());
        OzmFitTextName(fitted, kTrcNames);
        line += fitted;
        line += "\t\t\t";
    }
    // Each name spans three columns, and the labels begin after two tabs to pass the frame and
    // time columns.
    line += "\n\t\t";
    for (size_t n = 1; n <= names.size(); ++n)
    {
        const std::string number = std::to_string(n);
        line += "X" + number + "\tY" + number + "\tZ" + number + "\t";
    }
    line += "\n\n";
    return Flush(line);
}

bool OzmTrcFile::WriteFrame(const OzmVector4* points, int count, OzmTime time, int frame)
{
    std::string line;
    AppendInt(line, frame);
    line += '\t';
    AppendFixed(line, time.GetSecondDouble(), 3);
    for (int i = 0; i < count; ++i)
    {
        if (points[i][3] > 0.5)
        {
            // Three tabs leave three empty fields, which ReadFrame turns into an occluded point.
            line += "\t\t\t";
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            line += '\t';
            // Centimetres to the millimetres the header declares: 1.5 is written as 15.00000.
            AppendFixed(line, points[i][axis] * 10.0, 5);
        }
    }
    // With no points, this blank is the white space ReadFrame demands after the time.
    line += " \n";
    return Flush(line);
}
