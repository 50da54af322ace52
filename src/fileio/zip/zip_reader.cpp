#include "fileio/zip/zip_reader.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/path_utils.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "objects/status.h"
#include "platform/confined_folder.h"
#include "platform/directory.h"
#include "platform/system_folders.h"

namespace {
const char* const kZipExtensions[] = {"zip", nullptr};
const char* const kZipDescriptions[] = {"(*.zip)", nullptr};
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

class Extraction
{
public:
    Extraction(unzFile archive, const std::string& folder, std::vector<std::string>& files)
        : mArchive(archive), mFolderPath(folder), mFiles(files)
    {}

    Fault Run()
    {
        if (!mRoot.Open(mFolderPath.c_str())) return {kAccessError};
        unz_global_info64 global;
        if (unzGetGlobalInfo64(mArchive, &global) != UNZ_OK) return {kAccessError};
        if (global.number_entry > OzmReaderZip::kMaxEntries) return {"Zip archive refused: more than 65536 entries"};
        if (global.number_entry == 0) return {};
        // The limits are weighed on the directory before a byte is written.
        if (Fault fault = Walk(global.number_entry, &Extraction::Weigh, nullptr)) return fault;
        std::unique_ptr<char[]> buffer(new char[kBlock]);
        return Walk(global.number_entry, &Extraction::Entry, buffer.get());
    }

private:
    using Step = Fault (Extraction::*)(char* buffer);

    Fault Walk(unsigned long long count, Step step, char* buffer)
    {
        if (unzGoToFirstFile(mArchive) != UNZ_OK) return {kAccessError};
        for (unsigned long long i = 0; i < count; ++i)
        {
            if (Fault fault = (this->*step)(buffer)) return fault;
            if (i + 1 < count && unzGoToNextFile(mArchive) != UNZ_OK) return {kAccessError};
        }
        return {};
    }

    Fault Weigh(char*)
    {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(mArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return {kAccessError};
        mDeclared += info.uncompressed_size;
        if (mDeclared > OzmReaderZip::kMaxTotalBytes) return {"Zip archive refused: more than 4 GiB in total"};
        if (info.uncompressed_size > OzmReaderZip::kRatioFloor &&
            (info.uncompressed_size - 1) / OzmReaderZip::kMaxRatio >= info.compressed_size)
            return {"Zip archive refused: an entry inflates more than 100 times its packed size"};
        return {};
    }

    // The folder of parts[0 .. count - 1] (count > 0) below the root, made
    // as needed; null when one of them cannot be had.
    std::unique_ptr<OzmPlatformConfinedFolder> OpenFolder(const std::vector<std::string>& parts, size_t count)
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

    Fault Entry(char* buffer)
    {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(mArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return {kAccessError};
        const size_t nameLength = size_t(info.size_filename) > kMaxEntryName ? kMaxEntryName : info.size_filename;
        std::string name(nameLength + 1, '\0');
        if (unzGetCurrentFileInfo64(mArchive, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            return {kAccessError};
        name.resize(nameLength);
        if (IsSpecialEntry(info)) return {};
        std::vector<std::string> parts;
        bool folderEntry = false;
        if (!SplitEntryName(name, parts, folderEntry)) return {};
        if (folderEntry)
        {
            OpenFolder(parts, parts.size());
            return {};
        }
        std::unique_ptr<OzmPlatformConfinedFolder> below;
        if (parts.size() > 1) below = OpenFolder(parts, parts.size() - 1);
        const OzmPlatformConfinedFolder* folder = parts.size() > 1 ? below.get() : &mRoot;
        FILE* out = folder ? folder->CreateFile(parts.back().c_str()) : nullptr;
        // A name already taken (by an earlier entry or anything else) is
        // never written through.
        if (!out) return {};
        std::string path = mFolderPath;
        for (const std::string& part : parts) path += "/" + part;
        mFiles.push_back(path);

        Fault fault;
        if (unzOpenCurrentFilePassword(mArchive, nullptr) != UNZ_OK) fault = {kAccessError};
        unsigned long long written = 0;
        while (!fault)
        {
            const int got = unzReadCurrentFile(mArchive, buffer, unsigned(kBlock));
            if (got < 0)
            {
                fault = {got == UNZ_CRCERROR ? "Zip entry refused: CRC mismatch" : kAccessError};
                break;
            }
            if (got == 0) break;
            written += unsigned(got);
            if (written > info.uncompressed_size)
                fault = {"Zip entry refused: more bytes than its declared size"};
            else if (std::fwrite(buffer, 1, size_t(got), out) != size_t(got))
                fault = {kAccessError};
        }
        const int closed = unzCloseCurrentFile(mArchive);
        if (std::fclose(out) != 0 && !fault) fault = {kAccessError};
        if (!fault && written != info.uncompressed_size)
            fault = {"Zip entry refused: fewer bytes than its declared size"};
        if (!fault && closed == UNZ_CRCERROR) fault = {"Zip entry refused: CRC mismatch"};
        if (!fault && closed != UNZ_OK) fault = {kAccessError};
        return fault;
    }

    unzFile mArchive;
    std::string mFolderPath;
    std::vector<std::string>& mFiles;
    OzmPlatformConfinedFolder mRoot;
    unsigned long long mDeclared = 0;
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
    Extraction extraction(archive, folder, mFiles);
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
        GetStatus().SetCode(importer->GetStatus().GetCode(), "%s", importer->GetStatus().GetErrorString());
        importer->Destroy();
        return nullptr;
    }
    return importer;
}

bool OzmReaderZip::FileOpen(const char* fileName)
{
    FileClose();
    if (!fileName || !fileName[0]) return false;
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
    if (!imported)
    {
        const OzmStatus& inner = importer->GetStatus();
        GetStatus().SetCode(inner.Error() ? inner.GetCode() : OzmStatus::eFailure, "%s", inner.GetErrorString());
    }
    importer->Destroy();
    return imported;
}

OzmReader* OzmCreateZipReader(OzmManager& manager, OzmImporter* importer, int, int formatId)
{
    if (!importer) return nullptr;
    return new OzmReaderZip(manager, formatId, importer->GetStatus(),
                            importer->GetEmbeddingExtractionFolder().Buffer());
}

void* OzmZipReaderInfo(OzmReader::EInfoRequest request, int)
{
    if (request == OzmReader::eInfoExtension) return const_cast<char**>(kZipExtensions);
    if (request == OzmReader::eInfoDescriptions) return const_cast<char**>(kZipDescriptions);
    return nullptr;
}
