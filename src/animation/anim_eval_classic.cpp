/*
 * Works out node transforms and property values at a given time by blending the unmuted layers of
 * the scene's current animation stack. Node evaluation goes through caches: KnowLayers lists the
 * stack's layers, NodeCurves finds a node's curve nodes per layer, and Blend folds each further
 * layer into the running values. Property evaluation shares the layer list but looks up its curve
 * nodes on each call, through BlendLayer. KnowLayers has to run before NodeCurves, because the
 * layer count sets the layout of the curve table. Both paths read channels through EvaluateInto,
 * whose one buffer holds the result only until its next call.
 */
#include "animation/anim_eval_classic.h"

#include <cmath>
#include <cstring>

#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/euler.h"
#include "base/quaternion.h"
#include "objects/document.h"
#include "objects/object_manager_link.h"
#include "objects/property_value.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"
#include "scenegraph/scene.h"

OzmClassId OzmAnimEvalClassic::ClassId;

namespace {
constexpr double kTiny = 2.220446049250313e-16;  // 2^-52

// q^w; a quaternion with no rotation stays as it is.
OzmQuaternion Pow(const OzmQuaternion& q, double w)
{
    // Rounding can push the w component slightly past 1, where acos would answer NaN.
    const double c = std::fmin(1.0, std::fmax(-1.0, q[3]));
    const double a = std::acos(c);
    // A zero angle would divide by sin(0) below.
    if (std::fabs(a) <= kTiny) return q;
    // The half angle a is scaled by w and the axis kept. For 90 degrees about z, q is (0, 0,
    // 0.7071, 0.7071) and a is pi/4; with w 0.5, f is 0.3827 / 0.7071 = 0.5412, giving (0, 0,
    // 0.3827, 0.9239), which is 45 degrees.
    const double f = std::sin(a * w) / std::sin(a);
    return OzmQuaternion(q[0] * f, q[1] * f, q[2] * f, std::cos(a * w));
}

// Goes from p at t 0 to the rotation of q at t 1; the result there may be q with its sign flipped,
// which is the same rotation.
OzmQuaternion Slerp(const OzmQuaternion& p, const OzmQuaternion& q, double t)
{
    const double d = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3];
    double sp, sq;
    if (d + 1.0 > 1e-6)
    {
        // q and -q are the same rotation, so the angle is taken from the absolute dot product and
        // sq is negated below when the dot was negative. This follows the shorter arc.
        const double c = std::fabs(d);
        // For almost equal inputs sin(a) nears zero and the division would lose its precision, so
        // plain linear weights are used.
        if (1.0 - c > 1e-6)
        {
            const double a = std::acos(std::fmin(1.0, std::fmax(-1.0, c)));
            sp = std::sin((1.0 - t) * a) / std::sin(a);
            sq = std::sin(t * a) / std::sin(a);
        }
        else
        {
            sp = 1.0 - t;
            sq = t;
        }
        if (d < 0.0) sq = -sq;
        return OzmQuaternion(sq * q[0] + sp * p[0], sq * q[1] + sp * p[1], sq * q[2] + sp * p[2],
                             sq * q[3] + sp * p[3]);
    }
    if (std::fabs(q[3] + p[3]) < kTiny && std::fabs(p[3] - 1.0) < kTiny && std::fabs(p[0]) < kTiny &&
        std::fabs(p[1]) < kTiny && std::fabs(p[2]) < kTiny)
        return q;
    // Nearly opposite: rotate through the perpendicular p' = (-y, x, -w, z).
    sp = std::sin((0.5 - t) * M_PI);
    // Here sp equals cos(t * pi), so the result keeps unit length: t 0 gives p, t 0.5 gives p',
    // and t 1 gives -p, which is nearly q.
    sq = std::sin(t * M_PI);
    return OzmQuaternion(p[0] * sp - p[1] * sq, p[1] * sp + p[0] * sq, p[2] * sp - p[3] * sq, p[3] * sp + p[2] * sq);
}

OzmQuaternion EulerQuaternion(const double* angles, int order)
{
    OzmAMatrix m;
    OzmEulerToMatrix(m, OzmVector4(angles[0], angles[1], angles[2]), order);
    return m.GetQOnly();
}

OzmScene* SceneOf(const OzmObject* object)
{
    return OzmCast<OzmScene>(object->GetDocument());
}

// The layer's weight as a factor: percent divided by 100, so 25 becomes 0.25, with no clamping.
// The first channel of the weight's own curve node in this layer replaces the static weight when
// it can be evaluated. Unlike LayerWeight, it searches for that node on every call.
double Weight(OzmAnimLayer* layer, OzmTime time)
{
    double weight = layer->Weight.Get();
    if (OzmAnimCurveNode* node = OzmAnimEvalClassic::GetPropertyCurveNode(layer->Weight, layer))
    {
        if (node->GetChannelsCount() > 0)
        {
            double values[16];
            if (node->GetChannelsCount() <= 16 && OzmAnimCurveNode::EvaluateChannels(node, values, 16, time))
                weight = values[0];
        }
    }
    return weight / 100.0;
}
}  // namespace

OzmAnimEvalClassic* OzmAnimEvalClassic::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAnimEvalClassic*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAnimEvalClassic* OzmAnimEvalClassic::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmAnimEvalClassic*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmAnimEvalClassic::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAnimEvalClassic(manager, name), source);
}

void OzmAnimEvalClassic::InitializeFrom(const OzmObject* source)
{
    OzmAnimEvaluator::InitializeFrom(source);
    SetObjectFlags(eSavable, false);
}

void OzmAnimEvalClassic::TearDown(bool recursive)
{
    OzmMemFreeIfSet(mValues);
    OzmMemFreeIfSet(mChannels);
    OzmMemFreeIfSet(mLayers);
    mValues = mChannels = nullptr;
    mLayers = nullptr;
    mValueCapacity = mChannelCapacity = mLayerCapacity = 0;
    // Has to come before mNodeIndex is freed, because it clears that table's slots.
    ForgetNodeCurves();
    OzmMemFreeIfSet(mNodeIndex);
    OzmMemFreeIfSet(mNodeCurves);
    OzmMemFreeIfSet(mLayerEntries);
    OzmMemFreeIfSet(mBlends);
    mNodeIndex = nullptr;
    mNodeCurves = nullptr;
    mLayerEntries = nullptr;
    mBlends = nullptr;
    mNodeIndexCapacity = mNodeCurveCapacity = 0;
    mLayerEntryCount = mLayerEntryCapacity = 0;
    // Without this, KnowLayers could match the old stack and return early, although its entries
    // are gone.
    mKnownStack = nullptr;
    OzmAnimEvaluator::TearDown(recursive);
}

OzmAnimCurveNode* OzmAnimEvalClassic::GetPropertyCurveNode(const OzmProperty& property, const OzmAnimLayer* layer)
{
    // A property with no sources (each one asked as its first curve node is
    // made) is answered before any criteria or view of its sources is made.
    if (!layer || !property.IsValid() || !OzmAnimCurveNode::HasSourceConnections(property)) return nullptr;
    // The criteria let through only curve nodes, which the static_cast below relies on.
    const OzmCriteria criteria = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    for (int i = 0, n = property.GetSrcObjectCount(criteria); i < n; ++i)
    {
        OzmObject* node = property.GetSrcObject(criteria, i);
        if (node && layer->IsConnectedSrcObject(node)) return static_cast<OzmAnimCurveNode*>(node);
    }
    return nullptr;
}

OzmAnimStack* OzmAnimEvalClassic::CurrentStack() const
{
    OzmScene* scene = SceneOf(this);
    return scene ? scene->GetCurrentAnimationStack() : nullptr;
}

// Writes into mLayers without a bounds check, since KnowLayers has just made it large enough for
// every layer of the stack. The next call overwrites the list.
int OzmAnimEvalClassic::CollectLayers(OzmAnimStack* stack, bool membersOnly)
{
    KnowLayers(stack);
    int count = 0;
    for (int i = 0; i < mLayerEntryCount; ++i)
    {
        const LayerEntry& entry = mLayerEntries[i];
        // Mute is read on every call rather than cached, because setting it does not move the
        // structure epoch that KnowLayers compares.
        if (entry.mLayer->Mute.Get()) continue;
        if (membersOnly && !entry.mHasMembers) continue;
        mLayers[count++] = entry.mLayer;
    }
    return count;
}

namespace {
// Node addresses are aligned, so their low bits barely differ, yet the table index is taken from
// the low bits. The shifts and the multiplication spread the high bits down into them.
size_t HashNode(const OzmNode* node)
{
    uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(node));
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return size_t(key);
}

// Capacity counts elements, not bytes, and grows to exactly the needed number. Elements move by
// raw reallocation, so T has to be a type that may be copied bytewise.
template <typename T>
void Grow(T*& buffer, int& capacity, int needed)
{
    if (needed <= capacity) return;
    buffer = static_cast<T*>(OzmMemRealloc(buffer, OzmMemCheckedSize(size_t(needed), sizeof(T))));
    capacity = needed;
}
}  // namespace

// Keeps both buffers for reuse and only empties them. Slots have to be zeroed because a null mNode
// is what ends a probe.
void OzmAnimEvalClassic::ForgetNodeCurves()
{
    if (mNodeIndex && mNodeSlotCount) std::memset(mNodeIndex, 0, mNodeIndexCapacity * sizeof(NodeSlot));
    mNodeSlotCount = 0;
    mNodeCurveCount = 0;
}

void OzmAnimEvalClassic::KnowLayers(OzmAnimStack* stack)
{
    const uint64_t epoch = OzmAnimStructureEpoch();
    const uint64_t stateId = GetEvaluationState()->GetId();
    // All three must match: the epoch catches connection changes within the same stack, and the
    // state id catches a reset of the evaluation state.
    if (stack == mKnownStack && epoch == mKnownEpoch && stateId == mKnownStateId) return;
    // Cached curve nodes are laid out by the old layer count and order, so they cannot outlive the
    // layer list.
    ForgetNodeCurves();
    mKnownStack = stack;
    mKnownEpoch = epoch;
    mKnownStateId = stateId;
    const int total = stack->GetLayerCount();
    Grow(mLayerEntries, mLayerEntryCapacity, total);
    // mBlends shares mLayerCapacity with mLayers, and Grow raises that number, so the old one is
    // kept for comparison. With capacity 2 and 5 layers, Grow sets 5, and 2 < 5 then resizes
    // mBlends too.
    int blendCapacity = mLayerCapacity;
    Grow(mLayers, mLayerCapacity, total);
    if (blendCapacity < mLayerCapacity)
        mBlends = static_cast<LayerBlend*>(
            OzmMemRealloc(mBlends, OzmMemCheckedSize(size_t(mLayerCapacity), sizeof(LayerBlend))));
    mLayerEntryCount = 0;
    for (int i = 0; i < total; ++i)
    {
        OzmAnimLayer* layer = stack->GetLayer(i);
        // Null layers are left out, so mLayerEntryCount can be below total, and indexes into the
        // entries are not always the stack's own layer indexes.
        if (!layer) continue;
        mLayerEntries[mLayerEntryCount++] =
            LayerEntry{layer, GetPropertyCurveNode(layer->Weight, layer), layer->GetMemberCount() > 0};
    }
}

// Needs KnowLayers to have run for the current stack. With 2 layers a node takes 6 places: 0 and 1
// for translation, 2 and 3 for rotation, 4 and 5 for scaling. Missing curve nodes are stored as
// null, so a node without animation is searched only once. The returned pointer lasts until a
// later call enlarges mNodeCurves or the cache is dropped.
OzmAnimCurveNode* const* OzmAnimEvalClassic::NodeCurves(const OzmNode* node)
{
    const size_t stride = size_t(mLayerEntryCount) * 3;
    if (mNodeIndexCapacity)
    {
        // The capacity starts at 64 and doubles, so it stays a power of two and the mask acts as a
        // modulo. At least half of the slots are empty, so the probe always ends.
        const size_t mask = mNodeIndexCapacity - 1;
        for (size_t i = HashNode(node) & mask; mNodeIndex[i].mNode; i = (i + 1) & mask)
            if (mNodeIndex[i].mNode == node) return mNodeCurves + mNodeIndex[i].mOffset;
    }
    // Not known yet: found through the connections once.
    if ((mNodeSlotCount + 1) * 2 > mNodeIndexCapacity)
    {
        // The 33rd node is the first to outgrow 64 slots: (32 + 1) * 2 is 66, so the table doubles
        // to 128.
        const size_t capacity = mNodeIndexCapacity ? mNodeIndexCapacity * 2 : 64;
        NodeSlot* index = static_cast<NodeSlot*>(OzmMemCalloc(capacity, sizeof(NodeSlot)));
        for (size_t j = 0; j < mNodeIndexCapacity; ++j)
        {
            if (!mNodeIndex[j].mNode) continue;
            // The mask has changed, so each slot is placed anew; its offset into mNodeCurves stays
            // the same.
            size_t i = HashNode(mNodeIndex[j].mNode) & (capacity - 1);
            while (index[i].mNode) i = (i + 1) & (capacity - 1);
            index[i] = mNodeIndex[j];
        }
        OzmMemFreeIfSet(mNodeIndex);
        mNodeIndex = index;
        mNodeIndexCapacity = capacity;
    }
    if (mNodeCurveCount + stride > mNodeCurveCapacity)
    {
        // Doubles until the new node fits: a first node needing 600 places goes from 256 through
        // 512 to 1024.
        size_t capacity = mNodeCurveCapacity ? mNodeCurveCapacity * 2 : 256;
        while (capacity < mNodeCurveCount + stride) capacity *= 2;
        mNodeCurves = static_cast<OzmAnimCurveNode**>(
            OzmMemRealloc(mNodeCurves, OzmMemCheckedSize(capacity, sizeof(OzmAnimCurveNode*))));
        mNodeCurveCapacity = capacity;
    }
    OzmAnimCurveNode** curves = mNodeCurves + mNodeCurveCount;
    const OzmProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
    for (int p = 0; p < 3; ++p)
        for (int l = 0; l < mLayerEntryCount; ++l)
            curves[size_t(p) * size_t(mLayerEntryCount) + size_t(l)] =
                GetPropertyCurveNode(*properties[p], mLayerEntries[l].mLayer);
    // The free slot is searched only now, since the table may just have been rebuilt.
    size_t i = HashNode(node) & (mNodeIndexCapacity - 1);
    while (mNodeIndex[i].mNode) i = (i + 1) & (mNodeIndexCapacity - 1);
    // Stores an offset instead of a pointer, because a later reallocation can move mNodeCurves.
    mNodeIndex[i] = NodeSlot{node, mNodeCurveCount};
    ++mNodeSlotCount;
    mNodeCurveCount += stride;
    return curves;
}

// As Weight, but with the curve node KnowLayers has already found. A node with no channels, or
// with more than 16, leaves the static weight in force.
double OzmAnimEvalClassic::LayerWeight(const LayerEntry& entry, OzmTime time)
{
    double weight = entry.mLayer->Weight.Get();
    if (OzmAnimCurveNode* node = entry.mWeightNode)
    {
        double values[16];
        const int m = node->EvaluateChannels(values, 16, time);
        if (m > 0 && m <= 16) weight = values[0];
    }
    return weight / 100.0;
}

// Evaluates with the present capacity first; a larger returned count means the buffer was too
// small, so it grows to that count and the node is evaluated again. On first use the capacity is
// 0, so a three-channel node is evaluated twice, and later ones of that size once.
int OzmAnimEvalClassic::EvaluateInto(OzmAnimCurveNode* node, OzmTime time)
{
    const int m = node->EvaluateChannels(mChannels, mChannelCapacity, time);
    if (m <= mChannelCapacity) return m > 0 ? m : 0;
    mChannels = static_cast<double*>(OzmMemRealloc(mChannels, OzmMemCheckedSize(size_t(m), sizeof(double))));
    mChannelCapacity = m;
    node->EvaluateChannels(mChannels, time);
    return m;
}

// Reads the layer's settings afresh on every call and hands them to Blend. A layer without a curve
// node for the property, or whose node has no channels, leaves values untouched.
void OzmAnimEvalClassic::BlendLayer(double* values, int count, const OzmProperty& property, int order, OzmTime time,
                                    OzmAnimLayer* layer, int kind)
{
    OzmAnimCurveNode* node = GetPropertyCurveNode(property, layer);
    if (!node) return;
    LayerBlend blend;
    blend.mActive = true;
    blend.mRead = true;
    blend.mMode = layer->BlendMode.Get();
    if (layer->GetBlendModeBypass(property.GetPropertyDataType().GetType())) blend.mMode = OzmAnimLayer::eBlendOverride;
    blend.mRotationMode = layer->RotationAccumulationMode.Get();
    blend.mScaleMode = layer->ScaleAccumulationMode.Get();
    blend.mWeight = Weight(layer, time);
    blend.mBypass = 0;
    const int m = EvaluateInto(node, time);
    if (m == 0) return;
    Blend(values, count, mChannels, m, blend, order, kind);
}

// Blends in place: values come in as the result of the layers below and go out with this layer
// added. A blend or accumulation mode not handled here leaves them unchanged.
void OzmAnimEvalClassic::Blend(double* values, int count, const double* v, int m, const LayerBlend& blend, int order,
                               int kind)
{
    const int mode = blend.mMode;
    const double w = blend.mWeight;
    const int n = count < m ? count : m;

    // With 10 below, a layer value of 4 and weight 0.5, additive gives 12, override gives 2 and
    // passthrough gives 7. Override drops the value below entirely, even at a partial weight.
    auto linear = [&]() {
        for (int i = 0; i < n; ++i)
        {
            if (mode == OzmAnimLayer::eBlendAdditive)
                values[i] = w * v[i] + values[i];
            else if (mode == OzmAnimLayer::eBlendOverride)
                values[i] = w * v[i];
            else if (mode == OzmAnimLayer::eBlendOverridePassthrough)
                values[i] = w * v[i] + (1.0 - w) * values[i];
        }
    };

    if (kind == 1)
    {
        const int accumulation = blend.mRotationMode;
        if (accumulation == OzmAnimLayer::eRotationByChannel)
        {
            linear();
            return;
        }
        // Rotation by layer treats the three angles as one rotation, so it cannot work on fewer
        // values.
        if (accumulation != OzmAnimLayer::eRotationByLayer || count < 3) return;
        double l[4] = {0.0, 0.0, 0.0, 0.0};
        if (m <= 4)
            for (int i = 0; i < m; ++i) l[i] = v[i];
        OzmQuaternion q;
        // Quaternion products depend on operand order: the rotation from below stays on the left,
        // and the layer's rotation, scaled by its weight, on the right.
        if (mode == OzmAnimLayer::eBlendAdditive)
            q = EulerQuaternion(values, order).Product(Pow(EulerQuaternion(l, order), w));
        else if (mode == OzmAnimLayer::eBlendOverride)
            q = Pow(EulerQuaternion(l, order), w);
        else if (mode == OzmAnimLayer::eBlendOverridePassthrough)
            q = Slerp(EulerQuaternion(values, order), EulerQuaternion(l, order), w);
        else
            return;
        // Goes back to angles in the same Euler order, so that the next layer can blend over them.
        // Whole turns in the input angles are lost, since a matrix cannot hold them.
        OzmAMatrix rm;
        rm.SetQOnly(q);
        OzmVector4 angles;
        OzmMatrixToEuler(rm, angles, order);
        for (int i = 0; i < 3; ++i) values[i] = angles[i];
        return;
    }
    if (kind == 2)
    {
        const int accumulation = blend.mScaleMode;
        if (accumulation == OzmAnimLayer::eScaleAdditive)
        {
            linear();
            return;
        }
        if (accumulation != OzmAnimLayer::eScaleMultiply) return;
        for (int i = 0; i < n; ++i)
        {
            // The weight acts as an exponent, so weight 0 gives the neutral factor 1. With 9
            // below, a layer value of 4 and weight 0.5, layerValue is 2: additive gives 18,
            // override 2 and passthrough 2 * 3 = 6. Signs are dropped because pow of a negative
            // base with a fractional exponent is NaN.
            const double layerValue = std::pow(std::fabs(v[i]), w);
            if (mode == OzmAnimLayer::eBlendAdditive)
                values[i] = layerValue * std::fabs(values[i]);
            else if (mode == OzmAnimLayer::eBlendOverride)
                values[i] = layerValue;
            else if (mode == OzmAnimLayer::eBlendOverridePassthrough)
                values[i] = layerValue * std::pow(std::fabs(values[i]), 1.0 - w);
        }
        return;
    }
    linear();
}

// Starts from the static values and replaces only the properties that an active layer animates;
// the rest reach ComposeNodeTransform as they are. At infinite time no stack is looked up, so all
// three stay static.
void OzmAnimEvalClassic::EvaluateNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time,
                                               OzmNode::EPivotSet set, bool applyTarget)
{
    OzmVector4 trs[3];
    ReadStaticTRS(node, trs[0], trs[1], trs[2]);
    OzmAnimStack* stack = time.Get() != OzmTime::kInfinite ? CurrentStack() : nullptr;
    if (stack) KnowLayers(stack);
    const int layerCount = stack ? mLayerEntryCount : 0;
    OzmAnimCurveNode* const* curves = layerCount > 0 ? NodeCurves(node) : nullptr;
    bool any = false;
    // Curve nodes in muted layers count here too, because unmuting such a layer would bring them
    // into the answer.
    for (int i = 0; curves && i < 3 * layerCount && !any; ++i) any = curves[i] != nullptr;
    // The answer then follows the curves' keys: any key edit may change it.
    record.mReadsCurves = any;
    if (any)
    {
        // The layers that take part: unmuted, with members. The first of
        // them gives its values as they are; the others blend over them.
        int first = -1;
        // Clearing mRead makes the settings be read again for this time. If no layer is active,
        // first stays -1, but then no property counts as animated below and the blend loop is
        // never entered with it.
        for (int l = 0; l < layerCount; ++l)
        {
            LayerBlend& blend = mBlends[l];
            blend.mRead = false;
            blend.mActive = mLayerEntries[l].mHasMembers && !mLayerEntries[l].mLayer->Mute.Get();
            if (first < 0 && blend.mActive) first = l;
        }
        const OzmProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
        // Read through the const record: the writable accessor counts as a
        // change of the node, which would make every cached answer check
        // its parent chain again.
        const int order = static_cast<const OzmNode*>(node)->GetTransform().GetRotationOrder().GetOrder();
        for (int p = 0; p < 3; ++p)
        {
            OzmAnimCurveNode* const* row = curves + size_t(p) * size_t(layerCount);
            bool animated = false;
            for (int l = 0; l < layerCount && !animated; ++l) animated = row[l] && mBlends[l].mActive;
            if (!animated) continue;
            // Read only when a layer blends over the first (bypass bits).
            EOzmType type = eOzmUndefined;
            bool typeRead = false;
            // An animated property starts from zero rather than from its static value, so a layer
            // above a first layer without curves does not add to the static value.
            double values[3] = {0.0, 0.0, 0.0};
            // Whether a layer has written the value yet: a later layer that
            // is the first to scale multiplies from 1, so scaling animated
            // only above the base layer keeps its size.
            bool written = false;
            for (int l = first; l < layerCount; ++l)
            {
                LayerBlend& blend = mBlends[l];
                if (!blend.mActive) continue;
                OzmAnimCurveNode* curveNode = row[l];
                if (l == first)
                {
                    if (curveNode)
                    {
                        const int m = EvaluateInto(curveNode, time);
                        for (int i = 0; i < m && i < 3; ++i) values[i] = mChannels[i];
                        written = m > 0;
                    }
                    continue;
                }
                if (!curveNode) continue;
                // The settings are read when the first of the three properties needs them and then
                // reused, so a weight curve is evaluated at most once per layer in a call.
                if (!blend.mRead)
                {
                    OzmAnimLayer* layer = mLayerEntries[l].mLayer;
                    blend.mRead = true;
                    blend.mMode = layer->BlendMode.Get();
                    blend.mRotationMode = layer->RotationAccumulationMode.Get();
                    blend.mScaleMode = layer->ScaleAccumulationMode.Get();
                    blend.mWeight = LayerWeight(mLayerEntries[l], time);
                    blend.mBypass = layer->GetBlendModeBypassBits();
                }
                if (!written && p == 2)
                {
                    // Multiplying from 0 would collapse the scale: with additive blending, weight
                    // 1 and a channel of 2, starting from 1 gives 2.
                    const double start = blend.mScaleMode == OzmAnimLayer::eScaleMultiply ? 1.0 : 0.0;
                    values[0] = values[1] = values[2] = start;
                }
                // A type's bypass bit makes the layer blend it as override.
                LayerBlend effective = blend;
                if (!typeRead)
                {
                    type = properties[p]->GetPropertyDataType().GetType();
                    typeRead = true;
                }
                // The bypass depends on the property's type, so it goes into the copy; changing
                // blend itself would carry over to the node's other properties. The range is the
                // one GetBlendModeBypass accepts.
                if (type >= 1 && type <= 23 && ((blend.mBypass >> type) & 1u))
                    effective.mMode = OzmAnimLayer::eBlendOverride;
                const int m = EvaluateInto(curveNode, time);
                // The index p doubles as the kind: 0 blends plainly, 1 as rotation, 2 as scaling.
                if (m > 0) Blend(values, 3, mChannels, m, effective, order, p);
                written = true;
            }
            trs[p] = OzmVector4(values[0], values[1], values[2], 1.0);
        }
    }
    ComposeNodeTransform(record, node, time, set, applyTarget, trs[0], trs[1], trs[2]);
}

// Lets a caller evaluate a node without going through the blend. When it answers false,
// out.mCurves may be partly filled and must not be used.
bool OzmAnimEvalClassic::GetUnblendedNode(OzmNode* node, UnblendedNode& out)
{
    ReadStaticTRS(node, out.mStatic[0], out.mStatic[1], out.mStatic[2]);
    for (OzmAnimCurveNode*& curves : out.mCurves) curves = nullptr;
    OzmAnimStack* stack = CurrentStack();
    if (!stack) return true;
    KnowLayers(stack);
    const int layerCount = mLayerEntryCount;
    if (layerCount == 0) return true;
    OzmAnimCurveNode* const* curves = NodeCurves(node);
    // As EvaluateNodeTransform: the first active layer gives its values as
    // they are; any other active layer with a curve node blends.
    int first = -1;
    for (int p = 0; p < 3; ++p)
    {
        OzmAnimCurveNode* const* row = curves + size_t(p) * size_t(layerCount);
        for (int l = 0; l < layerCount; ++l)
        {
            const LayerEntry& entry = mLayerEntries[l];
            if (!entry.mHasMembers || entry.mLayer->Mute.Get()) continue;
            // Found during the first pass and kept for the other properties, so all three agree on
            // which layer is the base.
            if (first < 0) first = l;
            if (l == first)
                out.mCurves[p] = row[l];
            else if (row[l])
                return false;
        }
    }
    return true;
}

// Leaves the record unmarked when the type has no numeric components or when reading or setting
// the value fails. Layers are taken with or without members, unlike in node evaluation.
void OzmAnimEvalClassic::EvaluatePropertyValue(OzmPropertyEvaluationRecord& record, OzmProperty& property, OzmTime time)
{
    // Numbers are evaluated as doubles, tuples and matrices as they are;
    // strings, times, references and blobs have no numeric components.
    EOzmType type = property.GetPropertyDataType().GetType();
    if (OzmTypeIsNumeric(type))
        type = eOzmDouble;
    else if (type != eOzmDouble2 && type != eOzmDouble3 && type != eOzmDouble4 && type != eOzmDouble4x4)
        return;
    const int count = int(OzmTypeComponentCount(type));
    if (count > mValueCapacity)
    {
        mValues = static_cast<double*>(OzmMemRealloc(mValues, OzmMemCheckedSize(size_t(count), sizeof(double))));
        mValueCapacity = count;
    }
    if (!property.Get(mValues, type)) return;
    record.mStaticOnly = true;
    OzmAnimStack* stack = time.Get() != OzmTime::kInfinite ? CurrentStack() : nullptr;
    const int layers = stack ? CollectLayers(stack, false) : 0;
    bool animated = false;
    for (int l = 0; l < layers && !animated; ++l) animated = GetPropertyCurveNode(property, mLayers[l]);
    if (animated)
    {
        record.mStaticOnly = false;
        // Blending starts from zero and weights every layer, the first included: a single additive
        // layer at weight 50 with channel value 10 gives 5. Node evaluation would take that first
        // layer's 10 as it is.
        for (int i = 0; i < count; ++i) mValues[i] = 0.0;
        for (int l = 0; l < layers; ++l) BlendLayer(mValues, count, property, 0, time, mLayers[l], 0);
    }
    if (record.mValue->Set(mValues, type)) GetEvaluationState()->MarkUpToDate(record);
}
