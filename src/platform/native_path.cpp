/*
 * Sorts a path by its first two characters alone, so "C:x" is a drive path and "//server" a local
 * absolute one.
 */
#include "platform/native_path.h"

EOzmPathKind OzmGetPathKind(const char* path)
{
    if (!path || !path[0]) return eOzmRelativePath;
    char first = path[0];
    if (((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && path[1] == ':') return eOzmDrivePath;
    if (first == '\\' && path[1] == '\\') return eOzmNetworkPath;
    return OzmIsPathSeparator(first) ? eOzmLocalAbsolutePath : eOzmRelativePath;
}
