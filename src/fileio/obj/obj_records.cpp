#include "fileio/obj/obj_records.h"

#include <cstdint>

#include "base/number_text.h"
#include "base/ozm_types.h"
#include "fileio/renaming_strategy.h"

std::string_view OzmObjFirstWord(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && !OzmObjIsBlank(text[end])) ++end;
    return text.substr(0, end);
}

int OzmObjReadReals(std::string_view text, double* values, int max, const char* readable)
{
    // Each number may run into what follows it ("1.5x" reads 1.5 and stops
    // there); the blanks after the last are never a failed read.
    OzmNumberListRules rules;
    rules.mSeparated = false;
    rules.mReadable = readable;
    return OzmNumberReadReals(text.data(), text.data() + text.size(), values, max > 0 ? max : 0, rules).mCount;
}

OzmObjScan OzmObjScanCorner(const char*& at, const char* end, OzmObjCorner& corner)
{
    while (at < end && OzmObjIsBlank(*at)) ++at;
    if (at >= end || *at == '#') return OzmObjScan::eEnd;
    // Parts between slashes; empty ones vanish, and "//" says the next
    // part is the normal. Each part is its leading digits (with a sign);
    // the rest of it is passed over.
    int values[3] = {0, 0, 0};
    int count = 0;
    bool doubleSlash = false;
    bool bad = false;
    while (at < end && !OzmObjIsBlank(*at))
    {
        if (*at == '/')
        {
            if (at + 1 < end && at[1] == '/') doubleSlash = true;
            ++at;
            continue;
        }
        bool negative = false;
        if (*at == '+' || *at == '-') negative = *at++ == '-';
        OzmInt64 value = 0;
        for (; at < end && unsigned(*at - '0') < 10u; ++at)
            if (value <= OzmInt64(INT32_MAX) + 1) value = value * 10 + (*at - '0');
        while (at < end && *at != '/' && !OzmObjIsBlank(*at)) ++at;
        if (negative) value = -value;
        if (count == 3)
            bad = true;
        else
            values[count++] = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
    }
    corner = OzmObjCorner();
    if (bad || count == 0 || values[0] == 0) return OzmObjScan::eBad;
    corner.mVertex = values[0];
    if (doubleSlash)
        corner.mNormal = values[1];
    else
    {
        corner.mUV = values[1];
        corner.mNormal = values[2];
    }
    return OzmObjScan::eCorner;
}

OzmObjForm OzmObjFormOf(const char* at, const char* end)
{
    int slashes = 0;
    for (; at < end && !OzmObjIsBlank(*at); ++at)
        if (*at == '/')
        {
            if (at + 1 < end && at[1] == '/') return OzmObjForm::eVN;
            ++slashes;
        }
    return slashes == 0 ? OzmObjForm::eV : slashes == 1 ? OzmObjForm::eVT : OzmObjForm::eVTN;
}

bool OzmObjParseCorner(std::string_view token, OzmObjCorner& corner)
{
    const char* at = token.data();
    const char* end = at + token.size();
    return OzmObjScanCorner(at, end, corner) == OzmObjScan::eCorner && at == end;
}

bool OzmObjNextToken(std::string_view text, size_t& position, std::string_view& token)
{
    while (position < text.size() && OzmObjIsBlank(text[position])) ++position;
    if (position >= text.size()) return false;
    const size_t start = position;
    while (position < text.size() && !OzmObjIsBlank(text[position])) ++position;
    token = text.substr(start, position - start);
    return true;
}

std::string OzmObjUniqueName(OzmRenamingStrategyNumber& numbering, std::unordered_set<std::string>& taken,
                             const std::string& base)
{
    // Each round raises the count of base, so the loop ends once past the
    // names taken.
    OzmNameHandler handler(base.c_str());
    numbering.Rename(handler);
    while (taken.count(handler.GetCurrentName()))
    {
        handler = OzmNameHandler(base.c_str());
        numbering.Rename(handler);
    }
    std::string name = handler.GetCurrentName();
    taken.insert(name);
    return name;
}
