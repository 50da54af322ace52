#pragma once
// OzmObjParser: the OBJ grammar. It reads the lines of one file into a
// plain model (vertices, texture coordinates, normals, faces by group,
// smoothing group and material, NURBS surfaces) and needs no manager:
// libraries, materials and nodes are the scene's (obj_scene.h).
//
// What the scene must do in the file's order (load a library, make a
// material, build a surface, tell a skipped record) is kept as a list of
// steps, so that a scene built from the model is the one a single pass
// would have built.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "base/ozm_types.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/obj/obj_records.h"

class OzmLineReader;
struct OzmLineOptions;
struct OzmReadStop;

// A growable array of plain items on realloc: a large block grows in
// place (the system moves its pages) where a vector would copy every item
// at each doubling.
template <class T>
class OzmObjGrowing
{
public:
    OzmObjGrowing() = default;
    OzmObjGrowing(const OzmObjGrowing&) = delete;
    OzmObjGrowing& operator=(const OzmObjGrowing&) = delete;
    ~OzmObjGrowing()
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
    // count items, those past the present ones left unset.
    void resize(size_t count)
    {
        if (count > mCapacity) Grow(count);
        mCount = count;
    }
    // Drops the items from count on.
    void shrink(size_t count)
    {
        if (count < mCount) mCount = count;
    }
    T* data() { return mItems; }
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

// A face corner resolved against what was read before it: 0-based, or -1
// for a texture coordinate or normal it does not name. Corners naming no
// vertex are left out of their face.
struct OzmObjFaceCorner
{
    int mVertex;
    int mUV;
    int mNormal;
};

// Faces in a row that share their group, smoothing group and material:
// files change them rarely, and a face then needs only its first corner.
struct OzmObjFaceRun
{
    int mFirstFace;  // in OzmObjModel::mFaceStarts
    int mGroup;
    int mSmoothing;
    int mMaterial;  // in OzmObjModel::mMaterials, or -1
};

struct OzmObjGroup
{
    std::string mName;
    int mFaces = 0;
    bool mAllNormals = true;  // every corner of every face names a normal
};

// Surface types of "cstype".
enum class OzmObjSurfaceType
{
    eNone,
    eBMatrix,
    eBezier,
    eBSpline,
    eCardinal,
    eTaylor
};

// A "surf" record and its "parm" records up to "end". Only rational
// B-splines are kept: no other type makes a surface.
struct OzmObjSurface
{
    int mDegreeU = 0;
    int mDegreeV = 0;
    int mMaterial = -1;                 // in OzmObjModel::mMaterials
    std::string mGroup;                 // the group its record was in
    std::vector<int> mControlVertices;  // resolved vertex indexes
    std::vector<double> mKnotsU;
    std::vector<double> mKnotsV;
};

// Something the scene does at this point of the file.
struct OzmObjStep
{
    enum EKind
    {
        eNotice,     // a record skipped: mText is what to tell
        eLibraries,  // "mtllib": mText is its remainder
        eMaterial,   // a material name met first: mIndex in mMaterials
        eSurface     // a surface ended: mIndex in mSurfaces
    };
    EKind mKind;
    int mIndex;
    OzmInt64 mLine;
    std::string mText;
};

struct OzmObjModel
{
    OzmObjGrowing<OzmVector4> mVertices;
    OzmObjGrowing<OzmVector2> mUVs;
    OzmObjGrowing<OzmVector4> mNormals;
    int mParamVertices = 0;

    OzmObjGrowing<OzmObjFaceCorner> mCorners;
    OzmObjGrowing<int> mFaceStarts;  // first corner of each face in mCorners
    OzmObjGrowing<OzmObjFaceRun> mFaceRuns;
    std::vector<OzmObjGroup> mGroups;  // in the order first met
    // Every corner of every face names a texture coordinate.
    bool mAllUVs = true;

    std::vector<std::string> mMaterials;  // names given to "usemtl", first use first
    std::vector<OzmObjSurface> mSurfaces;
    std::vector<OzmObjStep> mSteps;
    // Records read as OBJ (comments and unknown keywords are none).
    OzmInt64 mRecognised = 0;

    // Faces [first, end) of run r, and the corners [first, end) of face f.
    int RunEnd(size_t r) const
    {
        return r + 1 < mFaceRuns.size() ? mFaceRuns[r + 1].mFirstFace : int(mFaceStarts.size());
    }
    int FaceEnd(int f) const
    {
        return size_t(f) + 1 < mFaceStarts.size() ? mFaceStarts[size_t(f) + 1] : int(mCorners.size());
    }
    // Frees the points, values, corners and faces.
    void ReleaseFaces();
};

class OzmObjParser
{
public:
    // The line options of the format: "\" continues a line, blank lines
    // are skipped.
    static OzmLineOptions LineOptions();

    // Reads every line of lines into model, which starts empty. False
    // after a fault, told in stop with its line; model then holds what was
    // read before it.
    static bool Parse(OzmLineReader& lines, OzmObjModel& model, OzmReadStop& stop);
    // The same on text in memory. A large text is cut after line ends
    // into chunks of about chunkBytes (0: picked from its size and the
    // CPUs the process may use) that the task pool parses side by side;
    // the model, the fault and its line are those of one pass. A small
    // text is read on this thread.
    static bool Parse(std::string_view text, OzmObjModel& model, OzmReadStop& stop);
    // The chunk size Parse picks for a text of textBytes, or 0 when it
    // reads it on one thread.
    static size_t ChunkBytes(OzmUInt64 textBytes);
    static bool Parse(std::string_view text, const OzmLineOptions& options, size_t chunkBytes, OzmObjModel& model,
                      OzmReadStop& stop);
};
