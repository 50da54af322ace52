// Version-6 implementation, binding-table, binding-operator and container
// records: a version and the properties, then the entries of tables and
// operators, and the files a binding table or a container embeds in binary
// files.

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/binding_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/shading/binding_table.h"
#include "objects/container.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"

// ---- Reader ------------------------------------------------------------------

bool OzmReaderOzm6Impl::ReadShadingRecord(const OzmRecordHead& head, const char* className)
{
    OzmObject* object = ReadPlainRecord(head, className);
    if (OzmBindingTableBase* table = dynamic_cast<OzmBindingTableBase*>(object)) OzmReadBindingEntryFields(mIO, *table);
    if (OzmBindingTable* table = dynamic_cast<OzmBindingTable*>(object); table && mOptions.mExtractEmbeddedData)
        ExtractBindingTableFiles(*table);
    return object != nullptr;
}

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
    if (OzmBindingTable* table = dynamic_cast<OzmBindingTable*>(&object);
        table && mOptions.mEmbedded && mIO.IsBinary() && !mOptions.mSkipBindingFiles)
        WriteBindingTableFiles(*table);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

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
