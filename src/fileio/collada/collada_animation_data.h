#pragma once
// The animation library of a Collada document as plain data, without a
// manager: every animation with its id, line and unit, every channel with
// its target text and the inputs of its sampler resolved to the sources
// they name. A sampler's numbers are read when its channel is first asked
// for (an animation nothing targets is never read), each source once, and
// a sampler comes checked whole (counts, strides, key order) before a curve
// is made from it. collada_animation.cpp turns a sampler into curves.

#include <string_view>

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "base/system_unit.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_name_runs.h"
#include "fileio/collada/collada_parser.h"

// The numbers of a source as a sampler reads them: item i, component c is
// mValues[mOffset + i * mStride + c]. The library holds the numbers.
struct OzmColladaSourceView
{
    int mCount = 0;
    int mStride = 1;
    int mOffset = 0;
    const double* mValues = nullptr;
};

// One sampler, read and checked whole. Its numbers are the library's, until
// its next sampler read; its names are its own.
struct OzmColladaSampler
{
    int mKeys = 0;
    OzmColladaSourceView mInput, mOutput, mIn, mOut;
    bool mHasIn = false, mHasOut = false;
    OzmColladaNames mNames;  // interpolations
    int mNameStride = 1;

    double Time(int key) const { return mInput.mValues[mInput.mOffset + key * mInput.mStride]; }
    double Value(int key, int c) const { return mOutput.mValues[mOutput.mOffset + key * mOutput.mStride + c]; }
    static double At(const OzmColladaSourceView& s, int index) { return s.mValues[s.mOffset + index]; }
    std::string_view Name(int key) const
    {
        return mNames.GetCount() ? mNames.GetAt(key * mNameStride) : std::string_view("LINEAR");
    }
};

// How a sampler read ends.
enum EOzmColladaSamplerRead
{
    eOzmColladaSamplerRead,
    // The structure is broken; why says how.
    eOzmColladaSamplerBroken,
    // Its INPUT times are not in increasing order.
    eOzmColladaSamplerUnordered
};

// The animations of <library_animations> (nested ones too), their channels
// sorted by target text, and the <source> elements a sampler may name:
// those of the animation, geometry and controller libraries, by id; of
// equal ids the last wins.
class OzmColladaAnimationLibrary
{
public:
    struct Animation : public OzmHookAllocated
    {
        OzmString mId;
        long mLine = 0;  // where it starts in the file
        // Its own <asset><unit>, when it has one.
        bool mHasUnit = false;
        OzmSystemUnit mUnit;
    };

    // A sampler's inputs by semantic: INPUT, OUTPUT, INTERPOLATION,
    // IN_TANGENT, OUT_TANGENT.
    enum
    {
        eInput,
        eOutput,
        eInterpolation,
        eInTangent,
        eOutTangent,
        eSemantics
    };

    struct Channel : public OzmHookAllocated
    {
        OzmString mTarget;  // after its '#'
        int mAnimation = 0;
        // The sampler of the first channel of the animation with this
        // target: the index of the source of each input (-1 when it has
        // none), or why it cannot be read.
        int mSources[eSemantics] = {-1, -1, -1, -1, -1};
        OzmString mFault;
    };

    OzmColladaAnimationLibrary() = default;
    ~OzmColladaAnimationLibrary();
    OzmColladaAnimationLibrary(const OzmColladaAnimationLibrary&) = delete;
    OzmColladaAnimationLibrary& operator=(const OzmColladaAnimationLibrary&) = delete;

    // The libraries of root, maxDepth elements deep at most, in place of
    // what was held. Reads no source: the document must outlive the
    // library's sampler reads.
    void Parse(OzmXmlElement root, int maxDepth);

    // The channels of target: entries [first, last) of GetChannel, in
    // document order.
    void FindChannels(const char* target, int& first, int& last) const;
    const Channel& GetChannel(int index) const { return *mChannels.GetAt(index); }
    int GetChannelCount() const { return mChannels.GetCount(); }
    const Animation& GetAnimation(int index) const { return *mAnimations.GetAt(index); }
    int GetAnimationCount() const { return mAnimations.GetCount(); }
    // The index of the source a sampler naming id reads, or -1.
    int FindSource(const char* id) const;

    // The sampler of channel index into out, its sources read on first
    // use: every value of every key of its OUTPUT and tangents is inside
    // their numbers. The first fault ends the read. Its numbers hold until
    // the next ReadSampler: a source is read once for all the channels
    // naming it, and dropped after the last of them.
    EOzmColladaSamplerRead ReadSampler(int index, OzmColladaSampler& out, OzmString& why);

private:
    struct Source;
    void Clear();
    // The numbers of source index, read once for a sampler input of
    // semantic role; null, with why, when broken.
    const OzmColladaSource* ReadSource(int index, int role, OzmString& why);

    OzmArray<Animation*> mAnimations;  // owned
    OzmArray<Channel*> mChannels;      // owned
    OzmArray<Source*> mSources;        // owned, sorted by id
    OzmColladaNameRuns mChannelRuns;   // by target
    OzmColladaNameRuns mSourceRuns;    // by id
    // Sources the last read was the last user of, each as index *
    // eSemantics + the role it was read for.
    OzmArray<int> mDone;
    // The storage of the numbers last dropped, by role: the next source
    // read for that role, mostly of the same length, fills it again. Up to
    // 8 MB each.
    static constexpr int kSpareNumbers = 1 << 20;
    OzmArray<double> mSpare[eSemantics];
};
