/*
 * Checks how a layer keeps its elements in slots, addressed by a type and, for texture channels, a
 * flag that separates textures from UV sets. The layer holds pointers while the container's
 * registry keeps the elements alive, so replacing or emptying a slot frees nothing, and destroying
 * an element has to empty the slots that point at it. UV sets are special in that eUV and the
 * diffuse channel share one set, and textures in that they count their uses. CopyFrom brings these
 * rules together, since it builds new elements and disposes of the replaced ones.
 */
#include <gtest/gtest.h>

#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "objects/manager.h"
#include "support/param_names.h"

using EType = OzmLayerElement::EType;

namespace {
struct LayerTest : ::testing::Test
{
    LayerTest() : mManager(OzmManager::Create()), mContainer(OzmLayerContainer::Create(mManager, "mesh"))
    {
        // CreateLayer returns an index, which GetLayer turns into the pointer the tests use. The
        // container keeps the layer, so the fixture does not release it.
        mLayer = mContainer->GetLayer(mContainer->CreateLayer());
    }
    ~LayerTest() override { mManager->Destroy(); }
    // A copy would hold the same manager pointer and destroy it a second time.
    LayerTest(const LayerTest&) = delete;
    LayerTest& operator=(const LayerTest&) = delete;

    // Declared before mContainer because the container's initialiser reads it.
    OzmManager* mManager;
    OzmLayerContainer* mContainer;
    OzmLayer* mLayer;
};

// ---- Every kind through get, set and create ---------------------------------------

struct TypeCase
{
    const char* mName;
    EType mType;
    // Chooses between the two slots of a texture channel. For other types it makes no difference,
    // as the second normal row shows.
    bool mIsUV;
    // Whether Create makes an element, and of which class.
    bool (*mIsExpectedClass)(OzmLayerElement*);
};

// Lets GoogleTest print a row by its name; it has to share a namespace with TypeCase to be found.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.mName;
}

// dynamic_cast turns null into null, so a row that expects a class also fails when nothing was
// created.
template <class E>
bool IsA(OzmLayerElement* element)
{
    return dynamic_cast<E*>(element) != nullptr;
}

// Has the same signature as IsA, so rows for which nothing is created fit the table without a
// special case. User data is one of them, although it is a real type.
bool IsNull(OzmLayerElement* element)
{
    return element == nullptr;
}

// clang-format off
const TypeCase kTypes[] = {
    {"unknown", OzmLayerElement::eUnknown, false, &IsNull},
    {"normal", OzmLayerElement::eNormal, false, &IsA<OzmLayerElementNormal>},
    {"normal uv flag", OzmLayerElement::eNormal, true, &IsA<OzmLayerElementNormal>},
    {"binormal", OzmLayerElement::eBiNormal, false, &IsA<OzmLayerElementBinormal>},
    {"tangent", OzmLayerElement::eTangent, false, &IsA<OzmLayerElementTangent>},
    {"material", OzmLayerElement::eMaterial, false, &IsA<OzmLayerElementMaterial>},
    {"polygon group", OzmLayerElement::ePolygonGroup, false, &IsA<OzmLayerElementPolygonGroup>},
    {"uv", OzmLayerElement::eUV, false, &IsA<OzmLayerElementUV>},
    {"vertex color", OzmLayerElement::eVertexColor, false, &IsA<OzmLayerElementVertexColor>},
    {"smoothing", OzmLayerElement::eSmoothing, false, &IsA<OzmLayerElementSmoothing>},
    {"vertex crease", OzmLayerElement::eVertexCrease, false, &IsA<OzmLayerElementCrease>},
    {"edge crease", OzmLayerElement::eEdgeCrease, false, &IsA<OzmLayerElementCrease>},
    {"hole", OzmLayerElement::eHole, false, &IsA<OzmLayerElementHole>},
    {"user data", OzmLayerElement::eUserData, false, &IsNull},
    {"visibility", OzmLayerElement::eVisibility, false, &IsA<OzmLayerElementVisibility>},
    {"diffuse texture", OzmLayerElement::eTextureDiffuse, false, &IsA<OzmLayerElementTexture>},
    {"diffuse uv", OzmLayerElement::eTextureDiffuse, true, &IsA<OzmLayerElementUV>},
    {"bump texture", OzmLayerElement::eTextureBump, false, &IsA<OzmLayerElementTexture>},
    {"bump uv", OzmLayerElement::eTextureBump, true, &IsA<OzmLayerElementUV>},
    {"vector displacement texture", OzmLayerElement::eTextureDisplacementVector, false, &IsA<OzmLayerElementTexture>},
    {"vector displacement uv", OzmLayerElement::eTextureDisplacementVector, true, &IsA<OzmLayerElementUV>},
    {"type count", OzmLayerElement::eTypeCount, false, &IsNull},
    {"type count uv", OzmLayerElement::eTypeCount, true, &IsNull},
};
// clang-format on

class LayerTypes : public LayerTest, public ::testing::WithParamInterface<TypeCase>
{};

// Takes one slot through its whole life: create, read, replace, put back, empty. Each row starts
// with a fresh layer and an empty registry.
TEST_P(LayerTypes, CreateStoresWhatGetReadsAndSetReplaces)
{
    const TypeCase& c = GetParam();
    OzmLayerElement* created = mLayer->CreateLayerElementOfType(c.mType, c.mIsUV);
    EXPECT_TRUE(c.mIsExpectedClass(created));
    // Also meaningful for rows that create nothing: the slot must then read null, including for
    // eTypeCount, which lies past the last type.
    EXPECT_EQ(mLayer->GetLayerElementOfType(c.mType, c.mIsUV), created);
    // Rows without an element end here; the rest dereferences the pointer.
    if (!created) return;
    EXPECT_STREQ(created->GetName(), "");
    EXPECT_EQ(created->GetOwner(), mContainer);
    // The channels keep their texture and UV slots apart.
    if (c.mType >= OzmLayerElement::eTextureDiffuse)
    {
        // Reading with the flag reversed must find nothing, or a texture could be mistaken for a
        // UV set of the same channel.
        EXPECT_EQ(mLayer->GetLayerElementOfType(c.mType, !c.mIsUV), nullptr);
    }

    // A second create replaces the pointer and leaves the first alive in
    // the registry; Set puts the first back.
    OzmLayerElement* second = mLayer->CreateLayerElementOfType(c.mType, c.mIsUV);
    EXPECT_NE(second, created);
    // Both elements are still registered, which is what makes it valid to put the first one back
    // below.
    EXPECT_EQ(mContainer->GetElementCount(), 2);
    mLayer->SetLayerElementOfType(created, c.mType, c.mIsUV);
    EXPECT_EQ(mLayer->GetLayerElementOfType(c.mType, c.mIsUV), created);
    // Null empties the slot without destroying the element; the container still releases both at
    // teardown.
    mLayer->SetLayerElementOfType(nullptr, c.mType, c.mIsUV);
    EXPECT_EQ(mLayer->GetLayerElementOfType(c.mType, c.mIsUV), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Types, LayerTypes, ::testing::ValuesIn(kTypes), OzmPrintedParamName());

// One UV set is reachable in two ways, as eUV and as the UV set of the diffuse channel. A write
// through either must show in both, or readers would disagree about the layer's main UV set.
TEST_F(LayerTest, UVSlotIsTheDiffuseUVSlot)
{
    auto* uv = static_cast<OzmLayerElementUV*>(mLayer->CreateLayerElementOfType(OzmLayerElement::eUV));
    EXPECT_EQ(mLayer->GetUVs(), uv);
    EXPECT_EQ(mLayer->GetUVs(OzmLayerElement::eTextureDiffuse), uv);

    auto* bumpUV = OzmLayerElementUV::Create(mContainer, "bump");
    // The link holds for the diffuse channel alone: a bump UV set leaves eUV untouched.
    mLayer->SetUVs(bumpUV, OzmLayerElement::eTextureBump);
    EXPECT_EQ(mLayer->GetLayerElementOfType(OzmLayerElement::eUV), uv);

    // Without a channel SetUVs means diffuse, so this one call clears both ways of reaching the
    // set.
    mLayer->SetUVs(nullptr);
    EXPECT_EQ(mLayer->GetLayerElementOfType(OzmLayerElement::eUV), nullptr);
    EXPECT_EQ(mLayer->GetUVs(), nullptr);

    // Creating the diffuse UV set by channel fills eUV as well.
    auto* diffuse = mLayer->CreateLayerElementOfType(OzmLayerElement::eTextureDiffuse, true);
    EXPECT_EQ(mLayer->GetLayerElementOfType(OzmLayerElement::eUV), diffuse);

    // Channels outside 14..30 read null and store nothing.
    mLayer->SetUVs(bumpUV, OzmLayerElement::eNormal);
    EXPECT_EQ(mLayer->GetUVs(OzmLayerElement::eNormal), nullptr);
    // The rejected UV set must not have landed in the slot for normals, whose type was passed as
    // the channel.
    EXPECT_EQ(mLayer->GetNormals(), nullptr);
}

// The bump set is created first but listed second: the order comes from the channel numbers, 14
// for diffuse and 24 for bump.
TEST_F(LayerTest, UVSetsInChannelOrder)
{
    auto* bump = mLayer->CreateLayerElementOfType(OzmLayerElement::eTextureBump, true);
    auto* diffuse = mLayer->CreateLayerElementOfType(OzmLayerElement::eUV);
    // The diffuse set also sits in eUV but is counted once, so the answer is 2 and not 3.
    EXPECT_EQ(mLayer->GetUVSetCount(), 2);
    const OzmArray<EType> channels = mLayer->GetUVSetChannels();
    ASSERT_EQ(channels.GetCount(), 2);
    EXPECT_EQ(channels.GetAt(0), 14);
    EXPECT_EQ(channels.GetAt(1), 24);
    // The two arrays run in parallel: the set at index i belongs to the channel at index i.
    const OzmArray<OzmLayerElementUV*> sets = mLayer->GetUVSets();
    ASSERT_EQ(sets.GetCount(), 2);
    EXPECT_EQ(sets.GetAt(0), diffuse);
    EXPECT_EQ(sets.GetAt(1), bump);
}

// SetTextures adds one use per channel, so a texture in two channels needs two Destroy calls
// before it is freed.
TEST_F(LayerTest, TextureInTwoChannelsSurvivesOneDestroy)
{
    OzmLayerElementTexture* texture = OzmLayerElementTexture::Create(mContainer, "t");
    mLayer->SetTextures(OzmLayerElement::eTextureDiffuse, texture);
    mLayer->SetTextures(OzmLayerElement::eTextureBump, texture);
    EXPECT_EQ(texture->GetUseCount(), 2);
    // The data type follows the channel set last, so it is now bump, though the texture is also in
    // the diffuse slot.
    EXPECT_TRUE(texture->GetDataType().Is(OzmMaterialBumpDT));

    texture->Destroy();
    EXPECT_EQ(texture->GetUseCount(), 1);
    // After the first Destroy the texture is still alive, so its slot keeps pointing at it.
    EXPECT_EQ(mLayer->GetTextures(OzmLayerElement::eTextureBump), texture);
    // Freed now: no slot may still point at it.
    texture->Destroy();
    EXPECT_EQ(mLayer->GetTextures(OzmLayerElement::eTextureDiffuse), nullptr);
    EXPECT_EQ(mLayer->GetTextures(OzmLayerElement::eTextureBump), nullptr);
}

// Tries values below, between and above the channels, including casts that match no enumerator. A
// rejected call must change neither the slots nor the texture's use count and data type.
TEST_F(LayerTest, SetTexturesOutsideTheChannelsChangesNothing)
{
    OzmLayerElementTexture* texture = OzmLayerElementTexture::Create(mContainer, "t");
    for (EType type : {OzmLayerElement::eUnknown, OzmLayerElement::eNormal, OzmLayerElement::eUV,
                       OzmLayerElement::eTypeCount, EType(-1), EType(1000)})
    {
        mLayer->SetTextures(type, texture);
        EXPECT_EQ(mLayer->GetTextures(type), nullptr);
    }
    EXPECT_EQ(texture->GetUseCount(), 0);
    EXPECT_TRUE(texture->GetDataType().Is(OzmLayerElementTextureDT));
    // Looks through all types from 1 up, with both flags, so that a texture stored in the wrong
    // slot is found wherever it went.
    for (int kind = 1; kind < OzmLayerElement::eTypeCount; ++kind)
    {
        EXPECT_EQ(mLayer->GetLayerElementOfType(EType(kind), false), nullptr) << kind;
        EXPECT_EQ(mLayer->GetLayerElementOfType(EType(kind), true), nullptr) << kind;
    }
}

// Puts one element into three slots of two layers. A single Destroy frees it, since these slots
// add no uses, so all three must be emptied or they would dangle.
TEST_F(LayerTest, DestroyEmptiesEverySlotHoldingTheElement)
{
    OzmLayer* other = mContainer->GetLayer(mContainer->CreateLayer());
    auto* normals = static_cast<OzmLayerElementNormal*>(mLayer->CreateLayerElementOfType(OzmLayerElement::eNormal));
    other->SetNormals(normals);
    // A slot for a plain kind accepts an element of another class, here normals under eBiNormal.
    mLayer->SetLayerElementOfType(normals, OzmLayerElement::eBiNormal);
    normals->Destroy();
    EXPECT_EQ(mLayer->GetNormals(), nullptr);
    EXPECT_EQ(mLayer->GetLayerElementOfType(OzmLayerElement::eBiNormal), nullptr);
    EXPECT_EQ(other->GetNormals(), nullptr);
    EXPECT_EQ(mContainer->GetElementCount(), 0);
}

// The untyped getter returns whatever the slot holds; the typed one checks the class and gives
// null on a mismatch, so callers never get a wrongly cast pointer.
TEST_F(LayerTest, TypedGettersIgnoreAnElementOfAnotherClass)
{
    OzmLayerElement* uv = OzmLayerElementUV::Create(mContainer, "uv");
    mLayer->SetLayerElementOfType(uv, OzmLayerElement::eNormal);
    EXPECT_EQ(mLayer->GetLayerElementOfType(OzmLayerElement::eNormal), uv);
    EXPECT_EQ(mLayer->GetNormals(), nullptr);
    // A channel slot takes only its own class.
    mLayer->SetLayerElementOfType(uv, OzmLayerElement::eTextureBump, false);
    // Channel slots are stricter: the UV set is turned away when it is stored, and the slot stays
    // empty.
    EXPECT_EQ(mLayer->GetLayerElementOfType(OzmLayerElement::eTextureBump, false), nullptr);
}

// The function returns false when there is nothing to clear, whether the layer is null or the slot
// is empty.
TEST_F(LayerTest, ClearLayerElementOfTypeKeepsTheIndexUnlessIndexToDirect)
{
    EXPECT_FALSE(ClearLayerElementOfType(nullptr, OzmLayerElement::eNormal));
    EXPECT_FALSE(ClearLayerElementOfType(mLayer, OzmLayerElement::eNormal));
    auto* normals = static_cast<OzmLayerElementNormal*>(mLayer->CreateLayerElementOfType(OzmLayerElement::eNormal));
    for (auto mode : {OzmLayerElement::eIndex, OzmLayerElement::eIndexToDirect})
    {
        normals->SetReferenceMode(mode);
        // Both arrays are filled whatever the mode, to show that the mode decides which of them
        // are cleared.
        normals->GetDirectArray().Add(OzmVector4(0, 1, 0, 0));
        normals->GetIndexArray().Add(0);
        EXPECT_TRUE(ClearLayerElementOfType(mLayer, OzmLayerElement::eNormal));
        EXPECT_EQ(normals->GetDirectArray().GetCount(), 0);
        // Under eIndex the direct array is emptied but the one index stays; under eIndexToDirect
        // both are emptied.
        EXPECT_EQ(normals->GetIndexArray().GetCount(), mode == OzmLayerElement::eIndex ? 1 : 0);
        // Removes the index left by the eIndex round, so the next round also starts with empty
        // arrays.
        normals->GetIndexArray().Clear();
    }
}

TEST_F(LayerTest, MemorySizeAddsEverySlotOnce)
{
    // Sizes are measured against the empty layer, so the test does not depend on what a layer
    // costs by itself.
    const unsigned int empty = mLayer->MemorySize();
    auto* uv = static_cast<OzmLayerElementUV*>(mLayer->CreateLayerElementOfType(OzmLayerElement::eUV));
    uv->GetDirectArray().Add(OzmVector2(0, 0));
    // The diffuse UV slot counts it; eUV (a kind slot) counts it too.
    EXPECT_EQ(mLayer->MemorySize(), empty + 2 * 16);
    mLayer->CreateLayerElementOfType(OzmLayerElement::eTextureBump);
    // An empty texture still adds its own 12 bytes, 44 in all over the empty layer.
    EXPECT_EQ(mLayer->MemorySize(), empty + 2 * 16 + 12);
}

// ---- Copy ---------------------------------------------------------------------------

TEST_F(LayerTest, CopyMakesNewElementsWithWhatTheModesUse)
{
    // The elements are set up with different modes, so that one CopyFrom shows both cases:
    // material uses both arrays, while the colours use the index array alone.
    auto* material =
        static_cast<OzmLayerElementMaterial*>(mLayer->CreateLayerElementOfType(OzmLayerElement::eMaterial));
    material->SetName("mat");
    material->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    material->GetDirectArray().Add(nullptr);
    material->GetIndexArray().Add(0);
    auto* colors =
        static_cast<OzmLayerElementVertexColor*>(mLayer->CreateLayerElementOfType(OzmLayerElement::eVertexColor));
    // With eIndex the colour stored below is not in use, which is why the copy ends up with 0
    // direct items and 1 index.
    colors->SetReferenceMode(OzmLayerElement::eIndex);
    colors->GetDirectArray().Add(OzmColor(1, 0, 0));
    colors->GetIndexArray().Add(0);
    auto* texture =
        static_cast<OzmLayerElementTexture*>(mLayer->CreateLayerElementOfType(OzmLayerElement::eTextureBump));
    texture->SetBlendMode(OzmLayerElementTexture::eAdd);
    mLayer->CreateLayerElementOfType(OzmLayerElement::eUV)->SetName("uv");

    OzmLayer* copy = mContainer->GetLayer(mContainer->CreateLayer());
    copy->CopyFrom(*mLayer);
    ASSERT_NE(copy->GetMaterials(), nullptr);
    // The copy must have its own element: a shared one would let edits in one layer show in the
    // other.
    EXPECT_NE(copy->GetMaterials(), material);
    // CopyFrom carries the name over, whereas assigning one element to another leaves the target's
    // name alone.
    EXPECT_STREQ(copy->GetMaterials()->GetName(), "mat");
    EXPECT_EQ(copy->GetMaterials()->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(copy->GetMaterials()->GetIndexArray().GetCount(), 1);
    EXPECT_EQ(copy->GetVertexColors()->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(copy->GetVertexColors()->GetIndexArray().GetCount(), 1);
    EXPECT_EQ(copy->GetTextures(OzmLayerElement::eTextureBump)->GetBlendMode(), OzmLayerElementTexture::eAdd);
    // Filling the slot by copying adds no use, unlike SetTextures, so a single Destroy frees the
    // copied texture.
    EXPECT_EQ(copy->GetTextures(OzmLayerElement::eTextureBump)->GetUseCount(), 0);
    ASSERT_NE(copy->GetUVs(), nullptr);
    EXPECT_STREQ(copy->GetUVs()->GetName(), "uv");
    // The set shared by eUV and the diffuse channel is copied once and stored in both places; two
    // separate copies would break their link.
    EXPECT_EQ(copy->GetLayerElementOfType(OzmLayerElement::eUV), copy->GetUVs());
}

// CopyFrom has to decide for each replaced element whether it may go. The three elements below
// cover the cases: two slots of one layer, slots in two layers, and a texture with counted uses.
TEST_F(LayerTest, CopyFreesAReplacedElementOnceAndOnlyWhenNoOtherSlotHoldsIt)
{
    // The source has normals and nothing else, so the other slots of mLayer must be empty after
    // the copy.
    OzmLayer* source = mContainer->GetLayer(mContainer->CreateLayer());
    source->CreateLayerElementOfType(OzmLayerElement::eNormal);
    OzmLayer* other = mContainer->GetLayer(mContainer->CreateLayer());

    // Held twice here: freed once.
    OzmLayerElement* twice = mLayer->CreateLayerElementOfType(OzmLayerElement::eUV);
    // Held by another layer too: kept.
    OzmLayerElement* shared = mLayer->CreateLayerElementOfType(OzmLayerElement::eTangent);
    other->SetLayerElementOfType(shared, OzmLayerElement::eTangent);
    // A texture with two uses in this layer: one use dropped, slots emptied.
    OzmLayerElementTexture* texture = OzmLayerElementTexture::Create(mContainer, "t");
    mLayer->SetTextures(OzmLayerElement::eTextureBump, texture);
    mLayer->SetTextures(OzmLayerElement::eTextureAmbient, texture);
    (void)twice;

    mLayer->CopyFrom(*source);
    EXPECT_NE(mLayer->GetNormals(), nullptr);
    EXPECT_EQ(mLayer->GetUVs(), nullptr);
    EXPECT_EQ(mLayer->GetTangents(), nullptr);
    // The other layer still points at the tangents, so freeing them would leave that slot
    // dangling.
    EXPECT_EQ(other->GetLayerElementOfType(OzmLayerElement::eTangent), shared);
    EXPECT_EQ(mLayer->GetTextures(OzmLayerElement::eTextureBump), nullptr);
    // Two slots held the texture, but CopyFrom gives back one use, not two, so it is still alive
    // and can be read here.
    EXPECT_EQ(texture->GetUseCount(), 1);
    // Registry: the source's normals, the copy's normals, the shared
    // tangents (the texture left the registry with its Destroy).
    EXPECT_EQ(mContainer->GetElementCount(), 3);
    // Gives back the last use. The container no longer knows the texture, so teardown would not
    // free it.
    texture->Destroy();
}
}  // namespace
