/*
 * Connects the record tables to the code that does the reading and writing. Each function takes
 * the reader or writer, fetches its driver or stream, casts the object to the type the record
 * needs and passes it on; the read functions always return true. The IsShared overloads compare
 * against these same functions by address, so a function added here must be added there too.
 */
#include "fileio/native/records/shared_records.h"

#include "fileio/native/records/binding_fields.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "geometry/cluster.h"
#include "geometry/shading/binding_table.h"

namespace OzmSharedRecords {

bool ReadPluginParameters(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // Without a driver the parameters are skipped, yet the record still counts as read.
    if (OzmReader* driver = reader.GetDriver()) driver->ReadPluginParameters(head.mName, head.mSubType);
    return true;
}

void WritePluginParameters(OzmRecordWriter& writer, OzmObject&)
{
    // Version-7 records name their objects by id; older ones by name.
    if (OzmWriter* driver = writer.GetDriver())
        driver->WritePluginParameters(writer.GetIO(), writer.GetVersion() == kOzmRecordV7);
}

void WriteSimple(OzmRecordWriter& writer, OzmObject& object)
{
    writer.WriteSimpleRecord(object);
}

bool ReadClusterContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    // The cast is unchecked, so a table row may use this function only for records whose object is
    // an OzmCluster.
    OzmGeometryRecords::ReadCluster(reader.GetIO(), static_cast<OzmCluster&>(object));
    return true;
}

void WriteClusterContent(OzmRecordWriter& writer, OzmObject& object)
{
    OzmGeometryRecords::WriteCluster(writer.GetIO(), static_cast<OzmCluster&>(object));
}

bool ReadBindingEntries(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    OzmReadBindingEntryFields(reader.GetIO(), static_cast<OzmBindingTableBase&>(object));
    return true;
}

void WriteBindingEntries(OzmRecordWriter& writer, OzmObject& object)
{
    OzmWriteBindingEntryFields(writer.GetIO(), static_cast<const OzmBindingTableBase&>(object));
}

bool IsShared(OzmRecordReadBody body)
{
    return body == ReadPluginParameters;
}

bool IsShared(OzmRecordReadContent content)
{
    return content == ReadClusterContent || content == ReadBindingEntries;
}

// The parameter type picks the overload, so bodies and contents are looked up separately.
bool IsShared(OzmRecordWriteBody body)
{
    return body == WritePluginParameters || body == WriteSimple || body == WriteClusterContent ||
           body == WriteBindingEntries;
}

}  // namespace OzmSharedRecords
