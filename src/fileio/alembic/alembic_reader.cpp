/*
 * Adapts OzmAlembicArchive to two interfaces: the importer's reader and the vertex cache's back
 * end. The reader owns one archive from construction until FileClose and passes open, import and
 * progress calls on to it. The cache back end makes an archive for each Open, holds it until Close
 * and answers channel queries from it. The install function puts a factory for that class in the
 * shared table, which is how cache code reaches a class with no name outside this file.
 */
#include "fileio/alembic/alembic_reader.h"

#include "fileio/alembic/alembic_archive.h"
#include "geometry/cache_backends.h"
#include "objects/document.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

OzmReaderAlembic::OzmReaderAlembic(OzmManager& manager, int pluginId, OzmStatus& status)
    : OzmReader(manager, pluginId, status), mArchive(new OzmAlembicArchive(&status))
{}

OzmReaderAlembic::~OzmReaderAlembic()
{
    // Inside a destructor the call resolves to this class's FileClose, and after an earlier close
    // it has no effect, since deleting null does nothing.
    FileClose();
}

void OzmReaderAlembic::GetVersion(int& major, int& minor, int& revision)
{
    major = 1, minor = 0, revision = 0;
}

bool OzmReaderAlembic::FileOpen(const char* fileName)
{
    // A null or empty name is turned down before the archive is asked.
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

bool OzmReaderAlembic::ReadInto(OzmScene& scene)
{
    return mArchive->ImportDocument(&scene);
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

// The archive in its cache form: channel information only.
class AlembicCacheBackend : public OzmAlembicCacheBackend
{
public:
    bool Open(const char* path) override
    {
        // Opening again drops the earlier archive first, and a failed open leaves none, so the
        // queries below then report no channels.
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
        // False means only that nothing is open; the channel number is left to the archive.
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

void OzmInstallAlembicCacheBackend()
{
    // The table is copied, changed in one entry and set back whole, which keeps the factories of
    // the other cache formats.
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
