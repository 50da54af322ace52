#pragma once
// Names as text writers put them in their files: a character the format
// cannot hold in a name (it would end the name, the line or the record, or
// start a comment) becomes '_', so the name reads back as the one name
// written. Control characters (below 32, and 127) never stay; each format
// adds what it separates by and what a name may not start or end with.
// Bytes above 127 stay as they are.

#include <string>
#include <string_view>

struct OzmTextNameRules
{
    // Replaced wherever they stand.
    const char* mAnywhere = "";
    // Replaced as the first character (a comment or section mark where a
    // line starts with the name).
    const char* mFirst = "";
    // Replaced as the last character (trimmed or joining lines on reading).
    const char* mLast = "";
};

// Fits name in place: true when anything changed. An empty name becomes
// "_", which keeps its place among the names around it.
bool OzmFitTextName(std::string& name, const OzmTextNameRules& rules);
// A fitted copy of name.
std::string OzmTextName(std::string_view name, const OzmTextNameRules& rules);
