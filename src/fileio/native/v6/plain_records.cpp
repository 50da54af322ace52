// Version-6 plain records (a "Version" and the properties) of deformers,
// caches and weighted maps: skins and clusters with the fields
// every version shares, vertex-cache deformers and caches as a version and
// their properties.

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/cache.h"
#include "geometry/cluster.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/skin.h"
#include "objects/document.h"
#include "objects/manager.h"

namespace {
// The export version the shared writers take: a skin keeps its accuracy only.
constexpr int kExportVersion = 2006;
}  // namespace

OzmObject* OzmReaderOzm6Impl::ReadPlainRecord(const OzmRecordHead& head, const char* className)
{
    const OzmClassId classId = mManager.FindClass(className);
    OzmObject* object = classId.IsValid()
                            ? OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, classId, &mTemplates)
                            : nullptr;
    if (!object) return nullptr;
    mIO.ReadFieldInt("Version", 100);
    ReadProperties(*object);
    Store(mFullName.Buffer(), object);
    Connect(*static_cast<OzmDocument*>(head.mContainer), object);
    return object;
}

bool OzmReaderOzm6Impl::ReadCacheRecord(const OzmRecordHead& head, const char* className)
{
    OzmCache* cache = OzmCast<OzmCache>(ReadPlainRecord(head, className));
    if (!cache) return true;
    OzmString relative, absolute;
    cache->GetCacheFileName(relative, absolute);
    if (relative.IsEmpty() || OzmFileExists(absolute.Buffer())) return true;
    OzmString moved(mIO.GetFullPathOf(""));
    moved += '/';
    moved += relative;
    moved = OzmPathUtils::Clean(moved.Buffer());
    if (OzmFileExists(moved.Buffer())) cache->SetCacheFileName(relative.Buffer(), moved.Buffer());
    return true;
}

bool OzmReaderOzm6Impl::ReadDeformerRecord(const OzmRecordHead& head, const char* className)
{
    OzmObject* object = ReadPlainRecord(head, className);
    if (OzmSkin* skin = OzmCast<OzmSkin>(object))
        OzmGeometryRecords::ReadSkin(mIO, *skin, 100);
    else if (OzmCluster* cluster = OzmCast<OzmCluster>(object))
        OzmGeometryRecords::ReadCluster(mIO, *cluster);
    return object != nullptr;
}

void OzmWriterOzm6Impl::WriteWeightedMapRecord(OzmGeometryWeightedMap& map)
{
    // Written with the node attributes, no properties.
    if (!mOptions.mModel || !OzmIsSavable(&map)) return;
    if (!WriteObjectHeader(map, "GeometryWeightedMap"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    OzmGeometryRecords::WriteWeightedMap(mIO, map);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WritePlainRecord(OzmObject& object, const char* typeWord)
{
    if (!OzmIsSavable(&object)) return;
    if (!WriteObjectHeader(object, typeWord))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    WriteObjectProperties(object);
    if (OzmSkin* skin = OzmCast<OzmSkin>(&object))
        OzmGeometryRecords::WriteSkin(mIO, *skin, kExportVersion);
    else if (OzmCluster* cluster = OzmCast<OzmCluster>(&object))
        OzmGeometryRecords::WriteCluster(mIO, *cluster);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
