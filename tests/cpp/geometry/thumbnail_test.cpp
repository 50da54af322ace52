// The thumbnail's buffer always holds exactly the bytes its size and format
// take, starting zero; sizes it cannot hold leave it without one.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/thumbnail.h"
#include "objects/manager.h"

namespace {
class ThumbnailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = OzmManager::Create();
        mThumbnail = OzmThumbnail::Create(mManager, "picture");
    }
    void TearDown() override { mManager->Destroy(); }

    // The width and height must be in place before SetSize, which turns them into a buffer size.
    void Custom(int width, int height)
    {
        mThumbnail->CustomWidth.Set(&width, eOzmInt);
        mThumbnail->CustomHeight.Set(&height, eOzmInt);
        mThumbnail->SetSize(OzmThumbnail::eCustomSize);
    }

    // With a size of 0 the loop never touches the data pointer, so this also holds for a thumbnail
    // without a buffer.
    bool AllZero() const
    {
        const unsigned char* data = mThumbnail->GetImageData();
        for (int i = 0; i < mThumbnail->GetSizeInBytes(); ++i)
            if (data[i]) return false;
        return true;
    }

    OzmManager* mManager = nullptr;
    OzmThumbnail* mThumbnail = nullptr;
};

// Widening the format after the size re-sizes the buffer (checked by the
// sanitizers when every byte is written), keeping the bytes both share.
TEST_F(ThumbnailTest, FormatChangeAfterSizeResizesTheBuffer)
{
    mThumbnail->SetSize(OzmThumbnail::e64x64);
    // 64 * 64 pixels of 3 bytes are 12288; with 4 bytes a pixel they are 16384.
    ASSERT_EQ(mThumbnail->GetSizeInBytes(), 12288);
    // Byte 100 lies within both sizes, so it must survive the widening, while the bytes added
    // behind the old end read as zero.
    mThumbnail->GetImageData()[100] = 7;
    mThumbnail->SetDataFormat(OzmThumbnail::eRGBA_32);
    ASSERT_EQ(mThumbnail->GetSizeInBytes(), 16384);
    EXPECT_EQ(mThumbnail->GetImageData()[100], 7);
    EXPECT_EQ(mThumbnail->GetImageData()[16383], 0);
    std::vector<unsigned char> full(16384, 0xAB);
    EXPECT_TRUE(mThumbnail->SetImageData(full.data()));
    EXPECT_EQ(mThumbnail->GetImageData()[16383], 0xAB);
    mThumbnail->SetDataFormat(OzmThumbnail::eRGB_24);
    EXPECT_EQ(mThumbnail->GetSizeInBytes(), 12288);
    // Narrowing the format cuts the tail off, and the last byte that still fits keeps its value.
    EXPECT_EQ(mThumbnail->GetImageData()[12287], 0xAB);
}

TEST_F(ThumbnailTest, CustomSizesItCannotHoldLeaveNoSize)
{
    struct Case
    {
        const char* id;
        int width;
        int height;
        OzmThumbnail::EDataFormat format;
        int bytes;
    };
    // A byte count of 0 marks a size that must be refused. Two negative sides multiply to a
    // positive 50 pixels, so the sides need checking one by one. 30000 * 30000 * 3 is 2700000000,
    // above the signed limit of 2147483647, and 65536 * 65536 is 2 to the 32nd, which wraps to 0
    // in 32 bits.
    const Case cases[] = {
        {"Plain", 100, 50, OzmThumbnail::eRGB_24, 15000},        {"Rgba", 3, 2, OzmThumbnail::eRGBA_32, 24},
        {"ZeroWidth", 0, 50, OzmThumbnail::eRGB_24, 0},          {"NegativeHeight", 10, -5, OzmThumbnail::eRGB_24, 0},
        {"BothNegative", -10, -5, OzmThumbnail::eRGB_24, 0},     {"Past31Bits", 30000, 30000, OzmThumbnail::eRGB_24, 0},
        {"Wraps32Bits", 65536, 65536, OzmThumbnail::eRGB_24, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Clears what the previous row left, so a refused size cannot pass or fail because of an
        // older buffer.
        mThumbnail->SetSize(OzmThumbnail::eNotSet);
        mThumbnail->SetDataFormat(c.format);
        Custom(c.width, c.height);
        EXPECT_EQ(mThumbnail->GetSizeInBytes(), c.bytes);
        EXPECT_EQ(mThumbnail->GetSize(), c.bytes ? OzmThumbnail::eCustomSize : OzmThumbnail::eNotSet);
        EXPECT_EQ(mThumbnail->GetImageData() != nullptr, c.bytes != 0);
        EXPECT_TRUE(c.bytes == 0 || AllZero());
    }
}

TEST_F(ThumbnailTest, NewBuffersStartZeroAndCopiesMatch)
{
    mThumbnail->SetDataFormat(OzmThumbnail::eRGBA_32);
    mThumbnail->SetSize(OzmThumbnail::e128x128);
    ASSERT_EQ(mThumbnail->GetSizeInBytes(), 65536);
    EXPECT_TRUE(AllZero());
    // Marks the last byte of 128 * 128 * 4 = 65536. Setting the same size again must still clear
    // it.
    mThumbnail->GetImageData()[65535] = 3;
    // A new size drops the picture.
    mThumbnail->SetSize(OzmThumbnail::e128x128);
    EXPECT_TRUE(AllZero());
    mThumbnail->GetImageData()[4] = 5;

    OzmThumbnail* copy = OzmThumbnail::Create(mManager, "copy");
    copy->CopyFrom(*mThumbnail);
    EXPECT_EQ(copy->GetSize(), OzmThumbnail::e128x128);
    EXPECT_EQ(copy->GetDataFormat(), OzmThumbnail::eRGBA_32);
    ASSERT_EQ(copy->GetSizeInBytes(), 65536);
    // The sizes were asserted equal first, so the comparison stays inside both buffers.
    EXPECT_EQ(std::memcmp(copy->GetImageData(), mThumbnail->GetImageData(), 65536), 0);

    // A thumbnail with no size has no buffer to copy into, so even good data is refused; a null
    // source is refused by one that has a buffer.
    EXPECT_FALSE(OzmThumbnail::Create(mManager, "none")->SetImageData(copy->GetImageData()));
    EXPECT_FALSE(copy->SetImageData(nullptr));
}
}  // namespace
