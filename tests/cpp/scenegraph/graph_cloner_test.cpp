/*
 * Clones groups of connected objects and checks that the copies are wired to one another as the
 * originals are. An OzmCloneMap leads from an original to a record that holds its connection
 * policies and, after cloning, its clone. OzmCloneWithDependents fills such a map from one
 * starting object, while some OzmGraphCloner tests fill it by hand and call CloneAll. The
 * fixture's skinned scene supplies the hard cases: parts made by their geometry, textures named in
 * layer elements, and material lists. Several checks rest on the order in which the objects were
 * created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "scene_fixture.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/graph_cloner.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// A scene whose node drives a skinned geometry: two layers with a diffuse
// texture element each, a material with both textures, and a skin whose
// two clusters are linked to two bones. Deformation parts are made right
// after their geometry, as a reader makes them.
struct SkinnedScene : SceneFixture
{
    // The scene is built in the constructor, so mManager has to be ready once the base class is
    // constructed. The order of the Create calls matters: unique ids rise with it, and the clone
    // map follows those ids.
    SkinnedScene()
    {
        mScene = OzmScene::Create(mManager, "scene");
        mNode = OzmNode::Create(mScene, "body");
        mScene->GetRootNode()->AddChild(mNode);
        mGeometry = OzmGeometry::Create(mScene, "body shape");
        mSkin = OzmSkin::Create(mScene, "skin");
        for (const char* name : {"c0", "c1"}) mClusters.push_back(OzmCluster::Create(mScene, name));
        mNode->SetNodeAttribute(mGeometry);
        mGeometry->AddDeformer(mSkin);
        for (OzmCluster* cluster : mClusters)
        {
            cluster->AddControlPointIndex(0, 1.0);
            mSkin->AddCluster(cluster);
        }
        for (const char* name : {"bone0", "bone1"})
        {
            OzmNode* bone = OzmNode::Create(mScene, name);
            mNode->AddChild(bone);
            mBones.push_back(bone);
        }
        mClusters[0]->SetLink(mBones[0]);
        mClusters[1]->SetLink(mBones[1]);
        // bone0 is both the link of the first cluster and the associate model of the second, so a
        // clone that mixed up the two references would be caught.
        mClusters[1]->SetAssociateModel(mBones[0]);

        mMaterial = OzmSurfaceMaterial::Create(mScene, "material");
        mNode->ConnectSrcObject(mMaterial);
        for (const char* name : {"texture0", "texture1"})
        {
            OzmTexture* texture = OzmTexture::Create(mScene, name);
            mMaterial->ConnectSrcObject(texture);
            mTextures.push_back(texture);
        }
        mGeometry->InitControlPoints(3);
        for (int layer = 0; layer < 2; ++layer)
        {
            mGeometry->CreateLayer();
            mGeometry->AddTexture(mTextures[size_t(layer)], layer, OzmLayerElement::eTextureDiffuse);
        }
    }

    // The root property, then every descendant.
    static std::vector<OzmProperty> Properties(const OzmObject* object)
    {
        // The root property goes in first so that index 0 is the root for any object;
        // SceneCloneMatchesTheOriginal relies on this when it skips the name there.
        std::vector<OzmProperty> all{object->RootProperty};
        for (OzmProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) all.push_back(p);
        return all;
    }

    // Null covers two cases: the original is not in the map, or its record has no clone.
    static OzmObject* CloneIn(const OzmCloneMap& map, const OzmObject* original)
    {
        const OzmCloneRecord* record = map.Find(original);
        return record ? record->mClone : nullptr;
    }

    OzmScene* mScene;
    OzmNode* mNode;
    OzmGeometry* mGeometry;
    OzmSkin* mSkin;
    std::vector<OzmCluster*> mClusters;
    std::vector<OzmNode*> mBones;
    OzmSurfaceMaterial* mMaterial;
    std::vector<OzmTexture*> mTextures;
};

TEST_F(SkinnedScene, CloneWithDependentsCarriesTheSkinnedGeometry)
{
    OzmCloneMap map;
    OzmObject* result = OzmCloneWithDependents(mNode, &map, nullptr);
    ASSERT_NE(result, mNode);
    ASSERT_TRUE(result->Is(OzmNode::ClassId));
    auto* node = static_cast<OzmNode*>(result);
    EXPECT_STREQ(node->GetName(), "body");

    // The node's clone carries the geometry's clone.
    OzmObject* geometryClone = CloneIn(map, mGeometry);
    ASSERT_NE(geometryClone, nullptr);
    EXPECT_EQ(node->GetNodeAttribute(), geometryClone);
    auto* geometry = static_cast<OzmGeometry*>(geometryClone);

    // The skin and clusters came with the geometry and were recorded; each
    // cluster's clone is linked to its bone's clone alone.
    ASSERT_EQ(geometry->GetDeformerCount(), 1);
    auto* skin = static_cast<OzmSkin*>(geometry->GetDeformer(0));
    EXPECT_NE(skin, mSkin);
    EXPECT_EQ(CloneIn(map, mSkin), skin);
    ASSERT_EQ(skin->GetClusterCount(), 2);
    for (size_t i = 0; i < 2; ++i)
    {
        OzmCluster* cluster = skin->GetCluster(int(i));
        EXPECT_NE(cluster, mClusters[i]);
        EXPECT_EQ(CloneIn(map, mClusters[i]), cluster);
        OzmObject* bone = CloneIn(map, mBones[i]);
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(cluster->GetLink(), bone);
        // GetLink says nothing of further sources, so a leftover connection to the original bone
        // is ruled out separately.
        EXPECT_FALSE(cluster->IsConnectedSrcObject(mBones[i]));
        EXPECT_EQ(mClusters[i]->GetLink(), mBones[i]);
    }
    // The second cluster keeps its references apart: its link is bone1's clone and its associate
    // model is bone0's.
    EXPECT_EQ(skin->GetCluster(1)->GetAssociateModel(), CloneIn(map, mBones[0]));
    EXPECT_EQ(node->GetChildCount(), 2);
    EXPECT_EQ(node->GetChild(0), CloneIn(map, mBones[0]));

    // Both texture elements point at the textures' clones.
    for (int layer = 0; layer < 2; ++layer)
    {
        // A layer element names its texture in its direct array, so connecting the clones is not
        // enough: the pointer in the array has to be exchanged as well.
        OzmLayerElementTexture* element = geometry->GetLayer(layer)->GetTextures(OzmLayerElement::eTextureDiffuse);
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(element->GetDirectArray().GetCount(), 1);
        OzmTexture* texture = element->GetDirectArray().GetAt(0);
        EXPECT_NE(texture, mTextures[size_t(layer)]);
        EXPECT_EQ(texture, CloneIn(map, mTextures[size_t(layer)]));
    }
    // The originals keep theirs.
    EXPECT_EQ(mGeometry->GetLayer(1)->GetTextures(OzmLayerElement::eTextureDiffuse)->GetDirectArray().GetAt(0),
              mTextures[1]);

    // Nothing that was cloned joined the scene or its root.
    for (OzmCloneMap::Entry* entry = map.GetFirst(); entry; entry = OzmCloneMap::GetNext(entry))
    {
        OzmObject* clone = OzmCloneMap::GetRecord(entry).mClone;
        ASSERT_NE(clone, nullptr);
        EXPECT_FALSE(mScene->IsConnectedSrcObject(clone)) << clone->GetName();
        EXPECT_FALSE(mScene->GetRootNode()->IsConnectedSrcObject(clone)) << clone->GetName();
    }
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
}

TEST_F(SkinnedScene, ClonesAreMadeInTheOriginalsCreationOrder)
{
    // Two runs on the same scene, each with an empty map, must list the same names in the same
    // order, so the result cannot hang on memory addresses.
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& names : runs)
    {
        OzmCloneMap map;
        OzmCloneWithDependents(mNode, &map, nullptr);
        int64_t lastOriginal = -1;
        int64_t lastClone = -1;
        for (OzmCloneMap::Entry* entry = map.GetFirst(); entry; entry = OzmCloneMap::GetNext(entry))
        {
            const OzmObject* original = OzmCloneMap::GetKey(entry);
            const OzmObject* clone = OzmCloneMap::GetRecord(entry).mClone;
            EXPECT_GT(original->GetUniqueID(), lastOriginal);
            lastOriginal = original->GetUniqueID();
            // The name is recorded before the skip below, so skins and clusters still count
            // towards the ten.
            names.push_back(clone->GetName());
            // Deformation parts are made by their geometry, out of turn.
            if (original->Is(OzmSkin::ClassId) || original->Is(OzmCluster::ClassId)) continue;
            // The ids of skipped parts are not stored in lastClone, so this compares the remaining
            // clones among themselves.
            EXPECT_GT(clone->GetUniqueID(), lastClone) << clone->GetName();
            lastClone = clone->GetUniqueID();
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    // The ten are the body, its geometry, the skin, two clusters, two bones, the material and two
    // textures. The scene and its root node are not among them.
    EXPECT_EQ(runs[0].size(), 10u);
}

// A material list that was read holds the node's materials; its clone
// starts as a copy naming the originals. Either way of cloning leaves the
// node's clone with the clones of the original's sources, in order, each
// once, and the original as it was.
TEST_F(SkinnedScene, ReadMaterialListClonesToTheClonesMaterials)
{
    // The second material is connected after the first, which fixes the order that the list and
    // the sources must show: "material", then "second".
    OzmSurfaceMaterial* second = OzmSurfaceMaterial::Create(mScene, "second");
    mNode->ConnectSrcObject(second);
    ASSERT_NE(mGeometry->GetLayer(0)->CreateLayerElementOfType(OzmLayerElement::eMaterial), nullptr);
    OzmLayerElementMaterial* element = mGeometry->GetLayer(0)->GetMaterials();
    ASSERT_NE(element, nullptr);
    // The test adds no material to the element itself, so the two entries come from the node's
    // connections.
    ASSERT_EQ(element->GetDirectArray().GetCount(), 2);
    const auto sources = [](const OzmObject* object) {
        std::vector<const OzmObject*> all;
        for (int i = 0; i < object->GetSrcObjectCount(); ++i) all.push_back(object->GetSrcObject(i));
        return all;
    };
    // These pointers serve twice: to match the clone's sources by name and position, and to show
    // after each cloning that mNode still has the same ones.
    const std::vector<const OzmObject*> before = sources(mNode);

    // ASSERT macros return from the enclosing function, which must return void. Inside this lambda
    // a failure ends one check and the test goes on.
    const auto check = [&](const OzmObject* clone, const char* how) {
        ASSERT_NE(clone, nullptr) << how;
        const std::vector<const OzmObject*> after = sources(clone);
        // A material connected twice, once through the copied list and once as a source, would
        // make this count too large.
        ASSERT_EQ(after.size(), before.size()) << how;
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_STREQ(after[i]->GetName(), before[i]->GetName()) << how << " " << i;
            EXPECT_NE(after[i], before[i]) << how << " " << before[i]->GetName();
        }
        const auto* geometry = static_cast<const OzmGeometry*>(static_cast<const OzmNode*>(clone)->GetNodeAttribute());
        ASSERT_NE(geometry, nullptr) << how;
        const OzmLayerElementMaterial* materials = geometry->GetLayer(0)->GetMaterials();
        ASSERT_NE(materials, nullptr) << how;
        ASSERT_EQ(materials->GetDirectArray().GetCount(), 2) << how;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_STREQ(materials->GetDirectArray().GetAt(i)->GetName(), i == 0 ? "material" : "second") << how;
            // A matching name is not enough: the material in the list has to be one of the clone's
            // own sources.
            EXPECT_TRUE(clone->IsConnectedSrcObject(materials->GetDirectArray().GetAt(i))) << how;
        }
        EXPECT_EQ(sources(mNode), before) << how;
    };

    OzmObject* scene = mScene->Clone(OzmObject::eDeepClone, nullptr, nullptr);
    ASSERT_NE(scene, nullptr);
    check(static_cast<OzmScene*>(scene)->GetRootNode()->GetChild(0), "scene clone");
    OzmCloneMap map;
    check(OzmCloneWithDependents(mNode, &map, nullptr), "clone with dependents");
}

TEST_F(SceneFixture, CloneMapFollowsCreationNotInsertion)
{
    // Freed blocks are handed out again newest first, so later objects tend
    // to sit at lower addresses than earlier ones.
    std::vector<OzmObject*> fillers;
    for (int i = 0; i < 64; ++i) fillers.push_back(OzmNode::Create(mManager, "filler"));
    for (OzmObject* filler : fillers) filler->Destroy();
    std::vector<OzmObject*> objects;
    for (int i = 0; i < 64; ++i) objects.push_back(OzmNode::Create(mManager, std::to_string(i).c_str()));
    OzmCloneMap map;
    // 37 and 64 share no factor, so the step visits each index once, in the order 0, 37, 10, 47
    // and so on. Insertion order thus differs from creation order.
    for (size_t i = 0; i < objects.size(); ++i) map.Add(objects[(i * 37) % objects.size()], OzmCloneRecord());
    // Null is a valid key and, though added last, must come first in the walk below.
    EXPECT_TRUE(map.Add(nullptr, OzmCloneRecord(1)));
    // A second Add for the same object is refused and keeps the first record, so the source policy
    // stays 0 rather than becoming 2.
    EXPECT_FALSE(map.Add(objects[3], OzmCloneRecord(2)));
    EXPECT_EQ(map.Find(objects[3])->mSourcePolicy, 0);
    EXPECT_EQ(map.Find(nullptr)->mSourcePolicy, 1);

    OzmCloneMap::Entry* entry = map.GetFirst();
    EXPECT_EQ(OzmCloneMap::GetKey(entry), nullptr);
    for (OzmObject* object : objects)
    {
        entry = OzmCloneMap::GetNext(entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(OzmCloneMap::GetKey(entry), object);
    }
    EXPECT_EQ(OzmCloneMap::GetNext(entry), nullptr);
    EXPECT_TRUE(map.Remove(objects[0]));
    EXPECT_FALSE(map.Remove(objects[0]));
    // 64 objects and the null key make 65 entries, and the one successful Remove leaves 64.
    EXPECT_EQ(map.GetCount(), 64);
}

// A source-property link between two cloned objects joins the clones'
// properties; one to an object outside the map is kept only under bit 1.
TEST_F(SceneFixture, SourcePropertyLinksFollowTheOwnersClone)
{
    OzmNode* driven = OzmNode::Create(mManager, "driven");
    OzmNode* driver = OzmNode::Create(mManager, "driver");
    OzmNode* outside = OzmNode::Create(mManager, "outside");
    driven->AddChild(driver);
    OzmProperty target = OzmProperty::Create(driven, OzmDoubleDT, "Driven");
    OzmProperty source = OzmProperty::Create(driver, OzmDoubleDT, "Driver");
    OzmProperty far = OzmProperty::Create(outside, OzmDoubleDT, "Far");
    OzmProperty second = OzmProperty::Create(driven, OzmDoubleDT, "Second");
    ASSERT_TRUE(target.ConnectSrcProperty(source));
    ASSERT_TRUE(second.ConnectSrcProperty(far));

    OzmCloneMap map;
    // Source policy 3 has bit 1 set, which keeps the link from Second to Far although outside has
    // no map entry. The link to Driver moves to the driver's clone instead.
    map.Add(driven, OzmCloneRecord(3, 0));
    map.Add(driver, OzmCloneRecord(2, 0));
    OzmGraphCloner cloner;
    ASSERT_TRUE(cloner.CloneAll(map, nullptr));
    OzmObject* drivenClone = map.Find(driven)->mClone;
    OzmObject* driverClone = map.Find(driver)->mClone;
    OzmProperty clonedTarget = drivenClone->FindProperty("Driven");
    ASSERT_EQ(clonedTarget.GetSrcPropertyCount(), 1);
    EXPECT_EQ(clonedTarget.GetSrcProperty(0), driverClone->FindProperty("Driver"));
    // The clone must not have joined the original driver: its property still feeds one target, the
    // original one.
    EXPECT_EQ(source.GetDstPropertyCount(), 1);
    EXPECT_EQ(drivenClone->FindProperty("Second").GetSrcProperty(0), far);
    EXPECT_EQ(static_cast<OzmNode*>(drivenClone)->GetChild(0), driverClone);
}

TEST_F(SkinnedScene, BothPoliciesZeroRebuildNothing)
{
    OzmCloneMap map;
    // CloneAll still makes the clone; the zero policies concern its connections. It does not even
    // join the scene, since its destination count is 0 as well.
    map.Add(mNode, OzmCloneRecord(0, 0));
    OzmGraphCloner cloner;
    ASSERT_TRUE(cloner.CloneAll(map, nullptr));
    OzmObject* clone = map.Find(mNode)->mClone;
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSrcObjectCount(), 0);
    EXPECT_EQ(clone->GetDstObjectCount(), 0);
    // True means that nothing failed, not that something was rebuilt: mConnectionsRebuilt stays
    // false.
    EXPECT_TRUE(cloner.RebuildConnections(map.GetFirst(), map));
    EXPECT_FALSE(map.Find(mNode)->mConnectionsRebuilt);
}

TEST_F(SkinnedScene, DeformationParts)
{
    OzmGraphCloner cloner;
    OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "bs");
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mManager, "ch");
    OzmShape* target = OzmShape::Create(mManager, "target");
    blendShape->AddBlendShapeChannel(channel);
    channel->AddTargetShape(target);
    OzmSkin* loose = OzmSkin::Create(mManager, "loose");
    OzmCluster* looseCluster = OzmCluster::Create(mManager, "loose cluster");

    EXPECT_TRUE(cloner.IsDeformationPart(mSkin));
    EXPECT_TRUE(cloner.IsDeformationPart(mClusters[0]));
    // A skin counts once it sits on a geometry. A cluster counts as soon as it sits in a skin,
    // even in the loose one that is itself no part.
    EXPECT_FALSE(cloner.IsDeformationPart(loose));
    EXPECT_FALSE(cloner.IsDeformationPart(looseCluster));
    loose->AddCluster(looseCluster);
    EXPECT_TRUE(cloner.IsDeformationPart(looseCluster));
    // Blend shape parts are held to more: channel and target already sit inside blendShape, yet
    // they do not count until it is attached to a geometry. Adding it to mGeometry turns the
    // answer for all three.
    EXPECT_FALSE(cloner.IsDeformationPart(channel));
    EXPECT_FALSE(cloner.IsDeformationPart(target));
    mGeometry->AddDeformer(blendShape);
    EXPECT_TRUE(cloner.IsDeformationPart(blendShape));
    EXPECT_TRUE(cloner.IsDeformationPart(channel));
    EXPECT_TRUE(cloner.IsDeformationPart(target));
    EXPECT_FALSE(cloner.IsDeformationPart(mGeometry));
    EXPECT_FALSE(cloner.IsDeformationPart(mNode));
    EXPECT_FALSE(cloner.IsDeformationPart(nullptr));
}

TEST_F(SkinnedScene, CheckDocumentStaysTrueOnceTrue)
{
    OzmScene* other = OzmScene::Create(mManager, "other");
    OzmGraphCloner cloner;
    // With no object to compare, the answer is true but nothing is remembered, so the next call
    // can still answer false.
    EXPECT_TRUE(cloner.CheckDocument(nullptr, other));
    EXPECT_FALSE(cloner.IsSameDocument());
    EXPECT_FALSE(cloner.CheckDocument(mNode, other));
    // This match is remembered, which is why the next call answers true although mNode does not
    // belong to other. Swapping these calls would change the answers.
    EXPECT_TRUE(cloner.CheckDocument(mNode, mScene));
    EXPECT_TRUE(cloner.CheckDocument(mNode, other));
    // A container that is no document: a document they share.
    OzmGraphCloner byObject;
    EXPECT_TRUE(byObject.CheckDocument(mNode, mGeometry));
    EXPECT_EQ(OzmCountDocuments(mNode), 1);
}

// The clone's members match the original's, in order, property by
// property and connection by connection; its own global settings and
// evaluator come first.
TEST_F(SkinnedScene, SceneCloneMatchesTheOriginal)
{
    OzmObject* made = mScene->Clone(OzmObject::eDeepClone, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->Is(OzmScene::ClassId));
    auto* clone = static_cast<OzmScene*>(made);
    ASSERT_NE(clone->GetRootNode(), nullptr);
    EXPECT_NE(clone->GetRootNode(), mScene->GetRootNode());
    EXPECT_EQ(clone->GetRootNode()->GetChildCount(), 1);

    std::vector<OzmObject*> originals;
    // The original's settings are left out wherever they stand, and the clone's list starts at 2
    // because its settings and evaluator take places 0 and 1. After that, equal indices mean
    // matching objects.
    for (int i = 0; i < mScene->GetSrcObjectCount(); ++i)
        if (mScene->GetSrcObject(i) != static_cast<OzmObject*>(mScene->GetGlobalSettings()))
            originals.push_back(mScene->GetSrcObject(i));
    std::vector<OzmObject*> clones;
    for (int i = 2; i < clone->GetSrcObjectCount(); ++i) clones.push_back(clone->GetSrcObject(i));
    EXPECT_EQ(clone->GetSrcObject(0), static_cast<OzmObject*>(clone->GetGlobalSettings()));
    EXPECT_EQ(static_cast<const void*>(clone->GetSrcObject(1)),
              static_cast<const void*>(clone->GetAnimationEvaluator()));
    // clones[i] is read for each original below, so a shorter list must stop the test here.
    ASSERT_EQ(clones.size(), originals.size());

    // An object as its position among the members ("scene" for the scene).
    const auto place = [](const std::vector<OzmObject*>& members, const OzmObject* scene, const OzmObject* object) {
        // Positions make the two scenes comparable: a link to the fourth member gives 3 on both
        // sides. A clone still tied to an original object would give "outside:" and that object's
        // name, which matches no position.
        if (object == scene) return std::string("scene");
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i] == object) return std::to_string(i);
        return std::string("outside:") + object->GetName();
    };
    const auto links = [&](const std::vector<OzmObject*>& members, const OzmObject* scene, const OzmProperty& p,
                           bool sources) {
        // Links are joined in connection order, so the same links in another order fail.
        std::string text;
        const int count = sources ? p.GetSrcObjectCount() : p.GetDstObjectCount();
        for (int i = 0; i < count; ++i)
            text += place(members, scene, sources ? p.GetSrcObject(i) : p.GetDstObject(i)) + " ";
        return text;
    };
    for (size_t i = 0; i < originals.size(); ++i)
    {
        const OzmObject* a = originals[i];
        const OzmObject* b = clones[i];
        ASSERT_EQ(a->GetClassId(), b->GetClassId()) << i;
        EXPECT_STREQ(a->GetName(), b->GetName());
        EXPECT_TRUE(*a == *b) << a->GetName();
        const std::vector<OzmProperty> mine = Properties(a);
        const std::vector<OzmProperty> theirs = Properties(b);
        ASSERT_EQ(mine.size(), theirs.size()) << a->GetName();
        for (size_t k = 0; k < mine.size(); ++k)
        {
            const OzmProperty& p = mine[k];
            const OzmProperty& q = theirs[k];
            // Index 0 is the root property; its name is not compared, but its links are, below.
            if (k > 0)
            {
                EXPECT_EQ(p.GetHierarchicalName(), q.GetHierarchicalName());
            }
            for (bool sources : {true, false})
                EXPECT_EQ(links(originals, mScene, p, sources), links(clones, clone, q, sources))
                    << a->GetName() << " " << p.GetHierarchicalName().Buffer();
        }
    }
    // The original lost and gained nothing.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    EXPECT_EQ(mClusters[0]->GetLink(), mBones[0]);
}
}  // namespace
