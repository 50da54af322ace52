/*
 * Turns OBJ text into a model's points, corners, groups, materials and surfaces, and an ordered
 * list of steps. Run (a line reader's text) and RunChunk (a chunk's bytes) both send each line to
 * Line, which handles open free-form blocks and faces itself and leaves the rest to Record. Read
 * whole, the current group, smoothing and material apply to each face as it is added. A chunk
 * cannot know what state the text before it left, so it writes points and corners in place and
 * logs state changes as events. Join replays those events, so chunks must be joined in file order.
 */
#include "fileio/obj/obj_grammar.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"

namespace {
// The most bytes of an unsupported keyword that a notice repeats: of one of 25 bytes, the first 19
// are told.
constexpr size_t kToldKeyword = 19;
// Indexes are ints: a file with more records of one kind is refused.
constexpr size_t kMaxRecords = size_t(INT32_MAX) - 1;

// Lowers ASCII letters only and leaves other bytes as they are, so group keys do not depend on the
// locale and UTF-8 text stays whole.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return result;
}
}  // namespace

// Ends the parse through mFailed, which the loops of Run and RunChunk test before each line, so a
// caller such as AddFace need not pass the failure up. A chunk keeps the reason and line for Join
// to report, since an earlier chunk may have failed first.
void OzmObjGrammar::Fail(const char* why)
{
    mFailed = true;
    if (mChunk)
    {
        mChunk->mFailed = true;
        mChunk->mFailLine = mLine;
        mChunk->mFailWhy = why;
    }
    else
        mStop->AtLine(mLine, why);
}

// Steps keep the order of the text, and each takes mLine as its line, so mLine must be set before
// anything that may add one.
void OzmObjGrammar::Step(OzmObjStep::EKind kind, int index, std::string text)
{
    mModel.mSteps.push_back(OzmObjStep{kind, index, mLine, std::move(text)});
}

// Closes the span of faces since the event before. The event holds the chunk's running face total,
// not the span's size: totals of 3 and then 5 mean that two faces lie between them. No bound is
// tested here, so mEvents must have room beforehand for every event of the chunk.
void OzmObjGrammar::Event(OzmObjChunkEvent::EKind kind, std::string_view text, int value)
{
    mChunk->mEvents[mChunk->mEventCount++] =
        OzmObjChunkEvent{kind, mFaceLines, mAllNormals, value, int(mChunk->mFaceCount), mLine, text};
    // The next span starts with no face line seen and no normal missing.
    mFaceLines = false;
    mAllNormals = true;
}

// Returns false only when Record has failed. Inside a free-form block the usual records are not
// read: a curve block skips everything up to its "end", and a surface block takes only "parm" and
// "end".
[[gnu::always_inline]] inline bool OzmObjGrammar::Line(std::string_view line)
{
    std::string_view keyword, rest;
    OzmObjSplitRecord(line, keyword, rest);
    if (keyword.empty()) return true;
    if (mBlock == eCurveBlock)
    {
        if (keyword == "end") mBlock = eNoBlock;
        return true;
    }
    if (mBlock == eSurfaceBlock)
    {
        if (keyword == "parm")
            AddKnots(rest);
        else if (keyword == "end")
            EndSurface();
        return true;
    }
    // Face lines, the most of a mesh, as Record reads them without its
    // chain of keywords.
    if (keyword.size() == 1 && keyword[0] == 'f' && mVertexCount < kMaxRecords && mUVCount < kMaxRecords &&
        mNormalCount < kMaxRecords)
    {
        // With any point count at the limit the line goes on to Record instead, which refuses it.
        AddFace(rest);
        ++mRecognised;
        return true;
    }
    return Record(keyword, rest);
}

// Hands the totals over once the lines are read. Run calls it before looking for faults, so a
// failed parse has its counts too.
void OzmObjGrammar::Counts()
{
    if (mChunk)
    {
        // A chunk's counts run on from the points before it, so that face indexes resolve as in
        // the whole text; its own share is the difference. With 1000 vertices before and a count
        // of 1250, the chunk holds 250.
        mChunk->mVertices = mVertexCount - mChunk->mVerticesBefore;
        mChunk->mUVs = mUVCount - mChunk->mUVsBefore;
        mChunk->mNormals = mNormalCount - mChunk->mNormalsBefore;
        mChunk->mParamVertices = mParamVertices;
        mChunk->mRecognised = mRecognised;
        // Faces after the last event have no event to carry these flags, so Join reads them from
        // the chunk.
        mChunk->mTailFaceLines = mFaceLines;
        mChunk->mTailAllNormals = mAllNormals;
    }
    else
    {
        mModel.mParamVertices += mParamVertices;
        mModel.mRecognised += mRecognised;
    }
}

bool OzmObjGrammar::Run(OzmLineReader& lines)
{
    std::string_view line;
    while (!mFailed && lines.Next(line))
    {
        mLine = lines.LineNumber();
        if (mChunk) mLine += mChunk->mLinesBefore;
        if (!Line(line)) break;
    }
    Counts();
    if (mFailed) return false;
    if (!lines.Ok())
    {
        mLine = lines.LineNumber() + (mChunk ? mChunk->mLinesBefore : 0);
        Fail(OzmLineReader::FaultText(lines.GetFault()));
        return false;
    }
    // A block the file's end cuts ends there.
    if (mBlock == eSurfaceBlock) EndSurface();
    mBlock = eNoBlock;
    return true;
}

void OzmObjGrammar::RunChunk()
{
    // The line reader's work without its checks: a line is what lies
    // between line feeds, less a CR before its feed. Blank lines give no
    // keyword, as the reader's skipping of them would.
    const char* p = mChunk->mText.data();
    const char* const end = p + mChunk->mText.size();
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    // Lets ReadCorners load past the end of a line, as long as it stays within the chunk's text.
    mReadable = end;
    // Raised before each line is read: with 300 lines before, the first is 301. Blank lines count
    // too, which keeps later numbers right.
    mLine = mChunk->mLinesBefore;
    while (!mFailed && p < end)
    {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = lf ? lf : end;
        ++mLine;
        std::string_view line(p, size_t(lineEnd - p));
        p = lf ? lf + 1 : end;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!Line(line)) break;
    }
    // No block needs closing here, as Record refuses the keywords that would open one in a chunk.
    Counts();
}

// Handles one record outside any block; keyword must not be empty. Each false return follows a
// Fail. Comments and unsupported keywords return early and are not counted as recognised, while
// records that are known but ignored are.
bool OzmObjGrammar::Record(std::string_view keyword, std::string_view rest)
{
    double values[4];
    if (keyword[0] == '#') return true;
    if (mVertexCount >= kMaxRecords || mUVCount >= kMaxRecords || mNormalCount >= kMaxRecords)
    {
        Fail("too many records");
        return false;
    }
    if (keyword == "v")
    {
        const int count = OzmObjReadReals(rest, values, 4, mReadable);
        if (count < 3)
        {
            Fail("a vertex needs three coordinates");
            return false;
        }
        // The fourth coordinate is 1 unless given: "v 1 2 3" makes (1, 2, 3, 1).
        const OzmVector4 vertex(values[0], values[1], values[2], count == 4 ? values[3] : 1.0);
        // A chunk writes at the point's index in the whole model, so the array must already reach
        // that far; otherwise it grows by one.
        if (mChunk)
            mModel.mVertices[mVertexCount] = vertex;
        else
            mModel.mVertices.push_back(vertex);
        ++mVertexCount;
    }
    else if (keyword == "vt")
    {
        const int count = OzmObjReadReals(rest, values, 3, mReadable);
        if (count < 1)
        {
            Fail("a texture coordinate needs a number");
            return false;
        }
        // A lone number gets 0 as its second coordinate, and a third number is read but dropped.
        const OzmVector2 uv(values[0], count >= 2 ? values[1] : 0.0);
        if (mChunk)
            mModel.mUVs[mUVCount] = uv;
        else
            mModel.mUVs.push_back(uv);
        ++mUVCount;
    }
    else if (keyword == "vn")
    {
        if (OzmObjReadReals(rest, values, 3, mReadable) < 3)
        {
            Fail("a normal needs three coordinates");
            return false;
        }
        const OzmVector4 normal(values[0], values[1], values[2], 0.0);
        if (mChunk)
            mModel.mNormals[mNormalCount] = normal;
        else
            mModel.mNormals.push_back(normal);
        ++mNormalCount;
    }
    else if (keyword == "vp")
    {
        if (OzmObjReadReals(rest, values, 3, mReadable) < 1)
        {
            Fail("a parameter vertex needs a number");
            return false;
        }
        // Parameter vertices are only counted; their values are not kept.
        ++mParamVertices;
    }
    else if (keyword == "f")
        AddFace(rest);
    else if (keyword == "g")
    {
        if (mChunk)
            Event(OzmObjChunkEvent::eGroup, rest);
        else
            SetGroup(rest);
    }
    else if (keyword == "s")
    {
        OzmDecimal number;
        int smoothing = 0;
        bool given = true;
        if (OzmNumberReadDecimal(rest.data(), rest.data() + rest.size(), number))
            smoothing = int(OzmNumberClamp(number, INT32_MIN, INT32_MAX));
        else
            given = OzmObjFirstWord(rest) == "off";
        if (!given)
        {}
        else if (mChunk)
            Event(OzmObjChunkEvent::eSmoothing, std::string_view(), smoothing);
        else
            mSmoothing = smoothing;
    }
    else if (keyword == "usemtl")
    {
        // Only the first word names the material, and a "usemtl" without a name keeps the current
        // one.
        const std::string_view name = OzmObjFirstWord(rest);
        if (name.empty())
        {}
        else if (mChunk)
            Event(OzmObjChunkEvent::eMaterial, name);
        else
            UseMaterial(name);
    }
    else if (keyword == "mtllib")
    {
        if (mChunk)
            Event(OzmObjChunkEvent::eLibraries, rest);
        else
            Step(OzmObjStep::eLibraries, 0, std::string(rest));
    }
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
            // Takes "rat" off the front so that the next split yields the type: "rat bspline"
            // leaves " bspline". An unknown type keeps the one set before.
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
        // The first number is the degree in U, the second in V. A missing or unreadable one leaves
        // its old value, so "deg 3" changes only U.
        if (tokens.Next(token) && OzmNumberReadDecimal(token.data(), token.data() + token.size(), number))
            mDegreeU = int(OzmNumberClamp(number, 0, INT32_MAX));
        if (tokens.Next(token) && OzmNumberReadDecimal(token.data(), token.data() + token.size(), number))
            mDegreeV = int(OzmNumberClamp(number, 0, INT32_MAX));
    }
    else if (mChunk && (keyword == "curv" || keyword == "curv2" || keyword == "surf"))
    {
        // A chunk never meets one: a text with free-form blocks is read
        // whole.
        Fail("a free-form block in a chunk");
        return false;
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
        if (mChunk)
        {
            // Only the keyword is kept; Join builds the same notice text from it, so the two
            // wordings must stay alike.
            Event(OzmObjChunkEvent::eNotice, told);
            return true;
        }
        text.append(told.data(), told.size());
        text += '\n';
        Step(OzmObjStep::eNotice, 0, std::move(text));
        return true;
    }
    ++mRecognised;
    return true;
}

// Only names the group: "g left arm" becomes "left_arm", and an empty name "default".
void OzmObjGrammar::SetGroup(std::string_view rest)
{
    if (rest.empty())
        mGroupName = "default";
    else
    {
        mGroupName.assign(rest.data(), rest.size());
        for (char& c : mGroupName)
            if (c == ' ' || c == '\t') c = '_';
    }
    // Drops the cached index, so CurrentGroup looks the name up at the next face line. A name that
    // no face line follows makes no group.
    mCurrentGroup = -1;
}

// The current group's index, made on first need. Names are matched without regard to ASCII case:
// "Arm" and then "arm" share one group, which keeps the first spelling.
int OzmObjGrammar::CurrentGroup()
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

// Reads a face line into corners that count only once the face is accepted. When it is, a chunk
// advances its own totals and leaves group, smoothing and material to Join; the whole parse
// commits the corners and files the face under a run.
void OzmObjGrammar::AddFace(std::string_view rest)
{
    // A face line makes its group even when it makes no face.
    const int groupIndex = mChunk ? -1 : CurrentGroup();
    // Set before the face is read, so that Join makes the group even for a rejected face.
    mFaceLines = true;
    const char* at = rest.data();
    const char* end = at + rest.size();
    // A corner takes two bytes at least with its blank: room for every
    // corner, written in place and not taken in when the face is rejected.
    // A chunk has room for a corner per token of its face lines.
    OzmObjGrowing<OzmObjFaceCorner>& allCorners = mModel.mCorners;
    const size_t first = mChunk ? mChunk->mCornerCount : allCorners.size();
    // "1 2 3" is 5 bytes, and 5 / 2 + 1 gives room for its 3 corners.
    OzmObjFaceCorner* corners = mChunk ? mChunk->mCorners + first : allCorners.room(rest.size() / 2 + 1);
    // Faces mostly keep the layout of the face before: it is looked for
    // again only when the first corner does not follow it.
    FaceCorners face;
    EFaceRead read = Corners(mForm, at, end, corners, face, true);
    if (read == eOtherForm)
    {
        // Nothing was written on the first try, so the line is read again from its start. The form
        // found stays in mForm for the faces that follow.
        mForm = OzmObjFormOf(at, end);
        read = Corners(mForm, at, end, corners, face, false);
    }
    // Fewer than three corners written make no face; corners naming no
    // vertex are left out and the face keeps the rest, even one or two.
    if (read != eFaceRead || face.mWritten < 3 || face.mKept == 0) return;
    if (mChunk)
    {
        // Starts count corners over the whole model: corner 12 of a chunk with 500 corners before
        // it is stored as 512.
        mChunk->mFaceStarts[mChunk->mFaceCount++] = int(mChunk->mCornersBefore + first);
        mChunk->mCornerCount += size_t(face.mKept);
        if (!face.mAllNormals) mAllNormals = false;
        if (!face.mAllUVs) mChunk->mAllUVs = false;
        return;
    }
    // Starts are stored as ints. The test precedes the commit, so a refused face leaves no corners
    // behind.
    if (first + size_t(face.mKept) > kMaxRecords)
    {
        Fail("too many face corners");
        return;
    }
    allCorners.commit(size_t(face.mKept));
    OzmObjGrowing<OzmObjFaceRun>& runs = mModel.mFaceRuns;
    // A run lasts until the next one's first face, so one is added only when group, smoothing or
    // material changes. It takes its first face from the size of mFaceStarts, hence before this
    // face's start is pushed.
    if (runs.size() == 0 || runs[runs.size() - 1].mGroup != groupIndex ||
        runs[runs.size() - 1].mSmoothing != mSmoothing || runs[runs.size() - 1].mMaterial != mMaterial)
        runs.push_back(OzmObjFaceRun{int(mModel.mFaceStarts.size()), groupIndex, mSmoothing, mMaterial});
    mModel.mFaceStarts.push_back(int(first));
    OzmObjGroup& group = mModel.mGroups[size_t(groupIndex)];
    ++group.mFaces;
    if (!face.mAllNormals) group.mAllNormals = false;
    if (!face.mAllUVs) mModel.mAllUVs = false;
}

// Picks the reader compiled for the form, so that the form is tested once a face and not at each
// corner.
OzmObjGrammar::EFaceRead OzmObjGrammar::Corners(OzmObjForm form, const char* at, const char* end,
                                                OzmObjFaceCorner* corners, FaceCorners& face, bool firstDecides) const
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

// Reads corners until the line or a comment ends it; one bad token rejects the whole face. With
// firstDecides set, a first corner of another form returns eOtherForm before anything is written.
// Indexes resolve against the points read so far.
template <OzmObjForm Form>
OzmObjGrammar::EFaceRead OzmObjGrammar::ReadCorners(const char* at, const char* end, OzmObjFaceCorner* corners,
                                                    FaceCorners& face, bool firstDecides) const
{
    // Record and Line stop at kMaxRecords, so the counts fit an int.
    const int vertices = int(mVertexCount), uvs = int(mUVCount), normals = int(mNormalCount);
    const char* const readable = mReadable ? mReadable : end;
    for (;;)
    {
        while (at < end && OzmObjIsBlank(*at)) ++at;
        if (at >= end || *at == '#') return eFaceRead;
        OzmObjCorner corner;
        // The wide reader is tried only with 32 readable bytes ahead. Each reader starts where the
        // one before gave up, so one that fails must leave at unmoved.
        if (!(readable - at >= 32 && OzmObjReadCornerWide<Form>(at, end, corner)) &&
            !OzmObjReadCornerOf<Form>(at, end, corner))
        {
            if (firstDecides && face.mWritten == 0) return eOtherForm;
            // Past the blanks and not a comment: the general scan finds a
            // corner or a bad token.
            if (OzmObjScanCorner(at, end, corner) == OzmObjScan::eBad) return eBadToken;
        }
        // Counted before the vertex is checked: with 10 vertices, "1 99 2 3" writes 4 corners and
        // keeps 3, packed without a gap.
        ++face.mWritten;
        const int vertex = OzmObjResolveIndex(corner.mVertex, vertices);
        // A corner naming no vertex read so far is left out.
        if (vertex < 0) continue;
        const int normal = OzmObjResolveIndex(corner.mNormal, normals);
        if (normal < 0) face.mAllNormals = false;
        const int uv = OzmObjResolveIndex(corner.mUV, uvs);
        if (uv < 0) face.mAllUVs = false;
        corners[face.mKept++] = OzmObjFaceCorner{vertex, uv, normal};
    }
}

// A name's first use adds the material and its step; later uses only switch the index, so each
// name has one step. Names compare case-sensitively, unlike groups.
void OzmObjGrammar::UseMaterial(std::string_view name)
{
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

// Starts a surface from the current material and degrees. Its control vertices follow four
// numbers, the parameter ranges; with fewer than four tokens, or one of the four not a number, the
// surface has none.
void OzmObjGrammar::BeginSurface(std::string_view rest)
{
    mSurface.mControlVertices.clear();
    mSurface.mKnotsU.clear();
    mSurface.mKnotsV.clear();
    mSurface.mMaterial = mMaterial;
    mSurface.mDegreeU = mDegreeU;
    mSurface.mDegreeV = mDegreeV;
    // Decided here and acted on in EndSurface: surfaces of other types are read to their "end" and
    // then dropped.
    mKeepSurface = mSurfaceType == OzmObjSurfaceType::eBSpline && mRational;
    // Set before the early returns below, so that the block's lines are not taken for ordinary
    // records.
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
        // Only the vertex index of each corner is used. A token that is no corner ends the list,
        // while a vertex that does not resolve is skipped.
        if (!OzmObjParseCorner(token, corner)) break;
        const int vertex = OzmObjResolveIndex(corner.mVertex, int(mVertexCount));
        if (vertex >= 0) mSurface.mControlVertices.push_back(vertex);
    }
}

// Appends, so several "parm" lines for one direction add up. The first letter alone tells the
// direction, and tokens that are not numbers are skipped.
void OzmObjGrammar::AddKnots(std::string_view rest)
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

void OzmObjGrammar::EndSurface()
{
    mBlock = eNoBlock;
    // Only rational B-splines make a surface.
    if (!mKeepSurface) return;
    mSurface.mGroup = mGroupName;
    // The index is taken before the push, so it names the surface stored next. That is a copy, as
    // mSurface is filled again by the next block.
    Step(OzmObjStep::eSurface, int(mModel.mSurfaces.size()));
    mModel.mSurfaces.push_back(mSurface);
}

// Files count faces of a chunk, from model-wide index first, under the current state. Face lines
// that made no face still make their group. A run goes on across chunks when nothing changed
// between them.
void OzmObjGrammar::AddFaces(int first, int count, bool faceLines, bool allNormals)
{
    if (!faceLines) return;
    const int groupIndex = CurrentGroup();
    if (count == 0) return;
    OzmObjGrowing<OzmObjFaceRun>& runs = mModel.mFaceRuns;
    if (runs.size() == 0 || runs[runs.size() - 1].mGroup != groupIndex ||
        runs[runs.size() - 1].mSmoothing != mSmoothing || runs[runs.size() - 1].mMaterial != mMaterial)
        runs.push_back(OzmObjFaceRun{first, groupIndex, mSmoothing, mMaterial});
    OzmObjGroup& group = mModel.mGroups[size_t(groupIndex)];
    group.mFaces += count;
    if (!allNormals) group.mAllNormals = false;
}

// Replays a chunk's events on a grammar that has no chunk of its own, so that Fail reaches mStop.
// Spans come from the running totals: with firstFace 100, event totals 3 and 5 and 9 faces in all,
// they start at 100, 103 and 105 and hold 3, 2 and 4 faces.
void OzmObjGrammar::Join(const OzmObjChunk& chunk, int firstFace)
{
    int done = 0;
    for (size_t e = 0; e < chunk.mEventCount; ++e)
    {
        const OzmObjChunkEvent& event = chunk.mEvents[e];
        // Added before the event takes effect, since these faces stood before it in the text.
        AddFaces(firstFace + done, event.mFaces - done, event.mFaceLines, event.mAllNormals);
        done = event.mFaces;
        // Steps made by the event take this line.
        mLine = event.mLine;
        switch (event.mKind)
        {
        case OzmObjChunkEvent::eGroup:
            SetGroup(event.mText);
            break;
        case OzmObjChunkEvent::eSmoothing:
            mSmoothing = event.mValue;
            break;
        case OzmObjChunkEvent::eMaterial:
            UseMaterial(event.mText);
            break;
        case OzmObjChunkEvent::eLibraries:
            Step(OzmObjStep::eLibraries, 0, std::string(event.mText));
            break;
        case OzmObjChunkEvent::eNotice:
        {
            std::string text("Object not supported : ");
            text.append(event.mText.data(), event.mText.size());
            text += '\n';
            Step(OzmObjStep::eNotice, 0, std::move(text));
            break;
        }
        }
    }
    AddFaces(firstFace + done, int(chunk.mFaceCount) - done, chunk.mTailFaceLines, chunk.mTailAllNormals);
    mModel.mParamVertices += chunk.mParamVertices;
    mModel.mRecognised += chunk.mRecognised;
    // Comes last, so that everything the chunk read before failing is joined first. The line
    // already counts from the start of the whole text.
    if (chunk.mFailed)
    {
        mLine = chunk.mFailLine;
        Fail(chunk.mFailWhy);
    }
}
