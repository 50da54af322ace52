#pragma once
// OzmExporter: writes a document to a file through a writer that the
// manager's plug-in registry makes for the chosen format. Nothing is
// created at Initialize; Export creates the file, writes it and closes it,
// on the calling thread or on a worker thread polled with IsExporting.

#include "fileio/io_base.h"
#include "fileio/io_worker.h"
#include "fileio/progress.h"

class OzmDocument;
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

    int GetFileFormat() const { return mFileFormat; }
    bool IsOZM() const;
    // The version names the chosen writer format offers; null when none.
    const char* const* GetCurrentWritableVersions() const;
    bool SetFileExportVersion(const OzmString& version, int renamingMode = 0);
    const OzmString& GetFileExportVersion() const { return mExportVersion; }
    void SetResamplingRate(double rate) { mResamplingRate = rate; }
    bool GetExportOptions();

    // The file takes its place only when the whole write succeeded.
    bool Export(OzmDocument* document, bool nonBlocking = false);
    bool IsExporting(bool& result);
    OzmProgress& GetProgress() { return mProgress; }

protected:
    OzmExporter(OzmManager* manager, const char* name) : OzmIOBase(manager, name) {}

private:
    static bool RunExport(void* exporter, OzmDocument* document);

    void Reset();
    void ReleaseWriter();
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
};
