#include "fileio/obj/obj_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/alloc.h"
#include "base/number_text.h"
#include "base/path_utils.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/assemble/mesh_assembly.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/name_marks.h"
#include "fileio/obj/mtl_library.h"
#include "fileio/obj/obj_records.h"
#include "fileio/read/line_reader.h"
#include "fileio/renaming_strategy.h"
#include "geometry/file_texture.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
const char* const kReaderExtensions[] = {"obj", nullptr};
const char* const kReaderDescriptions[] = {"Tolva OBJ (*.obj)", nullptr};
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
constexpr size_t kToldKeyword = 19;
// Indexes are ints: a file with more records of one kind is refused.
constexpr size_t kMaxRecords = size_t(INT32_MAX) - 1;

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

// A growable array of plain items on realloc: a large block grows in
// place (the system moves its pages) where a vector would copy every item
// at each doubling.
template <class T>
class Growing
{
public:
    Growing() = default;
    Growing(const Growing&) = delete;
    Growing& operator=(const Growing&) = delete;
    ~Growing()
    {
        if (mItems) OzmMemFree(mItems);
    }
    size_t size() const { return mCount; }
    T& operator[](size_t i) { return mItems[i]; }
    const T& operator[](size_t i) const { return mItems[i]; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + mCount; }
    void push_back(const T& item)
    {
        if (mCount == mCapacity) Grow(mCount + 1);
        mItems[mCount++] = item;
    }
    // Room for count more items, written in place and then taken in by
    // commit.
    T* room(size_t count)
    {
        if (mCapacity - mCount < count) Grow(mCount + count);
        return mItems + mCount;
    }
    void commit(size_t count) { mCount += count; }
    // Frees the items.
    void release()
    {
        if (mItems) OzmMemFree(mItems);
        mItems = nullptr;
        mCount = mCapacity = 0;
    }

private:
    void Grow(size_t needed)
    {
        const size_t capacity = std::max({needed, mCapacity * 2, size_t(256)});
        mItems = static_cast<T*>(OzmMemRealloc(mItems, capacity * sizeof(T)));
        mCapacity = capacity;
    }
    T* mItems = nullptr;
    size_t mCount = 0;
    size_t mCapacity = 0;
};

struct Corner
{
    int mVertex;
    int mUV;
    int mNormal;
};

// Faces in a row that share their group, smoothing group and material:
// files change them rarely, and a face then needs only its first corner.
struct FaceRun
{
    int mFirstFace;  // in Parse::mFaceStarts
    int mGroup;
    int mSmoothing;
    int mMaterial;  // slot in Parse::mMaterials, or -1
};

struct Group
{
    std::string mName;
    int mFaces = 0;
    bool mAllNormals = true;
};

struct MaterialSlot
{
    OzmSurfaceMaterial* mMaterial = nullptr;
};

// A "surf" record and its "parm" records up to "end".
struct Surface
{
    int mType = 0;
    bool mRational = false;
    int mDegreeU = 0;
    int mDegreeV = 0;
    int mMaterial = -1;
    std::vector<int> mControlVertices;  // resolved vertex indexes
    std::vector<double> mKnotsU;
    std::vector<double> mKnotsV;
};

// Degrees beyond this make no surface: no file needs them, and orders
// must stay far from the int range.
constexpr int kMaxSurfaceDegree = 64;

// Surface types of "cstype".
enum
{
    eNoType,
    eBMatrix,
    eBezier,
    eBSpline,
    eCardinal,
    eTaylor
};

// Everything one Read gathers: a new one per Read.
class Parse
{
public:
    Parse(OzmManager& manager, OzmStatus& status, OzmReadStop& stop, OzmScene& scene, const OzmString& fileName)
        : mManager(manager), mStatus(status), mStop(stop), mScene(scene), mFileName(fileName),
          mFolder(OzmPathUtils::GetFolderName(fileName.Buffer()))
    {}

    bool Run(OzmDiskFile& file, bool referenceNode);
    // Records read as OBJ (comments and unknown keywords are none).
    OzmInt64 Recognised() const { return mRecognised; }

private:
    enum Block
    {
        eNoBlock,
        eCurveBlock,
        eSurfaceBlock
    };

    bool Record(std::string_view keyword, std::string_view rest);
    void Fail(const char* why = nullptr);
    void Notify(const char* text);
    void NotifyWith(const char* before, std::string_view what, const char* after);
    void SetGroup(std::string_view rest);
    int CurrentGroup();
    void AddFace(std::string_view rest);
    // What ReadCorners found on a face line.
    struct FaceCorners
    {
        int mWritten = 0;  // corners on the line
        int mKept = 0;     // of them naming a vertex, in corners
        bool mAllNormals = true;
    };
    enum EFaceRead
    {
        eFaceRead,
        eBadToken,   // a token that is no corner
        eOtherForm,  // the first corner is not of the form asked for
    };
    // The corners of a face line, each read as form when it follows it.
    // With firstDecides, a first corner that does not follow form stops
    // the read before anything is written.
    EFaceRead Corners(OzmObjForm form, const char* at, const char* end, Corner* corners, FaceCorners& face,
                      bool firstDecides) const;
    template <OzmObjForm Form>
    EFaceRead ReadCorners(const char* at, const char* end, Corner* corners, FaceCorners& face, bool firstDecides) const;
    void UseMaterial(std::string_view rest);
    void LoadLibraries(std::string_view rest);
    void BeginSurface(std::string_view rest);
    void AddKnots(std::string_view rest);
    void EndSurface();
    bool BuildNodes(bool referenceNode);
    // With last, no group is built after this one: what the parse holds
    // is freed before the mesh is built, so that the two are not held at
    // once.
    bool BuildMesh(int group, const std::vector<int>& runs, OzmNode& node, bool last);
    // Faces [first, end) of run r, and the corners [first, end) of face f.
    int RunEnd(size_t r) const
    {
        return r + 1 < mFaceRuns.size() ? mFaceRuns[r + 1].mFirstFace : int(mFaceStarts.size());
    }
    int FaceEnd(int f) const
    {
        return size_t(f) + 1 < mFaceStarts.size() ? mFaceStarts[size_t(f) + 1] : int(mCorners.size());
    }
    void ReleaseParse();
    std::string NodeName(const std::string& group);

    OzmManager& mManager;
    OzmStatus& mStatus;
    OzmReadStop& mStop;
    OzmScene& mScene;
    const OzmString& mFileName;
    OzmString mFolder;
    OzmInt64 mLine = 0;
    OzmInt64 mRecognised = 0;
    bool mFailed = false;

    Growing<OzmVector4> mVertices;
    Growing<OzmVector2> mUVs;
    Growing<OzmVector4> mNormals;
    int mParamVertices = 0;

    Growing<Corner> mCorners;
    Growing<int> mFaceStarts;  // first corner of each face in mCorners
    Growing<FaceRun> mFaceRuns;
    std::vector<Group> mGroups;
    std::unordered_map<std::string, int> mGroupIndex;  // lower-cased name
    std::string mGroupName = "default";
    int mCurrentGroup = -1;  // index of mGroupName's group, once made
    int mSmoothing = 0;
    OzmObjForm mForm = OzmObjForm::eV;  // of the last face read

    OzmMtlLibraries mLibraries;
    std::vector<MaterialSlot> mMaterials;
    std::unordered_map<std::string, int> mMaterialIndex;  // exact name
    int mMaterial = -1;

    Block mBlock = eNoBlock;
    int mSurfaceType = eNoType;
    bool mRational = false;
    int mDegreeU = 0;
    int mDegreeV = 0;
    Surface mSurface;
    std::vector<int> mPointMap, mUVMap, mNormalMap, mMaterialMap;
    OzmRenamingStrategyNumber mNumbering;
    std::unordered_set<std::string> mNodeNames;
};

void Parse::Notify(const char* text)
{
    if (OzmUserNotification* notification = mManager.GetUserNotification())
        notification->AddDetail(OzmUserNotification::eFileIONotify, text);
}

void Parse::NotifyWith(const char* before, std::string_view what, const char* after)
{
    std::string text(before);
    text.append(what.data(), what.size());
    text += after;
    Notify(text.c_str());
}

void Parse::Fail(const char* why)
{
    mFailed = true;
    mStatus.SetCode(OzmStatus::eFailure, kCorrupted);
    mStop.AtLine(mLine, why);
}

bool Parse::Run(OzmDiskFile& file, bool referenceNode)
{
    if (file.Seek(0) != 0)
    {
        mStatus.SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    OzmLineOptions options;
    options.mContinuation = '\\';
    options.mSkipBlankLines = true;
    OzmLineReader lines(options);
    lines.Open(file);
    std::string_view line;
    while (!mFailed && lines.Next(line))
    {
        mLine = lines.LineNumber();
        std::string_view keyword, rest;
        OzmObjSplitRecord(line, keyword, rest);
        if (keyword.empty()) continue;
        if (mBlock == eCurveBlock)
        {
            if (keyword == "end") mBlock = eNoBlock;
            continue;
        }
        if (mBlock == eSurfaceBlock)
        {
            if (keyword == "parm")
                AddKnots(rest);
            else if (keyword == "end")
                EndSurface();
            continue;
        }
        if (!Record(keyword, rest)) break;
    }
    if (mFailed) return false;
    if (!lines.Ok())
    {
        mLine = lines.LineNumber();
        Fail(OzmLineReader::FaultText(lines.GetFault()));
        return false;
    }
    // A block the file's end cuts ends there.
    if (mBlock == eSurfaceBlock) EndSurface();
    mBlock = eNoBlock;
    return BuildNodes(referenceNode);
}

bool Parse::Record(std::string_view keyword, std::string_view rest)
{
    double values[4];
    if (keyword[0] == '#') return true;
    if (mVertices.size() >= kMaxRecords || mUVs.size() >= kMaxRecords || mNormals.size() >= kMaxRecords)
    {
        Fail("too many records");
        return false;
    }
    if (keyword == "v")
    {
        const int count = OzmObjReadReals(rest, values, 4);
        if (count < 3)
        {
            Fail("a vertex needs three coordinates");
            return false;
        }
        mVertices.push_back(OzmVector4(values[0], values[1], values[2], count == 4 ? values[3] : 1.0));
    }
    else if (keyword == "vt")
    {
        const int count = OzmObjReadReals(rest, values, 3);
        if (count < 1)
        {
            Fail("a texture coordinate needs a number");
            return false;
        }
        mUVs.push_back(OzmVector2(values[0], count >= 2 ? values[1] : 0.0));
    }
    else if (keyword == "vn")
    {
        if (OzmObjReadReals(rest, values, 3) < 3)
        {
            Fail("a normal needs three coordinates");
            return false;
        }
        mNormals.push_back(OzmVector4(values[0], values[1], values[2], 0.0));
    }
    else if (keyword == "vp")
    {
        if (OzmObjReadReals(rest, values, 3) < 1)
        {
            Fail("a parameter vertex needs a number");
            return false;
        }
        ++mParamVertices;
    }
    else if (keyword == "f")
        AddFace(rest);
    else if (keyword == "g")
        SetGroup(rest);
    else if (keyword == "s")
    {
        OzmDecimal number;
        if (OzmNumberReadDecimal(rest.data(), rest.data() + rest.size(), number))
            mSmoothing = int(OzmNumberClamp(number, INT32_MIN, INT32_MAX));
        else if (OzmObjFirstWord(rest) == "off")
            mSmoothing = 0;
    }
    else if (keyword == "usemtl")
        UseMaterial(rest);
    else if (keyword == "mtllib")
        LoadLibraries(rest);
    else if (keyword == "o" || keyword == "mg" || keyword == "bmat" || keyword == "step")
    {
        // Object names and merging groups name nothing we build.
    }
    else if (keyword == "cstype")
    {
        std::string_view word = OzmObjFirstWord(rest);
        if (word == "rat")
        {
            mRational = true;
            rest.remove_prefix(word.size());
            std::string_view ignored;
            OzmObjSplitRecord(rest, word, ignored);
        }
        if (word == "bmatrix")
            mSurfaceType = eBMatrix;
        else if (word == "bezier")
            mSurfaceType = eBezier;
        else if (word == "bspline")
            mSurfaceType = eBSpline;
        else if (word == "cardinal")
            mSurfaceType = eCardinal;
        else if (word == "taylor")
            mSurfaceType = eTaylor;
    }
    else if (keyword == "deg")
    {
        OzmLineTokens tokens(rest);
        std::string_view token;
        OzmDecimal number;
        if (tokens.Next(token) && OzmNumberReadDecimal(token.data(), token.data() + token.size(), number))
            mDegreeU = int(OzmNumberClamp(number, 0, INT32_MAX));
        if (tokens.Next(token) && OzmNumberReadDecimal(token.data(), token.data() + token.size(), number))
            mDegreeV = int(OzmNumberClamp(number, 0, INT32_MAX));
    }
    else if (keyword == "curv" || keyword == "curv2")
        mBlock = eCurveBlock;
    else if (keyword == "surf")
    {
        if (mSurfaceType == eNoType)
        {
            Fail("a surface before any \"cstype\"");
            return false;
        }
        BeginSurface(rest);
    }
    else
    {
        // Only the start of a keyword is told: a line of one word can be
        // megabytes long.
        NotifyWith("Object not supported : ", keyword.substr(0, kToldKeyword), "\n");
        return true;
    }
    ++mRecognised;
    return true;
}

void Parse::SetGroup(std::string_view rest)
{
    if (rest.empty())
        mGroupName = "default";
    else
    {
        mGroupName.assign(rest.data(), rest.size());
        for (char& c : mGroupName)
            if (c == ' ' || c == '\t') c = '_';
    }
    mCurrentGroup = -1;
}

int Parse::CurrentGroup()
{
    if (mCurrentGroup >= 0) return mCurrentGroup;
    const std::string key = Lower(mGroupName);
    auto found = mGroupIndex.find(key);
    if (found != mGroupIndex.end())
        mCurrentGroup = found->second;
    else
    {
        mCurrentGroup = int(mGroups.size());
        mGroupIndex.emplace(key, mCurrentGroup);
        Group group;
        group.mName = mGroupName;
        mGroups.push_back(std::move(group));
    }
    return mCurrentGroup;
}

void Parse::AddFace(std::string_view rest)
{
    const int groupIndex = CurrentGroup();
    const char* at = rest.data();
    const char* end = at + rest.size();
    // A corner takes two bytes at least with its blank: room for every
    // corner, written in place and not taken in when the face is rejected.
    const size_t first = mCorners.size();
    Corner* corners = mCorners.room(rest.size() / 2 + 1);
    // Faces mostly keep the layout of the face before: it is looked for
    // again only when the first corner does not follow it.
    FaceCorners face;
    EFaceRead read = Corners(mForm, at, end, corners, face, true);
    if (read == eOtherForm)
    {
        mForm = OzmObjFormOf(at, end);
        read = Corners(mForm, at, end, corners, face, false);
    }
    // Fewer than three corners written make no face; corners naming no
    // vertex are left out and the face keeps the rest, even one or two.
    if (read != eFaceRead || face.mWritten < 3 || face.mKept == 0) return;
    if (first + size_t(face.mKept) > kMaxRecords)
    {
        Fail("too many face corners");
        return;
    }
    mCorners.commit(size_t(face.mKept));
    if (mFaceRuns.size() == 0 || mFaceRuns[mFaceRuns.size() - 1].mGroup != groupIndex ||
        mFaceRuns[mFaceRuns.size() - 1].mSmoothing != mSmoothing ||
        mFaceRuns[mFaceRuns.size() - 1].mMaterial != mMaterial)
        mFaceRuns.push_back(FaceRun{int(mFaceStarts.size()), groupIndex, mSmoothing, mMaterial});
    mFaceStarts.push_back(int(first));
    Group& group = mGroups[size_t(groupIndex)];
    ++group.mFaces;
    if (!face.mAllNormals) group.mAllNormals = false;
}

Parse::EFaceRead Parse::Corners(OzmObjForm form, const char* at, const char* end, Corner* corners, FaceCorners& face,
                                bool firstDecides) const
{
    switch (form)
    {
    case OzmObjForm::eV:
        return ReadCorners<OzmObjForm::eV>(at, end, corners, face, firstDecides);
    case OzmObjForm::eVT:
        return ReadCorners<OzmObjForm::eVT>(at, end, corners, face, firstDecides);
    case OzmObjForm::eVTN:
        return ReadCorners<OzmObjForm::eVTN>(at, end, corners, face, firstDecides);
    case OzmObjForm::eVN:
        break;
    }
    return ReadCorners<OzmObjForm::eVN>(at, end, corners, face, firstDecides);
}

template <OzmObjForm Form>
Parse::EFaceRead Parse::ReadCorners(const char* at, const char* end, Corner* corners, FaceCorners& face,
                                    bool firstDecides) const
{
    const int vertices = int(mVertices.size()), uvs = int(mUVs.size()), normals = int(mNormals.size());
    for (;;)
    {
        while (at < end && OzmObjIsBlank(*at)) ++at;
        if (at >= end || *at == '#') return eFaceRead;
        OzmObjCorner corner;
        if (!OzmObjReadCornerOf<Form>(at, end, corner))
        {
            if (firstDecides && face.mWritten == 0) return eOtherForm;
            // Past the blanks and not a comment: the general scan finds a
            // corner or a bad token.
            if (OzmObjScanCorner(at, end, corner) == OzmObjScan::eBad) return eBadToken;
        }
        ++face.mWritten;
        const int vertex = OzmObjResolveIndex(corner.mVertex, vertices);
        // A corner naming no vertex read so far is left out.
        if (vertex < 0) continue;
        const int normal = OzmObjResolveIndex(corner.mNormal, normals);
        if (normal < 0) face.mAllNormals = false;
        const int uv = OzmObjResolveIndex(corner.mUV, uvs);
        corners[face.mKept++] = Corner{vertex, uv, normal};
    }
}

void Parse::LoadLibraries(std::string_view rest)
{
    OzmLineTokens tokens(rest, " ");
    std::string_view word;
    bool any = false;
    while (tokens.Next(word))
    {
        any = true;
        const std::string name(word);
        const OzmString path = OzmObjResolvePath(mFolder.Buffer(), name.c_str());
        if (!mLibraries.Load(path.Buffer())) NotifyWith("Unable to load material library ", word, "\n");
    }
    if (!any) Notify("Unable to load material library\n");
}

void Parse::UseMaterial(std::string_view rest)
{
    const std::string_view name = OzmObjFirstWord(rest);
    if (name.empty()) return;
    const std::string key(name);
    auto found = mMaterialIndex.find(key);
    if (found != mMaterialIndex.end())
    {
        mMaterial = mMaterials[size_t(found->second)].mMaterial ? found->second : -1;
        return;
    }
    MaterialSlot slot;
    OzmMtlBlock block;
    if (mLibraries.Find(name, block))
    {
        slot.mMaterial = OzmMtlMakeMaterial(&mScene, Unmarked(key.c_str()).Buffer(), block);
        OzmSurfaceLambert* lambert = OzmCast<OzmSurfaceLambert>(slot.mMaterial);
        if (lambert && !block.mDiffuseMap.empty())
        {
            // The texture joins the material's diffuse colour; its file is
            // named, never opened here.
            const OzmString path = OzmObjResolvePath(mFolder.Buffer(), block.mDiffuseMap.c_str());
            if (OzmFileTexture* texture = OzmFileTexture::Create(&mScene, key.c_str()))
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
        NotifyWith("Unable to read material \"", name, "\" in .mtl file\n");
    const int index = int(mMaterials.size());
    mMaterials.push_back(slot);
    mMaterialIndex.emplace(key, index);
    // A material that cannot be found leaves its faces without one.
    mMaterial = slot.mMaterial ? index : -1;
}

void Parse::BeginSurface(std::string_view rest)
{
    mSurface.mControlVertices.clear();
    mSurface.mKnotsU.clear();
    mSurface.mKnotsV.clear();
    mSurface.mMaterial = mMaterial;
    mSurface.mType = mSurfaceType;
    mSurface.mRational = mRational;
    mSurface.mDegreeU = mDegreeU;
    mSurface.mDegreeV = mDegreeV;
    mBlock = eSurfaceBlock;
    OzmLineTokens tokens(rest);
    std::string_view token;
    int count = 0;
    OzmLineTokens counter(rest);
    while (counter.Next(token)) ++count;
    if (count < 4) return;
    for (int i = 0; i < 4; ++i)
    {
        double value;
        tokens.Next(token);
        if (OzmObjReadReals(token, &value, 1) != 1) return;
    }
    while (tokens.Next(token))
    {
        OzmObjCorner corner;
        if (!OzmObjParseCorner(token, corner)) break;
        const int vertex = OzmObjResolveIndex(corner.mVertex, int(mVertices.size()));
        if (vertex >= 0) mSurface.mControlVertices.push_back(vertex);
    }
}

void Parse::AddKnots(std::string_view rest)
{
    OzmLineTokens tokens(rest);
    std::string_view direction, token;
    if (!tokens.Next(direction)) return;
    std::vector<double>* knots = direction[0] == 'u'   ? &mSurface.mKnotsU
                                 : direction[0] == 'v' ? &mSurface.mKnotsV
                                                       : nullptr;
    if (!knots) return;
    while (tokens.Next(token))
    {
        double value;
        if (OzmObjReadReals(token, &value, 1) == 1) knots->push_back(value);
    }
}

void Parse::EndSurface()
{
    mBlock = eNoBlock;
    // Only rational B-splines make a surface.
    if (mSurface.mType != eBSpline || !mSurface.mRational) return;
    const Surface& surface = mSurface;
    const OzmInt64 nu = OzmInt64(surface.mKnotsU.size()) - surface.mDegreeU - 1;
    const OzmInt64 nv = OzmInt64(surface.mKnotsV.size()) - surface.mDegreeV - 1;
    if (surface.mDegreeU > kMaxSurfaceDegree || surface.mDegreeV > kMaxSurfaceDegree || nu < 1 || nv < 1 ||
        nu * nv > OzmInt64(surface.mControlVertices.size()))
    {
        Notify("Surface skipped: its knots and control vertices do not make a grid of points\n");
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
        Notify("Surface skipped: its knots and control vertices do not make a grid of points\n");
        return;
    }
    std::copy(surface.mKnotsV.begin(), surface.mKnotsV.end(), knotsU);
    std::copy(surface.mKnotsU.begin(), surface.mKnotsU.end(), knotsV);
    // Control vertex k of the file (u running fastest) is the surface's
    // point k / nu + nv * (k mod nu); references past nu × nv are unused.
    for (OzmInt64 k = 0; k < nu * nv; ++k)
        nurbs->SetControlPointAt(mVertices[size_t(surface.mControlVertices[size_t(k)])], int(k / nu + nv * (k % nu)));
    OzmNode* node = OzmNode::Create(&mScene, NodeName(mGroupName).c_str());
    if (!node)
    {
        nurbs->Destroy();
        return;
    }
    node->SetNodeAttribute(nurbs);
    if (surface.mMaterial >= 0) node->AddMaterial(mMaterials[size_t(surface.mMaterial)].mMaterial);
    mScene.GetRootNode()->AddChild(node);
}

bool Parse::BuildNodes(bool referenceNode)
{
    OzmNode* root = mScene.GetRootNode();
    if (!root) return false;
    OzmNode* parent = root;
    // Groups by their names, case-insensitively.
    std::vector<int> order(mGroups.size());
    std::vector<std::string> keys(mGroups.size());
    for (size_t g = 0; g < mGroups.size(); ++g)
    {
        order[g] = int(g);
        keys[g] = Lower(mGroups[g].mName);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    if (referenceNode && !mGroups.empty())
    {
        OzmString name = OzmPathUtils::GetFileName(mFileName.Buffer(), false);
        name += "_root";
        parent = OzmNode::Create(&mScene, name.Buffer());
        if (!parent) return false;
        mNodeNames.insert(name.Buffer());
        root->AddChild(parent);
    }
    // Face runs of each group, in file order.
    std::vector<int> starts(mGroups.size() + 1, 0);
    for (size_t r = 0; r < mFaceRuns.size(); ++r) ++starts[size_t(mFaceRuns[r].mGroup) + 1];
    for (size_t g = 0; g < mGroups.size(); ++g) starts[g + 1] += starts[g];
    std::vector<int> byGroup(mFaceRuns.size());
    {
        std::vector<int> next(starts.begin(), starts.end() - 1);
        for (size_t r = 0; r < mFaceRuns.size(); ++r) byGroup[size_t(next[size_t(mFaceRuns[r].mGroup)]++)] = int(r);
    }
    int lastBuilt = -1;
    for (int g : order)
        if (mGroups[size_t(g)].mFaces > 0) lastBuilt = g;
    std::vector<int> runs;
    for (int g : order)
    {
        const Group& group = mGroups[size_t(g)];
        if (group.mFaces == 0)
        {
            NotifyWith("Group skipped, none of its faces could be read: ", group.mName, "\n");
            continue;
        }
        runs.assign(byGroup.begin() + starts[size_t(g)], byGroup.begin() + starts[size_t(g) + 1]);
        // Smoothing groups in ascending order, negative ones last; faces
        // in file order within each (a run's faces share theirs).
        auto bySmoothing = [&](int a, int b) {
            return SmoothingKey(mFaceRuns[size_t(a)].mSmoothing) < SmoothingKey(mFaceRuns[size_t(b)].mSmoothing);
        };
        if (!std::is_sorted(runs.begin(), runs.end(), bySmoothing))
            std::stable_sort(runs.begin(), runs.end(), bySmoothing);
        OzmNode* node = OzmNode::Create(&mScene, NodeName(group.mName).c_str());
        if (!node) return false;
        if (!BuildMesh(g, runs, *node, g == lastBuilt))
        {
            NotifyWith("Group skipped, its mesh could not be built: ", group.mName, "\n");
            node->Destroy();
            continue;
        }
        parent->AddChild(node);
    }
    return true;
}

std::string Parse::NodeName(const std::string& group)
{
    // The numbering keeps the names of one import apart.
    return OzmObjUniqueName(mNumbering, mNodeNames, Unmarked(group.c_str()).Buffer());
}

void Parse::ReleaseParse()
{
    mVertices.release();
    mUVs.release();
    mNormals.release();
    mCorners.release();
    mFaceStarts.release();
    mFaceRuns.release();
    std::vector<int>().swap(mPointMap);
    std::vector<int>().swap(mUVMap);
    std::vector<int>().swap(mNormalMap);
    std::vector<int>().swap(mMaterialMap);
}

bool Parse::BuildMesh(int groupIndex, const std::vector<int>& runs, OzmNode& node, bool last)
{
    const Group& group = mGroups[size_t(groupIndex)];
    OzmMeshAssembly assembly;
    assembly.SetMinimumCorners(1);
    // Normals and UVs keep one value per polygon vertex, whatever they
    // share: the form every OBJ mesh of ours has, so that a mesh read back
    // is laid out as the one written.
    assembly.SetLayout(OzmMeshAssembly::eNormal, OzmMeshAssembly::eCornerValues);
    assembly.SetLayout(OzmMeshAssembly::eUV, OzmMeshAssembly::eCornerValuesIndexed);
    // File index → index in this mesh, -1 until met. The tables are made
    // once and only the entries a group set are reset after it.
    std::vector<int>& points = mPointMap;
    std::vector<int>& uvs = mUVMap;
    std::vector<int>& normals = mNormalMap;
    std::vector<int>& materials = mMaterialMap;
    points.resize(mVertices.size(), -1);
    uvs.resize(mUVs.size(), -1);
    normals.resize(mNormals.size(), -1);
    materials.resize(mMaterials.size(), -1);
    struct Reset
    {
        Parse& parse;
        const std::vector<int>& runs;
        int corners;
        ~Reset()
        {
            // Nothing left to reset once the parse is released.
            if (parse.mPointMap.empty()) return;
            // A group of as many corners as the tables have entries resets
            // them whole, faster than by its corners.
            if (size_t(corners) >= parse.mPointMap.size() + parse.mUVMap.size() + parse.mNormalMap.size())
            {
                std::fill(parse.mPointMap.begin(), parse.mPointMap.end(), -1);
                std::fill(parse.mUVMap.begin(), parse.mUVMap.end(), -1);
                std::fill(parse.mNormalMap.begin(), parse.mNormalMap.end(), -1);
                std::fill(parse.mMaterialMap.begin(), parse.mMaterialMap.end(), -1);
                return;
            }
            for (int r : runs)
            {
                const FaceRun& run = parse.mFaceRuns[size_t(r)];
                if (run.mMaterial >= 0) parse.mMaterialMap[size_t(run.mMaterial)] = -1;
                // A run's corners follow one another.
                const int end = parse.FaceEnd(parse.RunEnd(size_t(r)) - 1);
                for (int c = parse.mFaceStarts[size_t(run.mFirstFace)]; c < end; ++c)
                {
                    const Corner& corner = parse.mCorners[size_t(c)];
                    parse.mPointMap[size_t(corner.mVertex)] = -1;
                    if (corner.mUV >= 0) parse.mUVMap[size_t(corner.mUV)] = -1;
                    if (corner.mNormal >= 0) parse.mNormalMap[size_t(corner.mNormal)] = -1;
                }
            }
        }
    } reset{*this, runs, 0};
    int cornerCount = 0;
    int faceCount = 0;
    // A file with texture coordinates gives every mesh UVs, also one whose
    // faces name none.
    const bool anyUV = mUVs.size() > 0;
    bool anySmoothing = false;
    for (int r : runs)
    {
        const FaceRun& run = mFaceRuns[size_t(r)];
        const int end = RunEnd(size_t(r));
        faceCount += end - run.mFirstFace;
        cornerCount += FaceEnd(end - 1) - mFaceStarts[size_t(run.mFirstFace)];
        if (run.mSmoothing != 0) anySmoothing = true;
    }
    reset.corners = cornerCount;
    assembly.ReservePolygons(faceCount, cornerCount);
    assembly.ReservePoints(int(std::min(mVertices.size(), size_t(cornerCount))));
    std::vector<int> smoothing;
    if (anySmoothing) smoothing.reserve(size_t(faceCount));
    int previousUV = -1;
    for (int r : runs)
    {
        const FaceRun& run = mFaceRuns[size_t(r)];
        int material = -1;
        if (run.mMaterial >= 0)
        {
            int& onNode = materials[size_t(run.mMaterial)];
            if (onNode < 0)
            {
                OzmSurfaceMaterial* surface = mMaterials[size_t(run.mMaterial)].mMaterial;
                // By the object: two materials may carry one name once
                // their marks are off.
                for (int m = 0; m < node.GetMaterialCount() && onNode < 0; ++m)
                    if (node.GetMaterial(m) == surface) onNode = m;
                if (onNode < 0) onNode = node.AddMaterial(surface);
            }
            material = onNode;
        }
        const int runEnd = RunEnd(size_t(r));
        for (int f = run.mFirstFace; f < runEnd; ++f)
        {
            assembly.BeginPolygon(material);
            const int end = FaceEnd(f);
            for (int c = mFaceStarts[size_t(f)]; c < end; ++c)
            {
                const Corner& corner = mCorners[size_t(c)];
                int& point = points[size_t(corner.mVertex)];
                if (point < 0)
                {
                    point = assembly.GetPointCount();
                    assembly.AddPoint(mVertices[size_t(corner.mVertex)]);
                }
                int normal = OzmMeshAssembly::kUnmapped;
                if (group.mAllNormals)
                {
                    int& local = normals[size_t(corner.mNormal)];
                    if (local < 0)
                    {
                        local = assembly.GetValueCount(OzmMeshAssembly::eNormal);
                        assembly.AddNormal(mNormals[size_t(corner.mNormal)]);
                    }
                    normal = local;
                }
                int uv = OzmMeshAssembly::kUnmapped;
                if (anyUV)
                {
                    if (corner.mUV >= 0)
                    {
                        int& local = uvs[size_t(corner.mUV)];
                        if (local < 0)
                        {
                            local = assembly.GetValueCount(OzmMeshAssembly::eUV);
                            assembly.AddUV(mUVs[size_t(corner.mUV)]);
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
            if (anySmoothing) smoothing.push_back(run.mSmoothing);
        }
    }
    if (last) ReleaseParse();
    OzmMesh* mesh = OzmMesh::Create(&mScene, "");
    if (!mesh) return false;
    OzmStatus status;
    if (!assembly.Build(*mesh, status))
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
}  // namespace

OzmReaderObj::OzmReaderObj(OzmManager& manager, int pluginId, OzmStatus& status) : OzmReader(manager, pluginId, status)
{}

OzmReaderObj::~OzmReaderObj()
{
    mFile.Close();
}

bool OzmReaderObj::FileOpen(const char* fileName)
{
    mFile.Close();
    if (!fileName || !mFile.Open(fileName, 1, true))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mFileName = fileName;
    return true;
}

bool OzmReaderObj::FileClose()
{
    return mFile.Close();
}

bool OzmReaderObj::IsFileOpen()
{
    return mFile.IsOpen();
}

bool OzmReaderObj::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (!scene)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Document not supported");
        return false;
    }
    if (!mFile.IsOpen())
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    const OzmIOSettings* settings = const_cast<OzmReaderObj*>(this)->GetIOSettings();
    const bool referenceNode =
        settings ? settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", true) : true;
    NotifyPluginsReadBegin(scene);
    Parse parse(GetManager(), GetStatus(), ReadStop(), *scene, mFileName);
    const bool result = parse.Run(mFile, referenceNode);
    if (result && parse.Recognised() == 0) NoteNothingRecognised("OBJ");
    // Textures are read as material connections already: no layer
    // elements to convert.
    NotifyPluginsReadEnd(scene);
    return result;
}

OzmReader* OzmCreateObjReader(OzmManager& manager, OzmImporter* importer, int /*subFormat*/, int formatId)
{
    if (!importer) return nullptr;
    return new OzmReaderObj(manager, formatId, importer->GetStatus());
}

void* OzmObjReaderInfo(OzmReader::EInfoRequest request, int /*index*/)
{
    switch (request)
    {
    case OzmReader::eInfoExtension:
        return const_cast<char**>(kReaderExtensions);
    case OzmReader::eInfoDescriptions:
        return const_cast<char**>(kReaderDescriptions);
    default:
        return nullptr;
    }
}
