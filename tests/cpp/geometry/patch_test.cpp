// Patches: defaults, the grid, copies and the content stream with its
// 34-byte header, cut and hostile streams included.

#include <gtest/gtest.h>

#include <string>

#include "cpp/geometry/bytes_stream.h"
#include "geometry/patch.h"
#include "objects/manager.h"

namespace {
// Every patch here is created through mManager and no test frees one; a test only has to leave the
// manager to the destructor.
class PatchTest : public ::testing::Test
{
protected:
    PatchTest() : mManager(OzmManager::Create()) {}
    ~PatchTest() override { mManager->Destroy(); }
    PatchTest(const PatchTest&) = delete;
    PatchTest& operator=(const PatchTest&) = delete;

    // Each setting is picked to show a mix-up: the U and V values differ (4 and 7 points, steps 3
    // and 5), the closed and cap flags come in true/false pairs, and the 4 x 7 grid needs exactly
    // the 28 points the loop sets.
    OzmPatch* Filled()
    {
        OzmPatch* patch = OzmPatch::Create(mManager, "patch");
        patch->InitControlPoints(4, OzmPatch::eBezier, 7, OzmPatch::eBSpline);
        for (int i = 0; i < 28; ++i) patch->SetControlPointAt(OzmVector4(i, -i, 2 * i, 1), i);
        patch->SetStep(3, 5);
        patch->SetClosed(true, false);
        patch->SetUCapped(true, false);
        patch->SetVCapped(false, true);
        patch->SetSurfaceMode(OzmGeometry::eLowNoNormals);
        return patch;
    }

    // The header of a patch of the given counts, before the base content.
    static std::string Header(int uCount, int vCount)
    {
        // Six Int32 make 24 bytes (types, counts, steps, U before V), then six flag bytes and the
        // surface mode: 24 + 6 + 4 = 34.
        return Int32(OzmPatch::eBezier) + Int32(OzmPatch::eLinear) + Int32(uCount) + Int32(vCount) + Int32(1) +
               Int32(1) + std::string(6, '\0') + Int32(OzmGeometry::eHigh);
    }

    OzmManager* mManager;
};

void ExpectSame(const OzmPatch& a, const OzmPatch& b)
{
    EXPECT_EQ(a.GetPatchUType(), b.GetPatchUType());
    EXPECT_EQ(a.GetPatchVType(), b.GetPatchVType());
    EXPECT_EQ(a.GetUCount(), b.GetUCount());
    EXPECT_EQ(a.GetVCount(), b.GetVCount());
    EXPECT_EQ(a.GetUStep(), b.GetUStep());
    EXPECT_EQ(a.GetVStep(), b.GetVStep());
    EXPECT_EQ(a.GetUClosed(), b.GetUClosed());
    EXPECT_EQ(a.GetVClosed(), b.GetVClosed());
    EXPECT_EQ(a.GetUCappedBottom(), b.GetUCappedBottom());
    EXPECT_EQ(a.GetUCappedTop(), b.GetUCappedTop());
    EXPECT_EQ(a.GetVCappedBottom(), b.GetVCappedBottom());
    EXPECT_EQ(a.GetVCappedTop(), b.GetVCappedTop());
    EXPECT_EQ(a.GetSurfaceMode(), b.GetSurfaceMode());
    // ASSERT stops the comparison here when the counts differ, so the loop cannot index past the
    // end of b.
    ASSERT_EQ(a.GetControlPointsCount(), b.GetControlPointsCount());
    for (int i = 0; i < a.GetControlPointsCount(); ++i) EXPECT_EQ(a.GetControlPointAt(i), b.GetControlPointAt(i));
}

TEST_F(PatchTest, NewPatchAndGrid)
{
    OzmPatch* patch = OzmPatch::Create(mManager, "p");
    EXPECT_EQ(patch->GetPatchUType(), OzmPatch::eLinear);
    EXPECT_EQ(patch->GetPatchVType(), OzmPatch::eLinear);
    EXPECT_EQ(patch->GetUCount() + patch->GetVStep(), 0);
    EXPECT_FALSE(patch->GetUClosed() || patch->GetVCappedTop());
    EXPECT_EQ(patch->GetSurfaceMode(), OzmGeometry::eHigh);
    EXPECT_EQ(patch->GetAttributeType(), OzmNodeAttribute::ePatch);

    OzmPatch* filled = Filled();
    EXPECT_EQ(filled->GetControlPointsCount(), 28);
    EXPECT_EQ(filled->GetPatchUType(), OzmPatch::eBezier);
    EXPECT_EQ(filled->GetPatchVType(), OzmPatch::eBSpline);
    EXPECT_TRUE(filled->GetUCappedBottom());
    EXPECT_FALSE(filled->GetUCappedTop());

    OzmPatch* copy = OzmPatch::Create(mManager, "copy");
    copy->CopyFrom(*filled);
    ExpectSame(*copy, *filled);
    filled->Reset();
    EXPECT_EQ(filled->GetPatchVType(), OzmPatch::eLinear);
    EXPECT_EQ(filled->GetControlPointsCount(), 28);  // the points stay
}

TEST_F(PatchTest, ContentRoundTrip)
{
    OzmPatch* patch = Filled();
    BytesStream stream;
    ASSERT_TRUE(patch->WriteContentTo(stream));
    EXPECT_EQ(stream.data.substr(0, 8), Int32(OzmPatch::eBezier) + Int32(OzmPatch::eBSpline));
    // Bytes 24 to 29 are the flags: closed U and V, then bottom and top cap of U, then of V. The
    // explicit length 6 is needed because the literal holds zeros, at which a plain C string would
    // end.
    EXPECT_EQ(stream.data.substr(24, 10), std::string("\1\0\1\0\0\1", 6) + Int32(OzmGeometry::eLowNoNormals));
    EXPECT_EQ(stream.data.substr(OzmPatch::kContentHeaderSize, 4), Int32(28));

    OzmPatch* read = OzmPatch::Create(mManager, "read");
    ASSERT_TRUE(read->ReadContentFrom(stream));
    ExpectSame(*read, *patch);
}

TEST_F(PatchTest, CutStreamFailsWithTheFieldsReadSoFarStored)
{
    BytesStream whole;
    ASSERT_TRUE(Filled()->WriteContentTo(whole));
    // 20 bytes hold five Int32: both types, both counts and the U step. The V step would start at
    // byte 20, so it keeps its default 0 below.
    BytesStream cut(whole.data.substr(0, 20));
    OzmPatch* read = OzmPatch::Create(mManager, "read");
    EXPECT_FALSE(read->ReadContentFrom(cut));
    EXPECT_EQ(read->GetPatchVType(), OzmPatch::eBSpline);
    EXPECT_EQ(read->GetVCount(), 7);
    EXPECT_EQ(read->GetUStep(), 3);
    EXPECT_EQ(read->GetVStep(), 0);
    EXPECT_EQ(read->GetControlPointsCount(), 0);
}

// Each claims a grid its points do not fill; none may size anything from
// the counts it claims.
TEST_F(PatchTest, HostileCountsFail)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The product of 2^20 and 2^20 is 2^40, whose low 32 bits are 0 and would match the point
    // count 0 if it wrapped. 40000 x 40000 is 1.6e9 and still fits an int, so that row must fail
    // on the single point given. 0x7fffffff points are claimed with bytes for one.
    const Case cases[] = {
        {"negativeCount", Header(-1, 4) + Int32(0) + Int32(0)},
        {"productOverflows", Header(1 << 20, 1 << 20) + Int32(0) + Int32(0)},
        {"hugeGridFewPoints", Header(40000, 40000) + Int32(1) + Doubles({1, 2, 3, 1}) + Int32(0)},
        {"pointCountPastTheBytes", Header(2, 2) + Int32(0x7fffffff) + Doubles({1, 2, 3, 1})},
        {"negativePointCount", Header(0, 0) + Int32(-5)},
    };
    for (const Case& c : cases)
    {
        BytesStream stream(c.bytes);
        OzmPatch* read = OzmPatch::Create(mManager, "read");
        EXPECT_FALSE(read->ReadContentFrom(stream)) << c.name;
        // At most the one piece read before the bytes ran out.
        EXPECT_LE(read->GetControlPointsCount(), 4096) << c.name;
    }
    // The same layout with counts that agree, 1 x 1 and one point, is accepted; this shows that
    // the rows above fail for their counts and not for a malformed stream.
    BytesStream fits(Header(1, 1) + Int32(1) + Doubles({1, 2, 3, 1}) + Int32(0));
    OzmPatch* read = OzmPatch::Create(mManager, "read");
    EXPECT_TRUE(read->ReadContentFrom(fits));
    EXPECT_EQ(read->GetControlPointAt(0), OzmVector4(1, 2, 3, 1));
}
}  // namespace
