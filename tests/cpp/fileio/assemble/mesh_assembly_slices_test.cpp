// Meshes built from parallel slices of a file's own arrays: which faces are
// kept and how they are wound, each element kind by each mapping, a large
// mesh built in slices against a plain reference, and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/assemble/mesh_assembly.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"

namespace {
using Assembly = OzmMeshAssembly;

// The slices take a file's arrays as raw bytes. This only changes the pointer's type, so the array
// behind it must stay alive until the build is done.
const unsigned char* Bytes(const void* data)
{
    return static_cast<const unsigned char*>(data);
}

// Six points; p5 lies on the line through p0 and p1.
const float kPoints[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0.5f, 0, 2, 0, 0};
// A quad, a face of one corner (left out), a triangle, an empty face, a
// triangle whose first corner makes no turn and a last face of one corner:
// the kept faces end at file corner 11 of 12.
const int32_t kCounts[] = {4, 1, 3, 0, 3, 1};
// The faces start at file corners 0, 4, 5, 8, 8 and 11; the empty face takes none.
const int32_t kCorners[] = {0, 1, 2, 3, 4, 1, 4, 2, 0, 1, 5, 3};
// Each kept corner's file corner, as given and reversed.
const int kMapKept[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10};
// The quad's corners 0..3 and the triangle's 5..7 run backwards, each within its own face. Corners
// 8..10 stay in order because p0, p1 and p5 lie on one line, and corner 4 is missing because its
// face is left out.
const int kMapReversed[] = {3, 2, 1, 0, 7, 6, 5, 8, 9, 10};

// Describes the arrays above. The corner count is the sum of all face counts, 4 + 1 + 3 + 0 + 3 +
// 1 = 12, with the faces that are left out included.
Assembly::SliceFaces Faces(bool reverse)
{
    Assembly::SliceFaces faces;
    faces.mPoints = Bytes(kPoints);
    faces.mPointCount = 6;
    faces.mCounts = Bytes(kCounts);
    faces.mFaceCount = 6;
    faces.mCorners = Bytes(kCorners);
    faces.mCornerCount = 12;
    faces.mReverseTurning = reverse;
    return faces;
}

// Twelve items of four floats: item i is i + 0.25 j in component j.
std::vector<float> Values()
{
    // Quarters are exact in float and double, so the tests can compare for equality. Item 2, for
    // example, is 2, 2.25, 2.5, 2.75.
    std::vector<float> values;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 4; ++j) values.push_back(float(i) + 0.25f * float(j));
    return values;
}

// Flattens the mesh's polygons into one list of point indices, in polygon and corner order.
std::vector<int> Corners(const OzmMesh& mesh)
{
    std::vector<int> corners;
    for (int p = 0; p < mesh.GetPolygonCount(); ++p)
        for (int k = 0; k < mesh.GetPolygonSize(p); ++k) corners.push_back(mesh.GetPolygonVertex(p, k));
    return corners;
}

// Gives each test a manager and a mesh. Tests that build several times create further meshes from
// the manager, so that each build starts with an empty one.
class MeshAssemblySlicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = OzmManager::Create();
        mMesh = OzmMesh::Create(mManager, "mesh");
    }
    void TearDown() override { mManager->Destroy(); }

    OzmManager* mManager = nullptr;
    OzmMesh* mMesh = nullptr;
};

// Measuring comes first and yields the counts; building then fills the mesh from the same faces.
TEST_F(MeshAssemblySlicesTest, FacesKeptAndWound)
{
    struct Case
    {
        bool mReverse;
        std::vector<int> mCorners;
    };
    const Case cases[] = {
        {false, {0, 1, 2, 3, 1, 4, 2, 0, 1, 5}},
        // Both turning faces reversed, the one without a turn kept.
        {true, {3, 2, 1, 0, 2, 4, 1, 0, 1, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mReverse);
        OzmMesh* mesh = OzmMesh::Create(mManager, "");
        Assembly assembly;
        OzmStatus status;
        ASSERT_TRUE(assembly.MeasureSlices(Faces(c.mReverse), status));
        // Of the six faces the empty one and the two of one corner are dropped, leaving 4 + 3 + 3
        // = 10 corners.
        EXPECT_EQ(assembly.GetSlicePolygonCount(), 3);
        EXPECT_EQ(assembly.GetSliceCornerCount(), 10);
        // One past the last file corner that a kept face uses, which is corner 10. It is not the
        // number of kept corners: corner 4 lies before it but is dropped.
        EXPECT_EQ(assembly.GetSliceCornerEnd(), 11);
        ASSERT_TRUE(assembly.BuildSlices(*mesh, status));
        EXPECT_EQ(Corners(*mesh), c.mCorners);
        ASSERT_EQ(mesh->GetControlPointsCount(), 6);
        EXPECT_EQ(mesh->GetControlPoints()[4], OzmVector4(2, 0.5, 0, 1));
        // Polygon 1 is the file's face 2, since the face of one corner before it is left out.
        EXPECT_EQ(mesh->GetPolygonSize(1), 3);
        mesh->Destroy();
    }
}

// The item an element of kind and width holds for value row v.
OzmVector4 Expected(Assembly::EElement kind, int width, const float* v)
{
    // A UV uses the first two floats whatever its width; the zeros only fill the vector up for
    // comparison.
    if (kind == Assembly::eElementUV) return OzmVector4(v[0], v[1], 0, 0);
    if (kind == Assembly::eElementColor)
    {
        // A colour keeps its channels within 0..1.
        const OzmColor c(v[0], v[1], v[2], width > 3 ? v[3] : 1.0);
        return OzmVector4(c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    }
    // With three floats a row the fourth component is 1.
    return OzmVector4(v[0], v[1], v[2], width > 3 ? v[3] : 1.0);
}

// Reads item i of the direct array into the same four-component form that Expected returns, so
// that the kinds can be compared in one way.
OzmVector4 Item(const OzmLayerElement& element, Assembly::EElement kind, int i)
{
    switch (kind)
    {
    case Assembly::eElementUV:
    {
        const OzmVector2 uv = static_cast<const OzmLayerElementUV&>(element).GetDirectArray().GetAt(i);
        return OzmVector4(uv[0], uv[1], 0, 0);
    }
    case Assembly::eElementColor:
    {
        const OzmColor c = static_cast<const OzmLayerElementVertexColor&>(element).GetDirectArray().GetAt(i);
        return OzmVector4(c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    }
    // Normals, tangents and binormals share one template class. A kind stored in another class
    // needs a case of its own, as this cast does not check.
    default:
        return static_cast<const OzmLayerElementTemplate<OzmVector4>&>(element).GetDirectArray().GetAt(i);
    }
}

// Copies the element's index array into a vector, which can be compared as a whole. The kind must
// be the element's real one, as it chooses the cast.
std::vector<int> Indices(const OzmLayerElement& element, Assembly::EElement kind)
{
    const OzmLayerElementArrayTemplate<int>* index = nullptr;
    if (kind == Assembly::eElementUV)
        index = &static_cast<const OzmLayerElementUV&>(element).GetIndexArray();
    else if (kind == Assembly::eElementColor)
        index = &static_cast<const OzmLayerElementVertexColor&>(element).GetIndexArray();
    else
        index = &static_cast<const OzmLayerElementTemplate<OzmVector4>&>(element).GetIndexArray();
    std::vector<int> out;
    for (int i = 0; i < index->GetCount(); ++i) out.push_back(index->GetAt(i));
    return out;
}

// Finds the first element of a kind in the mesh. It gives null when the mesh has none and also for
// kinds without a case here, such as material.
OzmLayerElement* Made(OzmMesh& mesh, Assembly::EElement kind)
{
    switch (kind)
    {
    case Assembly::eElementNormal:
        return mesh.GetElementNormal(0);
    case Assembly::eElementTangent:
        return mesh.GetElementTangent(0);
    case Assembly::eElementBinormal:
        return mesh.GetElementBinormal(0);
    case Assembly::eElementUV:
        return mesh.GetElementUV(0);
    case Assembly::eElementColor:
        return mesh.GetElementVertexColor(0);
    default:
        return nullptr;
    }
}

// Builds a mesh for each of the seven kinds and widths with each of the seven mappings, all with
// reversed faces, then compares modes, items and indices.
TEST_F(MeshAssemblySlicesTest, EveryKindByEveryMapping)
{
    const std::vector<float> values = Values();
    // Value indices expand rows 11, 10, ... 0 into the element's items.
    std::vector<uint32_t> expand;
    for (uint32_t i = 0; i < 12; ++i) expand.push_back(11 - i);
    // One index a file corner, into twelve items.
    const uint32_t byCorner[] = {5, 4, 3, 2, 1, 0, 11, 10, 9, 8, 7, 6};
    // What is given for one mapping and what the element must look like afterwards.
    struct Mapping
    {
        const char* mName;
        Assembly::ESliceMapping mMapping;
        // The number of items the element ends up with; with value indices it counts those
        // indices, not the rows they point into.
        int mCount;      // items
        bool mThrough;   // corner indices
        bool mExpanded;  // value indices
        OzmLayerElement::EMappingMode mMode;
        OzmLayerElement::EReferenceMode mReference;
        // The expected index array; left empty for direct elements, which are not compared by
        // index.
        std::vector<int> mIndex;  // reversed faces
    };
    // By file corner the items keep the file's order and the element's indices do the reordering,
    // so the expected indices are the corner map itself.
    const std::vector<int> map(std::begin(kMapReversed), std::end(kMapReversed));
    std::vector<int> through;
    // Each kept corner looks up its file corner's index: the first is file corner 3, which holds
    // 2. The whole list is 2 3 4 5 10 11 0 9 8 7.
    for (int c : map) through.push_back(int(byCorner[c]));
    // The plain rows give the fewest items their mapping accepts: 6 for the points, 11 up to the
    // corner end, 10 for the kept corners and 3 for the polygons. In corner order the items stay
    // direct and are not moved when a face is reversed.
    const Mapping mappings[] = {
        {"by point",
         Assembly::eSliceByPoint,
         6,
         false,
         false,
         OzmLayerElement::eByControlPoint,
         OzmLayerElement::eDirect,
         {}},
        {"by point, expanded",
         Assembly::eSliceByPoint,
         7,
         false,
         true,
         OzmLayerElement::eByControlPoint,
         OzmLayerElement::eDirect,
         {}},
        {"by file corner", Assembly::eSliceByFileCorner, 11, false, false, OzmLayerElement::eByPolygonVertex,
         OzmLayerElement::eIndexToDirect, map},
        {"by file corner, expanded", Assembly::eSliceByFileCorner, 12, false, true, OzmLayerElement::eByPolygonVertex,
         OzmLayerElement::eIndexToDirect, map},
        {"through corner indices", Assembly::eSliceByFileCorner, 12, true, false, OzmLayerElement::eByPolygonVertex,
         OzmLayerElement::eIndexToDirect, through},
        {"in corner order",
         Assembly::eSliceInCornerOrder,
         10,
         false,
         false,
         OzmLayerElement::eByPolygonVertex,
         OzmLayerElement::eDirect,
         {}},
        {"polygon per corner",
         Assembly::eSlicePolygonPerCorner,
         3,
         false,
         false,
         OzmLayerElement::eByPolygonVertex,
         OzmLayerElement::eIndexToDirect,
         {0, 0, 0, 0, 1, 1, 1, 2, 2, 2}},
    };
    struct Kind
    {
        Assembly::EElement mKind;
        int mWidth;
    };
    // Widths above and below four cover both the fourth component read from the file and the one
    // filled in; the UV of width 4 checks that surplus floats are stepped over.
    const Kind kinds[] = {{Assembly::eElementNormal, 3},   {Assembly::eElementTangent, 4},
                          {Assembly::eElementBinormal, 3}, {Assembly::eElementUV, 2},
                          {Assembly::eElementUV, 4},       {Assembly::eElementColor, 3},
                          {Assembly::eElementColor, 4}};
    for (const Kind& kind : kinds)
        for (const Mapping& m : mappings)
        {
            SCOPED_TRACE(std::string(m.mName) + ", kind " + std::to_string(kind.mKind) + " width " +
                         std::to_string(kind.mWidth));
            // Rows of width floats, packed.
            std::vector<float> rows;
            // Takes the first floats of each four-float row, so row i here starts at i * width
            // while values keeps it at i * 4.
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < kind.mWidth; ++j) rows.push_back(values[size_t(i) * 4 + size_t(j)]);
            OzmMesh* mesh = OzmMesh::Create(mManager, "");
            Assembly assembly;
            OzmStatus status;
            // Must come before the element is added, because its lists are checked against the
            // measured points, corners and polygons.
            ASSERT_TRUE(assembly.MeasureSlices(Faces(true), status));
            Assembly::SliceElement element;
            element.mKind = kind.mKind;
            element.mMapping = m.mMapping;
            element.mValues = Bytes(rows.data());
            element.mWidth = kind.mWidth;
            element.mValueCount = m.mCount;
            // Here mValueCount is the number of value indices used and mValueListCount the number
            // of rows they may name. By point, 7 indices over 12 rows give the items rows 11 down
            // to 5.
            if (m.mExpanded)
            {
                element.mValueIndices = Bytes(expand.data());
                element.mValueListCount = 12;
            }
            // Corner indices choose an item for each file corner, the dropped ones included, so
            // the list has twelve entries.
            if (m.mThrough)
            {
                element.mCornerIndices = Bytes(byCorner);
                element.mCornerIndexCount = 12;
            }
            // Given for each kind but compared only for UVs.
            element.mName = "map1";
            ASSERT_TRUE(assembly.AddSliceElement(element));
            ASSERT_TRUE(assembly.BuildSlices(*mesh, status));
            const OzmLayerElement* made = Made(*mesh, kind.mKind);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->GetMappingMode(), m.mMode);
            EXPECT_EQ(made->GetReferenceMode(), m.mReference);
            if (kind.mKind == Assembly::eElementUV)
            {
                EXPECT_STREQ(made->GetName(), "map1");
            }
            for (int i = 0; i < m.mCount; ++i)
            {
                // Expanded items follow the value indices: item 0 is row 11, item 1 row 10.
                const int row = m.mExpanded ? 11 - i : i;
                ASSERT_EQ(Item(*made, kind.mKind, i), Expected(kind.mKind, kind.mWidth, &values[size_t(row) * 4]))
                    << "item " << i;
            }
            if (m.mReference == OzmLayerElement::eIndexToDirect)
            {
                EXPECT_EQ(Indices(*made, kind.mKind), m.mIndex);
            }
            mesh->Destroy();
        }
}

TEST_F(MeshAssemblySlicesTest, SeveralElementsByFileCornerEachFollowTheMap)
{
    // Only the first of each form is written beside the faces; the others
    // are filled from the corner map afterwards, which an element without
    // corner indices need not hold.
    const std::vector<float> values = Values();
    // Corner index lists with different contents, so an element filled from the other one's list
    // would show.
    const uint32_t first[] = {5, 4, 3, 2, 1, 0, 11, 10, 9, 8, 7, 6};
    const uint32_t second[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    // A null mCornerIndices stands for an element whose index array is the corner map.
    struct Given
    {
        Assembly::EElement mKind;
        const uint32_t* mCornerIndices;
    };
    // The second set has two elements of each form, mixed, so the tangent and the second corner
    // index list come after the first of their form.
    const std::vector<std::vector<Given>> sets = {
        {{Assembly::eElementUV, first}, {Assembly::eElementColor, second}},
        {{Assembly::eElementNormal, nullptr},
         {Assembly::eElementUV, first},
         {Assembly::eElementTangent, nullptr},
         {Assembly::eElementColor, second}},
    };
    for (const std::vector<Given>& set : sets)
    {
        SCOPED_TRACE(set.size());
        OzmMesh* mesh = OzmMesh::Create(mManager, "");
        Assembly assembly;
        OzmStatus status;
        ASSERT_TRUE(assembly.MeasureSlices(Faces(false), status));
        for (const Given& given : set)
        {
            Assembly::SliceElement element;
            element.mKind = given.mKind;
            element.mMapping = Assembly::eSliceByFileCorner;
            element.mValues = Bytes(values.data());
            element.mWidth = 4;
            element.mValueCount = 12;
            element.mCornerIndices = Bytes(given.mCornerIndices);
            // The count must agree with the pointer: no list, no entries.
            element.mCornerIndexCount = given.mCornerIndices ? 12 : 0;
            ASSERT_TRUE(assembly.AddSliceElement(element));
        }
        ASSERT_TRUE(assembly.BuildSlices(*mesh, status));
        for (const Given& given : set)
        {
            std::vector<int> expected;
            // For the fifth kept corner, file corner 5, this expects 0 through first, 3 through
            // second and 5 without corner indices.
            for (int c : kMapKept) expected.push_back(given.mCornerIndices ? int(given.mCornerIndices[c]) : c);
            const OzmLayerElement* made = Made(*mesh, given.mKind);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(Indices(*made, given.mKind), expected) << "kind " << given.mKind;
        }
        mesh->Destroy();
    }
}

// Builds 400000 faces in slices and compares them with a simple loop that handles one face after
// the other. Slice borders fall at places the small meshes do not reach, so a wrong offset between
// slices shows here.
TEST_F(MeshAssemblySlicesTest, LargeMeshInSlicesMatchesAPlainBuild)
{
    // Faces of every size from 0 to 6, quads mostly and in runs (the pairs
    // path), over points on a bumpy sheet so that the windings differ.
    constexpr int kSide = 400;
    std::vector<float> points;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            points.push_back(float(x));
            points.push_back(float(y));
            points.push_back(float((x * 7 + y * 13) % 5));
        }
    const int pointCount = kSide * kSide;
    std::vector<int32_t> counts, corners;
    // A fixed start makes the same mesh on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps at 32 bits by definition.
    uint32_t seed = 1;
    for (int f = 0; f < 400000; ++f)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top four bits choose a quad in 10 of 16 values. Otherwise the top eight bits, then
        // 160..255, give a size of 0..6, which may again be 4.
        const int k = (seed >> 28) < 10 ? 4 : int((seed >> 24) % 7);
        counts.push_back(k);
        for (int j = 0; j < k; ++j)
        {
            seed = seed * 1664525u + 1013904223u;
            // The low eight bits are dropped, since in a generator that wraps at a power of two
            // they repeat after few steps.
            corners.push_back(int32_t((seed >> 8) % uint32_t(pointCount)));
        }
    }
    std::vector<uint32_t> uvIndices;
    // Runs backwards, corner c naming item size - 1 - c, so that an index array holding the file
    // corner instead of its index is noticed.
    for (size_t c = 0; c < corners.size(); ++c) uvIndices.push_back(uint32_t(corners.size() - 1 - c));

    Assembly::SliceFaces faces;
    faces.mPoints = Bytes(points.data());
    faces.mPointCount = pointCount;
    faces.mCounts = Bytes(counts.data());
    faces.mFaceCount = int(counts.size());
    faces.mCorners = Bytes(corners.data());
    faces.mCornerCount = corners.size();
    faces.mReverseTurning = true;
    Assembly assembly;
    OzmStatus status;
    ASSERT_TRUE(assembly.MeasureSlices(faces, status));
    // One value throughout is enough, as this test compares the indices only; the arrays just need
    // an item for each file corner.
    std::vector<float> normals(corners.size() * 3, 0.5f);
    std::vector<float> uvs(corners.size() * 2, 0.25f);
    // Kind and width are not set here: the element relies on its defaults for a normal of three
    // floats.
    Assembly::SliceElement normal;
    normal.mMapping = Assembly::eSliceByFileCorner;
    normal.mValues = Bytes(normals.data());
    normal.mValueCount = int(corners.size());
    ASSERT_TRUE(assembly.AddSliceElement(normal));
    Assembly::SliceElement uv;
    uv.mKind = Assembly::eElementUV;
    uv.mMapping = Assembly::eSliceByFileCorner;
    uv.mValues = Bytes(uvs.data());
    uv.mWidth = 2;
    uv.mValueCount = int(corners.size());
    uv.mCornerIndices = Bytes(uvIndices.data());
    uv.mCornerIndexCount = uvIndices.size();
    ASSERT_TRUE(assembly.AddSliceElement(uv));
    ASSERT_TRUE(assembly.BuildSlices(*mMesh, status));

    // The reference: face by face, reversed unless the first corner's
    // edges are parallel.
    std::vector<int> list, map;
    std::vector<int> sizes;
    // Coordinate i of point p as a double. The coordinates are small whole numbers, so the
    // products below are exact and the comparison with zero is reliable.
    const auto at = [&](int p, int i) { return double(points[size_t(p) * 3 + size_t(i)]); };
    size_t s = 0;
    for (int32_t k : counts)
    {
        // Faces of no or one corner add nothing to the lists, but their corners still count in s.
        if (k >= 2)
        {
            // The first corner with its two neighbours, the next one and the face's last. In a
            // face of two corners both neighbours are the same corner, the edges are parallel and
            // the face is kept as given.
            const int p0 = corners[s], p1 = corners[s + 1], pl = corners[s + size_t(k) - 1];
            double a[3], b[3];
            for (int i = 0; i < 3; ++i)
            {
                a[i] = at(p1, i) - at(p0, i);
                b[i] = at(p0, i) - at(pl, i);
            }
            // c is a x b and d is a x c, which makes b . d equal to minus the squared length of a
            // x b. It is never above zero and reaches zero only for parallel or empty edges.
            const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const double d[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
            // With edges a = (1, 0, 0) and b = (0, -1, 0), c is (0, 0, -1), d is (0, 1, 0) and the
            // sum is -1, so the face is reversed.
            const bool keep = b[0] * d[0] + b[1] * d[1] + b[2] * d[2] >= 0.0;
            for (int j = 0; j < k; ++j)
            {
                // Reversing goes from the face's last corner s + k - 1 down to s, so a reversed
                // face starts with what was its last corner.
                const size_t corner = keep ? s + size_t(j) : s + size_t(k) - 1 - size_t(j);
                list.push_back(corners[corner]);
                map.push_back(int(corner));
            }
            sizes.push_back(k);
        }
        // Moves on for dropped faces too, or each later face would read the wrong corners.
        s += size_t(k);
    }
    ASSERT_EQ(mMesh->GetPolygonCount(), int(sizes.size()));
    // Must hold before the comparison below, which reads as many vertices from the mesh as the
    // reference has.
    ASSERT_EQ(mMesh->GetPolygonVertexCount(), int(list.size()));
    const int* vertices = mMesh->GetPolygonVertices();
    EXPECT_TRUE(std::equal(list.begin(), list.end(), vertices));
    // A sample of the sizes, every 997th polygon; the vertex list is compared in full.
    for (size_t p = 0; p < sizes.size(); p += 997) ASSERT_EQ(mMesh->GetPolygonSize(int(p)), sizes[p]);
    const std::vector<int> normalIndex = Indices(*mMesh->GetElementNormal(0), Assembly::eElementNormal);
    EXPECT_EQ(normalIndex, map);
    const std::vector<int> uvIndex = Indices(*mMesh->GetElementUV(0), Assembly::eElementUV);
    ASSERT_EQ(uvIndex.size(), map.size());
    // Two steps: the map gives the kept corner's file corner, and that corner's entry in the given
    // list is the index expected.
    for (size_t i = 0; i < map.size(); ++i) ASSERT_EQ(uvIndex[i], int(uvIndices[size_t(map[i])])) << i;
    // The last point, at x = y = 399. Its height is 7980 % 5 = 0.
    EXPECT_EQ(mMesh->GetControlPoints()[pointCount - 1], OzmVector4(kSide - 1, kSide - 1, (7 * 399 + 13 * 399) % 5, 1));
}

// Bad counts are refused while measuring, bad point indices only while building. Both leave the
// same status code and a message naming the place.
TEST_F(MeshAssemblySlicesTest, FacesThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* mName;
        std::vector<int32_t> mCounts;
        std::vector<int32_t> mCorners;
        // Whether measuring succeeds, in which case the refusal must come from the build.
        bool mMeasured;
        const char* mStatus;
    };
    // The second row adds up to 3 + 4 = 7 corners where six are listed. The last row shows that
    // the corner of a face that is left out is checked as well, although no polygon would use it.
    const Case cases[] = {
        {"negative count", {3, -1, 3}, {0, 1, 2, 0, 1, 2}, false, "face 1 has -1 corners"},
        {"counts beyond the list", {3, 4}, {0, 1, 2, 0, 1, 2}, false, "faces of 7 corners over a list of 6"},
        {"corner naming no point", {3, 3}, {0, 1, 2, 0, 6, 2}, true, "corner 4: point index 6 outside 0..5"},
        {"negative corner in a face left out", {3, 1}, {0, 1, 2, -1}, true, "corner 3: point index -1 outside 0..5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Keeps the six points, hence the 0..5 in the messages, and replaces the counts and
        // corners.
        Assembly::SliceFaces faces = Faces(false);
        faces.mCounts = Bytes(c.mCounts.data());
        faces.mFaceCount = int(c.mCounts.size());
        faces.mCorners = Bytes(c.mCorners.data());
        faces.mCornerCount = c.mCorners.size();
        OzmMesh* mesh = OzmMesh::Create(mManager, "");
        Assembly assembly;
        OzmStatus status;
        const bool measured = assembly.MeasureSlices(faces, status);
        EXPECT_EQ(measured, c.mMeasured);
        if (measured)
        {
            EXPECT_FALSE(assembly.BuildSlices(*mesh, status));
        }
        EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
        EXPECT_STREQ(status.GetErrorString(), c.mStatus);
        // Faces that did not measure build nothing.
        OzmStatus again;
        if (!measured)
        {
            // A separate status keeps this second refusal apart from the message checked above.
            EXPECT_FALSE(assembly.BuildSlices(*mesh, again));
            EXPECT_EQ(mesh->GetPolygonCount(), 0);
        }
        mesh->Destroy();
    }
}

// Each element breaks one rule and is refused when it is added, while the assembly stays usable
// and builds the faces without it.
TEST_F(MeshAssemblySlicesTest, ElementsThatDoNotFitAreNotTaken)
{
    const std::vector<float> values = Values();
    // The third index is one past the list of twelve rows, whose last is 11.
    const uint32_t outside[] = {0, 1, 12};
    // Each corner names the item of its own number, so twelve entries need twelve items.
    const uint32_t corners[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case
    {
        const char* mName;
        Assembly::EElement mKind;
        int mWidth;
        Assembly::ESliceMapping mMapping;
        int mCount;
        const uint32_t* mValueIndices;
        const uint32_t* mCornerIndices;
        uint64_t mCornerIndexCount;
    };
    // The faces set the limits: 6 points, corner end 11, 10 kept corners and 3 polygons; the short
    // lists are one below theirs. In the row with 11 values the only bad index is the 11 at file
    // corner 11, past the corner end, so the whole corner index list is checked and not just the
    // part in use.
    const Case cases[] = {
        {"fewer values than points", Assembly::eElementNormal, 3, Assembly::eSliceByPoint, 5, nullptr, nullptr, 0},
        {"values short of the corner end", Assembly::eElementUV, 2, Assembly::eSliceByFileCorner, 10, nullptr, nullptr,
         0},
        {"corner indices short of the corner end", Assembly::eElementUV, 2, Assembly::eSliceByFileCorner, 12, nullptr,
         corners, 10},
        {"corner index past the values", Assembly::eElementUV, 2, Assembly::eSliceByFileCorner, 11, nullptr, corners,
         12},
        {"value index past the list", Assembly::eElementNormal, 3, Assembly::eSlicePolygonPerCorner, 3, outside,
         nullptr, 0},
        {"fewer values than kept corners", Assembly::eElementColor, 4, Assembly::eSliceInCornerOrder, 9, nullptr,
         nullptr, 0},
        {"fewer values than polygons", Assembly::eElementTangent, 3, Assembly::eSlicePolygonPerCorner, 2, nullptr,
         nullptr, 0},
        {"a UV of one float", Assembly::eElementUV, 1, Assembly::eSliceByPoint, 12, nullptr, nullptr, 0},
        {"a normal of two floats", Assembly::eElementNormal, 2, Assembly::eSliceByPoint, 12, nullptr, nullptr, 0},
        {"a kind without float values", Assembly::eElementMaterial, 3, Assembly::eSliceByPoint, 12, nullptr, nullptr,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Assembly assembly;
        OzmStatus status;
        ASSERT_TRUE(assembly.MeasureSlices(Faces(false), status));
        Assembly::SliceElement element;
        element.mKind = c.mKind;
        element.mMapping = c.mMapping;
        element.mValues = Bytes(values.data());
        element.mWidth = c.mWidth;
        element.mValueCount = c.mCount;
        // Without value indices the rows are the items, and mValueCount alone tells how many there
        // are.
        if (c.mValueIndices)
        {
            element.mValueIndices = Bytes(c.mValueIndices);
            element.mValueListCount = 12;
        }
        element.mCornerIndices = Bytes(c.mCornerIndices);
        element.mCornerIndexCount = c.mCornerIndexCount;
        EXPECT_FALSE(assembly.AddSliceElement(element));
        // Nothing taken: the mesh gets none.
        OzmMesh* mesh = OzmMesh::Create(mManager, "");
        // A refused element does not make the build fail.
        ASSERT_TRUE(assembly.BuildSlices(*mesh, status));
        EXPECT_EQ(Made(*mesh, c.mKind), nullptr);
        // The three kept faces are all there.
        EXPECT_EQ(mesh->GetPolygonCount(), 3);
        mesh->Destroy();
    }
}
}  // namespace
