/*
 * Turns the parser's entities into nodes with meshes and colour materials. Build picks the
 * grouping: by layer, faces gather in lists that become nodes when the section ends; by entity, a
 * face or polyline gets its node at once; by block, each block being read fills its own lists.
 * INSERTs go to DoInsert, which moves the shared parser into the block and back, so anything
 * needed from the current entity has to be taken before that. Corners are turned around when
 * gathered, and BuildFromLists may turn them back.
 */
#include "fileio/dxf/dxf_scene.h"

#include <algorithm>
#include <cmath>

#include "base/name_handler.h"
#include "fileio/dxf/dxf_colors.h"
#include "fileio/dxf/dxf_parser.h"
#include "fileio/read/read_report.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
// Corners this close in every coordinate are one.
constexpr double kSame = 1e-6;
// Blocks inserted inside blocks, at most this deep.
constexpr size_t kMaxNesting = 64;

void SetDouble3(OzmPropertyDouble3& property, OzmDouble3 value)
{
    property.Set(&value, eOzmDouble3);
}

// Compares axis by axis, not by distance. The negated test makes a NaN coordinate differ from
// everything, itself included.
bool Same(const double a[3], const double b[3])
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kSame)) return false;
    return true;
}

void Lower(std::string_view text, std::string& out)
{
    out.assign(text.data(), text.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}
}  // namespace

OzmDxfScene::OzmDxfScene(OzmReadReport& report, OzmStatus& status, OzmReadStop& stop, OzmScene& scene)
    : mReport(report), mStatus(status), mStop(stop), mScene(scene)
{
    mColorMaterials.fill(nullptr);
}

// Sets the general failure text, tells mStop the line that reading reached, and returns false so
// that a caller can end with it. It uses mParser, so Build must have set that before.
bool OzmDxfScene::Fail()
{
    mStatus.SetCode(OzmStatus::eFailure, "%s", kCorrupted);
    mStop.AtLine(mParser->ReachedLine(), mParser->AtEnd() ? "the file ends there" : nullptr);
    return false;
}

void OzmDxfScene::Notify(const std::string& text, size_t at)
{
    // Stored before the notice is given, because the place function set up in Build works out the
    // line from it.
    mNoticeAt = at;
    mReport.NoticeHere(text.c_str());
}

void OzmDxfScene::NotifyDropped()
{
    const OzmDxfPolyline& polyline = mParser->Polyline();
    if (polyline.mDropped)
        Notify("Polyline faces skipped, they name vertices the polyline does not have (layer " +
                   std::string(polyline.mLayer) + ")\n",
               mParser->EntityStart());
}

std::string OzmDxfScene::UniqueName(const char* name)
{
    OzmNameHandler handler(name);
    mRenaming.Rename(handler);
    return handler.GetCurrentName();
}

void OzmDxfScene::NewLists(Lists& lists, bool weld)
{
    if (weld) lists.mAssembly.SetWeldTolerance(kSame);
}

bool OzmDxfScene::Build(OzmDxfParser& parser, const Options& options)
{
    mParser = &parser;
    mWeld = options.mWeld;
    // Lines are counted only for the notices told with their place.
    mReport.FindPlaceWith(
        OzmReadStop::eLine,
        [](const void* scene) {
            const OzmDxfScene& self = *static_cast<const OzmDxfScene*>(scene);
            return OzmUInt64(self.mParser->LineAt(self.mNoticeAt));
        },
        this);
    // Re-reading blocks for their INSERTs is bounded by the file's size.
    mPairBudget = OzmUInt64(parser.Size()) * 8 + 100000;
    OzmNode* root = mScene.GetRootNode();
    if (!root) return false;
    mParent = root;
    if (options.mReferenceNode)
    {
        mParent = OzmNode::Create(&mScene, "Ozm_Root");
        if (!mParent) return false;
        root->AddChild(mParent);
        SetDouble3(mParent->LclRotation, OzmDouble3(90, 0, 0));
    }
    switch (parser.ReadHead())
    {
    case OzmDxfParser::eEndOfFile:
        // A file that ends before an ENTITIES section counts as read: the reference node, if asked
        // for, stays, and no error is set.
        return true;
    case OzmDxfParser::eCut:
        return Fail();
    case OzmDxfParser::eEntities:
        break;
    }
    bool ok;
    if (options.mDerivation == eByEntity)
        ok = EntitiesByEntity();
    else if (options.mDerivation == eByBlock)
    {
        // The section is read as if it were one block, inserted with scale 1, no rotation and
        // position 0, so BlockEntities sets no transform on its node.
        const OzmDxfInsert identity;
        const double zero[3] = {0, 0, 0};
        ok = BlockEntities("ENTITIES", mParent, identity, zero, true);
    }
    else
        ok = EntitiesByLayer();
    // A reason already in the status is kept; only a failure without one gets the general text.
    if (!ok && !mStatus.Error()) Fail();
    return ok;
}

// Returns the number of distinct corners, 3 or 4, or 0 when fewer are left, and fills corners in
// reverse order, relative to base and with y up. A face written a b c c gives c, b, a and returns
// 3.
int OzmDxfScene::FaceCorners(const OzmDxfFace& face, const double base[3], OzmVector4 corners[4])
{
    // A corner that repeats an earlier one is left out wherever it stands
    // (a triangle is often written a b b c as well as a b c c); what keeps
    // three distinct corners is a polygon.
    const double* distinct[4];
    int count = 0;
    for (const auto& corner : face.mCorners)
    {
        bool repeated = false;
        for (int j = 0; j < count && !repeated; ++j) repeated = Same(distinct[j], corner);
        if (!repeated) distinct[count++] = corner;
    }
    if (count < 3) return 0;
    for (int i = 0; i < count; ++i)
    {
        const double* c = distinct[count - 1 - i];
        // Subtracting from 0.0 instead of negating gives plain zero, not negative zero, when y
        // equals the base.
        corners[i] = OzmVector4(c[0] - base[0], c[2] - base[2], 0.0 - (c[1] - base[1]), 1.0);
    }
    return count;
}

// Appends one face in the layout BuildFromLists walks: corner count, colour, then point indexes.
// Corners that weld share an index, so one face may come to name a point twice.
void OzmDxfScene::AddFace(Lists& lists, const OzmVector4* corners, int count, int color)
{
    lists.mFaces.push_back(count);
    lists.mFaces.push_back(color);
    for (int i = 0; i < count; ++i) lists.mFaces.push_back(lists.mAssembly.AddWeldedPoint(corners[i]));
}

// Appends the parser's current polyline to the lists, in the same layout as AddFace. A null base
// leaves the points where they are.
void OzmDxfScene::AddPolyline(Lists& lists, const double* base)
{
    const OzmDxfPolyline& polyline = mParser->Polyline();
    // The polyline numbers its own points from 0, so its indexes are shifted: with 8 points
    // already in the list, its corner 2 becomes 10.
    const int first = lists.mAssembly.GetPointCount();
    for (const OzmVector4& p : polyline.mPoints)
    {
        OzmVector4 point(p[0], p[2], 0.0 - p[1], 1.0);
        if (base)
        {
            // The base is still in DXF axes, so its z is taken from y here. Its y is added because
            // the point's y was negated: y 5 with base y 2 gives -5 + 2 = -3, the same as
            // FaceCorners.
            point[0] -= base[0];
            point[1] -= base[2];
            point[2] += base[1];
        }
        // Not welded, but a later face corner may weld to it.
        lists.mAssembly.AddWeldTarget(point);
    }
    const std::vector<int>& faces = polyline.mFaces;
    for (size_t at = 0; at < faces.size();)
    {
        const int count = faces[at];
        lists.mFaces.push_back(count);
        lists.mFaces.push_back(faces[at + 1]);
        // Turned around, as face corners are.
        for (int i = count - 1; i >= 0; --i) lists.mFaces.push_back(first + faces[at + 2 + size_t(i)]);
        at += size_t(count) + 2;
    }
}

// Finds a layer's lists by its lower-case name and makes them on first use, so "Walls" and "WALLS"
// share one node, named as first written. The shortcut compares the exact spelling; a miss there
// only costs the lookup.
OzmDxfScene::Lists& OzmDxfScene::LayerListsFor(std::string_view layer)
{
    // Entities of one layer mostly come together.
    if (mLastLists && layer == mLastLayer) return *mLastLists;
    mLastLayer = layer;
    Lower(layer, mKey);
    auto found = mLayerLists.find(mKey);
    if (found == mLayerLists.end())
    {
        found = mLayerLists.try_emplace(mKey).first;
        found->second.mName.assign(layer.data(), layer.size());
        NewLists(found->second.mLists, mWeld);
    }
    mLastLists = &found->second.mLists;
    return found->second.mLists;
}

// Reads the block an INSERT names into a node under parent through BlockEntities, which calls back
// here for nested inserts. A skipped insert returns true so that reading goes on; false comes only
// from a failure while the block is read.
bool OzmDxfScene::DoInsert(OzmNode* parent, const double base[3])
{
    // A copy, because an INSERT inside the block overwrites the parser's own.
    OzmDxfInsert insert = mParser->Insert();
    const size_t start = mParser->EntityStart();
    // The INSERT's closing pair, read again once the block is read.
    const size_t resume = mParser->Position();
    if (insert.mBlock.empty()) return true;
    const OzmDxfBlock* block = mParser->FindBlock(insert.mBlock);
    // FindBlock may have moved the reader. Going back here lets each early return below leave it
    // at the pair after the INSERT.
    mParser->Seek(resume);
    if (!block) return true;
    const std::string name(insert.mBlock);
    if (!block->mValid)
    {
        Notify("Insert skipped, its block's base point is not a number: " + name + "\n", start);
        return true;
    }
    // mInserting holds the blocks open at the moment, outermost first. A name found among them
    // means a cycle, direct or through others, as when A holds B and B holds A.
    for (const std::string& open : mInserting)
        if (open == name)
        {
            Notify("Insert skipped, the block inserts itself: " + name + "\n", start);
            return true;
        }
    if (mInserting.size() >= kMaxNesting)
    {
        Notify("Insert skipped, blocks nest too deep: " + name + "\n", start);
        return true;
    }
    // The depth limit alone does not bound the work: a block holding ten inserts, nested ten
    // levels deep, would be read ten billion times. For a text of 1,000,000 bytes the budget is
    // 8,100,000 pairs, the first reading included, and one notice stands for all the inserts
    // skipped after that.
    if (mParser->PairCount() > mPairBudget)
    {
        if (!mBudgetTold) Notify("Inserts skipped, the file's blocks are inserted too many times\n", start);
        mBudgetTold = true;
        return true;
    }
    // The insertion point relative to the enclosing block's base.
    for (int i = 0; i < 3; ++i) insert.mPosition[i] -= base[i];
    const OzmDxfBlock found = *block;
    mInserting.push_back(name);
    mParser->Seek(found.mContent);
    const bool ok = BlockEntities(UniqueName(name.c_str()), parent, insert, found.mBase, false);
    mInserting.pop_back();
    // The block's own reading ended at its end mark, so the reader has to return to the INSERT's
    // surroundings before the caller asks for the next entity.
    mParser->Seek(resume);
    return ok;
}

// Gathers faces and polylines in their layers' lists and makes the layer nodes only after the
// section ends, since entities of one layer may be scattered through it. Inserted blocks get nodes
// of their own while reading goes on, and their faces do not join the layer lists.
bool OzmDxfScene::EntitiesByLayer()
{
    const double zero[3] = {0, 0, 0};
    bool ended = false;
    while (!ended)
    {
        switch (mParser->Next())
        {
        case OzmDxfParser::eEnd:
            ended = true;
            break;
        case OzmDxfParser::eFace:
        {
            const OzmDxfFace& face = mParser->Face();
            OzmVector4 corners[4];
            const int count = FaceCorners(face, zero, corners);
            if (count)
                AddFace(LayerListsFor(face.mLayer), corners, count, mParser->ResolveColor(face.mColor, face.mLayer));
            break;
        }
        case OzmDxfParser::ePolyline:
        {
            NotifyDropped();
            AddPolyline(LayerListsFor(mParser->Polyline().mLayer), nullptr);
            break;
        }
        case OzmDxfParser::eInsert:
            if (!DoInsert(mParent, zero)) return false;
            break;
        case OzmDxfParser::eTruncated:
            return false;
        }
    }
    for (auto& [key, layer] : mLayerLists)
    {
        OzmNode* node = OzmNode::Create(&mScene, UniqueName(layer.mName.c_str()).c_str());
        if (!node) return false;
        OzmMesh* mesh = BuildFromLists(layer.mLists, *node, true);
        if (!mesh)
        {
            // A layer without a mesh gives no node, and the other layers are still built.
            node->Destroy();
            continue;
        }
        node->SetNodeAttribute(mesh);
        // The table keeps the sign that ResolveColor drops, so a layer that is off still has
        // coloured faces and only its node is hidden.
        if (mParser->LayerColor(key) < 0)
        {
            node->SetVisibility(false);
            const bool hidden = false;
            node->Show.Set(&hidden, eOzmBool);
        }
        mParent->AddChild(node);
    }
    // mLastLists points to an entry of this map, so it is reset together with it.
    mLayerLists.clear();
    mLastLists = nullptr;
    return true;
}

// Gives each face and polyline a node of its own under mParent as soon as it is read, so nothing
// is left to build when the section ends.
bool OzmDxfScene::EntitiesByEntity()
{
    const double zero[3] = {0, 0, 0};
    for (;;)
    {
        switch (mParser->Next())
        {
        case OzmDxfParser::eEnd:
            return true;
        case OzmDxfParser::eFace:
        {
            const OzmDxfFace& face = mParser->Face();
            OzmVector4 corners[4];
            const int count = FaceCorners(face, zero, corners);
            const int color = mParser->ResolveColor(face.mColor, face.mLayer);
            if (!EntityNode("3DFACE",
                            [&](OzmNode& node) { return count ? FaceMesh(corners, count, color, node) : nullptr; }))
                return false;
            break;
        }
        case OzmDxfParser::ePolyline:
        {
            NotifyDropped();
            if (!EntityNode("POLYLINE", [&](OzmNode& node) {
                    // A polyline's own points are never welded.
                    Lists lists;
                    AddPolyline(lists, nullptr);
                    return lists.mAssembly.GetPointCount() == 0 ? nullptr : BuildFromLists(lists, node, false);
                }))
                return false;
            break;
        }
        case OzmDxfParser::eInsert:
            if (!DoInsert(mParent, zero)) return false;
            break;
        case OzmDxfParser::eTruncated:
            return false;
        }
    }
}

// Makes a node, lets makeMesh build a mesh for it and adds the two to mParent. The node has to
// exist first, because materials are added to it while the mesh is made. Without a mesh, as for a
// face with fewer than three distinct corners, the node is destroyed and the result is still true;
// false means that no node could be created.
template <class MakeMesh>
bool OzmDxfScene::EntityNode(const char* name, MakeMesh makeMesh)
{
    OzmNode* node = OzmNode::Create(&mScene, UniqueName(name).c_str());
    if (!node) return false;
    if (OzmMesh* mesh = makeMesh(*node))
    {
        node->SetNodeAttribute(mesh);
        mParent->AddChild(node);
    }
    else
        node->Destroy();
    return true;
}

// Reads entities up to the end mark into one node with at most one mesh, then gives that node the
// insert's transform. Positions are taken relative to base, so the block's base point lands on the
// insertion point. The node joins parent only at the end, and a failure on the way destroys it
// instead.
bool OzmDxfScene::BlockEntities(const std::string& name, OzmNode* parent, const OzmDxfInsert& insert,
                                const double base[3], bool topLevel)
{
    OzmNode* node = OzmNode::Create(&mScene, name.c_str());
    if (!node) return false;
    Lists lists;
    NewLists(lists, mWeld);
    bool anyFace = false, anyInsert = false;
    bool ended = false;
    while (!ended)
    {
        bool ok = true;
        switch (mParser->Next())
        {
        case OzmDxfParser::eEnd:
            ended = true;
            break;
        case OzmDxfParser::eFace:
        {
            anyFace = true;
            const OzmDxfFace& face = mParser->Face();
            OzmVector4 corners[4];
            const int count = FaceCorners(face, base, corners);
            if (count) AddFace(lists, corners, count, mParser->ResolveColor(face.mColor, face.mLayer));
            break;
        }
        case OzmDxfParser::ePolyline:
            anyFace = true;
            NotifyDropped();
            AddPolyline(lists, base);
            break;
        case OzmDxfParser::eInsert:
            anyInsert = true;
            // Inserts of the top level become siblings of the node for loose faces; those inside a
            // block hang under its node and so follow its transform.
            ok = DoInsert(topLevel ? parent : node, base);
            break;
        case OzmDxfParser::eTruncated:
            ok = false;
            break;
        }
        if (!ok)
        {
            node->Destroy();
            return false;
        }
    }
    if (anyFace)
        if (OzmMesh* mesh = BuildFromLists(lists, *node, true)) node->SetNodeAttribute(mesh);
    // At the top level a node without faces serves nothing, as its inserts already hang under
    // parent. Inside a block it stays when there were inserts, since it is their parent and
    // carries the transform.
    if (!anyFace && (topLevel || !anyInsert))
    {
        node->Destroy();
        return true;
    }
    const double* s = insert.mScale;
    // The transform changes axes as the points do: scale swaps y and z, the rotation about z
    // becomes one about y, and a position of 1, 2, 3 becomes 1, 3, -2.
    if (s[0] != 1 || s[1] != 1 || s[2] != 1) SetDouble3(node->LclScaling, OzmDouble3(s[0], s[2], s[1]));
    if (insert.mRotation != 0) SetDouble3(node->LclRotation, OzmDouble3(0, insert.mRotation, 0));
    const double* p = insert.mPosition;
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) SetDouble3(node->LclTranslation, OzmDouble3(p[0], p[2], 0.0 - p[1]));
    parent->AddChild(node);
    return true;
}

// Makes the material of a colour on first use and hands out the same one to later nodes. The color
// is used as an array index, and callers pass only 1 to 255. Names count the materials made,
// Material0 then Material1, and do not show the colour index. A failed creation leaves the slot
// null, so the next call tries again.
OzmSurfaceMaterial* OzmDxfScene::ColorMaterial(int color)
{
    OzmSurfaceMaterial*& slot = mColorMaterials[size_t(color)];
    if (!slot)
    {
        const std::string name = "Material" + std::to_string(mMaterialCount);
        OzmSurfaceLambert* material = OzmSurfaceLambert::Create(&mScene, name.c_str());
        if (!material) return nullptr;
        ++mMaterialCount;
        OzmDouble3 rgb(0, 0, 0);
        OzmDxfColorIndexToRgb(color, rgb);
        material->Diffuse.Set(&rgb, eOzmDouble3);
        slot = material;
    }
    return slot;
}

// Turns gathered lists into a mesh and adds the material of each colour used to node. With winding
// true, a face whose first, second and last points are not in line is turned back to the file's
// corner order; with false the gathered order stays. Returns null when an index is out of range or
// MeshOf fails, and leaves the node to the caller.
OzmMesh* OzmDxfScene::BuildFromLists(Lists& lists, OzmNode& node, bool winding)
{
    const std::vector<int>& faces = lists.mFaces;
    OzmMeshAssembly& assembly = lists.mAssembly;
    const int pointCount = assembly.GetPointCount();
    // Room for every face at once: a face of two corners gets a third.
    int polygonCount = 0, cornerCount = 0;
    for (size_t at = 0; at < faces.size(); at += size_t(faces[at]) + 2)
    {
        ++polygonCount;
        cornerCount += std::max(faces[at], 3);
    }
    assembly.ReservePolygons(polygonCount, cornerCount);
    // Maps a colour to its index among this node's materials, so a colour used by many faces is
    // added once; -1 means not added yet. Colour 0 skips the lookup and its polygon is begun with
    // -1.
    std::array<int, 256> materialIndex;
    materialIndex.fill(-1);
    for (size_t at = 0; at < faces.size();)
    {
        const int count = faces[at];
        const int color = faces[at + 1];
        const int* index = &faces[at + 2];
        at += size_t(count) + 2;
        int material = -1;
        if (color >= 1 && color <= 255)
        {
            if (materialIndex[size_t(color)] < 0)
                if (OzmSurfaceMaterial* made = ColorMaterial(color))
                    materialIndex[size_t(color)] = node.AddMaterial(made);
            material = materialIndex[size_t(color)];
        }
        // Comes before the winding test, which fetches points by these indexes.
        for (int i = 0; i < count; ++i)
            if (index[i] < 0 || index[i] >= pointCount)
            {
                mStatus.SetCode(OzmStatus::eIndexOutOfRange, "%s", "A face names a vertex outside its list");
                return nullptr;
            }
        mCorners.assign(index, index + count);
        // Welding can bring the last corner back to the first: 5 6 7 5 becomes 5 6 7.
        if (mCorners.size() > 1 && mCorners.front() == mCorners.back()) mCorners.pop_back();
        // Corners 5 6 5 have just shrunk to 5 6 and are closed again as 5 6 5; a single corner
        // left over is passed by below.
        if (mCorners.size() == 2) mCorners.push_back(mCorners.front());
        if (mCorners.size() < 3) continue;
        bool keep = true;
        if (winding)
        {
            // The sign of (P0 - PL) . (A1 x (A1 x A2)): negative for any
            // face that is not degenerate, which is then turned around.
            const OzmVector4& p0 = assembly.GetPoint(mCorners[0]);
            const OzmVector4& p1 = assembly.GetPoint(mCorners[1]);
            const OzmVector4& pl = assembly.GetPoint(mCorners.back());
            const double a1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const double a2[3] = {p0[0] - pl[0], p0[1] - pl[1], p0[2] - pl[2]};
            const double c1[3] = {a1[1] * a2[2] - a1[2] * a2[1], a1[2] * a2[0] - a1[0] * a2[2],
                                  a1[0] * a2[1] - a1[1] * a2[0]};
            const double c2[3] = {a1[1] * c1[2] - a1[2] * c1[1], a1[2] * c1[0] - a1[0] * c1[2],
                                  a1[0] * c1[1] - a1[1] * c1[0]};
            // With P0 at 0, 0, 0, P1 at 1, 0, 0 and PL at 0, 1, 0, a2 is 0, -1, 0 and c2 is 0, 1,
            // 0, so the sum is -1 and the face is turned. The sum equals minus the squared length
            // of c1, so in exact arithmetic only points in line give 0 and keep their order.
            keep = a2[0] * c2[0] + a2[1] * c2[1] + a2[2] * c2[2] >= 0.0;
        }
        assembly.BeginPolygon(material);
        if (keep)
            for (int corner : mCorners) assembly.AddCorner(corner);
        else
            for (size_t i = mCorners.size(); i-- > 0;) assembly.AddCorner(mCorners[i]);
    }
    return MeshOf(assembly);
}

// Builds a mesh of one polygon. FaceCorners has already removed repeated corners, so nothing is
// welded and corner i is simply point i, in the reversed order it was given.
OzmMesh* OzmDxfScene::FaceMesh(const OzmVector4* corners, int count, int color, OzmNode& node)
{
    OzmMeshAssembly assembly;
    for (int i = 0; i < count; ++i) assembly.AddPoint(corners[i]);
    int material = -1;
    if (color >= 1 && color <= 255)
        if (OzmSurfaceMaterial* made = ColorMaterial(color))
        {
            material = node.AddMaterial(made);
            if (material < 0) material = 0;
        }
    assembly.BeginPolygon(material);
    for (int i = 0; i < count; ++i) assembly.AddCorner(i);
    return MeshOf(assembly);
}

OzmMesh* OzmDxfScene::MeshOf(OzmMeshAssembly& assembly)
{
    OzmMesh* mesh = OzmMesh::Create(&mScene, "");
    if (!mesh) return nullptr;
    // A mesh that could not be built is destroyed here, so callers get either a finished mesh or
    // null.
    if (!assembly.Build(*mesh, mStatus))
    {
        mesh->Destroy();
        return nullptr;
    }
    return mesh;
}
