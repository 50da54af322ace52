#pragma once
// OzmPathUtils: path arithmetic on UTF-8 paths, and the folders the process
// works with. Input may use '/' or '\' as separators; results use '/'.
// A path is absolute when it begins with a separator; paths with a drive
// letter or a "\\" network prefix are foreign absolute paths (see
// platform/native_path.h): kept as text, never resolved against the local
// root, and the folder operations fail on them. Failures are results only:
// false, or the empty string for a path that cannot be formed.

#include "base/ozm_string.h"

class OzmPathUtils
{
public:
    // False for null and for absolute paths, foreign ones included.
    static bool IsRelative(const char* path);
    // Drops "." and empty components and applies "..": "a/./b/../c/" gives
    // "a/c". A relative path keeps the ".." it cannot apply; an absolute one
    // that climbs above its root gives "". Foreign paths come back unchanged;
    // a relative path that would read as one ("./c:/x") keeps its "./".
    static OzmString Clean(const char* path);
    // An absolute filePath as it is; otherwise root, a '/' when root ends in
    // no separator, and filePath. An empty root adds nothing.
    static OzmString Bind(const char* root, const char* filePath, bool clean = true);
    // The cleaned path, a relative one first put behind the current folder
    // (behind the temporary folder when the current one cannot be read).
    static OzmString Resolve(const char* path);
    // The text before the last separator; "/" for a file at the root; ""
    // without a separator.
    static OzmString GetFolderName(const char* path);
    // The text after the last separator; without the extension, cut before
    // the last '.'.
    static OzmString GetFileName(const char* path, bool withExtension = true);
    // The text after a '.' in the last component, without the dot; "" when
    // there is none.
    static OzmString GetExtensionName(const char* path);
    // newExtension brings its own dot: "dir/b.txt" with ".ozm" gives
    // "dir/b.ozm"; "dir/b" gives "dir/b.ozm".
    static OzmString ChangeExtension(const char* path, const char* newExtension);
    // target relative to the folder baseFolder names (a folder is given with
    // a final separator, or as a file inside it), with '/' separators:
    // "/a/b/" and "/a/c/f.txt" give "../c/f.txt". When the two do not share
    // a root, the absolute target. Local names compare exactly; foreign
    // (Windows) names compare ignoring case. A relative answer whose first
    // component would read as a drive ("c:") starts with "./", so that Bind
    // of the base and the answer always gives the target back.
    static OzmString GetRelativePath(const char* baseFolder, const char* target);
    // filePath relative to baseFolder, for a file: "../c/f.txt".
    static OzmString GetRelativeFilePath(const char* baseFolder, const char* filePath);
    // Creates a new empty file named prefix and random characters in folder
    // (in the temporary folder when folder is empty or no folder), readable
    // only by us, and returns its path; "" on failure. The name cannot be
    // guessed and the file is ours: no other process can slip in first. A
    // prefix holding a separator is refused: the file stays in the folder.
    static OzmString GenerateFileName(const char* folder, const char* prefix);
    // True when the cleaned path is an existing folder.
    static bool Exist(const char* folderPath);
    // Creates the folder and every missing folder above it; true when it
    // exists afterwards (a file of that name counts as existing).
    static bool Create(const char* folderPath);
    // Deletes the folder with everything in it; true when the folder itself
    // was removed. Symbolic links are removed, never followed: a path naming
    // a file or a link, or passing through a link, deletes nothing. A path
    // ending in "." or "..", and any spelling of the file system's root, is
    // refused before anything is touched.
    static bool Delete(const char* folderPath);
    // True when the folder cannot be listed or holds nothing but "." and "..".
    static bool IsEmpty(const char* folderPath);
};

// The form the calls in platform/ take: every '\' becomes '/'. False (and an
// empty result) for a null or foreign path, which has no local meaning.
bool OzmToNativePath(const char* path, OzmString& native);

// The current folder in full, without a final separator; "" when unreadable.
void OzmGetCurrentWorkPath(OzmString& path);
// Makes path the current folder; failures are ignored.
void OzmSetCurrentWorkPath(const char* path);
// The folder of the running executable, ending with '/'; "" when unreadable.
void OzmGetApplicationDirectory(OzmString& path);
// The folder set by OzmSetSystemTempPath, else $TMPDIR, else /tmp (these
// two with a final '/').
void OzmGetSystemTempPath(OzmString& path);
// A null or empty path goes back to the system's folder (true); a path
// longer than 259 bytes is refused (false, setting unchanged).
bool OzmSetSystemTempPath(const char* path);
