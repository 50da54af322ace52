// NURBS curves and surfaces, patches, trimmed surfaces, boundaries, lines
// and weighted maps through whole version-7 files: round trips in both
// forms, the fields as written, and hand-edited files carrying bad cases.

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/amatrix.h"
#include "cpp/fileio/native_file_fixture.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/boundary.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/trim_nurbs_surface.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/weighted_mapping.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::World;

// A mode other than eASCII is saved in the binary form. The result is true just when the fixture's
// save returns true and the status holds no error, so a writer that reports success but leaves an
// error in the status still counts as failed.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status)
{
    const FileKind kind = mode == OzmWriterOzm7::eASCII ? FileKind::eV7Ascii : FileKind::eV7Binary;
    return native_test::Save(world, path, kind, status) && !status.Error();
}

// Text files are loaded through here too, although the kind passed is the binary one: the caller
// does not tell the loader which of the two forms the file has. With relaxed left false, bad array
// contents are reported as errors instead of being let through.
bool Load(World& world, const std::string& path, OzmStatus& status, bool relaxed = false)
{
    return native_test::Load(world, path, FileKind::eV7Binary, status, relaxed);
}

// Copies the raw knots into a vector so that EXPECT_EQ can compare length and values in one go. A
// null pointer gives an empty vector; otherwise count must not exceed what the storage holds.
std::vector<double> Knots(const double* storage, int count)
{
    return storage ? std::vector<double>(storage, storage + count) : std::vector<double>();
}

// Compares all four components exactly, without a tolerance, so the weight in slot 3 counts as
// much as the position.
void ExpectSamePoints(const OzmGeometryBase* a, const OzmGeometryBase* b)
{
    // The counts are asserted first because the loop indexes both objects by a's count. A failing
    // ASSERT leaves this helper and not the calling test, which goes on with its next check.
    ASSERT_EQ(a->GetControlPointsCount(), b->GetControlPointsCount());
    for (int i = 0; i < a->GetControlPointsCount(); ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(a->GetControlPointAt(i)[k], b->GetControlPointAt(i)[k]) << i;
}

// ---- The scene every test starts from ----------------------------------------------

OzmNurbsCurve* AddCurve(World& world, const char* name = "curve")
{
    OzmNurbsCurve* curve = world.Add<OzmNurbsCurve>(name);
    curve->SetOrder(4);
    curve->InitControlPoints(4, OzmNurbsCurve::eOpen);
    // Point 2 becomes (2, 4, -2, 0.5), the one point whose weight is not 1. That weight is what
    // makes the stored curve rational, and the pivot test and the edited files rely on these
    // numbers.
    for (int i = 0; i < 4; ++i) curve->SetControlPointAt(OzmVector4(i, i * i, -i, i == 2 ? 0.5 : 1.0), i);
    // An open curve of 4 points and order 4 needs 4 + 4 = 8 knots. Repeating 0 and 1 four times
    // clamps the curve to its end points.
    const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) curve->GetKnotVector()[i] = knots[i];
    return curve;
}

template <class Grid>
void FillGrid(Grid* grid, typename Grid::EType uType, typename Grid::EType vType)
{
    // Orders, steps, point counts and knot spacing all differ between U and V, so a reader or
    // writer that exchanged the two directions would be noticed. Both surface classes offer these
    // setters, which is why one template serves them.
    grid->SetOrder(3, 2);
    grid->SetStep(7, 9);
    grid->SetSurfaceMode(OzmGeometry::eLow);
    grid->InitControlPoints(4, uType, 3, vType);
    // U runs fastest: point i lies at column i % 4 and row i / 4, so point 5 is (1, 1, 1.25, 2).
    // The third component, 0.25 * i, is different for every point and so identifies it after a
    // flip.
    for (int i = 0; i < 12; ++i) grid->SetControlPointAt(OzmVector4(i % 4, i / 4, 0.25 * i, 1.0 + (i % 2)), i);
    // The sizes are asked of the grid after InitControlPoints because they depend on the form as
    // well as on count and order: 4 points of order 3 give 7 knots when open and 8 when closed.
    for (int i = 0; i < grid->GetUKnotVectorSize(); ++i) grid->GetUKnotVector()[i] = i;
    for (int i = 0; i < grid->GetVKnotVectorSize(); ++i) grid->GetVKnotVector()[i] = 0.5 * i;
}

OzmBoundary* AddBoundary(World& world, const char* name, double size)
{
    // The boundary and its one curve get the same name. Both are created directly in the scene,
    // and the curve belongs to the boundary once AddCurve has been called.
    OzmBoundary* boundary = OzmBoundary::Create(world.scene, name);
    OzmNurbsCurve* curve = OzmNurbsCurve::Create(world.scene, name);
    curve->SetOrder(2);
    curve->SetDimension(OzmNurbsCurve::e2D);
    curve->InitControlPoints(5, OzmNurbsCurve::eOpen);
    // A square walked once round, with the last point repeating the first so that the loop closes.
    // For size 2 the third point is (2, 2), the value the round trip looks for in "island".
    const double xy[5][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
    for (int i = 0; i < 5; ++i) curve->SetControlPointAt(OzmVector4(xy[i][0], xy[i][1], 0, 1), i);
    // Five points of order 2 make an open curve with 5 + 2 = 7 knots.
    for (int i = 0; i < 7; ++i) curve->GetKnotVector()[i] = i;
    boundary->AddCurve(curve);
    return boundary;
}

void BuildEveryKind(World& world)
{
    // The object names given here are the keys by which the tests find objects after loading and
    // cut records out of the text. Renaming one, or changing a value, means changing the expected
    // fields and the edit patterns as well.
    AddCurve(world);
    OzmNurbsSurface* surface = world.Add<OzmNurbsSurface>("surface");
    FillGrid(surface, OzmNurbsSurface::eClosed, OzmNurbsSurface::ePeriodic);
    surface->SetFlipNormals(true);
    OzmNurbs* nurbs = world.Add<OzmNurbs>("nurbs");
    FillGrid(nurbs, OzmNurbs::eOpen, OzmNurbs::eClosed);
    // The vectors hold one entry per control point in their direction, four for U and three for V,
    // so index 2 and index 0 are both in range.
    nurbs->GetUMultiplicityVector()[2] = 3;
    nurbs->GetVMultiplicityVector()[0] = 2;

    OzmPatch* patch = world.Add<OzmPatch>("patch");
    // Three by two gives the 6 points filled below. The file stores three numbers per patch point,
    // 18 in all, and the weight is set to 1 here because that is what the reader puts back.
    patch->InitControlPoints(3, OzmPatch::eBezierQuadric, 2, OzmPatch::eCardinal);
    for (int i = 0; i < 6; ++i) patch->SetControlPointAt(OzmVector4(i, 1, 2 * i, 1), i);
    patch->SetStep(2, 3);
    // U comes first in this pair, so the file says "Closed: 0,1". In the two cap calls below, the
    // pair is bottom then top of one direction instead.
    patch->SetClosed(false, true);
    patch->SetUCapped(true, false);
    patch->SetVCapped(true, true);
    patch->SetSurfaceMode(OzmGeometry::eHighNoNormals);

    OzmTrimNurbsSurface* trimmed = world.Add<OzmTrimNurbsSurface>("trimmed");
    // The base surface is reached through the trimmed one, but it is an object with its own name
    // and record, so the tests can also look it up directly.
    OzmNurbsSurface* base = OzmNurbsSurface::Create(world.scene, "base");
    FillGrid(base, OzmNurbsSurface::eOpen, OzmNurbsSurface::eOpen);
    trimmed->SetNurbsSurface(base);
    trimmed->SetFlipNormals(true);
    // Boundaries added between Begin and End share one region, here "outer" with "hole". "island"
    // is added after End and lands in a second region of its own, so the surface has two.
    trimmed->BeginTrimRegion();
    trimmed->AddBoundary(AddBoundary(world, "outer", 4));
    trimmed->AddBoundary(AddBoundary(world, "hole", 1));
    trimmed->EndTrimRegion();
    trimmed->AddBoundary(AddBoundary(world, "island", 2));

    OzmLine* line = world.Add<OzmLine>("line");
    line->InitControlPoints(3);
    // The fourth component is 0 because a line's file record carries three numbers per point. The
    // comparison after loading covers that component too and expects the same 0 back.
    for (int i = 0; i < 3; ++i) line->SetControlPointAt(OzmVector4(i, -i, 0.5 * i, 0), i);
    // End points are positions in this index list, not point numbers. Position 2 holds point 2 and
    // position 4 holds point 0. The file marks an end by storing -index - 1, so the list 0, 1, 2,
    // 2, 0 is written as 0,1,-3,2,-1.
    for (int p : {0, 1, 2, 2, 0}) line->AddPointIndex(p);
    line->AddEndPoint(2);
    line->AddEndPoint(4);

    OzmMesh* low = world.Add<OzmMesh>("low");
    low->InitControlPoints(3);
    OzmMesh* high = world.Add<OzmMesh>("high");
    high->InitControlPoints(4);
    // The sizes match the point counts of the two meshes, 3 for "low" and 4 for "high". Source
    // element 1 gets no relation on purpose, so that the writer has an empty element to pass over.
    OzmWeightedMapping mapping(3, 4);
    mapping.Add(0, 1, 0.25);
    mapping.Add(0, 3, 0.75);
    mapping.Add(2, 2, 1.0);
    OzmGeometryWeightedMap* map = OzmGeometryWeightedMap::Create(world.scene, "map");
    map->SetValues(&mapping);
    map->ConnectSrcObject(low);
    map->ConnectDstObject(high);
}

// ---- Round trips ------------------------------------------------------------------

class V7Surfaces : public ::testing::TestWithParam<int>
{
protected:
    // False has one meaning, that the codec refuses text files, and the callers skip on it.
    // Failures of the save or of the load are recorded as test failures here, and the caller still
    // gets true and goes on to look at the target scene.
    bool RoundTrip(World& source, World& target, OzmStatus& loadStatus)
    {
        std::string path = mFolder / "scene.ozm";
        OzmStatus status;
        bool saved = Save(source, path, GetParam(), status);
        // The refusal is recognised by its exact message. If the writer's wording changes, the
        // text runs fail instead of being skipped.
        if (!saved && std::string_view(status.GetErrorString()) == "Text files are not supported yet") return false;
        EXPECT_TRUE(saved) << status.GetErrorString();
        EXPECT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
        return true;
    }
    // GoogleTest builds a new fixture object for every test and parameter, so the fixed file names
    // used inside the folder belong to one run of one test.
    TempFolder mFolder;
};

TEST_P(V7Surfaces, EveryKindKeepsItsValues)
{
    World source;
    BuildEveryKind(source);
    World target;
    OzmStatus status;
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test body and
    // cannot move into RoundTrip.
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();

    OzmNurbsCurve* curve = target.Find<OzmNurbsCurve>("curve");
    ASSERT_NE(curve, nullptr);
    OzmNurbsCurve* curveIn = source.Find<OzmNurbsCurve>("curve");
    EXPECT_EQ(curve->GetOrder(), 4);
    EXPECT_EQ(curve->GetType(), OzmNurbsCurve::eOpen);
    EXPECT_EQ(curve->GetDimension(), OzmNurbsCurve::e3D);
    // This follows from the weight of 0.5 on point 2.
    EXPECT_TRUE(curve->GetStoredRational());
    ExpectSamePoints(curve, curveIn);
    EXPECT_EQ(Knots(curve->GetKnotVector(), 8), Knots(curveIn->GetKnotVector(), 8));

    // "surface" is closed in U and periodic in V, while "base" is open both ways, so the one loop
    // covers three forms and both settings of the normal flag.
    for (const char* name : {"surface", "base"})
    {
        OzmNurbsSurface* in = source.Find<OzmNurbsSurface>(name);
        OzmNurbsSurface* out = target.Find<OzmNurbsSurface>(name);
        ASSERT_NE(out, nullptr) << name;
        EXPECT_EQ(out->GetNurbsUType(), in->GetNurbsUType()) << name;
        EXPECT_EQ(out->GetNurbsVType(), in->GetNurbsVType()) << name;
        EXPECT_EQ(out->GetUOrder(), 3);
        EXPECT_EQ(out->GetVOrder(), 2);
        EXPECT_EQ(out->GetUStep(), 7);
        EXPECT_EQ(out->GetVStep(), 9);
        EXPECT_EQ(out->GetSurfaceMode(), OzmGeometry::eLow);
        EXPECT_EQ(out->GetFlipNormals(), in->GetFlipNormals());
        ExpectSamePoints(out, in);
        // Each side is copied with its own size, so a difference in length shows up as unequal
        // vectors and is not read past the end.
        EXPECT_EQ(Knots(out->GetUKnotVector(), out->GetUKnotVectorSize()),
                  Knots(in->GetUKnotVector(), in->GetUKnotVectorSize()));
        EXPECT_EQ(Knots(out->GetVKnotVector(), out->GetVKnotVectorSize()),
                  Knots(in->GetVKnotVector(), in->GetVKnotVectorSize()));
    }

    OzmNurbs* nurbs = target.Find<OzmNurbs>("nurbs");
    ASSERT_NE(nurbs, nullptr);
    OzmNurbs* nurbsIn = source.Find<OzmNurbs>("nurbs");
    EXPECT_EQ(nurbs->GetNurbsVType(), OzmNurbs::eClosed);
    EXPECT_EQ(nurbs->GetUMultiplicityVector()[2], 3);
    EXPECT_EQ(nurbs->GetVMultiplicityVector()[0], 2);
    ExpectSamePoints(nurbs, nurbsIn);
    EXPECT_EQ(Knots(nurbs->GetVKnotVector(), nurbs->GetVKnotVectorSize()),
              Knots(nurbsIn->GetVKnotVector(), nurbsIn->GetVKnotVectorSize()));

    OzmPatch* patch = target.Find<OzmPatch>("patch");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->GetPatchUType(), OzmPatch::eBezierQuadric);
    EXPECT_EQ(patch->GetPatchVType(), OzmPatch::eCardinal);
    EXPECT_EQ(patch->GetUCount(), 3);
    EXPECT_EQ(patch->GetVStep(), 3);
    EXPECT_TRUE(patch->GetVClosed());
    EXPECT_FALSE(patch->GetUClosed());
    // The caps were set as bottom and not top in U, and as both in V. The mixed U pair would
    // reveal an exchange of the two flags.
    EXPECT_TRUE(patch->GetUCappedBottom() && !patch->GetUCappedTop() && patch->GetVCappedTop());
    EXPECT_EQ(patch->GetSurfaceMode(), OzmGeometry::eHighNoNormals);
    ExpectSamePoints(patch, source.Find<OzmPatch>("patch"));

    OzmTrimNurbsSurface* trimmed = target.Find<OzmTrimNurbsSurface>("trimmed");
    ASSERT_NE(trimmed, nullptr);
    EXPECT_TRUE(trimmed->GetFlipNormals());
    // Pointer equality shows that the link was restored to the object of the target scene and that
    // no second surface was made for it.
    EXPECT_EQ(trimmed->GetNurbsSurface(), target.Find<OzmNurbsSurface>("base"));
    ASSERT_EQ(trimmed->GetTrimRegionCount(), 2);
    EXPECT_EQ(trimmed->GetBoundaryCount(0), 2);
    // The arguments are the boundary's index and then its region: (1, 0) is the second loop of the
    // first region, and (0, 1) the first loop of the second.
    EXPECT_STREQ(trimmed->GetBoundary(1, 0)->GetName(), "hole");
    EXPECT_STREQ(trimmed->GetBoundary(0, 1)->GetName(), "island");
    // The first loop of a region is its outer edge and the later ones are holes, so the flag of
    // "hole" reads false.
    EXPECT_FALSE(trimmed->GetBoundary(1, 0)->OuterFlag.Get());
    ASSERT_EQ(trimmed->GetBoundary(0, 1)->GetCurveCount(), 1);
    EXPECT_EQ(trimmed->GetBoundary(0, 1)->GetCurve(0)->GetControlPointAt(2), OzmVector4(2, 2, 0, 1));
    EXPECT_EQ(trimmed->GetBoundary(0, 1)->GetCurve(0)->GetDimension(), OzmNurbsCurve::e2D);

    OzmLine* line = target.Find<OzmLine>("line");
    ASSERT_NE(line, nullptr);
    ExpectSamePoints(line, source.Find<OzmLine>("line"));
    // The ends come from the file as -3 and -1 and have to be turned back into the plain indices 2
    // and 0, with their positions kept separately as end points.
    std::vector<int> indices;
    for (int i = 0; i < line->GetIndexArraySize(); ++i) indices.push_back(line->GetPointIndexAt(i));
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 2, 0}));
    ASSERT_EQ(line->GetEndPointCount(), 2);
    EXPECT_EQ(line->GetEndPointAt(0), 2);
    EXPECT_EQ(line->GetEndPointAt(1), 4);

    OzmGeometryWeightedMap* map = target.Find<OzmGeometryWeightedMap>("map");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->GetValues(), nullptr);
    const OzmWeightedMapping& read = *map->GetValues();
    EXPECT_EQ(read.GetElementCount(OzmWeightedMapping::eSource), 3);
    EXPECT_EQ(read.GetElementCount(OzmWeightedMapping::eDestination), 4);
    ASSERT_EQ(read.GetRelationCount(OzmWeightedMapping::eSource, 0), 2);
    // The arguments are side, element and relation number. Source 0 has relations to destinations
    // 1 and 3, so its second one leads to 3 with weight 0.75.
    EXPECT_EQ(read.GetRelation(OzmWeightedMapping::eSource, 0, 1)->mIndex, 3);
    EXPECT_EQ(read.GetRelation(OzmWeightedMapping::eSource, 0, 1)->mWeight, 0.75);
    EXPECT_EQ(read.GetRelationCount(OzmWeightedMapping::eSource, 1), 0);
    // The same relations can be looked up from the other side: destination 2 is reached once, from
    // source 2.
    EXPECT_EQ(read.GetRelationCount(OzmWeightedMapping::eDestination, 2), 1);
    EXPECT_STREQ(map->GetSourceGeometry()->GetName(), "low");
    EXPECT_STREQ(map->GetDestinationGeometry()->GetName(), "high");
}

TEST_P(V7Surfaces, PivotMovesThePointsAndKeepsTheWeights)
{
    World source;
    OzmNurbsCurve* curve = AddCurve(source);
    OzmAMatrix pivot;
    // The pivot goes into the written points themselves. Point 2, (2, 4, -2) with weight 0.5, is
    // read back at x 2 + 10 = 12 and y 4 + 20 = 24. The offset is added without scaling by the
    // weight, and the weight stays 0.5.
    pivot.SetT(OzmVector4(10, 20, 30));
    curve->SetPivot(pivot);
    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    OzmNurbsCurve* read = target.Find<OzmNurbsCurve>("curve");
    ASSERT_NE(read, nullptr) << status.GetErrorString();
    EXPECT_EQ(read->GetControlPointAt(2)[0], 12.0);
    EXPECT_EQ(read->GetControlPointAt(2)[1], 24.0);
    EXPECT_EQ(read->GetControlPointAt(2)[3], 0.5);
    EXPECT_EQ(curve->GetControlPointAt(2)[0], 2.0);  // the scene's curve is unchanged
}

// A surface with an apply-flip flag is written as its flipped copy: the
// file holds U and V exchanged while the scene keeps its own surface.
template <class Grid>
void ExpectWrittenFlipped(const Grid& read, const Grid& scene)
{
    // FillGrid made 4 by 3 points of order 3 and 2 with steps 7 and 9, so the flipped copy must
    // show 3 by 4, orders 2 and 3, and 9 as its U step. As an example of the point order checked
    // below, i = 1 and j = 2 give new point 5, which must hold old point 9 with third component
    // 2.25.
    EXPECT_EQ(read.GetUCount(), 3);
    EXPECT_EQ(read.GetVCount(), 4);
    EXPECT_EQ(read.GetUOrder(), 2);
    EXPECT_EQ(read.GetVOrder(), 3);
    EXPECT_EQ(read.GetUStep(), 9);
    EXPECT_EQ(read.GetNurbsUType(), scene.GetNurbsVType());
    ASSERT_EQ(read.GetUKnotVectorSize(), scene.GetVKnotVectorSize());
    // The spacing of 0.5 is that of the old V knots; the old U knots were spaced by 1. The size
    // assertion before this keeps the two vectors comparable.
    for (int i = 0; i < read.GetUKnotVectorSize(); ++i) EXPECT_EQ(read.GetUKnotVector()[i], 0.5 * i);
    // New point i x 3 + j is old point i + 4 j.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(read.GetControlPointAt(i * 3 + j)[2], scene.GetControlPointAt(i + 4 * j)[2]) << i << "," << j;
    // The scene's surface still has four points in U and its second point is still old point 1, so
    // the flip was done on a copy.
    EXPECT_EQ(scene.GetUCount(), 4);
    EXPECT_EQ(scene.GetControlPointAt(1)[2], 0.25);
}

TEST_P(V7Surfaces, SurfaceToBeFlippedIsWrittenAsItsFlippedCopy)
{
    World source;
    OzmNurbs* nurbs = source.Add<OzmNurbs>("nurbs");
    FillGrid(nurbs, OzmNurbs::eOpen, OzmNurbs::eClosed);
    nurbs->GetVMultiplicityVector()[0] = 2;
    nurbs->SetApplyFlipUV(true);
    OzmNurbsSurface* surface = source.Add<OzmNurbsSurface>("surface");
    FillGrid(surface, OzmNurbsSurface::eOpen, OzmNurbsSurface::ePeriodic);
    // Setting the links flag as well must not change the grid that is written: this surface passes
    // the same comparison as the one with just the UV flag.
    surface->SetApplyFlipLinks(true);
    surface->SetApplyFlipUV(true);
    // Counted after the scene is complete and before the write, so any flipped copy the writer
    // leaves in the manager shows up as a higher number.
    const int objects = source.manager->GetObjectCount();
    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_EQ(source.manager->GetObjectCount(), objects) << "the flipped copies outlive the write";
    OzmNurbs* readNurbs = target.Find<OzmNurbs>("nurbs");
    OzmNurbsSurface* readSurface = target.Find<OzmNurbsSurface>("surface");
    ASSERT_NE(readNurbs, nullptr) << status.GetErrorString();
    ASSERT_NE(readSurface, nullptr) << status.GetErrorString();
    ExpectWrittenFlipped(*readNurbs, *nurbs);
    ExpectWrittenFlipped(*readSurface, *surface);
    // The 2 was set in the first V entry of the source and moves to U together with the direction.
    EXPECT_EQ(readNurbs->GetUMultiplicityVector()[0], 2);
    // The request to flip stays on the scene object, so a second write would again produce a
    // flipped copy.
    EXPECT_TRUE(nurbs->GetApplyFlipUV());
}

TEST_P(V7Surfaces, SurfaceToBeFlippedWithKnotsOutOfOrderFailsToWrite)
{
    World source;
    OzmNurbsSurface* surface = source.Add<OzmNurbsSurface>("surface");
    FillGrid(surface, OzmNurbsSurface::eOpen, OzmNurbsSurface::eOpen);
    // The U knots now run 0, -5, 2 and so on, while a knot sequence must not decrease. The flip
    // needs valid knots, so the save is expected to fail.
    surface->GetUKnotVector()[1] = -5;
    surface->SetApplyFlipUV(true);
    OzmStatus status;
    const bool saved = Save(source, mFolder / "flip.ozm", GetParam(), status);
    EXPECT_FALSE(saved);
    // A part of the message is looked for, so the text around it may vary.
    EXPECT_NE(std::strstr(status.GetErrorString(), "failed its data check"), nullptr) << status.GetErrorString();
}

// The parameter type is int, hence the conversions from the writer's mode enum. Each test of the
// fixture runs once per mode.
INSTANTIATE_TEST_SUITE_P(Modes, V7Surfaces, ::testing::Values(int(OzmWriterOzm7::eBinary), int(OzmWriterOzm7::eASCII)),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // and they must be unique within the suite.
                             return param.param == OzmWriterOzm7::eASCII ? "Ascii" : "Binary";
                         });

// ---- Fields as written and hand-edited files ------------------------------------------

// Replaces the first match of pattern; fails the test when there is none.
void Patch(std::string& text, const std::string& pattern, const std::string& replacement)
{
    // The pattern is an ECMAScript regular expression, so the asterisks and braces of the array
    // syntax have to be escaped in it.
    const std::regex expression(pattern);
    ASSERT_TRUE(std::regex_search(text, expression)) << pattern;
    // The replacement is a format string in which $1 inserts the first captured group. Later
    // matches stay as they are, which matters because the same field occurs in several records.
    text = std::regex_replace(text, expression, replacement, std::regex_constants::format_first_only);
}

// The text of one geometry record.
std::string Record(const std::string& text, const char* name)
{
    // The quotes are part of the search, so "nurbs" cannot match a longer name. The first record
    // with that name is taken.
    const size_t start = text.find(std::string("\"Geometry::") + name + "\"");
    if (start == std::string::npos) return std::string();
    // A record closes with a brace behind a single tab. The braces of nested blocks are indented
    // further, so the first match is the record's own end. The text returned stops before that
    // brace.
    const size_t end = text.find("\n\t}", start);
    return text.substr(start, end - start);
}

class V7SurfaceText : public ::testing::Test
{
protected:
    // Saves source as text; empty when the codec has no text form.
    std::string Text(World& source)
    {
        OzmStatus status;
        std::string path = mFolder / "scene.ozm";
        // An empty string is the signal to the callers that there is nothing to examine, and they
        // skip on it.
        if (!Save(source, path, OzmWriterOzm7::eASCII, status)) return std::string();
        return ReadBytes(path);
    }
    // Saves source as text, lets edit change it, loads it into target.
    template <class Edit>
    bool Reload(World& source, World& target, OzmStatus& status, Edit edit, bool relaxed = false)
    {
        // True means that the edited file was written and a load was tried, not that the load
        // succeeded. The result of Load is dropped because many edits are meant to fail, and the
        // tests judge by status and target. The source is saved afresh on every call, so edits do
        // not add up.
        std::string text = Text(source);
        if (text.empty()) return false;
        edit(text);
        std::string path = mFolder / "edited.ozm";
        WriteBytes(path, text);
        Load(target, path, status, relaxed);
        return true;
    }
    TempFolder mFolder;
};

TEST_F(V7SurfaceText, FieldsInTheirOrder)
{
    World source;
    BuildEveryKind(source);
    const std::string text = Text(source);
    if (text.empty()) GTEST_SKIP() << "the codec has no text form here";
    struct Case
    {
        const char* record;
        std::vector<const char*> fields;  // in writing order
    };
    // Array counts follow from the scene. Curves and surfaces store four numbers per point, 4 x 4
    // = 16 and 12 x 4 = 48; patches and lines store three, 6 x 3 = 18 and 3 x 3 = 9. The closed U
    // direction has 8 knots where the open one has 7. "GeometryVersion" leads the curve, boundary
    // and line records but follows the contents of the surfaces and the patch, so its place in
    // each list matters.
    const Case cases[] = {
        {"curve",
         {"GeometryVersion: 124", "Type: \"NurbsCurve\"", "NurbsCurveVersion: 100", "Order: 4", "Dimension: 3",
          "Form: \"Open\"", "Rational: 1", "Points: *16", "KnotVector: *8"}},
        {"surface",
         {"Type: \"NurbsSurface\"", "NurbsSurfaceVersion: 100", "SurfaceDisplay: 2,7,9", "NurbsSurfaceOrder: 3,2",
          "Dimensions: 4,3", "Step: 7,9", "Form: \"Closed\", \"Periodic\"", "Points: *48", "KnotVectorU: *8",
          "KnotVectorV: *6", "GeometryVersion: 124", "FlipNormals: 1"}},
        {"nurbs",
         {"NurbVersion: 200", "SurfaceDisplay: 2,7,9", "NurbOrder: 3,2", "Dimensions: 4,3",
          "Form: \"Open\", \"Closed\"", "Points: *48", "MultiplicityU: *4", "MultiplicityV: *3", "KnotVectorU: *7",
          "KnotVectorV: *6", "GeometryVersion: 124"}},
        {"patch",
         {"PatchVersion: 100", "SurfaceDisplay: 3,2,3", "PatchType: \"BezierQuadric\", \"Cardinal\"", "Dimensions: 3,2",
          "Step: 2,3", "Closed: 0,1", "UCapped: 1,0", "VCapped: 1,1", "Points: *18", "GeometryVersion: 124"}},
        {"trimmed",
         {"TrimmedNurbVersion: 100", "Type: \"TrimNurbsSurface\"", "FlipNormals: 1", "GeometryVersion: 124"}},
        {"outer", {"GeometryVersion: 124", "Type: \"Boundary\"", "BoundaryVersion: 100", "Properties70"}},
        {"line",
         {"GeometryVersion: 124", "Type: \"Line\"", "LineVersion: 100", "Points: *9", "PointsIndex: *5",
          "a: 0,1,-3,2,-1"}},
    };
    for (const Case& c : cases)
    {
        const std::string record = Record(text, c.record);
        ASSERT_FALSE(record.empty()) << c.record;
        size_t at = 0;
        for (const char* field : c.fields)
        {
            // Searching from the previous hit is what checks the order: a field that occurs just
            // before that position is not found. After a miss the position stays where it was, so
            // the remaining fields are still tested.
            const size_t found = record.find(field, at);
            EXPECT_NE(found, std::string::npos) << c.record << ": " << field << " after position " << at;
            if (found != std::string::npos) at = found;
        }
    }
    const size_t map = text.find("GeometryWeightedMap: ");
    ASSERT_NE(map, std::string::npos);
    const std::string mapRecord = text.substr(map, text.find("\n\t}", map) - map);
    EXPECT_EQ(mapRecord.find("Properties70"), std::string::npos);
    // A mapping field lists the source element, its number of relations, and then pairs of
    // destination and weight. "0,2,1,0.25,3,0.75" is source 0 with two relations, to 1 with 0.25
    // and to 3 with 0.75. These fields are searched for without regard to order.
    for (const char* field : {"Version: 100", "SourceCount: 3", "DestinationCount: 4",
                              "IndexMapping: 0,2,1,0.25,3,0.75", "IndexMapping: 2,1,2,1"})
        EXPECT_NE(mapRecord.find(field), std::string::npos) << field;
    // Source element 1 has no relation: no field of its own.
    EXPECT_EQ(mapRecord.find("IndexMapping: 1,"), std::string::npos);
}

TEST_F(V7SurfaceText, EmptyGeometryWritesNothingAfterItsProperties)
{
    World source;
    source.Add<OzmNurbsCurve>("emptyCurve");
    source.Add<OzmPatch>("emptyPatch");
    source.Add<OzmBoundary>("emptyBoundary");
    // A trimmed surface with a boundary but no NURBS surface counts as empty too, so even its
    // "FlipNormals" field is left out.
    OzmTrimNurbsSurface* bare = source.Add<OzmTrimNurbsSurface>("bare");
    bare->AddBoundary(AddBoundary(source, "b", 1));
    const std::string text = Text(source);
    if (text.empty()) GTEST_SKIP() << "the codec has no text form here";
    for (const char* name : {"emptyCurve", "emptyPatch", "emptyBoundary", "bare"})
    {
        const std::string record = Record(text, name);
        EXPECT_EQ(record.find("Version"), std::string::npos) << name << "\n" << record;
        EXPECT_EQ(record.find("GeometryVersion"), std::string::npos) << name;
    }
    // Read back, the trimmed surface without "FlipNormals" is rejected.
    World target;
    OzmStatus status;
    // The text is loaded unedited. The empty boundary may come back without a version field,
    // whereas the trimmed surface depends on a field that an empty one does not write.
    std::string path = mFolder / "bare.ozm";
    WriteBytes(path, text);
    Load(target, path, status);
    EXPECT_EQ(target.Find<OzmTrimNurbsSurface>("bare"), nullptr);
    EXPECT_NE(target.Find<OzmBoundary>("emptyBoundary"), nullptr);
}

struct EditCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    const char* record;
    // Array patterns take in the count together with the data line, so that the replacement can
    // keep "*n" equal to the number of values listed. The array is then well formed and just has
    // the wrong size for its object.
    const char* pattern;
    const char* replacement;
    // Compared when a message is expected; a case without a message is checked for the absence of
    // an error.
    OzmStatus::EStatusCode code;
    const char* message;  // null: no message and the object kept
    // Cases that leave this out are loaded strictly. The line index pair uses it to show one edit
    // giving an error in strict mode and a kept object in relaxed mode.
    bool relaxed = false;
};

// V7SurfaceText already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class V7SurfaceEdits : public V7SurfaceText, public ::testing::WithParamInterface<EditCase>
{};

// Edits apply inside the named record only.
void EditRecord(std::string& text, const char* name, const std::string& pattern, const std::string& replacement)
{
    // Fields such as "Dimensions: 4,3" appear in several records, so the edit works on a cut-out
    // copy that is then put back. The replacement may be longer or shorter than the old text. If
    // the pattern is not found, the test fails and the record goes back unchanged.
    const size_t start = text.find(std::string("\"Geometry::") + name + "\"");
    ASSERT_NE(start, std::string::npos) << name;
    const size_t end = text.find("\n\t}", start);
    std::string record = text.substr(start, end - start);
    Patch(record, pattern, replacement);
    text.replace(start, end - start, record);
}

template <class T>
bool Has(World& world, const char* name)
{
    return world.Find<T>(name) != nullptr;
}

TEST_P(V7SurfaceEdits, BadCaseIsRejectedWithItsMessage)
{
    const EditCase& c = GetParam();
    World source;
    BuildEveryKind(source);
    World target;
    OzmStatus status;
    if (!Reload(
            source, target, status, [&](std::string& text) { EditRecord(text, c.record, c.pattern, c.replacement); },
            c.relaxed))
        GTEST_SKIP() << "the codec has no text form here";
    const std::string record = c.record;
    // Find needs the class at compile time, so the record name is mapped to a type by hand. A case
    // for another kind of record needs its own branch, or kept stays false.
    bool kept = false;
    if (record == "curve")
        kept = Has<OzmNurbsCurve>(target, "curve");
    else if (record == "surface")
        kept = Has<OzmNurbsSurface>(target, "surface");
    else if (record == "nurbs")
        kept = Has<OzmNurbs>(target, "nurbs");
    else if (record == "patch")
        kept = Has<OzmPatch>(target, "patch");
    else if (record == "line")
        kept = Has<OzmLine>(target, "line");
    if (c.message)
    {
        EXPECT_FALSE(kept);
        EXPECT_EQ(status.GetCode(), c.code);
        EXPECT_STREQ(status.GetErrorString(), c.message);
    }
    else
    {
        EXPECT_TRUE(kept);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    }
    // Every other object of the file is read.
    EXPECT_TRUE(Has<OzmTrimNurbsSurface>(target, "trimmed"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, V7SurfaceEdits,
    ::testing::Values(
        EditCase{"SevenKnots", "curve", "KnotVector: \\*8 \\{\\s*a: [^\\n]*",
                 "KnotVector: *7 {\n\t\t\ta: 0,0,0,0,1,1,1", OzmStatus::eFailure,
                 "[NurbsCurve] Bad number of elements in array (KnotVector)"},
        EditCase{"UnknownForm", "curve", "Form: \"Open\"", "Form: \"Spiral\"", OzmStatus::eFailure,
                 "[NurbsCurve] Unknown Type"},
        EditCase{"CurvePointsNotFours", "curve", "Points: \\*16 \\{\\s*a: ([^\\n]*)",
                 "Points: *15 {\n\t\t\ta: 0,0,0,1,1,1,-1,1,2,4,-2,0.5,3,9,-3", OzmStatus::eFailure,
                 "[NurbsCurve] Bad number of elements in array (ControlPoints)"},
        EditCase{"WeightAtTheLimit", "curve", "Points: \\*16 \\{\\s*a: ([^\\n]*)",
                 "Points: *16 {\n\t\t\ta: 0,0,0,1,1,1,-1,1,2,4,-2,0.00001,3,9,-3,1", OzmStatus::eFailure,
                 "[NurbsCurve] Invalid ControlPoint Weight component value"},
        EditCase{"WeightJustAbove", "curve", "Points: \\*16 \\{\\s*a: ([^\\n]*)",
                 "Points: *16 {\n\t\t\ta: 0,0,0,1,1,1,-1,1,2,4,-2,0.0000101,3,9,-3,1", OzmStatus::eSuccess, nullptr},
        EditCase{"HugeOrder", "curve", "Order: 4", "Order: 1073741824", OzmStatus::eFailure,
                 "[NurbsCurve] Bad number of elements in array (KnotVector)"},
        // The knots of the other form are left out, so the form's message is the last.
        EditCase{"UnknownUForm", "surface", "Form: \"Closed\"([\\s\\S]*?)KnotVectorU: \\*8 \\{[^}]*\\}",
                 "Form: \"Twisted\"$1", OzmStatus::eFailure, "[NurbsSurface] Unknown U Type"},
        EditCase{"DimensionsUnlikePoints", "surface", "Dimensions: 4,3", "Dimensions: 4,4", OzmStatus::eFailure,
                 "[NurbsSurface] Bad number of elements in array (ControlPoints)"},
        EditCase{"NegativeDimensions", "surface", "Dimensions: 4,3", "Dimensions: -4,-3", OzmStatus::eFailure,
                 "[NurbsSurface] Bad number of elements in array (ControlPoints)"},
        EditCase{"OverflowingDimensions", "nurbs", "Dimensions: 4,3", "Dimensions: 65536,65536", OzmStatus::eFailure,
                 "[Nurbs] Bad number of elements in array (ControlPoints)"},
        EditCase{"ShortUKnots", "surface", "KnotVectorU: \\*8 \\{\\s*a: [^\\n]*", "KnotVectorU: *2 {\n\t\t\ta: 0,1",
                 OzmStatus::eFailure, "[NurbsSurface] Bad number of elements in array (U Knot)"},
        EditCase{"ShortVKnotsOlderKind", "nurbs", "KnotVectorV: \\*6 \\{\\s*a: [^\\n]*",
                 "KnotVectorV: *2 {\n\t\t\ta: 0,1", OzmStatus::eFailure,
                 "[Nurbs] Bad number of elements in array (V Knots)"},
        EditCase{"ShortMultiplicity", "nurbs", "MultiplicityU: \\*4 \\{\\s*a: [^\\n]*",
                 "MultiplicityU: *1 {\n\t\t\ta: 1", OzmStatus::eFailure,
                 "[Nurbs] Bad number of elements in array (Multiplicity U)"},
        EditCase{"HostilePatchGrid", "patch", "Dimensions: 3,2", "Dimensions: 40000,40000", OzmStatus::eFailure,
                 "[Patch] Bad number of elements in array (ControlPoints)"},
        EditCase{"LineIndexOutOfRangeStrict", "line", "a: 0,1,-3,2,-1", "a: 0,5,-3,2,-1", OzmStatus::eIndexOutOfRange,
                 "[Line] Bad value in array (IndexArray) would cause an out of bounds access"},
        EditCase{"LineIndexOutOfRangeRelaxed", "line", "a: 0,1,-3,2,-1", "a: 0,5,-3,2,-1", OzmStatus::eSuccess, nullptr,
                 true},
        EditCase{"LinePointsNotThrees", "line", "Points: \\*9 \\{\\s*a: [^\\n]*",
                 "Points: *8 {\n\t\t\ta: 0,0,0,1,-1,0.5,2,-2", OzmStatus::eFailure,
                 "[Line] Bad number of elements in array (ControlPoints)"}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

TEST_F(V7SurfaceText, FormsByVersionAndWithoutTheField)
{
    struct Edit
    {
        const char* pattern;
        const char* replacement;
    };
    struct Case
    {
        const char* name;
        const char* record;
        std::vector<Edit> edits;
        // Expected forms, held as int because the three classes have separate enums. A curve has
        // one direction, so its v is -1 and is not looked at.
        int u;
        int v;
    };
    // The word "Closed" depends on the version: in a "nurbs" record of version 100 it reads as
    // periodic, in version 200 as closed. Without the field, that kind falls back to periodic,
    // while the surface and the curve fall back to open. The "PERIODIC" case shows that letter
    // case is ignored.
    const Case cases[] = {
        {"nurbVersion100",
         "nurbs",
         {{"NurbVersion: 200", "NurbVersion: 100"}, {"Form: \"Open\", \"Closed\"", "Form: \"Closed\", \"Closed\""}},
         OzmNurbs::ePeriodic,
         OzmNurbs::ePeriodic},
        {"nurbVersion200",
         "nurbs",
         {{"Form: \"Open\", \"Closed\"", "Form: \"Closed\", \"Closed\""}},
         OzmNurbs::eClosed,
         OzmNurbs::eClosed},
        {"nurbWithoutForm", "nurbs", {{"Form: \"Open\", \"Closed\"", ""}}, OzmNurbs::ePeriodic, OzmNurbs::ePeriodic},
        {"surfaceWithoutForm",
         "surface",
         {{"Form: \"Closed\", \"Periodic\"", ""}},
         OzmNurbsSurface::eOpen,
         OzmNurbsSurface::eOpen},
        {"curveWithoutForm", "curve", {{"Form: \"Open\"", ""}}, OzmNurbsCurve::eOpen, -1},
        {"curvePeriodicAnyCase", "curve", {{"Form: \"Open\"", "Form: \"PERIODIC\""}}, OzmNurbsCurve::ePeriodic, -1},
    };
    // Source and target are built anew for every case, so nothing read or edited in one case
    // reaches the next.
    for (const Case& c : cases)
    {
        World source;
        AddCurve(source);
        OzmNurbsSurface* surface = source.Add<OzmNurbsSurface>("surface");
        FillGrid(surface, OzmNurbsSurface::eClosed, OzmNurbsSurface::ePeriodic);
        OzmNurbs* nurbs = source.Add<OzmNurbs>("nurbs");
        FillGrid(nurbs, OzmNurbs::eOpen, OzmNurbs::eClosed);
        World target;
        OzmStatus status;
        if (!Reload(
                source, target, status,
                [&](std::string& text) {
                    // The edits run one after the other inside the named record, whereas the knot
                    // removal after them goes over the whole text and takes out the curve, U and V
                    // arrays of every record with their closing braces.
                    for (const Edit& edit : c.edits) EditRecord(text, c.record, edit.pattern, edit.replacement);
                    // Knots sized for the written forms would not match the new ones.
                    text =
                        std::regex_replace(text, std::regex("KnotVector[UV]?: \\*\\d+ \\{\\s*a: [^\\n]*\\s*\\}"), "");
                },
                /* relaxed: the knots are gone, only the forms are under test */ true))
            GTEST_SKIP() << "the codec has no text form here";
        const std::string record = c.record;
        if (record == "nurbs")
        {
            OzmNurbs* read = target.Find<OzmNurbs>("nurbs");
            ASSERT_NE(read, nullptr) << c.name << ": " << status.GetErrorString();
            EXPECT_EQ(read->GetNurbsUType(), c.u) << c.name;
            EXPECT_EQ(read->GetNurbsVType(), c.v) << c.name;
        }
        else if (record == "surface")
        {
            OzmNurbsSurface* read = target.Find<OzmNurbsSurface>("surface");
            ASSERT_NE(read, nullptr) << c.name << ": " << status.GetErrorString();
            EXPECT_EQ(read->GetNurbsUType(), c.u) << c.name;
            EXPECT_EQ(read->GetNurbsVType(), c.v) << c.name;
        }
        else
        {
            OzmNurbsCurve* read = target.Find<OzmNurbsCurve>("curve");
            ASSERT_NE(read, nullptr) << c.name << ": " << status.GetErrorString();
            EXPECT_EQ(read->GetType(), c.u) << c.name;
        }
    }
}

TEST_F(V7SurfaceText, ShortPatchPointsArePaddedAndLineEndsReadBack)
{
    World source;
    OzmPatch* patch = source.Add<OzmPatch>("patch");
    // Two by two is 4 points, so the file holds 12 numbers. The edit leaves 9 of them, enough for
    // three points.
    patch->InitControlPoints(2, OzmPatch::eBSpline, 2, OzmPatch::eBSpline);
    OzmLine* line = source.Add<OzmLine>("line");
    line->InitControlPoints(3);
    // No end point is added, so the list is written as plain 0,1,2. The edit turns the last value
    // into -3, which stands for point 2 plus an end at position 2.
    for (int p : {0, 1, 2}) line->AddPointIndex(p);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status, [](std::string& text) {
            EditRecord(text, "patch", "Points: \\*12 \\{\\s*a: [^\\n]*", "Points: *9 {\n\t\t\ta: 1,2,3,4,5,6,7,8,9");
            EditRecord(text, "patch", "PatchType: \"BSpline\", \"BSpline\"", "PatchType: \"bspline\", \"Hermite\"");
            EditRecord(text, "line", "a: 0,1,2", "a: 0,1,-3");
        }))
        GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmPatch* read = target.Find<OzmPatch>("patch");
    ASSERT_NE(read, nullptr);
    // The grid size decides the count, not the 9 numbers present. Point 2 takes the last three
    // values, (7, 8, 9), and point 3 has none left and is filled with (0, 0, 0, 1).
    ASSERT_EQ(read->GetControlPointsCount(), 4);
    EXPECT_EQ(read->GetControlPointAt(2), OzmVector4(7, 8, 9, 1));
    EXPECT_EQ(read->GetControlPointAt(3)[3], 1.0);
    EXPECT_EQ(read->GetControlPointAt(3), OzmVector4(0, 0, 0, 1));
    // "bspline" in lower case is still recognised, while "Hermite" is not a known type and is read
    // as linear.
    EXPECT_EQ(read->GetPatchUType(), OzmPatch::eBSpline);
    EXPECT_EQ(read->GetPatchVType(), OzmPatch::eLinear);

    OzmLine* lineRead = target.Find<OzmLine>("line");
    ASSERT_NE(lineRead, nullptr);
    EXPECT_EQ(lineRead->GetPointIndexAt(2), 2);
    ASSERT_EQ(lineRead->GetEndPointCount(), 1);
    EXPECT_EQ(lineRead->GetEndPointAt(0), 2);
    // Written back, the same three values.
    const std::string again = Text(target);
    EXPECT_NE(Record(again, "line").find("a: 0,1,-3"), std::string::npos);
}

TEST_F(V7SurfaceText, WeightedMapIndicesOutOfRangeAreRefused)
{
    World source;
    BuildEveryKind(source);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status, [](std::string& text) {
            // Source 2 now claims two relations: destination 9, outside 0 to 3, and destination 3
            // with weight 0.5. The next edit moves the field of source 0 to source 7, outside 0 to
            // 2.
            Patch(text, "IndexMapping: 2,1,2,1", "IndexMapping: 2,2,9,1,3,0.5");
            Patch(text, "IndexMapping: 0,2", "IndexMapping: 7,2");
        }))
        GTEST_SKIP() << "the codec has no text form here";
    // The error is reported, yet the map itself is kept with whatever was in range.
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    OzmGeometryWeightedMap* map = target.Find<OzmGeometryWeightedMap>("map");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->GetValues(), nullptr);
    // The whole field of source 7 is dropped, so nothing is left for source 0. In source 2 the bad
    // relation alone is left out, and destination 3 becomes its first entry.
    EXPECT_EQ(map->GetValues()->GetRelationCount(OzmWeightedMapping::eSource, 0), 0);
    ASSERT_EQ(map->GetValues()->GetRelationCount(OzmWeightedMapping::eSource, 2), 1);
    EXPECT_EQ(map->GetValues()->GetRelation(OzmWeightedMapping::eSource, 2, 0)->mIndex, 3);

    // This run starts from a fresh save of the same source, without the two edits above. The
    // source count alone is raised, far beyond what the file has data for, and the map must be
    // refused as a whole instead of being created at that size.
    World hostile;
    OzmStatus hostileStatus;
    if (!Reload(source, hostile, hostileStatus,
                [](std::string& text) { Patch(text, "SourceCount: 3", "SourceCount: 2000000000"); }))
        GTEST_SKIP() << "the codec has no text form here";
    EXPECT_EQ(hostile.Find<OzmGeometryWeightedMap>("map"), nullptr);
}
}  // namespace
