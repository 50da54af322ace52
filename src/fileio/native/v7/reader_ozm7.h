#pragma once
// OzmReaderOzm7: the reader of native files of major version 7 (file
// versions 7000 to 7700), binary, ASCII or encrypted. A read that fails
// anywhere reports failure: the status it ends with is the first error met,
// not whatever a later step left.

#include "fileio/native/native_reader.h"
#include "objects/document_info.h"
#include "objects/watched_pointer.h"

class OzmGlobalSettings;
class OzmIOFileHeaderInfo;
class OzmReaderOzm7Impl;

class OzmReaderOzm7 : public OzmNativeReader
{
public:
    // importer may be null (a reader made outside an import).
    OzmReaderOzm7(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status);
    ~OzmReaderOzm7() override;

    // Open counts the file's "Definitions" per type when asked for
    // statistics (the default); it reads no global settings. The takes
    // are gathered by GetReadOptions.
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    bool Read(OzmDocument* document) override;
    // The file's scene information, copied by GetReadOptions; null before.
    OzmDocumentInfo* GetSceneInfo() override;
    // From the file's global settings, read where its version puts them;
    // false without an open file, while a read is under way, or for a file
    // without global settings.
    bool GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit) override;
    bool GetTimeMode(int& timeMode) override;
    // The "Properties70" of the plug-in parameter record being read.
    void PluginReadParameters(OzmObject& parameters) override;

private:
    // 64-bit record headers first, then 32-bit.
    bool Open(const char* fileName, OzmUserStream* stream, void* streamData) override;
    bool ReadBody(OzmDocument* document);
    // Hands what the opened file's header tells to the importer and keeps
    // its render resolution as this reader's.
    void TakeHeader(const OzmIOFileHeaderInfo& header);
    // Scratch settings holding the file's global settings, or null; the
    // caller destroys them.
    OzmGlobalSettings* ReadFileSettings();

    // Both are objects of the manager, which may free them first.
    static void DropSceneInfo(OzmWatchedPointer<OzmDocumentInfo>& info);

    // The running read's records, while Read runs.
    OzmReaderOzm7Impl* mImpl = nullptr;
    // Read from the header extension at open; handed to the document read.
    OzmWatchedPointer<OzmDocumentInfo> mHeaderSceneInfo;
    // The copy GetSceneInfo answers.
    OzmWatchedPointer<OzmDocumentInfo> mSceneInfoCopy;
};
