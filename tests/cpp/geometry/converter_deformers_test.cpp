#include <utility>
#include <vector>

#include "converter_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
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
