/*
 * Keeps a picture in one heap block whose length is worked out on demand: ByteCount derives it
 * from the size, the format and the captured width and height. SetSize and SetDataFormat ask it
 * before they allocate, and SetImageData and CopyFrom copy by the same figure, so those fields and
 * the buffer have to change together. The custom width and height are properties that reach the
 * buffer only when SetSize runs.
 */
#include "geometry/thumbnail.h"

#include <cstring>

#include "base/alloc.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmThumbnail::ClassId;

OzmThumbnail* OzmThumbnail::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmThumbnail*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmThumbnail* OzmThumbnail::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmThumbnail*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmThumbnail::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmThumbnail(manager, name), source);
}

void OzmThumbnail::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    // With both defaults a custom size in eRGB_24 takes 100 * 100 * 3 = 30000 bytes.
    const int hundred = 100;
    OzmDefineProperty(CustomHeight, RootProperty, OzmIntDT, "CustomHeight", hundred, eOzmInt, force);
    OzmDefineProperty(CustomWidth, RootProperty, OzmIntDT, "CustomWidth", hundred, eOzmInt, force);
}

void OzmThumbnail::TearDown(bool recursive)
{
    // Release leaves mData null, so the destructor's own call does not free the same block again.
    Release();
    OzmObject::TearDown(recursive);
}

// Touches only the buffer. Callers that do not put a new one in place must reset the size and the
// dimensions themselves.
void OzmThumbnail::Release()
{
    OzmMemFreeIfSet(mData);
    mData = nullptr;
}

long long OzmThumbnail::ByteCount(EImageSize size, EDataFormat format, int width, int height)
{
    const long long pixelBytes = format == eRGBA_32 ? 4 : 3;
    long long pixels = 0;
    switch (size)
    {
    case e64x64:
        pixels = 64 * 64;
        break;
    case e128x128:
        pixels = 128 * 128;
        break;
    case eCustomSize:
        // Tested before the product, because two negative values would multiply to a positive one:
        // -2 * -3 gives 6.
        if (width < 1 || height < 1) return 0;
        // The cast widens the product: 50000 * 50000 is 2500000000, already too large for an int.
        pixels = (long long)width * height;
        break;
    default:
        return 0;
    }
    // The format can decide whether a size fits: 25000 x 25000 takes 1875000000 bytes as RGB, but
    // 2500000000 as RGBA, which gives 0.
    const long long bytes = pixels * pixelBytes;
    // Byte counts travel as int.
    return bytes > 0x7fffffffLL ? 0 : bytes;
}

int OzmThumbnail::GetSizeInBytes() const
{
    return int(ByteCount(mSize, mFormat, mWidth, mHeight));
}

void OzmThumbnail::SetSize(EImageSize size)
{
    // The old pixels go first, so every early return below leaves an empty thumbnail at eNotSet.
    Release();
    mSize = eNotSet;
    mWidth = mHeight = 0;
    if (size != e64x64 && size != e128x128 && size != eCustomSize) return;
    int width = 0, height = 0;
    if (size == eCustomSize)
    {
        width = CustomWidth.Get();
        height = CustomHeight.Get();
    }
    const long long bytes = ByteCount(size, mFormat, width, height);
    if (bytes == 0) return;
    mData = static_cast<unsigned char*>(OzmMemCalloc(size_t(bytes), 1));
    if (!mData) return;
    // The size is recorded only once the buffer exists; a failed allocation therefore stays at
    // eNotSet.
    mSize = size;
    mWidth = width;
    mHeight = height;
}

void OzmThumbnail::SetDataFormat(EDataFormat format)
{
    if (format != eRGB_24 && format != eRGBA_32) return;
    if (format == mFormat) return;
    // Has to be measured while mFormat still names the old layout.
    const long long before = GetSizeInBytes();
    const long long after = ByteCount(mSize, format, mWidth, mHeight);
    if (!mData)
    {
        mFormat = format;
        return;
    }
    if (after == 0)
    {
        // The wider layout does not fit: no size rather than a short buffer.
        Release();
        mSize = eNotSet;
        mWidth = mHeight = 0;
        mFormat = format;
        return;
    }
    unsigned char* data = static_cast<unsigned char*>(OzmMemCalloc(size_t(after), 1));
    // On failure the old format and the old buffer stay together, still matching.
    if (!data) return;
    // Raw bytes are carried over in order. From RGB to RGBA at 64 x 64, the first 12288 of 16384
    // bytes are copied and the last 4096 stay zero.
    std::memcpy(data, mData, size_t(before < after ? before : after));
    Release();
    mData = data;
    mFormat = format;
}

bool OzmThumbnail::SetImageData(const unsigned char* data)
{
    // The length of data cannot be checked here; the caller must supply at least GetSizeInBytes()
    // bytes.
    if (mSize == eNotSet || !mData || !data) return false;
    std::memcpy(mData, data, size_t(GetSizeInBytes()));
    return true;
}

OzmObject& OzmThumbnail::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    const OzmThumbnail& other = static_cast<const OzmThumbnail&>(source);
    // The format comes before the size, because SetSize computes its allocation from mFormat.
    SetDataFormat(other.mFormat);
    SetSize(other.mSize);
    // The copied properties may name another custom size than the one the
    // source captured; only bytes both hold are copied.
    if (mData && other.mData)
    {
        // If the source captured 100 x 100 in RGB and its properties now say 50 x 50, this buffer
        // has 7500 bytes and takes the first 7500 of 30000.
        const int bytes = GetSizeInBytes() < other.GetSizeInBytes() ? GetSizeInBytes() : other.GetSizeInBytes();
        std::memcpy(mData, other.mData, size_t(bytes));
    }
    return *this;
}
