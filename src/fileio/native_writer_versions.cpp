/*
 * Answers queries for a native writer's lists from constant, null-terminated tables, one set of
 * three for each major version. The major version picks the set and the list code picks the table
 * within it. The tables have static storage, so callers keep the returned pointer without freeing
 * it and walk it up to the null. Position is the only link between the tables of a set, so an
 * entry must be added, removed or moved in all three together.
 */
#include "fileio/native_writer_versions.h"

namespace {
// clang-format off
const char* const kVersionNames7[] = {
    "OZM202000", "OZM201900", "OZM201800", "OZM201600", "OZM201400", "OZM201300", "OZM201200", "OZM201100", nullptr};
const char* const kVersionLabels7[] = {
    "OZM 2020", "OZM 2019", "OZM 2018", "OZM 2016/2017", "OZM 2014/2015", "OZM 2013", "OZM 2012", "OZM 2011", nullptr};
const char* const kCompatibility7[] = {
    "Compatible with Plumaret 2020 applications/OZM plug-ins",
    "Compatible with Plumaret 2019 applications/OZM plug-ins",
    "Compatible with Plumaret 2018 applications/OZM plug-ins",
    "Compatible with Plumaret 2016/2017 applications/OZM plug-ins",
    "Compatible with Plumaret 2014/2015 applications/OZM plug-ins",
    "Compatible with Plumaret 2013 applications/OZM plug-ins",
    "Compatible with Plumaret 2012 applications/OZM plug-ins",
    "Compatible with Plumaret 2011 applications/OZM plug-ins",
    nullptr};
const char* const kVersionNames6[] = {"OZM201000", "OZM200900", "OZM200611", nullptr};
const char* const kVersionLabels6[] = {"OZM 2010", "OZM 2009", "OZM 2006", nullptr};
const char* const kCompatibility6[] = {
    "Compatible with Plumaret 2010 applications/OZM plug-ins and Posewright 2009",
    "Compatible with Plumaret 2009 applications/OZM plug-ins",
    "Compatible with Plumaret 2006 OZM plug-ins and Posewright 7.5, 7.0 and 6.0",
    nullptr};
// clang-format on
}  // namespace

const char* const* OzmNativeWriterVersionList(int majorVersion, int list)
{
    const bool seven = majorVersion == 7;
    // Turning away everything but 7 and 6 here lets the switch read "not seven" as six.
    if (!seven && majorVersion != 6) return nullptr;
    switch (list)
    {
    case eOzmWriterVersionNames:
        return seven ? kVersionNames7 : kVersionNames6;
    case eOzmWriterCompatibilityTexts:
        return seven ? kCompatibility7 : kCompatibility6;
    case eOzmWriterVersionLabels:
        return seven ? kVersionLabels7 : kVersionLabels6;
    default:
        return nullptr;
    }
}
