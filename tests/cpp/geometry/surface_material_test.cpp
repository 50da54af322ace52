/*
 * Checks the surface material classes through their properties and class ids. A table lists the
 * expected channels, and a parametrised test creates a Lambert and a Phong material for each row
 * and compares presence, flags and default value. The other tests cover shading model names, the
 * class hierarchy, creation inside a container, a replaced property name and copying. They share a
 * fixture that gives each test its own manager to create the materials in.
 */
#include <gtest/gtest.h>

#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "support/param_names.h"

namespace {
// Holds the manager for one test and destroys it when the test ends, so the tests don't delete the
// materials they create. Copying is deleted because two fixtures with the same pointer would both
// call Destroy() on it.
struct SurfaceMaterialTest : ::testing::Test
{
    SurfaceMaterialTest() : mManager(OzmManager::Create()) {}
    ~SurfaceMaterialTest() override { mManager->Destroy(); }
    SurfaceMaterialTest(const SurfaceMaterialTest&) = delete;
    SurfaceMaterialTest& operator=(const SurfaceMaterialTest&) = delete;

    OzmManager* mManager;
};

struct PropertyCase
{
    const char* mName;
    OzmDouble3 mDefault;  // a factor's default in the first component
    bool mColor;          // three components, else a factor
    bool mAnimatable;
    // When set, the Lambert material must lack the property while the Phong material has it.
    bool mPhongOnly;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would show as raw bytes.
void PrintTo(const PropertyCase& c, std::ostream* os)
{
    *os << c.mName;
}

// clang-format off
const PropertyCase kProperties[] = {
    {"EmissiveColor", {0, 0, 0}, true, true, false},
    {"EmissiveFactor", {1, 0, 0}, false, true, false},
    {"AmbientColor", {0.2, 0.2, 0.2}, true, true, false},
    {"AmbientFactor", {1, 0, 0}, false, true, false},
    {"DiffuseColor", {0.8, 0.8, 0.8}, true, true, false},
    {"DiffuseFactor", {1, 0, 0}, false, true, false},
    {"Bump", {0, 0, 0}, true, false, false},
    {"NormalMap", {0, 0, 0}, true, false, false},
    {"BumpFactor", {1, 0, 0}, false, false, false},
    {"TransparentColor", {0, 0, 0}, true, true, false},
    {"TransparencyFactor", {0, 0, 0}, false, true, false},
    {"DisplacementColor", {0, 0, 0}, true, false, false},
    {"DisplacementFactor", {1, 0, 0}, false, false, false},
    {"VectorDisplacementColor", {0, 0, 0}, true, false, false},
    {"VectorDisplacementFactor", {1, 0, 0}, false, false, false},
    {"SpecularColor", {0.2, 0.2, 0.2}, true, true, true},
    {"SpecularFactor", {1, 0, 0}, false, true, true},
    {"ShininessExponent", {20, 0, 0}, false, true, true},
    {"ReflectionColor", {0, 0, 0}, true, true, true},
    {"ReflectionFactor", {1, 0, 0}, false, true, true},
};
// clang-format on

class MaterialProperties : public SurfaceMaterialTest, public ::testing::WithParamInterface<PropertyCase>
{};

TEST_P(MaterialProperties, DefaultsAndFlags)
{
    const PropertyCase& c = GetParam();
    OzmSurfaceLambert* lambert = OzmSurfaceLambert::Create(mManager, "lambert");
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(mManager, "phong");
    // SpecularColor is marked Phong only, so its lookup on the Lambert material must give an
    // invalid property; DiffuseColor must be valid on both.
    EXPECT_EQ(lambert->FindProperty(c.mName).IsValid(), !c.mPhongOnly);
    const OzmProperty property = phong->FindProperty(c.mName);
    ASSERT_TRUE(property.IsValid());
    EXPECT_EQ(property.GetFlag(OzmPropertyFlags::eAnimatable), c.mAnimatable);
    EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic));
    // A color is read as three components, a factor as one double against mDefault[0]:
    // ShininessExponent must read 20 and the two zeros after it play no part.
    if (c.mColor)
    {
        OzmDouble3 value;
        ASSERT_TRUE(property.Get(&value, eOzmDouble3));
        EXPECT_EQ(value, c.mDefault);
    }
    else
    {
        EXPECT_EQ(property.GetDouble(), c.mDefault[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, MaterialProperties, ::testing::ValuesIn(kProperties), OzmPrintedParamName());

// Is() has to follow the base classes upwards: a Phong id is also a Lambert id and a material id,
// but a Lambert id is not a Phong id. The plain material has no DiffuseColor channel.
TEST_F(SurfaceMaterialTest, EachClassNamesItsShadingModel)
{
    OzmSurfaceMaterial* plain = OzmSurfaceMaterial::Create(mManager, "m");
    OzmSurfaceLambert* lambert = OzmSurfaceLambert::Create(mManager, "l");
    OzmSurfacePhong* phong = OzmSurfacePhong::Create(mManager, "p");
    EXPECT_STREQ(plain->ShadingModel.Get().Buffer(), "Unknown");
    EXPECT_FALSE(plain->MultiLayer.Get());
    EXPECT_FALSE(plain->FindProperty("DiffuseColor").IsValid());
    EXPECT_STREQ(lambert->ShadingModel.Get().Buffer(), "Lambert");
    EXPECT_STREQ(phong->ShadingModel.Get().Buffer(), "Phong");
    EXPECT_EQ(phong->Diffuse.Get(), OzmDouble3(0.8, 0.8, 0.8));
    EXPECT_TRUE(phong->GetClassId().Is(OzmSurfaceLambert::ClassId));
    EXPECT_TRUE(phong->GetClassId().Is(OzmSurfaceMaterial::ClassId));
    EXPECT_FALSE(lambert->GetClassId().Is(OzmSurfacePhong::ClassId));
    EXPECT_STREQ(plain->GetTypeName(), "");
}

TEST_F(SurfaceMaterialTest, CreateInAContainerNeedsItsManager)
{
    // The casts pick the overload, since a bare nullptr would fit the object and the manager
    // version alike.
    EXPECT_EQ(OzmSurfacePhong::Create(static_cast<OzmObject*>(nullptr), "p"), nullptr);
    EXPECT_EQ(OzmSurfaceLambert::Create(static_cast<OzmManager*>(nullptr), "l"), nullptr);
    OzmObject* container = OzmObject::Create(mManager, "container");
    OzmSurfaceMaterial* material = OzmSurfaceMaterial::Create(container, "m");
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(container->IsConnectedSrcObject(material));
}

TEST_F(SurfaceMaterialTest, ReplacedNameIsUsedByLaterMaterials)
{
    // The name is a static shared by the whole process. It is put back right after Create(),
    // before the checks, so the other tests still find DiffuseColor; the material keeps the name
    // it was created with.
    const char* saved = OzmSurfaceMaterial::sDiffuse;
    OzmSurfaceMaterial::sDiffuse = "BaseColor";
    OzmSurfaceLambert* lambert = OzmSurfaceLambert::Create(mManager, "l");
    OzmSurfaceMaterial::sDiffuse = saved;
    EXPECT_TRUE(lambert->FindProperty("BaseColor").IsValid());
    EXPECT_FALSE(lambert->FindProperty("DiffuseColor").IsValid());
}

TEST_F(SurfaceMaterialTest, CopyCarriesTheProperties)
{
    OzmSurfacePhong* source = OzmSurfacePhong::Create(mManager, "source");
    OzmSurfacePhong* target = OzmSurfacePhong::Create(mManager, "target");
    // 64 differs from the default of 20, so a copy that left the target untouched would be
    // noticed.
    const double shininess = 64.0;
    source->Shininess.Set(&shininess, eOzmDouble);
    target->CopyFrom(*source);
    EXPECT_EQ(target->Shininess.Get(), 64.0);
    EXPECT_TRUE(*target == *source);
}
}  // namespace
