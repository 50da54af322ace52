/*
 * Checks a byte buffer whose copies share storage until one of them is modified. The fixture
 * counts allocations through hooks, and a filled blob takes two blocks, its bytes and its counter.
 * A live count of 2 therefore means one shared buffer, 4 means two separate ones, and 0 means
 * everything was given back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "objects/blob.h"
#include "support/counting_hooks.h"

namespace {

class BlobTest : public ::testing::Test
{
protected:
    // Blocks alive since the test began.
    int Live() const { return mHooks.Blocks() - mHooks.Frees(); }

    // Constructed with the fixture before the test body runs and destroyed after it, so blobs
    // local to a body are freed while the counting is still on.
    OzmCountingHooks mHooks;

    // The length leaves out the terminating zero: "abcd" gives 4 bytes. Contents are therefore
    // compared with memcmp and a size, not as C strings.
    static OzmBlob Make(const char* text)
    {
        OzmBlob blob;
        blob.Assign(text, int(std::strlen(text)));
        return blob;
    }
};

TEST_F(BlobTest, EmptyAndSizedBlobs)
{
    // Pins the object size at compile time, so adding a member stops the build here.
    static_assert(sizeof(OzmBlob) == 24);
    OzmBlob empty;
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Access(), nullptr);
    for (int size : {0, -5})
    {
        OzmBlob none(size);
        EXPECT_EQ(none.Size(), 0);
        EXPECT_EQ(none.Access(), nullptr);
        EXPECT_TRUE(none == empty);
    }
    // The blob named empty is still alive at this point, so an empty blob holds no blocks at all.
    EXPECT_EQ(Live(), 0);
    {
        OzmBlob four(4);
        EXPECT_EQ(four.Size(), 4);
        EXPECT_NE(four.Access(), nullptr);
        EXPECT_EQ(Live(), 2);  // bytes and counter
    }
    EXPECT_EQ(Live(), 0);
}

TEST_F(BlobTest, CopiesShareUntilModified)
{
    {
        OzmBlob a = Make("abcd");
        OzmBlob b(a);
        OzmBlob c;
        c = a;
        EXPECT_EQ(Live(), 2);
        EXPECT_EQ(b.Access(), a.Access());
        EXPECT_EQ(c.Access(), a.Access());

        // Splits b from the other two: it gets its own bytes and counter, taking the count from 2
        // to 4, while a and c go on sharing.
        char* bytes = static_cast<char*>(b.Modify());
        EXPECT_NE(b.Access(), a.Access());
        EXPECT_EQ(Live(), 4);
        bytes[0] = 'X';
        EXPECT_EQ(std::memcmp(a.Access(), "abcd", 4), 0);
        EXPECT_EQ(std::memcmp(b.Access(), "Xbcd", 4), 0);
        EXPECT_TRUE(a != b);
        EXPECT_TRUE(a == c);

        // A private buffer is written in place.
        EXPECT_EQ(b.Modify(), b.Access());
        EXPECT_EQ(Live(), 4);
    }
    EXPECT_EQ(Live(), 0);
}

TEST_F(BlobTest, ClearOnOneSideKeepsTheOther)
{
    OzmBlob a = Make("bytes");
    OzmBlob b(a);
    a.Clear();
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.Access(), nullptr);
    ASSERT_EQ(b.Size(), 5);
    EXPECT_EQ(std::memcmp(b.Access(), "bytes", 5), 0);
    EXPECT_EQ(Live(), 2);
    b.Clear();
    EXPECT_EQ(Live(), 0);
    b.Clear();  // clearing twice is harmless
}

TEST_F(BlobTest, AssignmentReleasesAndShares)
{
    OzmBlob a = Make("one");
    OzmBlob b = Make("two!");
    b = a;
    EXPECT_EQ(Live(), 2);  // "two!" was freed
    // Self-assignment, then assignment between blobs that already share. Neither may drop the last
    // hold on the bytes or allocate new ones.
    b = b;
    a = b;
    EXPECT_EQ(Live(), 2);
    EXPECT_EQ(b.Size(), 3);
    EXPECT_EQ(b.Access(), a.Access());
}

TEST_F(BlobTest, AssignCopiesBytes)
{
    OzmBlob a = Make("abcdef");
    // From its own bytes: the copy is taken before the old buffer goes.
    a.Assign(static_cast<const char*>(a.Access()) + 2, 3);
    ASSERT_EQ(a.Size(), 3);
    EXPECT_EQ(std::memcmp(a.Access(), "cde", 3), 0);
    EXPECT_EQ(Live(), 2);

    OzmBlob shared(a);
    // The buffer is shared at this point, so Assign has to leave the old bytes to the other holder
    // instead of writing over them.
    a.Assign("xy", 2);
    EXPECT_EQ(std::memcmp(shared.Access(), "cde", 3), 0);

    a.Assign("zz", 0);
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.Access(), nullptr);
    a.Assign(nullptr, 8);  // no bytes to copy: the blob is left empty
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.Access(), nullptr);
}

TEST_F(BlobTest, Equality)
{
    EXPECT_TRUE(Make("abc") == Make("abc"));
    EXPECT_FALSE(Make("abc") == Make("abd"));
    // The first three bytes agree, so it is the size that must tell these two apart.
    EXPECT_FALSE(Make("abc") == Make("abcd"));
    EXPECT_TRUE(OzmBlob() == OzmBlob(0));
    EXPECT_TRUE(OzmBlob() != Make("a"));
}

}  // namespace
