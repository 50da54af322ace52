#pragma once
// OzmReaderOzm5: the reader of native files older than version 6 (file
// versions 2000 to 5800, binary or ASCII), and of the version-5 scenes that
// newer files embed (a character pose's "PoseScene"), read at the current
// block of the caller's open file.

#include "base/ozm_array.h"
#include "fileio/reader.h"
#include "objects/document_info.h"
#include "objects/watched_pointer.h"

class OzmImporter;
class OzmIO;
class OzmReaderOzm5Impl;
class OzmScene;
class OzmTakeInfo;

class OzmReaderOzm5 : public OzmReader
{
public:
    // importer may be null (a reader made outside an import).
    OzmReaderOzm5(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status);
    ~OzmReaderOzm5() override;
    OzmReaderOzm5(const OzmReaderOzm5&) = delete;
    OzmReaderOzm5& operator=(const OzmReaderOzm5&) = delete;

    void GetVersion(int& major, int& minor, int& revision) override;
    using OzmReader::FileOpen;
    bool FileOpen(const char* fileName, EFileOpenSpecialFlags flags) override;
    bool FileOpen(const char* fileName) override;
    bool FileOpen(OzmUserStream* stream, void* streamData) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    // With a caller's codec (null: the reader's own file), restored on every exit.
    bool GetReadOptions(OzmIO* codec, bool parseFileAsNeeded);
    bool Read(OzmDocument* document) override;
    // The read proper: into the scene from the codec's current block when
    // codec is given (no password check, no rewind), else from the
    // reader's own file.
    bool Read(OzmDocument* document, OzmIO* codec);
    void SetEmbeddingExtractionFolder(const char* folder) override;
    void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback) override;
    void SetProgressHandler(OzmProgress*) override {}
    bool SupportsStreams() const override { return true; }
    bool GetAxisInfo(OzmAxisSystem*, OzmSystemUnit*) override { return false; }
    bool GetStatistics(OzmStatistics*) override { return false; }
    OzmArray<OzmTakeInfo*>* GetTakeInfo() override { return &mTakeInfos; }
    OzmDocumentInfo* GetSceneInfo() override { return mSceneInfo; }

    // Whether the file (by name, or on the stream) is of major version 5 or
    // below; the stream is left closed.
    static bool IsVersion5File(const char* fileName, OzmUserStream* stream, void* streamData);
    // The file's layout flag on the codec: legacy below 5.8, and for 5.8.0
    // files whose main section has no "Definitions". With selectMain the
    // main section is selected for the test and released again.
    static void DetectLegacyLayout(OzmIO& io, bool selectMain);
    // The repairs a scene read from these files gets after its records:
    // skeleton inherit types (5.8 layout), spot angles from "HotSpot" and
    // "Cone angle" whenever present, the full character upgrade,
    // constraint references turned into today's direction, the switcher's
    // camera indices counted in the scene's cameras, and producer camera
    // nodes placed where their cameras stand.
    static void FinishScene(OzmScene& scene, bool legacyLayout);

private:
    bool Open(const char* fileName, OzmUserStream* stream, void* streamData);
    bool ReadScene(OzmDocument* document, OzmIO& io, bool embedded);
    // The "SceneGenericPersistence" block of the current block: the poses
    // (character poses with the character option), then the document's
    // information from its scene info. False when a nested pose scene
    // failed the whole read.
    bool ReadSceneGenericPersistence(OzmScene& scene, OzmIO& io, const OzmReaderOzm5Impl& records);
    void ReplaceSceneInfo(OzmDocumentInfo* info);
    // The scene environment and global settings: top-level records in the
    // legacy layout, inside "Version5" in the 5.8 layout.
    // records: the model records of this read, for the producer cameras.
    void ReadGlobalSettings(OzmScene& scene, OzmIO& io, OzmReaderOzm5Impl* records);
    // The import options as the current block tells them (no summary).
    void ScanSummaryFields(OzmIO& io);

    OzmImporter* mImporter;
    OzmIO* mIO = nullptr;
    OzmArray<OzmTakeInfo*> mTakeInfos;
    // Read from the summary or the scene persistence block; owned.
    OzmWatchedPointer<OzmDocumentInfo> mSceneInfo;
};
