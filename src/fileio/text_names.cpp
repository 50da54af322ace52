/*
 * Fits names to a text format by overwriting each unwanted byte with '_', so a non-empty name
 * keeps its length; the copying form runs the in-place one on its own string.
 */
#include "fileio/text_names.h"

#include <cstring>

namespace {
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

bool In(const char* set, char c)
{
    // strchr also finds the terminating zero, so a zero byte is ruled out first.
    return c != 0 && set && std::strchr(set, c) != nullptr;
}
}  // namespace

bool OzmFitTextName(std::string& name, const OzmTextNameRules& rules)
{
    if (name.empty())
    {
        name = "_";
        return true;
    }
    bool changed = false;
    const size_t last = name.size() - 1;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        if (IsControl((unsigned char)c) || In(rules.mAnywhere, c) || (i == 0 && In(rules.mFirst, c)) ||
            (i == last && In(rules.mLast, c)))
        {
            name[i] = '_';
            changed = true;
        }
    }
    return changed;
}

std::string OzmTextName(std::string_view name, const OzmTextNameRules& rules)
{
    std::string fitted(name);
    OzmFitTextName(fitted, rules);
    return fitted;
}
