#include "fileio/alembic/alembic_reader.h"

#include "fileio/alembic/alembic_archive.h"
#include "fileio/importer.h"
#include "geometry/cache_backends.h"
#include "objects/document.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

OzmReaderAlembic::OzmReaderAlembic(OzmManager& manager, int pluginId, OzmStatus& status)
    : OzmReader(manager, pluginId, status), mArchive(new OzmAlembicArchive(&status))
{}

OzmReaderAlembic::~OzmReaderAlembic()
{
    FileClose();
}

void OzmReaderAlembic::GetVersion(int& major, int& minor, int& revision)
{
    major = 1, minor = 0, revision = 0;
}

bool OzmReaderAlembic::FileOpen(const char* fileName)
{
    return mArchive && fileName && *fileName && mArchive->Open(fileName);
}

bool OzmReaderAlembic::FileOpen(OzmUserStream*, void*)
{
    return false;
}

bool OzmReaderAlembic::FileClose()
{
    delete mArchive;
    mArchive = nullptr;
    return true;
}

bool OzmReaderAlembic::IsFileOpen()
{
    return mArchive && mArchive->IsOpen();
}

bool OzmReaderAlembic::GetReadOptions(bool)
{
    return true;
}

bool OzmReaderAlembic::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "%s", "Invalid document handle");
        return false;
    }
    if (!document->GetClassId().Is(OzmScene::ClassId) || !mArchive) return false;
    return mArchive->ImportDocument(document);
}

bool OzmReaderAlembic::GetAxisInfo(OzmAxisSystem*, OzmSystemUnit*)
{
    return false;
}

bool OzmReaderAlembic::GetStatistics(OzmStatistics*)
{
    return false;
}

void OzmReaderAlembic::SetProgressHandler(OzmProgress* progress)
{
    if (progress && mArchive) mArchive->SetProgress(progress);
}

namespace {
const char* const kExtensions[] = {"abc", nullptr};
const char* const kDescriptions[] = {"Alembic ABC (*.abc)", nullptr};

// The archive in its cache form: channel information only.
class AlembicCacheBackend : public OzmAlembicCacheBackend
{
public:
    bool Open(const char* path) override
    {
        delete mArchive;
        mArchive = new OzmAlembicArchive();
        if (mArchive->Open(path)) return true;
        Close();
        return false;
    }
    void Close() override
    {
        delete mArchive;
        mArchive = nullptr;
    }
    ~AlembicCacheBackend() override { Close(); }
    int GetChannelCount() const override { return mArchive ? int(mArchive->GetChannelCount()) : 0; }
    bool GetChannelIndex(const char* name, int& index) const override
    {
        return mArchive && mArchive->GetChannelIndex(name, index);
    }
    bool GetChannelName(int channel, OzmString& name) const override
    {
        return mArchive && mArchive->GetChannelName(channel, name);
    }
    bool GetChannelSampleCount(int channel, unsigned& count) const override
    {
        if (!mArchive) return false;
        count = mArchive->GetChannelSampleCount(channel);
        return true;
    }
    bool GetAnimationRange(int channel, OzmTime& start, OzmTime& stop) const override
    {
        if (!mArchive) return false;
        mArchive->GetAnimationRange(channel, start, stop);
        return true;
    }

private:
    OzmAlembicArchive* mArchive = nullptr;
};

OzmAlembicCacheBackend* CreateCacheBackend()
{
    return new AlembicCacheBackend();
}
}  // namespace

OzmReader* OzmCreateAlembicReader(OzmManager& manager, OzmImporter* importer, int /*subFormat*/, int formatId)
{
    if (!importer) return nullptr;
    OzmReaderAlembic* reader = new OzmReaderAlembic(manager, formatId, importer->GetStatus());
    reader->SetIOSettings(importer->GetIOSettings());
    return reader;
}

void* OzmAlembicReaderInfo(OzmReader::EInfoRequest request, int /*index*/)
{
    switch (request)
    {
    case OzmReader::eInfoExtension:
        return const_cast<char**>(kExtensions);
    case OzmReader::eInfoDescriptions:
        return const_cast<char**>(kDescriptions);
    default:
        return nullptr;
    }
}

void OzmInstallAlembicCacheBackend()
{
    OzmCacheBackendFactories factories = OzmGetCacheBackendFactories();
    factories.mAlembic = &CreateCacheBackend;
    OzmSetCacheBackendFactories(factories);
}

void OzmRemoveAlembicCacheBackend()
{
    OzmCacheBackendFactories factories = OzmGetCacheBackendFactories();
    factories.mAlembic = nullptr;
    OzmSetCacheBackendFactories(factories);
}
