// Version-6 meshes inside their model records: the fields as written, read
// by the test's own text parser, and meshes with every element kind on
// several layers and embedded blend-shape targets back through the reader,
// the same as through a version-7 file.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cpp/fileio/native_file_fixture.h"
#include "fileio/io_settings.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/blend_shape.h"
#include "geometry/converter.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/subdiv.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/weighted_mapping.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::Load;
using native_test::Save;
using native_test::World;
using namespace native_text;

// Point i goes to (i, 2i, -i), so point 3 is (3, 6, -3). No two points are alike, which lets a
// test tell from the coordinates which point it got back. They all lie on one line, so polygons
// built on them have no area; only counts, indices and values can be tested with them.
void AddPoints(OzmMesh* mesh, int count)
{
    mesh->InitControlPoints(count);
    for (int i = 0; i < count; ++i) mesh->SetControlPointAt(OzmVector4(i, 2.0 * i, -i, 0.0), i);
}

// The corners are control point indices, so AddPoints has to have made those points first. The
// order of the list is the order of the corners, which the index checks further down rely on.
void AddPolygon(OzmMesh* mesh, std::initializer_list<int> points)
{
    mesh->BeginPolygon();
    for (int p : points) mesh->AddPolygon(p);
    mesh->EndPolygon();
}

// ---- A text digest of a mesh's elements, to compare two reads ----------------

template <class T>
void Put(std::ostringstream& out, const T& value)
{
    // Streams at the default precision of six digits and prints bools as 0 or 1. Doubles that
    // differ only beyond the sixth digit look the same in a digest, so test values should be short
    // ones such as 0.25.
    out << value;
}
// Writes x, y and z but not the fourth component, so a digest does not notice a difference there.
// Like the other specialisations it has to stand before DigestDirect, whose instantiation would
// otherwise pick the general template.
template <>
void Put(std::ostringstream& out, const OzmVector4& value)
{
    out << value[0] << '/' << value[1] << '/' << value[2];
}
template <>
void Put(std::ostringstream& out, const OzmVector2& value)
{
    out << value[0] << '/' << value[1];
}
// Alpha is written too, so unlike the fourth component of a vector a changed alpha does make two
// digests differ.
template <>
void Put(std::ostringstream& out, const OzmColor& value)
{
    out << value.mRed << '/' << value.mGreen << '/' << value.mBlue << '/' << value.mAlpha;
}

// Items go out in array order. Put takes its type from what GetAt returns, so one body serves
// vectors, colours, numbers and flags, and an empty array gives " []", which still differs from a
// missing element.
template <class E>
void DigestDirect(std::ostringstream& out, E* element)
{
    out << " [";
    for (int i = 0; i < element->GetDirectArray().GetCount(); ++i)
    {
        Put(out, element->GetDirectArray().GetAt(i));
        out << ' ';
    }
    out << ']';
}

// The name stands in quotes so that an empty one shows as ''. The modes go out as their enum
// numbers, so two elements with equal arrays but another mapping or reference mode do not compare
// equal.
void DigestHead(std::ostringstream& out, const char* kind, const OzmLayerElement* element)
{
    out << kind << " '" << element->GetName() << "' m" << int(element->GetMappingMode()) << " r"
        << int(element->GetReferenceMode());
}

// Also ends the element's line, so it has to be the last call for an element. A direct element,
// with no indices, ends in " {}".
template <class E>
void DigestIndices(std::ostringstream& out, E* element)
{
    out << " {";
    for (int i = 0; i < element->GetIndexArray().GetCount(); ++i) out << element->GetIndexArray().GetAt(i) << ' ';
    out << "}\n";
}

// Goes layer by layer and writes a "layer" line even for an empty one, so an element that lands on
// the wrong layer changes the text as much as a lost one. Texture elements are not part of it;
// they have a test of their own below.
std::string Digest(const OzmLayerContainer& geometry)
{
    std::ostringstream out;
    for (int l = 0; l < geometry.GetLayerCount(); ++l)
    {
        const OzmLayer* layer = geometry.GetLayer(l);
        out << "layer " << l << "\n";
        // Being generic, the lambda takes the pointer type of any element kind that has both
        // arrays. A null pointer means the layer lacks that kind and adds no line, so the absence
        // shows when compared with a mesh that has it.
        auto both = [&](const char* kind, auto* element) {
            if (!element) return;
            DigestHead(out, kind, element);
            DigestDirect(out, element);
            DigestIndices(out, element);
        };
        both("normal", layer->GetNormals());
        both("binormal", layer->GetBinormals());
        both("tangent", layer->GetTangents());
        both("uv", layer->GetUVs());
        both("color", layer->GetVertexColors());
        both("smoothing", layer->GetSmoothing());
        both("vcrease", layer->GetVertexCrease());
        both("ecrease", layer->GetEdgeCrease());
        both("hole", layer->GetHole());
        both("visibility", layer->GetVisibility());
        // For materials and polygon groups only the indices are compared. A difference in a
        // material element's direct array would go unseen here.
        if (auto* e = layer->GetMaterials())
        {
            DigestHead(out, "material", e);
            DigestIndices(out, e);
        }
        if (auto* e = layer->GetPolygonGroups())
        {
            DigestHead(out, "group", e);
            DigestIndices(out, e);
        }
    }
    return out.str();
}

// Points, polygons and every element kind the version-6 writer carries, on
// two layers, and a second UV set.
void BuildElements(World& world)
{
    OzmMesh* mesh = world.Add<OzmMesh>("m");
    AddPoints(mesh, 4);
    // Two triangles over the shared edge 0-2 settle the array lengths used below: 4 items by
    // control point, 6 by polygon vertex (3 + 3 corners), 2 by polygon and 1 for all the same.
    AddPolygon(mesh, {0, 1, 2});
    AddPolygon(mesh, {0, 2, 3});
    mesh->CreateLayer();
    mesh->CreateLayer();
    OzmLayer* layer = mesh->GetLayer(0);
    // Fills one vector per control point, with the point's number in y and the kind's own number
    // in z (1 normals, 2 binormals, 3 tangents). Mixed-up points or kinds therefore show in the
    // digest. Returning the element lets it be passed straight to the layer's setter.
    auto vector = [&](auto* element, double z) {
        element->SetMappingMode(OzmLayerElement::eByControlPoint);
        for (int i = 0; i < 4; ++i) element->GetDirectArray().Add(OzmVector4(0, i, z, 0));
        return element;
    };
    layer->SetNormals(vector(OzmLayerElementNormal::Create(mesh, "n"), 1));
    layer->SetBinormals(vector(OzmLayerElementBinormal::Create(mesh, "b"), 2));
    layer->SetTangents(vector(OzmLayerElementTangent::Create(mesh, "t"), 3));
    for (int l = 0; l < 2; ++l)
    {
        auto* uvs = OzmLayerElementUV::Create(mesh, l == 0 ? "map1" : "map2");
        uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        // The layer number goes into v: the first UV is (0.25, 0.5) in "map1" and (0.25, 1.5) in
        // "map2". If both layers came back with the same set, the digest would show it.
        uvs->GetDirectArray().Add(OzmVector2(0.25, 0.5 + l));
        uvs->GetDirectArray().Add(OzmVector2(1, 1));
        // One index for each of the six corners. The -1 is the first corner of the second triangle
        // and names no UV; it has to survive the trip as it is, neither dropped nor moved to 0.
        for (int i : {0, 1, 1, -1, 0, 0}) uvs->GetIndexArray().Add(i);
        mesh->GetLayer(l)->SetUVs(uvs);
    }
    auto* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eByPolygon);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // One index per polygon. No material objects are made here, so only the indices themselves can
    // be compared after reading.
    for (int i : {0, 1}) materials->GetIndexArray().Add(i);
    layer->SetMaterials(materials);
    auto* groups = OzmLayerElementPolygonGroup::Create(mesh, "");
    groups->SetMappingMode(OzmLayerElement::eByPolygon);
    // In this mode the index array holds the group numbers themselves and there is no direct array
    // behind it, so 7 is a valid value although nothing has eight entries.
    groups->SetReferenceMode(OzmLayerElement::eIndex);
    for (int i : {7, 7}) groups->GetIndexArray().Add(i);
    layer->SetPolygonGroups(groups);
    auto* smoothing = OzmLayerElementSmoothing::Create(mesh, "");
    smoothing->SetMappingMode(OzmLayerElement::eByPolygon);
    // The values are bit sets of smoothing groups: 3 puts the first triangle in two groups, 0 puts
    // the second in none.
    for (int i : {3, 0}) smoothing->GetDirectArray().Add(i);
    layer->SetSmoothing(smoothing);
    auto* crease = OzmLayerElementCrease::Create(mesh, "");
    crease->SetMappingMode(OzmLayerElement::eByControlPoint);
    // One value per control point, each an exact binary fraction, so writing them as text and
    // reading them back loses nothing to rounding.
    for (double v : {0.0, 0.5, 1.0, 0.25}) crease->GetDirectArray().Add(v);
    layer->SetVertexCrease(crease);
    auto* hole = OzmLayerElementHole::Create(mesh, "");
    hole->SetMappingMode(OzmLayerElement::eByPolygon);
    for (bool v : {true, false}) hole->GetDirectArray().Add(v);
    layer->SetHole(hole);
    auto* visibility = OzmLayerElementVisibility::Create(mesh, "");
    visibility->SetMappingMode(OzmLayerElement::eByPolygon);
    for (bool v : {false, true}) visibility->GetDirectArray().Add(v);
    layer->SetVisibility(visibility);
    // Colours go on the second layer only, so that layer holds a UV set and colours while the
    // first holds all the rest. Edge creases are not built here, since they need the mesh's edge
    // array; the test that wants them adds them itself.
    auto* colors = OzmLayerElementVertexColor::Create(mesh, "c");
    colors->SetMappingMode(OzmLayerElement::eAllSame);
    colors->GetDirectArray().Add(OzmColor(0.5, 0.25, 1, 1));
    mesh->GetLayer(1)->SetVertexColors(colors);
}

// The parameter is the file kind, so each test of this fixture runs once per version-6 format.
// Every run gets a fresh fixture and with it its own folder, so runs can use the same file names.
class V6Geometry : public ::testing::TestWithParam<FileKind>
{
protected:
    TempFolder mFolder;
};

// The test runner needs a distinct name for each parameter. Whatever is not the text kind is
// called "Binary", so a third kind in the instantiation would clash with that name.
std::string FormatName(const ::testing::TestParamInfo<FileKind>& info)
{
    return info.param == FileKind::eV6Ascii ? "Ascii" : "Binary";
}

TEST_P(V6Geometry, EveryElementKindComesBackAsThroughVersion7)
{
    World source;
    BuildElements(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, mFolder / "six.ozm", GetParam(), status)) << status.GetErrorString();
    ASSERT_TRUE(Save(source, mFolder / "seven.ozm", FileKind::eV7Binary, status)) << status.GetErrorString();
    // Both files come from the same source scene, and each is read into a world of its own. Find
    // can then only meet the mesh of that file.
    World six, seven;
    OzmStatus sixStatus, sevenStatus;
    ASSERT_TRUE(Load(six, mFolder / "six.ozm", GetParam(), sixStatus)) << sixStatus.GetErrorString();
    ASSERT_TRUE(Load(seven, mFolder / "seven.ozm", FileKind::eV7Binary, sevenStatus)) << sevenStatus.GetErrorString();
    OzmMesh* fromSix = six.Find<OzmMesh>();
    OzmMesh* fromSeven = seven.Find<OzmMesh>();
    ASSERT_TRUE(fromSix && fromSeven);
    ASSERT_NE(fromSix->GetNode(), nullptr);
    EXPECT_STREQ(fromSix->GetNode()->GetName(), "m");
    ASSERT_EQ(fromSix->GetControlPointsCount(), 4);
    EXPECT_EQ(fromSix->GetControlPointAt(3), source.Find<OzmMesh>()->GetControlPointAt(3));
    ASSERT_EQ(fromSix->GetPolygonCount(), 2);
    EXPECT_EQ(fromSix->GetPolygonVertex(1, 2), 3);
    const std::string digest = Digest(*fromSix);
    // The yardstick is the version-7 read, not the source, so a loss common to both paths would
    // not show in this comparison. The two searches after it make sure that the last UV set and
    // the last by-polygon flags are really there.
    EXPECT_EQ(digest, Digest(*fromSeven));
    // Not merely two empty meshes.
    EXPECT_NE(digest.find("uv 'map2'"), std::string::npos) << digest;
    EXPECT_NE(digest.find("visibility"), std::string::npos) << digest;
}

// A subdivision's record keeps its level count (levels come back empty,
// their meshes linked from the node later) and its display state.
TEST_P(V6Geometry, SubdivisionComesBackWithItsLevelCountAndDisplayState)
{
    World source;
    OzmSubDiv* subdiv = OzmSubDiv::Create(source.scene, "smooth");
    OzmNode* node = OzmNode::Create(source.scene, "smooth");
    source.scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(subdiv);
    // The levels are made before one of them is made current. With four levels the numbers run
    // from 0 to 3, so 2 is within range and differs from both the first and the last.
    subdiv->InitLevels(4, 0, 3);
    subdiv->SetCurrentLevel(2);
    subdiv->SetSmoothness(1);
    OzmStatus status;
    ASSERT_TRUE(Save(source, mFolder / "six.ozm", GetParam(), status)) << status.GetErrorString();
    World six;
    ASSERT_TRUE(Load(six, mFolder / "six.ozm", GetParam(), status)) << status.GetErrorString();
    OzmSubDiv* read = six.Find<OzmSubDiv>();
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetName(), "smooth");
    EXPECT_EQ(read->GetLevelCount(), 4);
    EXPECT_EQ(read->GetCurrentLevel(), 2);
    EXPECT_EQ(read->GetSmoothness(), 1);
    ASSERT_NE(read->GetNode(0), nullptr);
    EXPECT_STREQ(read->GetNode(0)->GetName(), "smooth");
    // The source was never given a base mesh, so one appearing here would have been invented by
    // the reader.
    EXPECT_EQ(read->GetBaseMesh(), nullptr);
}

// Colours by "Index" are not written: the next layer's colours keep their
// own layer, their record numbered among the colour records written.
TEST_P(V6Geometry, LeftOutElementDoesNotShiftTheNextOntoItsLayer)
{
    World source;
    OzmMesh* mesh = source.Add<OzmMesh>("m");
    AddPoints(mesh, 3);
    AddPolygon(mesh, {0, 1, 2});
    mesh->CreateLayer();
    mesh->CreateLayer();
    // No values are added to this element; its reference mode alone is what keeps it out of the
    // file. It sits on the first layer so that the element after it is the one at risk of moving.
    auto* skipped = OzmLayerElementVertexColor::Create(mesh, "skipped");
    skipped->SetReferenceMode(OzmLayerElement::eIndex);
    skipped->SetMappingMode(OzmLayerElement::eAllSame);
    mesh->GetLayer(0)->SetVertexColors(skipped);
    auto* kept = OzmLayerElementVertexColor::Create(mesh, "kept");
    kept->SetMappingMode(OzmLayerElement::eAllSame);
    // The kept element becomes colour record 0 because nothing was written before it, yet it
    // belongs to layer 1. Record number and layer differ on purpose: a reader that took one for
    // the other would put it on layer 0.
    kept->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    kept->GetDirectArray().Add(OzmColor(0, 1, 0, 1));
    kept->GetIndexArray().Add(0);
    mesh->GetLayer(1)->SetVertexColors(kept);
    OzmStatus status;
    ASSERT_TRUE(Save(source, mFolder / "colors.ozm", GetParam(), status)) << status.GetErrorString();
    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, mFolder / "colors.ozm", GetParam(), loadStatus)) << loadStatus.GetErrorString();
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    // The first layer has nothing that gets written, but it still has to count. If it were
    // dropped, "kept" would end up on layer 0 even with the right record number.
    ASSERT_EQ(read->GetLayerCount(), 2);
    EXPECT_EQ(read->GetLayer(0)->GetVertexColors(), nullptr);
    ASSERT_NE(read->GetLayer(1)->GetVertexColors(), nullptr);
    EXPECT_STREQ(read->GetLayer(1)->GetVertexColors()->GetName(), "kept");
}

// "Smile.Jaw" and "Smile.Brow": one blend shape "Smile" with two channels.
TEST_P(V6Geometry, EmbeddedTargetsComeBackAsOneBlendShape)
{
    World source;
    OzmMesh* mesh = source.Add<OzmMesh>("face");
    AddPoints(mesh, 4);
    AddPolygon(mesh, {0, 1, 2, 3});
    OzmBlendShape* blend = OzmBlendShape::Create(source.scene, "Smile");
    mesh->AddDeformer(blend);
    // The part before the dot is the blend shape's name and the part after it the channel's. That
    // is how two targets can be gathered under one "Smile" again, with channels "Jaw" and "Brow".
    for (const char* name : {"Smile.Jaw", "Smile.Brow"})
    {
        OzmShape* shape = OzmShape::Create(source.scene, name);
        shape->InitControlPoints(4);
        // Each target starts as a full copy of the base and then moves only point 2, which is (2,
        // 4, -2). "Smile.Jaw" raises its y from 4 to 5, "Smile.Brow" lowers it from 4 to 1, so the
        // two cannot be mistaken for each other.
        for (int i = 0; i < 4; ++i) shape->SetControlPointAt(mesh->GetControlPointAt(i), i);
        OzmVector4 moved = mesh->GetControlPointAt(2);
        moved[1] += std::strcmp(name, "Smile.Jaw") == 0 ? 1.0 : -3.0;
        shape->SetControlPointAt(moved, 2);
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(source.scene, name);
        channel->AddTargetShape(shape);
        blend->AddBlendShapeChannel(channel);
    }
    OzmStatus status;
    ASSERT_TRUE(Save(source, mFolder / "shapes.ozm", GetParam(), status)) << status.GetErrorString();
    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, mFolder / "shapes.ozm", GetParam(), loadStatus)) << loadStatus.GetErrorString();
    OzmBlendShape* read = target.Find<OzmBlendShape>();
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetName(), "Smile");
    // The blend shape has to hang on the mesh that was read, not just exist in the scene; a loose
    // one would pass the name check above but deform nothing.
    EXPECT_EQ(read->GetGeometry(), target.Find<OzmMesh>());
    ASSERT_EQ(read->GetBlendShapeChannelCount(), 2);
    // The channels are compared by position, so their order has to be kept as well as their names.
    EXPECT_STREQ(read->GetBlendShapeChannel(0)->GetName(), "Jaw");
    EXPECT_STREQ(read->GetBlendShapeChannel(1)->GetName(), "Brow");
    OzmShape* brow = read->GetBlendShapeChannel(1)->GetTargetShape(0);
    ASSERT_NE(brow, nullptr);
    // The target comes back with as many points as its base, not only the one that moved. Point 2
    // has y = 4 - 3 = 1, and the untouched point 1 equals the base's.
    ASSERT_EQ(brow->GetControlPointsCount(), 4);
    EXPECT_EQ(brow->GetControlPointAt(2)[1], mesh->GetControlPointAt(2)[1] - 3.0);
    EXPECT_EQ(brow->GetControlPointAt(1), mesh->GetControlPointAt(1));
}

// A target with a point more than its base: the points both hold are
// compared and written, and the status names the target.
TEST_P(V6Geometry, TargetOfAnotherPointCountIsWrittenOverTheCommonPoints)
{
    World source;
    OzmMesh* mesh = source.Add<OzmMesh>("face");
    AddPoints(mesh, 4);
    AddPolygon(mesh, {0, 1, 2, 3});
    OzmBlendShape* blend = OzmBlendShape::Create(source.scene, "Smile");
    mesh->AddDeformer(blend);
    OzmShape* shape = OzmShape::Create(source.scene, "Smile.Wide");
    // The target has points 0 to 4 but the base ends at 3. Only the first four are set here, since
    // the fifth is expected to be lost anyway.
    shape->InitControlPoints(5);
    for (int i = 0; i < 4; ++i) shape->SetControlPointAt(mesh->GetControlPointAt(i), i);
    OzmVector4 moved = mesh->GetControlPointAt(3);
    // Point 3 goes from x = 3 to x = 5. It is the last one both sides hold, so a comparison that
    // stopped one point too early would miss it.
    moved[0] += 2.0;
    shape->SetControlPointAt(moved, 3);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(source.scene, "Wide");
    channel->AddTargetShape(shape);
    blend->AddBlendShapeChannel(channel);
    OzmStatus status;
    // Saving has to succeed although the status carries a message: the differing count is reported
    // but does not stop the file from being written.
    ASSERT_TRUE(Save(source, mFolder / "wide.ozm", GetParam(), status)) << status.GetErrorString();
    EXPECT_NE(std::string(status.GetErrorString()).find("Shape \"Smile.Wide\" has 5 points, its base 4"),
              std::string::npos)
        << status.GetErrorString();
    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, mFolder / "wide.ozm", GetParam(), loadStatus)) << loadStatus.GetErrorString();
    OzmShape* read = target.Find<OzmShape>();
    ASSERT_NE(read, nullptr);
    // The target takes the base's count of 4 on reading, not the 5 it had when it was saved.
    ASSERT_EQ(read->GetControlPointsCount(), 4);
    EXPECT_EQ(read->GetControlPointAt(3)[0], moved[0]);
}

// Version 7 to version 6 and back: what version 6 holds comes back; the
// losses are an effector's kind (written "Root"), in-between targets (only
// a channel's first target travels) and a weighted map's relations.
TEST_P(V6Geometry, DownConversionKeepsWhatVersion6Holds)
{
    World source;
    BuildElements(source);
    OzmMesh* mesh = source.Find<OzmMesh>();
    // The skeleton sits on a node of its own beside the mesh, since a node's attribute is what the
    // version-6 record of that node describes.
    OzmSkeleton* effector = OzmSkeleton::Create(source.scene, "tip");
    effector->SetSkeletonType(OzmSkeleton::eEffector);
    OzmNode* tip = OzmNode::Create(source.scene, "tip");
    tip->SetNodeAttribute(effector);
    source.scene->GetRootNode()->AddChild(tip);
    OzmBlendShape* blend = OzmBlendShape::Create(source.scene, "Face");
    mesh->AddDeformer(blend);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(source.scene, "Face.Open");
    // The in-between target is added first, at weight 50 with point 1 moved by 0.5 in z; the full
    // one follows at weight 100 and moves it by 1.0. Different offsets let the end of the test
    // tell which of them travelled.
    for (double weight : {50.0, 100.0})
    {
        OzmShape* shape = OzmShape::Create(source.scene, weight < 100 ? "Face.Half" : "Face.Open");
        shape->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) shape->SetControlPointAt(mesh->GetControlPointAt(i), i);
        OzmVector4 moved = mesh->GetControlPointAt(1);
        moved[2] += weight / 100.0;
        shape->SetControlPointAt(moved, 1);
        channel->AddTargetShape(shape, weight);
    }
    blend->AddBlendShapeChannel(channel);
    OzmGeometryWeightedMap* map = OzmGeometryWeightedMap::Create(source.scene, "map");
    // One relation, from 0 to 1 with weight 0.5, is enough to make the map non-empty in the
    // source, so that finding it empty at the end means a loss.
    OzmWeightedMapping mapping(2, 2);
    mapping.Add(0, 1, 0.5);
    map->SetValues(&mapping);

    OzmStatus status;
    // The path is source, a.ozm (version 7), first, b.ozm (version 6), second, c.ozm (version 7),
    // last. Every step reads into a new world, so nothing can reach the end except through the
    // files.
    ASSERT_TRUE(Save(source, mFolder / "a.ozm", FileKind::eV7Binary, status)) << status.GetErrorString();
    World first;
    ASSERT_TRUE(Load(first, mFolder / "a.ozm", FileKind::eV7Binary, status)) << status.GetErrorString();
    ASSERT_TRUE(Save(first, mFolder / "b.ozm", GetParam(), status)) << status.GetErrorString();
    World second;
    ASSERT_TRUE(Load(second, mFolder / "b.ozm", GetParam(), status)) << status.GetErrorString();
    ASSERT_TRUE(Save(second, mFolder / "c.ozm", FileKind::eV7Binary, status)) << status.GetErrorString();
    World last;
    ASSERT_TRUE(Load(last, mFolder / "c.ozm", FileKind::eV7Binary, status)) << status.GetErrorString();

    OzmMesh* back = last.Find<OzmMesh>();
    ASSERT_NE(back, nullptr);
    // Compared with the first version-7 read rather than with the source, so what is tested is the
    // detour through version 6 and not version 7 itself.
    EXPECT_EQ(Digest(*back), Digest(*first.Find<OzmMesh>()));
    OzmSkeleton* skeleton = last.Find<OzmSkeleton>();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetSkeletonType(), OzmSkeleton::eRoot);  // lost: the effector's kind
    OzmBlendShape* readBlend = last.Find<OzmBlendShape>();
    ASSERT_NE(readBlend, nullptr);
    ASSERT_EQ(readBlend->GetBlendShapeChannelCount(), 1);
    OzmBlendShapeChannel* readChannel = readBlend->GetBlendShapeChannel(0);
    ASSERT_EQ(readChannel->GetTargetShapeCount(), 1);  // lost: the in-between target
    // Point 1 has z = -1 in the base and is expected at -0.5 here. That offset of 0.5 belongs to
    // the weight-50 target: the channel's first target is the one that travels, not the one with
    // the full weight.
    EXPECT_EQ(readChannel->GetTargetShape(0)->GetControlPointAt(1)[2], mesh->GetControlPointAt(1)[2] + 0.5);
    OzmGeometryWeightedMap* readMap = last.Find<OzmGeometryWeightedMap>();
    // The map object itself survives and is found again; only its contents are gone.
    ASSERT_NE(readMap, nullptr);
    EXPECT_EQ(readMap->GetValues(), nullptr);  // lost: the relations
}

// A parameterised suite runs only through an instantiation like this one. Both version-6 kinds are
// listed, so binary and text have to meet the same expectations.
INSTANTIATE_TEST_SUITE_P(Modes, V6Geometry, ::testing::Values(FileKind::eV6Binary, FileKind::eV6Ascii), FormatName);

TEST(V6GeometryLayout, PolygonsNormalsAndLayersAsWritten)
{
    TempFolder folder;
    World world;
    OzmMesh* triangle = world.Add<OzmMesh>("triangle");
    AddPoints(triangle, 3);
    AddPolygon(triangle, {0, 1, 2});
    OzmMesh* pair = world.Add<OzmMesh>("pair");
    // Eight points although the polygons use only 0 to 4. Elements by control point must cover the
    // unused ones too, so the normals below number 8 and not 5 or 7.
    AddPoints(pair, 8);
    AddPolygon(pair, {0, 1, 2, 3});
    AddPolygon(pair, {2, 1, 4});
    pair->CreateLayer();
    auto* normals = OzmLayerElementNormal::Create(pair, "");
    normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    for (int i = 0; i < 8; ++i) normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
    pair->GetLayer(0)->SetNormals(normals);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "mesh.ozm", FileKind::eV6Ascii, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "mesh.ozm"));
    const Field& objects = *text.top.Find("Objects");
    // Both start as null and are filled by name, not by position, so other models in the file and
    // their order do not matter. The assertion after the loop keeps a missing record from being
    // dereferenced.
    const Field* triangleModel = nullptr;
    const Field* pairModel = nullptr;
    for (const Field* model : objects.All("Model"))
    {
        if (model->values[0] == "Model::triangle") triangleModel = model;
        if (model->values[0] == "Model::pair") pairModel = model;
    }
    ASSERT_TRUE(triangleModel && pairModel);
    EXPECT_EQ(triangleModel->values[1], "Mesh");
    // The last corner of a polygon is stored as -(index + 1), which marks the end without a
    // separate count: 0, 1, 2 becomes 0, 1, -3. Adding one before negating lets point 0 end a
    // polygon as well, as -1.
    EXPECT_EQ(triangleModel->Find("PolygonVertexIndex")->values, (std::vector<std::string>{"0", "1", "-3"}));
    // Three points times three coordinates; the fourth component is not written.
    EXPECT_EQ(triangleModel->Find("Vertices")->values.size(), 9u);
    EXPECT_EQ(triangleModel->Find("GeometryVersion")->values[0], "124");
    // Two polygons of different size run on in one array: 0, 1, 2, 3 ends in -4, and 2, 1, 4 ends
    // in -5. The negative values are all that separates the quad from the triangle.
    EXPECT_EQ(pairModel->Find("PolygonVertexIndex")->values,
              (std::vector<std::string>{"0", "1", "2", "-4", "2", "1", "-5"}));
    const Field* element = pairModel->Find("LayerElementNormal");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->values, std::vector<std::string>{"0"});
    EXPECT_EQ(element->Find("Version")->values[0], "101");
    EXPECT_EQ(element->Find("MappingInformationType")->values[0], "ByVertice");
    EXPECT_EQ(element->Find("ReferenceInformationType")->values[0], "Direct");
    // Eight normals of three components. Because the element is direct, the index field has to be
    // absent altogether and not merely empty.
    EXPECT_EQ(element->Find("Normals")->values.size(), 24u);
    EXPECT_EQ(element->Find("NormalsIndex"), nullptr);
    const Field* layer = pairModel->Find("Layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->values, std::vector<std::string>{"0"});
    EXPECT_EQ(layer->Find("LayerElement")->Find("Type")->values[0], "LayerElementNormal");
    // The layer points to its element by type and number: this 0 is the number in the header of
    // the "LayerElementNormal" record checked above.
    EXPECT_EQ(layer->Find("LayerElement")->Find("TypedIndex")->values[0], "0");
    // Meshes of nodes have no records of their own.
    EXPECT_EQ(objects.Find("Geometry"), nullptr);
}

// Texture elements: blend words (tab included), alpha, ids as positions
// among the node's textures (-1 for an index naming none), one record
// per written element on its own layer, none for an element naming no
// texture; "Translucent" reads back as Normal.
TEST(V6GeometryLayout, TextureElementsWrittenAndReadBack)
{
    TempFolder folder;
    World world;
    OzmMesh* mesh = world.Add<OzmMesh>("quad");
    AddPoints(mesh, 4);
    AddPolygon(mesh, {0, 1, 2});
    AddPolygon(mesh, {0, 2, 3});
    mesh->CreateLayer();
    mesh->CreateLayer();
    using Texture = OzmLayerElementTexture;
    auto* screen = Texture::Create(mesh, "screen");
    screen->SetMappingMode(OzmLayerElement::eByPolygon);
    screen->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // No texture objects: the writer cannot hold them yet.
    screen->GetIndexArray().Add(0);
    // Both indices end up as -1 in the file: this one as it is, and the 0 before it because the
    // node has no texture for it to name.
    screen->GetIndexArray().Add(-1);
    screen->SetBlendMode(Texture::eScreen);
    screen->SetAlpha(0.25);
    mesh->GetLayer(0)->SetTextures(OzmLayerElement::eTextureDiffuse, screen);
    auto* translucent = Texture::Create(mesh, "translucent");
    translucent->SetMappingMode(OzmLayerElement::eAllSame);
    // With this mode the index is written as it stands, so the file holds 1 and not -1, even
    // though the node has no textures. The records checked below show the difference between the
    // two modes.
    translucent->SetReferenceMode(OzmLayerElement::eIndex);
    translucent->GetIndexArray().Add(1);
    translucent->SetBlendMode(Texture::eTranslucent);
    mesh->GetLayer(1)->SetTextures(OzmLayerElement::eTextureDiffuse, translucent);
    // An element naming no texture is left out: its empty "TextureId" would
    // be a count the reader refuses, failing the whole file.
    auto* none = Texture::Create(mesh, "none");
    none->SetMappingMode(OzmLayerElement::eAllSame);
    none->SetReferenceMode(OzmLayerElement::eDirect);
    mesh->GetLayer(0)->SetTextures(OzmLayerElement::eTextureSpecular, none);

    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "tex.ozm", FileKind::eV6Ascii, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "tex.ozm"));
    const Field* model = nullptr;
    for (const Field* each : text.top.Find("Objects")->All("Model"))
        if (each->values[0] == "Model::quad") model = each;
    ASSERT_NE(model, nullptr);
    const auto records = model->All("LayerElementTexture");
    // Three elements were set but only two records may exist; a third would be the one that names
    // no texture.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->values[0], "0");
    // The tab belongs to the word in the file, so the comparison is exact. A writer that trimmed
    // it would fail here.
    EXPECT_EQ(records[0]->Find("BlendMode")->values[0], "Screen\t");
    // Compared as a number, because the way the writer prints 0.25 is not what is being tested.
    EXPECT_EQ(std::stod(records[0]->Find("TextureAlpha")->values[0]), 0.25);
    EXPECT_EQ(records[0]->Find("TextureId")->values, (std::vector<std::string>{"-1", "-1"}));
    EXPECT_EQ(records[1]->values[0], "1");
    EXPECT_EQ(records[1]->Find("BlendMode")->values[0], "Translucent");
    EXPECT_EQ(records[1]->Find("TextureId")->values, std::vector<std::string>{"1"});

    // The text file already exists from the checks above and is only read; the binary one is
    // written in its own pass.
    for (FileKind format : {FileKind::eV6Ascii, FileKind::eV6Binary})
    {
        SCOPED_TRACE(format == FileKind::eV6Ascii ? "ascii" : "binary");
        const std::string path = folder / (format == FileKind::eV6Ascii ? "tex.ozm" : "tex_binary.ozm");
        if (format == FileKind::eV6Binary)
        {
            ASSERT_TRUE(Save(world, path, format, status)) << status.GetErrorString();
        }
        World back;
        OzmStatus readStatus;
        ASSERT_TRUE(Load(back, path, format, readStatus)) << readStatus.GetErrorString();
        // Checked besides the return value of Load, because a reader can finish and still leave an
        // error in the status.
        EXPECT_FALSE(readStatus.Error()) << readStatus.GetErrorString();
        OzmMesh* read = back.Find<OzmMesh>();
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetLayerCount(), 2);
        Texture* a = read->GetLayer(0)->GetTextures(OzmLayerElement::eTextureDiffuse);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetBlendMode(), Texture::eScreen);
        EXPECT_EQ(a->GetAlpha(), 0.25);
        EXPECT_EQ(a->GetMappingMode(), OzmLayerElement::eByPolygon);
        ASSERT_EQ(a->GetIndexArray().GetCount(), 2);
        EXPECT_EQ(a->GetIndexArray().GetAt(0), -1);
        Texture* c = read->GetLayer(1)->GetTextures(OzmLayerElement::eTextureDiffuse);
        ASSERT_NE(c, nullptr);
        // The file says "Translucent", so the change to Normal happens on reading. The reference
        // mode of the same element, checked next, does come through.
        EXPECT_EQ(c->GetBlendMode(), Texture::eNormal);
        EXPECT_EQ(c->GetReferenceMode(), OzmLayerElement::eIndex);
    }
}

// The oldest export names know smoothing only by edge, as bools under
// "Version" 101: by-polygon groups are converted first; later names keep
// the groups as ints under 102. Both read back as written.
TEST(V6GeometryLayout, SmoothingOfOldestExportNamesIsByEdgeBools)
{
    // One export name and what its file must hold. The values are kept as strings because the
    // parser hands fields back as text, so bools and ints can share one column.
    struct Case
    {
        const char* name;
        const char* version;
        const char* mapping;
        std::vector<std::string> values;
    };
    // Two triangles over one shared edge (5 edges); groups 1 and 3 share
    // bit 1, so every edge is smooth.
    const Case cases[] = {{"OZM200611", "101", "ByEdge", {"1", "1", "1", "1", "1"}},
                          {"OZM60_PW60", "101", "ByEdge", {"1", "1", "1", "1", "1"}},
                          {"OZM200900", "102", "ByPolygon", {"1", "3"}}};
    TempFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        OzmMesh* mesh = world.Add<OzmMesh>("pair");
        AddPoints(mesh, 4);
        AddPolygon(mesh, {0, 1, 2});
        AddPolygon(mesh, {0, 2, 3});
        mesh->CreateLayer();
        // The source is the same by-polygon element for every name; whatever differs in the files
        // comes from the export name alone.
        auto* smoothing = OzmLayerElementSmoothing::Create(mesh, "");
        smoothing->SetMappingMode(OzmLayerElement::eByPolygon);
        smoothing->SetReferenceMode(OzmLayerElement::eDirect);
        smoothing->GetDirectArray().Add(1);
        smoothing->GetDirectArray().Add(3);
        mesh->GetLayer(0)->SetSmoothing(smoothing);
        OzmStatus status;
        const std::string path = folder / (std::string(c.name) + ".ozm");
        {
            // The writer is driven by hand because Save takes no export name. The name is set
            // before the file is created, and the block closes the file and ends the writer before
            // the text is read.
            OzmWriterOzm6 writer(*world.manager, nullptr, OzmWriterOzm6::eASCII, 3, status);
            ASSERT_TRUE(writer.SetFileExportVersion(OzmString(c.name)));
            ASSERT_TRUE(writer.FileCreate(path.c_str()));
            // Only an expectation, so that a failed write still reaches FileClose below; an
            // assertion would leave the test with the file open.
            EXPECT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
            ASSERT_TRUE(writer.FileClose());
        }
        const Text text = Parse(ReadBytes(path));
        const Field* element = nullptr;
        for (const Field* model : text.top.Find("Objects")->All("Model"))
            if (model->values[0] == "Model::pair") element = model->Find("LayerElementSmoothing");
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->Find("Version")->values[0], c.version);
        EXPECT_EQ(element->Find("MappingInformationType")->values[0], c.mapping);
        EXPECT_EQ(element->Find("Smoothing")->values, c.values);

        World back;
        OzmStatus readStatus;
        ASSERT_TRUE(Load(back, path, FileKind::eV6Ascii, readStatus)) << readStatus.GetErrorString();
        EXPECT_FALSE(readStatus.Error()) << readStatus.GetErrorString();
        OzmLayerElementSmoothing* read = back.Find<OzmMesh>()->GetLayer(0)->GetSmoothing();
        ASSERT_NE(read, nullptr);
        // A by-edge element has 5 items and a by-polygon one 2. The count is asserted first
        // because the loop below uses the same index in the expected values.
        ASSERT_EQ(read->GetDirectArray().GetCount(), int(c.values.size()));
        for (int i = 0; i < read->GetDirectArray().GetCount(); ++i)
            EXPECT_EQ(std::to_string(read->GetDirectArray().GetAt(i)), c.values[size_t(i)]);
    }
}

// The number an element record carries: creases and holes 100 in a
// version-6 file and 101 in a version-7 one; visibility 101 in both.
TEST(V6GeometryLayout, ElementRecordsCarryTheNumberOfTheirFileVersion)
{
    TempFolder folder;
    World world;
    BuildElements(world);
    OzmMesh* mesh = world.Find<OzmMesh>();
    // The edges have to be built before they are counted, since the creases are given one value
    // per edge: 5 for two triangles that share one (3 + 3 - 1).
    mesh->BuildMeshEdgeArray();
    auto* edges = OzmLayerElementCrease::Create(mesh, "");
    edges->SetMappingMode(OzmLayerElement::eByEdge);
    for (int i = 0; i < mesh->GetMeshEdgeCount(); ++i) edges->GetDirectArray().Add(0.5);
    mesh->GetLayer(0)->SetEdgeCrease(edges);
    const struct
    {
        // The number under "creases" is used for the hole record too, as the table further down
        // shows.
        FileKind kind;
        const char* creases;
    } files[] = {{FileKind::eV6Ascii, "100"}, {FileKind::eV7Ascii, "101"}};
    // A depth-first search: the record's own fields first, then the inside of each. The same call
    // therefore finds an element record at whatever depth the two file versions keep it. It is a
    // std::function with a written type because the lambda has to call itself by name.
    const std::function<const Field*(const Field&, const std::string&)> first = [&](const Field& field,
                                                                                    const std::string& name) {
        if (const Field* found = field.Find(name)) return found;
        for (const Field& inner : field.block)
            if (const Field* found = first(inner, name)) return found;
        // The cast gives this return the same type as the others. Without it the lambda would
        // deduce two different return types and not compile.
        return static_cast<const Field*>(nullptr);
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(native_test::FileKindName(file.kind));
        OzmStatus status;
        // Both passes use the same path, so the second save replaces the first file after it has
        // been read and checked.
        const std::string path = folder / "elements.ozm";
        ASSERT_TRUE(Save(world, path, file.kind, status)) << status.GetErrorString();
        const Text text = Parse(ReadBytes(path));
        const std::pair<const char*, std::string> records[] = {{"LayerElementVertexCrease", file.creases},
                                                               {"LayerElementEdgeCrease", file.creases},
                                                               {"LayerElementHole", file.creases},
                                                               {"LayerElementVisibility", "101"}};
        for (const auto& [record, version] : records)
        {
            const Field* element = first(text.top, record);
            ASSERT_NE(element, nullptr) << record;
            ASSERT_NE(element->Find("Version"), nullptr) << record;
            EXPECT_EQ(element->Find("Version")->values, std::vector<std::string>{version}) << record;
        }
        World back;
        ASSERT_TRUE(Load(back, path, file.kind, status)) << status.GetErrorString();
        OzmLayer* layer = back.Find<OzmMesh>()->GetLayer(0);
        ASSERT_NE(layer->GetEdgeCrease(), nullptr);
        // The edge array is not consulted on the read side; the expected count comes from the
        // source mesh, so a crease list cut short or padded would show.
        EXPECT_EQ(layer->GetEdgeCrease()->GetDirectArray().GetCount(), mesh->GetMeshEdgeCount());
        EXPECT_NE(layer->GetVertexCrease(), nullptr);
        EXPECT_NE(layer->GetHole(), nullptr);
    }
}

// ---- Checks of element records: one table --------------------------------------
// A triangle with one element, saved as text; the case's field is given
// other values; strict reading reports the exact text and leaves the
// element empty but on its layer, relaxed reading keeps the values.

struct ElementCase
{
    // Becomes the test's name once ElementName has replaced the dashes, so ids have to stay
    // distinct after that as well.
    const char* id;
    // Puts one valid element on the layer. The result must pass strict reading unchanged, because
    // the test first reads the good file before it spoils it.
    std::function<void(OzmMesh&, OzmLayer&)> build;
    // Fetches the element as its base class, only to see whether it is still on the layer.
    std::function<OzmLayerElement*(OzmLayer&)> get;
    // Items of the element's direct and index arrays.
    std::function<int(OzmLayer&)> items;
    // The field's name as it stands in the text file. The first line that begins with it is
    // changed, so the element under test should be the only one with such a field.
    const char* field;
    // Replaces everything after the colon on that line, so it has to be the whole value list and
    // not just the wrong part.
    const char* values;
    // Looked for inside the status text. The name in brackets is not necessarily the field's: the
    // "ColorIndex" case is reported as "VertexColorsIndex".
    const char* message;
};

template <class E>
E* Make(OzmMesh& mesh, OzmLayerElement::EMappingMode mapping, OzmLayerElement::EReferenceMode reference)
{
    E* element = E::Create(&mesh, "");
    element->SetMappingMode(mapping);
    element->SetReferenceMode(reference);
    return element;
}

// Gives -1 for no element and 0 for an empty one, so a check for 0 also proves that the element is
// there. The requires test lets kinds without an index array through, counting only their direct
// items.
template <class E>
int Items(E* element)
{
    if (!element) return -1;
    int count = element->GetDirectArray().GetCount();
    if constexpr (requires { element->GetIndexArray(); }) count += element->GetIndexArray().GetCount();
    return count;
}

const ElementCase kElementCases[] = {
    {"normals-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         // The mesh of every case is one triangle, so a valid array has 3 items by control point
         // or corner and 1 by polygon. The replacement has six numbers, which make two normals for
         // three points.
         auto* e = Make<OzmLayerElementNormal>(mesh, OzmLayerElement::eByControlPoint, OzmLayerElement::eDirect);
         for (int i = 0; i < 3; ++i) e->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
         layer.SetNormals(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetNormals(); },
     [](OzmLayer& layer) { return Items(layer.GetNormals()); }, "Normals", "0,0,1,0,0,1",
     "[LayerElement] Bad number of elements in array (Normals)"},
    {"normals-index-value",
     [](OzmMesh& mesh, OzmLayer& layer) {
         // There is a single normal, so 0 is the only index that names one. The 5 in the middle
         // has the right count around it and fails on its value alone.
         auto* e = Make<OzmLayerElementNormal>(mesh, OzmLayerElement::eByControlPoint, OzmLayerElement::eIndexToDirect);
         e->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
         for (int i = 0; i < 3; ++i) e->GetIndexArray().Add(0);
         layer.SetNormals(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetNormals(); },
     [](OzmLayer& layer) { return Items(layer.GetNormals()); }, "NormalsIndex", "0,5,0",
     "[LayerElement] Bad value in array (NormalsIndex) would cause an out of bounds access"},
    {"uv-index-value",
     [](OzmMesh& mesh, OzmLayer& layer) {
         // The -1 in the good file is accepted as "no UV". The replacement puts 7 in its place,
         // beyond the two UVs 0 and 1, so the lower and upper ends of the range are both tried.
         auto* e = Make<OzmLayerElementUV>(mesh, OzmLayerElement::eByPolygonVertex, OzmLayerElement::eIndexToDirect);
         e->GetDirectArray().Add(OzmVector2(0, 0));
         e->GetDirectArray().Add(OzmVector2(1, 0));
         for (int i : {0, 1, -1}) e->GetIndexArray().Add(i);
         layer.SetUVs(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetUVs(); },
     [](OzmLayer& layer) { return Items(layer.GetUVs()); }, "UVIndex", "0,1,7",
     "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access"},
    {"uv-index-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         // All values are valid here; only the count is wrong, with two indices for three corners.
         auto* e = Make<OzmLayerElementUV>(mesh, OzmLayerElement::eByPolygonVertex, OzmLayerElement::eIndexToDirect);
         e->GetDirectArray().Add(OzmVector2(0, 0));
         for (int i = 0; i < 3; ++i) e->GetIndexArray().Add(0);
         layer.SetUVs(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetUVs(); },
     [](OzmLayer& layer) { return Items(layer.GetUVs()); }, "UVIndex", "0,0",
     "[LayerElement] Bad number of elements in array (UVIndex)"},
    {"color-index-value",
     [](OzmMesh& mesh, OzmLayer& layer) {
         auto* e =
             Make<OzmLayerElementVertexColor>(mesh, OzmLayerElement::eByControlPoint, OzmLayerElement::eIndexToDirect);
         e->GetDirectArray().Add(OzmColor(1, 0, 0, 1));
         for (int i = 0; i < 3; ++i) e->GetIndexArray().Add(0);
         layer.SetVertexColors(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetVertexColors(); },
     [](OzmLayer& layer) { return Items(layer.GetVertexColors()); }, "ColorIndex", "0,0,9",
     "[LayerElement] Bad value in array (VertexColorsIndex) would cause an out of bounds access"},
    {"polygon-group-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         // The element has no direct array, so the group number is not checked against anything.
         // Two numbers for one polygon is what fails.
         auto* e = Make<OzmLayerElementPolygonGroup>(mesh, OzmLayerElement::eByPolygon, OzmLayerElement::eIndex);
         e->GetIndexArray().Add(4);
         layer.SetPolygonGroups(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetPolygonGroups(); },
     [](OzmLayer& layer) { return Items(layer.GetPolygonGroups()); }, "PolygonGroup", "4,4",
     "[LayerElement] Bad number of elements in array (PolygonGroup)"},
    {"smoothing-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         auto* e = Make<OzmLayerElementSmoothing>(mesh, OzmLayerElement::eByPolygon, OzmLayerElement::eDirect);
         e->GetDirectArray().Add(1);
         layer.SetSmoothing(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetSmoothing(); },
     [](OzmLayer& layer) { return Items(layer.GetSmoothing()); }, "Smoothing", "1,1",
     "[LayerElement] Bad number of elements in array (Smoothing)"},
    {"crease-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         // Too few instead of too many: one crease for three points.
         auto* e = Make<OzmLayerElementCrease>(mesh, OzmLayerElement::eByControlPoint, OzmLayerElement::eDirect);
         for (int i = 0; i < 3; ++i) e->GetDirectArray().Add(0.5);
         layer.SetVertexCrease(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetVertexCrease(); },
     [](OzmLayer& layer) { return Items(layer.GetVertexCrease()); }, "VertexCrease", "0.5",
     "[LayerElement] Bad number of elements in array (Crease)"},
    {"hole-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         auto* e = Make<OzmLayerElementHole>(mesh, OzmLayerElement::eByPolygon, OzmLayerElement::eDirect);
         e->GetDirectArray().Add(true);
         layer.SetHole(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetHole(); },
     [](OzmLayer& layer) { return Items(layer.GetHole()); }, "Hole", "1,0,1",
     "[LayerElement] Bad number of elements in array (Hole)"},
    {"texture-id-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         auto* e = Make<OzmLayerElementTexture>(mesh, OzmLayerElement::eByPolygon, OzmLayerElement::eIndex);
         e->GetIndexArray().Add(0);
         layer.SetTextures(OzmLayerElement::eTextureDiffuse, e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetTextures(OzmLayerElement::eTextureDiffuse); },
     [](OzmLayer& layer) { return Items(layer.GetTextures(OzmLayerElement::eTextureDiffuse)); }, "TextureId", "0,0",
     "[LayerElement] Bad number of elements in array (Texture)"},
    {"texture-id-value",
     [](OzmMesh& mesh, OzmLayer& layer) {
         // The count is right, one id for one polygon. The 0 that was written is accepted, while 4
         // is refused for its value.
         auto* e = Make<OzmLayerElementTexture>(mesh, OzmLayerElement::eByPolygon, OzmLayerElement::eIndex);
         e->GetIndexArray().Add(0);
         layer.SetTextures(OzmLayerElement::eTextureDiffuse, e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetTextures(OzmLayerElement::eTextureDiffuse); },
     [](OzmLayer& layer) { return Items(layer.GetTextures(OzmLayerElement::eTextureDiffuse)); }, "TextureId", "4",
     "[LayerElement] Bad value in array (Texture) would cause an out of bounds access"},
    {"visibility-count",
     [](OzmMesh& mesh, OzmLayer& layer) {
         auto* e = Make<OzmLayerElementVisibility>(mesh, OzmLayerElement::eByPolygon, OzmLayerElement::eDirect);
         e->GetDirectArray().Add(true);
         layer.SetVisibility(e);
     },
     [](OzmLayer& layer) -> OzmLayerElement* { return layer.GetVisibility(); },
     [](OzmLayer& layer) { return Items(layer.GetVisibility()); }, "Visibility", "1,1",
     "[LayerElement] Bad number of elements in array (Visibility)"},
};

// A fixture apart from V6Geometry because its parameter is a table row, not a file kind. Each row
// becomes a test with its own folder.
class V6ElementChecks : public ::testing::TestWithParam<ElementCase>
{
protected:
    TempFolder mFolder;
};

TEST_P(V6ElementChecks, GoodBadAndRelaxed)
{
    const ElementCase& c = GetParam();
    World source;
    OzmMesh* mesh = source.Add<OzmMesh>("tri");
    AddPoints(mesh, 3);
    AddPolygon(mesh, {0, 1, 2});
    mesh->CreateLayer();
    c.build(*mesh, *mesh->GetLayer(0));
    // Taken from the source after building, so the good read can be compared without every row
    // having to state a count: 3 for the plain normals, 1 + 3 = 4 for the indexed ones.
    const int built = c.items(*mesh->GetLayer(0));
    const std::string good = mFolder / "good.ozm";
    OzmStatus status;
    ASSERT_TRUE(Save(source, good, FileKind::eV6Ascii, status)) << status.GetErrorString();

    // The result of Load is left unchecked on purpose, because the strict read of the bad file is
    // meant to report an error. The world is returned in any case, so the caller can look at both
    // the status and what was read.
    auto read = [&](const std::string& path, bool relaxed, OzmStatus& readStatus) {
        auto world = std::make_unique<World>();
        Load(*world, path, FileKind::eV6Ascii, readStatus, relaxed);
        return world;
    };
    {
        OzmStatus readStatus;
        auto world = read(good, false, readStatus);
        EXPECT_FALSE(readStatus.Error()) << readStatus.GetErrorString();
        OzmMesh* back = world->Find<OzmMesh>();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(c.items(*back->GetLayer(0)), built);
    }
    std::string text = ReadBytes(good);
    // The line break and indent before the name keep "Hole" from matching inside
    // "LayerElementHole", and the colon after it keeps "Normals" from matching "NormalsIndex". The
    // match stops at the line's end, so the values have to stand on one line.
    const std::regex field("(\\n\\s*" + std::string(c.field) + ": )[^\\n]*");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, field)) << c.field;
    // The match holds iterators into the text, which the replacement makes invalid. Position,
    // length and group are all evaluated before the call changes the string; the match must not be
    // used after it. Group 1 puts the line's indent and name back.
    text.replace(size_t(match.position(0)), size_t(match.length(0)), match.str(1) + c.values);
    const std::string bad = mFolder / "bad.ozm";
    {
        // Opened in binary mode so that the bytes go out exactly as they were read, with only the
        // one line changed.
        std::FILE* file = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    {
        OzmStatus readStatus;
        auto world = read(bad, false, readStatus);
        EXPECT_NE(std::string(readStatus.GetErrorString()).find(c.message), std::string::npos)
            << readStatus.GetErrorString();
        OzmMesh* back = world->Find<OzmMesh>();
        ASSERT_NE(back, nullptr);
        ASSERT_GT(back->GetLayerCount(), 0);
        // Two checks are needed: the element must still be on its layer, and both its arrays must
        // be empty. A half-filled array or a removed element would each fail one of them.
        EXPECT_NE(c.get(*back->GetLayer(0)), nullptr);
        EXPECT_EQ(c.items(*back->GetLayer(0)), 0);
    }
    {
        OzmStatus readStatus;
        auto world = read(bad, true, readStatus);
        // Only messages of the element checks are ruled out; other text in the status does not
        // fail the test.
        EXPECT_EQ(std::string(readStatus.GetErrorString()).find("[LayerElement]"), std::string::npos)
            << readStatus.GetErrorString();
        OzmMesh* back = world->Find<OzmMesh>();
        ASSERT_NE(back, nullptr);
        // Asks for some values, not for a given count, because how many are kept depends on the
        // row: six numbers give two normals, while "0.5" gives a single crease.
        EXPECT_GT(c.items(*back->GetLayer(0)), 0) << readStatus.GetErrorString();
        // The kept out-of-range values must not lead triangulation or the
        // writers outside the arrays (the sanitizer build checks).
        OzmGeometryConverter converter(world->manager);
        EXPECT_NE(converter.Triangulate(back, false), nullptr);
        // Both formats are tried because each has its own writer, and each has to cope with arrays
        // whose length or indices do not fit the mesh.
        for (FileKind format : {FileKind::eV6Binary, FileKind::eV7Binary})
        {
            OzmStatus writeStatus;
            EXPECT_TRUE(Save(*world, mFolder / "again.ozm", format, writeStatus)) << writeStatus.GetErrorString();
        }
    }
}

std::string ElementName(const ::testing::TestParamInfo<ElementCase>& param)
{
    // A copy, since the id itself is a constant string. The dashes have to go because the test
    // runner accepts only letters, digits and underscores in a name.
    std::string id = param.param.id;
    for (char& ch : id)
        if (ch == '-') ch = '_';
    return id;
}

// Every row of the table turns into a test by itself, so a new check needs a new row and nothing
// here.
INSTANTIATE_TEST_SUITE_P(Kinds, V6ElementChecks, ::testing::ValuesIn(kElementCases), ElementName);
}  // namespace
