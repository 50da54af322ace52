#pragma once
// OzmReaderOzm6: the reader of native files of major version 6 (file
// versions 6000 to 6100), binary, ASCII or encrypted. Opening answers the
// importer's questions from the header summary (or, for files without
// one, from the main section); Read walks the sections in order. A read's
// result is the worst status it met: a corrupt record fails a strict read
// even when a later step only warns.

#include "base/axis_system.h"
#include "base/system_unit.h"
#include "fileio/native/native_reader.h"
#include "objects/document_info.h"
#include "objects/watched_pointer.h"

class OzmReaderOzm6Impl;

class OzmReaderOzm6 : public OzmNativeReader
{
public:
    // importer may be null (a reader made outside an import).
    OzmReaderOzm6(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status);
    ~OzmReaderOzm6() override;

    // Open reads the axis system, unit and time mode when asked for global
    // settings, and counts the file's objects per type when asked for
    // statistics.
    // True when a summary was read (or, with parseFileAsNeeded, derived
    // from the main section of a file without one).
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    // With a caller's codec (null: the reader's own file) in place of the
    // reader's for the call.
    bool GetReadOptions(OzmIO* codec, bool parseFileAsNeeded);
    bool Read(OzmDocument* document) override;
    // The read proper from a caller's codec (null: the reader's own file):
    // at its selected section (the main one when none is), without the
    // password check and without rewinding. The codec's version-7 mode is
    // off for the read and given back after it.
    bool Read(OzmDocument* document, OzmIO* codec);
    OzmDocumentInfo* GetSceneInfo() override { return mSceneInfo; }
    bool GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit) override;
    bool GetTimeMode(int& timeMode) override;
    // The plug-in parameter record being read, its marked properties passed over.
    void PluginReadParameters(OzmObject& parameters) override;

private:
    bool Open(const char* fileName, OzmUserStream* stream, void* streamData) override;
    // own: the reader's file, whose password is checked.
    bool ReadBody(OzmDocument* document, bool own);
    // Puts a caller's codec in the reader's place until it goes.
    class CodecInPlace;
    // A "Summary" section (searched from the last section down to the
    // second); false without one.
    bool ReadSummary();
    // What a file without a summary tells from its main section.
    void ReadLegacySummary();
    void ReadStatistics();
    // The axis system, unit and time mode of the file's global settings.
    void ReadOpenTimeInfo();
    void ReadTakeInfos();
    void ClearTakeInfos();
    void DropSceneInfo();

    OzmReaderOzm6Impl* mImpl = nullptr;
    bool mHasTimeInfo = false;
    OzmAxisSystem mAxisSystem;
    OzmSystemUnit mSystemUnit;
    int mTimeMode = 0;
    OzmWatchedPointer<OzmDocumentInfo> mSceneInfo;
};
