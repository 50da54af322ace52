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
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/thumbnail.h"
#include "objects/document.h"
#include "objects/manager.h"

namespace {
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
    thumbnail.SetSize(source.GetSize());
    width.GiveBack();
    height.GiveBack();
    if (thumbnail.GetSizeInBytes() == source.GetSizeInBytes()) thumbnail.SetImageData(source.GetImageData());
}
}  // namespace

bool OzmReaderOzm6Impl::ReadThumbnailRecord(const OzmRecordHead& head)
{
    OzmThumbnail* thumbnail = OzmCreateFromTemplate<OzmThumbnail>(&mManager, head.mName, head.mReferenced, &mTemplates);
    if (!thumbnail) return true;
    OzmThumbnailFieldStyle style;
    style.mReadProperties = [this](OzmThumbnail& object) { ReadProperties(object); };
    // An instance that shares its thumbnail's pixels has no size of its own.
    const bool pixels = mIO.GetFieldInstanceCount("Size") > 0;
    if (!OzmReadThumbnailFields(mIO, *thumbnail, style, pixels))
    {
        thumbnail->Destroy();
        return true;
    }
    if (const OzmThumbnail* source = OzmCast<OzmThumbnail>(head.mReferenced); source && !pixels)
        TakePixels(*thumbnail, *source);
    Store(mFullName.Buffer(), thumbnail);
    Connect(*static_cast<OzmDocument*>(head.mContainer), thumbnail);
    return true;
}

OzmThumbnail* OzmReaderOzm6Impl::ReadEmbeddedThumbnail(OzmIO& io)
{
    OzmThumbnailFieldStyle style;
    style.mReadProperties = [this, &io](OzmThumbnail& object) {
        OzmReadPropertyTable(io, object, mStatus, &mTypeWords);
    };
    return OzmReadEmbeddedThumbnail(io, mManager, style);
}

void OzmWriterOzm6Impl::WriteThumbnailRecord(OzmThumbnail& thumbnail)
{
    if (!OzmIsSavable(&thumbnail) || thumbnail.GetSize() == OzmThumbnail::eNotSet) return;
    const OzmThumbnail* same = OzmCast<OzmThumbnail>(thumbnail.GetReferenceTo());
    if (!WriteObjectHeader(thumbnail, "Thumbnail"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    OzmThumbnailFieldStyle style;
    style.mWriteProperties = [this](const OzmThumbnail& object) { WriteObjectProperties(object); };
    OzmWriteThumbnailFields(mIO, thumbnail, style, !same || !SamePixels(thumbnail, *same), true);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteEmbeddedThumbnail(const OzmThumbnail* thumbnail)
{
    OzmThumbnailFieldStyle style;
    style.mWriteProperties = [this](const OzmThumbnail& object) { WriteObjectProperties(object); };
    OzmWriteEmbeddedThumbnail(mIO, thumbnail, style);
}
