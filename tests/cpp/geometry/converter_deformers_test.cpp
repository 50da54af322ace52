#include <limits>
#include <utility>
#include <vector>

#include "converter_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/evaluation/nurbs_surface_evaluator.h"
#include "geometry/patch.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "scenegraph/node.h"
#include "scenegraph/weighted_mapping.h"

namespace {

using Pairs = std::vector<std::pair<int, double>>;

Pairs Weights(const OzmCluster* cluster)
{
    Pairs pairs;
    for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k)
        pairs.emplace_back(cluster->GetControlPointIndices().GetAt(k), cluster->GetControlPointWeights().GetAt(k));
    return pairs;
}

struct DeformerTransferTest : ConverterTest
{
    OzmCluster* Cluster(OzmCluster::ELinkMode mode, const Pairs& weights, const char* link = "bone")
    {
        OzmCluster* cluster = OzmCluster::Create(mManager, "");
        cluster->SetLink(OzmNode::Create(mManager, link));
        cluster->SetLinkMode(mode);
        for (const auto& [index, weight] : weights) cluster->AddControlPointIndex(index, weight);
        return cluster;
    }
    // Destination point 7 blends source points 0 and 1; point 3 has none.
    OzmWeightedMapping Mapping()
    {
        OzmWeightedMapping mapping(2, 8);
        mapping.Add(0, 7, 0.25);
        mapping.Add(1, 7, 0.75);
        return mapping;
    }
    OzmMesh* Points(int count)
    {
        OzmMesh* mesh = OzmMesh::Create(mManager, "");
        mesh->InitControlPoints(count);
        for (int i = 0; i < count; ++i) mesh->SetControlPointAt(OzmVector4(i, 2.0 * i, -i), i);
        return mesh;
    }
};

TEST_F(DeformerTransferTest, RebuiltClusterWeightsAreComposedThroughTheMapping)
{
    struct Case
    {
        const char* name;
        OzmCluster::ELinkMode mode;
        Pairs first;
        Pairs second;  // empty: one cluster only
        Pairs expectFirst;
        Pairs expectSecond;
        OzmCluster::ELinkMode expectMode;
    };
    const Case cases[] = {
        {"additive", OzmCluster::eAdditive, {{0, 0.5}, {1, 0.5}}, {}, {{7, 0.5}}, {}, OzmCluster::eAdditive},
        // Normalised per source point first: point 0 half each, point 1
        // wholly the first cluster's.
        {"normalize",
         OzmCluster::eNormalize,
         {{0, 0.5}, {1, 0.5}},
         {{0, 0.5}},
         {{7, 0.5 * 0.25 + 1.0 * 0.75}},
         {{7, 0.5 * 0.25}},
         OzmCluster::eTotalOne},
        {"negative weight", OzmCluster::eAdditive, {{0, -0.5}, {1, 0.5}}, {}, {{7, 0.5}}, {}, OzmCluster::eAdditive},
        // An index outside the source is dropped.
        {"stray index", OzmCluster::eAdditive, {{0, 1.0}, {5, 1.0}}, {}, {{7, 0.25}}, {}, OzmCluster::eAdditive},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmArray<OzmCluster*> clusters;
        clusters.Add(Cluster(c.mode, c.first, "a"));
        if (!c.second.empty()) clusters.Add(Cluster(c.mode, c.second, "b"));
        OzmWeightedMapping mapping = Mapping();
        OzmArray<OzmCluster*> rebuilt;
        mConverter.RebuildClusters(clusters, 2, mapping, rebuilt);
        ASSERT_EQ(rebuilt.GetCount(), clusters.GetCount());
        EXPECT_EQ(Weights(rebuilt.GetAt(0)), c.expectFirst);
        EXPECT_EQ(rebuilt.GetAt(0)->GetLink(), clusters.GetAt(0)->GetLink());
        EXPECT_EQ(rebuilt.GetAt(0)->GetLinkMode(), c.expectMode);
        if (!c.second.empty())
        {
            EXPECT_EQ(Weights(rebuilt.GetAt(1)), c.expectSecond);
        }
    }
}

TEST_F(DeformerTransferTest, TransferSkinReplacesTheDestinationsSkins)
{
    OzmMesh* source = Points(2);
    OzmMesh* destination = Points(8);
    OzmSkin* old = OzmSkin::Create(mManager, "old");
    destination->AddDeformer(old);
    OzmWeightedMapping mapping = Mapping();
    // Without a skin on the source the destination's skins still go.
    EXPECT_TRUE(mConverter.TransferSkin(source, destination, mapping));
    EXPECT_EQ(destination->GetDeformerCount(OzmDeformer::eSkin), 0);

    OzmSkin* skin = OzmSkin::Create(mManager, "skin");
    OzmCluster* cluster = Cluster(OzmCluster::eAdditive, {{0, 0.5}, {1, 0.5}});
    skin->AddCluster(cluster);
    source->AddDeformer(skin);
    // A mapping of other counts is refused and nothing changes.
    OzmWeightedMapping wrong(3, 8);
    destination->AddDeformer(OzmSkin::Create(mManager, "kept"));
    EXPECT_FALSE(mConverter.TransferSkin(source, destination, wrong));
    EXPECT_STREQ(destination->GetDeformer(0, OzmDeformer::eSkin)->GetName(), "kept");

    EXPECT_TRUE(mConverter.TransferSkin(source, destination, mapping));
    ASSERT_EQ(destination->GetDeformerCount(OzmDeformer::eSkin), 1);
    auto* copy = static_cast<OzmSkin*>(destination->GetDeformer(0, OzmDeformer::eSkin));
    EXPECT_NE(copy, skin);
    ASSERT_EQ(copy->GetClusterCount(), 1);
    EXPECT_NE(copy->GetCluster(0), cluster);
    EXPECT_EQ(Weights(copy->GetCluster(0)), (Pairs{{7, 0.5}}));
    // The source keeps its skin and cluster.
    EXPECT_EQ(skin->GetCluster(0), cluster);
    EXPECT_EQ(Weights(cluster), (Pairs{{0, 0.5}, {1, 0.5}}));
}

TEST_F(DeformerTransferTest, BlendShapesKeepTheirOrderAndFullWeights)
{
    OzmMesh* source = Points(2);
    OzmBlendShape* blend = OzmBlendShape::Create(mManager, "blend");
    const char* names[] = {"first", "second"};
    for (int c = 0; c < 2; ++c)
    {
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mManager, names[c]);
        blend->AddBlendShapeChannel(channel);
        for (int t = 0; t < (c ? 3 : 1); ++t)
        {
            OzmShape* target = OzmShape::Create(mManager, "");
            target->InitControlPoints(2);
            target->SetControlPointAt(OzmVector4(4.0 + t, 0, 0), 0);
            target->SetControlPointAt(OzmVector4(0, 8.0 + c, 0), 1);
            channel->AddTargetShape(target, 100.0 * (t + 1) / (c ? 3 : 1));
        }
    }
    source->AddDeformer(blend);

    OzmMesh* destination = Points(8);
    // An existing blend shape 0 with channel 0 receives its targets.
    OzmBlendShape* existing = OzmBlendShape::Create(mManager, "existing");
    existing->AddBlendShapeChannel(OzmBlendShapeChannel::Create(mManager, "kept"));
    destination->AddDeformer(existing);
    OzmWeightedMapping mapping = Mapping();
    EXPECT_FALSE(mConverter.TransferBlendShapes(source, destination, OzmWeightedMapping(2, 9)));
    EXPECT_EQ(existing->GetBlendShapeChannelCount(), 1);
    ASSERT_TRUE(mConverter.TransferBlendShapes(source, destination, mapping));

    ASSERT_EQ(destination->GetDeformerCount(OzmDeformer::eBlendShape), 1);
    ASSERT_EQ(existing->GetBlendShapeChannelCount(), 2);
    EXPECT_STREQ(existing->GetBlendShapeChannel(0)->GetName(), "kept");
    EXPECT_STREQ(existing->GetBlendShapeChannel(1)->GetName(), "second");
    EXPECT_EQ(destination->GetShapeCount(0, 0), 1);
    ASSERT_EQ(destination->GetShapeCount(0, 1), 3);
    const OzmArray<double>& full = existing->GetBlendShapeChannel(1)->GetTargetShapeFullWeights();
    EXPECT_DOUBLE_EQ(full.GetAt(0), 100.0 / 3);
    EXPECT_DOUBLE_EQ(full.GetAt(2), 100.0);
    for (int t = 0; t < 3; ++t)
    {
        OzmShape* shape = destination->GetShape(0, 1, t);
        ASSERT_EQ(shape->GetControlPointsCount(), 8);
        // Point 7 blends the target's two points; point 3 has no relation
        // and stays at the origin.
        EXPECT_EQ(shape->GetControlPointAt(7), OzmVector4(0.25 * (4.0 + t), 0.75 * 9.0, 0.0, 1.0));
        EXPECT_EQ(shape->GetControlPointAt(3), OzmVector4(0.0, 0.0, 0.0, 1.0));
    }
}

}  // namespace

// Triangulation composes the skin from the evaluator's basis instead of the
// full mapping; its clusters must be the mapping path's, bit for bit, also
// where a closed direction repeats a control point in a neighbourhood, a
// cluster names a point twice or outside the source, and under eNormalize.
// Tidy clusters (each listing its points in order) take the per-span plan,
// rigid ones (every weight 1) its sums without products, long enough grids
// hand relations over in several runs, and an infinite weight sends its
// neighbourhoods back to the point-by-point walk.
TEST_F(DeformerTransferTest, SkinThroughTheEvaluatorEqualsTheMappingPath)
{
    struct Case
    {
        const char* name;
        bool nurbs;
        int uCount, vCount;
        bool uClosed;
        OzmCluster::ELinkMode mode;
        enum
        {
            eHostile,
            eTidy,
            eRigid,
            eInfinite
        } clusters = eHostile;
        unsigned steps = 3;
        bool cardinal = false;  // a patch's U basis, with negative weights
    };
    const Case cases[] = {
        {"open rational", true, 5, 4, false, OzmCluster::eTotalOne},
        {"closed, point repeated", true, 3, 4, true, OzmCluster::eNormalize},
        {"bezier patch", false, 4, 4, false, OzmCluster::eAdditive},
        {"closed b-spline patch", false, 3, 5, true, OzmCluster::eNormalize},
        {"tidy clusters, long runs", true, 5, 4, false, OzmCluster::eTotalOne, Case::eTidy, 40},
        {"tidy clusters, closed", true, 3, 4, true, OzmCluster::eNormalize, Case::eTidy},
        {"tidy clusters, bezier patch", false, 4, 4, false, OzmCluster::eNormalize, Case::eTidy},
        {"tidy clusters, cardinal patch", false, 5, 4, false, OzmCluster::eAdditive, Case::eTidy, 3, true},
        {"rigid clusters", true, 6, 5, false, OzmCluster::eTotalOne, Case::eRigid, 5},
        {"rigid clusters, cardinal patch", false, 6, 4, false, OzmCluster::eTotalOne, Case::eRigid, 3, true},
        {"infinite weight", true, 5, 4, false, OzmCluster::eAdditive, Case::eInfinite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int total = c.uCount * c.vCount;
        std::vector<OzmVector4> control;
        std::vector<double> weights;
        for (int i = 0; i < total; ++i)
        {
            control.emplace_back(i % c.uCount, i / c.uCount, 0.1 * ((i * 7) % 5), 1.0);
            weights.push_back(0.5 + 0.25 * (i % 3));
        }
        // Uniform knots, as many as either kind of direction needs.
        std::vector<double> knots(32);
        for (size_t k = 0; k < knots.size(); ++k) knots[k] = double(k);
        OzmSurfaceEvaluator* evaluator = nullptr;
        if (c.nurbs)
        {
            OzmNurbsSurfaceEvaluator* nurbs = OzmSurfaceEvaluator::CreateNurbsEvaluator(4, 4);
            nurbs->SetUKnotVector(knots.data(), int(knots.size()));
            nurbs->SetVKnotVector(knots.data(), int(knots.size()));
            nurbs->SetArray(OzmNurbsSurfaceEvaluator::eWeights, weights.data());
            evaluator = nurbs;
        }
        else
        {
            const int uKind = c.cardinal ? OzmPatch::eCardinal : c.uClosed ? OzmPatch::eBSpline : OzmPatch::eBezier;
            evaluator = OzmSurfaceEvaluator::CreatePatchEvaluator(uKind, OzmPatch::eBezier);
        }
        evaluator->SetUClosed(c.uClosed ? 1 : 0);
        evaluator->SetUSteps(c.steps);
        evaluator->SetVSteps(c.steps > 3 ? c.steps : 2);
        evaluator->SetControlPoints(control.data(), c.uCount, c.vCount);
        const int grid = int(evaluator->GetUPointCount() * evaluator->GetVPointCount());
        ASSERT_GT(grid, 0);
        std::vector<OzmVector4> points(static_cast<size_t>(grid));
        std::vector<OzmVector4> normals = points;
        evaluator->SetPointArray(points.data());
        evaluator->SetNormalArray(normals.data());
        OzmWeightedMapping mapping(total, grid);
        ASSERT_TRUE(evaluator->Evaluate(&mapping));

        OzmMesh* source = Points(total);
        OzmSkin* skin = OzmSkin::Create(mManager, "skin");
        if (c.clusters == Case::eHostile)
        {
            // Overlapping clusters, a negative weight, a point named twice
            // and one outside the source.
            skin->AddCluster(Cluster(c.mode, {{0, 0.5}, {1, -0.25}, {2, 1.0}, {0, 0.125}, {total + 3, 1.0}}, "a"));
            skin->AddCluster(Cluster(c.mode, {{2, 0.75}, {total - 1, 1.0}, {1, 0.5}}, "b"));
            skin->AddCluster(Cluster(c.mode, {}, "empty"));
        }
        else if (c.clusters == Case::eRigid)
        {
            // Each point in one cluster with weight 1, in blocks of 2 x 2
            // points: a neighbourhood meets a cluster in several points.
            std::vector<Pairs> blocks(size_t((c.uCount + 1) / 2 * ((c.vCount + 1) / 2)));
            for (int i = 0; i < total; ++i)
                blocks[size_t((i / c.uCount) / 2 * ((c.uCount + 1) / 2) + (i % c.uCount) / 2)].emplace_back(i, 1.0);
            for (const Pairs& block : blocks) skin->AddCluster(Cluster(c.mode, block, "block"));
        }
        else
        {
            // Overlapping halves in point order, uneven weights.
            Pairs low, high;
            for (int i = 0; i <= total / 2; ++i) low.emplace_back(i, 0.3 + 0.2 * (i % 3));
            for (int i = total / 3; i < total; ++i) high.emplace_back(i, i % 2 ? 1.0 : -0.7);
            // On a point of the last row, whose weight is 0 at the first
            // grid row.
            if (c.clusters == Case::eInfinite) high[high.size() - 2].second = std::numeric_limits<double>::infinity();
            skin->AddCluster(Cluster(c.mode, low, "low"));
            skin->AddCluster(Cluster(c.mode, high, "high"));
        }
        source->AddDeformer(skin);
        OzmMesh* byMapping = Points(grid);
        OzmMesh* byEvaluator = Points(grid);
        ASSERT_TRUE(mConverter.TransferSkin(source, byMapping, mapping));
        ASSERT_TRUE(mConverter.TransferSkinEvaluated(source, byEvaluator, *evaluator));
        auto* expected = static_cast<OzmSkin*>(byMapping->GetDeformer(0, OzmDeformer::eSkin));
        auto* actual = static_cast<OzmSkin*>(byEvaluator->GetDeformer(0, OzmDeformer::eSkin));
        ASSERT_TRUE(expected && actual);
        ASSERT_EQ(actual->GetClusterCount(), expected->GetClusterCount());
        for (int k = 0; k < expected->GetClusterCount(); ++k)
        {
            EXPECT_EQ(Weights(actual->GetCluster(k)), Weights(expected->GetCluster(k))) << "cluster " << k;
            EXPECT_EQ(actual->GetCluster(k)->GetLinkMode(), expected->GetCluster(k)->GetLinkMode());
            EXPECT_EQ(actual->GetCluster(k)->GetLink(), expected->GetCluster(k)->GetLink());
        }
        EXPECT_FALSE(Weights(actual->GetCluster(0)).empty());
        // A destination of another point count is refused.
        EXPECT_FALSE(mConverter.TransferSkinEvaluated(source, Points(grid + 1), *evaluator));
        delete evaluator;
    }
}
