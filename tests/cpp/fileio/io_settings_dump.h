/*
 * Renders a settings tree as text, so that two trees can be compared as plain strings.
 * DumpIOSettings starts at the root's children and hands each to DumpOption, which appends one
 * line to a shared string and then calls itself for the children. The value and flag fields come
 * from two helpers that return "-" when there is nothing to show.
 */
#pragma once
// A plain-text dump of a settings tree, one option a line in tree order:
// path, kind, value, flags, label and, where present, items and limits.
// Tabs separate the fields.

#include <cstdio>
#include <string>

#include "fileio/io_settings.h"

inline std::string DumpOptionValue(const OzmProperty& option)
{
    // The group test comes before the type test because a group also has a data type: one made
    // with OzmStringDT would otherwise print as a quoted string.
    if (option.GetFlag(OzmPropertyFlags::eUIGroup)) return "-";
    const std::string type = option.GetPropertyDataType().GetName();
    char text[64];
    if (type == "Bool")
    {
        bool value = false;
        option.Get(&value, eOzmBool);
        return value ? "true" : "false";
    }
    // Enumerations are read as integers, so the dump shows the selected index, not the item's
    // text.
    if (type == "Integer" || type == "Enum" || type == "Alias" || type == "Presets")
    {
        int value = 0;
        option.Get(&value, eOzmInt);
        std::snprintf(text, sizeof(text), "%d", value);
        return text;
    }
    if (type == "Number")
    {
        double value = 0.0;
        option.Get(&value, eOzmDouble);
        // Fifteen significant digits without trailing zeros: 0.00009 prints as 9e-05.
        std::snprintf(text, sizeof(text), "%.15g", value);
        return text;
    }
    if (type == "Time")
    {
        OzmTime value;
        option.Get(&value, eOzmTime);
        std::snprintf(text, sizeof(text), "%lld ticks", static_cast<long long>(value.Get()));
        return text;
    }
    // Remaining types are read as strings. The quotes keep an empty value, "", apart from the "-"
    // of a group.
    OzmString value;
    option.Get(&value, eOzmString);
    return std::string("\"") + value.Buffer() + "\"";
}

inline std::string DumpOptionFlags(const OzmProperty& option)
{
    struct Named
    {
        OzmPropertyFlags::EFlags mFlag;
        const char* mName;
    };
    static const Named kFlags[] = {
        {OzmPropertyFlags::eUIHidden, "Hidden"},     {OzmPropertyFlags::eNotSavable, "NotSavable"},
        {OzmPropertyFlags::eUIDisabled, "Disabled"}, {OzmPropertyFlags::eUIBoolGroup, "BoolGroup"},
        {OzmPropertyFlags::eUIExpanded, "Expanded"}, {OzmPropertyFlags::eUINoCaption, "NoCaption"},
        {OzmPropertyFlags::eUIPanel, "Panel"},       {OzmPropertyFlags::eUILeftLabel, "LeftLabel"},
    };
    std::string flags;
    // Names follow the table's order, so a hidden and disabled option gives "Hidden,Disabled". A
    // flag outside the table leaves no trace in the dump.
    for (const Named& named : kFlags)
        if (option.GetFlag(named.mFlag)) flags += (flags.empty() ? "" : ",") + std::string(named.mName);
    return flags.empty() ? "-" : flags;
}

inline void DumpOption(const OzmProperty& option, std::string& dump)
{
    const bool group = option.GetFlag(OzmPropertyFlags::eUIGroup);
    dump += option.GetHierarchicalName().Buffer();
    dump += "\t";
    dump += group ? "group" : option.GetPropertyDataType().GetName();
    dump += "\t" + DumpOptionValue(option) + "\t" + DumpOptionFlags(option) + "\t";
    dump += std::string("\"") + option.GetLabel(false).Buffer() + "\"";
    if (option.GetEnumCount() > 0)
    {
        dump += "\titems:";
        // A space precedes the first item and a bar each later one, as in "items: Binary|ASCII".
        for (int i = 0; i < option.GetEnumCount(); ++i) dump += std::string(i ? "|" : " ") + option.GetEnumValue(i);
    }
    // One limit is enough to print both ends of the range.
    if (option.HasMinLimit() || option.HasMaxLimit())
    {
        char limits[96];
        std::snprintf(limits, sizeof(limits), "\tlimits: %g..%g", option.GetMinLimit(), option.GetMaxLimit());
        dump += limits;
    }
    dump += "\n";
    // The parent's line is finished before its children are added, so a parent stands directly
    // above its subtree.
    for (OzmProperty child = option.GetChild(); child.IsValid(); child = child.GetSibling()) DumpOption(child, dump);
}

// Every option below the root, in the order GetChild and GetSibling walk.
inline std::string DumpIOSettings(const OzmIOSettings& settings)
{
    std::string dump;
    for (OzmProperty top = settings.RootProperty.GetChild(); top.IsValid(); top = top.GetSibling())
        DumpOption(top, dump);
    return dump;
}
