/*
 * Checks how a line keeps two integer arrays: indices into its control points, and end points,
 * which are positions in that index array. Each parameterised case starts from a fresh line, runs
 * its calls, then compares their answers and both arrays, so a refused call that still changed
 * something shows up. The last test covers the answers of an empty line, direct writes through the
 * arrays, copying and reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/line.h"
#include "objects/manager.h"

namespace {
// Copies into a vector so that a whole array can be compared in one EXPECT_EQ.
std::vector<int> Values(const OzmArray<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i) values.push_back(array.GetAt(i));
    return values;
}

struct LineCase
{
    const char* mName;
    int mControlPoints;
    // Answers the results of the calls it makes, in order.
    std::function<std::vector<bool>(OzmLine&)> mCalls;
    std::vector<bool> mResults;
    std::vector<int> mIndices;
    std::vector<int> mEndPoints;
};

// Each case gets its own manager, destroyed with the fixture. Copying is deleted because two
// fixtures holding one manager would destroy it twice.
class LineCases : public ::testing::TestWithParam<LineCase>
{
protected:
    LineCases() : mManager(OzmManager::Create()) {}
    ~LineCases() override { mManager->Destroy(); }
    LineCases(const LineCases&) = delete;
    LineCases& operator=(const LineCases&) = delete;

    OzmManager* mManager;
};

TEST_P(LineCases, EndsAsExpected)
{
    const LineCase& c = GetParam();
    OzmLine* line = OzmLine::Create(mManager, "line");
    line->InitControlPoints(c.mControlPoints);
    EXPECT_EQ(c.mCalls(*line), c.mResults);
    EXPECT_EQ(Values(line->GetIndexArray()), c.mIndices);
    EXPECT_EQ(Values(line->GetEndPointArray()), c.mEndPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineCases,
    ::testing::Values(
        LineCase{"PathWithEndPoint",
                 3,
                 [](OzmLine& l) {
                     // A braced list evaluates its elements from left to right, so the calls run
                     // in the written order. The cases depend on this, since each call builds on
                     // the state the one before left.
                     return std::vector<bool>{l.AddPointIndex(0), l.AddPointIndex(1), l.AddPointIndex(2, true)};
                 },
                 {true, true, true},
                 {0, 1, 2},
                 {2}},
        LineCase{"PointOutsideControlPoints",
                 3,
                 [](OzmLine& l) {
                     // Three control points allow the indices 0 to 2. Both calls are refused and
                     // store nothing.
                     return std::vector<bool>{l.AddPointIndex(3), l.AddPointIndex(-1)};
                 },
                 {false, false},
                 {},
                 {}},
        LineCase{
            "NoControlPoints", 0, [](OzmLine& l) { return std::vector<bool>{l.AddPointIndex(0)}; }, {false}, {}, {}},
        LineCase{"EndPointsGrowStrictlyWithinTheIndices",
                 3,
                 [](OzmLine& l) {
                     l.AddPointIndex(0);
                     l.AddPointIndex(1);
                     l.AddPointIndex(2, true);
                     // The last end point is already 2, so 2 repeats it and 1 goes back. 3 lies
                     // past the last of the three index positions, and -1 before the first.
                     return std::vector<bool>{l.AddEndPoint(2), l.AddEndPoint(1), l.AddEndPoint(3), l.AddEndPoint(-1)};
                 },
                 {false, false, false, false},
                 {0, 1, 2},
                 {2}},
        LineCase{"EachAppendEndsAPiece",
                 4,
                 [](OzmLine& l) {
                     // The end points are positions, not control points: index 3 lands at position
                     // 0 and index 0 at position 1, which gives {0, 1}. Adding 1 again is refused
                     // as a repeat.
                     return std::vector<bool>{l.AddPointIndex(3, true), l.AddPointIndex(0, true), l.AddEndPoint(1)};
                 },
                 {true, true, false},
                 {3, 0},
                 {0, 1}},
        LineCase{"SizedArrayThenSet",
                 2,
                 [](OzmLine& l) {
                     l.SetIndexArraySize(5);
                     // The value comes first and the position second. Positions 5 and -1 fall
                     // outside the five slots, and values 2 and -1 outside the two control points.
                     // Only the first call writes, and the other slots keep the 0 they got from
                     // sizing.
                     return std::vector<bool>{l.SetPointIndexAt(1, 4), l.SetPointIndexAt(1, 5),
                                              l.SetPointIndexAt(1, -1), l.SetPointIndexAt(2, 0),
                                              l.SetPointIndexAt(-1, 0)};
                 },
                 {true, false, false, false, false},
                 {0, 0, 0, 0, 1},
                 {}},
        // The value stays stored when the end point is refused.
        LineCase{"SetAsEndPoint",
                 2,
                 [](OzmLine& l) {
                     l.SetIndexArraySize(3);
                     // The first call makes position 2 an end point. The second writes 1 at
                     // position 1, but an end point there would come before 2, so it answers false
                     // with the array already changed.
                     return std::vector<bool>{l.SetPointIndexAt(1, 2, true), l.SetPointIndexAt(1, 1, true)};
                 },
                 {true, false},
                 {0, 1, 1},
                 {2}}),
    [](const ::testing::TestParamInfo<LineCase>& test) { return std::string(test.param.mName); });

TEST(LineTest, NewLineResetCopyAndArrayViews)
{
    OzmManager* manager = OzmManager::Create();
    OzmLine* line = OzmLine::Create(manager, "line");
    EXPECT_FALSE(line->Renderable.Get());
    EXPECT_EQ(line->GetAttributeType(), OzmNodeAttribute::eLine);
    // Reading outside the array answers -1, which is never a valid index.
    EXPECT_EQ(line->GetPointIndexAt(-1), -1);
    EXPECT_EQ(line->GetPointIndexAt(0), -1);
    EXPECT_EQ(line->GetEndPointAt(0), -1);
    EXPECT_EQ(line->GetEndPointCount(), 0);

    // The arrays handed out are the line's own.
    line->InitControlPoints(4);
    line->GetIndexArray().Add(2);
    EXPECT_EQ(line->GetIndexArraySize(), 1);
    EXPECT_EQ(line->GetPointIndexAt(0), 2);
    line->GetEndPointArray().Add(0);
    EXPECT_EQ(line->GetEndPointAt(0), 0);
    // A negative size is ignored and the one stored index stays.
    line->SetIndexArraySize(-1);
    EXPECT_EQ(line->GetIndexArraySize(), 1);

    // Gives the reset below a layer to remove.
    line->CreateLayer();
    OzmLine* copy = OzmLine::Create(manager, "copy");
    copy->CopyFrom(*line);
    EXPECT_EQ(Values(copy->GetIndexArray()), (std::vector<int>{2}));
    EXPECT_EQ(Values(copy->GetEndPointArray()), (std::vector<int>{0}));
    EXPECT_EQ(copy->GetControlPointsCount(), 4);
    // Writing to the copy must leave the source at 2, so the two lines may not share an array.
    copy->GetIndexArray().SetAt(0, 3);
    EXPECT_EQ(line->GetPointIndexAt(0), 2);

    line->Reset();
    EXPECT_EQ(line->GetIndexArraySize(), 0);
    EXPECT_EQ(line->GetEndPointCount(), 0);
    EXPECT_EQ(line->GetControlPointsCount(), 0);
    EXPECT_EQ(line->GetLayerCount(), 0);
    manager->Destroy();
}
}  // namespace
