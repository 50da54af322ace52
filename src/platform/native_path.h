#pragma once
// How UTF-8 paths from callers and from scene files map onto this system.
// '/' is the separator we write; '\' is accepted as one in input, since
// scene files made on Windows carry such paths. A path with a drive letter
// (C:\..., C:/..., C:x) or a network prefix (\\server\...) is foreign: it is
// kept and compared as text and never handed to the file system. The calls
// in this folder take native paths: '/' separators, never foreign.

enum EOzmPathKind
{
    eOzmRelativePath,
    eOzmLocalAbsolutePath,  // begins with a separator
    eOzmDrivePath,          // foreign: drive letter and ':'
    eOzmNetworkPath         // foreign: two backslashes
};

inline bool OzmIsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A null or empty path is relative.
EOzmPathKind OzmGetPathKind(const char* path);
inline bool OzmIsForeignPath(const char* path)
{
    EOzmPathKind kind = OzmGetPathKind(path);
    return kind == eOzmDrivePath || kind == eOzmNetworkPath;
}
