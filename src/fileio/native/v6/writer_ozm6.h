#pragma once
// OzmWriterOzm6: the writer of native files of major version 6 (file
// version 6100), binary, ASCII or encrypted by its mode. The file is
// written under a temporary name beside the target and takes its place
// only when the whole write succeeded.

#include "fileio/native/scene_preparation.h"
#include "fileio/writer.h"

class OzmExporter;
class OzmIO;
class OzmWriterOzm6Impl;

class OzmWriterOzm6 : public OzmWriter
{
public:
    enum EMode : int
    {
        eASCII = 0,
        eBinary = 1,
        eEncrypted = 2
    };

    // exporter may be null (a writer made outside an export).
    OzmWriterOzm6(OzmManager& manager, OzmExporter* exporter, int mode, int pluginId, OzmStatus& status);
    ~OzmWriterOzm6() override;

    bool FileCreate(OzmUserStream* stream, void* streamData) override;
    bool FileCreate(const char* fileName) override;
    // False when no file is open or the file is not complete.
    bool FileClose() override;
    bool IsFileOpen() override;
    void GetWriteOptions() override {}
    // False whenever the file is not complete: no document, no file
    // created, a password asked of the ASCII form, objects this version
    // cannot hold yet, or a section that failed (its own error kept).
    bool Write(OzmDocument* document) override;
    // The same write into a caller's codec (null: the writer's own file),
    // at the codec's current block: the caller has started the file and
    // finishes it, so no summary is written. The codec's version-7 mode is
    // off for the write and given back after it.
    bool Write(OzmDocument* document, OzmIO* codec);
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;
    void SetProgressHandler(OzmProgress* progress) override { mProgress = progress; }
    void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback) override;
    bool SupportsStreams() const override { return true; }
    // The parameter object's property table, while a write runs.
    void PluginWriteParameters(OzmObject& parameters) override;

    int GetMode() const { return mMode; }

private:
    bool Create(const char* fileName, OzmUserStream* stream, void* streamData);
    // own: the writer's file, which it starts and ends.
    bool WriteBody(OzmDocument* document, OzmIO& io, bool own);
    // The password the options ask for; empty for none.
    OzmString Password();

    OzmExporter* mExporter;
    OzmIO* mIO = nullptr;
    int mMode;
    bool mStarted = false;
    bool mWriteFailed = false;
    OzmProgress* mProgress = nullptr;
    OzmWriterOzm6Impl* mImpl = nullptr;
    // The scene changes of the write under way, undone after it.
    OzmScenePreparation mPreparation;
};
