#pragma once
// OzmReaderOzm5: the reader of native files older than version 6 (file
// versions 2000 to 5800, binary or ASCII), and of the version-5 scenes that
// newer files embed (a character pose's "PoseScene"), read at the current
// block of the caller's open file.

#include "fileio/native/native_reader.h"
#include "objects/document_info.h"
#include "objects/watched_pointer.h"

class OzmReaderOzm5Impl;
class OzmScene;

class OzmReaderOzm5 : public OzmNativeReader
{
public:
    // importer may be null (a reader made outside an import).
    OzmReaderOzm5(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status);
    ~OzmReaderOzm5() override;

    // Open reads neither global settings nor statistics.
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    // With a caller's codec (null: the reader's own file), restored on every exit.
    bool GetReadOptions(OzmIO* codec, bool parseFileAsNeeded);
    bool Read(OzmDocument* document) override;
    // The read proper: into the scene from the codec's current block when
    // codec is given (no password check, no rewind), else from the
    // reader's own file.
    bool Read(OzmDocument* document, OzmIO* codec);
    bool GetAxisInfo(OzmAxisSystem*, OzmSystemUnit*) override { return false; }
    // Leaves the caller's statistics as they were.
    bool GetStatistics(OzmStatistics*) override { return false; }
    OzmDocumentInfo* GetSceneInfo() override { return mSceneInfo; }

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
    bool Open(const char* fileName, OzmUserStream* stream, void* streamData) override;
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

    // Read from the summary or the scene persistence block; owned.
    OzmWatchedPointer<OzmDocumentInfo> mSceneInfo;
};
