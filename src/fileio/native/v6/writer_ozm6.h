#pragma once
// OzmWriterOzm6: the writer of native files of major version 6 (file
// version 6100), binary, ASCII or encrypted by its mode. The file is
// written under a temporary name beside the target and takes its place
// only when the whole write succeeded.

#include "fileio/native/native_writer.h"
#include "fileio/native/records/scene_preparation.h"

class OzmExporter;
class OzmWriterOzm6Impl;

class OzmWriterOzm6 : public OzmNativeWriter
{
public:
    // exporter may be null (a writer made outside an export).
    OzmWriterOzm6(OzmManager& manager, OzmExporter* exporter, int mode, int pluginId, OzmStatus& status);
    ~OzmWriterOzm6() override;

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
    // The parameter object's property table, while a write runs.
    void PluginWriteParameters(OzmObject& parameters) override;

private:
    bool Create(const char* fileName, OzmUserStream* stream, void* streamData) override;
    // own: the writer's file, which it starts and ends.
    bool WriteBody(OzmDocument* document, OzmIO& io, bool own);
    // The password the options ask for; empty for none.
    OzmString Password();

    OzmExporter* mExporter;
    OzmWriterOzm6Impl* mImpl = nullptr;
    // The scene changes of the write under way, undone after it.
    OzmScenePreparation mPreparation;
};
