// Version-6 binding-table and container records: a version and the
// properties, then a table's entries, and the files a binding table or a
// container embeds in binary files.

#include "fileio/native/v6/plain_records.h"

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/binding_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/shared_records.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "geometry/shading/binding_table.h"
#include "objects/container.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"

namespace {

// The files a binding table embeds, into the extraction folder; the reader
// gives the table the names of those extracted once the connections are
// read. Failed extractions leave the names the properties gave.
void ExtractBindingTableFiles(OzmRecordReader& reader, OzmBindingTable& table)
{
    OzmIO& io = reader.GetIO();
    OzmString paths;
    OzmString relatives;
    int extracted = 0;
    const int files = io.GetFieldInstanceCount("File");
    for (int i = 0; i < files && io.BeginFieldRead("File"); ++i)
    {
        if (io.BeginBlockRead())
        {
            OzmString path(io.ReadFieldString("Filename", ""));
            OzmString relative(io.ReadFieldString("RelativeFilename", ""));
            if (io.BeginFieldRead("Content"))
            {
                const OzmString folder = io.GetExtractionFolder(true, reader.GetExtractFolder());
                bool written = false;
                if (!folder.IsEmpty() && io.ExtractEmbeddedFile(path, relative, folder.Buffer(), written, &table))
                {
                    if (extracted++ > 0)
                    {
                        paths += "|";
                        relatives += "|";
                    }
                    paths += path;
                    relatives += relative;
                }
                io.EndFieldRead();
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    if (extracted > 0) reader.KeepExtractedTableNames(table, paths, relatives);
}

// The files a binding table names, embedded.
void WriteBindingTableFiles(OzmRecordWriter& writer, OzmBindingTable& table)
{
    // The absolute names when there are any, else the relative ones.
    OzmProperty urls = table.DescAbsoluteURL;
    int count = OzmXRefManager::CountUrls(urls);
    if (count == 0)
    {
        urls = table.DescRelativeURL;
        count = OzmXRefManager::CountUrls(urls);
    }
    const OzmXRefManager* xrefs = writer.GetManager().GetXRefManager();
    OzmIO& io = writer.GetIO();
    io.WriteFieldInt("Version", 100);
    for (int i = 0; i < count; ++i)
    {
        io.BeginFieldWrite("File");
        io.BeginBlockWrite();
        // A name that resolves to no file leaves its block empty.
        OzmString resolved;
        if (xrefs && xrefs->ResolveUrlAt(urls, i, resolved))
        {
            const OzmString relative(io.GetRelativePath(resolved.Buffer()));
            io.WriteFieldString("Filename", resolved.Buffer());
            io.WriteFieldString("RelativeFilename", relative.Buffer());
            io.BeginFieldWrite("Content");
            io.EmbedFile(resolved.Buffer(), relative.Buffer(), &table);
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

}  // namespace

// ---- The reader's deferred names -------------------------------------------------

void OzmReaderOzm6Impl::NameExtractedTableFiles()
{
    for (ExtractedNames& names : mExtractedTables)
    {
        names.mTable->DescAbsoluteURL.Set(&names.mPaths, eOzmString);
        names.mTable->DescRelativeURL.Set(&names.mRelatives, eOzmString);
    }
    mExtractedTables.clear();
}

namespace OzmVersion6Records {

bool ReadBindingTableContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head)
{
    OzmSharedRecords::ReadBindingEntries(reader, object, head);
    if (OzmBindingTable* table = OzmCast<OzmBindingTable>(&object); table && reader.ExtractsEmbeddedMedia())
        ExtractBindingTableFiles(reader, *table);
    return true;
}

void WriteBindingTableContent(OzmRecordWriter& writer, OzmObject& object)
{
    OzmSharedRecords::WriteBindingEntries(writer, object);
    if (OzmBindingTable* table = OzmCast<OzmBindingTable>(&object); table && writer.EmbedsBindingFiles())
        WriteBindingTableFiles(writer, *table);
}

bool ReadContainerContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    if (reader.ExtractsEmbeddedMedia())
        OzmExtractContainerFiles(reader.GetIO(), reader.GetStatus(), static_cast<OzmContainer&>(object));
    return true;
}

void WriteContainerContent(OzmRecordWriter& writer, OzmObject& object)
{
    if (writer.EmbedsMedia()) OzmEmbedContainerFiles(writer.GetIO(), static_cast<OzmContainer&>(object));
}

}  // namespace OzmVersion6Records
