// Version-6 implementation, binding-table, binding-operator and container
// records: a version and the properties, then the entries of tables and
// operators and the template files a container embeds in binary files.

#include "fileio/native/binding_fields.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/record_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/shading/binding_table.h"
#include "objects/container.h"

// ---- Reader ------------------------------------------------------------------

bool OzmReaderOzm6Impl::ReadShadingRecord(const OzmRecordHead& head, const char* className)
{
    OzmObject* object = ReadPlainRecord(head, className);
    // Seam(OzmBindingTable): the files a binding table embeds ("File" blocks)
    if (OzmBindingTableBase* table = dynamic_cast<OzmBindingTableBase*>(object)) OzmReadBindingEntryFields(mIO, *table);
    return object != nullptr;
}

bool OzmReaderOzm6Impl::ReadContainerRecord(const OzmRecordHead& head)
{
    OzmContainer* container = OzmCast<OzmContainer>(ReadPlainRecord(head, "OzmContainer"));
    if (container && mOptions.mExtractEmbeddedData) OzmExtractContainerFiles(mIO, mStatus, *container);
    return container != nullptr;
}

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm6Impl::WriteShadingRecord(OzmObject& object, const char* typeWord)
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
    if (const OzmBindingTableBase* table = dynamic_cast<const OzmBindingTableBase*>(&object))
        OzmWriteBindingEntryFields(mIO, *table);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteContainerRecord(OzmContainer& container)
{
    if (!OzmIsSavable(&container)) return;
    if (!WriteObjectHeader(container, "Container"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    WriteObjectProperties(container);
    if (mOptions.mEmbedded && mIO.IsBinary()) OzmEmbedContainerFiles(mIO, container);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
