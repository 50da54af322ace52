#pragma once
// OzmImporter: reads a file into a document through a reader that the
// manager's plug-in registry makes for the file's format. It opens the
// file at Initialize, tells what the reader learnt before the import
// (version, statistics) and runs the import on the calling thread or on a
// worker thread of its own, polled with IsImporting.

#include "base/axis_system.h"
#include "base/system_unit.h"
#include "fileio/io_base.h"
#include "fileio/io_worker.h"
#include "fileio/ozm_io_header_info.h"
#include "fileio/progress.h"
#include "fileio/statistics.h"
#include "objects/document_info.h"
#include "objects/watched_pointer.h"

class OzmDocument;
class OzmIO;
class OzmReader;
class OzmTakeInfo;
class OzmUserStream;

class OzmImporter : public OzmIOBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    enum EStreamOptionsGeneration
    {
        eParseFile = 0,
        eDoNotParseFile = 1
    };

    static OzmImporter* Create(OzmManager* manager, const char* name);
    static OzmImporter* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // For an importer that a derived class constructs and its maker ends
    // with delete instead of Destroy (the Python module's importer): gives
    // it the initialisation that Create's allocation gives, and a place
    // among the manager's objects, so that the manager's end ends it too.
    void InitializeAsCreated();
    // An importer deleted without Destroy is torn down here as Destroy would.
    ~OzmImporter() override;

    void TearDown(bool recursive) override;

    // Chooses the reader (by the extension when fileFormat is negative, the
    // native one when that finds none) and opens the file.
    bool Initialize(const char* fileName, int fileFormat = -1, OzmIOSettings* settings = nullptr) override;
    virtual bool Initialize(OzmUserStream* stream, void* streamData, int fileFormat, OzmIOSettings* settings = nullptr);
    void SetIOSettings(OzmIOSettings* settings, bool destroyOwned) override;
    using OzmIOBase::SetIOSettings;

    int GetFileFormat() const { return mFileFormat; }
    bool IsOZM() const;
    // Major versions 1 to 4 read as 5.0.0.
    void GetFileVersion(int& major, int& minor, int& revision) const;
    // What the reader told of the file at open: its axis system and unit
    // (Y up, centimetres when it told nothing) and its time mode.
    const OzmAxisSystem& GetFileAxisSystem() const { return mFileAxisSystem; }
    const OzmSystemUnit& GetFileSystemUnit() const { return mFileSystemUnit; }
    int GetFileTimeMode() const { return mFileTimeMode; }
    bool GetStatistics(OzmStatistics* statistics) const;
    // The render resolution the file names, from the header record; the
    // outputs stay untouched when it names none (false).
    bool GetDefaultRenderResolution(OzmString& cameraName, OzmString& resolutionMode, double& width,
                                    double& height) const;
    // The importer's own record of the file's header, filled at open and
    // reset by Initialize.
    OzmIOFileHeaderInfo* GetFileHeaderInfo() { return &mHeaderInfo; }
    bool GetImportOptions(EStreamOptionsGeneration mode = eParseFile);
    // The options of a scene stored inside another native file, read from
    // the codec positioned on it. Body (with ImportEmbeddedScene's) in
    // fileio/native/v5/embedded_scene.cpp.
    bool GetImportOptions(OzmIO* codec);
    // Reads a scene stored inside another native file from the codec
    // positioned on it; the native readers call it.
    bool ImportEmbeddedScene(OzmDocument* document, OzmIO* codec);

    // What the file tells of its takes and its scene before the import;
    // each getter first collects it (as GetImportOptions does) when that
    // was not done since the file was opened. The objects stay the
    // importer's, valid until it collects again or is initialised again.
    int GetAnimStackCount();
    // Null for an index out of range.
    OzmTakeInfo* GetTakeInfo(int index);
    // The file's current take.
    OzmString GetActiveAnimStackName();
    // Null when the file carries none.
    OzmDocumentInfo* GetSceneInfo();

    // With nonBlocking, starts the import on a worker thread and answers
    // whether it started; the caller polls IsImporting and must leave the
    // importer, the document and the manager alone meanwhile. While one
    // runs, another Import (and GetImportOptions) is refused with a status
    // text; Initialize, Destroy and the manager's end wait for it.
    bool Import(OzmDocument* document, bool nonBlocking = false);
    // True while a non-blocking import runs, result untouched; the first
    // call after it ended joins the worker and stores its result in result;
    // later calls answer false and leave result alone.
    bool IsImporting(bool& result);
    // The percentage done (0 to 100) and, when status is given, the text
    // of the last step; safe to poll while a non-blocking import runs.
    float GetProgress(OzmString* status = nullptr) const { return mProgress.GetProgress(status); }
    OzmProgress& GetProgressRecord() { return mProgress; }

    const OzmString& GetEmbeddingExtractionFolder() const { return mExtractionFolder; }
    void SetEmbeddingExtractionFolder(const char* folder) { mExtractionFolder = folder ? folder : ""; }
    void ParseForGlobalSettings(bool on) { mParseForGlobalSettings = on; }
    void ParseForStatistics(bool on) { mParseForStatistics = on; }
    OzmUserStream* GetStream() const { return mStream; }
    void* GetStreamData() const { return mStreamData; }

protected:
    OzmImporter(OzmManager* manager, const char* name) : OzmIOBase(manager, name) {}

private:
    static bool RunImport(void* importer, OzmDocument* document);
    // True, with the status saying why, while a non-blocking import runs.
    bool RefuseWhileImporting();

    void Reset();
    void ReleaseReader();
    void ClearTakeInfos();
    // Copies the reader's takes, scene information and current take.
    void CollectTakeInfos();
    bool EnsureTakeInfos();
    bool Open();
    void SetProgressTotalFromStatistics();
    // Follows the text of a failed open or import with the file's path and
    // where reading stopped, or why the file could not be opened.
    void NameFileInStatus();
    // The warning for a read that found nothing of its format.
    void WarnNothingRecognised(const char* format);
    bool ImportBlocking(OzmDocument* document);

    int mFileFormat = -1;
    OzmReader* mReader = nullptr;
    OzmString mExtractionFolder;
    bool mParseForGlobalSettings = false;
    bool mParseForStatistics = true;
    OzmAxisSystem mFileAxisSystem;
    OzmSystemUnit mFileSystemUnit;
    int mFileTimeMode = 0;
    OzmStatistics mStatistics;
    OzmIOWorker mWorker;
    OzmProgress mProgress;
    OzmUserStream* mStream = nullptr;
    void* mStreamData = nullptr;
    int mMajor = 0;
    int mMinor = 0;
    int mRevision = 0;
    OzmArray<OzmTakeInfo*> mTakeInfos;
    bool mTakeInfosFetched = false;
    OzmWatchedPointer<OzmDocumentInfo> mSceneInfo;
    OzmString mActiveAnimStackName;
    OzmIOFileHeaderInfo mHeaderInfo;
};
