#include <gtest/gtest.h>

#include "geometry/geometry.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/subdiv.h"
#include "objects/manager.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/stereo_camera.h"

namespace {

// A geometry that claims whatever kind a test gives it, so that a kind and
// a class can disagree.
class KindGeometry : public OzmGeometry
{
public:
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new KindGeometry(manager, name), source);
    }
    static KindGeometry* Make(OzmManager* manager, EType kind)
    {
        // Listed by the manager, so the manager's end frees it.
        auto* made = static_cast<KindGeometry*>(manager->CreateNewObjectFromClassId(ClassId, "kind"));
        made->mKind = kind;
        return made;
    }
    EType GetAttributeType() const override { return mKind; }

protected:
    KindGeometry(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}

private:
    EType mKind = eUnknown;
};

// The manager goes before the test class's id: it destroys the objects of
// that class through the id.
struct NodeGeometryTest : ::testing::Test
{
    NodeGeometryTest() : mManager(OzmManager::Create()), mNode(OzmNode::Create(mManager, "node"))
    {
        KindGeometry::ClassId = mManager->RegisterClass("KindGeometry", OzmGeometry::ClassId, &KindGeometry::Allocate);
    }
    ~NodeGeometryTest() override
    {
        mManager->Destroy();
        KindGeometry::ClassId = OzmClassId();
    }
    NodeGeometryTest(const NodeGeometryTest&) = delete;
    NodeGeometryTest& operator=(const NodeGeometryTest&) = delete;

    // Attaches the attributes in order and makes the one at defaultIndex
    // the default.
    void Attach(std::initializer_list<OzmNodeAttribute*> attributes, int defaultIndex = 0)
    {
        for (OzmNodeAttribute* attribute : attributes) ASSERT_TRUE(mNode->AddNodeAttribute(attribute));
        ASSERT_TRUE(mNode->SetDefaultNodeAttributeIndex(defaultIndex));
    }

    OzmManager* mManager;
    OzmNode* mNode;
};

}  // namespace

TEST_F(NodeGeometryTest, MeshBehindALightDefaultIsFoundButIsNoDefaultGeometry)
{
    OzmLight* light = OzmLight::Create(mManager, "light");
    OzmMesh* mesh = OzmMesh::Create(mManager, "mesh");
    Attach({light, mesh});
    EXPECT_EQ(mNode->GetLight(), light);
    EXPECT_EQ(mNode->GetGeometry(), nullptr);
    EXPECT_EQ(mNode->GetMesh(), mesh);
}

TEST_F(NodeGeometryTest, GeometryIsTheDefaultAttributeOfAGeometryKind)
{
    OzmMesh* mesh = OzmMesh::Create(mManager, "mesh");
    OzmLine* line = OzmLine::Create(mManager, "line");
    Attach({mesh, line}, 1);
    EXPECT_EQ(mNode->GetGeometry(), line);
    // The default geometry is no mesh: the scan finds the mesh before it.
    EXPECT_EQ(mNode->GetMesh(), mesh);
    mNode->SetDefaultNodeAttributeIndex(0);
    EXPECT_EQ(mNode->GetGeometry(), mesh);
    EXPECT_EQ(mNode->GetMesh(), mesh);
}

TEST_F(NodeGeometryTest, SubDivIsFoundBehindALightAndIsTheDefaultGeometryOfItsKind)
{
    OzmLight* light = OzmLight::Create(mManager, "light");
    OzmMesh* mesh = OzmMesh::Create(mManager, "mesh");
    OzmSubDiv* subdiv = OzmSubDiv::Create(mManager, "subdiv");
    Attach({light, mesh, subdiv});
    EXPECT_EQ(mNode->GetSubDiv(), subdiv);
    EXPECT_EQ(mNode->GetMesh(), mesh);
    mNode->SetDefaultNodeAttributeIndex(2);
    EXPECT_EQ(mNode->GetGeometry(), subdiv);
    EXPECT_EQ(mNode->GetSubDiv(), subdiv);
}

TEST_F(NodeGeometryTest, NoAttributeGivesNoGeometry)
{
    EXPECT_EQ(mNode->GetGeometry(), nullptr);
    EXPECT_EQ(mNode->GetMesh(), nullptr);
}

TEST_F(NodeGeometryTest, AGeometryOfAnotherKindIsNoDefaultGeometry)
{
    // A geometry class whose kind is not a geometry kind (a shape here).
    KindGeometry* shape = KindGeometry::Make(mManager, OzmNodeAttribute::eShape);
    OzmMesh* mesh = OzmMesh::Create(mManager, "mesh");
    Attach({shape, mesh});
    EXPECT_EQ(mNode->GetGeometry(), nullptr);
    EXPECT_EQ(mNode->GetMesh(), mesh);
}

// The kind picks the attribute and the class must then fit: a mesh-kind
// attribute of another class hides a real mesh behind it.
TEST_F(NodeGeometryTest, TheFirstAttributeOfTheKindMustBeOfTheClass)
{
    struct Case
    {
        const char* name;
        int defaultIndex;  // among {light, kind geometry, mesh}
        OzmNodeAttribute::EType kind;
        bool meshFound;
    };
    const Case cases[] = {
        {"default mesh kind of another class", 1, OzmNodeAttribute::eMesh, false},
        {"default geometry of another kind", 1, OzmNodeAttribute::eNurbs, true},
        {"scan meets the mesh kind first", 0, OzmNodeAttribute::eMesh, false},
        {"scan passes another kind", 0, OzmNodeAttribute::eNurbs, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmNode* node = OzmNode::Create(mManager, c.name);
        OzmLight* light = OzmLight::Create(mManager, "light");
        KindGeometry* other = KindGeometry::Make(mManager, c.kind);
        OzmMesh* mesh = OzmMesh::Create(mManager, "mesh");
        node->AddNodeAttribute(light);
        node->AddNodeAttribute(other);
        node->AddNodeAttribute(mesh);
        ASSERT_TRUE(node->SetDefaultNodeAttributeIndex(c.defaultIndex));
        EXPECT_EQ(node->GetMesh(), c.meshFound ? mesh : nullptr);
    }
}

TEST_F(NodeGeometryTest, KindsWithoutTheirClassAnswerNull)
{
    // A geometry claiming each kind: none of them is of the kind's class.
    const OzmNodeAttribute::EType kinds[] = {OzmNodeAttribute::eNurbs,        OzmNodeAttribute::ePatch,
                                             OzmNodeAttribute::eNurbsCurve,   OzmNodeAttribute::eTrimNurbsSurface,
                                             OzmNodeAttribute::eNurbsSurface, OzmNodeAttribute::eSubDiv};
    for (OzmNodeAttribute::EType kind : kinds)
    {
        SCOPED_TRACE(int(kind));
        OzmNode* node = OzmNode::Create(mManager, "n");
        KindGeometry* geometry = KindGeometry::Make(mManager, kind);
        node->AddNodeAttribute(geometry);
        EXPECT_EQ(node->GetGeometry(), geometry);
        EXPECT_EQ(node->GetMesh(), nullptr);
        EXPECT_EQ(node->GetNurbs(), nullptr);
        EXPECT_EQ(node->GetPatch(), nullptr);
        EXPECT_EQ(node->GetNurbsCurve(), nullptr);
        EXPECT_EQ(node->GetTrimNurbsSurface(), nullptr);
        EXPECT_EQ(node->GetNurbsSurface(), nullptr);
        EXPECT_EQ(node->GetSubDiv(), nullptr);
    }
}

TEST_F(NodeGeometryTest, CameraGettersTellCamerasStereoRigsAndSwitchersApart)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "camera");
    OzmCameraStereo* stereo = OzmCameraStereo::Create(mManager, "stereo");
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(mManager, "switcher");
    Attach({camera, stereo, switcher});
    EXPECT_EQ(mNode->GetCamera(), camera);
    EXPECT_EQ(mNode->GetCameraSwitcher(), nullptr);
    mNode->SetDefaultNodeAttributeIndex(1);
    // A stereo rig is a camera by class but not by kind.
    EXPECT_EQ(mNode->GetCamera(), nullptr);
    mNode->SetDefaultNodeAttributeIndex(2);
    EXPECT_EQ(mNode->GetCameraSwitcher(), switcher);
    EXPECT_EQ(mNode->GetCamera(), nullptr);
    EXPECT_EQ(mNode->GetOpticalReference(), nullptr);
}
