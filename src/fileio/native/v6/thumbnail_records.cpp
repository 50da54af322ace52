// Version-6 "Thumbnail" records and the "Thumbnail" field that scene
// information and takes carry: one int per image byte, the property table
// last. Pixels shorter than the image give no thumbnail.

#include <cstring>

#include "fileio/kept_property_value.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/thumbnail_fields.h"
#include "fileio/native/v6/plain_records.h"
#include "fileio/native/v6/thumbnail_records.h"
#include "geometry/thumbnail.h"
#include "objects/document.h"
#include "objects/manager.h"

namespace {
// Format, size and byte count are compared first, so the memory comparison runs over equal
// lengths. Two thumbnails without pixels are the same; one with and one without are not.
bool SamePixels(const OzmThumbnail& a, const OzmThumbnail& b)
{
    if (a.GetDataFormat() != b.GetDataFormat() || a.GetSize() != b.GetSize()) return false;
    if (a.GetSizeInBytes() != b.GetSizeInBytes()) return false;
    if (!a.GetImageData() || !b.GetImageData()) return a.GetImageData() == b.GetImageData();
    return std::memcmp(a.GetImageData(), b.GetImageData(), size_t(a.GetSizeInBytes())) == 0;
}

// An instance written without pixels shows those of its thumbnail.
void TakePixels(OzmThumbnail& thumbnail, const OzmThumbnail& source)
{
    // Format and size have to be in place before the pixels, since they decide the byte count
    // checked at the end.
    thumbnail.SetDataFormat(source.GetDataFormat());
    // A custom size is taken from the properties when set; they keep
    // their own values.
    OzmKeptPropertyValue<int> width(thumbnail.CustomWidth, eOzmInt);
    OzmKeptPropertyValue<int> height(thumbnail.CustomHeight, eOzmInt);
    if (source.GetSize() == OzmThumbnail::eCustomSize)
    {
        const int w = source.GetCustomWidth(), h = source.GetCustomHeight();
        thumbnail.CustomWidth.Set(&w, eOzmInt, false);
        thumbnail.CustomHeight.Set(&h, eOzmInt, false);
    }
    // Must come while the source's width and height are still in the properties. They are given
    // back right after, leaving the instance with the values it had.
    thumbnail.SetSize(source.GetSize());
    width.GiveBack();
    height.GiveBack();
    // SetImageData gets a bare pointer without a length, so the byte counts have to agree. When
    // they differ, the instance stays without the source's pixels.
    if (thumbnail.GetSizeInBytes() == source.GetSizeInBytes()) thumbnail.SetImageData(source.GetImageData());
}

// The writer's properties blocks, one step of the progress each.
OzmThumbnailFieldStyle WriterStyle(OzmRecordWriter& writer)
{
    OzmThumbnailFieldStyle style;
    // The writer is captured by reference, so the style must not outlive it.
    style.mWriteProperties = [&writer](const OzmThumbnail& object) { writer.WriteRecordProperties(object); };
    return style;
}
}  // namespace

// Returns true in every case: a thumbnail that can't be made or read is dropped and does not fail
// the read.
bool OzmVersion6Records::ReadThumbnail(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    OzmThumbnail* thumbnail = OzmCreateFromTemplate<OzmThumbnail>(&reader.GetManager(), head.mName, head.mReferenced,
                                                                  reader.GetRecordTemplates());
    if (!thumbnail) return true;
    OzmThumbnailFieldStyle style;
    style.mReadProperties = [&reader](OzmThumbnail& object) { reader.ReadRecordProperties(object); };
    // An instance that shares its thumbnail's pixels has no size of its own.
    const bool pixels = io.GetFieldInstanceCount("Size") > 0;
    if (!OzmReadThumbnailFields(io, *thumbnail, style, pixels))
    {
        // The object already exists when its fields fail, so it has to be destroyed. It has not
        // been kept or joined to the document yet, which happens only after success.
        thumbnail->Destroy();
        return true;
    }
    if (const OzmThumbnail* source = OzmCast<OzmThumbnail>(head.mReferenced); source && !pixels)
        TakePixels(*thumbnail, *source);
    reader.KeepRecordObject(thumbnail);
    JoinDocument(head, thumbnail);
    return true;
}

OzmThumbnail* OzmVersion6Records::ReadEmbeddedThumbnail(OzmRecordReader& reader, OzmIO& io)
{
    OzmThumbnailFieldStyle style;
    // The properties come from the IO handed in, which need not be the reader's own.
    style.mReadProperties = [&reader, &io](OzmThumbnail& object) { reader.ReadPropertiesFrom(io, object); };
    return OzmReadEmbeddedThumbnail(io, reader.GetManager(), style);
}

void OzmVersion6Records::WriteThumbnail(OzmRecordWriter& writer, OzmObject& object)
{
    OzmThumbnail& thumbnail = static_cast<OzmThumbnail&>(object);
    if (!OzmIsSavable(&thumbnail) || thumbnail.GetSize() == OzmThumbnail::eNotSet) return;
    OzmIO& io = writer.GetIO();
    const OzmThumbnail* same = OzmCast<OzmThumbnail>(thumbnail.GetReferenceTo());
    // Without a body to write, the field is still open and has to be closed here; no block was
    // begun.
    if (!writer.WriteRecordHead(thumbnail, "Thumbnail", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    // Pixels are left out when the referenced thumbnail has the same ones; TakePixels fetches them
    // back on reading. If one byte differs, the instance writes its own.
    OzmWriteThumbnailFields(io, thumbnail, WriterStyle(writer), !same || !SamePixels(thumbnail, *same), true);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmVersion6Records::WriteEmbeddedThumbnail(OzmRecordWriter& writer, const OzmThumbnail* thumbnail)
{
    // Uses the same property writing as a full record, so embedded thumbnails count in the
    // progress too.
    OzmWriteEmbeddedThumbnail(writer.GetIO(), thumbnail, WriterStyle(writer));
}
