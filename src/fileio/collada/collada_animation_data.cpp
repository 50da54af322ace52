#include "fileio/collada/collada_animation_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fileio/collada/collada_visual_scene_data.h"

struct OzmColladaAnimationLibrary::Source : public OzmHookAllocated
{
    OzmString mId;
    OzmXmlElement mElement;
    enum EState
    {
        eUnread,
        eRead,
        eBroken
    };
    EState mState = eUnread;
    OzmString mWhy;  // when broken
    OzmColladaSource mData;
    // Channel reads still to come that read it: at 0 its numbers go.
    int mUsers = 0;
};

namespace {
using Library = OzmColladaAnimationLibrary;
using Channel = Library::Channel;

// The text the source read gives an item that starts past its numbers.
const char* const kPastTheNumbers = "an accessor reaching past the numbers of its array";
const char* const kSemantics[] = {"INPUT", "OUTPUT", "INTERPOLATION", "IN_TANGENT", "OUT_TANGENT"};

using Names = OzmColladaXmlNames;
const OzmXmlName kAnimation("animation");
const OzmXmlName kChannel("channel");
const OzmXmlName kSampler("sampler");
const OzmXmlName kTarget("target");
const OzmXmlName kNameArray("Name_array");
const OzmXmlName kIdrefArray("IDREF_array");

const char* AfterHash(const char* text)
{
    const char* hash = std::strchr(text, '#');
    return hash ? hash + 1 : text;
}

// The <animation> (when animations is given) and <source> elements below
// parent, parents before children: one walk for both.
void Collect(OzmXmlElement parent, OzmArray<OzmXmlElement>* animations, OzmArray<OzmXmlElement>& sources, int depth,
             int maxDepth)
{
    if (depth > maxDepth) return;
    for (OzmXmlElement child = parent.FirstChild(); child; child = child.Next())
    {
        if (child.Is(Names::kSource))
            sources.Add(child);
        else if (animations && child.Is(kAnimation))
            animations->Add(child);
        Collect(child, animations, sources, depth + 1, maxDepth);
    }
}

bool ByTarget(const Channel* a, const Channel* b)
{
    return std::strcmp(a->mTarget.Buffer(), b->mTarget.Buffer()) < 0;
}

template <class T>
bool ById(const T* a, const T* b)
{
    return std::strcmp(a->mId.Buffer(), b->mId.Buffer()) < 0;
}

// The first of the entries (sorted by key) whose key is text, or -1.
template <class T, class Key>
int FindFirst(const T* const* begin, int count, const char* text, Key key)
{
    const T* const* end = begin + count;
    const T* const* at = std::lower_bound(
        begin, end, text, [&key](const T* entry, const char* value) { return std::strcmp(key(entry), value) < 0; });
    return at != end && std::strcmp(key(*at), text) == 0 ? int(at - begin) : -1;
}

// A child of an animation by id, in document order among equal ids.
struct Child
{
    OzmString mId;
    OzmXmlElement mElement;
};

// The inputs of the sampler samplerId names among the children of its
// animation, or why it cannot be read.
void ResolveSampler(const OzmColladaAnimationLibrary& library, Channel& channel, const OzmString& samplerId,
                    const std::vector<const Child*>& byId)
{
    const int found = FindFirst(byId.data(), int(byId.size()), samplerId.Buffer(),
                                [](const Child* child) { return child->mId.Buffer(); });
    if (found < 0 || !byId[size_t(found)]->mElement.Is(kSampler))
    {
        channel.mFault = "there is no sampler ";
        channel.mFault += OzmColladaQuoted(samplerId.Buffer());
        return;
    }
    // The first input of each semantic.
    bool named[Library::eSemantics] = {};
    for (OzmXmlElement input = byId[size_t(found)]->mElement.FirstChild(Names::kInput); input;
         input = input.Next(Names::kInput))
        for (int s = 0; s < Library::eSemantics; ++s)
        {
            if (named[s] || std::strcmp(OzmColladaAttr(input, Names::kSemantic), kSemantics[s]) != 0) continue;
            named[s] = true;
            const OzmString sourceId(AfterHash(OzmColladaAttr(input, Names::kSource)));
            channel.mSources[s] = library.FindSource(sourceId.Buffer());
            if (channel.mSources[s] >= 0) continue;
            channel.mFault = "it names the missing source ";
            channel.mFault += OzmColladaQuoted(sourceId.Buffer());
            return;
        }
    if (!named[Library::eInput] || !named[Library::eOutput]) channel.mFault = "its sampler lacks an INPUT or OUTPUT";
}

// Whether the last item's every component is inside the numbers: a
// curve reads each value of a key.
bool HoldsWholeItems(const OzmColladaSource& source)
{
    return source.mCount == 0 ||
           OzmInt64(source.mOffset) + OzmInt64(source.mCount) * source.mStride <= source.mValues.GetCount();
}

OzmColladaSourceView View(const OzmColladaSource& source)
{
    return OzmColladaSourceView{source.mCount, source.mStride, source.mOffset, source.mValues.GetArray()};
}
}  // namespace

OzmColladaAnimationLibrary::~OzmColladaAnimationLibrary()
{
    Clear();
}

void OzmColladaAnimationLibrary::Clear()
{
    for (int i = 0; i < mAnimations.GetCount(); ++i) delete mAnimations.GetAt(i);
    for (int i = 0; i < mChannels.GetCount(); ++i) delete mChannels.GetAt(i);
    for (int i = 0; i < mSources.GetCount(); ++i) delete mSources.GetAt(i);
    mAnimations.Clear();
    mChannels.Clear();
    mSources.Clear();
    mDone.Clear();
    for (OzmArray<double>& spare : mSpare) spare.Clear();
    mChannelRuns.Clear();
    mSourceRuns.Clear();
}

int OzmColladaAnimationLibrary::FindSource(const char* id) const
{
    int first = 0, last = 0;
    mSourceRuns.Find(id, first, last);
    // Of equal ids the last wins.
    return first < last ? last - 1 : -1;
}

void OzmColladaAnimationLibrary::FindChannels(const char* target, int& first, int& last) const
{
    mChannelRuns.Find(target, first, last);
}

void OzmColladaAnimationLibrary::Parse(OzmXmlElement root, int maxDepth)
{
    Clear();
    OzmArray<OzmXmlElement> animations, sources;
    if (const OzmXmlElement library = root.FirstChild("library_animations"))
        Collect(library, &animations, sources, 1, maxDepth);
    for (const char* name : {"library_geometries", "library_controllers"})
        if (const OzmXmlElement library = root.FirstChild(name)) Collect(library, nullptr, sources, 1, maxDepth);
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const char* id = OzmColladaAttr(sources.GetAt(i), Names::kId);
        if (!*id) continue;
        Source* source = new Source;
        source->mId = id;
        source->mElement = sources.GetAt(i);
        mSources.Add(source);
    }
    // Stable: of equal ids the later stays last, and the last one wins.
    std::stable_sort(mSources.GetArray(), mSources.GetArray() + mSources.GetCount(), ById<Source>);
    std::vector<const char*> names;
    for (int i = 0; i < mSources.GetCount(); ++i) names.push_back(mSources.GetAt(i)->mId.Buffer());
    mSourceRuns.Build(names);

    std::vector<Child> children;
    std::vector<const Child*> byId;
    // The channels of one animation with the ids of their samplers.
    struct Named
    {
        Channel* mChannel;
        OzmString mSampler;
    };
    std::vector<Named> named;
    for (int a = 0; a < animations.GetCount(); ++a)
    {
        const OzmXmlElement element = animations.GetAt(a);
        Animation* animation = new Animation;
        animation->mId = OzmColladaAttr(element, Names::kId);
        animation->mLine = element.Line();
        const OzmXmlElement asset = element.FirstChild("asset");
        if (const OzmXmlElement unit = asset ? asset.FirstChild("unit") : OzmXmlElement())
        {
            animation->mHasUnit = true;
            animation->mUnit = OzmColladaUnit(unit);
        }
        mAnimations.Add(animation);

        // A channel names its sampler by the id of a child of the animation:
        // the first child of that id, which must be a <sampler>.
        children.clear();
        for (OzmXmlElement child = element.FirstChild(); child; child = child.Next())
            children.push_back(Child{OzmString(OzmColladaAttr(child, Names::kId)), child});
        byId.clear();
        for (const Child& child : children) byId.push_back(&child);
        std::stable_sort(byId.begin(), byId.end(), ById<Child>);

        named.clear();
        for (OzmXmlElement channel = element.FirstChild(kChannel); channel; channel = channel.Next(kChannel))
        {
            Channel* entry = new Channel;
            entry->mTarget = AfterHash(OzmColladaAttr(channel, kTarget));
            entry->mAnimation = a;
            mChannels.Add(entry);
            named.push_back(Named{entry, OzmString(AfterHash(OzmColladaAttr(channel, Names::kSource)))});
        }
        // Of channels with equal targets the first names the sampler.
        std::stable_sort(named.begin(), named.end(),
                         [](const Named& x, const Named& y) { return ByTarget(x.mChannel, y.mChannel); });
        for (size_t first = 0; first < named.size();)
        {
            Channel& channel = *named[first].mChannel;
            size_t next = first + 1;
            while (next < named.size() && named[next].mChannel->mTarget == channel.mTarget) ++next;
            ResolveSampler(*this, channel, named[first].mSampler, byId);
            for (size_t same = first + 1; same < next; ++same)
            {
                std::copy(channel.mSources, channel.mSources + eSemantics, named[same].mChannel->mSources);
                named[same].mChannel->mFault = channel.mFault;
            }
            first = next;
        }
    }
    for (int c = 0; c < mChannels.GetCount(); ++c)
        if (const Channel& channel = *mChannels.GetAt(c); channel.mFault.IsEmpty())
            for (int source : channel.mSources)
                if (source >= 0) ++mSources.GetAt(source)->mUsers;
    // Stable: the channels of a target stay in document order.
    std::stable_sort(mChannels.GetArray(), mChannels.GetArray() + mChannels.GetCount(), ByTarget);
    names.clear();
    for (int i = 0; i < mChannels.GetCount(); ++i) names.push_back(mChannels.GetAt(i)->mTarget.Buffer());
    mChannelRuns.Build(names);
}

const OzmColladaSource* OzmColladaAnimationLibrary::ReadSource(int index, int role, OzmString& why)
{
    Source& source = *mSources.GetAt(index);
    if (source.mState == Source::eUnread)
    {
        if (source.mData.mValues.GetCapacity() == 0) source.mData.mValues.Swap(mSpare[role]);
        source.mState =
            OzmColladaReadSource(source.mElement, source.mData, source.mWhy) ? Source::eRead : Source::eBroken;
    }
    if (source.mState == Source::eRead) return &source.mData;
    why = source.mWhy;
    return nullptr;
}

EOzmColladaSamplerRead OzmColladaAnimationLibrary::ReadSampler(int index, OzmColladaSampler& sampler, OzmString& why)
{
    auto broken = [&](const char* what, const char* detail) {
        why = what;
        why += detail;
        return eOzmColladaSamplerBroken;
    };
    // The numbers no read to come needs go now, not before: the previous
    // sampler may have used them until this call.
    for (int i = 0; i < mDone.GetCount(); ++i)
    {
        const int done = mDone.GetAt(i);
        Source& source = *mSources.GetAt(done / eSemantics);
        if (source.mUsers > 0 || source.mState != Source::eRead) continue;
        // The larger storage stays for the next read in that role, unless
        // it is too large to hold on to for the rest of the import.
        OzmArray<double>& spare = mSpare[done % eSemantics];
        const int capacity = source.mData.mValues.GetCapacity();
        if (capacity > spare.GetCapacity() && capacity <= kSpareNumbers) source.mData.mValues.Swap(spare);
        source.mData.mValues.Clear();
        source.mState = Source::eUnread;
    }
    mDone.Clear();
    const Channel& channel = GetChannel(index);
    if (!channel.mFault.IsEmpty()) return broken(channel.mFault.Buffer(), "");
    // A channel read again (its target used twice) reads its sources anew.
    for (int role = 0; role < eSemantics; ++role)
        if (const int source = channel.mSources[role]; source >= 0 && --mSources.GetAt(source)->mUsers <= 0)
            mDone.Add(source * eSemantics + role);
    sampler.mHasIn = sampler.mHasOut = false;
    sampler.mNames.Clear();
    sampler.mNameStride = 1;

    OzmString sourceWhy;
    const OzmColladaSource* input = ReadSource(channel.mSources[eInput], eInput, sourceWhy);
    const OzmColladaSource* output = input ? ReadSource(channel.mSources[eOutput], eOutput, sourceWhy) : nullptr;
    if (!output) return broken(sourceWhy.Buffer(), "");
    if (!HoldsWholeItems(*output)) return broken(kPastTheNumbers, "");
    sampler.mInput = View(*input);
    sampler.mOutput = View(*output);
    sampler.mKeys = input->mCount;
    if (output->mCount != sampler.mKeys) return broken("its OUTPUT count differs from its INPUT count", "");
    for (int k = 1; k < sampler.mKeys; ++k)
        if (!(sampler.Time(k) > sampler.Time(k - 1))) return eOzmColladaSamplerUnordered;
    if (channel.mSources[eInterpolation] >= 0)
    {
        const OzmXmlElement names = mSources.GetAt(channel.mSources[eInterpolation])->mElement;
        OzmXmlElement list = names.FirstChild(kNameArray);
        if (!list) list = names.FirstChild(kIdrefArray);
        int stride = 1;
        const OzmXmlElement common = names.FirstChild(Names::kTechniqueCommon);
        const OzmXmlElement accessor = common ? common.FirstChild(Names::kAccessor) : OzmXmlElement();
        if (accessor && OzmColladaAttributeInt(accessor, Names::kStride, stride) && stride < 1)
            return broken("its INTERPOLATION stride is below 1", "");
        sampler.mNameStride = stride;
        if (!sampler.mNames.Read(list ? list.Text() : std::string_view(), OzmInt64(stride) * sampler.mKeys))
            return broken("its INTERPOLATION source holds more names than keys", "");
        if (sampler.mNames.GetCount() != OzmInt64(stride) * sampler.mKeys)
            return broken("its INTERPOLATION source holds fewer names than keys", "");
    }
    const int outStride = output->mStride;
    for (int s = eInTangent; s <= eOutTangent; ++s)
    {
        if (channel.mSources[s] < 0) continue;
        const OzmColladaSource* tangent = ReadSource(channel.mSources[s], s, sourceWhy);
        if (!tangent) return broken(sourceWhy.Buffer(), "");
        if (tangent->mCount != sampler.mKeys) return broken(kSemantics[s], " count differs from its INPUT count");
        // One value a key, one a component, or a (time, value) pair a component.
        if (tangent->mStride != 1 && tangent->mStride != outStride && tangent->mStride != 2 * outStride)
            return broken(kSemantics[s], " stride does not match the OUTPUT stride");
        if (!HoldsWholeItems(*tangent)) return broken(kPastTheNumbers, "");
        (s == eInTangent ? sampler.mIn : sampler.mOut) = View(*tangent);
        (s == eInTangent ? sampler.mHasIn : sampler.mHasOut) = true;
    }
    return eOzmColladaSamplerRead;
}
