#pragma once
// OzmObjGrammar: the state of one OBJ parse over the model it fills
// (obj_parser.h tells the model). It reads a whole text on one thread, or
// one chunk of it on a worker: a chunk knows the counts of points before
// it, so its corners resolve as the whole parse resolves them, but not the
// group, smoothing group or material it starts in. It writes its points
// and faces in place and keeps the records that change those (and the
// steps) as events, which the grammar of the whole parse then takes in
// order on the calling thread. A chunk takes no memory: what it writes
// was made for it beforehand.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/ozm_types.h"
#include "fileio/obj/obj_parser.h"

class OzmLineReader;
struct OzmReadStop;

// A record of a chunk that the whole parse takes in, and the faces before
// it since the event before.
struct OzmObjChunkEvent
{
    enum EKind : unsigned char
    {
        eGroup,      // "g": mText is its remainder
        eSmoothing,  // "s": mValue is the group
        eMaterial,   // "usemtl": mText is the name
        eLibraries,  // "mtllib": mText is its remainder
        eNotice      // an unknown keyword: mText is its told start
    };
    EKind mKind;
    bool mFaceLines;   // face records came before, since the event before
    bool mAllNormals;  // and every face they made names normals
    int mValue;
    int mFaces;  // faces of the chunk before it
    OzmInt64 mLine;
    std::string_view mText;
};

// One chunk's share: room made by the caller, filled by the chunk.
struct OzmObjChunk
{
    // Given: the text, the number of the line before its first, and the
    // counts of points before it (the model's arrays already hold room
    // for the chunk's points at those places).
    std::string_view mText;
    OzmInt64 mLinesBefore = 0;
    size_t mVerticesBefore = 0;
    size_t mUVsBefore = 0;
    size_t mNormalsBefore = 0;
    // Room for every corner, face and event the chunk may make, its
    // corners at mCornersBefore in the model's.
    size_t mCornersBefore = 0;
    OzmObjFaceCorner* mCorners = nullptr;
    int* mFaceStarts = nullptr;
    OzmObjChunkEvent* mEvents = nullptr;

    // Filled by the parse.
    size_t mVertices = 0, mUVs = 0, mNormals = 0;
    size_t mCornerCount = 0, mFaceCount = 0, mEventCount = 0;
    int mParamVertices = 0;
    OzmInt64 mRecognised = 0;
    // The faces after the last event.
    bool mTailFaceLines = false;
    bool mTailAllNormals = true;
    // Every corner it kept names a texture coordinate.
    bool mAllUVs = true;
    // A fault ends the chunk: its line and text.
    bool mFailed = false;
    OzmInt64 mFailLine = 0;
    const char* mFailWhy = nullptr;
};

class OzmObjGrammar
{
public:
    // A parse of the whole text into model; a fault is told in stop.
    OzmObjGrammar(OzmObjModel& model, OzmReadStop& stop) : mModel(model), mStop(&stop) {}
    // A parse of chunk alone, into the room of model and chunk.
    OzmObjGrammar(OzmObjModel& model, OzmObjChunk& chunk) : mModel(model), mChunk(&chunk)
    {
        mVertexCount = chunk.mVerticesBefore;
        mUVCount = chunk.mUVsBefore;
        mNormalCount = chunk.mNormalsBefore;
    }

    // Reads every line; false after a fault.
    bool Run(OzmLineReader& lines);
    // Reads the lines of a chunk that holds no continued line, lone CR or
    // line over the limit (which only a line reader tells apart); a fault
    // is told in the chunk.
    void RunChunk();

    // Takes in a chunk that a chunk grammar read, its faces being the
    // model's from firstFace on: its groups, runs, materials and steps. A
    // chunk that failed is told in stop.
    void Join(const OzmObjChunk& chunk, int firstFace);

private:
    enum Block
    {
        eNoBlock,
        eCurveBlock,
        eSurfaceBlock
    };

    // One line; false after a fault.
    bool Line(std::string_view line);
    // The counts of the parse, into the chunk or the model.
    void Counts();
    bool Record(std::string_view keyword, std::string_view rest);
    void Fail(const char* why);
    void Step(OzmObjStep::EKind kind, int index, std::string text = std::string());
    void Event(OzmObjChunkEvent::EKind kind, std::string_view text, int value = 0);
    void SetGroup(std::string_view rest);
    int CurrentGroup();
    void AddFace(std::string_view rest);
    // Faces [first, first + count) of one group, smoothing group and
    // material, after face records (faceLines) that made them.
    void AddFaces(int first, int count, bool faceLines, bool allNormals);
    // What ReadCorners found on a face line.
    struct FaceCorners
    {
        int mWritten = 0;  // corners on the line
        int mKept = 0;     // of them naming a vertex, in corners
        bool mAllNormals = true;
        bool mAllUVs = true;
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
    void UseMaterial(std::string_view name);
    void BeginSurface(std::string_view rest);
    void AddKnots(std::string_view rest);
    void EndSurface();

    OzmObjModel& mModel;
    OzmReadStop* mStop = nullptr;
    OzmObjChunk* mChunk = nullptr;
    OzmInt64 mLine = 0;
    bool mFailed = false;
    // The end of the text the lines lie in, when it is known: the numbers
    // of a record may be read a block at a time up to there (a line's rest
    // is followed by blanks up to its line feed).
    const char* mReadable = nullptr;
    // Points read so far, before the chunk's included.
    size_t mVertexCount = 0;
    size_t mUVCount = 0;
    size_t mNormalCount = 0;
    int mParamVertices = 0;
    OzmInt64 mRecognised = 0;
    // A chunk's faces since its last event.
    bool mFaceLines = false;
    bool mAllNormals = true;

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
