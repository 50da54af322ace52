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

namespace OzmVersion6Records {

OzmObject* ReadPlainRecord(OzmRecordReader& reader, const OzmRecordHead& head, const OzmClassId& classId)
{
    OzmObject* object = classId.IsValid() ? OzmCreateFromTemplate(&reader.GetManager(), head.mName, head.mReferenced,
                                                                  classId, reader.GetRecordTemplates())
                                          : nullptr;
    if (!object) return nullptr;
    reader.GetIO().ReadFieldInt("Version", 100);
    reader.ReadRecordProperties(*object);
    reader.KeepRecordObject(object);
    JoinDocument(head, object);
    return object;
}

bool ReadClassRecord(OzmRecordReader& reader, const OzmRecordFamilies& families, const OzmRecordFamily& family,
                     const OzmRecordHead& head)
{
    OzmObject* object = ReadPlainRecord(reader, head, families.ClassOf(family));
    if (!object) return false;
    // The object is stored and connected already: a content cannot refuse it.
    const OzmRecordFamily& own = families.ForClass(object->GetClassId());
    if (own.mRead.mContent) own.mRead.mContent(reader, *object, head);
    return true;
}

void WritePlainRecord(OzmRecordWriter& writer, const OzmRecordFamilies& families, OzmObject& object)
{
    if (!OzmIsSavable(&object)) return;
    OzmIO& io = writer.GetIO();
    // The family that gathered the object: its type word heads the record.
    const OzmRecordFamily& family = families.ForClass(object.GetInstanceClassId());
    if (!writer.WriteRecordHead(object, family.mType, nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    if (family.mWrite.mVersion) io.WriteFieldInt("Version", family.mWrite.mVersion);
    writer.WriteRecordProperties(object);
    // What follows is the content of the object's own class, as the reader
    // takes it.
    const OzmRecordFamily& own = families.ForClass(object.GetClassId());
    if (own.mWrite.mContent) own.mWrite.mContent(writer, object);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void WriteWeightedMap(OzmRecordWriter& writer, OzmObject& object)
{
    OzmGeometryWeightedMap& map = static_cast<OzmGeometryWeightedMap&>(object);
    // Written with the node attributes, no properties.
    if (!writer.WritesModels() || !OzmIsSavable(&map)) return;
    OzmIO& io = writer.GetIO();
    if (!writer.WriteRecordHead(map, "GeometryWeightedMap", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    OzmGeometryRecords::WriteWeightedMap(io, map);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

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
