/*
 * Cleans, joins, splits and compares path text, and creates, tests and deletes folders through the
 * platform layer. Most text work goes through SplitComponents, which cuts a path into offset
 * spans; Clean rebuilds text from them, while FullPath keeps them so that two absolute paths can
 * be compared piece by piece. Drive and network paths are foreign here: the text functions pass
 * them along or compare them without regard to case, and the folder functions turn them down.
 * Relative paths depend on the process's current folder, and the temporary folder can be replaced
 * by a process-wide override.
 */
#include "base/path_utils.h"

#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "base/folder.h"
#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/system_folders.h"

namespace {
// Holds offsets rather than pointers, so a span means something only together with the text it was
// cut from.
struct Span
{
    size_t start;
    size_t length;
};
using Spans = std::vector<Span, OzmHookAllocator<Span>>;
using TextBuilder = std::vector<char, OzmHookAllocator<char>>;

void Append(TextBuilder& out, const char* text, size_t length)
{
    out.insert(out.end(), text, text + length);
}

void Append(TextBuilder& out, const char* text)
{
    Append(out, text, std::strlen(text));
}

OzmString ToString(const TextBuilder& out)
{
    // data() of an empty vector may be null, so the empty case does not reach the pointer
    // constructor.
    return out.empty() ? OzmString() : OzmString(out.data(), out.size());
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// Splits text from index from at separators, dropping empty and "." pieces
// and applying "..". Returns how many ".." found nothing left to remove.
size_t SplitComponents(const char* text, size_t from, Spans& kept)
{
    kept.clear();
    // Counts the ".." pieces that had no name before them: "a/../../b" keeps only "b" and returns
    // 1.
    size_t climbs = 0;
    size_t i = from;
    for (;;)
    {
        while (text[i] && OzmIsPathSeparator(text[i])) ++i;
        size_t start = i;
        while (text[i] && !OzmIsPathSeparator(text[i])) ++i;
        size_t length = i - start;
        // Separators were skipped just before, so a piece of length 0 means the end of the text.
        if (length == 0) break;
        if (length == 1 && text[start] == '.') continue;
        if (length == 2 && text[start] == '.' && text[start + 1] == '.')
        {
            if (kept.empty())
                ++climbs;
            else
                kept.pop_back();
            continue;
        }
        kept.push_back({start, length});
    }
    return climbs;
}

// Folds A to Z only; other bytes, such as those of UTF-8 letters, come back unchanged and have to
// match exactly.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Gives -1 when there is no separator, so that callers can add 1 and land on the start of the name
// in either case.
int LastSeparator(const char* path)
{
    int last = -1;
    for (int i = 0; path[i]; ++i)
        if (OzmIsPathSeparator(path[i])) last = i;
    return last;
}

// A block from the allocation hooks that frees itself.
struct ScratchBuffer
{
    explicit ScratchBuffer(size_t bytes) : data(static_cast<char*>(OzmMemAlloc(bytes))), size(bytes) {}
    ~ScratchBuffer() { OzmMemFree(data); }
    // A copy would free the same block a second time.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    void Grow()
    {
        size = OzmMemCheckedSize(size, 2);
        data = static_cast<char*>(OzmMemRealloc(data, size));
    }
    char* data;
    size_t size;
};

// Asks fill for its text with a larger buffer until it fits.
template <typename Fill>
bool ReadSystemText(OzmString& text, Fill fill)
{
    // Cleared first, so a failure leaves the text empty rather than with its old value.
    text.Clear();
    ScratchBuffer buffer(256);
    for (;;)
    {
        EOzmPlatformFill result = fill(buffer.data, buffer.size);
        if (result == eOzmPlatformFailed) return false;
        // Any result other than failed or filled means the buffer was too small; it doubles from
        // 256 to 512, 1024 and so on.
        if (result == eOzmPlatformFilled) break;
        buffer.Grow();
    }
    text = buffer.data;
    return true;
}

bool ReadCurrentFolder(OzmString& folder)
{
    return ReadSystemText(folder, OzmPlatformGetCurrentFolder);
}

void CurrentFolderOrTemp(OzmString& folder)
{
    // Falls back to the temporary folder, so that a relative path still gets a folder in front of
    // it when the current one cannot be read.
    if (!ReadCurrentFolder(folder)) OzmGetSystemTempPath(folder);
}

// "c:" as the first component of a relative path would read as a drive.
bool LooksLikeDrive(const char* text, size_t length)
{
    return length >= 2 && OzmGetPathKind(text) == eOzmDrivePath;
}

// A path made absolute as the file system would see it: a relative path is
// put behind the current folder, and ".." at the root stays at the root.
struct FullPath
{
    EOzmPathKind kind;
    OzmString text;
    size_t rootLength;  // local 0, "C:" 2, "\\srv\share" its length
    Spans components;
    bool endsWithSeparator;

    explicit FullPath(const char* path)
    {
        path = OrEmpty(path);
        kind = OzmGetPathKind(path);
        if (kind == eOzmRelativePath)
        {
            CurrentFolderOrTemp(text);
            text += "/";
            text += path;
            // The joined text takes its kind from the folder now in front, so the kind has to be
            // asked again before the root is measured.
            kind = OzmGetPathKind(text);
        }
        else
        {
            text = path;
        }
        const char* t = text.Buffer();
        size_t length = text.GetLen();
        // A final separator marks the last component as a folder; FolderCount and Absolute depend
        // on this.
        endsWithSeparator = length > 0 && OzmIsPathSeparator(t[length - 1]);
        rootLength = 0;
        if (kind == eOzmDrivePath)
        {
            rootLength = 2;
        }
        else if (kind == eOzmNetworkPath)
        {
            // Server and share.
            size_t i = 2;
            // Starts behind the two leading separators. For "\\srv\share\dir" the first pass ends
            // at 5 and the second at 11, so the components begin with "dir".
            for (int part = 0; part < 2; ++part)
            {
                while (t[i] && OzmIsPathSeparator(t[i])) ++i;
                while (t[i] && !OzmIsPathSeparator(t[i])) ++i;
            }
            rootLength = i;
        }
        SplitComponents(t, rootLength, components);
    }

    bool IsForeign() const { return kind == eOzmDrivePath || kind == eOzmNetworkPath; }
    const char* At(const Span& s) const { return text.Buffer() + s.start; }

    // Local paths share the one root "/". Foreign roots must agree in kind, length and text,
    // ignoring case, so "C:" and "c:" match; either slash counts as the same separator.
    bool SameRoot(const FullPath& other) const
    {
        if (kind != other.kind) return false;
        if (!IsForeign()) return true;
        if (rootLength != other.rootLength) return false;
        for (size_t i = 0; i < rootLength; ++i)
        {
            char a = text[int(i)], b = other.text[int(i)];
            if (OzmIsPathSeparator(a) && OzmIsPathSeparator(b)) continue;
            if (LowerAscii(a) != LowerAscii(b)) return false;
        }
        return true;
    }

    // Windows names ignore case; ours do not.
    bool SameComponent(const Span& a, const FullPath& other, const Span& b) const
    {
        if (a.length != b.length) return false;
        if (!IsForeign()) return std::memcmp(At(a), other.At(b), a.length) == 0;
        for (size_t i = 0; i < a.length; ++i)
            if (LowerAscii(At(a)[i]) != LowerAscii(other.At(b)[i])) return false;
        return true;
    }

    // Without a final separator the last component is a file name: "/a/b" has 1 folder, "/a/b/"
    // has 2. The test for no components keeps the unsigned size from wrapping below 0.
    size_t FolderCount() const
    {
        return (endsWithSeparator || components.empty()) ? components.size() : components.size() - 1;
    }

    // The absolute text: foreign paths as given, local ones normalised.
    OzmString Absolute() const
    {
        if (IsForeign()) return text;
        TextBuilder out;
        out.push_back('/');
        for (const Span& s : components)
        {
            Append(out, At(s), s.length);
            out.push_back('/');
        }
        // The loop ends each component with a slash. It stays only if the given path had one, and
        // the root "/" is kept whole.
        if (!endsWithSeparator && out.size() > 1) out.pop_back();
        return ToString(out);
    }
};

// An empty first byte means no override. Holds up to 259 characters and the terminator, and is
// shared by the whole process without a lock.
char gTempPathOverride[260];
}  // namespace

bool OzmPathUtils::IsRelative(const char* path)
{
    return path && OzmGetPathKind(path) == eOzmRelativePath;
}

// Works on the text alone, without asking the file system: "/a/./b/../c" becomes "/a/c" and "a/.."
// becomes empty. Foreign paths come back as given.
OzmString OzmPathUtils::Clean(const char* path)
{
    if (!path) return OzmString();
    EOzmPathKind kind = OzmGetPathKind(path);
    if (kind == eOzmDrivePath || kind == eOzmNetworkPath) return OzmString(path);
    Spans kept;
    size_t climbs = SplitComponents(path, 0, kept);
    TextBuilder out;
    if (kind == eOzmLocalAbsolutePath)
    {
        // An absolute path that climbs above the root has no cleaned form, so the answer is empty;
        // FullPath stops at the root instead.
        if (climbs) return OzmString();
        out.push_back('/');
    }
    else
    {
        // Climbs that found nothing to remove must stay in front, or the path would name another
        // place: "a/../../b" becomes "../b".
        for (size_t i = 0; i < climbs; ++i) Append(out, "../");
        // Cleaning never turns a relative path into a foreign one.
        if (climbs == 0 && !kept.empty() && LooksLikeDrive(path + kept[0].start, kept[0].length)) Append(out, "./");
    }
    for (const Span& s : kept)
    {
        Append(out, path + s.start, s.length);
        out.push_back('/');
    }
    // Drops the slash after the last piece, so a final separator in the input is not kept; "/"
    // alone stays.
    if (out.size() > 1) out.pop_back();
    return ToString(out);
}

// A path that is not relative wins and the root is ignored. With clean set, "/a" and "../b" give
// "/b"; without it the joined text "/a/../b" is returned.
OzmString OzmPathUtils::Bind(const char* root, const char* filePath, bool clean)
{
    root = OrEmpty(root);
    filePath = OrEmpty(filePath);
    OzmString bound;
    if (!IsRelative(filePath))
    {
        bound = filePath;
    }
    else
    {
        // An empty root adds no separator: "/x" would name the file system's root.
        bound = root;
        size_t length = bound.GetLen();
        if (length > 0 && !OzmIsPathSeparator(root[length - 1])) bound += '/';
        bound += filePath;
    }
    return clean ? Clean(bound) : bound;
}

// Unlike FullPath, this ends in Clean, so a relative path that climbs above the root gives an
// empty string.
OzmString OzmPathUtils::Resolve(const char* path)
{
    if (!path) return OzmString();
    if (!IsRelative(path)) return Clean(path);
    OzmString full;
    CurrentFolderOrTemp(full);
    size_t length = full.GetLen();
    if (length == 0 || !OzmIsPathSeparator(full[int(length) - 1])) full += '/';
    full += path;
    return Clean(full);
}

OzmString OzmPathUtils::GetFolderName(const char* path)
{
    if (!path) return OzmString();
    int last = LastSeparator(path);
    if (last < 0) return OzmString();
    // Cutting at index 0 would give an empty string, which stands for no folder at all; "/a"
    // therefore gives "/".
    if (last == 0) return OzmString("/");
    return OzmString(path, size_t(last));
}

OzmString OzmPathUtils::GetFileName(const char* path, bool withExtension)
{
    if (!path) return OzmString();
    const char* name = path + (LastSeparator(path) + 1);
    // The search starts at the name, so a dot in a folder is not taken for an extension. Only the
    // last dot counts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty name.
    const char* dot = withExtension ? nullptr : std::strrchr(name, '.');
    return dot ? OzmString(name, size_t(dot - name)) : OzmString(name);
}

OzmString OzmPathUtils::GetExtensionName(const char* path)
{
    if (!path) return OzmString();
    const char* name = path + (LastSeparator(path) + 1);
    const char* dot = std::strrchr(name, '.');
    // The dot is left out, so "name." and "name" both give an empty string.
    return dot ? OzmString(dot + 1) : OzmString();
}

// The new extension has to bring its own dot: "a/b.txt" with ".bin" gives "a/b.bin", with "bin" it
// gives "a/bbin". Null removes the extension.
OzmString OzmPathUtils::ChangeExtension(const char* path, const char* newExtension)
{
    path = OrEmpty(path);
    const char* name = path + (LastSeparator(path) + 1);
    const char* dot = std::strrchr(name, '.');
    OzmString changed = dot ? OzmString(path, size_t(dot - path)) : OzmString(path);
    changed += OrEmpty(newExtension);
    return changed;
}

// The base folder needs a final separator, or its last component is taken for a file name and left
// out. From "/a/b/" to "/a/c/d.txt" one folder is common, so the answer is "../" for "b", then
// "c/" and "d.txt".
OzmString OzmPathUtils::GetRelativePath(const char* baseFolder, const char* target)
{
    FullPath base(baseFolder);
    FullPath to(target);
    // No chain of ".." leads from one root to another, so the target is given in absolute form.
    if (!base.SameRoot(to)) return to.Absolute();
    size_t baseCount = base.FolderCount();
    size_t toCount = to.FolderCount();
    size_t common = 0;
    while (common < baseCount && common < toCount &&
           base.SameComponent(base.components[common], to, to.components[common]))
        ++common;
    TextBuilder out;
    for (size_t i = common; i < baseCount; ++i) Append(out, "../");
    for (size_t i = common; i < toCount; ++i)
    {
        Append(out, to.At(to.components[i]), to.components[i].length);
        out.push_back('/');
    }
    // The target's last component is a file name here; it was not part of the folder comparison
    // and gets no slash.
    if (toCount < to.components.size())
    {
        const Span& name = to.components.back();
        Append(out, to.At(name), name.length);
    }
    // A first component such as "c:" would make the answer read as a drive
    // path that no longer binds back to the target.
    if (!out.empty() && LooksLikeDrive(out.data(), out.size())) out.insert(out.begin(), {'.', '/'});
    return ToString(out);
}

OzmString OzmPathUtils::GetRelativeFilePath(const char* baseFolder, const char* filePath)
{
    filePath = OrEmpty(filePath);
    OzmString folder = GetFolderName(filePath);
    // A bare file name is taken to lie in the current folder.
    if (folder.IsEmpty()) OzmGetCurrentWorkPath(folder);
    // A foreign file on another root stays as it was written.
    if (OzmIsForeignPath(filePath) && !FullPath(baseFolder).SameRoot(FullPath(filePath))) return OzmString(filePath);
    // The slash makes GetRelativePath count the last component as a folder instead of a file name.
    folder += '/';
    // A name such as "x:" must stay a name, not read as a drive path.
    OzmString name = GetFileName(filePath, true);
    if (LooksLikeDrive(name, name.GetLen())) name = OzmString("./") + name;
    // When the file lies directly in the base folder the relative folder is empty, and Bind then
    // returns the name without a separator in front.
    return Bind(GetRelativePath(baseFolder, folder), name, true);
}

OzmString OzmPathUtils::GenerateFileName(const char* folder, const char* prefix)
{
    // The prefix names the file, never a place for it.
    prefix = OrEmpty(prefix);
    // Both slashes are refused, since OzmToNativePath treats a backslash as a separator too.
    if (std::strchr(prefix, '/') || std::strchr(prefix, '\\')) return OzmString();
    OzmString location;
    if (folder && folder[0] && Exist(folder))
        location = folder;
    else
        OzmGetSystemTempPath(location);
    OzmString pattern;
    if (!OzmToNativePath(location, pattern) || pattern.IsEmpty()) return OzmString();
    // The temporary folder may come from an override, which is returned without an added slash.
    if (pattern[int(pattern.GetLen()) - 1] != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // The call works on the string's own buffer, and that same string is returned as the file
    // name.
    if (!OzmPlatformCreateTempFile(pattern.Buffer())) return OzmString();
    return pattern;
}

// True only for a folder; a plain file of that name gives false, as do null and an absolute path
// that climbs above the root.
bool OzmPathUtils::Exist(const char* folderPath)
{
    OzmString cleaned = Clean(folderPath);
    // A relative path such as "." or "a/.." that cleans to nothing is the
    // current folder.
    if (cleaned.IsEmpty() && IsRelative(folderPath) && folderPath[0]) cleaned = ".";
    if (cleaned.IsEmpty() || OzmIsForeignPath(cleaned)) return false;
    OzmPlatformFileInfo info;
    return OzmPlatformGetFileInfo(cleaned, info) && info.type == eOzmPlatformFolder;
}

bool OzmPathUtils::Create(const char* folderPath)
{
    if (!folderPath || !folderPath[0]) return false;
    OzmString full = Resolve(folderPath);
    if (full.IsEmpty() || OzmIsForeignPath(full)) return false;
    OzmPlatformFileInfo info;
    if (OzmPlatformGetFileInfo(full, info)) return true;
    size_t length = full.GetLen();
    char* text = full.Buffer();
    // Creates the missing folders from the top down. For "/a/b" it stops at index 2 to handle "/a"
    // and at index 4, the end, for "/a/b". Starting at 1 skips the root's slash. If a step fails,
    // the folders made before it stay.
    for (size_t i = 1; i <= length; ++i)
    {
        if (i < length && text[i] != '/') continue;
        char kept = text[i];
        text[i] = 0;  // the folder up to here
        bool present = OzmPlatformGetFileInfo(text, info) || OzmPlatformCreateFolder(text);
        // The character is put back before the result is tested, so the next round sees the whole
        // path again.
        text[i] = kept;
        if (!present) return false;
    }
    return true;
}

bool OzmPathUtils::Delete(const char* folderPath)
{
    if (!folderPath) return false;
    size_t length = std::strlen(folderPath);
    // Lengths below 2 are refused, which covers "", "/" and ".", and so are lengths above 1000.
    if (length < 2 || length > 1000) return false;
    OzmString native;
    if (!OzmToNativePath(folderPath, native)) return false;
    return OzmPlatformDeleteFolderTree(native);
}

bool OzmPathUtils::IsEmpty(const char* folderPath)
{
    OzmFolder folder;
    // A folder that cannot be opened counts as empty, so true does not show that the folder
    // exists; ask Exist for that.
    if (!folder.Open(folderPath)) return true;
    // Open already stands on the first entry, so the name is read before Next is called.
    do {
        OzmString name = folder.GetEntryName();
        if (name != "." && name != "..") return false;
    } while (folder.Next());
    return true;
}

bool OzmToNativePath(const char* path, OzmString& native)
{
    // Cleared before path is read, so path must not point into native; on failure native stays
    // empty.
    native.Clear();
    if (!path || OzmIsForeignPath(path)) return false;
    native = path;
    if (std::strchr(path, '\\')) native.ReplaceAll('\\', '/');
    return true;
}

// Leaves path empty when the current folder cannot be read; there is no fallback to the temporary
// folder here.
void OzmGetCurrentWorkPath(OzmString& path)
{
    ReadCurrentFolder(path);
}

// Later calls that complete a relative path start from this folder. Failure is not reported: a
// null or foreign path changes nothing.
void OzmSetCurrentWorkPath(const char* path)
{
    OzmString native;
    if (OzmToNativePath(path, native)) OzmPlatformSetCurrentFolder(native);
}

void OzmGetApplicationDirectory(OzmString& path)
{
    ReadSystemText(path, OzmPlatformGetExecutableFolder);
}

void OzmGetSystemTempPath(OzmString& path)
{
    // The override is returned exactly as it was set; only the platform's folder has a final slash
    // added.
    if (gTempPathOverride[0])
    {
        path = gTempPathOverride;
        return;
    }
    path = OzmPlatformGetTempFolder();
    if (path[int(path.GetLen()) - 1] != '/') path += '/';
}

// Null or "" removes the override. A path of 260 characters or more gives false and leaves the
// previous override in place.
bool OzmSetSystemTempPath(const char* path)
{
    if (!path || !path[0])
    {
        gTempPathOverride[0] = 0;
        return true;
    }
    size_t length = std::strlen(path);
    if (length >= sizeof gTempPathOverride) return false;
    // The extra byte copies the terminator.
    std::memcpy(gTempPathOverride, path, length + 1);
    return true;
}
