/*
 * Implements a take's stack: its static properties, the time spans read from and written to them,
 * and the baking of its layers into the base layer. DefineAll creates the properties and, when
 * forced, restores their defaults, so DefineProperties and Reset share it. BakeLayers gathers the
 * animated properties, samples them through the evaluator, checks that new curve nodes will be
 * accepted, destroys the old nodes and upper layers, then writes the samples as keys. Sampling
 * must precede destruction, as the evaluator needs the curves that are about to go.
 */
#include "animation/anim_stack.h"

#include <algorithm>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_key.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/curve/vf_curve.h"
#include "base/alloc.h"
#include "base/hook_vector.h"
#include "base/red_black_tree.h"
#include "objects/document.h"
#include "objects/object_manager_link.h"
#include "objects/property_value.h"
#include "objects/take_info.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

OzmClassId OzmAnimStack::ClassId;

OzmAnimStack* OzmAnimStack::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAnimStack*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAnimStack* OzmAnimStack::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmAnimStack*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmAnimStack::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAnimStack(manager, name), source);
}

void OzmAnimStack::DefineProperties(bool force)
{
    OzmCollection::DefineProperties(force);
    DefineAll(force);
}

void OzmAnimStack::DefineAll(bool force)
{
    // Create reports through found whether the property already existed, and an existing value is
    // kept unless force is set: a LocalStop of 5 is still 5 after DefineAll(false) but 0 after
    // DefineAll(true).
    bool found = false;
    Description = OzmProperty::Create(RootProperty, OzmStringDT, "Description", "", true, &found);
    Description.ModifyFlag(OzmPropertyFlags::eStatic, true);
    if (force || !found)
    {
        OzmString empty;
        Description.Set(&empty, eOzmString);
    }
    OzmPropertyOzmTime* times[] = {&LocalStart, &LocalStop, &ReferenceStart, &ReferenceStop};
    const char* names[] = {"LocalStart", "LocalStop", "ReferenceStart", "ReferenceStop"};
    for (int i = 0; i < 4; ++i)
    {
        *times[i] = OzmProperty::Create(RootProperty, OzmTimeDT, names[i], "", true, &found);
        times[i]->ModifyFlag(OzmPropertyFlags::eStatic, true);
        if (force || !found)
        {
            OzmTime zero(0);
            times[i]->Set(&zero, eOzmTime);
        }
    }
}

OzmTimeSpan OzmAnimStack::GetLocalTimeSpan() const
{
    return OzmTimeSpan(LocalStart.Get(), LocalStop.Get());
}

void OzmAnimStack::SetLocalTimeSpan(const OzmTimeSpan& span)
{
    OzmTime start = span.GetStart(), stop = span.GetStop();
    LocalStart.Set(&start, eOzmTime);
    LocalStop.Set(&stop, eOzmTime);
}

OzmTimeSpan OzmAnimStack::GetReferenceTimeSpan() const
{
    return OzmTimeSpan(ReferenceStart.Get(), ReferenceStop.Get());
}

void OzmAnimStack::SetReferenceTimeSpan(const OzmTimeSpan& span)
{
    OzmTime start = span.GetStart(), stop = span.GetStop();
    ReferenceStart.Set(&start, eOzmTime);
    ReferenceStop.Set(&stop, eOzmTime);
}

void OzmAnimStack::Reset(const char* description, const OzmTimeSpan* localSpan, const OzmTimeSpan* referenceSpan)
{
    // The forced defaults come first, so whatever the caller leaves out ends empty or 0 rather
    // than at its earlier value: with only a description given, both spans run from 0 to 0.
    DefineAll(true);
    if (description)
    {
        OzmString text(description);
        Description.Set(&text, eOzmString);
    }
    if (localSpan) SetLocalTimeSpan(*localSpan);
    if (referenceSpan) SetReferenceTimeSpan(*referenceSpan);
}

void OzmAnimStack::Reset(const OzmTakeInfo& take)
{
    Reset(take.mDescription.Buffer(), &take.mLocalTimeSpan, &take.mReferenceTimeSpan);
}

namespace {
// The hook hands over a plain OzmObject; one that is not an OzmAnimStack is ignored.
void ResetStackFromTake(OzmObject& stack, const OzmTakeInfo& take)
{
    if (OzmAnimStack* animStack = OzmCast<OzmAnimStack>(&stack)) animStack->Reset(take);
}
}  // namespace

void OzmInstallTakeStackHooks()
{
    OzmSetTakeStackResetHook(&ResetStackFromTake);
}

void OzmRemoveTakeStackHooks()
{
    OzmSetTakeStackResetHook(nullptr);
}

bool OzmAnimStack::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // The epoch moves only once a connection has been made or broken, and for any such event, not
    // just for layers. The base class still sees the event and gives the answer.
    if (event.GetType() == OzmConnectionEvent::eAfterConnect || event.GetType() == OzmConnectionEvent::eAfterDisconnect)
        OzmTouchAnimStructure();
    return OzmCollection::OnConnectionEvent(event);
}

int OzmAnimStack::GetLayerCount() const
{
    // An invalid id for the layer class reads as a stack without layers: 0 here, null in GetLayer.
    return OzmAnimLayer::ClassId.IsValid() ? GetMemberCount(OzmAnimLayer::ClassId) : 0;
}

OzmAnimLayer* OzmAnimStack::GetLayer(int index) const
{
    if (!OzmAnimLayer::ClassId.IsValid()) return nullptr;
    return static_cast<OzmAnimLayer*>(GetMember(OzmAnimLayer::ClassId, index));
}

// ---- Baking ----------------------------------------------------------------------------------

namespace {

// One animated property and what baking has to know of it. The walk over the layers fills the
// property, its curve nodes and mBeyondBase; the other fields are worked out later, only for
// entries beyond the base.
struct BakeEntry
{
    OzmProperty mProperty;
    // Index of the first of the entry's curve nodes in the shared list.
    OzmHookVector<OzmAnimCurveNode*> mNodes;
    // Set once a curve node in a layer above the base drives the property; without it the property
    // is neither sampled nor rewritten.
    bool mBeyondBase = false;
    // The property belongs to a layer above the base, which goes: its old
    // curve nodes go with it and nothing is baked for it.
    bool mDiesWithLayer = false;
    // 0, 1, 2: the node's local translation, rotation, scaling; -1 other.
    int mTransformPart = -1;
    OzmNode* mNode = nullptr;
    int mComponents = 0;
    // mComponents floats per sample.
    OzmHookVector<float> mSamples;
};

struct ReferenceLess
{
    bool operator()(const OzmPropertyReference& a, const OzmPropertyReference& b) const
    {
        return a.mTable != b.mTable ? a.mTable < b.mTable : a.mId < b.mId;
    }
};

// A type not listed counts as one component. ReadType has to stay the inverse: 16 maps back to
// eOzmDouble4x4, while a count without a case there is read as a single double.
int ComponentCount(EOzmType type)
{
    switch (type)
    {
    case eOzmDouble2:
        return 2;
    case eOzmDouble3:
        return 3;
    case eOzmDouble4:
        return 4;
    case eOzmDouble4x4:
        return 16;
    default:
        return 1;
    }
}

EOzmType ReadType(int components)
{
    switch (components)
    {
    case 2:
        return eOzmDouble2;
    case 3:
        return eOzmDouble3;
    case 4:
        return eOzmDouble4;
    case 16:
        return eOzmDouble4x4;
    default:
        return eOzmDouble;
    }
}

// The curves of every channel of node.
void CollectCurves(OzmAnimCurveNode* node, OzmHookVector<OzmAnimCurve*>& curves)
{
    const int channels = node->GetChannelsCount();
    for (int c = 0; c < channels; ++c)
        for (int i = 0, n = node->GetCurveCount(c); i < n; ++i)
            if (OzmAnimCurve* curve = node->GetCurve(c, i)) curves.push_back(curve);
}

// Whether nothing but its document holds the curve.
bool Unused(const OzmAnimCurve* curve)
{
    // A curve that still feeds a channel of another node has a destination property, and so stays.
    if (curve->GetDstPropertyCount() != 0) return false;
    for (int i = 0, n = curve->GetDstObjectCount(); i < n; ++i)
    {
        const OzmObject* holder = curve->GetDstObject(i);
        if (holder && !holder->Is(OzmDocument::ClassId)) return false;
    }
    return true;
}

// Destroys node and those of its curves that nothing else uses.
void DestroyCurveNode(OzmAnimCurveNode* node)
{
    // The curves are listed while the node still exists, but Unused is asked only after the node
    // is destroyed, since the node's own channels would otherwise make its curves look used.
    OzmHookVector<OzmAnimCurve*> curves;
    CollectCurves(node, curves);
    node->Destroy();
    // Newest first, as the caller destroys nodes.
    for (auto it = curves.rbegin(); it != curves.rend(); ++it)
        if (Unused(*it)) (*it)->Destroy();
}

// Makes a stack the scene's current one for the life of the scope. The destructor puts the former
// one back, so early returns and exceptions restore it too.
class CurrentStackScope
{
public:
    CurrentStackScope(OzmScene* scene, OzmAnimStack* stack)
        : mScene(scene), mPrevious(scene->GetCurrentAnimationStack())
    {
        mScene->SetCurrentAnimationStack(stack);
    }
    ~CurrentStackScope() { mScene->SetCurrentAnimationStack(mPrevious); }

private:
    OzmScene* mScene;
    OzmAnimStack* mPrevious;
};
}  // namespace

bool OzmAnimStack::BakeLayers(OzmAnimEvaluator* evaluator, OzmTime start, OzmTime stop, OzmTime period)
{
    const int layerCount = GetLayerCount();
    if (layerCount == 1 || !evaluator) return false;
    OzmDocument* document = GetDocument();
    if (!document || !document->Is(OzmScene::ClassId)) return false;
    // Sampling needs a finite range and a step that advances.
    const OzmLongLong infinite = OzmTime::kInfinite;
    if (period.Get() <= 0 || start.Get() >= infinite || start.Get() <= -infinite || stop.Get() >= infinite ||
        stop.Get() <= -infinite)
        return false;
    // Summed in 128 bits because finite 64-bit times can add up past the 64-bit range. The
    // division rounds up: start 0, stop 10 and period 4 give a span of 14 and 17 / 4 = 4 samples,
    // at 0, 4, 8 and 12; stop 8 gives 3, ending right on 8. A stop a period or more before start
    // still gives one sample, at start.
    __int128 span = __int128(stop.Get()) + period.Get() - start.Get();
    __int128 samples = span <= 0 ? 1 : (span + period.Get() - 1) / period.Get();
    if (samples < 1) samples = 1;
    if (samples > VFCurve::kMaxKeyCount) return false;
    const int n = int(samples);

    OzmScene* scene = static_cast<OzmScene*>(document);
    // The evaluator calls below name no stack, so this one has to be current while they run.
    CurrentStackScope current(scene, this);

    // Every animated property with its curve nodes in every layer.
    OzmHookVector<BakeEntry> entries;
    // Property to its entry's index: a look-up per connection, not a scan.
    OzmMap<OzmPropertyReference, size_t, ReferenceLess> entryIndex;
    const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    for (int l = 0; l < layerCount; ++l)
    {
        OzmAnimLayer* layer = GetLayer(l);
        for (int m = 0, members = layer->GetMemberCount(curveNodes); m < members; ++m)
        {
            auto* node = static_cast<OzmAnimCurveNode*>(layer->GetMember(curveNodes, m));
            for (int d = 0, dsts = node->GetDstPropertyCount(); d < dsts; ++d)
            {
                OzmProperty property = node->GetDstProperty(d);
                if (!property.IsValid()) continue;
                BakeEntry* entry = nullptr;
                // The map holds indices, not pointers, since growing entries can move its
                // elements. A property driven by one node in layer 0 and one in layer 2 gets a
                // single entry with two nodes.
                if (auto* found = entryIndex.Find(property.GetReference()))
                {
                    entry = &entries[found->GetData().mSecond];
                }
                else
                {
                    entryIndex.Insert(property.GetReference(), entries.size());
                    entries.emplace_back();
                    entry = &entries.back();
                    entry->mProperty = property;
                }
                entry->mNodes.push_back(node);
                if (l > 0) entry->mBeyondBase = true;
            }
        }
    }
    // Animation found only in the base layer gets past this point: nothing is sampled or rewritten
    // then, and the upper layers are simply destroyed.
    if (entries.empty()) return false;

    // Sample everything before changing anything.
    for (BakeEntry& entry : entries)
    {
        if (!entry.mBeyondBase) continue;
        OzmObject* owner = entry.mProperty.GetOzmObject();
        if (owner && owner->Is(OzmNode::ClassId))
        {
            auto* node = static_cast<OzmNode*>(owner);
            if (entry.mProperty == node->LclTranslation)
                entry.mTransformPart = 0;
            else if (entry.mProperty == node->LclRotation)
                entry.mTransformPart = 1;
            else if (entry.mProperty == node->LclScaling)
                entry.mTransformPart = 2;
            if (entry.mTransformPart >= 0) entry.mNode = node;
        }
        entry.mComponents =
            entry.mTransformPart >= 0 ? 3 : ComponentCount(entry.mProperty.GetPropertyDataType().GetType());
        entry.mSamples.resize(size_t(n) * size_t(entry.mComponents));
    }
    for (int s = 0; s < n; ++s)
    {
        const OzmTime time(start.Get() + OzmLongLong(s) * period.Get());
        for (BakeEntry& entry : entries)
        {
            if (!entry.mBeyondBase) continue;
            // Samples lie one after another: with three components, sample 2 starts at float 6 and
            // its second value is float 7.
            float* out = entry.mSamples.data() + size_t(s) * size_t(entry.mComponents);
            if (entry.mTransformPart >= 0)
            {
                const OzmVector4& v = entry.mTransformPart == 0 ? evaluator->GetNodeLocalTranslation(entry.mNode, time)
                                      : entry.mTransformPart == 1 ? evaluator->GetNodeLocalRotation(entry.mNode, time)
                                                                  : evaluator->GetNodeLocalScaling(entry.mNode, time);
                for (int j = 0; j < 3; ++j) out[j] = float(v[j]);
                continue;
            }
            double values[16] = {};
            evaluator->GetPropertyValue(entry.mProperty, time).Get(values, ReadType(entry.mComponents));
            for (int j = 0; j < entry.mComponents; ++j) out[j] = float(values[j]);
        }
    }

    // What could refuse a new base-layer curve node is checked before
    // anything changes; a refusal leaves the stack as it was.
    OzmAnimLayer* base = GetLayer(0);
    // These tests mirror the cases in which CreateCurveNode returns null: a layer outside a scene,
    // or a property that is invalid or not animatable. One failing property stops the whole bake.
    OzmDocument* baseDocument = base ? base->GetDocument() : nullptr;
    bool ok = baseDocument && baseDocument->Is(OzmScene::ClassId);
    for (BakeEntry& entry : entries)
    {
        if (!entry.mBeyondBase) continue;
        OzmObject* owner = entry.mProperty.GetOzmObject();
        // A property owned by an upper layer, such as its Weight, vanishes with it and need not
        // accept a new curve node.
        for (int l = 1; l < layerCount && !entry.mDiesWithLayer; ++l) entry.mDiesWithLayer = owner == GetLayer(l);
        if (!entry.mDiesWithLayer)
            ok = ok && entry.mProperty.IsValid() && entry.mProperty.GetFlag(OzmPropertyFlags::eAnimatable);
    }
    if (!ok)
    {
        evaluator->Reset();
        return false;
    }

    // The old curve nodes go first, each once and newest first: objects
    // then leave the ends of the scene's and layers' lists, which costs no
    // search and no move (the new ones, made first, would sit behind them).
    OzmHookVector<OzmAnimCurveNode*> doomed;
    for (BakeEntry& entry : entries)
        if (entry.mBeyondBase) doomed.insert(doomed.end(), entry.mNodes.begin(), entry.mNodes.end());
    // Descending id, then address: the second test keeps repeats of one node side by side even if
    // two nodes share an id, which std::unique relies on.
    std::sort(doomed.begin(), doomed.end(), [](const OzmAnimCurveNode* a, const OzmAnimCurveNode* b) {
        return a->GetUniqueID() != b->GetUniqueID() ? a->GetUniqueID() > b->GetUniqueID() : a > b;
    });
    // A curve node that drives two baked properties is listed for both, and destroying it twice
    // would touch a dead object.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (OzmAnimCurveNode* node : doomed) DestroyCurveNode(node);
    // Going down from the last index keeps the lower ones valid: of three layers, 2 goes, then 1,
    // and the base stays at 0.
    for (int l = layerCount - 1; l >= 1; --l)
        if (OzmAnimLayer* layer = GetLayer(l)) layer->Destroy();

    for (BakeEntry& entry : entries)
    {
        // Entries that die with their layer are passed over before their property is touched,
        // because its owner no longer exists.
        if (!entry.mBeyondBase || entry.mDiesWithLayer) continue;
        // Checked above: only a failed allocation, which throws, stops it.
        OzmAnimCurveNode* node = base->CreateCurveNode(entry.mProperty);
        if (!node)
        {
            ok = false;
            continue;
        }
        const OzmString nodeName(node->GetName());
        for (int j = 0, channels = node->GetChannelsCount(); j < channels; ++j)
        {
            OzmAnimCurve* curve = node->CreateCurve(nodeName.Buffer(), j);
            if (!curve) continue;
            curve->ResizeKeyBuffer(n + 2);
            curve->KeyModifyBegin();
            for (int s = 0; s < n; ++s)
            {
                // The same formula as in the sampling loop, so key s lands where sample s was
                // taken. A channel beyond the stored components gets keys of value 0 instead of
                // reading into the next sample.
                const OzmTime time(start.Get() + OzmLongLong(s) * period.Get());
                const float value =
                    j < entry.mComponents ? entry.mSamples[size_t(s) * size_t(entry.mComponents) + size_t(j)] : 0.0f;
                OzmAnimCurveKey key(time, value);
                curve->KeyAdd(time, key);
            }
            curve->KeyModifyEnd();
        }
    }
    evaluator->Reset();
    if (!ok) return false;

    const OzmTimeSpan local = GetLocalTimeSpan();
    if (local.GetStart() != start || local.GetStop() != stop)
    {
        // When the stack's span differs from the requested range, the new one comes from the curve
        // nodes now in the base layer, including those the bake left alone, not from start and
        // stop. The interval begins inverted so that no real time lies inside it beforehand.
        OzmTimeSpan interval(OzmTime(infinite), OzmTime(-infinite));
        for (int m = 0, members = base->GetMemberCount(curveNodes); m < members; ++m)
            static_cast<OzmAnimCurveNode*>(base->GetMember(curveNodes, m))->GetAnimationInterval(interval);
        SetLocalTimeSpan(interval);
    }
    return true;
}
