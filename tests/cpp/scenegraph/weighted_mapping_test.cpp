#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "scenegraph/weighted_mapping.h"

namespace {
using Set = OzmWeightedMapping::ESet;

// Both sides as text: "s0=1:0.5 s1= | d0= d1=0:0.5", each relation as
// other-index:weight in list order.
std::string Dump(const OzmWeightedMapping& mapping)
{
    std::ostringstream out;
    for (Set set : {OzmWeightedMapping::eSource, OzmWeightedMapping::eDestination})
    {
        if (set == OzmWeightedMapping::eDestination) out << "|";
        for (int e = 0; e < mapping.GetElementCount(set); ++e)
        {
            out << (set == OzmWeightedMapping::eSource ? " s" : " d") << e << "=";
            for (int r = 0; r < mapping.GetRelationCount(set, e); ++r)
            {
                const OzmWeightedMapping::Element* relation = mapping.GetRelation(set, e, r);
                out << (r ? "," : "") << relation->mIndex << ":" << relation->mWeight;
            }
        }
    }
    return out.str();
}

struct MappingCase
{
    const char* mName;
    int mSourceCount;
    int mDestinationCount;
    std::function<void(OzmWeightedMapping&)> mSteps;
    std::string mExpected;
};

class MappingCases : public ::testing::TestWithParam<MappingCase>
{};

TEST_P(MappingCases, EndsAsExpected)
{
    const MappingCase& c = GetParam();
    OzmWeightedMapping mapping(c.mSourceCount, c.mDestinationCount);
    c.mSteps(mapping);
    EXPECT_EQ(Dump(mapping), c.mExpected);
}

const OzmWeightedMapping::ESet kSource = OzmWeightedMapping::eSource;
const OzmWeightedMapping::ESet kDestination = OzmWeightedMapping::eDestination;

INSTANTIATE_TEST_SUITE_P(
    WeightedMapping, MappingCases,
    ::testing::Values(
        MappingCase{"NewEmpty", 0, 0, [](OzmWeightedMapping&) {}, "|"},
        MappingCase{"ResetDropsEveryRelation", 1, 1,
                    [](OzmWeightedMapping& m) {
                        m.Add(0, 0, 1.0);
                        m.Reset(3, 2);
                    },
                    " s0= s1= s2=| d0= d1="},
        MappingCase{"EqualPairsAreNotMerged", 1, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(0, 1, 0.5);
                        m.Add(0, 1, 0.5);
                    },
                    " s0=1:0.5,1:0.5| d0= d1=0:0.5,0:0.5"},
        MappingCase{"IndicesOutsideAreIgnored", 2, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(-1, 0, 1.0);
                        m.Add(2, 0, 1.0);
                        m.Add(0, 2, 1.0);
                        m.Add(0, -1, 1.0);
                        m.Add(1, 1, 2.0);
                    },
                    " s0= s1=1:2| d0= d1=1:2"},
        MappingCase{"ZeroSumNormalizesToZero", 1, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(0, 0, 0.5);
                        m.Add(0, 1, -0.5);
                        m.Normalize(kSource, false);
                    },
                    " s0=0:0,1:0| d0=0:0 d1=0:0"},
        MappingCase{"AbsoluteNormalizeOfDestination", 2, 1,
                    [](OzmWeightedMapping& m) {
                        m.Add(0, 0, -1.0);
                        m.Add(1, 0, 3.0);
                        m.Normalize(kDestination, true);
                    },
                    " s0=0:0.25 s1=0:0.75| d0=0:0.25,1:0.75"},
        MappingCase{"SignedNormalizeOfSource", 1, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(0, 0, 1.0);
                        m.Add(0, 1, 3.0);
                        m.Normalize(kSource, false);
                    },
                    " s0=0:0.25,1:0.75| d0=0:0.25 d1=0:0.75"},
        // Each copy of a repeated pair meets its own mirror: the second
        // relation 0->1 must not overwrite the first one's mirror.
        MappingCase{"RepeatedPairsStayEqualOnBothSides", 1, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(0, 1, 1.0);
                        m.Add(0, 0, 2.0);
                        m.Add(0, 1, 5.0);
                        m.Normalize(kSource, false);
                    },
                    " s0=1:0.125,0:0.25,1:0.625| d0=0:0.25 d1=0:0.125,0:0.625"},
        // Neither side in index order: the pairs are found by bucketing.
        MappingCase{"UnorderedListsOnBothSides", 2, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(1, 0, 4.0);
                        m.Add(0, 1, 1.0);
                        m.Add(0, 0, 2.0);
                        m.Add(1, 1, 3.0);
                        m.Add(0, 1, 5.0);
                        m.Normalize(kSource, false);
                    },
                    " s0=1:0.125,0:0.25,1:0.625 s1=0:0.571429,1:0.428571| d0=1:0.571429,0:0.25 "
                    "d1=0:0.125,1:0.428571,0:0.625"},
        // This side in order, the other not: the other side is walked.
        MappingCase{"OrderedOwnSideOnly", 2, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(1, 0, 1.0);
                        m.Add(0, 0, 3.0);
                        m.Add(0, 0, 1.0);
                        m.Normalize(kSource, true);
                    },
                    " s0=0:0.75,0:0.25 s1=0:1| d0=1:1,0:0.75,0:0.25 d1="},
        MappingCase{"RelationWithoutMirrorChangesAlone", 1, 2,
                    [](OzmWeightedMapping& m) {
                        m.Add(0, 0, 1.0);
                        m.Add(0, 1, 1.0);
                        m.GetRelation(kSource, 0, 1)->mIndex = 7;
                        m.Normalize(kSource, false);
                    },
                    " s0=0:0.5,7:0.5| d0=0:0.5 d1=0:1"}),
    [](const ::testing::TestParamInfo<MappingCase>& test) { return std::string(test.param.mName); });

TEST(WeightedMapping, QueriesAnswerWithinTheCounts)
{
    OzmWeightedMapping mapping(2, 3);
    mapping.Add(0, 1, 0.5);
    mapping.Add(0, 2, -1.5);
    EXPECT_EQ(mapping.GetRelationIndex(kDestination, 1, 0), 0);
    EXPECT_EQ(mapping.GetRelationIndex(kSource, 0, 2), 1);
    EXPECT_EQ(mapping.GetRelationIndex(kSource, 0, 0), -1);
    EXPECT_DOUBLE_EQ(mapping.GetRelationSum(kSource, 0, false), -1.0);
    EXPECT_DOUBLE_EQ(mapping.GetRelationSum(kSource, 0, true), 2.0);
    EXPECT_EQ(mapping.GetRelationSum(kSource, 1, true), 0.0);
    // Outside the counts: nothing, and nothing is touched.
    EXPECT_EQ(mapping.GetRelationCount(kSource, 2), 0);
    EXPECT_EQ(mapping.GetRelationCount(kDestination, -1), 0);
    EXPECT_EQ(mapping.GetRelation(kSource, 0, 2), nullptr);
    EXPECT_EQ(mapping.GetRelation(kSource, 5, 0), nullptr);
    EXPECT_EQ(mapping.GetRelation(kSource, 0, -1), nullptr);
    EXPECT_EQ(mapping.GetRelationIndex(kSource, 9, 1), -1);
    EXPECT_EQ(mapping.GetRelationSum(kDestination, 3, false), 0.0);
    // A write through a relation leaves its mirror alone.
    mapping.GetRelation(kSource, 0, 0)->mWeight = 4.0;
    EXPECT_EQ(mapping.GetRelation(kDestination, 1, 0)->mWeight, 0.5);
}

TEST(WeightedMapping, CopiesAreIndependentAndTakeTheSourceCounts)
{
    OzmWeightedMapping original(2, 1);
    original.Add(1, 0, 2.0);

    OzmWeightedMapping copy(original);
    copy.Add(0, 0, 1.0);
    EXPECT_EQ(Dump(original), " s0= s1=0:2| d0=1:2");
    EXPECT_EQ(Dump(copy), " s0=0:1 s1=0:2| d0=1:2,0:1");

    // Assigning into a mapping of other counts takes the source's counts:
    // larger ones get every list, smaller ones lose theirs.
    OzmWeightedMapping small(1, 0);
    small = copy;
    EXPECT_EQ(Dump(small), Dump(copy));
    OzmWeightedMapping large(5, 4);
    large.Add(4, 3, 1.0);
    large = original;
    EXPECT_EQ(Dump(large), Dump(original));
    large = large;
    EXPECT_EQ(Dump(large), Dump(original));
}
}  // namespace
