#pragma once
// OzmReaderAlembic: the reader of Alembic archives (".abc", Ogawa
// container). FileOpen opens and walks the archive; Read imports it into a
// scene. Failures go to the importer's status.

#include "fileio/reader.h"

class OzmAlembicArchive;

class OzmReaderAlembic : public OzmReader
{
public:
    OzmReaderAlembic(OzmManager& manager, int pluginId, OzmStatus& status);
    ~OzmReaderAlembic() override;

    void GetVersion(int& major, int& minor, int& revision) override;
    bool FileOpen(const char* fileName) override;
    bool FileOpen(OzmUserStream* stream, void* streamData) override;
    using OzmReader::FileOpen;
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    bool GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit) override;
    bool GetStatistics(OzmStatistics* statistics) override;
    void SetProgressHandler(OzmProgress* progress) override;

protected:
    bool ReadInto(OzmScene& scene) override;

private:
    OzmAlembicArchive* mArchive = nullptr;
};

// Makes the archive the vertex cache's back end for Alembic caches.
void OzmInstallAlembicCacheBackend();
void OzmRemoveAlembicCacheBackend();
