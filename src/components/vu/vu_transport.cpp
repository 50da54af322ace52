/*
 * Moves, copies, lists and removes files through transports, where a resource object owns one
 * transport and a registry picks the factory that makes it from a path. Recursive work passes
 * between the layers: the transport's copy hands a directory's entries back to the registry as new
 * resources, and each of those calls the transport's copy again. Recursive removal lives in the
 * resource alone, since a transport removes just its own entry. The local transport wraps a C
 * stream and caches whether its path is a directory, so calls that change the path or the entry
 * must drop that cached answer.
 */
#include "components/vu/vu_transport.h"

#include <cerrno>
#include <cstring>

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/system_folders.h"

namespace {

constexpr char16_t kSlash = u'/';

vuStatus NotImplemented()
{
    return vuStatus(kVuErrorMessageOnly, "This function is not implemented.");
}

// Carries the system's wording for an errno value under one of the component's own status codes.
vuStatus ErrnoStatus(int code, int error)
{
    char text[256];
    OzmPlatformErrorText(error, text, sizeof(text));
    return vuStatus::WithText(code, text);
}

// Only a missing and an already existing file keep their meaning; other errors, an errno of 0
// included, become a plain I/O error.
vuStatus OpenFailure(int error)
{
    if (error == ENOENT) return vuStatus(kVuFileDoesNotExist);
    if (error == EEXIST) return vuStatus(kVuFileExists);
    return vuStatus(kVuIoError);
}

// The C library's mode for open flags, in the order read, write,
// read-and-append, then text or binary.
void ModeOf(int flags, char mode[4])
{
    // Flags 4 + 8 + 1 give "r+t": the longest result, three characters and the terminator, which
    // fills the array exactly. Write alone gives "w", which empties an existing file, while read
    // with write gives "r+", which needs the file to exist.
    size_t n = 0;
    if (flags & kVuOpenReadAppend)
    {
        mode[n++] = 'a';
        mode[n++] = '+';
    }
    else if (flags & kVuOpenRead)
    {
        mode[n++] = 'r';
        if (flags & kVuOpenWrite) mode[n++] = '+';
    }
    else if (flags & kVuOpenWrite)
        mode[n++] = 'w';
    mode[n++] = (flags & kVuOpenText) ? 't' : 'b';
    mode[n] = '\0';
}

// folder + separator + name, the separator added when folder lacks it.
vuString Join(const vuString& folder, char16_t separator, const vuString& name)
{
    // The length test comes first because an empty text has no last character to read. An empty
    // folder also gets the separator, so "" and "a" join to "/a".
    vuString path(folder);
    if (path.length() == 0 || path.charAt(path.lastIndex()) != separator) path.append(separator);
    path.append(name);
    return path;
}

// Recursive copies and removals skip these two names; following them would lead back into the same
// folder or up into its parent.
bool IsDotEntry(const vuString& name)
{
    return name == vuString(u".") || name == vuString(u"..");
}

// The entries of a directory resource copied one by one.
vuStatus CopyEntries(vuTransport& source, vuTransport& destination)
{
    // The names are listed without their folder because Join puts the source and the destination
    // folder before each. A failing entry doesn't stop the loop: the remaining ones are still
    // copied and the first failure is the one returned. Subdirectories recurse through
    // vuResource::Copy and CopyTo.
    if (!source.IsDirectory() || !destination.IsDirectory()) return vuStatus(kVuNotADirectory);
    vuStringList names;
    vuStatus listed = source.List(names, false);
    if (!listed.IsSuccess()) return listed;
    vuStatus result;
    vuTransportRegistry& registry = vuTransportRegistry::Instance();
    vuString sourceFolder = source.GetPath();
    vuString destinationFolder = destination.GetPath();
    for (const vuString& name : names)
    {
        if (IsDotEntry(name)) continue;
        std::unique_ptr<vuResource> from(registry.OpenResource(Join(sourceFolder, source.GetSeparator(), name)));
        std::unique_ptr<vuResource> to(
            registry.OpenResource(Join(destinationFolder, destination.GetSeparator(), name)));
        vuStatus status = from && to ? from->Copy(*to) : vuStatus(kVuIoError);
        if (!status.IsSuccess() && result.IsSuccess()) result = status;
    }
    return result;
}

vuStatus CopyFile(vuTransport& source, vuTransport& destination)
{
    vuStatus status = destination.Open(kVuOpenWrite | 32);
    if (!status.IsSuccess()) return vuStatus(kVuIoError);
    // ModeOf tests neither the 2 here nor the 32 above, so the local transport opens with "rb" and
    // "wb".
    status = source.Open(kVuOpenRead | 2);
    if (status.IsSuccess())
    {
        char piece[4096];
        for (;;)
        {
            size_t count = 0;
            vuStatus read = source.Read(piece, sizeof(piece), count);
            // The end of the file can arrive together with bytes, so it must not end the loop
            // before they are written. A file of 10000 bytes gives 4096, 4096, then 1808 with the
            // end status; one of 8192 gives two full pieces, then 0 with the end status.
            bool atEnd = read.GetCode() == kVuEndOfFile;
            if (!read.IsSuccess() && !atEnd)
            {
                status = read;
                break;
            }
            if (count > 0)
            {
                size_t written = 0;
                vuStatus write = destination.Write(piece, count, written);
                if (!write.IsSuccess())
                {
                    status = write;
                    break;
                }
            }
            if (atEnd || count == 0) break;
        }
    }
    // Reached also when the source failed to open; closing a local transport that holds no stream
    // does nothing.
    source.Close();
    destination.Close();
    return status;
}

}  // namespace

// --- vuTransport -----------------------------------------------------------------

vuTransport::~vuTransport() = default;

vuStatus vuTransport::OpenTemp(int)
{
    return NotImplemented();
}

vuStatus vuTransport::MakeTempDirectory()
{
    return NotImplemented();
}

vuStatus vuTransport::MakeDirectories()
{
    return NotImplemented();
}

vuStatus vuTransport::CopyTo(vuTransport& destination)
{
    if (IsOpen() || destination.IsOpen()) return vuStatus(kVuFileOpen);
    // Copying onto itself has to be refused before any work, because CopyFile opens the
    // destination for writing first and that would empty the source.
    if (GetPath() == destination.GetPath()) return vuStatus(kVuNoOverwritePermission);
    // Nor is anything written through a link at the destination.
    if (destination.IsLink()) return vuStatus(kVuNoOverwritePermission);
    if (IsLink())
    {
        // A link is copied as a link, never as what it points to.
        vuString target;
        vuStatus status = ReadLink(target);
        return status.IsSuccess() ? destination.MakeLink(target) : status;
    }
    if (IsDirectory())
    {
        // An existing destination is accepted so that a copy merges into a folder already there.
        // If what exists is a file instead, CopyEntries answers kVuNotADirectory.
        vuStatus made = destination.MakeDirectory();
        if (!made.IsSuccess() && made.GetCode() != kVuFileExists) return made;
        return CopyEntries(*this, destination);
    }
    return CopyFile(*this, destination);
}

// Copy first, then remove: the source is touched only after the whole copy succeeded, so a failed
// move leaves it in place.
vuStatus vuTransport::MoveTo(vuTransport& destination)
{
    if (IsOpen()) return vuStatus(kVuFileOpen);
    if (GetPath() == destination.GetPath()) return vuStatus(kVuNoOverwritePermission);
    vuStatus copied = CopyTo(destination);
    if (!copied.IsSuccess()) return copied;
    if (IsDirectory() && !IsLink())
    {
        // A transport's own Remove takes away just one entry, so a directory needs the recursive
        // vuResource::Remove. The resource gets a new transport for the same path because it
        // deletes the one it holds, which must not be this object.
        std::unique_ptr<vuResource> self(vuTransportRegistry::Instance().OpenResource(GetPath()));
        return self ? self->Remove() : vuStatus(kVuIoError);
    }
    return Remove();
}

// The fields are filled even though the status is a failure, so a caller that ignores it still has
// text to show.
vuStatus vuTransport::GetOwnerGroup(vuFileInfo& info)
{
    info.owner = "Unknown";
    info.group = "Unknown";
    return vuStatus(kVuErrorMessageOnly, "This function still not supported.");
}

bool vuTransport::IsLink()
{
    return false;
}

vuStatus vuTransport::ReadLink(vuString&)
{
    return vuStatus(kVuNotImplemented);
}

vuStatus vuTransport::MakeLink(const vuString&)
{
    return vuStatus(kVuNotImplemented);
}

// --- LocalFileTransport ------------------------------------------------------------

LocalFileTransport::LocalFileTransport(const vuString& path) : mPath(path) {}

LocalFileTransport::~LocalFileTransport()
{
    Close();
}

void LocalFileTransport::SetPath(const vuString& path)
{
    // The cached directory answer belonged to the old path.
    mPath = path;
    mIsDirectoryKnown = false;
}

// A short read at the end answers kVuEndOfFile with count still telling how many bytes are valid,
// so callers must look at count even when the status isn't a success.
vuStatus LocalFileTransport::Read(void* buffer, size_t n, size_t& count)
{
    count = 0;
    if (!mFile) return vuStatus(kVuIoError);
    count = std::fread(buffer, 1, n, mFile);
    if (count < n)
    {
        if (std::feof(mFile)) return vuStatus(kVuEndOfFile);
        return vuStatus(kVuIoError);
    }
    return vuStatus();
}

vuStatus LocalFileTransport::Write(const void* bytes, size_t n, size_t& count)
{
    count = 0;
    if (!mFile) return vuStatus(kVuIoError);
    count = std::fwrite(bytes, 1, n, mFile);
    return count < n ? vuStatus(kVuIoError) : vuStatus();
}

// A stream still open from an earlier call is closed first, so one transport holds at most one.
vuStatus LocalFileTransport::Open(int flags)
{
    Close();
    char mode[4];
    ModeOf(flags, mode);
    // Text and binary are one on this system.
    if (mode[std::strlen(mode) - 1] == 't') mode[std::strlen(mode) - 1] = '\0';
    // Cleared so that a failure which sets no errno isn't reported with the value of an earlier
    // call.
    errno = 0;
    mFile = std::fopen(NativePath(), mode);
    if (!mFile) return OpenFailure(errno);
    return vuStatus();
}

// The current path serves as a template for folder and prefix: folder "/var/x" and file name
// "report.txt" give the pattern "/var/x/repXXXXXX". After the file is created the transport takes
// its name, so GetPath tells the caller where it is.
vuStatus LocalFileTransport::OpenTemp(int flags)
{
    Close();
    vuPath path(mPath);
    vuString folder = path.GetFolder();
    if (folder.length() == 0) folder = vuGetTempFolder().GetPath();
    vuString prefix = path.GetFileName();
    if (prefix.length() == 0 || prefix == vuString(u".")) prefix = vuString(u"AST");
    // The name keeps the first three characters of the prefix.
    vuString head;
    prefix.substring(head, 0, 3);
    vuString pattern = Join(folder, kSlash, head);
    pattern.append(u"XXXXXX");
    // A copy is needed because asUTF8 gives read-only text, while the platform call takes a
    // writable buffer.
    vuNarrowText name(pattern.asUTF8());
    if (!OzmPlatformCreateTempFile(name.data())) return OpenFailure(errno);
    SetPath(vuString(name.c_str(), kVuEncodingUtf8));
    char mode[4];
    ModeOf(flags, mode);
    if (mode[std::strlen(mode) - 1] == 't') mode[std::strlen(mode) - 1] = '\0';
    errno = 0;
    mFile = std::fopen(name.c_str(), mode);
    if (!mFile) return OpenFailure(errno);
    return vuStatus();
}

vuStatus LocalFileTransport::Close()
{
    // The pointer is cleared after closing, which lets Open, the destructor and callers close
    // repeatedly.
    if (mFile)
    {
        std::fclose(mFile);
        mFile = nullptr;
    }
    return vuStatus();
}

vuStatus LocalFileTransport::MakeDirectory()
{
    int error = OzmPlatformMakeFolder(NativePath());
    // Dropped whatever the outcome, since an earlier answer may no longer hold.
    mIsDirectoryKnown = false;
    if (error == 0) return vuStatus();
    return error == EEXIST ? vuStatus(kVuFileExists) : vuStatus(kVuIoError);
}

vuStatus LocalFileTransport::MakeTempDirectory()
{
    vuPath path(mPath);
    vuString folder = path.GetFolder();
    if (folder.length() == 0) folder = vuGetTempFolder().GetPath();
    vuString pattern = Join(folder, kSlash, vuString(u"ASTXXXXXX"));
    vuNarrowText name(pattern.asUTF8());
    bool made = OzmPlatformCreateTempFolder(name.data());
    // Saved at once, because the string work in the next step could change errno.
    int error = errno;
    SetPath(vuString(name.c_str(), kVuEncodingUtf8));
    if (made) return vuStatus();
    return error == EEXIST ? vuStatus(kVuFileExists) : vuStatus(kVuIoError);
}

// Creates missing parents from the top down by recursion. For "/a/b/c" with only "/a" present, the
// last slash at 4 gives the parent "/a/b", whose own parent "/a" ends the descent; then "/a/b" and
// "/a/b/c" are made in that order. A path with no slash, or only one at position 0, has no parent
// to make.
vuStatus LocalFileTransport::MakeDirectories()
{
    if (IsDirectory()) return vuStatus();
    int last = mPath.rfind(kSlash, static_cast<int>(mPath.length()));
    if (last <= 0) return MakeDirectory();
    vuString parentPath;
    mPath.substring(parentPath, 0, last);
    LocalFileTransport parent(parentPath);
    vuStatus status = parent.MakeDirectories();
    if (!status.IsSuccess()) return status;
    return MakeDirectory();
}

vuStatus LocalFileTransport::List(vuStringList& list, bool fullPath)
{
    // The trailing slash lets a full path be formed by simply adding the name.
    vuString folder(mPath);
    if (folder.length() == 0 || folder.charAt(folder.lastIndex()) != kSlash) folder.append(kSlash);
    // utf8Size counts bytes with the terminator, not UTF-16 units, so the limit is compared with
    // the real buffer length.
    if (folder.utf8Size() > OzmPlatformMaxPath()) return vuStatus(kVuPathTooLong);
    OzmPlatformDirectory* directory = OzmPlatformOpenDirectory(folder.asUTF8());
    if (!directory) return vuStatus(kVuIoError);
    OzmPlatformDirectoryEntry entry;
    while (OzmPlatformReadDirectory(directory, nullptr, entry))
    {
        vuString name(entry.name, kVuEncodingUtf8);
        // Appends without clearing; vuResource::List empties the list beforehand. Names are passed
        // on as read, so recursive callers filter the dot entries themselves.
        list.push_back(fullPath ? folder + name : name);
    }
    OzmPlatformCloseDirectory(directory);
    return vuStatus();
}

vuStatus LocalFileTransport::MoveTo(vuTransport& destination)
{
    vuFileInfo source;
    vuStatus status = GetInfo(source);
    if (!status.IsSuccess()) return status;
    // GetInfo answers success for a missing path, so existence needs its own test. A link whose
    // target is gone also reports exists as false, yet the link itself can be moved.
    if (!source.exists && !IsLink()) return vuStatus(kVuFileDoesNotExist);
    vuFileInfo target;
    status = destination.GetInfo(target);
    // A rename is tried only within the same kind of transport, and onto nothing or an entry of
    // the same kind. If it fails, as between two file systems, the base class copies and removes
    // instead.
    if (status.IsSuccess() && GetTransportName() == destination.GetTransportName() &&
        (!target.exists || target.isDirectory == source.isDirectory))
    {
        if (IsOpen()) return vuStatus(kVuFileOpen);
        vuString to = destination.GetPath();
        if (OzmPlatformRename(NativePath(), to.asUTF8()) == 0)
        {
            mIsDirectoryKnown = false;
            return vuStatus();
        }
    }
    return vuTransport::MoveTo(destination);
}

vuStatus LocalFileTransport::Remove()
{
    OzmPlatformEntryStatus entry;
    // The status must be that of the entry itself, so that a link to a folder isn't treated as a
    // folder.
    int error = OzmPlatformEntryStatusNoFollow(NativePath(), entry);
    if (error != 0) return vuStatus(kVuIoError);
    mIsDirectoryKnown = false;
    if (entry.isFolder)
    {
        error = OzmPlatformRemoveFolder(NativePath());
        if (error == 0) return vuStatus();
        // POSIX lets the removal of a non-empty folder report either of these two errors.
        return error == ENOTEMPTY || error == EEXIST ? vuStatus(kVuDirectoryNotEmpty) : vuStatus(kVuIoError);
    }
    // A file or a link: the link goes, never what it points to.
    return OzmPlatformRemoveEntry(NativePath()) == 0 ? vuStatus() : vuStatus(kVuIoError);
}

// Only a successful query is cached, so a path that doesn't exist yet is asked about again next
// time.
bool LocalFileTransport::IsDirectory()
{
    if (mIsDirectoryKnown) return mIsDirectory;
    vuString path(mPath);
    bool root = path == vuString(u"/") || (path.length() == 3 && path.charAt(1) == u':' && path.charAt(2) == kSlash);
    // "/tmp/x//" becomes "/tmp/x", but "/" and "C:/" keep their slash, since without it they would
    // no longer name the root. The length test stops "//" at "/".
    if (!root)
        while (path.length() > 1 && path.charAt(path.lastIndex()) == kSlash) path.erase(path.lastIndex(), 1);
    OzmPlatformEntryStatus entry;
    if (OzmPlatformEntryStatusOf(path.asUTF8(), entry) != 0) return false;
    mIsDirectory = entry.isFolder;
    mIsDirectoryKnown = true;
    return mIsDirectory;
}

// The slash stays in the result: for "/a/b" it is at 2, so three characters give "/a/". A path
// without one gives an empty text.
vuString LocalFileTransport::GetParentPath()
{
    int last = mPath.rfind(kSlash, static_cast<int>(mPath.length()));
    vuString parent;
    if (last >= 0) mPath.substring(parent, 0, last + 1);
    return parent;
}

vuString LocalFileTransport::GetName()
{
    int last = mPath.rfind(kSlash, static_cast<int>(mPath.length()));
    vuString name;
    if (last >= 0) mPath.substring(name, static_cast<size_t>(last) + 1);
    return name;
}

vuString LocalFileTransport::GetTransportName()
{
    return vuString(u"LocalFileTransport");
}

vuStatus LocalFileTransport::GetInfo(vuFileInfo& info)
{
    // Reset first, so a missing path leaves the defaults and not values from an earlier use.
    info = vuFileInfo();
    vuString path = vuPath::Normalize(mPath);
    OzmPlatformEntryStatus entry;
    int error = OzmPlatformEntryStatusOf(path.asUTF8(), entry);
    // A missing entry, or a parent that is not a folder, counts as an answer and not a failure:
    // the status is success and exists stays false.
    if (error == ENOENT || error == ENOTDIR) return vuStatus();
    if (error != 0) return ErrnoStatus(kVuIoError, error);
    info.isDirectory = entry.isFolder;
    info.isFile = entry.isRegularFile;
    info.exists = true;
    info.size = entry.size;
    info.modificationTime = entry.modificationTime;
    info.creationTime = entry.creationTime;
    info.readable = OzmPlatformCanRead(path.asUTF8());
    info.writable = OzmPlatformCanWrite(path.asUTF8());
    return vuStatus();
}

vuStatus LocalFileTransport::GetOwnerGroup(vuFileInfo& info)
{
    info.owner = "Unknown";
    info.group = "Unknown";
    OzmPlatformEntryStatus entry;
    if (OzmPlatformEntryStatusOf(NativePath(), entry) != 0)
        return vuStatus(kVuErrorMessageOnly, "Failed to query Owner/Group of %S", mPath.asWChar());
    char name[256];
    // Each lookup that fails leaves "Unknown" in its field, and the status is still success.
    if (OzmPlatformUserName(entry.owner, name, sizeof(name))) info.owner = name;
    if (OzmPlatformGroupName(entry.group, name, sizeof(name))) info.group = name;
    return vuStatus();
}

bool LocalFileTransport::IsLink()
{
    OzmPlatformEntryStatus entry;
    // A failed query, as for a missing path, also answers false.
    return OzmPlatformEntryStatusNoFollow(NativePath(), entry) == 0 && entry.isLink;
}

vuStatus LocalFileTransport::ReadLink(vuString& target)
{
    vuNarrowText buffer(OzmPlatformMaxPath(), '\0');
    int error = OzmPlatformReadLink(NativePath(), buffer.data(), buffer.size());
    if (error != 0) return ErrnoStatus(kVuIoError, error);
    target = vuString(buffer.c_str(), kVuEncodingUtf8);
    return vuStatus();
}

vuStatus LocalFileTransport::MakeLink(const vuString& target)
{
    // asUTF8 stores its conversion inside the string, so it can't be called on the const
    // parameter.
    vuString copy(target);
    int error = OzmPlatformMakeLink(copy.asUTF8(), NativePath());
    mIsDirectoryKnown = false;
    if (error == 0) return vuStatus();
    return error == EEXIST ? vuStatus(kVuFileExists) : ErrnoStatus(kVuIoError, error);
}

// --- Factories, resources and the registry -------------------------------------------

vuTransportFactory::~vuTransportFactory() = default;

vuTransport* vuLocalFileFactory::MakeTransport(const vuString& path)
{
    int colon = path.find(u':');
    vuString scheme;
    if (colon > 0) path.substring(scheme, 0, colon);
    if (colon < 0 || scheme != vuString(u"file")) return new LocalFileTransport(path);
    vuString rest;
    path.substring(rest, static_cast<size_t>(colon) + 1);
    bool hadSlash = rest.length() > 0 && rest.charAt(0) == kSlash;
    rest.stripLeading(kSlash);
    // One leading "/" stays, unless a drive letter follows it.
    bool drive = rest.length() >= 2 && rest.charAt(1) == u':';
    if (hadSlash && !drive) rest.prepend(vuString(kSlash));
    return new LocalFileTransport(rest);
}

vuResource::vuResource(vuTransport* transport) : mTransport(transport) {}

vuResource::~vuResource()
{
    // For a local transport this also closes its stream.
    delete mTransport;
}

vuStatus vuResource::Read(void* buffer, size_t n, size_t& count)
{
    return mTransport->Read(buffer, n, count);
}

vuStatus vuResource::Write(const void* bytes, size_t n, size_t& count)
{
    return mTransport->Write(bytes, n, count);
}

// CopyTo makes the matching check for an open destination.
vuStatus vuResource::Copy(vuResource& destination)
{
    if (mTransport->IsOpen()) return vuStatus(kVuFileOpen);
    return mTransport->CopyTo(*destination.mTransport);
}

vuStatus vuResource::Remove(int flags)
{
    if (mTransport->IsOpen()) return vuStatus(kVuFileOpen);
    // A link is removed itself, never followed into.
    if ((flags & kVuRemoveNotRecursive) || mTransport->IsLink() || !mTransport->IsDirectory())
        return mTransport->Remove();
    vuStringList names;
    vuStatus listed = mTransport->List(names, false);
    if (!listed.IsSuccess()) return listed;
    vuString folder = mTransport->GetPath();
    vuTransportRegistry& registry = vuTransportRegistry::Instance();
    for (const vuString& name : names)
    {
        if (IsDotEntry(name)) continue;
        std::unique_ptr<vuResource> entry(registry.OpenResource(Join(folder, mTransport->GetSeparator(), name)));
        // The result of an entry is not collected: if something stays behind, the folder's own
        // removal below fails and reports it. The flag passed down lacks the non-recursive bit, so
        // subfolders are emptied too.
        if (entry) entry->Remove(kVuRemoveRecursing);
    }
    return mTransport->Remove();
}

vuStatus vuResource::List(vuStringList& list, bool fullPath)
{
    // Tested before clearing, so the caller's list is untouched when this is not a directory.
    if (!mTransport->IsDirectory()) return vuStatus(kVuNotADirectory);
    list.clear();
    return mTransport->List(list, fullPath);
}

vuTransportRegistry& vuTransportRegistry::Instance()
{
    // Built on first use, with initialization that C++ guarantees to run once even when threads
    // race for it.
    static vuTransportRegistry registry;
    return registry;
}

vuTransportRegistry::~vuTransportRegistry()
{
    // The default factory is a member and not in this list, so it isn't deleted here.
    for (vuTransportFactory* factory : mFactories) delete factory;
}

vuResource* vuTransportRegistry::OpenResource(const vuString& path)
{
    vuTransport* transport = FindTransport(path);
    return transport ? new vuResource(transport) : nullptr;
}

// Registration order is priority. A factory must answer null for paths of another kind, or those
// after it are never asked; the default takes what is left.
vuTransport* vuTransportRegistry::FindTransport(const vuString& path)
{
    for (vuTransportFactory* factory : mFactories)
    {
        if (vuTransport* transport = factory->MakeTransport(path)) return transport;
    }
    return mDefault.MakeTransport(path);
}

void vuTransportRegistry::RegisterFactory(vuTransportFactory* factory)
{
    // Null is ignored. A factory must be registered once only, because the destructor deletes
    // every entry of the list.
    if (factory) mFactories.push_back(factory);
}

vuPath vuGetTempFolder()
{
    const char* folder = OzmPlatformGetTempFolder();
    // An empty folder name counts as none and gives "/tmp".
    return vuPath(vuString(folder && *folder ? folder : "/tmp", kVuEncodingUtf8));
}
