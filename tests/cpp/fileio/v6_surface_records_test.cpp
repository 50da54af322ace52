// NURBS, patches, NURBS curves and surfaces, trimmed surfaces and boundaries
// in version-6 files: round trips that end as the same scene through a
// version-7 file, the fields as written (read by the test's own parser),
// and hand-edited records that the reader refuses or accepts.

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cpp/fileio/native_file_fixture.h"
#include "fileio/io_settings.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/boundary.h"
#include "geometry/line.h"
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
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::Load;
using native_test::Save;
using native_test::World;
using namespace native_text;

// ---- The scene ------------------------------------------------------------------

template <class Grid>
void FillGrid(Grid* grid, typename Grid::EType uType, typename Grid::EType vType)
{
    // Works for both OzmNurbs and OzmNurbsSurface, which offer the same setters. U and V get
    // different orders, steps and counts, so that a reader or writer that swaps the directions
    // shows up in the digest.
    grid->SetOrder(3, 2);
    grid->SetStep(7, 9);
    grid->SetSurfaceMode(OzmGeometry::eLow);
    grid->InitControlPoints(4, uType, 3, vType);
    // U runs fastest over the 4 by 3 points, and i / 4 is meant as a whole-number row. Point 5
    // becomes (1, 1, 1.25) with weight 2, since the weights alternate between 1 and 2.
    for (int i = 0; i < 12; ++i) grid->SetControlPointAt(OzmVector4(i % 4, i / 4, 0.25 * i, 1.0 + (i % 2)), i);
    // The sizes are asked of the grid after InitControlPoints, so the loops fit whatever form was
    // passed. U knots go up by 1 and V knots by 0.5, which keeps the two vectors apart.
    for (int i = 0; i < grid->GetUKnotVectorSize(); ++i) grid->GetUKnotVector()[i] = i;
    for (int i = 0; i < grid->GetVKnotVectorSize(); ++i) grid->GetVKnotVector()[i] = 0.5 * i;
}

// Makes a square of the given size as a 2D curve of order 2, which is a chain of straight edges.
// Five open points of order 2 need 5 + 2 = 7 knots, and the last point repeats the first to close
// the outline. The boundary and its curve get the same name, and the caller has to add the
// boundary to a surface.
OzmBoundary* AddBoundary(World& world, const char* name, double size)
{
    OzmBoundary* boundary = OzmBoundary::Create(world.scene, name);
    OzmNurbsCurve* curve = OzmNurbsCurve::Create(world.scene, name);
    curve->SetOrder(2);
    curve->SetDimension(OzmNurbsCurve::e2D);
    curve->InitControlPoints(5, OzmNurbsCurve::eOpen);
    const double xy[5][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
    for (int i = 0; i < 5; ++i) curve->SetControlPointAt(OzmVector4(xy[i][0], xy[i][1], 0, 1), i);
    for (int i = 0; i < 7; ++i) curve->GetKnotVector()[i] = i;
    boundary->AddCurve(curve);
    return boundary;
}

// The names, counts and values here are repeated in the layout test and in the patterns of
// kEditCases, so a change to one of them has to be carried over there.
void BuildEveryKind(World& world)
{
    OzmNurbsCurve* curve = world.Add<OzmNurbsCurve>("curve");
    curve->SetOrder(4);
    curve->InitControlPoints(4, OzmNurbsCurve::ePeriodic);
    // Point 2 alone has a weight other than 1. With four values per point it lands at index 2 * 4
    // + 3 = 11 of the written Points, where the layout test looks for 0.5.
    for (int i = 0; i < 4; ++i) curve->SetControlPointAt(OzmVector4(i, i * i, -i, i == 2 ? 0.5 : 1.0), i);
    for (int i = 0; i < curve->GetKnotVectorSize(); ++i) curve->GetKnotVector()[i] = i;

    OzmNurbsSurface* surface = world.Add<OzmNurbsSurface>("surface");
    FillGrid(surface, OzmNurbsSurface::eClosed, OzmNurbsSurface::ePeriodic);
    surface->SetFlipNormals(true);
    OzmNurbs* nurbs = world.Add<OzmNurbs>("nurbs");
    FillGrid(nurbs, OzmNurbs::eOpen, OzmNurbs::eClosed);
    // Entries in the middle of U and at the start of V are changed, so a lost or shifted
    // multiplicity vector differs from the one built here.
    nurbs->GetUMultiplicityVector()[2] = 3;
    nurbs->GetVMultiplicityVector()[0] = 2;

    OzmPatch* patch = world.Add<OzmPatch>("patch");
    patch->InitControlPoints(3, OzmPatch::eBezierQuadric, 2, OzmPatch::eCardinal);
    for (int i = 0; i < 6; ++i) patch->SetControlPointAt(OzmVector4(i, 1, 2 * i, 1), i);
    patch->SetStep(2, 3);
    // The two directions get different values for closing and capping, so that an exchange of U
    // and V or of bottom and top in U is seen.
    patch->SetClosed(false, true);
    patch->SetUCapped(true, false);
    patch->SetVCapped(true, true);
    patch->SetSurfaceMode(OzmGeometry::eHighNoNormals);

    OzmTrimNurbsSurface* trimmed = world.Add<OzmTrimNurbsSurface>("trimmed");
    // Created in the scene directly instead of through world.Add, and reached from the trimmed
    // surface through SetNurbsSurface.
    OzmNurbsSurface* base = OzmNurbsSurface::Create(world.scene, "base");
    FillGrid(base, OzmNurbsSurface::eOpen, OzmNurbsSurface::eOpen);
    trimmed->SetNurbsSurface(base);
    trimmed->SetFlipNormals(true);
    trimmed->BeginTrimRegion();
    trimmed->AddBoundary(AddBoundary(world, "outer", 4));
    trimmed->AddBoundary(AddBoundary(world, "hole", 1));
    trimmed->EndTrimRegion();
    // Added after EndTrimRegion, so it isn't part of the region of "outer" and "hole". The
    // expected digest has it in a second region, as that region's outer boundary.
    trimmed->AddBoundary(AddBoundary(world, "island", 2));
}

// ---- Digests: every value the kinds hold, one line per object --------------------

void PutPoints(std::ostringstream& out, const OzmGeometryBase& geometry)
{
    // The fourth component is printed too, so a lost weight changes the digest.
    out << " points";
    for (int i = 0; i < geometry.GetControlPointsCount(); ++i)
    {
        const OzmVector4 p = geometry.GetControlPointAt(i);
        out << ' ' << p[0] << ',' << p[1] << ',' << p[2] << ',' << p[3];
    }
}

// A null array prints its name and no values, whatever the count, so a missing vector still leaves
// a trace in the digest. The overload for int does the same for multiplicities.
void PutValues(std::ostringstream& out, const char* name, const double* values, int count)
{
    out << ' ' << name;
    for (int i = 0; values && i < count; ++i) out << ' ' << values[i];
}

void PutValues(std::ostringstream& out, const char* name, const int* values, int count)
{
    out << ' ' << name;
    for (int i = 0; values && i < count; ++i) out << ' ' << values[i];
}

// Prints what OzmNurbs and OzmNurbsSurface have in common. Digest adds what is particular to one
// of them, the flipped normals or the multiplicities.
template <class Grid>
void PutGrid(std::ostringstream& out, const Grid& grid)
{
    out << " forms " << grid.GetUTypeValue() << ',' << grid.GetVTypeValue() << " order " << grid.GetUOrder() << ','
        << grid.GetVOrder() << " counts " << grid.GetUCount() << ',' << grid.GetVCount() << " step " << grid.GetUStep()
        << ',' << grid.GetVStep() << " mode " << int(grid.GetSurfaceMode());
    PutPoints(out, grid);
    PutValues(out, "uknots", grid.GetUKnotVector(), grid.GetUKnotVectorSize());
    PutValues(out, "vknots", grid.GetVKnotVector(), grid.GetVKnotVectorSize());
}

// The dash stands for an attribute that no node holds, so losing or gaining a node shows as a
// difference.
std::string NodeOf(const OzmNodeAttribute& attribute)
{
    const OzmNode* node = attribute.GetNode();
    return node ? node->GetName() : "-";
}

template <class T>
std::vector<T*> All(World& world)
{
    std::vector<T*> found;
    const OzmCriteria criteria = OzmCriteria::ObjectType(T::ClassId);
    for (int i = 0; i < world.scene->GetSrcObjectCount(criteria); ++i)
        found.push_back(static_cast<T*>(world.scene->GetSrcObject(criteria, i)));
    // Sorted by name so that two scenes compare equal even if their objects were created or read
    // in a different order. Objects of one class need distinct names for this, since the order of
    // equal names isn't fixed.
    std::sort(found.begin(), found.end(),
              [](const T* a, const T* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
    return found;
}

// Two scenes are compared by comparing these texts. Numbers are printed with the stream's default
// six significant digits, so a smaller difference goes unnoticed. Boundaries have no lines of
// their own and appear under the trimmed surface that uses them, while their curves are listed
// with the other curves.
std::string Digest(World& world)
{
    std::ostringstream out;
    for (OzmNurbsCurve* curve : All<OzmNurbsCurve>(world))
    {
        out << "curve " << curve->GetName() << " node " << NodeOf(*curve) << " order " << curve->GetOrder() << " type "
            << int(curve->GetType()) << " dimension " << int(curve->GetDimension()) << " rational "
            << curve->IsRational();
        PutPoints(out, *curve);
        PutValues(out, "knots", curve->GetKnotVector(), curve->GetKnotVectorSize());
        out << '\n';
    }
    for (OzmNurbsSurface* surface : All<OzmNurbsSurface>(world))
    {
        out << "surface " << surface->GetName() << " node " << NodeOf(*surface) << " flip "
            << surface->GetFlipNormals();
        PutGrid(out, *surface);
        out << '\n';
    }
    for (OzmNurbs* nurbs : All<OzmNurbs>(world))
    {
        out << "nurbs " << nurbs->GetName() << " node " << NodeOf(*nurbs);
        PutGrid(out, *nurbs);
        PutValues(out, "umult", nurbs->GetUMultiplicityVector(), nurbs->GetUMultiplicityCount());
        PutValues(out, "vmult", nurbs->GetVMultiplicityVector(), nurbs->GetVMultiplicityCount());
        out << '\n';
    }
    for (OzmPatch* patch : All<OzmPatch>(world))
    {
        out << "patch " << patch->GetName() << " node " << NodeOf(*patch) << " types " << int(patch->GetPatchUType())
            << ',' << int(patch->GetPatchVType()) << " counts " << patch->GetUCount() << ',' << patch->GetVCount()
            << " step " << patch->GetUStep() << ',' << patch->GetVStep() << " closed " << patch->GetUClosed() << ','
            << patch->GetVClosed() << " capped " << patch->GetUCappedBottom() << patch->GetUCappedTop()
            << patch->GetVCappedBottom() << patch->GetVCappedTop() << " mode " << int(patch->GetSurfaceMode());
        PutPoints(out, *patch);
        out << '\n';
    }
    for (OzmTrimNurbsSurface* trimmed : All<OzmTrimNurbsSurface>(world))
    {
        const OzmNurbsSurface* base = trimmed->GetNurbsSurface();
        out << "trimmed " << trimmed->GetName() << " node " << NodeOf(*trimmed) << " flip " << trimmed->GetFlipNormals()
            << " surface " << (base ? base->GetName() : "-");
        // The grouping into regions is printed, not just the list of boundaries, so a boundary
        // that moves to another region changes the text.
        for (int r = 0; r < trimmed->GetTrimRegionCount(); ++r)
        {
            out << " region";
            for (int b = 0; b < trimmed->GetBoundaryCount(r); ++b)
            {
                const OzmBoundary* boundary = trimmed->GetBoundary(b, r);
                // The number after the slash is the boundary's curve count, so "hole/1" is a
                // boundary with one curve that isn't flagged as outer.
                out << ' ' << boundary->GetName() << (boundary->OuterFlag.Get() ? "(outer)" : "") << '/'
                    << boundary->GetCurveCount();
            }
        }
        out << '\n';
    }
    return out.str();
}

// Names a case after its format. Kinds other than eV6Binary would become "Ascii", so a third kind
// in the suite would need a name of its own to keep the test names distinct.
std::string FormatName(const ::testing::TestParamInfo<FileKind>& info)
{
    return info.param == FileKind::eV6Binary ? "Binary" : "Ascii";
}

class V6Surfaces : public ::testing::TestWithParam<FileKind>
{
protected:
    // Belongs to the fixture, which gtest creates anew for each test, so files of the same name
    // don't meet between the two formats.
    TempFolder mFolder;
};

TEST_P(V6Surfaces, EveryKindComesBackAsThroughVersion7)
{
    World source;
    BuildEveryKind(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, mFolder / "scene6.ozm", GetParam(), status)) << status.GetErrorString();
    // The second file is written from the same scene after the first, so a version-6 writer that
    // altered the scene would also be found out here.
    ASSERT_TRUE(Save(source, mFolder / "scene7.ozm", FileKind::eV7Binary, status)) << status.GetErrorString();
    World through6;
    World through7;
    OzmStatus read6;
    ASSERT_TRUE(Load(through6, mFolder / "scene6.ozm", GetParam(), read6)) << read6.GetErrorString();
    // Load returning true isn't enough: the status is looked at as well, so an error recorded
    // during a successful load fails the test.
    EXPECT_FALSE(read6.Error()) << read6.GetErrorString();
    OzmStatus read7;
    ASSERT_TRUE(Load(through7, mFolder / "scene7.ozm", FileKind::eV7Binary, read7)) << read7.GetErrorString();
    const std::string digest = Digest(through6);
    EXPECT_EQ(digest, Digest(through7));
    // The digest covers every kind with the values the scene gave it.
    EXPECT_EQ(digest, Digest(source));
    // Equal digests could also come from scenes that all lack something, so one line is checked
    // word for word. It holds the node, the flip flag, the base surface, both regions and their
    // boundaries.
    EXPECT_NE(digest.find("trimmed trimmed node trimmed flip 1 surface base region outer(outer)/1 hole/1 region "
                          "island(outer)/1"),
              std::string::npos)
        << digest;
}

TEST_P(V6Surfaces, FlippedNurbsIsWrittenFromACopyAndTheSceneKeepsItsOwn)
{
    World source;
    OzmNurbs* nurbs = source.Add<OzmNurbs>("nurbs");
    FillGrid(nurbs, OzmNurbs::eOpen, OzmNurbs::eOpen);
    nurbs->SetApplyFlipUV(true);
    // Taken before saving and compared afterwards. The digest shows counts, points and knots but
    // not the flip flag itself, so this check is about the geometry staying unexchanged in the
    // source scene.
    const std::string before = Digest(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, mFolder / "flip.ozm", GetParam(), status)) << status.GetErrorString();
    EXPECT_EQ(Digest(source), before);
    World target;
    ASSERT_TRUE(Load(target, mFolder / "flip.ozm", GetParam(), status)) << status.GetErrorString();
    OzmNurbs* read = target.Find<OzmNurbs>("nurbs");
    ASSERT_NE(read, nullptr);
    // The directions are exchanged in the file.
    EXPECT_EQ(read->GetUCount(), 3);
    // The source grid has 4 points in U and 3 in V, so the exchanged grid read back has 3 and 4.
    EXPECT_EQ(read->GetVCount(), 4);
}

// These files hold no lines (a loss against version 7): the node comes
// back without its line, and the scene written keeps its line.
TEST_P(V6Surfaces, LineIsLeftOutAndItsNodeKept)
{
    World source;
    OzmLine* line = source.Add<OzmLine>("line");
    line->InitControlPoints(3);
    line->AddPointIndex(0);
    OzmStatus status;
    ASSERT_TRUE(Save(source, mFolder / "line.ozm", GetParam(), status)) << status.GetErrorString();
    // Compares the pointer, so the node must still hold the same line object after saving, not a
    // replacement for it.
    EXPECT_EQ(source.Find<OzmNode>("line")->GetNodeAttribute(), line);
    World target;
    ASSERT_TRUE(Load(target, mFolder / "line.ozm", GetParam(), status)) << status.GetErrorString();
    EXPECT_EQ(target.Find<OzmLine>("line"), nullptr);
    // Asserted before the attribute is asked for, because the next line goes through the node's
    // pointer.
    ASSERT_NE(target.Find<OzmNode>("line"), nullptr);
    EXPECT_EQ(target.Find<OzmNode>("line")->GetNodeAttribute(), nullptr);
}

// Runs each TEST_P of V6Surfaces twice, once per version-6 format, under the names that FormatName
// gives.
INSTANTIATE_TEST_SUITE_P(Modes, V6Surfaces, ::testing::Values(FileKind::eV6Binary, FileKind::eV6Ascii), FormatName);

// ---- The fields as written ----------------------------------------------------------

// The record of an object; an attribute that shares its node's name is
// written under a name of its own that starts with it.
const Field* Record(const Field& objects, const char* kind, const std::string& name)
{
    // An exact name wins even if a prefixed one came earlier in the list, since the loop returns
    // at once on it and just remembers the first prefixed one. The underscore in the prefix keeps
    // "Geometry::curve" from matching a longer word such as "Geometry::curves".
    const Field* found = nullptr;
    for (const Field* record : objects.All(kind))
    {
        // A record without values has no name to compare, and reading values[0] would run past the
        // end.
        if (record->values.empty()) continue;
        if (record->values[0] == name) return record;
        if (!found && record->values[0].rfind(name + "_", 0) == 0) found = record;
    }
    return found;
}

TEST(V6SurfaceLayout, RecordsAndFieldsAsWritten)
{
    TempFolder folder;
    World world;
    BuildEveryKind(world);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "scene.ozm", FileKind::eV6Ascii, status)) << status.GetErrorString();
    // The fields used below are references and pointers into this parsed text, so it has to stay
    // alive until the end of the test.
    const Text text = Parse(ReadBytes(folder / "scene.ozm"));
    const Field& objects = *text.top.Find("Objects");

    // NURBS and patches of nodes live in their model's record.
    const Field* nurbs = Record(objects, "Model", "Model::nurbs");
    ASSERT_NE(nurbs, nullptr);
    // The first value of a record is its name and the second its kind.
    EXPECT_EQ(nurbs->values[1], "Nurb");
    EXPECT_EQ(nurbs->Find("NurbVersion")->values[0], "200");
    EXPECT_EQ(nurbs->Find("NurbOrder")->values, (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(nurbs->Find("Form")->values, (std::vector<std::string>{"Open", "Closed"}));
    EXPECT_EQ(nurbs->Find("MultiplicityU")->values.size(), 4u);
    // 4 * 3 points with four values each, the weight included, make 48.
    EXPECT_EQ(nurbs->Find("Points")->values.size(), 48u);
    // Four entries for the four points in U, with the 3 that the scene put at index 2.
    EXPECT_EQ(nurbs->Find("MultiplicityU")->values, (std::vector<std::string>{"1", "1", "3", "1"}));
    EXPECT_EQ(nurbs->Find("GeometryVersion")->values[0], "124");
    // Confirms that the content lies in the model's record alone and wasn't also written as a
    // separate geometry.
    EXPECT_EQ(Record(objects, "Geometry", "Geometry::nurbs"), nullptr);
    const Field* patch = Record(objects, "Model", "Model::patch");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->values[1], "Patch");
    EXPECT_EQ(patch->Find("PatchType")->values, (std::vector<std::string>{"BezierQuadric", "Cardinal"}));
    EXPECT_EQ(patch->Find("Closed")->values, (std::vector<std::string>{"0", "1"}));
    // Six points with three values each: a patch is written without weights, unlike the 48 values
    // of the NURBS.
    EXPECT_EQ(patch->Find("Points")->values.size(), 18u);

    // The other kinds have records of their own; their models carry none
    // of their content.
    const Field* surface = Record(objects, "Geometry", "Geometry::surface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->values[1], "NurbsSurface");
    EXPECT_EQ(surface->Find("NurbsSurfaceVersion")->values[0], "100");
    EXPECT_EQ(surface->Find("Form")->values, (std::vector<std::string>{"Closed", "Periodic"}));
    EXPECT_EQ(surface->Find("FlipNormals")->values[0], "1");
    EXPECT_EQ(surface->Find("MultiplicityU"), nullptr);
    // The model of the surface has a record, but the points are to be found just in the geometry's
    // own one.
    EXPECT_EQ(Record(objects, "Model", "Model::surface")->Find("Points"), nullptr);
    const Field* curve = Record(objects, "Geometry", "Geometry::curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Find("Form")->values[0], "Periodic");
    EXPECT_EQ(curve->Find("Order")->values[0], "4");
    // Four points with four values each, weights included.
    EXPECT_EQ(curve->Find("Points")->values.size(), 16u);
    EXPECT_EQ(curve->Find("Points")->values[11], "0.5");
    const Field* trimmed = Record(objects, "Geometry", "Geometry::trimmed");
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->Find("TrimmedNurbVersion")->values[0], "100");
    EXPECT_EQ(trimmed->Find("Type")->values[0], "TrimNurbsSurface");
    ASSERT_NE(trimmed->Find("FlipNormals"), nullptr);
    const Field* boundary = Record(objects, "Geometry", "Geometry::hole");
    ASSERT_NE(boundary, nullptr);
    // The boundary and its curve were both created as "hole", so the kind tells which of the two
    // records was found.
    EXPECT_EQ(boundary->values[1], "Boundary");
    EXPECT_EQ(boundary->Find("BoundaryVersion")->values[0], "100");
}

// A boundary without curves and a trimmed surface without a boundary curve
// write nothing after their properties.
TEST(V6SurfaceLayout, EmptyTrimAndBoundaryWriteNoContent)
{
    TempFolder folder;
    World world;
    OzmTrimNurbsSurface* trimmed = world.Add<OzmTrimNurbsSurface>("trimmed");
    OzmNurbsSurface* base = OzmNurbsSurface::Create(world.scene, "base");
    // The base surface is complete, so the missing content can be put down to the boundary without
    // curves and not to an unfinished surface.
    FillGrid(base, OzmNurbsSurface::eOpen, OzmNurbsSurface::eOpen);
    trimmed->SetNurbsSurface(base);
    trimmed->AddBoundary(OzmBoundary::Create(world.scene, "empty"));
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "scene.ozm", FileKind::eV6Ascii, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "scene.ozm"));
    const Field& objects = *text.top.Find("Objects");
    for (const char* name : {"Geometry::trimmed", "Geometry::empty"})
    {
        const Field* record = Record(objects, "Geometry", name);
        // The record itself must exist. Without this check the absence of the two fields would be
        // tested on a null pointer.
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->Find("GeometryVersion"), nullptr) << name;
        EXPECT_EQ(record->Find("Type"), nullptr) << name;
    }
}

// ---- Hand-edited records ------------------------------------------------------------

struct EditCase
{
    // Becomes part of the gtest name through EditName, so it may hold just letters, digits and
    // underscores and must differ from case to case.
    const char* id;
    const char* pattern;      // in the text file; null: no edit
    const char* replacement;  // what it becomes
    double weight;            // of one NURBS point before writing; 0: as built
    const char* object;       // class name of the object the case is about
    const char* name;
    // Whether an object of that class and name is in the scene after loading.
    bool kept;
    const char* message;  // the status text, or "" for none
};

// Patterns use the default ECMAScript syntax, and $1 puts back the captured text around the edit.
// Since regex_replace changes each match, patterns include neighbouring lines that single out a
// record: "Step: 7,9" occurs in several grids, but the form "Open", "Closed" belongs to the nurbs
// alone. The two weight cases sit on either side of the limit: 0.00001 is refused and 0.0000101 is
// kept. Dimensions 4,2 asks for 8 points where 12 are written, and the shortened curve has 10
// values where its 4 points need 16.
const EditCase kEditCases[] = {
    {"nurbs_form_in_other_case", R"(Form: "Open", "Closed")", R"(Form: "open", "CLOSED")", 0, "OzmNurbs", "nurbs", true,
     ""},
    {"nurbs_unknown_v_form", R"(Form: "Open", "Closed")", R"(Form: "Open", "Round")", 0, "OzmNurbs", "nurbs", false,
     "[Nurbs] Unknown V Type"},
    {"nurbs_weight_at_limit", nullptr, nullptr, 0.00001, "OzmNurbs", "nurbs", false,
     "[Nurbs] Invalid ControlPoint Weight component value"},
    {"nurbs_weight_above_limit", nullptr, nullptr, 0.0000101, "OzmNurbs", "nurbs", true, ""},
    {"nurbs_point_count", R"(Dimensions: 4,3\n(\s*Step: 7,9\n\s*Form: "Open", "Closed"))", "Dimensions: 4,2\n$1", 0,
     "OzmNurbs", "nurbs", false, "[Nurbs] Unknown ControlPoints Type"},
    {"nurbs_extra_u_knot", R"((MultiplicityV: [^\n]*\n\s*KnotVectorU: [^\n]*))", "$1,99", 0, "OzmNurbs", "nurbs", true,
     ""},
    {"surface_extra_u_knot", R"((Form: "Closed", "Periodic"[\s\S]*?KnotVectorU: [^\n]*))", "$1,99", 0,
     "OzmNurbsSurface", "surface", false, "[NurbsSurface] Bad number of elements in array (U Knot)"},
    {"curve_ten_point_values", R"(Points: 0,0,0,1,1,1,-1,1,2,4,-2,0.5,3,9,-3,1)", "Points: 0,0,0,1,1,1,-1,1,2,4", 0,
     "OzmNurbsCurve", "curve", false, "[NurbsCurve] Bad number of elements in array (ControlPoints)"},
    {"curve_unknown_form", R"(Form: "Periodic"\n(\s*Rational))", "Form: \"Spiral\"\n$1", 0, "OzmNurbsCurve", "curve",
     false, "[NurbsCurve] Unknown Type"},
    {"trimmed_without_flip", R"((Type: "TrimNurbsSurface"\n\s*)FlipNormals: [^\n]*\n)", "$1", 0, "OzmTrimNurbsSurface",
     "trimmed", false, ""},
};

// Looks the class up by name at run time, since the table can hold a string but not a type for
// Find<T>. Names are compared by content through string_view, and null means that no object of the
// class has that name.
OzmObject* FindByClass(World& world, const char* className, const char* name)
{
    const OzmCriteria criteria = OzmCriteria::ObjectType(world.manager->FindClass(className));
    for (int i = 0; i < world.scene->GetSrcObjectCount(criteria); ++i)
    {
        OzmObject* object = world.scene->GetSrcObject(criteria, i);
        if (std::string_view(object->GetName()) == name) return object;
    }
    return nullptr;
}

// Needs no members, as the test makes its own folder and scenes, but TEST_P requires a fixture
// class that carries the parameter.
class V6SurfaceEdits : public ::testing::TestWithParam<EditCase>
{};

TEST_P(V6SurfaceEdits, RefusedOrAcceptedWithTheirMessages)
{
    const EditCase& c = GetParam();
    TempFolder folder;
    World source;
    BuildEveryKind(source);
    // Replaces point 5 of the nurbs before saving, so the weight gets into the file through the
    // writer instead of a text edit. Cases with weight 0 keep the point as built.
    if (c.weight > 0) source.Find<OzmNurbs>("nurbs")->SetControlPointAt(OzmVector4(1, 2, 3, c.weight), 5);
    OzmStatus status;
    // Saved as text so that the regular expressions can work on it.
    ASSERT_TRUE(Save(source, folder / "scene.ozm", FileKind::eV6Ascii, status)) << status.GetErrorString();
    const std::string text = ReadBytes(folder / "scene.ozm");
    const std::string edited = c.pattern ? std::regex_replace(text, std::regex(c.pattern), c.replacement) : text;
    if (c.pattern)
    {
        // If the written text changes and a pattern no longer fits, the file would go through
        // unedited, and a case that expects the object to be kept would pass without testing its
        // edit.
        ASSERT_NE(edited, text) << "the pattern matched nothing";
    }
    WriteBytes(folder / "edited.ozm", edited);
    World target;
    OzmStatus read;
    // The return value isn't checked, because the table holds both refused and accepted edits. The
    // outcome is read from the objects in the scene and from the status text.
    Load(target, folder / "edited.ozm", FileKind::eV6Ascii, read);
    EXPECT_EQ(FindByClass(target, c.object, c.name) != nullptr, c.kept) << read.GetErrorString();
    // The message is looked for as a part of the status text, which may hold more. With an empty
    // message the status isn't examined, and the case rests on whether the object was kept.
    if (*c.message)
    {
        EXPECT_NE(std::strstr(read.GetErrorString(), c.message), nullptr) << read.GetErrorString();
    }
    // The node stays, without the refused attribute.
    EXPECT_NE(target.Find<OzmNode>(c.name), nullptr);
}

std::string EditName(const ::testing::TestParamInfo<EditCase>& info)
{
    return info.param.id;
}

// Makes one test from each row of kEditCases, so a new row needs no further code.
INSTANTIATE_TEST_SUITE_P(Cases, V6SurfaceEdits, ::testing::ValuesIn(kEditCases), EditName);

}  // namespace
