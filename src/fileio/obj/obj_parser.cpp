#include "fileio/obj/obj_parser.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ozm_task_pool.h"
#include "fileio/obj/obj_chunk_counts.h"
#include "fileio/obj/obj_grammar.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"

namespace {
// Indexes are ints: a text with more records of one kind is read whole,
// which refuses it at its line.
constexpr size_t kMaxRecords = size_t(INT32_MAX) - 1;
// Below two chunks of this a text is read on one thread.
constexpr size_t kMinChunkBytes = size_t(1) << 20;
// Chunks per CPU: a chunk slower than the others then holds up less.
constexpr size_t kChunksPerThread = 4;

// One chunk, counted and then parsed on the task pool.
class ChunkTask : public OzmTask
{
public:
    void Run() override
    {
        if (mCounting)
        {
            OzmObjCountChunk(mChunk.mText, mFirst, mOptions.mMaxLineLength, mCounts);
            return;
        }
        OzmObjGrammar grammar(*mModel, mChunk);
        // The counts found none of what needs the line reader, unless the
        // options ask for more than the format's.
        if (mOptions.mComment == 0 && (mOptions.mContinuation == 0 || mOptions.mContinuation == '\\'))
        {
            grammar.RunChunk();
            return;
        }
        OzmLineReader lines(mOptions);
        lines.Open(mChunk.mText.data(), mChunk.mText.size());
        grammar.Run(lines);
    }

    OzmObjModel* mModel = nullptr;
    OzmLineOptions mOptions;
    bool mFirst = false;
    bool mCounting = true;
    OzmObjChunkCounts mCounts;
    OzmObjChunk mChunk;
};

// text cut after line ends into pieces of about chunkBytes. A piece never
// starts with a byte order mark, which only the text's start may drop.
std::vector<std::string_view> Cut(std::string_view text, size_t chunkBytes)
{
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at < text.size())
    {
        size_t cut = text.size();
        if (text.size() - at > chunkBytes)
        {
            size_t from = at + chunkBytes - 1;
            for (;;)
            {
                const size_t lf = text.find('\n', from);
                if (lf == std::string_view::npos || lf + 1 == text.size()) break;
                if (text.compare(lf + 1, 3, "\xEF\xBB\xBF") != 0)
                {
                    cut = lf + 1;
                    break;
                }
                from = lf + 1;
            }
        }
        pieces.push_back(text.substr(at, cut - at));
        at = cut;
    }
    return pieces;
}

bool ParseWhole(std::string_view text, const OzmLineOptions& options, OzmObjModel& model, OzmReadStop& stop)
{
    OzmLineReader lines(options);
    lines.Open(text.data(), text.size());
    return OzmObjParser::Parse(lines, model, stop);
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
    OzmObjGrammar grammar(model, stop);
    return grammar.Run(lines);
}

bool OzmObjParser::Parse(std::string_view text, OzmObjModel& model, OzmReadStop& stop)
{
    return Parse(text, LineOptions(), 0, model, stop);
}

size_t OzmObjParser::ChunkBytes(OzmUInt64 textBytes)
{
    const size_t threads = size_t(OzmTaskPool::MachineThreads());
    if (threads < 2 || textBytes < 2 * kMinChunkBytes) return 0;
    return size_t(std::max(OzmUInt64(kMinChunkBytes), textBytes / (threads * kChunksPerThread)));
}

bool OzmObjParser::Parse(std::string_view text, const OzmLineOptions& options, size_t chunkBytes, OzmObjModel& model,
                         OzmReadStop& stop)
{
    if (chunkBytes == 0) chunkBytes = ChunkBytes(text.size());
    if (chunkBytes == 0) return ParseWhole(text, options, model, stop);
    const std::vector<std::string_view> pieces = Cut(text, chunkBytes);
    if (pieces.size() < 2) return ParseWhole(text, options, model, stop);

    // The tasks wait on one another's results only here, on this thread:
    // counts first, then the parse into the room they ask for.
    const size_t count = pieces.size();
    std::unique_ptr<ChunkTask[]> tasks(new ChunkTask[count]);
    for (size_t i = 0; i < count; ++i)
    {
        tasks[i].mModel = &model;
        tasks[i].mOptions = options;
        tasks[i].mFirst = i == 0;
        tasks[i].mChunk.mText = pieces[i];
        OzmTaskPool::Submit(tasks[i]);
    }
    OzmObjChunkCounts total;
    for (size_t i = 0; i < count; ++i)
    {
        OzmTaskPool::Wait(tasks[i]);
        const OzmObjChunkCounts& counts = tasks[i].mCounts;
        total.mWhole = total.mWhole || counts.mWhole;
        total.mVertices += counts.mVertices;
        total.mUVs += counts.mUVs;
        total.mNormals += counts.mNormals;
        total.mFaces += counts.mFaces;
        total.mCorners += counts.mCorners;
        total.mEvents += counts.mEvents;
    }
    if (total.mWhole || total.mVertices >= kMaxRecords || total.mUVs >= kMaxRecords || total.mNormals >= kMaxRecords ||
        total.mCorners >= kMaxRecords || total.mFaces >= kMaxRecords)
        return ParseWhole(text, options, model, stop);

    model.mVertices.resize(total.mVertices);
    model.mUVs.resize(total.mUVs);
    model.mNormals.resize(total.mNormals);
    model.mCorners.resize(total.mCorners);
    model.mFaceStarts.resize(total.mFaces);
    std::vector<OzmObjChunkEvent> events(total.mEvents);
    OzmObjChunkCounts before;
    for (size_t i = 0; i < count; ++i)
    {
        OzmObjChunk& chunk = tasks[i].mChunk;
        const OzmObjChunkCounts& counts = tasks[i].mCounts;
        chunk.mLinesBefore = OzmInt64(before.mLineEnds);
        chunk.mVerticesBefore = before.mVertices;
        chunk.mUVsBefore = before.mUVs;
        chunk.mNormalsBefore = before.mNormals;
        chunk.mCornersBefore = before.mCorners;
        chunk.mCorners = model.mCorners.data() + before.mCorners;
        chunk.mFaceStarts = model.mFaceStarts.data() + before.mFaces;
        chunk.mEvents = events.data() + before.mEvents;
        before.mLineEnds += counts.mLineEnds;
        before.mVertices += counts.mVertices;
        before.mUVs += counts.mUVs;
        before.mNormals += counts.mNormals;
        before.mCorners += counts.mCorners;
        before.mFaces += counts.mFaces;
        before.mEvents += counts.mEvents;
        tasks[i].mCounting = false;
        OzmTaskPool::Submit(tasks[i]);
    }

    // Chunks are taken in in order as they end: their corners and faces
    // close up behind the ones before, and the first fault ends the model
    // there. Every task is waited for, since each writes into the model.
    OzmObjGrammar join(model, stop);
    size_t corners = 0, faces = 0;
    bool failed = false;
    try
    {
        for (size_t i = 0; i < count; ++i)
        {
            OzmTaskPool::Wait(tasks[i]);
            if (failed) continue;
            const OzmObjChunk& chunk = tasks[i].mChunk;
            // Usually no gap: every face line made a face of a corner per
            // blank and one.
            const size_t shift = chunk.mCornersBefore - corners;
            if (shift && chunk.mCornerCount)
                std::memmove(model.mCorners.data() + corners, chunk.mCorners,
                             chunk.mCornerCount * sizeof(OzmObjFaceCorner));
            int* starts = model.mFaceStarts.data() + faces;
            if (shift || starts != chunk.mFaceStarts)
                for (size_t f = 0; f < chunk.mFaceCount; ++f) starts[f] = chunk.mFaceStarts[f] - int(shift);
            join.Join(chunk, int(faces));
            if (!chunk.mAllUVs) model.mAllUVs = false;
            corners += chunk.mCornerCount;
            faces += chunk.mFaceCount;
            if (chunk.mFailed)
            {
                failed = true;
                model.mVertices.shrink(chunk.mVerticesBefore + chunk.mVertices);
                model.mUVs.shrink(chunk.mUVsBefore + chunk.mUVs);
                model.mNormals.shrink(chunk.mNormalsBefore + chunk.mNormals);
            }
        }
    }
    catch (...)
    {
        // The tasks still write into the model and read their chunks.
        for (size_t i = 0; i < count; ++i) OzmTaskPool::Wait(tasks[i]);
        throw;
    }
    model.mCorners.shrink(corners);
    model.mFaceStarts.shrink(faces);
    return !failed;
}
