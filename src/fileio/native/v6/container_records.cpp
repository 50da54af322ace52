// Version-6 binding-table and container records: a version and the
// properties, then a table's entries, and the files a binding table or a
// container embeds in binary files.

#include "fileio/native/v6/plain_records.h"

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/binding_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/shared_records.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/shading/binding_table.h"
#include "objects/container.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"

// ---- Reader ------------------------------------------------------------------

void OzmReaderOzm6Impl::ExtractBindingTableFiles(OzmBindingTable& table)
{
    OzmString paths;
    OzmString relatives;
    int extracted = 0;
    const int files = mIO.GetFieldInstanceCount("File");
    for (int i = 0; i < files && mIO.BeginFieldRead("File"); ++i)
    {
        if (mIO.BeginBlockRead())
        {
            OzmString path(mIO.ReadFieldString("Filename", ""));
            OzmString relative(mIO.ReadFieldString("RelativeFilename", ""));
            if (mIO.BeginFieldRead("Content"))
            {
                const OzmString folder = mIO.GetMediaFolder(
                    true, mOptions.mExtractFolder.IsEmpty() ? nullptr : mOptions.mExtractFolder.Buffer());
                bool written = false;
                if (!folder.IsEmpty() && mIO.ExtractEmbeddedFile(path, relative, folder.Buffer(), written, &table))
                {
                    if (extracted++ > 0)
                    {
                        paths += "|";
                        relatives += "|";
                    }
                    paths += path;
                    relatives += relative;
                }
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    // Failed extractions leave the names the properties gave.
    if (extracted > 0) mExtractedTables.push_back({&table, paths, relatives});
}

void OzmReaderOzm6Impl::NameExtractedTableFiles()
{
    for (ExtractedNames& names : mExtractedTables)
    {
        names.mTable->DescAbsoluteURL.Set(&names.mPaths, eOzmString);
        names.mTable->DescRelativeURL.Set(&names.mRelatives, eOzmString);
    }
    mExtractedTables.clear();
}

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm6Impl::WriteBindingTableFiles(OzmBindingTable& table)
{
    // The absolute names when there are any, else the relative ones.
    OzmProperty urls = table.DescAbsoluteURL;
    int count = OzmXRefManager::CountUrls(urls);
    if (count == 0)
    {
        urls = table.DescRelativeURL;
        count = OzmXRefManager::CountUrls(urls);
    }
    const OzmXRefManager* xrefs = mManager.GetXRefManager();
    mIO.WriteFieldInt("Version", 100);
    for (int i = 0; i < count; ++i)
    {
        mIO.BeginFieldWrite("File");
        mIO.BeginBlockWrite();
        // A name that resolves to no file leaves its block empty.
        OzmString resolved;
        if (xrefs && xrefs->ResolveUrlAt(urls, i, resolved))
        {
            const OzmString relative(mIO.GetRelativePath(resolved.Buffer()));
            mIO.WriteFieldString("Filename", resolved.Buffer());
            mIO.WriteFieldString("RelativeFilename", relative.Buffer());
            mIO.BeginFieldWrite("Content");
            mIO.EmbedFile(resolved.Buffer(), relative.Buffer(), &table);
            mIO.EndFieldWrite();
        }
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
}

namespace OzmVersion6Records {

bool ReadBindingTableContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    OzmReaderOzm6Impl& reader = static_cast<OzmReaderOzm6Impl&>(base);
    OzmSharedRecords::ReadBindingEntries(reader, object, head);
    if (OzmBindingTable* table = OzmCast<OzmBindingTable>(&object); table && reader.GetOptions().mExtractEmbeddedData)
        reader.ExtractBindingTableFiles(*table);
    return true;
}

void WriteBindingTableContent(OzmRecordWriter& base, OzmObject& object)
{
    OzmWriterOzm6Impl& writer = static_cast<OzmWriterOzm6Impl&>(base);
    OzmSharedRecords::WriteBindingEntries(writer, object);
    const OzmWriterOzm6Impl::Options& options = writer.GetOptions();
    if (OzmBindingTable* table = OzmCast<OzmBindingTable>(&object);
        table && options.mEmbedded && writer.GetIO().IsBinary() && !options.mSkipBindingFiles)
        writer.WriteBindingTableFiles(*table);
}

bool ReadContainerContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead&)
{
    OzmReaderOzm6Impl& reader = static_cast<OzmReaderOzm6Impl&>(base);
    if (reader.GetOptions().mExtractEmbeddedData)
        OzmExtractContainerFiles(reader.GetIO(), reader.GetStatus(), static_cast<OzmContainer&>(object));
    return true;
}

void WriteContainerContent(OzmRecordWriter& base, OzmObject& object)
{
    OzmWriterOzm6Impl& writer = static_cast<OzmWriterOzm6Impl&>(base);
    if (writer.GetOptions().mEmbedded && writer.GetIO().IsBinary())
        OzmEmbedContainerFiles(writer.GetIO(), static_cast<OzmContainer&>(object));
}

}  // namespace OzmVersion6Records
