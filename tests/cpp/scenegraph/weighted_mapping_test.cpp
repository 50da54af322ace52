/*
 * Tests OzmWeightedMapping, which keeps each relation twice: in the list of its source element
 * and, mirrored, in the list of its destination element. Small hand-worked cases run a few steps
 * and compare both sides as text, so a mirror that falls out of step shows up at once. Separate
 * tests cover queries and copying. The last test fills larger mappings at random and compares
 * Normalize with a slow reference that works on copies of both sides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scenegraph/weighted_mapping.h"

namespace {
using Set = OzmWeightedMapping::ESet;

// Both sides as text: "s0=1:0.5 s1= | d0= d1=0:0.5", each relation as
// other-index:weight in list order.
std::string Dump(const OzmWeightedMapping& mapping)
{
    std::ostringstream out;
    // Going through source then destination fixes the order of the text. An element without
    // relations still prints its name and the equals sign, so the text shows the element counts
    // too.
    for (Set set : {OzmWeightedMapping::eSource, OzmWeightedMapping::eDestination})
    {
        if (set == OzmWeightedMapping::eDestination) out << "|";
        for (int e = 0; e < mapping.GetElementCount(set); ++e)
        {
            out << (set == OzmWeightedMapping::eSource ? " s" : " d") << e << "=";
            for (int r = 0; r < mapping.GetRelationCount(set, e); ++r)
            {
                const OzmWeightedMapping::Element* relation = mapping.GetRelation(set, e, r);
                // Streams print six significant digits by default, which is why 4/7 is expected as
                // 0.571429 and a whole weight such as 2.0 as 2.
                out << (r ? "," : "") << relation->mIndex << ":" << relation->mWeight;
            }
        }
    }
    return out.str();
}

struct MappingCase
{
    // Becomes the test's name through the generator at the end of the list, so it must be unique
    // and hold just letters, digits and underscores.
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
    ::testing::Values(MappingCase{"NewEmpty", 0, 0, [](OzmWeightedMapping&) {}, "|"},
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
                                      // Each of these four calls has one index just outside 0 to
                                      // 1, and none may leave half a relation on the other side.
                                      m.Add(-1, 0, 1.0);
                                      m.Add(2, 0, 1.0);
                                      m.Add(0, 2, 1.0);
                                      m.Add(0, -1, 1.0);
                                      m.Add(1, 1, 2.0);
                                  },
                                  " s0= s1=1:2| d0= d1=1:2"},
                      MappingCase{"ZeroSumNormalizesToZero", 1, 2,
                                  [](OzmWeightedMapping& m) {
                                      // The weights add up to 0, so there is nothing to divide by;
                                      // both relations and their mirrors become 0.
                                      m.Add(0, 0, 0.5);
                                      m.Add(0, 1, -0.5);
                                      m.Normalize(kSource, false);
                                  },
                                  " s0=0:0,1:0| d0=0:0 d1=0:0"},
                      MappingCase{"AbsoluteNormalizeOfDestination", 2, 1,
                                  [](OzmWeightedMapping& m) {
                                      // The sum is |-1| + |3| = 4. The weight -1 becomes 0.25
                                      // rather than -0.25, so absolute mode drops the sign of the
                                      // result too.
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
                                      // The sum is 8, giving 1/8, 2/8 and 5/8. In d1 the first
                                      // entry must get 0.125 and the second 0.625, in the order
                                      // they were added.
                                      m.Add(0, 1, 1.0);
                                      m.Add(0, 0, 2.0);
                                      m.Add(0, 1, 5.0);
                                      m.Normalize(kSource, false);
                                  },
                                  " s0=1:0.125,0:0.25,1:0.625| d0=0:0.25 d1=0:0.125,0:0.625"},
                      // Neither side in index order: the pairs are found by bucketing.
                      MappingCase{"UnorderedListsOnBothSides", 2, 2,
                                  [](OzmWeightedMapping& m) {
                                      // Source 0 sums to 1 + 2 + 5 = 8 and source 1 to 4 + 3 = 7.
                                      // Each destination list mixes entries of both, so a mirror
                                      // matched to the wrong source would take a weight over the
                                      // wrong sum.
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
                                      // Adding source 1 before source 0 puts d0 out of order,
                                      // while the list of each source stays in order. Source 0
                                      // divides 3 and 1 by 4.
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
                                      // Index 7 names no destination, so this entry has no mirror
                                      // to update. It still becomes 1/2, while d1 keeps the 1 it
                                      // was added with.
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
    // The answer is a position in the list, not an element index: destination 2 is the second
    // relation of source 0. A destination it has no relation to gives -1.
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
    // Assigning a mapping to itself must not clear the lists before they are read.
    large = large;
    EXPECT_EQ(Dump(large), Dump(original));
}
// Normalize against a plain reading of the rule: per element, the sum
// first, then each relation's k-th mirror found by searching, on mappings
// filled in order, shuffled, and with repeated pairs, wider on either side.
struct Relation
{
    int mSource;
    int mDestination;
    double mWeight;
};

std::vector<std::vector<OzmWeightedMapping::Element>> Side(const OzmWeightedMapping& m, Set set)
{
    std::vector<std::vector<OzmWeightedMapping::Element>> lists(size_t(m.GetElementCount(set)));
    for (int e = 0; e < m.GetElementCount(set); ++e)
        for (int r = 0; r < m.GetRelationCount(set, e); ++r) lists[size_t(e)].push_back(*m.GetRelation(set, e, r));
    return lists;
}

void ReferenceNormalize(std::vector<std::vector<OzmWeightedMapping::Element>>& own,
                        std::vector<std::vector<OzmWeightedMapping::Element>>& other, bool absolute)
{
    for (size_t e = 0; e < own.size(); ++e)
    {
        double sum = 0.0;
        for (const auto& r : own[e]) sum += absolute ? std::fabs(r.mWeight) : r.mWeight;
        // Counts, for each element of the other side, how many relations of e have already been
        // matched there. It starts over for each e because a mirror is told apart by e and its
        // turn.
        std::vector<int> seen(other.size(), 0);
        for (auto& r : own[e])
        {
            double w = sum == 0.0 ? 0.0 : r.mWeight / sum;
            if (absolute) w = std::fabs(w);
            r.mWeight = w;
            int k = seen[size_t(r.mIndex)]++;
            // k goes down just at entries that point back to e, because the index is tested first.
            // With k = 1 the first such entry is passed over and the second takes the weight; with
            // too few such entries nothing is written.
            for (auto& mirror : other[size_t(r.mIndex)])
                if (mirror.mIndex == int(e) && k-- == 0)
                {
                    mirror.mWeight = w;
                    break;
                }
        }
    }
}

// Weights are compared exactly, without a tolerance, so Normalize has to arrive at the same double
// as the sum and division in the reference.
bool Same(const std::vector<std::vector<OzmWeightedMapping::Element>>& a,
          const std::vector<std::vector<OzmWeightedMapping::Element>>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t e = 0; e < a.size(); ++e)
    {
        if (a[e].size() != b[e].size()) return false;
        for (size_t r = 0; r < a[e].size(); ++r)
            if (a[e][r].mIndex != b[e][r].mIndex || a[e][r].mWeight != b[e][r].mWeight) return false;
    }
    return true;
}

TEST(WeightedMapping, NormalizeMatchesTheRuleOnEveryShape)
{
    // A fixed seed repeats the same engine output on each run. One engine serves all shapes, so a
    // change to what one shape draws alters the shapes after it.
    std::mt19937 random(7);
    for (int shape = 0; shape < 12; ++shape)
    {
        const int sources = shape % 2 ? 3 : 40;
        const int destinations = shape % 2 ? 40 : 3;
        std::vector<Relation> relations;
        // Keeps about two pairs in three. Weights run from -2 to 6, so negative and zero weights
        // take part.
        for (int i = 0; i < sources; ++i)
            for (int j = 0; j < destinations; ++j)
                if (random() % 3) relations.push_back({i, j, double(int(random() % 9)) - 2.0});
        for (int i = 0; i < 10; ++i) relations.push_back(relations[random() % relations.size()]);
        std::shuffle(relations.begin(), relations.end(), random);
        // 0: in order on both sides; 1: in order on the source side only;
        // 2: in order on neither.
        const int order = shape / 2 % 3;
        if (order == 0)
            std::stable_sort(relations.begin(), relations.end(), [](const Relation& a, const Relation& b) {
                return std::make_pair(a.mSource, a.mDestination) < std::make_pair(b.mSource, b.mDestination);
            });
        // Sorting by destination alone puts each source's list in order; the stable sort leaves
        // the sources within a destination as shuffled.
        if (order == 1)
            std::stable_sort(relations.begin(), relations.end(),
                             [](const Relation& a, const Relation& b) { return a.mDestination < b.mDestination; });
        // Parity picks the wider side, shape / 2 % 3 the order, and the upper half absolute mode,
        // so the twelve shapes meet each combination once. Shape 9, for example, is 3 by 40, in
        // order on the source side only, and absolute.
        const bool absolute = shape >= 6;
        for (Set set : {kSource, kDestination})
        {
            // Each side starts from a newly filled mapping, because Normalize overwrites the
            // weights on both sides.
            OzmWeightedMapping mapping(sources, destinations);
            for (const Relation& r : relations) mapping.Add(r.mSource, r.mDestination, r.mWeight);
            const Set otherSet = set == kSource ? kDestination : kSource;
            // Taken before Normalize runs, so the reference starts from the weights as added.
            auto own = Side(mapping, set);
            auto other = Side(mapping, otherSet);
            ReferenceNormalize(own, other, absolute);
            mapping.Normalize(set, absolute);
            EXPECT_TRUE(Same(Side(mapping, set), own)) << "shape " << shape << " side " << set;
            EXPECT_TRUE(Same(Side(mapping, otherSet), other)) << "shape " << shape << " side " << set;
        }
    }
}
}  // namespace
