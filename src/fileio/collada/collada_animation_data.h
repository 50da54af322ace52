#pragma once
// The animation grammar of a Collada document without a manager: where the
// sources and channel targets are, and one sampler with its sources read
// and checked whole (counts, strides, key order) before a curve is made
// from it. collada_animation.cpp turns a sampler into curves.

#include <string_view>

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_parser.h"

// One sampler, read and checked whole.
struct OzmColladaSampler
{
    int mKeys = 0;
    OzmColladaSource mInput, mOutput, mIn, mOut;
    bool mHasIn = false, mHasOut = false;
    OzmColladaNames mNames;  // interpolations
    int mNameStride = 1;

    double Time(int key) const { return mInput.mValues.GetAt(mInput.mOffset + key * mInput.mStride); }
    double Value(int key, int c) const { return mOutput.mValues.GetAt(mOutput.mOffset + key * mOutput.mStride + c); }
    static double At(const OzmColladaSource& s, int index) { return s.mValues.GetAt(s.mOffset + index); }
    std::string_view Name(int key) const
    {
        return mNames.GetCount() ? mNames.GetAt(key * mNameStride) : std::string_view("LINEAR");
    }
};

// The <source> elements a sampler may name (those of the animation,
// geometry and controller libraries, by id; of equal ids the last wins) and
// every channel target with its <animation>, sorted by text. The texts are
// the document's own.
class OzmColladaAnimationIndex
{
public:
    struct Named
    {
        const char* mText;
        OzmXmlElement mElement;
    };

    // Indexes the libraries of root, maxDepth elements deep at most.
    void Build(OzmXmlElement root, int maxDepth);
    OzmXmlElement FindSource(const char* id) const;
    // The channels of target: entries [first, last) of GetChannel.
    void FindChannels(const char* target, int& first, int& last) const;
    Named GetChannel(int index) const { return mChannels.GetAt(index); }
    int GetChannelCount() const { return mChannels.GetCount(); }

private:
    OzmArray<Named> mSources;
    OzmArray<Named> mChannels;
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

// The sampler of the channel of animation that targets target, its inputs
// found through index. The first fault ends the read.
EOzmColladaSamplerRead OzmColladaParseSampler(OzmXmlElement animation, const char* target,
                                              const OzmColladaAnimationIndex& index, OzmColladaSampler& out,
                                              OzmString& why);
