#include "fileio/zip/zip_reader.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include "base/path_utils.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/read/read_limits.h"
#include "objects/status.h"
#include "platform/confined_folder.h"
#include "platform/directory.h"
#include "platform/system_folders.h"
#include "platform/usable_cpus.h"

namespace {
constexpr const char* kAccessError = "Error while accessing Zip file content";
// The longest entry name the archive layout can hold.
constexpr size_t kMaxEntryName = 65535;
constexpr size_t kBlock = size_t(1) << 16;

// What stops an extraction; the text names the limit or fault.
struct Fault
{
    const char* mText = nullptr;
    explicit operator bool() const { return mText != nullptr; }
};

// Entries made by a Unix zipper carry the file mode in the top half of
// their external attributes; links and devices are never extracted.
bool IsSpecialEntry(const unz_file_info64& info)
{
    if ((info.version >> 8) != 3) return false;
    const unsigned mode = unsigned(info.external_fa >> 16) & 0170000u;
    return mode != 0 && mode != S_IFREG && mode != S_IFDIR;
}

// The entry name as folder parts and a last part, all plain names. An
// absolute name, a drive letter or a ".." anywhere keeps the last part
// only. False when nothing usable is left.
bool SplitEntryName(std::string name, std::vector<std::string>& parts, bool& folder)
{
    for (char& c : name)
        if (c == '\\') c = '/';
    folder = !name.empty() && name.back() == '/';
    parts.clear();
    size_t start = 0;
    bool escapes = !name.empty() && name[0] == '/';
    if (name.size() >= 2 && name[1] == ':') escapes = true;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..")
        {
            escapes = true;
            continue;
        }
        parts.push_back(std::move(part));
    }
    if (escapes)
    {
        // Only a file keeps its base name; a folder outside is dropped.
        if (folder || parts.empty()) return false;
        parts.erase(parts.begin(), parts.end() - 1);
    }
    for (const std::string& part : parts)
        if (!OzmPlatformIsPlainName(part.c_str())) return false;
    return !parts.empty();
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i)
    {
        char a = text[text.size() - length + i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

// One file entry to extract: where it sits in the archive and where it goes.
struct Job
{
    unz64_file_pos mPosition{};
    unsigned long long mSize = 0;
    // The bytes of the archive the entry takes, its local header included:
    // [mFirstByte, mEndByte).
    unsigned long long mFirstByte = 0;
    unsigned long long mEndByte = 0;
    std::vector<std::string> mParts;
    const char* mFault = nullptr;
    bool mCreated = false;
};

// The archive in two steps: a walk of its directory in archive order, which
// weighs the limits, reduces the names and makes every folder before a
// byte is written; then the file entries, by several workers with an
// archive handle each when there is enough to inflate.
class Extraction
{
public:
    Extraction(unzFile archive, const std::string& archivePath, unsigned long long archiveSize,
               const std::string& folder, std::vector<std::string>& files)
        : mArchive(archive), mArchivePath(archivePath), mArchiveSize(archiveSize), mFolderPath(folder), mFiles(files)
    {}

    Fault Run()
    {
        if (!mRoot.Open(mFolderPath.c_str())) return {kAccessError};
        unz_global_info64 global;
        if (unzGetGlobalInfo64(mArchive, &global) != UNZ_OK) return {kAccessError};
        if (global.number_entry > OzmReaderZip::kMaxEntries) return {"Zip archive refused: more than 65536 entries"};
        if (global.number_entry == 0) return {};
        if (unzGoToFirstFile(mArchive) != UNZ_OK) return {kAccessError};
        for (unsigned long long i = 0; i < global.number_entry; ++i)
        {
            if (Fault fault = Prepare()) return fault;
            if (i + 1 < global.number_entry && unzGoToNextFile(mArchive) != UNZ_OK) return {kAccessError};
        }
        if (Fault fault = CheckTotal(mDeclared)) return fault;
        if (Fault fault = CheckLayout()) return fault;
        ExtractAll();
        for (const Job& job : mJobs)
        {
            if (job.mFault) return {job.mFault};
            if (!job.mCreated) continue;
            std::string path = mFolderPath;
            for (const std::string& part : job.mParts) path += "/" + part;
            mFiles.push_back(std::move(path));
        }
        return {};
    }

private:
    // Below this many bytes in all one worker does it: threads cost more.
    static constexpr unsigned long long kParallelBytes = 16ull << 20;
    static constexpr unsigned kMaxWorkers = 8;

    // What the archive may extract in all: its limits against the bytes
    // extracted so far (or declared, to refuse early).
    Fault CheckTotal(unsigned long long total) const
    {
        if (total > OzmReaderZip::kMaxTotalBytes) return {"Zip archive refused: more than 4 GiB in total"};
        OzmUInt64 allowed = 0;
        if (!OzmReadMultiply(mArchiveSize, OzmReaderZip::kMaxRatio, allowed)) allowed = UINT64_MAX;
        if (total > OzmReaderZip::kRatioFloor && total > allowed)
            return {"Zip archive refused: it inflates more than 100 times its size"};
        return {};
    }

    // The current entry: limits, name, folders; a file entry becomes a job.
    Fault Prepare()
    {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(mArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return {kAccessError};
        // The ratio waits for the whole directory; the total refuses at once.
        mDeclared = OzmReadAddSaturated(mDeclared, info.uncompressed_size);
        if (mDeclared > OzmReaderZip::kMaxTotalBytes) return CheckTotal(mDeclared);
        const size_t nameLength = size_t(info.size_filename) > kMaxEntryName ? kMaxEntryName : info.size_filename;
        std::string name(nameLength + 1, '\0');
        if (unzGetCurrentFileInfo64(mArchive, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            return {kAccessError};
        name.resize(nameLength);
        if (IsSpecialEntry(info)) return {};
        Job job;
        bool folderEntry = false;
        if (!SplitEntryName(name, job.mParts, folderEntry)) return {};
        const size_t folders = folderEntry ? job.mParts.size() : job.mParts.size() - 1;
        if (folders > 0 && !OpenFolder(job.mParts, folders)) return {};
        if (folderEntry) return {};
        // The first entry of a name is the one written.
        std::string key;
        for (const std::string& part : job.mParts) key += "/" + part;
        if (!mNames.insert(std::move(key)).second) return {};
        if (unzGetFilePos64(mArchive, &job.mPosition) != UNZ_OK) return {kAccessError};
        job.mSize = info.uncompressed_size;
        if (Fault fault = FindBytes(info, job)) return fault;
        mJobs.push_back(std::move(job));
        return {};
    }

    // Where the current entry's local header and data lie. Opening the
    // entry raw reads its local header and inflates nothing.
    Fault FindBytes(const unz_file_info64& info, Job& job) const
    {
        int method = 0;
        if (unzOpenCurrentFile2(mArchive, &method, nullptr, 1) != UNZ_OK) return {kAccessError};
        const unsigned long long data = unzGetCurrentFileZStreamPos64(mArchive);
        const int extra = unzGetLocalExtrafield(mArchive, nullptr, 0);
        unzCloseCurrentFile(mArchive);
        // The fixed part of a local header, its name and its extra field.
        const unsigned long long header = 30ull + info.size_filename + unsigned(extra < 0 ? 0 : extra);
        if (extra < 0 || data < header) return {kAccessError};
        job.mFirstByte = data - header;
        job.mEndByte = OzmReadAddSaturated(data, info.compressed_size);
        return {};
    }

    // Every entry's bytes inside the archive and none shared: entries that
    // share bytes would extract them once each.
    Fault CheckLayout() const
    {
        std::vector<std::pair<unsigned long long, unsigned long long>> ranges;
        ranges.reserve(mJobs.size());
        for (const Job& job : mJobs)
        {
            if (job.mEndByte > mArchiveSize) return {kAccessError};
            ranges.emplace_back(job.mFirstByte, job.mEndByte);
        }
        std::sort(ranges.begin(), ranges.end());
        for (size_t i = 1; i < ranges.size(); ++i)
            if (ranges[i].first < ranges[i - 1].second) return {"Zip archive refused: entries overlap in the archive"};
        return {};
    }

    // The folder of parts[0 .. count - 1] (count > 0) below the root, made
    // as needed; null when one of them cannot be had.
    std::unique_ptr<OzmPlatformConfinedFolder> OpenFolder(const std::vector<std::string>& parts, size_t count) const
    {
        std::unique_ptr<OzmPlatformConfinedFolder> current;
        for (size_t i = 0; i < count; ++i)
        {
            std::unique_ptr<OzmPlatformConfinedFolder> child(new OzmPlatformConfinedFolder());
            if (!child->OpenChild(current ? *current : mRoot, parts[i].c_str())) return nullptr;
            current = std::move(child);
        }
        return current;
    }

    void ExtractAll()
    {
        // The CPUs the process may use, not the machine's: a container or an
        // affinity mask may allow far fewer.
        unsigned workers = unsigned(OzmPlatformUsableCpus());
        if (mDeclared < kParallelBytes) workers = 1;
        workers = std::min<unsigned>({workers, kMaxWorkers, unsigned(mJobs.size())});
        std::vector<std::thread> threads;
        for (unsigned w = 1; w < workers; ++w) threads.emplace_back([this] { Work(); });
        Work();
        for (std::thread& thread : threads) thread.join();
    }

    // Takes jobs until none is left or one has failed.
    void Work()
    {
        unzFile archive = unzOpen64(mArchivePath.c_str());
        std::unique_ptr<char[]> buffer(new char[kBlock]);
        for (size_t j; !mStop.load() && (j = mNext.fetch_add(1)) < mJobs.size();)
        {
            Job& job = mJobs[j];
            if (!archive || unzGoToFilePos64(archive, &job.mPosition) != UNZ_OK)
                job.mFault = kAccessError;
            else
                job.mFault = Extract(archive, job, buffer.get()).mText;
            if (job.mFault) mStop.store(true);
        }
        if (archive) unzClose(archive);
    }

    Fault Extract(unzFile archive, Job& job, char* buffer)
    {
        std::unique_ptr<OzmPlatformConfinedFolder> below;
        if (job.mParts.size() > 1) below = OpenFolder(job.mParts, job.mParts.size() - 1);
        const OzmPlatformConfinedFolder* folder = job.mParts.size() > 1 ? below.get() : &mRoot;
        FILE* out = folder ? folder->CreateFile(job.mParts.back().c_str()) : nullptr;
        // A name already taken (a folder of that name) is never written
        // through.
        if (!out) return {};
        job.mCreated = true;
        Fault fault;
        if (unzOpenCurrentFilePassword(archive, nullptr) != UNZ_OK) fault = {kAccessError};
        unsigned long long written = 0;
        while (!fault)
        {
            const int got = unzReadCurrentFile(archive, buffer, unsigned(kBlock));
            if (got < 0)
            {
                fault = {got == UNZ_CRCERROR ? "Zip entry refused: CRC mismatch" : kAccessError};
                break;
            }
            if (got == 0) break;
            written += unsigned(got);
            if (written > job.mSize)
                fault = {"Zip entry refused: more bytes than its declared size"};
            else if (Fault total = CheckTotal(mExtracted.fetch_add(unsigned(got)) + unsigned(got)))
                fault = total;
            else if (std::fwrite(buffer, 1, size_t(got), out) != size_t(got))
                fault = {kAccessError};
        }
        const int closed = unzCloseCurrentFile(archive);
        if (std::fclose(out) != 0 && !fault) fault = {kAccessError};
        if (!fault && written != job.mSize) fault = {"Zip entry refused: fewer bytes than its declared size"};
        if (!fault && closed == UNZ_CRCERROR) fault = {"Zip entry refused: CRC mismatch"};
        if (!fault && closed != UNZ_OK) fault = {kAccessError};
        return fault;
    }

    unzFile mArchive;
    std::string mArchivePath;
    unsigned long long mArchiveSize;
    std::string mFolderPath;
    std::vector<std::string>& mFiles;
    OzmPlatformConfinedFolder mRoot;
    unsigned long long mDeclared = 0;
    std::vector<Job> mJobs;
    std::unordered_set<std::string> mNames;
    // The bytes inflated so far by every worker.
    std::atomic<unsigned long long> mExtracted{0};
    std::atomic<size_t> mNext{0};
    std::atomic<bool> mStop{false};
};
}  // namespace

OzmReaderZip::OzmReaderZip(OzmManager& manager, int pluginId, OzmStatus& status, const char* extractionFolder)
    : OzmReader(manager, pluginId, status), mExtractionFolder(extractionFolder ? extractionFolder : "")
{}

OzmReaderZip::~OzmReaderZip()
{
    FileClose();
}

bool OzmReaderZip::Extract(const char* archivePath)
{
    unzFile archive = unzOpen64(archivePath);
    if (!archive)
    {
        GetStatus().SetCode(OzmStatus::eInvalidFile, kAccessError);
        return false;
    }
    // A new folder of our own for every archive: exclusive, mode 0700.
    std::string base = mExtractionFolder.IsEmpty() ? OzmPlatformGetTempFolder() : mExtractionFolder.Buffer();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string folder = base + "/ozm-zip-XXXXXX";
    if (!OzmPlatformCreateTempFolder(folder.data()))
    {
        unzClose(archive);
        GetStatus().SetCode(OzmStatus::eInvalidFile, "%s", kAccessError);
        return false;
    }
    mFolder = folder.c_str();
    // The limits weigh the archive as it lies on disk.
    struct stat record;
    const unsigned long long size =
        stat(archivePath, &record) == 0 ? static_cast<unsigned long long>(record.st_size) : 0;
    Extraction extraction(archive, archivePath, size, folder, mFiles);
    const Fault fault = extraction.Run();
    unzClose(archive);
    if (fault)
    {
        // What was written is ours and of no use: it goes.
        OzmPlatformDeleteFolderTree(folder.c_str());
        mFiles.clear();
        GetStatus().SetCode(OzmStatus::eInvalidFile, "%s", fault.mText);
        return false;
    }
    return true;
}

OzmImporter* OzmReaderZip::NewContentImporter(const char* path, int format)
{
    OzmImporter* importer = OzmImporter::Create(&GetManager(), "");
    if (!importer)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Unsupported file content");
        return nullptr;
    }
    importer->SetEmbeddingExtractionFolder(mFolder.Buffer());
    if (!importer->Initialize(path, format, GetIOSettings()))
    {
        PassOn(importer->GetStatus());
        importer->Destroy();
        return nullptr;
    }
    return importer;
}

void OzmReaderZip::PassOn(const OzmStatus& inner)
{
    OzmString text(inner.GetErrorString());
    if (!mFolder.IsEmpty()) text.ReplaceAll(mFolder.Buffer(), mArchive.Buffer());
    GetStatus().SetCode(inner.Error() ? inner.GetCode() : OzmStatus::eFailure, text.Buffer());
}

bool OzmReaderZip::FileOpen(const char* fileName)
{
    FileClose();
    if (!fileName || !fileName[0]) return false;
    mArchive = fileName;
    if (!Extract(fileName)) return false;
    mOpen = true;
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(&GetManager());
    for (const std::string& path : mFiles)
    {
        int format = -1;
        // An archive inside the archive is never the content.
        if (EndsWithNoCase(path, ".zip") || !registry || !registry->DetectReaderFileFormat(path.c_str(), format))
            continue;
        OzmImporter* importer = NewContentImporter(path.c_str(), format);
        if (!importer) return false;
        importer->Destroy();
        mContent = path.c_str();
        mContentFormat = format;
        return true;
    }
    GetStatus().SetCode(OzmStatus::eFailure, "Unsupported file content");
    return false;
}

bool OzmReaderZip::FileClose()
{
    mOpen = false;
    mFolder = "";
    mFiles.clear();
    mContent = "";
    mContentFormat = -1;
    return true;
}

bool OzmReaderZip::GetReadOptions(bool)
{
    return true;
}

bool OzmReaderZip::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    if (!mOpen)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Cannot access file content");
        return false;
    }
    if (mContent.IsEmpty())
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Unsupported file content");
        return false;
    }
    OzmImporter* importer = NewContentImporter(mContent.Buffer(), mContentFormat);
    if (!importer) return false;
    const bool imported = importer->Import(document);
    if (!imported) PassOn(importer->GetStatus());
    importer->Destroy();
    return imported;
}
