// OzmIO: file versions and export version names.

#include <cstring>

#include "fileio/native/codec/ozm_io.h"

// Only the listed numbers count, so a version between two of them is refused.
bool OzmIO::IsSupportedVersion(int version)
{
    static const int kSupported[] = {2000, 2001, 3000, 3001, 4000, 4001, 4050, 5000, 5800, 6000,
                                     6100, 7000, 7099, 7100, 7200, 7300, 7400, 7500, 7600, 7700};
    for (int supported : kSupported)
        if (supported == version) return true;
    return false;
}

// Versions that can be written stay as they are, 7000 and 7099 become 7100, and anything else,
// such as 6000, becomes 7700.
int OzmIO::NormalizeWriteVersion(int version)
{
    switch (version)
    {
    case 5800:
    case 6100:
    case 7100:
    case 7200:
    case 7300:
    case 7400:
    case 7500:
    case 7600:
    case 7700:
        return version;
    case 7000:
    case 7099:
        return 7100;
    default:
        return 7700;
    }
}

// The whole name must match, case included; null, empty and unknown names give -1. The number need
// not be the name's digits: OZM60_PW60 gives 6000.
int OzmIO::VersionFromName(const char* name)
{
    static const struct
    {
        const char* mName;
        int mNumber;
    } kNames[] = {
        {"OZM202000", 202000},      {"OZM201900", 201900}, {"OZM201800", 201800},    {"OZM201600", 201600},
        {"OZM201400", 201400},      {"OZM201300", 201300}, {"OZM201200", 201200},    {"OZM201100", 201100},
        {"OZM201000", 201000},      {"OZM200900", 200900}, {"OZM200611", 200611},    {"OZM200608", 200608},
        {"OZM200602_PW75", 200602}, {"OZM60_PW60", 6000},  {"OZM200508_PW70", 2005},
    };
    if (!name || !*name) return -1;
    for (const auto& entry : kNames)
        if (std::strcmp(entry.mName, name) == 0) return entry.mNumber;
    return -1;
}

// 7099 splits into 7, 0 and 99, and 5800 into 5, 8 and 0.
void OzmIO::SplitVersion(int version, int& major, int& minor, int& revision)
{
    major = version / 1000;
    minor = (version % 1000) / 100;
    revision = version % 100;
}
