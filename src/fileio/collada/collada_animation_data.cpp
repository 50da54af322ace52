#include "fileio/collada/collada_animation_data.h"

#include <algorithm>
#include <cstring>

namespace {
const char* AfterHash(const char* text)
{
    const char* hash = std::strchr(text, '#');
    return hash ? hash + 1 : text;
}

bool ByText(const OzmColladaAnimationIndex::Named& a, const OzmColladaAnimationIndex::Named& b)
{
    return std::strcmp(a.mText, b.mText) < 0;
}

// Elements of name below parent, parents before children.
void Collect(OzmXmlElement parent, const char* name, OzmArray<OzmXmlElement>& out, int depth, int maxDepth)
{
    if (depth > maxDepth) return;
    for (OzmXmlElement child = parent.FirstChild(); child; child = child.Next())
    {
        if (child.Is(name)) out.Add(child);
        Collect(child, name, out, depth + 1, maxDepth);
    }
}

// The range of entries whose text is text: [first, last).
void EqualRange(const OzmArray<OzmColladaAnimationIndex::Named>& index, const char* text, int& first, int& last)
{
    const OzmColladaAnimationIndex::Named key{text, OzmXmlElement()};
    const auto* begin = index.GetArray();
    const auto* end = begin + index.GetCount();
    const auto range = std::equal_range(begin, end, key, ByText);
    first = int(range.first - begin);
    last = int(range.second - begin);
}
}  // namespace

void OzmColladaAnimationIndex::Build(OzmXmlElement root, int maxDepth)
{
    mSources.Clear();
    mChannels.Clear();
    OzmArray<OzmXmlElement> animations, sources;
    if (const OzmXmlElement library = root.FirstChild("library_animations"))
    {
        Collect(library, "animation", animations, 1, maxDepth);
        Collect(library, "source", sources, 1, maxDepth);
    }
    for (const char* name : {"library_geometries", "library_controllers"})
        if (const OzmXmlElement library = root.FirstChild(name)) Collect(library, "source", sources, 1, maxDepth);
    for (int i = 0; i < sources.GetCount(); ++i)
        if (*OzmColladaAttr(sources.GetAt(i), "id"))
            mSources.Add(Named{OzmColladaAttr(sources.GetAt(i), "id"), sources.GetAt(i)});
    // Stable: of equal ids the later stays last, and the last one wins.
    std::stable_sort(mSources.GetArray(), mSources.GetArray() + mSources.GetCount(), ByText);
    for (int i = 0; i < animations.GetCount(); ++i)
        for (OzmXmlElement channel = animations.GetAt(i).FirstChild("channel"); channel;
             channel = channel.Next("channel"))
            mChannels.Add(Named{AfterHash(OzmColladaAttr(channel, "target")), animations.GetAt(i)});
    std::stable_sort(mChannels.GetArray(), mChannels.GetArray() + mChannels.GetCount(), ByText);
}

OzmXmlElement OzmColladaAnimationIndex::FindSource(const char* id) const
{
    int first = 0, last = 0;
    EqualRange(mSources, id, first, last);
    return last > first ? mSources.GetAt(last - 1).mElement : OzmXmlElement();
}

void OzmColladaAnimationIndex::FindChannels(const char* target, int& first, int& last) const
{
    first = last = 0;
    if (mChannels.GetCount() > 0) EqualRange(mChannels, target, first, last);
}

EOzmColladaSamplerRead OzmColladaParseSampler(OzmXmlElement animation, const char* target,
                                              const OzmColladaAnimationIndex& index, OzmColladaSampler& sampler,
                                              OzmString& why)
{
    auto broken = [&](const char* what, const char* detail) {
        why = what;
        why += detail;
        return eOzmColladaSamplerBroken;
    };
    OzmXmlElement channel = animation.FirstChild("channel");
    while (channel && std::strcmp(AfterHash(OzmColladaAttr(channel, "target")), target) != 0)
        channel = channel.Next("channel");
    const char* samplerId = AfterHash(OzmColladaAttr(channel, "source"));
    OzmXmlElement element = animation.FirstChild();
    while (element && std::strcmp(OzmColladaAttr(element, "id"), samplerId) != 0) element = element.Next();
    if (!element || !element.Is("sampler")) return broken("there is no sampler ", OzmColladaQuoted(samplerId).Buffer());

    OzmXmlElement inputs[5];
    const char* const semantics[5] = {"INPUT", "OUTPUT", "INTERPOLATION", "IN_TANGENT", "OUT_TANGENT"};
    for (OzmXmlElement input = element.FirstChild("input"); input; input = input.Next("input"))
        for (int s = 0; s < 5; ++s)
            if (!inputs[s] && std::strcmp(OzmColladaAttr(input, "semantic"), semantics[s]) == 0)
            {
                const char* sourceId = AfterHash(OzmColladaAttr(input, "source"));
                inputs[s] = index.FindSource(sourceId);
                if (!inputs[s]) return broken("it names the missing source ", OzmColladaQuoted(sourceId).Buffer());
            }
    if (!inputs[0] || !inputs[1]) return broken("its sampler lacks an INPUT or OUTPUT", "");
    OzmString sourceWhy;
    if (!OzmColladaReadSource(inputs[0], sampler.mInput, sourceWhy) ||
        !OzmColladaReadSource(inputs[1], sampler.mOutput, sourceWhy))
        return broken(sourceWhy.Buffer(), "");
    sampler.mKeys = sampler.mInput.mCount;
    if (sampler.mOutput.mCount != sampler.mKeys) return broken("its OUTPUT count differs from its INPUT count", "");
    for (int k = 1; k < sampler.mKeys; ++k)
        if (!(sampler.Time(k) > sampler.Time(k - 1))) return eOzmColladaSamplerUnordered;
    if (inputs[2])
    {
        OzmXmlElement list = inputs[2].FirstChild("Name_array");
        if (!list) list = inputs[2].FirstChild("IDREF_array");
        int stride = 1;
        const OzmXmlElement common = inputs[2].FirstChild("technique_common");
        const OzmXmlElement accessor = common ? common.FirstChild("accessor") : OzmXmlElement();
        if (accessor && OzmColladaAttributeInt(accessor, "stride", stride) && stride < 1)
            return broken("its INTERPOLATION stride is below 1", "");
        sampler.mNameStride = stride;
        if (!sampler.mNames.Read(list ? list.Text() : std::string_view(), OzmInt64(stride) * sampler.mKeys))
            return broken("its INTERPOLATION source holds more names than keys", "");
        if (sampler.mNames.GetCount() != OzmInt64(stride) * sampler.mKeys)
            return broken("its INTERPOLATION source holds fewer names than keys", "");
    }
    const int outStride = sampler.mOutput.mStride;
    for (int s = 3; s < 5; ++s)
    {
        if (!inputs[s]) continue;
        OzmColladaSource& tangent = s == 3 ? sampler.mIn : sampler.mOut;
        if (!OzmColladaReadSource(inputs[s], tangent, sourceWhy)) return broken(sourceWhy.Buffer(), "");
        if (tangent.mCount != sampler.mKeys) return broken(semantics[s], " count differs from its INPUT count");
        // One value a key, one a component, or a (time, value) pair a component.
        if (tangent.mStride != 1 && tangent.mStride != outStride && tangent.mStride != 2 * outStride)
            return broken(semantics[s], " stride does not match the OUTPUT stride");
        (s == 3 ? sampler.mHasIn : sampler.mHasOut) = true;
    }
    return eOzmColladaSamplerRead;
}
