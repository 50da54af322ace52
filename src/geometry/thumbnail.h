#pragma once
// OzmThumbnail: a small preview picture of a scene or an asset, as raw RGB
// or RGBA pixels of 64 x 64, 128 x 128 or a custom size. The buffer always
// holds exactly GetSizeInBytes() bytes, zero until written: changing the
// format re-sizes it, and a custom size whose bytes cannot be held leaves
// the thumbnail without a size.

#include "objects/object.h"

class OzmThumbnail : public OzmObject
{
public:
    enum EDataFormat : int
    {
        eRGB_24,
        eRGBA_32
    };
    enum EImageSize : int
    {
        eNotSet = 0,
        e64x64 = 64,
        e128x128 = 128,
        eCustomSize = -1
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmThumbnail* Create(OzmManager* manager, const char* name);
    static OzmThumbnail* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The properties, then format, size and pixels.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;

    EDataFormat GetDataFormat() const { return mFormat; }
    // Other values are ignored. With a size set, the buffer takes the new
    // byte count, keeping the bytes both layouts share.
    void SetDataFormat(EDataFormat format);
    EImageSize GetSize() const { return mSize; }
    // Drops the buffer; for a known size, a zeroed buffer of that size.
    // eCustomSize takes "CustomWidth" and "CustomHeight" as they are now;
    // a width or height below 1, or more than 2^31 - 1 bytes, leaves the
    // thumbnail at eNotSet.
    void SetSize(EImageSize size);
    // 0 without a size.
    int GetSizeInBytes() const;
    // Null without a size.
    unsigned char* GetImageData() const { return mData; }
    // GetSizeInBytes() bytes from data; false without a size or data.
    bool SetImageData(const unsigned char* data);
    // The captured custom size (0 unless the size is eCustomSize).
    int GetCustomWidth() const { return mSize == eCustomSize ? mWidth : 0; }
    int GetCustomHeight() const { return mSize == eCustomSize ? mHeight : 0; }

    OzmPropertyInteger1 CustomHeight;
    OzmPropertyInteger1 CustomWidth;

protected:
    OzmThumbnail(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    ~OzmThumbnail() override { Release(); }

private:
    // The bytes of size in format; 0 without a size or when they do not fit.
    static long long ByteCount(EImageSize size, EDataFormat format, int width, int height);
    void Release();

    EDataFormat mFormat = eRGB_24;
    EImageSize mSize = eNotSet;
    unsigned char* mData = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};
