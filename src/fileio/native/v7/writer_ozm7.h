#pragma once
// OzmWriterOzm7: the writer of native files of major version 7, binary,
// ASCII or encrypted by its mode. The file is written under a temporary
// name beside the target and takes the target's place only when the whole
// write succeeded: a failed or cancelled export leaves the previous file.

#include "fileio/native/scene_preparation.h"
#include "fileio/writer.h"

class OzmExporter;
class OzmIO;
class OzmWriterOzm7Impl;

class OzmWriterOzm7 : public OzmWriter
{
public:
    enum EMode : int
    {
        eASCII = 0,
        eBinary = 1,
        eEncrypted = 2
    };

    // exporter may be null (a writer made outside an export).
    OzmWriterOzm7(OzmManager& manager, OzmExporter* exporter, int mode, int pluginId, OzmStatus& status);
    ~OzmWriterOzm7() override;

    bool FileCreate(OzmUserStream* stream, void* streamData) override;
    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    void GetWriteOptions() override;
    bool Write(OzmDocument* document) override;
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;
    void SetProgressHandler(OzmProgress* progress) override;
    void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback) override;
    bool SupportsStreams() const override { return true; }
    // The parameter object's properties, while a write runs.
    void PluginWriteParameters(OzmObject& parameters) override;

    // The file version the export version name selects (7100 to 7700).
    static int FileVersionFromName(const char* versionName);
    int GetMode() const { return mMode; }

protected:
    // The number the running write gives the object.
    OzmInt64 PluginParametersId(const OzmObject& parameters) override;

private:
    bool PrepareCodec(int& fileVersion);
    bool WriteBody(OzmDocument* document);

    OzmIO* mIO = nullptr;
    int mMode;
    int mFileVersion = 7700;
    // The header is written by the first Write (or by FileClose without one).
    bool mStarted = false;
    bool mWriteFailed = false;
    OzmProgress* mProgress = nullptr;
    // The running write's records, between the start and the end of WriteBody.
    OzmWriterOzm7Impl* mImpl = nullptr;
    OzmScenePreparation mPreparation;
};
