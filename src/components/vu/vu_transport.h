#pragma once
// File transports: a transport stands for one resource named by a path and
// opens, reads, writes, lists, copies, moves and removes it, each answering
// a vuStatus. The process-wide registry makes the transport for a path from
// its factories; LocalFileTransport works on the local file system.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/hook_new.h"
#include "components/vu/vu_status.h"
#include "components/vu/vu_string.h"

using vuStringList = std::vector<vuString, OzmHookAllocator<vuString>>;

// Open flags; read and write combine, read-and-append replaces both.
enum
{
    kVuOpenText = 1,
    kVuOpenRead = 4,
    kVuOpenWrite = 8,
    kVuOpenReadAppend = 16
};

// vuResource::Remove flags: 64 removes only the resource itself; 128 is
// what the recursive removal passes down.
enum
{
    kVuRemoveNotRecursive = 64,
    kVuRemoveRecursing = 128
};

struct vuFileInfo
{
    bool exists = false;
    bool readable = false;
    bool writable = false;
    bool isDirectory = false;
    bool isFile = false;
    bool reserved1 = false;
    bool reserved2 = false;
    int64_t size = 0;
    int64_t creationTime = 0;
    int64_t modificationTime = 0;
    vuNarrowText owner;
    vuNarrowText group;
};

class vuTransport : public OzmHookAllocated
{
public:
    virtual ~vuTransport();

    virtual vuStatus Read(void* buffer, size_t n, size_t& count) = 0;
    virtual vuStatus Write(const void* bytes, size_t n, size_t& count) = 0;
    virtual vuStatus Open(int flags) = 0;
    virtual vuStatus OpenTemp(int flags);
    virtual vuStatus Close() = 0;
    virtual vuStatus MakeDirectory() = 0;
    virtual vuStatus MakeTempDirectory();
    virtual vuStatus MakeDirectories();
    virtual vuStatus List(vuStringList& list, bool fullPath) = 0;
    virtual vuStatus CopyTo(vuTransport& destination);
    virtual vuStatus MoveTo(vuTransport& destination);
    virtual vuStatus Remove() = 0;
    virtual bool IsDirectory() = 0;
    virtual bool IsOpen() = 0;
    virtual vuString GetPath() = 0;
    virtual vuString GetParentPath() = 0;
    virtual vuString GetName() = 0;
    virtual char16_t GetSeparator() = 0;
    virtual vuString GetTransportName() = 0;
    virtual vuStatus GetInfo(vuFileInfo& info) = 0;
    virtual vuStatus GetOwnerGroup(vuFileInfo& info);

    // Symbolic links, so that copies and removals never go through one:
    // whether the resource itself is a link, its target, and making this
    // resource a link. A transport without links answers false and 1.
    virtual bool IsLink();
    virtual vuStatus ReadLink(vuString& target);
    virtual vuStatus MakeLink(const vuString& target);
};

class LocalFileTransport : public vuTransport
{
public:
    explicit LocalFileTransport(const vuString& path);
    ~LocalFileTransport() override;

    vuStatus Read(void* buffer, size_t n, size_t& count) override;
    vuStatus Write(const void* bytes, size_t n, size_t& count) override;
    vuStatus Open(int flags) override;
    vuStatus OpenTemp(int flags) override;
    vuStatus Close() override;
    vuStatus MakeDirectory() override;
    vuStatus MakeTempDirectory() override;
    vuStatus MakeDirectories() override;
    vuStatus List(vuStringList& list, bool fullPath) override;
    vuStatus MoveTo(vuTransport& destination) override;
    vuStatus Remove() override;
    bool IsDirectory() override;
    bool IsOpen() override { return mFile != nullptr; }
    vuString GetPath() override { return mPath; }
    vuString GetParentPath() override;
    vuString GetName() override;
    char16_t GetSeparator() override { return u'/'; }
    vuString GetTransportName() override;
    vuStatus GetInfo(vuFileInfo& info) override;
    vuStatus GetOwnerGroup(vuFileInfo& info) override;
    bool IsLink() override;
    vuStatus ReadLink(vuString& target) override;
    vuStatus MakeLink(const vuString& target) override;

private:
    void SetPath(const vuString& path);
    const char* NativePath() { return mPath.asUTF8(); }

    vuString mPath;
    FILE* mFile = nullptr;
    bool mIsDirectory = false;
    bool mIsDirectoryKnown = false;
};

class vuTransportFactory : public OzmHookAllocated
{
public:
    virtual ~vuTransportFactory();
    // A new transport owned by the caller, or null when the path is not of
    // this factory's kind.
    virtual vuTransport* MakeTransport(const vuString& path) = 0;
};

// "file:" URLs and plain paths.
class vuLocalFileFactory : public vuTransportFactory
{
public:
    vuTransport* MakeTransport(const vuString& path) override;
};

class vuResource : public OzmHookAllocated
{
public:
    // Takes the transport.
    explicit vuResource(vuTransport* transport);
    virtual ~vuResource();
    vuResource(const vuResource&) = delete;
    vuResource& operator=(const vuResource&) = delete;

    virtual vuStatus Read(void* buffer, size_t n, size_t& count);
    virtual vuStatus Write(const void* bytes, size_t n, size_t& count);

    vuStatus Copy(vuResource& destination);
    vuStatus Remove(int flags = 0);
    vuStatus List(vuStringList& list, bool fullPath);
    vuTransport& GetTransport() { return *mTransport; }

private:
    vuTransport* mTransport;
};

class vuTransportRegistry
{
public:
    static vuTransportRegistry& Instance();

    // A new resource owned by the caller, or null.
    vuResource* OpenResource(const vuString& path);
    // A new transport owned by the caller: the first registered factory's
    // that makes one, else the default factory's.
    vuTransport* FindTransport(const vuString& path);
    // Takes the factory.
    void RegisterFactory(vuTransportFactory* factory);

    vuTransportRegistry(const vuTransportRegistry&) = delete;
    vuTransportRegistry& operator=(const vuTransportRegistry&) = delete;

private:
    vuTransportRegistry() = default;
    ~vuTransportRegistry();

    std::vector<vuTransportFactory*, OzmHookAllocator<vuTransportFactory*>> mFactories;
    vuLocalFileFactory mDefault;
};

// $TMPDIR, else /tmp.
vuPath vuGetTempFolder();
