#pragma once
// OzmReaderOzm7: the reader of native files of major version 7 (file
// versions 7000 to 7700), binary, ASCII or encrypted. A read that fails
// anywhere reports failure: the status it ends with is the first error met,
// not whatever a later step left.

#include "base/ozm_array.h"
#include "fileio/reader.h"
#include "fileio/statistics.h"
#include "objects/document_info.h"
#include "objects/watched_pointer.h"

class OzmGlobalSettings;
class OzmImporter;
class OzmIO;
class OzmIOFileHeaderInfo;
class OzmReaderOzm7Impl;
class OzmTakeInfo;

class OzmReaderOzm7 : public OzmReader
{
public:
    // importer may be null (a reader made outside an import).
    OzmReaderOzm7(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status);
    ~OzmReaderOzm7() override;

    // Whether the file (by name, or the stream) is one for this reader: its
    // header says major version 7 or 8. The reader refuses 8 at open and
    // then tells that version. Nothing the look meets is reported.
    static bool IsVersion7File(const char* fileName, OzmUserStream* stream, void* streamData);

    // The open file's version; after a refused open, the refused file's.
    void GetVersion(int& major, int& minor, int& revision) override;
    using OzmReader::FileOpen;
    // flags: eParseForStatistics counts the file's objects per type at open
    // (the default for the other open calls too).
    bool FileOpen(const char* fileName, EFileOpenSpecialFlags flags) override;
    bool FileOpen(const char* fileName) override;
    bool FileOpen(OzmUserStream* stream, void* streamData) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    bool Read(OzmDocument* document) override;
    void SetEmbeddingExtractionFolder(const char* folder) override;
    void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback) override;
    void SetProgressHandler(OzmProgress* progress) override;
    bool SupportsStreams() const override { return true; }
    // The counts of the file's "Definitions"; false (statistics reset)
    // when they were not parsed at open.
    bool GetStatistics(OzmStatistics* statistics) override;
    // The file's scene information, copied by GetReadOptions; null before.
    OzmDocumentInfo* GetSceneInfo() override;
    // The file's takes, gathered by GetReadOptions.
    OzmArray<OzmTakeInfo*>* GetTakeInfo() override;
    // From the file's global settings, read where its version puts them;
    // false without an open file, while a read is under way, or for a file
    // without global settings.
    bool GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit) override;
    bool GetTimeMode(int& timeMode) override;
    // The "Properties70" of the plug-in parameter record being read.
    void PluginReadParameters(OzmObject& parameters) override;

private:
    // Opens by name or on a stream; 64-bit record headers first, then 32-bit.
    bool Open(const char* fileName, OzmUserStream* stream, void* streamData);
    bool ReadBody(OzmDocument* document);
    // Hands what the opened file's header tells to the importer and keeps
    // its render resolution as this reader's.
    void TakeHeader(const OzmIOFileHeaderInfo& header);
    // Scratch settings holding the file's global settings, or null; the
    // caller destroys them.
    OzmGlobalSettings* ReadFileSettings();

    // Both are objects of the manager, which may free them first.
    static void DropSceneInfo(OzmWatchedPointer<OzmDocumentInfo>& info);

    OzmImporter* mImporter;
    OzmIO* mIO = nullptr;
    OzmProgress* mProgress = nullptr;
    // The running read's records, while Read runs.
    OzmReaderOzm7Impl* mImpl = nullptr;
    // Read from the header extension at open; handed to the document read.
    OzmWatchedPointer<OzmDocumentInfo> mHeaderSceneInfo;
    // The copy GetSceneInfo answers.
    OzmWatchedPointer<OzmDocumentInfo> mSceneInfoCopy;
    OzmArray<OzmTakeInfo*> mTakeInfos;
    bool mParseStatistics = true;
    bool mHasStatistics = false;
    OzmStatistics mStatistics;
    // The version of a file the codec refused to open, for GetVersion.
    int mRefusedVersion = 0;
};
