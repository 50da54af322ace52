/*
 * Pins down who owns the data of a weighted map and how it links two geometries. A mapping passed
 * in is copied, a clone gets a further copy, and connecting a source and a destination geometry
 * makes the map reachable from both. One manager creates the map and geometries and is destroyed
 * last.
 */
#include <gtest/gtest.h>

#include "geometry/geometry.h"
#include "geometry/geometry_weighted_map.h"
#include "objects/manager.h"
#include "scenegraph/weighted_mapping.h"

namespace {
TEST(GeometryWeightedMap, KeepsItsOwnCopyOfTheValues)
{
    OzmManager* manager = OzmManager::Create();
    OzmGeometryWeightedMap* map = OzmGeometryWeightedMap::Create(manager, "map");
    EXPECT_EQ(map->GetValues(), nullptr);
    EXPECT_EQ(map->GetSourceGeometry(), nullptr);
    EXPECT_EQ(map->GetDestinationGeometry(), nullptr);

    OzmWeightedMapping values(2, 3);
    values.Add(1, 2, 0.5);
    map->SetValues(&values);
    // Source 0 gains a relation in the local mapping only, so the stored copy must still report
    // none for it.
    values.Add(0, 0, 1.0);
    ASSERT_NE(map->GetValues(), nullptr);
    EXPECT_NE(map->GetValues(), &values);
    EXPECT_EQ(map->GetValues()->GetElementCount(OzmWeightedMapping::eDestination), 3);
    EXPECT_EQ(map->GetValues()->GetRelationCount(OzmWeightedMapping::eSource, 0), 0);
    EXPECT_EQ(map->GetValues()->GetRelation(OzmWeightedMapping::eDestination, 2, 0)->mWeight, 0.5);
    // The argument is the map's own stored mapping: releasing the old values before copying would
    // lose the relation from source 1.
    map->SetValues(map->GetValues());
    EXPECT_EQ(map->GetValues()->GetRelationCount(OzmWeightedMapping::eSource, 1), 1);

    // A clone holds an equal, separate mapping.
    auto* clone = static_cast<OzmGeometryWeightedMap*>(map->Clone());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetValues(), nullptr);
    EXPECT_NE(clone->GetValues(), map->GetValues());
    EXPECT_EQ(clone->GetValues()->GetRelationCount(OzmWeightedMapping::eSource, 1), 1);

    OzmGeometry* low = OzmGeometry::Create(manager, "low");
    OzmGeometry* high = OzmGeometry::Create(manager, "high");
    map->ConnectSrcObject(low);
    map->ConnectDstObject(high);
    EXPECT_EQ(map->GetSourceGeometry(), low);
    EXPECT_EQ(map->GetDestinationGeometry(), high);
    // The geometries see the map from their side.
    EXPECT_EQ(high->GetSourceGeometryWeightedMap(), map);
    // The map leads out of low, so low lists it among its destination maps and has no source map;
    // only index 0 is valid there.
    EXPECT_EQ(low->GetSourceGeometryWeightedMap(), nullptr);
    EXPECT_EQ(low->GetDestinationGeometryWeightedMapCount(), 1);
    EXPECT_EQ(low->GetDestinationGeometryWeightedMap(0), map);
    EXPECT_EQ(low->GetDestinationGeometryWeightedMap(1), nullptr);
    EXPECT_EQ(low->GetDestinationGeometryWeightedMap(-1), nullptr);

    map->SetValues(nullptr);
    EXPECT_EQ(map->GetValues(), nullptr);
    manager->Destroy();
}
}  // namespace
