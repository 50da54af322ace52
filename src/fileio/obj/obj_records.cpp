#include "fileio/obj/obj_records.h"

#include <cstdint>

#include "base/number_text.h"

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Leading digits (with a sign) of a part; none give 0.
int PartNumber(std::string_view part)
{
    OzmDecimal number;
    if (part.empty() || !OzmNumberReadDecimal(part.data(), part.data() + part.size(), number)) return 0;
    return int(OzmNumberClamp(number, INT32_MIN, INT32_MAX));
}
}  // namespace

void OzmObjSplitRecord(std::string_view line, std::string_view& keyword, std::string_view& rest)
{
    size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin])) ++begin;
    size_t end = begin;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    keyword = line.substr(begin, end - begin);
    rest = Trim(line.substr(end));
}

std::string_view OzmObjFirstWord(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    return text.substr(0, end);
}

int OzmObjReadReals(std::string_view text, double* values, int max)
{
    const char* at = text.data();
    const char* end = at + text.size();
    int count = 0;
    while (count < max)
    {
        double value = 0.0;
        const char* next = OzmNumberReadReal(at, end, value);
        if (!next) break;
        values[count++] = value;
        at = next;
    }
    return count;
}

bool OzmObjParseCorner(std::string_view token, OzmObjCorner& corner)
{
    corner = OzmObjCorner();
    // Parts between slashes; empty ones vanish, and "//" says the next
    // part is the normal.
    std::string_view parts[3];
    int count = 0;
    bool doubleSlash = false;
    size_t start = 0;
    for (size_t i = 0; i <= token.size(); ++i)
    {
        if (i < token.size() && token[i] != '/') continue;
        if (i > start)
        {
            if (count == 3) return false;
            parts[count++] = token.substr(start, i - start);
        }
        if (i + 1 < token.size() && token[i] == '/' && token[i + 1] == '/') doubleSlash = true;
        start = i + 1;
    }
    if (count == 0) return false;
    corner.mVertex = PartNumber(parts[0]);
    if (corner.mVertex == 0) return false;
    if (doubleSlash)
        corner.mNormal = PartNumber(parts[1]);
    else
    {
        corner.mUV = PartNumber(parts[1]);
        corner.mNormal = PartNumber(parts[2]);
    }
    return true;
}
