#pragma once
// OzmWriterOzm7: the writer of native files of major version 7, binary,
// ASCII or encrypted by its mode. The file is written under a temporary
// name beside the target and takes the target's place only when the whole
// write succeeded: a failed or cancelled export leaves the previous file.

#include "fileio/native/native_writer.h"
#include "fileio/native/records/scene_preparation.h"

class OzmExporter;
class OzmWriterOzm7Impl;

class OzmWriterOzm7 : public OzmNativeWriter
{
public:
    // exporter may be null (a writer made outside an export).
    OzmWriterOzm7(OzmManager& manager, OzmExporter* exporter, int mode, int pluginId, OzmStatus& status);
    ~OzmWriterOzm7() override;

    void GetWriteOptions() override;
    bool Write(OzmDocument* document) override;
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;
    // The parameter object's properties, while a write runs.
    void PluginWriteParameters(OzmObject& parameters) override;

    // The file version the export version name selects (7100 to 7700).
    static int FileVersionFromName(const char* versionName);

protected:
    // The number the running write gives the object.
    OzmInt64 PluginParametersId(const OzmObject& parameters) override;

private:
    // The codec of the chosen export version, its record width and options.
    bool Create(const char* fileName, OzmUserStream* stream, void* streamData) override;
    bool WriteBody(OzmDocument* document);

    // The running write's records, between the start and the end of WriteBody.
    OzmWriterOzm7Impl* mImpl = nullptr;
    OzmScenePreparation mPreparation;
};
