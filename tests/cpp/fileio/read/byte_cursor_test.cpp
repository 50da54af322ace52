// The byte cursor: values in both byte orders, reads checked against the
// end, and a failure that sticks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fileio/read/byte_cursor.h"

namespace {
// These tests pin down how the byte cursor decodes and bounds its reads. Small arrays with known
// bytes are read as integers, floats, text and sub-ranges, in little and big endian order, and the
// position is compared after the reads. One table drives a cursor into each kind of failure and
// checks that it then refuses everything. The free load and swap functions are checked against the
// same byte patterns.
const unsigned char kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};

TEST(OzmByteCursor, ReadsBothByteOrders)
{
    const struct
    {
        int mWidth;
        OzmUInt64 mLittle, mBig;
    } cases[] = {
        {1, 0x01, 0x01},
        {2, 0x0201, 0x0102},
        {3, 0x030201, 0x010203},
        {4, 0x04030201, 0x01020304},
        {8, 0x8807060504030201ull, 0x0102030405060788ull},
    };
    for (const auto& c : cases)
    {
        // Both cursors are new for each width, so every read starts at the first byte.
        OzmByteCursor little(kBytes, sizeof kBytes), big(kBytes, sizeof kBytes, true);
        EXPECT_EQ(little.Unsigned(c.mWidth), c.mLittle) << c.mWidth;
        EXPECT_EQ(big.Unsigned(c.mWidth), c.mBig) << c.mWidth;
        EXPECT_EQ(little.Position(), size_t(c.mWidth));
        EXPECT_EQ(OzmLoadUnsigned(kBytes, c.mWidth, false), c.mLittle);
        EXPECT_EQ(OzmLoadUnsigned(kBytes, c.mWidth, true), c.mBig);
    }
    OzmByteCursor little(kBytes, sizeof kBytes), big(kBytes, sizeof kBytes, true);
    EXPECT_EQ(little.U16(), 0x0201);
    EXPECT_EQ(big.U16(), 0x0102);
    EXPECT_EQ(little.U32(), 0x06050403u);
    EXPECT_EQ(big.U32(), 0x03040506u);
    // The last two bytes are 07 88. Little endian gives 0x8807, whose top bit is set, so the
    // signed result is -30713; big endian gives 0x0788, which is 1928.
    EXPECT_EQ(little.I16(), int16_t(0x8807));
    EXPECT_EQ(big.I16(), int16_t(0x0788));
    // Reads of 2, 4 and 2 bytes use up exactly the eight bytes, and reaching the end that way is
    // no failure.
    EXPECT_TRUE(little.AtEnd() && little.Ok() && big.AtEnd() && big.Ok());
    EXPECT_EQ(OzmLoad<uint32_t>(kBytes, true), 0x01020304u);
}

TEST(OzmByteCursor, ReadsFloatsByTheirBits)
{
    // 1.5f has the bits 0x3FC00000 and -2.5 has 0xC004000000000000. The double starts at byte 4,
    // so its offset is no multiple of its size.
    const unsigned char little[] = {0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0xC0};
    const unsigned char big[] = {0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x04, 0, 0, 0, 0, 0, 0};
    OzmByteCursor a(little, sizeof little), b(big, sizeof big, true);
    EXPECT_EQ(a.F32(), 1.5f);
    EXPECT_EQ(a.F64(), -2.5);
    EXPECT_EQ(b.F32(), 1.5f);
    EXPECT_EQ(b.F64(), -2.5);
}

// A read that does not fit takes nothing and fails every read after it,
// even one that would fit.
TEST(OzmByteCursor, FailureSticks)
{
    const struct
    {
        const char* mName;
        // Returns true when the failing call gave its empty result: zero, null, false or an empty
        // text.
        bool (*mFail)(OzmByteCursor&);
    } cases[] = {
        {"value past the end", [](OzmByteCursor& c) { return c.U32() == 0; }},
        {"take past the end", [](OzmByteCursor& c) { return c.Take(4) == nullptr; }},
        {"skip past the end", [](OzmByteCursor& c) { return !c.Skip(4); }},
        {"seek past the end", [](OzmByteCursor& c) { return !c.Seek(4); }},
        {"copy past the end",
         [](OzmByteCursor& c) {
             // Filled with ones so that a refused copy which still wrote its first byte would
             // show.
             char out[4] = {1, 1, 1, 1};
             return !c.Copy(out, 4) && out[0] == 1;
         }},
        {"text past the end", [](OzmByteCursor& c) { return c.Text(4).empty(); }},
        {"text without its NUL", [](OzmByteCursor& c) { return c.TextToNul().empty(); }},
        {"part past the end", [](OzmByteCursor& c) { return !c.Sub(4).Ok(); }},
        {"width of nine", [](OzmByteCursor& c) { return c.Unsigned(9) == 0; }},
        {"width of zero", [](OzmByteCursor& c) { return c.Unsigned(0) == 0; }},
    };
    const unsigned char data[] = {'a', 'b', 'c'};
    for (const auto& c : cases)
    {
        OzmByteCursor cursor(data, sizeof data);
        // One byte is read first, leaving two. Requests for four then overrun, and a position of 1
        // tells a cursor that stayed put from one that went back to the start or on to the end.
        ASSERT_EQ(cursor.U8(), 'a');
        EXPECT_TRUE(c.mFail(cursor)) << c.mName;
        EXPECT_FALSE(cursor.Ok()) << c.mName;
        EXPECT_EQ(cursor.Position(), 1u) << c.mName;
        EXPECT_EQ(cursor.U8(), 0) << c.mName;
        // Zero bytes would fit anywhere, so only the earlier failure can make these two refuse.
        EXPECT_EQ(cursor.Take(0), nullptr) << c.mName;
        EXPECT_FALSE(cursor.Has(0)) << c.mName;
        EXPECT_EQ(cursor.Position(), 1u) << c.mName;
    }
}

TEST(OzmByteCursor, TextAndPartsStayInside)
{
    const char data[] = "name\0rest";  // ten bytes with the final NUL
    // The last argument is added to Offset: after "name" and its NUL the position is 5 and the
    // offset 105.
    OzmByteCursor cursor(data, sizeof data, false, 100);
    EXPECT_EQ(cursor.TextToNul(), "name");
    EXPECT_EQ(cursor.Offset(), 105u);
    // Cutting a part moves the parent past it, from position 5 to 7, while the part keeps counting
    // offsets from the same origin.
    OzmByteCursor part = cursor.Sub(2);
    EXPECT_EQ(part.Offset(), 105u);
    EXPECT_EQ(part.Text(2), "re");
    // The parent still has three bytes here, but the part ends at its own two.
    EXPECT_FALSE(part.Has(1));
    EXPECT_EQ(cursor.Text(3), std::string("st\0", 3));
    EXPECT_TRUE(cursor.AtEnd() && cursor.Ok());
    // An empty read at the end is no failure.
    EXPECT_NE(cursor.Sub(0).Ok(), false);
    EXPECT_TRUE(cursor.Skip(0) && cursor.Ok());
    // Nothing to read over a null buffer, whatever size it claims.
    OzmByteCursor none(nullptr, 64);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.U8(), 0);
    EXPECT_FALSE(none.Ok());
}

TEST(OzmByteCursor, SwapsElementsInPlace)
{
    for (int width : {2, 4, 8})
    {
        unsigned char data[16], expected[16];
        for (int i = 0; i < 16; ++i) data[i] = (unsigned char)i;
        // Mirrors each index within its element: for width 4, index 5 lies in the element starting
        // at 4 and takes the value 4 + (3 - 1) = 6.
        for (int i = 0; i < 16; ++i) expected[i] = (unsigned char)(i / width * width + (width - 1 - i % width));
        // The count is in elements, not bytes: 8, 4 and 2 for the three widths.
        OzmSwapElements(data, size_t(16 / width), width);
        EXPECT_EQ(std::memcmp(data, expected, 16), 0) << width;
    }
}
}  // namespace
