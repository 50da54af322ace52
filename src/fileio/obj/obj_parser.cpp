#include "fileio/obj/obj_parser.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "base/number_text.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"

namespace {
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

// The state of one parse over the model it fills.
class Grammar
{
public:
    Grammar(OzmObjModel& model, OzmReadStop& stop) : mModel(model), mStop(stop) {}

    bool Run(OzmLineReader& lines);

private:
    enum Block
    {
        eNoBlock,
        eCurveBlock,
        eSurfaceBlock
    };

    bool Record(std::string_view keyword, std::string_view rest);
    void Fail(const char* why);
    void Step(OzmObjStep::EKind kind, int index, std::string text = std::string());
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
    EFaceRead Corners(OzmObjForm form, const char* at, const char* end, OzmObjFaceCorner* corners, FaceCorners& face,
                      bool firstDecides) const;
    template <OzmObjForm Form>
    EFaceRead ReadCorners(const char* at, const char* end, OzmObjFaceCorner* corners, FaceCorners& face,
                          bool firstDecides) const;
    void UseMaterial(std::string_view rest);
    void BeginSurface(std::string_view rest);
    void AddKnots(std::string_view rest);
    void EndSurface();

    OzmObjModel& mModel;
    OzmReadStop& mStop;
    OzmInt64 mLine = 0;
    bool mFailed = false;

    std::unordered_map<std::string, int> mGroupIndex;  // lower-cased name
    std::string mGroupName = "default";
    int mCurrentGroup = -1;  // index of mGroupName's group, once made
    int mSmoothing = 0;
    OzmObjForm mForm = OzmObjForm::eV;  // of the last face read

    std::unordered_map<std::string, int> mMaterialIndex;  // exact name
    int mMaterial = -1;

    Block mBlock = eNoBlock;
    OzmObjSurfaceType mSurfaceType = OzmObjSurfaceType::eNone;
    bool mRational = false;
    int mDegreeU = 0;
    int mDegreeV = 0;
    // The surface being read, and whether it is one that is kept.
    OzmObjSurface mSurface;
    bool mKeepSurface = false;
};

void Grammar::Fail(const char* why)
{
    mFailed = true;
    mStop.AtLine(mLine, why);
}

void Grammar::Step(OzmObjStep::EKind kind, int index, std::string text)
{
    mModel.mSteps.push_back(OzmObjStep{kind, index, mLine, std::move(text)});
}

bool Grammar::Run(OzmLineReader& lines)
{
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
    return true;
}

bool Grammar::Record(std::string_view keyword, std::string_view rest)
{
    double values[4];
    if (keyword[0] == '#') return true;
    if (mModel.mVertices.size() >= kMaxRecords || mModel.mUVs.size() >= kMaxRecords ||
        mModel.mNormals.size() >= kMaxRecords)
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
        mModel.mVertices.push_back(OzmVector4(values[0], values[1], values[2], count == 4 ? values[3] : 1.0));
    }
    else if (keyword == "vt")
    {
        const int count = OzmObjReadReals(rest, values, 3);
        if (count < 1)
        {
            Fail("a texture coordinate needs a number");
            return false;
        }
        mModel.mUVs.push_back(OzmVector2(values[0], count >= 2 ? values[1] : 0.0));
    }
    else if (keyword == "vn")
    {
        if (OzmObjReadReals(rest, values, 3) < 3)
        {
            Fail("a normal needs three coordinates");
            return false;
        }
        mModel.mNormals.push_back(OzmVector4(values[0], values[1], values[2], 0.0));
    }
    else if (keyword == "vp")
    {
        if (OzmObjReadReals(rest, values, 3) < 1)
        {
            Fail("a parameter vertex needs a number");
            return false;
        }
        ++mModel.mParamVertices;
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
        Step(OzmObjStep::eLibraries, 0, std::string(rest));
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
            mSurfaceType = OzmObjSurfaceType::eBMatrix;
        else if (word == "bezier")
            mSurfaceType = OzmObjSurfaceType::eBezier;
        else if (word == "bspline")
            mSurfaceType = OzmObjSurfaceType::eBSpline;
        else if (word == "cardinal")
            mSurfaceType = OzmObjSurfaceType::eCardinal;
        else if (word == "taylor")
            mSurfaceType = OzmObjSurfaceType::eTaylor;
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
        if (mSurfaceType == OzmObjSurfaceType::eNone)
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
        std::string text("Object not supported : ");
        const std::string_view told = keyword.substr(0, kToldKeyword);
        text.append(told.data(), told.size());
        text += '\n';
        Step(OzmObjStep::eNotice, 0, std::move(text));
        return true;
    }
    ++mModel.mRecognised;
    return true;
}

void Grammar::SetGroup(std::string_view rest)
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

int Grammar::CurrentGroup()
{
    if (mCurrentGroup >= 0) return mCurrentGroup;
    std::vector<OzmObjGroup>& groups = mModel.mGroups;
    const std::string key = Lower(mGroupName);
    auto found = mGroupIndex.find(key);
    if (found != mGroupIndex.end())
        mCurrentGroup = found->second;
    else
    {
        mCurrentGroup = int(groups.size());
        mGroupIndex.emplace(key, mCurrentGroup);
        OzmObjGroup group;
        group.mName = mGroupName;
        groups.push_back(std::move(group));
    }
    return mCurrentGroup;
}

void Grammar::AddFace(std::string_view rest)
{
    const int groupIndex = CurrentGroup();
    const char* at = rest.data();
    const char* end = at + rest.size();
    // A corner takes two bytes at least with its blank: room for every
    // corner, written in place and not taken in when the face is rejected.
    OzmObjGrowing<OzmObjFaceCorner>& allCorners = mModel.mCorners;
    const size_t first = allCorners.size();
    OzmObjFaceCorner* corners = allCorners.room(rest.size() / 2 + 1);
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
    allCorners.commit(size_t(face.mKept));
    OzmObjGrowing<OzmObjFaceRun>& runs = mModel.mFaceRuns;
    if (runs.size() == 0 || runs[runs.size() - 1].mGroup != groupIndex ||
        runs[runs.size() - 1].mSmoothing != mSmoothing || runs[runs.size() - 1].mMaterial != mMaterial)
        runs.push_back(OzmObjFaceRun{int(mModel.mFaceStarts.size()), groupIndex, mSmoothing, mMaterial});
    mModel.mFaceStarts.push_back(int(first));
    OzmObjGroup& group = mModel.mGroups[size_t(groupIndex)];
    ++group.mFaces;
    if (!face.mAllNormals) group.mAllNormals = false;
}

Grammar::EFaceRead Grammar::Corners(OzmObjForm form, const char* at, const char* end, OzmObjFaceCorner* corners,
                                    FaceCorners& face, bool firstDecides) const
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
Grammar::EFaceRead Grammar::ReadCorners(const char* at, const char* end, OzmObjFaceCorner* corners, FaceCorners& face,
                                        bool firstDecides) const
{
    const int vertices = int(mModel.mVertices.size()), uvs = int(mModel.mUVs.size()),
              normals = int(mModel.mNormals.size());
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
        corners[face.mKept++] = OzmObjFaceCorner{vertex, uv, normal};
    }
}

void Grammar::UseMaterial(std::string_view rest)
{
    const std::string_view name = OzmObjFirstWord(rest);
    if (name.empty()) return;
    std::string key(name);
    auto found = mMaterialIndex.find(key);
    if (found != mMaterialIndex.end())
    {
        mMaterial = found->second;
        return;
    }
    const int index = int(mModel.mMaterials.size());
    mMaterialIndex.emplace(key, index);
    mModel.mMaterials.push_back(std::move(key));
    Step(OzmObjStep::eMaterial, index);
    mMaterial = index;
}

void Grammar::BeginSurface(std::string_view rest)
{
    mSurface.mControlVertices.clear();
    mSurface.mKnotsU.clear();
    mSurface.mKnotsV.clear();
    mSurface.mMaterial = mMaterial;
    mSurface.mDegreeU = mDegreeU;
    mSurface.mDegreeV = mDegreeV;
    mKeepSurface = mSurfaceType == OzmObjSurfaceType::eBSpline && mRational;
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
        const int vertex = OzmObjResolveIndex(corner.mVertex, int(mModel.mVertices.size()));
        if (vertex >= 0) mSurface.mControlVertices.push_back(vertex);
    }
}

void Grammar::AddKnots(std::string_view rest)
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

void Grammar::EndSurface()
{
    mBlock = eNoBlock;
    // Only rational B-splines make a surface.
    if (!mKeepSurface) return;
    mSurface.mGroup = mGroupName;
    Step(OzmObjStep::eSurface, int(mModel.mSurfaces.size()));
    mModel.mSurfaces.push_back(mSurface);
}
}  // namespace

void OzmObjModel::ReleaseFaces()
{
    mVertices.release();
    mUVs.release();
    mNormals.release();
    mCorners.release();
    mFaceStarts.release();
    mFaceRuns.release();
}

OzmLineOptions OzmObjParser::LineOptions()
{
    OzmLineOptions options;
    options.mContinuation = '\\';
    options.mSkipBlankLines = true;
    return options;
}

bool OzmObjParser::Parse(OzmLineReader& lines, OzmObjModel& model, OzmReadStop& stop)
{
    Grammar grammar(model, stop);
    return grammar.Run(lines);
}

bool OzmObjParser::Parse(std::string_view text, OzmObjModel& model, OzmReadStop& stop)
{
    OzmLineReader lines(LineOptions());
    lines.Open(text.data(), text.size());
    return Parse(lines, model, stop);
}
