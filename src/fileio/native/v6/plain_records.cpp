// Version-6 plain records (a "Version", the properties, then what the
// family of the object's class reads or writes after them): the reader's
// and writer's plain record, and the contents of skins and caches.

#include "fileio/native/v6/plain_records.h"

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/cache.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/skin.h"
#include "objects/document.h"
#include "objects/manager.h"

void OzmVersion6Records::JoinDocument(const OzmRecordHead& head, OzmObject* object)
{
    OzmDocument& document = *static_cast<OzmDocument*>(head.mContainer);
    if (object && !document.RootProperty.IsConnectedSrcObject(object)) document.RootProperty.ConnectSrcObject(object);
}

OzmObject* OzmReaderOzm6Impl::ReadPlainRecord(const OzmRecordHead& head, const OzmClassId& classId)
{
    OzmObject* object = classId.IsValid()
                            ? OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, classId, &mTemplates)
                            : nullptr;
    if (!object) return nullptr;
    mIO.ReadFieldInt("Version", 100);
    ReadProperties(*object);
    KeepRecordObject(object);
    OzmVersion6Records::JoinDocument(head, object);
    return object;
}

bool OzmReaderOzm6Impl::ReadClassRecord(const OzmRecordFamily& family, const OzmRecordHead& head)
{
    OzmObject* object = ReadPlainRecord(head, mFamilies.ClassOf(family));
    if (!object) return false;
    // The object is stored and connected already: a content cannot refuse it.
    const OzmRecordFamily& own = mFamilies.ForClass(object->GetClassId());
    if (own.mRead.mContent) own.mRead.mContent(*this, *object, head);
    return true;
}

void OzmWriterOzm6Impl::WriteSimpleRecord(OzmObject& object)
{
    if (!OzmIsSavable(&object)) return;
    // The family that gathered the object: its type word heads the record.
    const OzmRecordFamily& family = mFamilies.ForClass(object.GetInstanceClassId());
    if (!WriteObjectHeader(object, family.mType))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    if (family.mWrite.mVersion) mIO.WriteFieldInt("Version", family.mWrite.mVersion);
    WriteObjectProperties(object);
    // What follows is the content of the object's own class, as the reader
    // takes it.
    const OzmRecordFamily& own = mFamilies.ForClass(object.GetClassId());
    if (own.mWrite.mContent) own.mWrite.mContent(*this, object);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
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

namespace OzmVersion6Records {

bool ReadSkinContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    OzmGeometryRecords::ReadSkin(reader.GetIO(), static_cast<OzmSkin&>(object), 100);
    return true;
}

void WriteSkinContent(OzmRecordWriter& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteSkin(writer.GetIO(), static_cast<OzmSkin&>(object), writer.GetExportYear());
}

bool ReadCacheContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    OzmCache& cache = static_cast<OzmCache&>(object);
    OzmString relative, absolute;
    cache.GetCacheFileName(relative, absolute);
    if (relative.IsEmpty() || OzmFileExists(absolute.Buffer())) return true;
    OzmString moved(reader.GetIO().GetFullPathOf(""));
    moved += '/';
    moved += relative;
    moved = OzmPathUtils::Clean(moved.Buffer());
    if (OzmFileExists(moved.Buffer())) cache.SetCacheFileName(relative.Buffer(), moved.Buffer());
    return true;
}

}  // namespace OzmVersion6Records
