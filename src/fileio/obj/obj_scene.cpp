#include "fileio/obj/obj_scene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "base/path_utils.h"
#include "fileio/assemble/mesh_assembly.h"
#include "fileio/name_marks.h"
#include "fileio/obj/obj_parser.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"
#include "geometry/file_texture.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/surface_material.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Degrees beyond this make no surface: no file needs them, and orders
// must stay far from the int range.
constexpr int kMaxSurfaceDegree = 64;
constexpr const char* kSurfaceSkipped =
    "Surface skipped: its knots and control vertices do not make a grid of points\n";

std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return result;
}

// The name without the marks a writer gives names that clash, wholly or
// by case alone (which this format cannot keep apart). Only our marks are
// looked for: a name of another writer's ending in "(2)" keeps it.
OzmString Unmarked(const char* text)
{
    OzmString name(text);
    if (name.Find(OzmNameMarks::kDuplicateMark) >= 0) RemoveDuplicateMark(name);
    if (name.Find(OzmNameMarks::kCaseMark) >= 0) DecodeCaseMark(name);
    return name;
}

// Negative smoothing groups sort after all others.
OzmUInt64 SmoothingKey(int group)
{
    return OzmUInt64(OzmInt64(group));
}
}  // namespace

OzmObjScene::OzmObjScene(OzmReadReport& report, OzmScene& scene, const OzmString& fileName)
    : mReport(report), mScene(scene), mFileName(fileName), mFolder(OzmPathUtils::GetFolderName(fileName.Buffer()))
{}

void OzmObjScene::NotifyWith(OzmInt64 line, const char* before, std::string_view what, const char* after)
{
    std::string text(before);
    text.append(what.data(), what.size());
    text += after;
    mReport.NoticeAtLine(line, text.c_str());
}

bool OzmObjScene::Build(OzmObjModel& model, bool groups, bool referenceNode)
{
    for (const OzmObjStep& step : model.mSteps) switch (step.mKind)
        {
        case OzmObjStep::eNotice:
            mReport.NoticeAtLine(step.mLine, step.mText.c_str());
            break;
        case OzmObjStep::eLibraries:
            LoadLibraries(step.mText, step.mLine);
            break;
        case OzmObjStep::eMaterial:
            MakeMaterial(model.mMaterials[size_t(step.mIndex)], step.mLine);
            break;
        case OzmObjStep::eSurface:
            BuildSurface(model, model.mSurfaces[size_t(step.mIndex)], step.mLine);
            break;
        }
    return !groups || BuildNodes(model, referenceNode);
}

void OzmObjScene::LoadLibraries(std::string_view rest, OzmInt64 line)
{
    OzmLineTokens tokens(rest, " ");
    std::string_view word;
    bool any = false;
    while (tokens.Next(word))
    {
        any = true;
        const std::string name(word);
        const OzmString path = OzmObjResolvePath(mFolder.Buffer(), name.c_str());
        if (!mLibraries.Load(path.Buffer())) NotifyWith(line, "Unable to load material library ", word, "\n");
    }
    if (!any) mReport.NoticeAtLine(line, "Unable to load material library\n");
}

void OzmObjScene::MakeMaterial(const std::string& name, OzmInt64 line)
{
    OzmSurfaceMaterial* material = nullptr;
    OzmMtlBlock block;
    if (mLibraries.Find(name, block))
    {
        material = OzmMtlMakeMaterial(&mScene, Unmarked(name.c_str()).Buffer(), block);
        OzmSurfaceLambert* lambert = OzmCast<OzmSurfaceLambert>(material);
        if (lambert && !block.mDiffuseMap.empty())
        {
            // The texture joins the material's diffuse colour; its file is
            // named, never opened here.
            const OzmString path = OzmObjResolvePath(mFolder.Buffer(), block.mDiffuseMap.c_str());
            if (OzmFileTexture* texture = OzmFileTexture::Create(&mScene, name.c_str()))
            {
                texture->SetFileName(path.Buffer());
                lambert->Diffuse.ConnectSrcObject(texture);
                // A black diffuse colour would hide the texture.
                const OzmDouble3 diffuse = lambert->Diffuse.Get();
                if (std::fabs(diffuse[0]) < 1e-6 && std::fabs(diffuse[1]) < 1e-6 && std::fabs(diffuse[2]) < 1e-6)
                {
                    OzmDouble3 white(1, 1, 1);
                    lambert->Diffuse.Set(&white, eOzmDouble3);
                }
            }
        }
    }
    else
        NotifyWith(line, "Unable to read material \"", name, "\" in .mtl file\n");
    // A material that cannot be found leaves its faces without one.
    mMaterials.push_back(material);
}

void OzmObjScene::BuildSurface(const OzmObjModel& model, const OzmObjSurface& surface, OzmInt64 line)
{
    const OzmInt64 nu = OzmInt64(surface.mKnotsU.size()) - surface.mDegreeU - 1;
    const OzmInt64 nv = OzmInt64(surface.mKnotsV.size()) - surface.mDegreeV - 1;
    if (surface.mDegreeU > kMaxSurfaceDegree || surface.mDegreeV > kMaxSurfaceDegree || nu < 1 || nv < 1 ||
        nu * nv > OzmInt64(surface.mControlVertices.size()))
    {
        mReport.NoticeAtLine(line, kSurfaceSkipped);
        return;
    }
    // The file's u direction is the surface's V and its v the surface's U.
    OzmNurbs* nurbs = OzmNurbs::Create(&mScene, "");
    if (!nurbs) return;
    nurbs->SetOrder(unsigned(surface.mDegreeV + 1), unsigned(surface.mDegreeU + 1));
    nurbs->InitControlPoints(int(nv), OzmNurbs::eOpen, int(nu), OzmNurbs::eOpen);
    nurbs->SetStep(3, 3);
    double* knotsU = nurbs->GetUKnotVector();
    double* knotsV = nurbs->GetVKnotVector();
    if (!knotsU || !knotsV || nurbs->GetUKnotVectorSize() != int(surface.mKnotsV.size()) ||
        nurbs->GetVKnotVectorSize() != int(surface.mKnotsU.size()))
    {
        nurbs->Destroy();
        mReport.NoticeAtLine(line, kSurfaceSkipped);
        return;
    }
    std::copy(surface.mKnotsV.begin(), surface.mKnotsV.end(), knotsU);
    std::copy(surface.mKnotsU.begin(), surface.mKnotsU.end(), knotsV);
    // Control vertex k of the file (u running fastest) is the surface's
    // point k / nu + nv * (k mod nu); references past nu × nv are unused.
    for (OzmInt64 k = 0; k < nu * nv; ++k)
        nurbs->SetControlPointAt(model.mVertices[size_t(surface.mControlVertices[size_t(k)])],
                                 int(k / nu + nv * (k % nu)));
    OzmNode* node = OzmNode::Create(&mScene, NodeName(surface.mGroup).c_str());
    if (!node)
    {
        nurbs->Destroy();
        return;
    }
    node->SetNodeAttribute(nurbs);
    if (surface.mMaterial >= 0)
        if (OzmSurfaceMaterial* material = mMaterials[size_t(surface.mMaterial)]) node->AddMaterial(material);
    mScene.GetRootNode()->AddChild(node);
}

bool OzmObjScene::BuildNodes(OzmObjModel& model, bool referenceNode)
{
    OzmNode* root = mScene.GetRootNode();
    if (!root) return false;
    OzmNode* parent = root;
    const std::vector<OzmObjGroup>& groups = model.mGroups;
    // Groups by their names, case-insensitively.
    std::vector<int> order(groups.size());
    std::vector<std::string> keys(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
    {
        order[g] = int(g);
        keys[g] = Lower(groups[g].mName);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    if (referenceNode && !groups.empty())
    {
        OzmString name = OzmPathUtils::GetFileName(mFileName.Buffer(), false);
        name += "_root";
        parent = OzmNode::Create(&mScene, name.Buffer());
        if (!parent) return false;
        mNodeNames.insert(name.Buffer());
        root->AddChild(parent);
    }
    // Face runs of each group, in file order.
    const OzmObjGrowing<OzmObjFaceRun>& faceRuns = model.mFaceRuns;
    std::vector<int> starts(groups.size() + 1, 0);
    for (size_t r = 0; r < faceRuns.size(); ++r) ++starts[size_t(faceRuns[r].mGroup) + 1];
    for (size_t g = 0; g < groups.size(); ++g) starts[g + 1] += starts[g];
    std::vector<int> byGroup(faceRuns.size());
    {
        std::vector<int> next(starts.begin(), starts.end() - 1);
        for (size_t r = 0; r < faceRuns.size(); ++r) byGroup[size_t(next[size_t(faceRuns[r].mGroup)]++)] = int(r);
    }
    int lastBuilt = -1;
    for (int g : order)
        if (groups[size_t(g)].mFaces > 0) lastBuilt = g;
    std::vector<int> runs;
    for (int g : order)
    {
        const OzmObjGroup& group = groups[size_t(g)];
        if (group.mFaces == 0)
        {
            NotifyWith(0, "Group skipped, none of its faces could be read: ", group.mName, "\n");
            continue;
        }
        runs.assign(byGroup.begin() + starts[size_t(g)], byGroup.begin() + starts[size_t(g) + 1]);
        // Smoothing groups in ascending order, negative ones last; faces
        // in file order within each (a run's faces share theirs).
        auto bySmoothing = [&](int a, int b) {
            return SmoothingKey(faceRuns[size_t(a)].mSmoothing) < SmoothingKey(faceRuns[size_t(b)].mSmoothing);
        };
        if (!std::is_sorted(runs.begin(), runs.end(), bySmoothing))
            std::stable_sort(runs.begin(), runs.end(), bySmoothing);
        OzmNode* node = OzmNode::Create(&mScene, NodeName(group.mName).c_str());
        if (!node) return false;
        if (!BuildMesh(model, g, runs, *node, g == lastBuilt))
        {
            NotifyWith(0, "Group skipped, its mesh could not be built: ", group.mName, "\n");
            node->Destroy();
            continue;
        }
        parent->AddChild(node);
    }
    return true;
}

std::string OzmObjScene::NodeName(const std::string& group)
{
    // The numbering keeps the names of one import apart.
    return OzmObjUniqueName(mNumbering, mNodeNames, Unmarked(group.c_str()).Buffer());
}

bool OzmObjScene::BuildMesh(OzmObjModel& model, int groupIndex, const std::vector<int>& runs, OzmNode& node, bool last)
{
    const OzmObjGroup& group = model.mGroups[size_t(groupIndex)];
    OzmMeshAssembly assembly;
    assembly.SetMinimumCorners(1);
    // Normals and UVs keep one value per polygon vertex, whatever they
    // share: the form every OBJ mesh of ours has, so that a mesh read back
    // is laid out as the one written.
    assembly.SetLayout(OzmMeshAssembly::eNormal, OzmMeshAssembly::eCornerValues);
    assembly.SetLayout(OzmMeshAssembly::eUV, OzmMeshAssembly::eCornerValuesIndexed);
    std::vector<int>& points = mPointMap;
    std::vector<int>& uvs = mUVMap;
    std::vector<int>& normals = mNormalMap;
    std::vector<int>& materials = mMaterialMap;
    struct Reset
    {
        OzmObjScene& scene;
        const OzmObjModel& model;
        const std::vector<int>& runs;
        int corners;
        ~Reset()
        {
            // Nothing left to reset once the model's faces are freed.
            if (scene.mPointMap.empty()) return;
            // A group of as many corners as the tables have entries resets
            // them whole, faster than by its corners.
            if (size_t(corners) >= scene.mPointMap.size() + scene.mUVMap.size() + scene.mNormalMap.size())
            {
                std::fill(scene.mPointMap.begin(), scene.mPointMap.end(), -1);
                std::fill(scene.mUVMap.begin(), scene.mUVMap.end(), -1);
                std::fill(scene.mNormalMap.begin(), scene.mNormalMap.end(), -1);
                std::fill(scene.mMaterialMap.begin(), scene.mMaterialMap.end(), -1);
                return;
            }
            for (int r : runs)
            {
                const OzmObjFaceRun& run = model.mFaceRuns[size_t(r)];
                if (run.mMaterial >= 0) scene.mMaterialMap[size_t(run.mMaterial)] = -1;
                // A run's corners follow one another.
                const int end = model.FaceEnd(model.RunEnd(size_t(r)) - 1);
                for (int c = model.mFaceStarts[size_t(run.mFirstFace)]; c < end; ++c)
                {
                    const OzmObjFaceCorner& corner = model.mCorners[size_t(c)];
                    scene.mPointMap[size_t(corner.mVertex)] = -1;
                    if (corner.mUV >= 0 && !scene.mUVMap.empty()) scene.mUVMap[size_t(corner.mUV)] = -1;
                    if (corner.mNormal >= 0 && !scene.mNormalMap.empty()) scene.mNormalMap[size_t(corner.mNormal)] = -1;
                }
            }
        }
    } reset{*this, model, runs, 0};
    int cornerCount = 0;
    int faceCount = 0;
    // A file with texture coordinates gives every mesh UVs, also one whose
    // faces name none.
    const bool anyUV = model.mUVs.size() > 0;
    bool anySmoothing = false;
    for (int r : runs)
    {
        const OzmObjFaceRun& run = model.mFaceRuns[size_t(r)];
        const int end = model.RunEnd(size_t(r));
        faceCount += end - run.mFirstFace;
        cornerCount += model.FaceEnd(end - 1) - model.mFaceStarts[size_t(run.mFirstFace)];
        if (run.mSmoothing != 0) anySmoothing = true;
    }
    reset.corners = cornerCount;
    // A group whose runs follow one another in the file holds its corners
    // in one stretch: normals, and UVs when every corner names one, then go
    // from the model's lists to the mesh corner by corner on the task pool,
    // with no list of their own.
    bool oneStretch = !runs.empty() && cornerCount > 0;
    for (size_t i = 1; i < runs.size() && oneStretch; ++i)
        oneStretch = model.mFaceRuns[size_t(runs[i])].mFirstFace == model.RunEnd(size_t(runs[i - 1]));
    const OzmObjFaceCorner* stretch =
        oneStretch ? &model.mCorners[size_t(model.mFaceStarts[size_t(model.mFaceRuns[size_t(runs[0])].mFirstFace)])]
                   : nullptr;
    const bool sourceNormals = stretch && group.mAllNormals;
    bool sourceUVs = stretch && anyUV;
    // The parse knows when every corner of the file names one.
    for (int c = 0; c < cornerCount && sourceUVs && !model.mAllUVs; ++c) sourceUVs = stretch[c].mUV >= 0;
    // The tables of the values the corners index, where no source gives
    // them: a table is a page fault every thousand values.
    if (anyUV && !sourceUVs) uvs.resize(model.mUVs.size(), -1);
    if (group.mAllNormals && !sourceNormals) normals.resize(model.mNormals.size(), -1);
    const auto* stretchBytes = reinterpret_cast<const unsigned char*>(stretch);
    if (sourceNormals)
        assembly.SetCornerSource(OzmMeshAssembly::eNormal, model.mNormals.begin(),
                                 stretchBytes + offsetof(OzmObjFaceCorner, mNormal), sizeof(OzmObjFaceCorner));
    if (sourceUVs)
        assembly.SetCornerSource(OzmMeshAssembly::eUV, model.mUVs.begin(),
                                 stretchBytes + offsetof(OzmObjFaceCorner, mUV), sizeof(OzmObjFaceCorner));
    // The mesh comes first when a source fills part of it, which then goes
    // on beside the corners below (no object is made in between).
    const bool sourced = sourceNormals || sourceUVs;
    OzmMesh* mesh = nullptr;
    if (sourced)
    {
        mesh = OzmMesh::Create(&mScene, "");
        if (!mesh) return false;
        assembly.StartCornerSources(*mesh, cornerCount);
    }
    // The tables are made once the sources fill: a large one takes a while.
    points.resize(model.mVertices.size(), -1);
    materials.resize(mMaterials.size(), -1);
    assembly.ReservePolygons(faceCount, cornerCount);
    assembly.ReservePoints(int(std::min(model.mVertices.size(), size_t(cornerCount))));
    std::vector<int> smoothing;
    if (anySmoothing) smoothing.reserve(size_t(faceCount));
    int previousUV = -1;
    // Points in the order the corners first name them.
    const auto pointOf = [&](const OzmObjFaceCorner& corner) {
        int& point = points[size_t(corner.mVertex)];
        if (point < 0)
        {
            point = assembly.GetPointCount();
            assembly.AddPoint(model.mVertices[size_t(corner.mVertex)]);
        }
        return point;
    };
    // Corners that give the assembly no normal or UV index name only their
    // points, which are then written face by face in place.
    const bool pointsOnly = (sourceNormals || !group.mAllNormals) && (sourceUVs || !anyUV);
    for (int r : runs)
    {
        const OzmObjFaceRun& run = model.mFaceRuns[size_t(r)];
        int material = -1;
        OzmSurfaceMaterial* surface = run.mMaterial >= 0 ? mMaterials[size_t(run.mMaterial)] : nullptr;
        if (surface)
        {
            int& onNode = materials[size_t(run.mMaterial)];
            if (onNode < 0)
            {
                // By the object: two materials may carry one name once
                // their marks are off.
                for (int m = 0; m < node.GetMaterialCount() && onNode < 0; ++m)
                    if (node.GetMaterial(m) == surface) onNode = m;
                if (onNode < 0) onNode = node.AddMaterial(surface);
            }
            material = onNode;
        }
        const int runEnd = model.RunEnd(size_t(r));
        for (int f = run.mFirstFace; f < runEnd; ++f)
        {
            assembly.BeginPolygon(material);
            if (anySmoothing) smoothing.push_back(run.mSmoothing);
            const int end = model.FaceEnd(f);
            if (pointsOnly)
            {
                int* out = assembly.AddPointCorners(end - model.mFaceStarts[size_t(f)]);
                for (int c = model.mFaceStarts[size_t(f)]; c < end; ++c) *out++ = pointOf(model.mCorners[size_t(c)]);
                continue;
            }
            for (int c = model.mFaceStarts[size_t(f)]; c < end; ++c)
            {
                const OzmObjFaceCorner& corner = model.mCorners[size_t(c)];
                const int point = pointOf(corner);
                int normal = OzmMeshAssembly::kUnmapped;
                if (group.mAllNormals && !sourceNormals)
                {
                    int& local = normals[size_t(corner.mNormal)];
                    if (local < 0)
                    {
                        local = assembly.GetValueCount(OzmMeshAssembly::eNormal);
                        assembly.AddNormal(model.mNormals[size_t(corner.mNormal)]);
                    }
                    normal = local;
                }
                int uv = OzmMeshAssembly::kUnmapped;
                if (anyUV && !sourceUVs)
                {
                    if (corner.mUV >= 0)
                    {
                        int& local = uvs[size_t(corner.mUV)];
                        if (local < 0)
                        {
                            local = assembly.GetValueCount(OzmMeshAssembly::eUV);
                            assembly.AddUV(model.mUVs[size_t(corner.mUV)]);
                        }
                        previousUV = local;
                    }
                    else if (previousUV < 0)
                    {
                        // A corner without one repeats the one before; the
                        // first takes (0, 0).
                        previousUV = assembly.GetValueCount(OzmMeshAssembly::eUV);
                        assembly.AddUV(OzmVector2(0.0, 0.0));
                    }
                    uv = previousUV;
                }
                assembly.AddCorner(point, normal, uv);
            }
        }
    }
    const auto release = [&] {
        model.ReleaseFaces();
        std::vector<int>().swap(mPointMap);
        std::vector<int>().swap(mUVMap);
        std::vector<int>().swap(mNormalMap);
        std::vector<int>().swap(mMaterialMap);
    };
    // The lists a source reads from (corners, normals, UVs) are freed after
    // the build, the others before.
    if (last && !sourced) release();
    if (last && sourced)
    {
        model.mVertices.release();
        model.mFaceStarts.release();
        model.mFaceRuns.release();
        std::vector<int>().swap(mPointMap);
    }
    if (!mesh) mesh = OzmMesh::Create(&mScene, "");
    if (!mesh) return false;
    OzmStatus status;
    const bool built = assembly.Build(*mesh, status);
    if (last && sourced) release();
    if (!built)
    {
        mesh->Destroy();
        return false;
    }
    if (anySmoothing)
    {
        if (OzmLayerElementSmoothing* element = mesh->CreateElementSmoothing())
        {
            element->SetMappingMode(OzmLayerElement::eByPolygon);
            OzmLayerElementArrayTemplate<int>& values = element->GetDirectArray();
            values.Resize(int(smoothing.size()));
            for (size_t i = 0; i < smoothing.size(); ++i) values.SetAt(int(i), smoothing[i]);
        }
    }
    node.SetNodeAttribute(mesh);
    return true;
}
