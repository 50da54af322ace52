// Version-7 embedded media: the chunked binary value and the "Embedding"
// section, whose files are extracted into the media folder of the file
// being read.

#include "fileio/native/v7/media_records.h"

#include <cstring>

#include "base/path_utils.h"
#include "fileio/native/codec/media_target.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/status.h"
#include "platform/confined_folder.h"

namespace {
// Numbered folders tried for one name before giving up.
constexpr int kMaxUniqueTries = 1000;

// The last component of a stored name, whichever separators and drive it
// uses; empty for names that name no file inside a folder.
OzmString SafeBaseName(const char* stored)
{
    const char* start = stored ? stored : "";
    for (const char* c = start; *c; ++c)
        if (*c == '/' || *c == '\\') start = c + 1;
    if (((start[0] | 0x20) >= 'a' && (start[0] | 0x20) <= 'z') && start[1] == ':') start += 2;
    OzmString name(start);
    if (!OzmPlatformIsPlainName(name.Buffer())) name.Clear();
    return name;
}

// Writes into a file it creates itself inside a folder (see OzmMediaTarget):
// the file gets the base name of the stored name, in the folder or in a
// numbered folder below it.
class ConfinedFileSink : public OzmChunkSink
{
public:
    ConfinedFileSink(const OzmString& folder, const OzmString& name) : mFolder(folder), mName(name) {}

    bool Begin(OzmInt64) override
    {
        return mTarget.Place(mFolder.Buffer(), mName.Buffer(), kMaxUniqueTries) == OzmMediaTarget::eCreated;
    }

    bool Write(const void* data, OzmInt64 size) override
    {
        return mTarget.GetFile().Write(data, size_t(size)) == size_t(size);
    }

    // The file written, closed; false when its bytes could not be written out.
    bool Finish() { return mTarget.Finish(); }
    const OzmString& GetPath() const { return mTarget.GetPath(); }
    // Removes the file this sink created.
    void Discard() { mTarget.Discard(); }

private:
    OzmString mFolder;
    OzmString mName;
    OzmMediaTarget mTarget;
};
}  // namespace

bool OzmReadChunkedBinary(OzmIO& io, OzmStatus& status, OzmChunkSink& sink)
{
    OzmInt64 remaining = io.GetRemainingValueCount() > 0 ? OzmInt64(io.ReadValueInt()) : 0;
    if (remaining < 0) remaining = 0;
    if (!sink.Begin(remaining))
    {
        status.SetCode(OzmStatus::eFailure, "Error decoding binary data chunk. Cannot write data.");
        return false;
    }
    if (!io.BeginBlockRead()) return false;
    bool failed = false;
    const int fields = io.GetFieldInstanceCount("BinaryData");
    for (int f = 0; f < fields && remaining > 0 && !failed; ++f)
    {
        if (!io.BeginFieldReadAt("BinaryData", f)) continue;
        while (io.GetRemainingValueCount() > 0 && remaining > 0 && !failed)
        {
            OzmInt64 length = 0;
            const void* bytes = io.ReadValueBinary(&length);
            const OzmInt64 part = length < remaining ? length : remaining;
            if (!bytes || length <= 0 || !sink.Write(bytes, part))
            {
                status.SetCode(OzmStatus::eFailure, "Error decoding binary data chunk. The file may be corrupted.");
                failed = true;
            }
            else
                remaining -= part;
        }
        io.EndFieldRead();
    }
    io.EndBlockRead();
    return !failed;
}

void OzmReaderOzm7Impl::ReadConsumers(const char* writtenPath)
{
    if (!mIO.BeginBlockRead()) return;
    while (mIO.BeginFieldRead("Consumer"))
    {
        const OzmInt64 id = mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueInt64() : -1;
        OzmString propertyName(mIO.ReadValueString());
        const int index = mIO.ReadValueInt();
        OzmObject* object = FindObject(id);
        OzmProperty property = object ? object->RootProperty.FindHierarchical(propertyName.Buffer()) : OzmProperty();
        if (property.IsValid() && property.GetPropertyDataType().GetType() == eOzmString)
        {
            OzmString value;
            property.Get(&value, eOzmString);
            // The index-th "|"-separated path of the value now names the
            // file written; the other paths are kept.
            OzmString rebuilt;
            bool changed = false;
            const char* start = value.Buffer();
            for (int token = 0;; ++token)
            {
                const char* end = std::strchr(start, '|');
                OzmString part;
                part.Append(start, end ? size_t(end - start) : std::strlen(start));
                if (token == index && part != writtenPath)
                {
                    part = writtenPath;
                    changed = true;
                }
                if (token > 0) rebuilt += "|";
                rebuilt += part;
                if (!end) break;
                start = end + 1;
            }
            if (changed) property.Set(&rebuilt, eOzmString);
        }
        mIO.EndFieldRead();
    }
    mIO.EndBlockRead();
}

OzmString OzmReaderOzm7Impl::ChooseMediaFolder(const char* extractFolder)
{
    OzmString folder = mIO.GetExtractionFolder(false, extractFolder);
    // A file read from a stream has no folder of its own: its media go only
    // where the application says.
    if (!folder.IsEmpty() || !*mIO.GetFullPath()) return folder;
    return mIO.GetMediaFolder(true);
}

bool OzmReaderOzm7Impl::ReadEmbedding(const char* extractFolder)
{
    if (!mOptions.mExtractEmbeddedData || !mIO.BeginFieldRead("Embedding")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return !mStatus.Error();
    }
    OzmString folder;
    while (!mStatus.Error() && mIO.BeginFieldRead("File"))
    {
        if (folder.IsEmpty())
        {
            folder = ChooseMediaFolder(extractFolder);
            if (folder.IsEmpty())
            {
                mIO.EndFieldRead();
                mStatus.SetCode(OzmStatus::eFailure, "Unable to create .ozd folder to extract embedded files");
                break;
            }
        }
        if (mIO.BeginBlockRead())
        {
            OzmString stored(mIO.ReadFieldString("Filename", ""));
            const OzmString name = SafeBaseName(stored.Buffer());
            OzmString written;
            if (name.IsEmpty())
            {
                // One entry that names no file costs that entry, not the read.
                OzmString warning("Embedded file skipped: \"");
                warning += stored;
                warning += "\" names no file";
                mStatus.AddWarning(warning.Buffer());
            }
            else if (mIO.BeginFieldRead("Content"))
            {
                ConfinedFileSink sink(folder, name);
                bool read = OzmReadChunkedBinary(mIO, mStatus, sink);
                if (read && !sink.Finish())
                {
                    mStatus.SetCode(OzmStatus::eFailure, "Error decoding binary data chunk. Cannot write data.");
                    read = false;
                }
                if (read)
                    written = sink.GetPath();
                else
                    sink.Discard();
                mIO.EndFieldRead();
            }
            if (!written.IsEmpty() && mIO.BeginFieldRead("Consumers"))
            {
                ReadConsumers(written.Buffer());
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return !mStatus.Error();
}
