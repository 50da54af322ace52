#pragma once
// OzmNativeReader: the shell every native reader shares, whatever the
// version: the open file and its opening by name or on a stream (the
// version's Open makes the codec and reads what it tells at open), closing,
// and the answers that only look at the open file. The versions' readers
// derive from it and add their reads.

#include <memory>

#include "base/ozm_array.h"
#include "fileio/native/codec/held_native_file.h"
#include "fileio/native/codec/held_native_stream.h"
#include "fileio/reader.h"
#include "fileio/statistics.h"

class OzmImporter;
class OzmIO;
class OzmIODefaultRenderResolution;
class OzmIOFileHeaderInfo;
class OzmTakeInfo;

class OzmNativeReader : public OzmReader
{
public:
    // Closes a file still open.
    ~OzmNativeReader() override;
    OzmNativeReader(const OzmNativeReader&) = delete;
    OzmNativeReader& operator=(const OzmNativeReader&) = delete;

    // The open file's version; after a refused open, the refused file's
    // when the version's Open noted it, else 0.
    void GetVersion(int& major, int& minor, int& revision) override;
    using OzmReader::FileOpen;
    // Bit eParseForGlobalSettings asks for the axis system, unit and time
    // mode at open, eParseForStatistics for the counts of the file's
    // objects, where the version reads them (the defaults: statistics only).
    bool FileOpen(const char* fileName, EFileOpenSpecialFlags flags) override;
    bool FileOpen(const char* fileName) override;
    bool FileOpen(OzmUserStream* stream, void* streamData) override;
    // False with "File not opened" without an open file; the codec goes
    // whether or not its close succeeded.
    bool FileClose() override;
    bool IsFileOpen() override;
    void SetEmbeddingExtractionFolder(const char* folder) override;
    void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback) override;
    void SetProgressHandler(OzmProgress* progress) override { mProgress = progress; }
    bool SupportsStreams() const override { return true; }
    // The counts read at open; false (statistics reset) when none were.
    bool GetStatistics(OzmStatistics* statistics) override;
    OzmArray<OzmTakeInfo*>* GetTakeInfo() override { return &mTakeInfos; }

    // The file the reader entry opened to pick this reader, owned until the
    // file is closed: opens by its name read it instead of opening the
    // name again.
    void HoldOpenedFile(OzmHeldNativeFile* file) { mHeldFile.reset(file); }
    // The same for the application's stream whose header the entry read,
    // owned until the file is closed: opens on that stream read the bytes
    // the entry read from it instead of reading them again.
    void HoldReadStream(OzmHeldNativeStream* stream) { mHeldStream.reset(stream); }

protected:
    // importer may be null (a reader made outside an import).
    OzmNativeReader(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status);

    // Opens by name (fileName) or on the stream into mIO; false, mIO null
    // or kept for another open, when the file cannot be read.
    virtual bool Open(const char* fileName, OzmUserStream* stream, void* streamData) = 0;
    // Before io opens path: the held file, when path names it.
    void LendHeldFile(OzmIO& io, const char* path) const;
    // The codec's cache for the file, from the import options (8 KiB).
    int CacheSize();
    // Opens the file into mIO, made of 32-bit record headers when there is
    // none: by name bound to the work folder, or on the stream. header
    // takes what the file's header tells.
    bool OpenNormalWidth(const char* fileName, OzmUserStream* stream, void* streamData, bool selectMainSection,
                         OzmIOFileHeaderInfo* header);
    // The file's render resolution as this reader's, when the header gave
    // one whole.
    void TakeRenderResolution(const OzmIODefaultRenderResolution& resolution);

    OzmImporter* mImporter;
    OzmIO* mIO = nullptr;
    OzmProgress* mProgress = nullptr;
    OzmArray<OzmTakeInfo*> mTakeInfos;
    bool mParseGlobalSettings = false;
    bool mParseStatistics = true;
    bool mHasStatistics = false;
    OzmStatistics mStatistics;
    // The version of a file the codec refused to open, for GetVersion.
    int mRefusedVersion = 0;

private:
    std::unique_ptr<OzmHeldNativeFile> mHeldFile;
    std::unique_ptr<OzmHeldNativeStream> mHeldStream;
};
