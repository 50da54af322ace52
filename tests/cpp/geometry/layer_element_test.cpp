/*
 * Checks how layer elements are created, owned, copied, compared and released. A container
 * registers an element when it becomes its owner, and Destroy either drops one use or frees the
 * element. Assignment and equality look at the arrays the reference mode uses, so many checks fill
 * both arrays and then switch the mode. Elements left registered go away with the fixture's
 * manager, while those made with new or taken out of the registry have to be released by the test.
 * The material tests add a node, whose connected materials the element's direct list reads and
 * reorders.
 */
#include <gtest/gtest.h>

#include <string>

#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "support/param_names.h"

using enum LockAccessStatus::ELockAccessStatus;

namespace {
struct LayerElementTest : ::testing::Test
{
    // The container's initialiser uses mManager, so mManager has to stay declared before
    // mContainer; members are initialised in declaration order, not in the order written here.
    LayerElementTest() : mManager(OzmManager::Create()), mContainer(OzmLayerContainer::Create(mManager, "mesh")) {}
    ~LayerElementTest() override { mManager->Destroy(); }
    // The destructor destroys the manager through a raw pointer, so a copied fixture would destroy
    // it twice.
    LayerElementTest(const LayerElementTest&) = delete;
    LayerElementTest& operator=(const LayerElementTest&) = delete;

    OzmManager* mManager;
    OzmLayerContainer* mContainer;
};

// ---- Kinds and defaults ------------------------------------------------------

struct KindCase
{
    const char* mName;
    // A plain function pointer lets one table row choose the element class at run time; the result
    // comes back as the base class.
    OzmLayerElement* (*mCreate)(OzmLayerContainer*);
    const char* mDataType;
    EOzmType mItemType;
    size_t mItemSize;
    OzmLayerElement::EReferenceMode mReferenceMode;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// KindCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.mName;
}

// Gives the Create functions of different classes one common signature, so that &Make<E> fits
// KindCase::mCreate whatever E's own Create returns.
template <class E>
OzmLayerElement* Make(OzmLayerContainer* owner)
{
    return E::Create(owner, "");
}

// clang-format off
const KindCase kKinds[] = {
    {"normal", &Make<OzmLayerElementNormal>, "LayerElementNormal", eOzmDouble4, 32, OzmLayerElement::eDirect},
    {"binormal", &Make<OzmLayerElementBinormal>, "LayerElementBinormal", eOzmDouble4, 32, OzmLayerElement::eDirect},
    {"tangent", &Make<OzmLayerElementTangent>, "LayerElementTangent", eOzmDouble4, 32, OzmLayerElement::eDirect},
    {"uv", &Make<OzmLayerElementUV>, "LayerElementUV", eOzmDouble2, 16, OzmLayerElement::eDirect},
    {"vertex color", &Make<OzmLayerElementVertexColor>, "LayerElementVertexColor", eOzmDouble4, 32, OzmLayerElement::eDirect},
    {"polygon group", &Make<OzmLayerElementPolygonGroup>, "LayerElementPolygonGroup", eOzmInt, 4, OzmLayerElement::eDirect},
    {"smoothing", &Make<OzmLayerElementSmoothing>, "LayerElementSmoothing", eOzmInt, 4, OzmLayerElement::eDirect},
    {"crease", &Make<OzmLayerElementCrease>, "LayerElementCrease", eOzmDouble, 8, OzmLayerElement::eDirect},
    {"hole", &Make<OzmLayerElementHole>, "LayerElementHole", eOzmBool, 1, OzmLayerElement::eDirect},
    {"visibility", &Make<OzmLayerElementVisibility>, "LayerElementVisibility", eOzmBool, 1, OzmLayerElement::eDirect},
    {"material", &Make<OzmLayerElementMaterial>, "LayerElementMaterial", eOzmReference, 8, OzmLayerElement::eDirect},
    {"texture", &Make<OzmLayerElementTexture>, "LayerElementTexture", eOzmReference, 8, OzmLayerElement::eIndexToDirect},
};
// clang-format on

class ElementKinds : public LayerElementTest, public ::testing::WithParamInterface<KindCase>
{};

// Runs once per row of kKinds with a fresh fixture, which is why the registry can be expected to
// hold exactly one element.
TEST_P(ElementKinds, CreateGivesTheKindsDefaults)
{
    const KindCase& c = GetParam();
    OzmLayerElement* element = c.mCreate(mContainer);
    // Has to be an ASSERT: the checks below dereference the pointer, and an EXPECT would carry on
    // with null.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetMappingMode(), OzmLayerElement::eNone);
    EXPECT_EQ(element->GetReferenceMode(), c.mReferenceMode);
    EXPECT_STREQ(element->GetName(), "");
    EXPECT_STREQ(element->GetDataType().GetName(), c.mDataType);
    EXPECT_EQ(element->GetOwner(), mContainer);
    EXPECT_EQ(element->GetUseCount(), 0);
    // Texture is the one row with eIndexToDirect, so the mode also picks out the kind with 12
    // bytes of its own. The other kinds report 0 because their arrays are still empty.
    EXPECT_EQ(element->MemorySize(), c.mReferenceMode == OzmLayerElement::eIndexToDirect ? 12u : 0u);
    ASSERT_EQ(mContainer->GetElementCount(), 1);
    EXPECT_EQ(mContainer->GetElement(0), element);
    // The container releases it with its layers.
    mContainer->ClearLayers();
    // From here on element dangles, so the registry is asked for its count and the pointer is not
    // touched.
    EXPECT_EQ(mContainer->GetElementCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ElementKinds, ::testing::ValuesIn(kKinds), OzmPrintedParamName());

// Needs no fixture because these are static lookups. The channel tables accept 0 to 16, which is
// 17 channels; an index past either end must answer null instead of reading outside the table.
TEST(LayerElementTables, SectionNamesAndChannels)
{
    EXPECT_STREQ(OzmLayerElement::sTextureNames(0), "LayerElementTexture");
    EXPECT_STREQ(OzmLayerElement::sTextureNames(2), "LayerElementEmissive_Textures");
    EXPECT_STREQ(OzmLayerElement::sTextureUVNames(16), "LayerElementVectorDisplacementUV");
    EXPECT_EQ(OzmLayerElement::sTextureNames(17), nullptr);
    EXPECT_EQ(OzmLayerElement::sTextureUVNames(17), nullptr);
    EXPECT_EQ(OzmLayerElement::sTextureNames(18), nullptr);
    EXPECT_EQ(OzmLayerElement::sTextureNames(-1), nullptr);
    EXPECT_STREQ(OzmLayerElement::sNonTextureNames(5), "LayerElementUV");
    EXPECT_STREQ(OzmLayerElement::sNonTextureNames(6), "LayerElementColor");
    EXPECT_STREQ(OzmLayerElement::sNonTextureNames(9), "LayerElementEdgeCrease");
    // The table of kinds without textures is shorter than the channel tables: 13 is already past
    // its end.
    EXPECT_EQ(OzmLayerElement::sNonTextureNames(13), nullptr);
    EXPECT_STREQ(OzmLayerElement::sTextureChannelNames(0), "DiffuseColor");
    EXPECT_STREQ(OzmLayerElement::sTextureChannelNames(8), "ShininessExponent");
    EXPECT_STREQ(OzmLayerElement::sTextureChannelNames(16), "VectorDisplacementColor");
    EXPECT_EQ(OzmLayerElement::sTextureChannelNames(17), nullptr);
    // This lookup returns a data type and not a pointer, so an index out of range is reported by
    // an invalid type.
    EXPECT_FALSE(OzmLayerElement::sTextureDataTypes(17).Valid());
    // The end index is inclusive: it names the last channel itself, so a loop over the channels
    // has to compare with <=.
    EXPECT_EQ(OzmLayerElement::eTextureDisplacementVector, OzmLayerElement::sTypeTextureEndIndex);
}

// Uses the fixture, unlike the table test above, because the data types become valid when a
// manager is created. The first and last channels, 0 and 16, stand for the range.
TEST_F(LayerElementTest, ChannelDataTypesAreTheMaterialTypes)
{
    // Registered with the first manager.
    EXPECT_STREQ(OzmLayerElement::sTextureDataTypes(0).GetName(), OzmMaterialDiffuseDT.GetName());
    EXPECT_TRUE(OzmLayerElement::sTextureDataTypes(16).Is(OzmMaterialVectorDisplacementDT));
}

// Destroy gives back one use while more than one is left, and frees the element otherwise. Here
// the count goes 0, 1, 2, then back to 1 with the element still readable.
TEST_F(LayerElementTest, UseCountKeepsAnElementAlive)
{
    OzmLayerElementTexture* texture = OzmLayerElementTexture::Create(mContainer, "t");
    texture->IncrementUseCount();
    texture->IncrementUseCount();
    texture->Destroy();
    EXPECT_EQ(texture->GetUseCount(), 1);
    // The registry lets go at the first Destroy, not at the last. From then on the container no
    // longer cleans up, so the second Destroy is what prevents a leak.
    EXPECT_EQ(mContainer->GetElementCount(), 0);
    texture->Destroy();  // freed: a leak or a double free shows under the sanitizers
}

// An element may start without an owner. SetOwner enters it in the new container and takes it out
// of the old one, so it is never in two registries and cannot be released twice.
TEST_F(LayerElementTest, OwnerChangeMovesTheElementBetweenRegistries)
{
    OzmLayerContainer* other = OzmLayerContainer::Create(mManager, "other");
    OzmLayerElementNormal* normals = OzmLayerElementNormal::Create(nullptr, "n");
    EXPECT_EQ(normals->GetOwner(), nullptr);
    normals->SetOwner(mContainer);
    normals->SetOwner(other);
    EXPECT_EQ(mContainer->GetElementCount(), 0);
    EXPECT_EQ(other->GetElementCount(), 1);
    // AddElement answers a null element with -1, so a caller that uses the result as an index has
    // to check it first.
    EXPECT_EQ(other->AddElement(nullptr), -1);
    other->Destroy();  // torn down: releases the element
}

// SetAlpha clamps to the range 0 to 1: 2.5 is stored as 1.0 and -1.0 as 0.0. The value inside the
// range, 0.25, is exact in binary, so comparing doubles with EXPECT_EQ works.
TEST_F(LayerElementTest, TextureElementBlendAndAlpha)
{
    OzmLayerElementTexture* texture = OzmLayerElementTexture::Create(mContainer, "t");
    EXPECT_EQ(texture->GetBlendMode(), OzmLayerElementTexture::eTranslucent);
    EXPECT_EQ(texture->GetAlpha(), 1.0);
    texture->SetAlpha(2.5);
    EXPECT_EQ(texture->GetAlpha(), 1.0);
    texture->SetAlpha(-1.0);
    EXPECT_EQ(texture->GetAlpha(), 0.0);
    texture->SetAlpha(0.25);
    EXPECT_EQ(texture->GetAlpha(), 0.25);
    texture->SetBlendMode(OzmLayerElementTexture::eOverlay);
    // Compared with the bare number, so that renumbering the blend modes shows up here even if the
    // names still agree.
    EXPECT_EQ(texture->GetBlendMode(), 30);
}

// Assignment takes over both modes and the arrays the reference mode uses, but the target keeps
// its own name.
TEST_F(LayerElementTest, AssignmentCopiesWhatTheReferenceModeUses)
{
    OzmLayerElementUV* source = OzmLayerElementUV::Create(mContainer, "source");
    // One direct item and two indices that both point at it: the different counts make it plain
    // which array was copied.
    source->GetDirectArray().Add(OzmVector2(1, 2));
    source->GetIndexArray().Add(0);
    source->GetIndexArray().Add(0);
    source->SetMappingMode(OzmLayerElement::eByPolygonVertex);

    const struct
    {
        OzmLayerElement::EReferenceMode mMode;
        // Item counts expected in the target after the assignment, for the direct and the index
        // array.
        int mDirect;
        int mIndex;
    } cases[] = {
        {OzmLayerElement::eDirect, 1, 0}, {OzmLayerElement::eIndex, 0, 2}, {OzmLayerElement::eIndexToDirect, 1, 2}};
    // Only the source's mode changes between rounds; its arrays stay filled. The target is new in
    // each round, so items from an earlier row cannot hide a missed copy.
    for (const auto& c : cases)
    {
        source->SetReferenceMode(c.mMode);
        OzmLayerElementUV* target = OzmLayerElementUV::Create(mContainer, "target");
        *target = *source;
        EXPECT_EQ(target->GetDirectArray().GetCount(), c.mDirect) << c.mMode;
        EXPECT_EQ(target->GetIndexArray().GetCount(), c.mIndex) << c.mMode;
        EXPECT_EQ(target->GetReferenceMode(), c.mMode);
        EXPECT_EQ(target->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
        EXPECT_STREQ(target->GetName(), "target");
        // An OzmVector2 takes 16 bytes and an index 4, which gives 16 for eDirect, 8 for eIndex
        // and 16 + 8 = 24 for eIndexToDirect.
        EXPECT_EQ(target->MemorySize(), unsigned(c.mDirect * 16 + c.mIndex * 4));
    }
}

// Tries RemapIndexTo on a plain container. The answer is -1 when the mode is not eIndexToDirect, 1
// when the mapping is already the requested one, and 0 when the polygons needed for the change are
// not available.
TEST_F(LayerElementTest, RemapIndexToWithoutAMesh)
{
    OzmLayerElementPolygonGroup* element = OzmLayerElementPolygonGroup::Create(mContainer, "");
    const struct
    {
        OzmLayerElement::EReferenceMode mReference;
        OzmLayerElement::EMappingMode mFrom;
        OzmLayerElement::EMappingMode mTo;
        int mResult;
    } cases[] = {
        {OzmLayerElement::eDirect, OzmLayerElement::eByPolygon, OzmLayerElement::eByPolygonVertex, -1},
        {OzmLayerElement::eIndexToDirect, OzmLayerElement::eByEdge, OzmLayerElement::eByEdge, 1},
        // Only a mesh knows its polygons.
        {OzmLayerElement::eIndexToDirect, OzmLayerElement::eByPolygon, OzmLayerElement::eByPolygonVertex, 0},
        {OzmLayerElement::eIndex, OzmLayerElement::eByControlPoint, OzmLayerElement::eByPolygonVertex, -1},
    };
    for (const auto& c : cases)
    {
        element->SetReferenceMode(c.mReference);
        element->SetMappingMode(c.mFrom);
        EXPECT_EQ(element->RemapIndexTo(c.mTo), c.mResult);
        // The mapping mode must be unchanged in all four rows: a refused remap may not leave the
        // element claiming a mapping its indices do not follow, and the successful row asks for
        // the mode it already has.
        EXPECT_EQ(element->GetMappingMode(), c.mFrom);
    }
}

// ---- User data -----------------------------------------------------------------

TEST_F(LayerElementTest, UserDataColumnsOfNumbersOnly)
{
    // The string column sits in the middle on purpose: the double after it shows that a column
    // without an array still keeps its position.
    OzmArray<OzmDataType> types;
    types.Add(OzmBoolDT);
    types.Add(OzmStringDT);
    types.Add(OzmDoubleDT);
    OzmArray<const char*> names;
    names.Add("flag");
    names.Add("label");
    names.Add("weight");
    OzmLayerElementUserData* data = OzmLayerElementUserData::Create(mContainer, "user", 7, types, names);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetId(), 7);
    EXPECT_STREQ(data->GetDataType().GetName(), "LayerElementUserData");
    // Counts columns, not rows, and includes the slot of the string column, which holds null.
    EXPECT_EQ(data->GetDirectArray().GetCount(), 3);
    ASSERT_NE(data->GetDirectArrayVoid(0), nullptr);
    EXPECT_EQ(data->GetDirectArrayVoid(0)->GetDataType(), eOzmBool);
    // A string column gets no array, so callers have to test for null even when the index is in
    // range. Its name can still be read below.
    EXPECT_EQ(data->GetDirectArrayVoid(1), nullptr);
    ASSERT_NE(data->GetDirectArrayVoid(2), nullptr);
    EXPECT_EQ(data->GetDirectArrayVoid(3), nullptr);
    EXPECT_STREQ(data->GetDataName(1), "label");
    // No row has been added yet, so this is the cost of the columns alone: 24 + 4 + 48 + 24 = 100
    // bytes. The terms multiplied by three include the string column.
    EXPECT_EQ(data->MemorySize(), 3u * 8 + 4 + 16 * 3 + 8 * 3);

    // The untyped array takes the address of a value together with its type, so the number needs a
    // variable to live in.
    const double weight = 0.5;
    data->GetDirectArrayVoid(2)->Add(&weight, eOzmDouble);
    OzmLayerElementUserData* copy = OzmLayerElementUserData::Create(mContainer, *data);
    double read = 0.0;
    ASSERT_NE(copy->GetDirectArrayVoid(2), nullptr);
    EXPECT_TRUE(copy->GetDirectArrayVoid(2)->GetAt(0, &read, eOzmDouble));
    EXPECT_EQ(read, 0.5);
    // Equal contents are not enough: two elements that shared one array would also read 0.5.
    // Different addresses show that the copy has its own.
    EXPECT_NE(copy->GetDirectArrayVoid(2), data->GetDirectArrayVoid(2));

    // Clear removes the columns themselves and not just their rows, so index 0, valid before, now
    // gives null.
    EXPECT_TRUE(data->Clear());
    EXPECT_EQ(data->GetDirectArrayCount(), 0);
    EXPECT_EQ(data->GetDirectArrayVoid(0), nullptr);
}

// Types and names are paired by position. Two types with one name cannot be paired, so Create
// returns null.
TEST_F(LayerElementTest, UserDataRefusesListsOfDifferentLengths)
{
    OzmArray<OzmDataType> types;
    types.Add(OzmIntDT);
    types.Add(OzmFloatDT);
    OzmArray<const char*> names;
    names.Add("only one");
    EXPECT_EQ(OzmLayerElementUserData::Create(mContainer, "user", 1, types, names), nullptr);
    // The refused element must not stay behind in the registry, where teardown would come across
    // it.
    EXPECT_EQ(mContainer->GetElementCount(), 0);
}

// ---- Materials follow the node ---------------------------------------------------

std::string NodeMaterialNames(OzmNode* node)
{
    // The same filter goes to the count and to the lookup, so i numbers the materials alone,
    // whatever else is connected to the node.
    const OzmCriteria materials = OzmCriteria::ObjectType(OzmSurfaceMaterial::ClassId);
    std::string names;
    for (int i = 0; i < node->GetSrcObjectCount(materials); ++i)
    {
        // The separator goes in front of all names but the first, so the result has no trailing
        // space and a node without materials gives an empty string.
        if (i) names += ' ';
        names += node->GetSrcObject(materials, i)->GetName();
    }
    return names;
}

// Follows the link in both directions: materials connected to the node appear in the list, and
// changes to the list reorder the node's connections. The steps build on each other, so their
// order matters.
TEST_F(LayerElementTest, MaterialListMirrorsTheNodesMaterials)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    ASSERT_NE(node->SetNodeAttribute(mContainer), mContainer);
    ASSERT_EQ(node->GetNodeAttribute(), mContainer);
    // The connection order matters, since it becomes the order of the list: red, green, blue.
    for (const char* name : {"red", "green", "blue"}) node->ConnectSrcObject(OzmSurfaceLambert::Create(mManager, name));

    OzmLayerElementMaterial* element = OzmLayerElementMaterial::Create(mContainer, "");
    // Must be a reference. A copy would be a separate list, and the edits below would not be made
    // on the element.
    auto& list = element->GetDirectArray();
    // Asked before GetCount on purpose. The stored count is what the array itself holds, still 0,
    // while GetCount takes the node's three materials into account.
    EXPECT_EQ(list.GetStoredCount(), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list.GetAt(0)->GetName(), "red");

    auto** items = static_cast<OzmSurfaceMaterial**>(list.GetLocked(OzmLayerElementArray::eReadWriteLock));
    ASSERT_NE(items, nullptr);
    // Swaps the first and last pointers directly in the locked buffer, turning red green blue into
    // blue green red. The node is compared after Release, when the write access has ended.
    std::swap(items[0], items[2]);
    // Release wants the address of a void pointer, and the address of items has another type that
    // does not convert to it.
    void* data = items;
    list.Release(&data);
    EXPECT_EQ(NodeMaterialNames(node), "blue green red");

    // A list that lacks a material keeps it on the node, after the others.
    OzmSurfaceMaterial* green = list.GetAt(1);
    // The list is now blue red. Removing green does not disconnect it; it moves to the end of the
    // node's order.
    EXPECT_TRUE(list.RemoveIt(green));
    EXPECT_EQ(NodeMaterialNames(node), "blue red green");

    // Without an owner the list is a plain list.
    element->SetOwner(nullptr);
    // Comes after the owner is gone. The cleared list has no node to read from, so it stays at 0,
    // and the node keeps its three materials.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(NodeMaterialNames(node), "blue red green");
    element->Destroy();  // no registry holds it any more
}

// Two nodes share one container, so the element needs an index to tell whose materials it shows.
// The second node alone has a material, which makes the counts 0 and 1 tell them apart.
TEST_F(LayerElementTest, MaterialListBindsToTheNodeIndex)
{
    OzmNode* first = OzmNode::Create(mManager, "first");
    OzmNode* second = OzmNode::Create(mManager, "second");
    first->SetNodeAttribute(mContainer);
    second->SetNodeAttribute(mContainer);
    second->ConnectSrcObject(OzmSurfacePhong::Create(mManager, "shiny"));

    OzmLayerElementMaterial* element = OzmLayerElementMaterial::Create(mContainer, "");
    EXPECT_EQ(element->GetDirectArray().GetCount(), 0);
    // Indices start at 0 in the order the nodes took the attribute: first is 0 and second is 1.
    element->BindToNode(1);
    EXPECT_EQ(element->GetNodeIndex(), 1);
    EXPECT_EQ(element->GetOwner(), mContainer);
    // Binding to another node changes neither the owner nor the registry; a second entry would
    // mean releasing the element twice.
    EXPECT_EQ(mContainer->GetElementCount(), 1);
    EXPECT_EQ(element->GetDirectArray().GetCount(), 1);
}

// Releasing a material element takes its list away, but that must not be passed on to the node as
// a removal of its materials.
TEST_F(LayerElementTest, ClearingLayersLeavesTheNodesMaterials)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    node->SetNodeAttribute(mContainer);
    node->ConnectSrcObject(OzmSurfaceLambert::Create(mManager, "a"));
    node->ConnectSrcObject(OzmSurfaceLambert::Create(mManager, "b"));
    OzmLayerElementMaterial::Create(mContainer, "");
    mContainer->ClearLayers();
    EXPECT_EQ(NodeMaterialNames(node), "a b");
}
}  // namespace

namespace {
// ---- Copies, equality and elements without arrays ------------------------------------

TEST_F(LayerElementTest, CopyConstructionCopiesBothArrays)
{
    OzmLayerElementNormal* source = OzmLayerElementNormal::Create(mContainer, "n");
    source->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    source->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
    source->GetIndexArray().Add(0);
    // The copy constructor sets no owner, so the copy is in no registry and this test has to
    // delete it.
    auto* copy = new OzmLayerElementNormal(*source);
    EXPECT_EQ(copy->GetOwner(), nullptr);
    EXPECT_EQ(mContainer->GetElementCount(), 1);
    EXPECT_TRUE(copy->IsEqual(*source));
    // The source goes first, so that arrays still shared with it would be used after they were
    // freed in the lines below.
    source->Destroy();
    // Still its own arrays.
    copy->GetDirectArray().Add(OzmVector4(1, 0, 0, 0));
    // One item copied and one added make 2. The index array still has its single copied entry.
    EXPECT_EQ(copy->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(copy->GetIndexArray().GetCount(), 1);
    delete copy;
}

// With true as second argument the copy uses the source's arrays instead of duplicating them. An
// item added through the view counts in the source, but the name belongs to each object.
TEST_F(LayerElementTest, SharingCopyLeavesTheArraysToTheSource)
{
    OzmLayerElementUV* source = OzmLayerElementUV::Create(mContainer, "uv");
    auto* view = new OzmLayerElementUV(*source, true);
    view->GetDirectArray().Add(OzmVector2(1, 2));
    view->SetName("other");
    EXPECT_EQ(source->GetDirectArray().GetCount(), 1);
    EXPECT_STREQ(source->GetName(), "uv");
    delete view;
    // Deleting the view must leave the arrays alone, because the source still owns them.
    EXPECT_EQ(source->GetDirectArray().GetCount(), 1);

    // A copy that outlives its source is left without arrays.
    auto* orphan = new OzmLayerElementUV(*source, true);
    source->Destroy();
    // The source's end clears the pointers in its sharing copies, so they do not dangle. The
    // pointer getter is used here because it can express that there is no array.
    EXPECT_EQ(orphan->GetDirectArrayPointer(), nullptr);
    EXPECT_FALSE(orphan->Clear());
    delete orphan;
}

// Each step changes one thing and puts it back before the next, so an unequal result has a single
// cause.
TEST_F(LayerElementTest, EqualityLooksAtTheArraysTheModeUses)
{
    OzmLayerElementNormal* a = OzmLayerElementNormal::Create(mContainer, "n");
    OzmLayerElementNormal* b = OzmLayerElementNormal::Create(mContainer, "n");
    for (auto* element : {a, b}) element->GetDirectArray().Add(OzmVector4(0, 1, 0, 0));
    // Only a gets an index entry. In the default eDirect mode the index array is ignored and the
    // two stay equal; under eIndexToDirect the same entry makes them differ.
    a->GetIndexArray().Add(0);
    EXPECT_TRUE(*a == *b);
    a->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    b->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    EXPECT_FALSE(*a == *b);
    b->GetIndexArray().Add(0);
    EXPECT_TRUE(*a == *b);
    b->SetName("m");
    EXPECT_FALSE(*a == *b);
    b->SetName("n");
    // -0.0 and 0.0 differ byte for byte.
    b->GetDirectArray().SetAt(0, OzmVector4(-0.0, 1, 0, 0));
    // The two zeros compare equal as numbers, but their sign bits differ, and equality works on
    // bytes.
    EXPECT_FALSE(*a == *b);
    // A refused read lock makes them unequal.
    b->GetDirectArray().SetAt(0, OzmVector4(0, 1, 0, 0));
    // The contents match again, so the lock is the one remaining reason for the result. An ASSERT
    // is needed, as the next check means nothing without the lock.
    ASSERT_TRUE(b->GetDirectArray().WriteLock());
    EXPECT_FALSE(*a == *b);
    b->GetDirectArray().WriteUnlock();
}

// Elements built directly, without Create, have no arrays. The operations have to answer with a
// failure value, or with 0 for the size, instead of following a null pointer.
TEST_F(LayerElementTest, ElementWithoutArraysAnswersWithoutReadingThem)
{
    OzmLayerElementCrease bare;
    OzmLayerElementCrease made;
    EXPECT_EQ(bare.GetDirectArrayPointer(), nullptr);
    EXPECT_FALSE(bare.Clear());
    EXPECT_EQ(bare.RemapIndexTo(OzmLayerElement::eByEdge), -1);
    EXPECT_EQ(bare.MemorySize(), 0u);
    // Two elements without arrays are not equal, even with the same class and defaults.
    EXPECT_FALSE(bare == made);
    // Assigning from and copying an element without arrays must work too, and the result has none
    // either.
    bare = made;
    OzmLayerElementCrease copy(bare);
    EXPECT_EQ(copy.GetIndexArrayPointer(), nullptr);
    // Fixed reference mode.
    copy.SetReferenceMode(OzmLayerElement::eIndex);
    EXPECT_EQ(copy.GetReferenceMode(), OzmLayerElement::eDirect);
    // The qualified call goes past the crease class to the base version, which does store the
    // mode. The restriction therefore lies in the derived class alone.
    copy.OzmLayerElement::SetReferenceMode(OzmLayerElement::eIndex);
    EXPECT_EQ(copy.GetReferenceMode(), OzmLayerElement::eIndex);

    OzmLayerElementTexture texture;
    EXPECT_EQ(texture.GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    texture.SetAlpha(0.5);
    texture.SetBlendMode(OzmLayerElementTexture::eAdd);
    OzmLayerElementTexture textureCopy(texture);
    EXPECT_EQ(textureCopy.GetAlpha(), 0.5);
    EXPECT_EQ(textureCopy.GetBlendMode(), OzmLayerElementTexture::eAdd);
}

TEST(TypedLayerArray, ArrayOfAnotherItemSizeIsNotAssigned)
{
    // The template argument and the runtime type differ on purpose: the values are ints, but the
    // array is told that its items are eOzmDouble4, 32 bytes instead of 4.
    OzmLayerElementArrayTemplate<int> wide(eOzmDouble4);
    OzmLayerElementArrayTemplate<int> ints(eOzmInt);
    ints.Add(7);
    wide = ints;
    EXPECT_EQ(wide.GetStatus(), eUnsupportedDTConversion);
    EXPECT_EQ(wide.GetStoredCount(), 0);
    // The refusal works in this direction too, and leaves the target as it was: the 7 is still
    // there.
    ints = wide;
    EXPECT_EQ(ints.GetStatus(), eUnsupportedDTConversion);
    EXPECT_EQ(ints.GetAt(0), 7);
    // Both sides now have the same runtime type, yet the assignment is refused, because 32-byte
    // items do not fit the template's int. Two items in other make an unwanted copy visible in the
    // count.
    OzmLayerElementArrayTemplate<int> other(eOzmDouble4);
    other.SetCount(2);
    wide = other;
    EXPECT_EQ(wide.GetStatus(), eUnsupportedDTConversion);
    EXPECT_EQ(wide.GetStoredCount(), 0);
}
}  // namespace

namespace {
// The size covers the items, the indices and the texture's 12 bytes of its own: 24 + 20 + 12 = 56.
// Null pointers count as items, as the array stores the pointers and not what they refer to.
TEST_F(LayerElementTest, DataByteSizeCountsItemsIndicesAndTextureFields)
{
    OzmLayerElementTexture* texture = OzmLayerElementTexture::Create(mContainer, "t");
    for (int i = 0; i < 3; ++i) texture->GetDirectArray().Add(nullptr);
    for (int i = 0; i < 5; ++i) texture->GetIndexArray().Add(0);
    EXPECT_EQ(texture->DataByteSize(), 3 * 8 + 5 * 4 + 12);
    OzmLayerElementVisibility* visibility = OzmLayerElementVisibility::Create(mContainer, "v");
    visibility->GetDirectArray().SetCount(10);
    // Visibility items take one byte, so ten of them give 10, with no indices and nothing extra.
    EXPECT_EQ(visibility->DataByteSize(), 10);
}
}  // namespace
