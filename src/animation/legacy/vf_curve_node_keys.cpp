// Key operations over legacy curve-node trees, layer merging and baking.

#include <cmath>

#include "animation/legacy/vf_curve_node.h"
#include "base/alloc.h"
#include "base/amatrix.h"
#include "base/rotation_order.h"
#include "base/vector4.h"

namespace {

// A run of doubles on the stack for the usual widths, from the hooks for
// wider nodes.
class Values
{
public:
    explicit Values(int count)
        : mData(count <= 16 ? mLocal : static_cast<double*>(OzmMemAlloc(sizeof(double) * size_t(count))))
    {
        if (!mData) throw std::bad_alloc();
    }
    ~Values()
    {
        if (mData != mLocal) OzmMemFree(mData);
    }
    double* Get() { return mData; }

private:
    // Copying is disabled because mData may point at this object's own mLocal; a copied pointer
    // would refer to the other object's array, or the same heap block would be freed twice.
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;
    double mLocal[16];
    double* mData;
};

int Max(int a, int b)
{
    return a > b ? a : b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys over the tree

const double* VFCurveNode::AppendKeys(OzmTime time, const double* values)
{
    // Values are consumed in tree order: this node's own curve takes one, then the children
    // follow, and the returned pointer tells the parent where its next child starts reading. For a
    // curveless node with three single-curve children, the children read values[0], values[1] and
    // values[2], and values + 3 comes back.
    if (mCurve) mCurve->KeyAppend(time, OzmFloat(*values++));
    for (int i = 0; i < mChildren.GetCount(); ++i) values = mChildren.GetAt(i)->AppendKeys(time, values);
    return values;
}

int VFCurveNode::KeyCount(bool includeLayers) const
{
    int count = mCurve ? mCurve->KeyGetCount() : 0;
    // Children are asked without their layers, so only the layer chain of the node the caller
    // started from is counted. With 2 keys here and 3 in the next layer, the result is 5 with
    // includeLayers and 2 without.
    for (int i = 0; i < mChildren.GetCount(); ++i) count += mChildren.GetAt(i)->KeyCount(false);
    if (includeLayers && mNextLayer) count += mNextLayer->KeyCount(true);
    return count;
}

// start and stop are only ever widened, so the caller must seed them, for example with a late
// start and an early stop. They stay as given when no key is found, and the return value tells the
// two cases apart. The layers of children are included here, unlike in KeyCount.
bool VFCurveNode::GetTimeInterval(OzmTime& start, OzmTime& stop) const
{
    bool any = false;
    if (mCurve && mCurve->KeyGetCount() > 0)
    {
        OzmTime first = mCurve->KeyGetTime(0), last = mCurve->KeyGetTime(mCurve->KeyGetCount() - 1);
        if (first < start) start = first;
        if (last > stop) stop = last;
        any = true;
    }
    // The recursive call stands before "|| any" on purpose: the other way round, short-circuiting
    // would skip the remaining children once one key had been found.
    for (int i = 0; i < mChildren.GetCount(); ++i) any = mChildren.GetAt(i)->GetTimeInterval(start, stop) || any;
    if (mNextLayer) any = mNextLayer->GetTimeInterval(start, stop) || any;
    return any;
}

// Finds the latest key strictly before time in this node's curve and its children, not in its
// layers. When there is none, time itself is returned, so callers detect that case by equality.
OzmTime VFCurveNode::GetPreviousKeyTime(OzmTime time) const
{
    bool found = false;
    OzmTime best = time;
    if (mCurve)
    {
        int count = mCurve->KeyGetCount();
        double index = mCurve->KeyFind(time);
        // The small step back makes an exact hit select the key before it: index 3.0 gives 2,
        // while 3.4 gives 3. Index 0.0 gives -1, which the range test below rejects.
        double k = std::floor(index - 1e-6);
        if (k >= 0.0 && k < double(count))
        {
            OzmTime t = mCurve->KeyGetTime(int(k));
            if (t < time)
            {
                best = t;
                found = true;
            }
        }
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        OzmTime t = mChildren.GetAt(i)->GetPreviousKeyTime(time);
        // A child that returns time unchanged found nothing, and the strict comparison drops it.
        if (t < time && (!found || t > best))
        {
            best = t;
            found = true;
        }
    }
    return best;
}

void VFCurveNode::UnrollRotation(double* result, const double* angles, OzmTime time)
{
    // Nodes with a curve of their own or without exactly three children are not treated as
    // rotations, and result is then left unwritten.
    if (mCurve || mChildren.GetCount() != 3) return;
    double reference[3];
    int hints[3] = {0, 0, 0};
    // The reference is this node's own rotation at the preceding key. Without an earlier key it is
    // taken at time itself.
    CurveChannels(reference, GetPreviousKeyTime(time), hints);
    OzmVector4 out;
    OzmRotationOrder(mRotationOrder)
        .V2VRef(out, OzmVector4(angles[0], angles[1], angles[2]), OzmVector4(reference[0], reference[1], reference[2]));
    result[0] = out[0];
    result[1] = out[1];
    result[2] = out[2];
}

// Finds the offsets that bring angles close to reference in whole turns. If true is returned, the
// equivalent triple (x + 180, 180 - y, z + 180) was nearer, and the caller must use offset minus
// angle for the middle axis and angle plus offset for the other two.
bool VFCurveNode::RotationTurnOffsets(double* offsets, const double* angles, const double* reference) const
{
    OzmVector4 a(angles[0], angles[1], angles[2]);
    OzmVector4 r(reference[0], reference[1], reference[2]);
    OzmVector4 nearest;
    bool flipped = OzmRotationOrder(mRotationOrder).V2VRef(nearest, a, r);
    if (flipped) a = OzmVector4(a[0] + 180.0, 180.0 - a[1], a[2] + 180.0);
    for (int k = 0; k < 3; ++k)
    {
        // Truncating and then correcting by the fraction rounds to the nearest turn. With
        // reference 190 and angle -10, turns is about 0.56, so n becomes 1 and the angle moves to
        // 350, which is 160 away instead of 200. A gap of exactly 180 is left alone.
        double turns = (r[k] - a[k]) / 360.0;
        double n = std::trunc(turns);
        double fraction = turns - n;
        // Half a turn plus two units in the last place.
        if (fraction > 0.5000000000000002)
            n += 1.0;
        else if (fraction < -0.5000000000000002)
            n -= 1.0;
        offsets[k] = n * 360.0 + (flipped ? 180.0 : 0.0);
    }
    return flipped;
}

namespace {

// The curve values of the first count children; a missing child or curve
// reads the neutral value.
void ChildCurveValues(VFCurveNode& node, int count, OzmTime time, const double* neutral, double* values)
{
    for (int k = 0; k < count; ++k)
    {
        VFCurveNode* child = node.Get(k);
        values[k] = child && child->GetCurve() ? double(child->GetCurve()->Evaluate(time)) : neutral[k];
    }
}

VFCurve* ChildCurve(VFCurveNode& node, int k)
{
    VFCurveNode* child = node.Get(k);
    return child ? child->GetCurve() : nullptr;
}

}  // namespace

bool VFCurveNode::ReplaceKeys(VFCurveNode& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys,
                              OzmTime offset)
{
    // start and stop are times in the source, while ts and te are the same range in this node. A
    // range of 10 to 20 with offset 5 lands on 15 to 25.
    OzmTime ts = start + offset, te = stop + offset;
    if (mLayerType == eLayerQuaternion)
    {
        if (GetCount() != source.GetCount()) return false;
        static const double identity[4] = {0.0, 0.0, 0.0, 1.0};
        double qs[4], qe[4];
        // Both ends are sampled before any curve is edited, since replacing keys would change what
        // these evaluations return.
        ChildCurveValues(*this, 4, ts, identity, qs);
        ChildCurveValues(*this, 4, te, identity, qe);
        double ls = OzmQuaternion(qs[0], qs[1], qs[2], qs[3]).Length();
        double le = OzmQuaternion(qe[0], qe[1], qe[2], qe[3]).Length();
        // All four components receive the same pair of lengths, because scaling them differently
        // would change the rotation they describe.
        for (int k = 0; k < 4; ++k)
        {
            VFCurve* mine = ChildCurve(*this, k);
            VFCurve* theirs = ChildCurve(source, k);
            if (mine && theirs)
                mine->ReplaceRangeScaled(*theirs, start, stop, OzmFloat(ls), OzmFloat(le), exactRange, boundaryKeys,
                                         offset);
        }
        return true;
    }
    if (mLayerType == eLayerRotation)
    {
        static const double zero[3] = {0.0, 0.0, 0.0};
        // Holds the largest key index found at ts over the three curves, or -1 if there are no
        // curves. Only an index above 0 leads to alignment at the start; otherwise o0 stays zero.
        double latest = -1.0;
        for (int k = 2; k >= 0; --k)
        {
            VFCurve* c = ChildCurve(*this, k);
            if (!c) continue;
            double index = c->KeyFind(ts);
            if (index > latest) latest = index;
        }
        double d0[3], d1[3], s0[3], s1[3];
        ChildCurveValues(*this, 3, ts, zero, d0);
        ChildCurveValues(*this, 3, te, zero, d1);
        ChildCurveValues(source, 3, start, zero, s0);
        ChildCurveValues(source, 3, stop, zero, s1);
        double o0[3] = {0.0, 0.0, 0.0}, o1[3];
        bool flipped0 = false;
        if (latest > 0.0)
        {
            flipped0 = RotationTurnOffsets(o0, s0, d0);
            // The source's end angles get the same shift as its start, so that the end is compared
            // with the source as it will be inserted. After a flip the middle axis is mirrored:
            // offset 180 and angle 30 give 150.
            s1[0] += o0[0];
            s1[1] = flipped0 ? o0[1] - s1[1] : s1[1] + o0[1];
            s1[2] += o0[2];
        }
        // The roles are swapped here: o0 moves the source towards this node at the start, while o1
        // moves this node's end angles towards the shifted source.
        bool flipped1 = RotationTurnOffsets(o1, d1, s1);
        for (int k = 0; k < 3; ++k)
        {
            VFCurve* mine = ChildCurve(*this, k);
            VFCurve* theirs = ChildCurve(source, k);
            if (!mine || !theirs) continue;
            // Only the middle axis changes sign in a flip, so the flags are passed for k == 1
            // alone.
            mine->ReplaceRangeWithOffsets(*theirs, start, stop, OzmFloat(o0[k]), OzmFloat(o1[k]), k == 1 && flipped0,
                                          k == 1 && flipped1, exactRange, boundaryKeys, offset);
        }
        return true;
    }
    bool result = false;
    if (mCurve && source.mCurve)
    {
        mCurve->ReplaceRange(*source.mCurve, start, stop, exactRange, boundaryKeys, offset);
        result = true;
    }
    int count = GetCount();
    // Children are paired by position, and with differing counts none of them is touched.
    if (count > 0 && count == source.GetCount())
    {
        for (int i = 0; i < count; ++i)
            result = mChildren.GetAt(i)->ReplaceKeys(*source.mChildren.GetAt(i), start, stop, exactRange, boundaryKeys,
                                                     offset);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Merging and baking

void VFCurveNode::CombineValues(double* result, const double* a, const double* b) const
{
    int n = mChildren.GetCount();
    switch (mLayerType)
    {
    case eLayerAdditive:
    case eLayerAdditive1:
        if (mCurve) result[0] = a[0] + b[0];
        for (int i = 0; i < n; ++i) result[i] = a[i] + b[i];
        break;
    case eLayerMultiplicative:
        if (mCurve) result[0] = a[0] * b[0];
        for (int i = 0; i < n; ++i) result[i] = a[i] * b[i];
        break;
    case eLayerRotation:
    {
        // In the node's rotation order, as evaluation composes layers.
        OzmRotationOrder order(mRotationOrder);
        OzmAMatrix ma, mb;
        order.V2M(ma, OzmVector4(a[0], a[1], a[2]));
        order.V2M(mb, OzmVector4(b[0], b[1], b[2]));
        OzmVector4 r;
        // The accumulated value a is the left factor. Matrix products do not commute, so swapping
        // the two would give another rotation.
        order.M2V(r, ma * mb);
        // Both inputs have been read by now, which lets MergeLayers pass the same array as result
        // and a.
        result[0] = r[0];
        result[1] = r[1];
        result[2] = r[2];
        break;
    }
    case eLayerQuaternion:
    {
        OzmQuaternion q = OzmQuaternion(a[0], a[1], a[2], a[3]).Product(OzmQuaternion(b[0], b[1], b[2], b[3]));
        for (int i = 0; i < 4; ++i) result[i] = q[i];
        break;
    }
    // For other layer types result keeps its contents, so in MergeLayers such a layer contributes
    // nothing.
    default:
        break;
    }
}

// values must hold at least max(child count, 4) doubles.
void VFCurveNode::MergeLayers(double* values, OzmTime time, int* hint)
{
    int local = 0;
    if (!hint) hint = &local;
    // values is both input and output: the caller seeds it with neutral values, and each layer,
    // starting with this node, is folded in by its own type. Additive layers of 10 and 5 on a seed
    // of 0 give 15.
    for (VFCurveNode* layer = this; layer; layer = layer->mNextLayer)
    {
        // Sized to what the layer writes and what the combination reads;
        // channels the layer lacks stay neutral.
        int size = Max(Max(layer->LayerValueCount(layer->mLayerId), layer->mChildren.GetCount()), 4);
        Values buffer(size);
        double* L = buffer.Get();
        int neutral = layer->GetNeutralValues(L);
        for (int i = neutral; i < size; ++i) L[i] = layer->mLayerType == eLayerMultiplicative ? 1.0 : 0.0;
        layer->EvaluateLayer(L, time, layer->mLayerId, hint);
        layer->CombineValues(values, values, L);
    }
}

bool VFCurveNode::BakeLayers(OzmTime start, OzmTime stop, OzmTime period)
{
    // A zero or negative period would keep t from advancing towards stop.
    if (period.Get() <= 0) return false;
    // Keys are collected in a separate node because each sample still evaluates this node's
    // existing curves; they are exchanged only after the last sample.
    VFCurveNode* work = Clone(false, false, false, -1);
    work->EnsureCurves();
    int children = mChildren.GetCount();
    int size = Max(Max(children, work->CurveValueCount()), 4);
    Values buffer(size);
    double* values = buffer.Get();
    Values warpBuffer(mTimeWarp ? Max(mTimeWarp->CurveValueCount(), 1) : 1);
    int hint = 0;
    bool haveReference = false;
    OzmVector4 reference;
    OzmRotationOrder order(mRotationOrder);

    OzmInt64 t = start.Get();
    OzmInt64 samples = 0;
    if (start <= stop)
    {
        for (;;)
        {
            OzmTime when(t);
            if (mTimeWarp)
            {
                double* w = warpBuffer.Get();
                // A returned pointer past w means a value was written, and it is taken as seconds.
                // The warp changes only the time that is evaluated; the key is still stored at t.
                if (mTimeWarp->GetCurveValues(w, OzmTime(t)) > w) when.SetSecondDouble(w[0]);
            }
            // Reseeded for every sample, because MergeLayers accumulates into values and would
            // otherwise add to the previous result.
            int neutral = GetNeutralValues(values);
            for (int i = neutral; i < size; ++i) values[i] = mLayerType == eLayerMultiplicative ? 1.0 : 0.0;
            MergeLayers(values, when, &hint);
            if (children > 0)
            {
                if (mLayerType == eLayerRotation)
                {
                    // Nearest to the previous sample, as its keys store it.
                    OzmVector4 nearest;
                    // Keeps the baked curves continuous: after a sample of 179 on one axis, -179
                    // is stored as 181 when the other axes hold still. Without this, interpolation
                    // between the keys would spin almost a full turn.
                    order.V2VRef(nearest, OzmVector4(values[0], values[1], values[2]),
                                 haveReference ? reference : OzmVector4());
                    for (int k = 0; k < 3; ++k)
                    {
                        values[k] = nearest[k];
                        reference[k] = double(OzmFloat(nearest[k]));
                    }
                    haveReference = true;
                }
                work->AppendKeys(OzmTime(t), values);
            }
            else if (work->mCurve)
            {
                work->mCurve->KeyAppend(OzmTime(t), OzmFloat(values[0]));
            }
            // With start 0, stop 10 and period 4, keys land on 0, 4, 8 and 12, so the last key
            // lies beyond stop and the whole range is covered.
            ++samples;
            // The first sample past stop is the last; the key limit and the
            // end of the time range stop the bake too.
            if (t > stop.Get() || samples >= VFCurve::kMaxKeyCount) break;
            // Comparing against the limit minus period avoids computing a sum that could overflow.
            if (t > OzmTime::kInfinite - period.Get()) break;
            t += period.Get();
        }
    }

    // Takes ownership of fresh, which is either handed to node or deleted. Color, tag and current
    // value are read from the old curve before SetCurve replaces it.
    auto install = [](VFCurveNode* node, VFCurve* fresh) {
        VFCurve* old = node->mCurve;
        if (!old)
        {
            delete fresh;
            return;
        }
        const OzmFloat* c = old->GetColor();
        fresh->SetColor(c[0], c[1], c[2]);
        fresh->SetTag(old->GetTag());
        fresh->SetDefaultValue(old->GetValue());
        node->SetCurve(fresh, true);
    };
    if (children == 0)
    {
        // Detaching the curve from work first keeps it alive when work is deleted below.
        install(this, work->SetCurve(nullptr, false));
    }
    else
    {
        for (int i = 0; i < children && i < work->GetCount(); ++i)
            install(mChildren.GetAt(i), work->Get(i)->SetCurve(nullptr, false));
    }
    delete work;
    return true;
}

// True needs at least one key, so a tree without keys gives false. The layers flag is passed down
// to children as well.
bool VFCurveNode::HasOnlyInterpolation(OzmUInt32 mask, bool includeLayers) const
{
    struct Walk
    {
        static void Run(const VFCurveNode* node, OzmUInt32 mask, bool layers, bool& keys, bool& mismatch)
        {
            if (layers && node->GetNextLayer()) Run(node->GetNextLayer(), mask, layers, keys, mismatch);
            for (int i = 0; i < node->GetCount(); ++i) Run(node->Get(i), mask, layers, keys, mismatch);
            const VFCurve* curve = node->GetCurve();
            if (!curve) return;
            int count = curve->KeyGetCount();
            if (count > 0) keys = true;
            // A key passes if it shares at least one bit with mask within 0xE. Flags 0x8 fail
            // against mask 0x6 and pass against 0xA.
            for (int k = 0; k < count && !mismatch; ++k)
                if ((curve->KeyGetFlags(k) & 0xE & mask) == 0) mismatch = true;
        }
    };
    bool keys = false, mismatch = false;
    Walk::Run(this, mask, includeLayers, keys, mismatch);
    return keys && !mismatch;
}
