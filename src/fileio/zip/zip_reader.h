#pragma once
// OzmReaderZip imports a .zip archive as the first file inside it that a
// registered reader handles. The whole archive is extracted into a new
// private folder (inside the importer's extraction folder, or the
// temporary folder) and the chosen file is imported through an importer of
// its own. The extracted files stay after the import.
//
// Nothing in the archive chooses where a byte lands: entry names are
// reduced to plain names inside that folder, links and devices are
// skipped, files are only ever created new, and the limits below refuse
// archives that would fill the disk. The limits weigh the whole archive
// against its size on disk, on the bytes actually inflated (the sizes the
// directory declares only refuse an archive early, never let one pass),
// and entries whose data overlap are refused: bytes shared by many
// entries would multiply what a small archive extracts.

#include <string>
#include <vector>

#include "base/ozm_string.h"
#include "fileio/reader.h"

class OzmImporter;

class OzmReaderZip : public OzmReader
{
public:
    // Archives with more entries are refused.
    static constexpr unsigned long long kMaxEntries = 65536;
    // Refused when the entries hold more bytes in all.
    static constexpr unsigned long long kMaxTotalBytes = 4ull << 30;
    // An archive that extracts more than kRatioFloor bytes in all may
    // extract kMaxRatio times its size on disk at most.
    static constexpr unsigned long long kRatioFloor = 1ull << 20;
    static constexpr unsigned long long kMaxRatio = 100;

    OzmReaderZip(OzmManager& manager, int pluginId, OzmStatus& status, const char* extractionFolder);
    ~OzmReaderZip() override;

    using OzmReader::FileOpen;
    // Extracts the archive and chooses the content; eInvalidFile with a text
    // naming the fault when the archive cannot be extracted whole.
    bool FileOpen(const char* fileName) override;
    // Forgets the archive; the extracted files stay. True.
    bool FileClose() override;
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    // Imports the content with the IO settings given to this reader; a
    // failed import passes on its reader's status.
    bool Read(OzmDocument* document) override;

    // The folder the archive went to and the files extracted, in archive
    // order (valid after FileOpen).
    const OzmString& GetFolder() const { return mFolder; }
    const std::vector<std::string>& GetExtractedFiles() const { return mFiles; }
    const OzmString& GetContentFile() const { return mContent; }

private:
    bool Extract(const char* archive);
    // An importer of the content, initialised; null (status set) else.
    OzmImporter* NewContentImporter(const char* path, int format);
    // The content importer's status as this reader's: the file it names is
    // the entry in the archive, not the extracted copy.
    void PassOn(const OzmStatus& inner);

    OzmString mArchive;
    OzmString mExtractionFolder;
    OzmString mFolder;
    std::vector<std::string> mFiles;
    OzmString mContent;
    int mContentFormat = -1;
    bool mOpen = false;
};
