#pragma once
// OzmExporter: writes a document to a file through a writer that the
// manager's plug-in registry makes for the chosen format. Nothing is
// created at Initialize; Export creates the file, writes it and closes it,
// on the calling thread or on a worker thread polled with IsExporting.

#include "fileio/io_base.h"
#include "fileio/io_worker.h"
#include "fileio/ozm_io_header_info.h"
#include "fileio/progress.h"
#include "fileio/scene_renamer.h"

class OzmDocument;
class OzmIO;
class OzmUserStream;
class OzmWriter;

class OzmExporter : public OzmIOBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmExporter* Create(OzmManager* manager, const char* name);
    static OzmExporter* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void TearDown(bool recursive) override;

    // Chooses the writer format (by the extension when fileFormat is
    // negative, the native one when that finds none); creates nothing.
    bool Initialize(const char* fileName, int fileFormat = -1, OzmIOSettings* settings = nullptr) override;
    virtual bool Initialize(OzmUserStream* stream, void* streamData, int fileFormat, OzmIOSettings* settings = nullptr);
    void SetIOSettings(OzmIOSettings* settings, bool destroyOwned) override;
    using OzmIOBase::SetIOSettings;

    // After an export, the name of the file written: the writer may have
    // added to the name given (the native writer adds ".ozm"), which the
    // status then tells in a warning.
    OzmString GetFileName() const override;

    int GetFileFormat() const { return mFileFormat; }
    bool IsOZM() const;
    // The version names the chosen writer format offers; null when none.
    const char* const* GetCurrentWritableVersions() const;
    // Keeps the version name and the renaming mode for the writer; when a
    // writer exists already, hands them (and the resampling rate) to it
    // and answers its word, else true.
    bool SetFileExportVersion(const OzmString& version,
                              OzmSceneRenamer::ERenamingMode renamingMode = OzmSceneRenamer::eNone);
    const OzmString& GetFileExportVersion() const { return mExportVersion; }
    // Kept for the writer, which receives it only when it is not 0 (so 0
    // leaves the writer's own rate).
    void SetResamplingRate(double rate) { mResamplingRate = rate; }
    double GetResamplingRate() const { return mResamplingRate; }
    // The render resolution the native writers put in the file's header;
    // changes nothing unless the mode is not empty and both sizes are
    // above 0. The camera name may be empty.
    void SetDefaultRenderResolution(const OzmString& cameraName, const OzmString& resolutionMode, double width,
                                    double height);
    // The exporter's own header record; Initialize resets its render
    // resolution.
    OzmIOFileHeaderInfo* GetFileHeaderInfo() { return &mHeaderInfo; }
    // The process-wide time-code definition the native writers store: 0
    // for 0, 127 for any other value. Destroying an exporter sets 127.
    void TCSetDefinition(int definition);
    bool GetExportOptions();

    // The file takes its place only when the whole write succeeded. While
    // a non-blocking export runs, another Export (and GetExportOptions,
    // SetFileExportVersion) is refused with a status text; Initialize,
    // Destroy and the manager's end wait for it.
    bool Export(OzmDocument* document, bool nonBlocking = false);
    // True while a non-blocking export runs, result untouched; the first
    // call after it ended joins the worker and stores its result in result;
    // later calls answer false and leave result alone.
    bool IsExporting(bool& result);
    // The percentage done (0 to 100) and, when status is given, the text
    // of the last step; safe to poll while a non-blocking export runs.
    float GetProgress(OzmString* status = nullptr) const { return mProgress.GetProgress(status); }
    OzmProgress& GetProgressRecord() { return mProgress; }
    // Writes a document into the codec of a native file being written, as
    // a scene stored inside it; the native writers call it. Body in
    // fileio/native/v5/embedded_scene.cpp.
    bool ExportEmbeddedScene(OzmDocument* document, OzmIO* codec);

protected:
    OzmExporter(OzmManager* manager, const char* name) : OzmIOBase(manager, name) {}

private:
    static bool RunExport(void* exporter, OzmDocument* document);
    // True, with the status saying why, while a non-blocking export runs.
    bool RefuseWhileExporting();

    void Reset();
    void ReleaseWriter();
    // Guarded: a non-blocking export sets it while the caller may read it.
    void SetFileName(const OzmString& name);
    bool CreateWriter();
    bool CreateFile();
    bool ExportBlocking(OzmDocument* document);

    int mFileFormat = -1;
    OzmWriter* mWriter = nullptr;
    OzmString mExportVersion;
    int mRenamingMode = 0;
    double mResamplingRate = 0.0;
    OzmIOWorker mWorker;
    OzmProgress mProgress;
    OzmUserStream* mStream = nullptr;
    void* mStreamData = nullptr;
    OzmIOFileHeaderInfo mHeaderInfo;
    mutable OzmMutex mNameGuard;
};
