// Evaluation of legacy curve-node trees: time warp, cache, layer blending
// and the quaternion interpolation of rotation nodes.

#include <cmath>

#include "animation/legacy/vf_curve_node.h"
#include "base/alloc.h"
#include "base/amatrix.h"
#include "base/rotation_order.h"
#include "base/vector4.h"

namespace {

// Values of up to this many doubles are evaluated on the stack; wider nodes
// (possible from files) take a block from the hooks.
constexpr int kLocalValues = 16;

class ValueBuffer
{
public:
    explicit ValueBuffer(int count)
        : mData(count <= kLocalValues ? mLocal : static_cast<double*>(OzmMemAlloc(sizeof(double) * size_t(count))))
    {
        if (!mData) throw std::bad_alloc();
    }
    ~ValueBuffer()
    {
        if (mData != mLocal) OzmMemFree(mData);
    }
    double* Get() { return mData; }

private:
    ValueBuffer(const ValueBuffer&) = delete;
    ValueBuffer& operator=(const ValueBuffer&) = delete;
    double mLocal[kLocalValues];
    double* mData;
};

double NeutralOf(int layerType, int i)
{
    if (layerType == VFCurveNode::eLayerMultiplicative) return 1.0;
    if (layerType == VFCurveNode::eLayerQuaternion) return i == 3 ? 1.0 : 0.0;
    return 0.0;
}

OzmQuaternion QuatOf(const double* v)
{
    return OzmQuaternion(v[0], v[1], v[2], v[3]);
}

// The first value a node writes; false when it writes none.
bool FirstValue(VFCurveNode* node, OzmTime time, int* hint, bool useCache, double& out)
{
    int count = node->ValueCount();
    if (count <= 0) return false;
    ValueBuffer buffer(count);
    node->Evaluate(buffer.Get(), time, hint, useCache);
    out = buffer.Get()[0];
    return true;
}

OzmAMatrix MatrixOf(const OzmRotationOrder& order, const double* angles)
{
    OzmAMatrix m;
    order.V2M(m, OzmVector4(angles[0], angles[1], angles[2]));
    return m;
}

// The auto-value slope of one side of a key, from the secant on that side
// (own) and on the other side.
double AutoSlope(double x, double own, double other, bool ownSteeper)
{
    double slope = ((100.0 - x) * other + (100.0 + x) * own) / 200.0;
    if (x > 500.0)
    {
        double u = (x - 500.0) / 500.0;
        slope += u * u * (ownSteeper ? 1000.0 : -1000.0);
    }
    else if (x < -500.0)
    {
        double u = (x + 500.0) / 500.0;
        slope += u * u * (ownSteeper ? -1000.0 : 1000.0);
    }
    return slope;
}

double RightAutoSlope(double x, double left, double right)
{
    if (std::fabs(x + 100.0) < 1e-5) return left;
    bool steeper = std::fabs(left - right) < 1e-5 ? right >= left : right > left;
    return AutoSlope(x, right, left, steeper);
}

double LeftAutoSlope(double x, double left, double right)
{
    if (std::fabs(x - 100.0) < 1e-5) return left;
    if (std::fabs(x + 100.0) < 1e-5) return right;
    return AutoSlope(x, left, right, left > right);
}

}  // namespace

// ---------------------------------------------------------------------------
// Quaternion helpers

QuatArc QuatArcOf(const OzmQuaternion& a, const OzmQuaternion& b)
{
    QuatArc arc;
    arc.mFrom = a;
    arc.mTo = b;
    double c = a.DotProduct(b);
    if (c < 0.0)
    {
        c = -c;
        arc.mSign = -1.0;
    }
    arc.mCurved = 1.0 - c > 2.220446049250313e-16;
    if (arc.mCurved)
    {
        arc.mTheta = std::acos(c);
        arc.mSin = std::sin(arc.mTheta);
    }
    return arc;
}

OzmQuaternion QuatArcAt(const QuatArc& arc, double u)
{
    double wa = 1.0 - u, wb = u;
    if (arc.mCurved)
    {
        wa = std::sin((1.0 - u) * arc.mTheta) / arc.mSin;
        wb = std::sin(u * arc.mTheta) / arc.mSin;
    }
    return arc.mFrom * wa + arc.mTo * (arc.mSign * wb);
}

OzmQuaternion QuatSlerp(const OzmQuaternion& a, const OzmQuaternion& b, double u)
{
    return QuatArcAt(QuatArcOf(a, b), u);
}

OzmQuaternion QuatLerp(const OzmQuaternion& a, const OzmQuaternion& b, double u)
{
    return a * (1.0 - u) + b * u;
}

OzmQuaternion QuatDouble(const OzmQuaternion& a, const OzmQuaternion& b)
{
    return b * (2.0 * a.DotProduct(b)) - a;
}

OzmQuaternion QuatBezierSlerp(const OzmQuaternion& p0, const OzmQuaternion& p1, const OzmQuaternion& p2,
                              const OzmQuaternion& p3, double u)
{
    const QuatArc arcs[3] = {QuatArcOf(p0, p1), QuatArcOf(p1, p2), QuatArcOf(p2, p3)};
    return QuatBezierSlerp(arcs, u);
}

OzmQuaternion QuatBezierSlerp(const QuatArc* arcs, double u)
{
    OzmQuaternion a = QuatArcAt(arcs[0], u), b = QuatArcAt(arcs[1], u), c = QuatArcAt(arcs[2], u);
    return QuatSlerp(QuatSlerp(a, b, u), QuatSlerp(b, c, u), u);
}

OzmQuaternion QuatBezierLerp(const OzmQuaternion& p0, const OzmQuaternion& p1, const OzmQuaternion& p2,
                             const OzmQuaternion& p3, double u)
{
    OzmQuaternion a = QuatLerp(p0, p1, u), b = QuatLerp(p1, p2, u), c = QuatLerp(p2, p3, u);
    return QuatLerp(QuatLerp(a, b, u), QuatLerp(b, c, u), u);
}

OzmQuaternion QuatSplineTangent(const OzmQuaternion& previous, const OzmQuaternion& current, const OzmQuaternion& next,
                                bool incoming)
{
    OzmQuaternion p = QuatDouble(previous, current) + next;
    p.Normalize();
    if (incoming) p = QuatDouble(p, current);
    return QuatSlerp(current, p, 1.0 / 3.0);
}

// ---------------------------------------------------------------------------
// Counts

int VFCurveNode::ValueCount() const
{
    int count = mCurve ? 1 : 0;
    if ((mLayerType == eLayerQuaternion && mLayerId == 0) || mLayerType == eLayerRotation) return count + 3;
    for (int i = 0; i < mChildren.GetCount(); ++i) count += mChildren.GetAt(i)->ValueCount();
    return count;
}

int VFCurveNode::CurveValueCount() const
{
    int count = mCurve ? 1 : 0;
    for (int i = 0; i < mChildren.GetCount(); ++i) count += mChildren.GetAt(i)->CurveValueCount();
    return count;
}

int VFCurveNode::LayerValueCount(int layerId) const
{
    for (const VFCurveNode* n = this; n; n = n->mNextLayer)
    {
        if (n->mLayerId > layerId) return 0;
        if (n->mLayerId != layerId) continue;
        int count = n->mCurve ? 1 : 0;
        if (n->mLayerType == eLayerRotation) return count + 3;
        for (int i = 0; i < n->mChildren.GetCount(); ++i) count += n->mChildren.GetAt(i)->LayerValueCount(layerId);
        return count;
    }
    return 0;
}

int VFCurveNode::GetNeutralValues(double* values) const
{
    if (mLayerType == eLayerQuaternion)
    {
        values[0] = values[1] = values[2] = 0.0;
        values[3] = 1.0;
        return 4;
    }
    int n = mChildren.GetCount() > 0 ? mChildren.GetCount() : (mCurve ? 1 : 0);
    double v = mLayerType == eLayerMultiplicative ? 1.0 : 0.0;
    for (int i = 0; i < n; ++i) values[i] = v;
    return n;
}

// ---------------------------------------------------------------------------
// Evaluation

double* VFCurveNode::Evaluate(double* values, OzmTime time, int* hint, bool useCache)
{
    int local = 0;
    if (!hint) hint = &local;
    if (mTimeWarp)
    {
        int warpHint = 0;
        double seconds;
        if (FirstValue(mTimeWarp, time, &warpHint, useCache, seconds)) time.SetSecondDouble(seconds);
    }
    return EvaluateBody(values, time, hint, useCache);
}

double VFCurveNode::ChannelValue(int i, OzmTime time, int* hint, bool useCache, double neutral)
{
    VFCurveNode* child = Get(i);
    if (!child) return neutral;
    double value;
    return FirstValue(child, time, hint, useCache, value) ? value : neutral;
}

double* VFCurveNode::EvaluateBody(double* values, OzmTime time, int* hint, bool useCache)
{
    bool cacheable = useCache && mLayerId == 0;
    if (cacheable && mCacheState == 2 && mCacheTime == time)
    {
        for (int i = 0; i < mCacheCount; ++i) values[i] = mCache[i];
        return values + mCacheCount;
    }
    double* p = values;
    if (mCurve) *p++ = useCache ? mCurve->EvaluateCandidate(time, hint) : mCurve->Evaluate(time, hint);
    double* childValues = p;
    bool quaternion = mLayerType == eLayerQuaternion && mLayerId == 0;
    OzmQuaternion q;
    if (quaternion)
    {
        for (int i = 0; i < 4; ++i) q[i] = ChannelValue(i, time, hint, useCache, NeutralOf(eLayerQuaternion, i));
    }
    else if (mLayerType == eLayerRotation)
    {
        p = EvaluateRotation(p, time, hint, useCache);
    }
    else
    {
        for (int i = 0; i < mChildren.GetCount(); ++i) p = mChildren.GetAt(i)->Evaluate(p, time, hint, useCache);
    }

    if (mNextLayer)
    {
        // The next layer's values, padded with neutral values so that a layer
        // missing channels leaves them unchanged.
        int written = mNextLayer->ValueCount();
        int size = written > 4 ? written : 4;
        ValueBuffer buffer(size);
        double* L = buffer.Get();
        for (int i = 0; i < size; ++i) L[i] = NeutralOf(mLayerType, i);
        written = int(mNextLayer->Evaluate(L, time, nullptr, useCache) - L);
        double* V = quaternion ? q.Buffer() : childValues;
        int count = quaternion ? 4 : int(p - childValues);
        if (mCurve)
        {
            if (mLayerType == eLayerAdditive || mLayerType == eLayerAdditive1)
                values[0] += L[0];
            else if (mLayerType == eLayerMultiplicative)
                values[0] = L[0] * values[0];
        }
        else if (mLayerType == eLayerAdditive || mLayerType == eLayerAdditive1 || mLayerType == eLayerMultiplicative)
        {
            int n = written < count ? written : count;
            for (int i = n - 1; i >= 0; --i) V[i] = mLayerType == eLayerMultiplicative ? V[i] * L[i] : V[i] + L[i];
        }
        else if (mLayerType == eLayerRotation && count >= 3)
        {
            OzmRotationOrder order(mRotationOrder);
            OzmAMatrix m = MatrixOf(order, V) * MatrixOf(order, L);
            OzmVector4 r;
            order.M2V(r, m);
            V[0] = r[0];
            V[1] = r[1];
            V[2] = r[2];
        }
        else if (mLayerType == eLayerQuaternion && count >= 4)
        {
            OzmQuaternion product = QuatOf(V).Product(QuatOf(L));
            for (int i = 0; i < 4; ++i) V[i] = product[i];
        }
    }

    if (quaternion)
    {
        OzmAMatrix m;
        m.SetQ(q);
        OzmVector4 r = m.GetR();
        *p++ = r[0];
        *p++ = r[1];
        *p++ = r[2];
    }

    if (cacheable)
    {
        int count = int(p - values);
        // Wider nodes are not cached.
        if (count <= kCacheSize)
        {
            for (int i = 0; i < count; ++i) mCache[i] = values[i];
            mCacheCount = count;
            mCacheState = 2;
            mCacheTime = time;
        }
        else
        {
            mCacheState = 1;
            mCacheTime = OzmTime(OzmTime::kInfinite);
        }
    }
    return p;
}

double* VFCurveNode::EvaluateLayer(double* values, OzmTime time, int layerId, int* hint)
{
    int local = 0;
    if (!hint) hint = &local;
    for (VFCurveNode* n = this; n; n = n->mNextLayer)
    {
        if (n->mLayerId > layerId) break;
        if (n->mLayerId != layerId) continue;
        double* p = values;
        if (n->mCurve) *p++ = n->mCurve->Evaluate(time, hint);
        if (n->mLayerType == eLayerRotation) return n->EvaluateRotation(p, time, hint, false);
        for (int i = 0; i < n->mChildren.GetCount(); ++i)
            p = n->mChildren.GetAt(i)->EvaluateLayer(p, time, layerId, hint);
        return p;
    }
    return values;
}

double* VFCurveNode::GetCurveValues(double* values, OzmTime time, int* hint)
{
    int local = 0;
    if (!hint) hint = &local;
    double* p = values;
    if (mCurve) *p++ = mCurve->Evaluate(time, hint);
    for (int i = 0; i < mChildren.GetCount(); ++i) p = mChildren.GetAt(i)->GetCurveValues(p, time, hint);
    return p;
}

// ---------------------------------------------------------------------------
// Rotation nodes

double* VFCurveNode::EvaluateChannelsSeparately(double* values, OzmTime time, int* hint, bool useCache)
{
    for (int k = 0; k < 3; ++k) values[k] = ChannelValue(k, time, hint, useCache, 0.0);
    return values + 3;
}

// The curve values of channels 0 to 2; a missing channel or curve reads 0.
void VFCurveNode::CurveChannels(double* values, OzmTime time, const int* hints)
{
    for (int k = 0; k < 3; ++k)
    {
        VFCurveNode* child = Get(k);
        int hint = hints[k] > 0 ? hints[k] : 0;
        values[k] = child && child->mCurve ? double(child->mCurve->Evaluate(time, &hint)) : 0.0;
    }
}

double* VFCurveNode::EvaluateRotation(double* values, OzmTime time, int* hint, bool useCache)
{
    VFCurveNode* X = Get(0);
    VFCurveNode* Y = Get(1);
    VFCurveNode* Z = Get(2);
    if (mQuatMode == eQuatInterpOff || !X || !Y || !Z || !X->mCurve || X->mCurve->KeyGetCount() < 2)
        return EvaluateChannelsSeparately(values, time, hint, useCache);

    VFCurve* cx = X->mCurve;
    int count = cx->KeyGetCount();
    double index = cx->KeyFindExtrapolated(time, hint);
    double fm = std::floor(index), ff = std::ceil(index);
    if (fm == ff || fm < 0.0 || ff > double(count - 1)) return EvaluateChannelsSeparately(values, time, hint, useCache);
    int m = int(fm), f = int(ff);
    double u = index - fm;
    double out[3];
    if (mQuatMode == eQuatInterpClassic)
    {
        if (!EvaluateRotationClassic(out, time, index, m, f))
            return EvaluateChannelsSeparately(values, time, hint, useCache);
    }
    else
    {
        OzmTime tm = cx->KeyGetTime(m), tf = cx->KeyGetTime(f);
        OzmTime tp = m - 1 >= 0 ? cx->KeyGetTime(m - 1) : OzmTime(tm.Get() - (tf.Get() - tm.Get()));
        OzmTime tn = f + 1 < count ? cx->KeyGetTime(f + 1) : OzmTime(tf.Get() + (tf.Get() - tm.Get()));
        OzmTime times[4] = {tp, tm, tf, tn};
        int keyHints[4] = {m - 1, m, f, f + 1};
        RotationKeys& keys = KeyRotations(times, keyHints, false, true, true);
        const OzmQuaternion* q = keys.mQ;
        OzmQuaternion r;
        bool hold = false;
        if (mQuatMode == eQuatInterpTangentDependent &&
            cx->KeyGetInterpolation(m) == OzmAnimCurveDef::eInterpolationConstant)
        {
            r = (cx->KeyGetFlags(m) & OzmAnimCurveDef::eConstantNext) ? q[2] : q[1];
            hold = true;
        }
        if (!hold)
        {
            // The arcs between the segment's fixed quaternions are kept with
            // its key rotations; only the points on them depend on u.
            if (mQuatMode == eQuatInterpSlerp)
            {
                if (keys.mArcs != RotationKeys::eSlerpArc)
                {
                    keys.mArc[0] = QuatArcOf(q[1], q[2]);
                    keys.mArcs = RotationKeys::eSlerpArc;
                }
                r = QuatArcAt(keys.mArc[0], u);
            }
            else
            {
                if (keys.mArcs != RotationKeys::eBezierArcs)
                {
                    OzmQuaternion leaving = QuatSplineTangent(q[0], q[1], q[2], false);
                    OzmQuaternion arriving = QuatSplineTangent(q[1], q[2], q[3], true);
                    keys.mArc[0] = QuatArcOf(q[1], leaving);
                    keys.mArc[1] = QuatArcOf(leaving, arriving);
                    keys.mArc[2] = QuatArcOf(arriving, q[2]);
                    keys.mArcs = RotationKeys::eBezierArcs;
                }
                r = QuatBezierSlerp(keys.mArc, u);
            }
        }
        OzmAMatrix R;
        R.SetQ(r);
        OzmVector4 v;
        OzmRotationOrder(mRotationOrder).M2V(v, keys.mB * R);
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    }

    for (int k = 0; k < 3; ++k) values[k] = out[k];
    if (useCache)
    {
        for (int k = 0; k < 3; ++k)
        {
            VFCurveNode* child = Get(k);
            if (child->mCurve) child->mCurve->ClearCandidate();
            if (mLayerId == 0)
            {
                child->mCacheState = 2;
                child->mCacheCount = 1;
                child->mCache[0] = out[k];
                child->mCacheTime = time;
            }
        }
    }
    return values + 3;
}

VFCurveNode::RotationKeys& VFCurveNode::KeyRotations(const OzmTime* times, const int* keyHints, bool classic,
                                                     bool hasPrevious, bool hasNext)
{
    // The channels' curves as they are now: a missing one evaluates as 0 and
    // stamps as the empty stamp.
    VFCurveStamp stamps[3];
    for (int c = 0; c < 3; ++c)
    {
        VFCurveNode* child = Get(c);
        if (child && child->mCurve) stamps[c] = child->mCurve->GetEditStamp();
    }
    if (!mRotationKeys) mRotationKeys = new RotationKeys;
    RotationKeys& k = *mRotationKeys;
    bool same = k.mValid && k.mOrder == mRotationOrder && k.mClassic == classic && k.mHasPrevious == hasPrevious &&
                k.mHasNext == hasNext;
    for (int i = 0; i < 4 && same; ++i) same = k.mTimes[i] == times[i].Get();
    for (int c = 0; c < 3 && same; ++c) same = k.mStamps[c] == stamps[c];
    if (same) return k;

    double euler[4][3];
    for (int i = 0; i < 4; ++i)
    {
        int hints[3] = {keyHints[i], keyHints[i], keyHints[i]};
        CurveChannels(euler[i], times[i], hints);
    }
    k.mValid = false;
    k.mArcs = RotationKeys::eNoArcs;
    OzmRotationOrder order(mRotationOrder);
    OzmAMatrix M[4];
    for (int i = 0; i < 4; ++i) M[i] = MatrixOf(order, euler[i]);
    k.mB = M[1];
    k.mBInverse = M[1].Inverse();
    for (int i = 0; i < 4; ++i) M[i] = k.mBInverse * M[i];
    // Without a previous or next key the classic mode mirrors the segment.
    if (classic && !hasPrevious) M[0] = M[2].Inverse();
    if (classic && !hasNext) M[3] = M[2] * M[2];
    for (int i = 0; i < 4; ++i) k.mQ[i] = M[i].GetQ();
    if (k.mQ[0].DotProduct(k.mQ[1]) < 0.0) k.mQ[1] = -k.mQ[1];
    if (k.mQ[1].DotProduct(k.mQ[2]) < 0.0) k.mQ[2] = -k.mQ[2];
    if (k.mQ[3].DotProduct(k.mQ[2]) < 0.0) k.mQ[3] = -k.mQ[3];
    for (int i = 0; i < 4; ++i) k.mTimes[i] = times[i].Get();
    for (int c = 0; c < 3; ++c) k.mStamps[c] = stamps[c];
    k.mOrder = mRotationOrder;
    k.mClassic = classic;
    k.mHasPrevious = hasPrevious;
    k.mHasNext = hasNext;
    k.mValid = true;
    return k;
}

bool VFCurveNode::EvaluateRotationClassic(double* out, OzmTime time, double index, int m, int f)
{
    VFCurve* cx = Get(0)->mCurve;
    VFCurve* cy = Get(1)->mCurve;
    VFCurve* cz = Get(2)->mCurve;
    OzmUInt32 interpolation = cx->KeyGetInterpolation(m);
    if (interpolation != OzmAnimCurveDef::eInterpolationCubic && interpolation != OzmAnimCurveDef::eInterpolationLinear)
        return false;

    int count = cx->KeyGetCount();
    double u = index - double(m);
    OzmTime tm = cx->KeyGetTime(m), tf = cx->KeyGetTime(f);
    bool hasPrevious = m - 1 >= 0, hasNext = f + 1 < count;
    OzmTime tp = hasPrevious ? cx->KeyGetTime(m - 1) : OzmTime(tm.Get() - (tf.Get() - tm.Get()));
    OzmTime tn = hasNext ? cx->KeyGetTime(f + 1) : OzmTime(tf.Get() + (tf.Get() - tm.Get()));
    OzmRotationOrder order(mRotationOrder);

    OzmTime times[4] = {tp, tm, tf, tn};
    int keyHints[4] = {m - 1, m, f, f + 1};
    const RotationKeys& keys = KeyRotations(times, keyHints, true, hasPrevious, hasNext);
    const OzmAMatrix& B = keys.mB;
    const OzmAMatrix& Binv = keys.mBInverse;
    OzmQuaternion q0 = keys.mQ[0], q1 = keys.mQ[1], q2 = keys.mQ[2], q3 = keys.mQ[3];

    OzmQuaternion r;
    if (interpolation == OzmAnimCurveDef::eInterpolationLinear)
    {
        r = QuatLerp(q1, q2, u);
    }
    else
    {
        // Where the other channels' keys lie, for the cubic tangents only.
        int floors[3] = {m, -1, -1}, ceils[3] = {f, -1, -1};
        for (int k = 1; k < 3; ++k)
        {
            VFCurve* c = Get(k)->mCurve;
            if (!c || c->KeyGetCount() == 0) continue;
            int h = 0;
            double i = c->KeyFindExtrapolated(time, &h);
            floors[k] = int(std::floor(i));
            ceils[k] = int(std::ceil(i));
        }
        double dp = VFCurveTickSpan(tp.Get(), tm.Get()) * VFCurve::kSecondsPerTick;
        double d = VFCurveTickSpan(tm.Get(), tf.Get()) * VFCurve::kSecondsPerTick;
        double dn = VFCurveTickSpan(tf.Get(), tn.Get()) * VFCurve::kSecondsPerTick;
        OzmQuaternion U = q1 - q0, V = q2 - q1, W = q3 - q2;
        if (dp > 0.0) U /= dp;
        if (d > 0.0) V /= d;
        if (dn > 0.0) W /= dn;
        OzmQuaternion C1, C2;
        bool c1Given = false, c2Given = false;
        auto controlQuat = [&](const double* e) {
            OzmAMatrix c;
            c.SetR(OzmVector4(e[0], e[1], e[2]));
            return (Binv * c).GetQ();
        };
        // Whether channel k's key at index i lies at time t.
        auto keyAt = [](VFCurve* c, int i, OzmTime t) {
            return c && i >= 0 && i < c->KeyGetCount() && c->KeyGetTime(i) == t;
        };

        OzmUInt32 modeM = cx->KeyGetTangentMode(m);
        OzmQuaternion T1;
        if (modeM == OzmAnimCurveDef::eTangentTCB)
        {
            double t = cx->KeyGetDataValue(m, OzmAnimCurveDef::eTCBTension);
            double c = cx->KeyGetDataValue(m, OzmAnimCurveDef::eTCBContinuity);
            double b = cx->KeyGetDataValue(m, OzmAnimCurveDef::eTCBBias);
            OzmQuaternion left = dp > 0.0 ? U * ((1 + c) * (1 + b)) : V * ((1 - c) * (1 - b));
            T1 = (left + V * ((1 - c) * (1 - b))) * ((1 - t) / 2);
        }
        else if (modeM & OzmAnimCurveDef::eTangentAuto)
        {
            double bal[4];
            bal[0] = cx->KeyGetRightAuto(m);
            bal[1] = floors[1] > 0 && keyAt(cy, floors[1], tm) ? cy->KeyGetRightAuto(floors[1]) : 0.0;
            bal[2] = floors[2] > 0 && keyAt(cz, floors[2], tm) ? cz->KeyGetRightAuto(floors[2]) : 0.0;
            bal[3] = (bal[0] + bal[1] + bal[2]) / 3.0;
            for (int k = 0; k < 4; ++k) T1[k] = RightAutoSlope(bal[k], U[k], V[k]);
        }
        else
        {
            double e[3];
            e[0] = cx->KeyGetRightBezierValue(m);
            OzmTime third(tm.Get() + (tf.Get() - tm.Get()) / 3);
            e[1] = keyAt(cy, floors[1], tm) ? cy->KeyGetRightBezierValue(floors[1]) : (cy ? cy->Evaluate(third) : 0.0);
            e[2] = keyAt(cz, floors[2], tm) ? cz->KeyGetRightBezierValue(floors[2]) : (cz ? cz->Evaluate(third) : 0.0);
            C1 = controlQuat(e);
            c1Given = true;
        }

        OzmUInt32 modeF = cx->KeyGetTangentMode(f);
        OzmQuaternion T2;
        if (modeF == OzmAnimCurveDef::eTangentTCB)
        {
            double t = cx->KeyGetDataValue(f, OzmAnimCurveDef::eTCBTension);
            double c = cx->KeyGetDataValue(f, OzmAnimCurveDef::eTCBContinuity);
            double b = cx->KeyGetDataValue(f, OzmAnimCurveDef::eTCBBias);
            OzmQuaternion right = dn > 0.0 ? W * ((1 + c) * (1 - b)) : V * ((1 - c) * (1 + b));
            T2 = (V * ((1 - c) * (1 + b)) + right) * ((1 - t) / 2);
        }
        else if (modeF & OzmAnimCurveDef::eTangentAuto)
        {
            double bal[4];
            bal[0] = cx->KeyGetLeftAuto(f);
            bal[1] = cy && ceils[1] < cy->KeyGetCount() - 1 && keyAt(cy, ceils[1], tf) ? cy->KeyGetLeftAuto(ceils[1])
                                                                                       : bal[0];
            bal[2] = cz && ceils[2] < cz->KeyGetCount() - 1 && keyAt(cz, ceils[2], tf) ? cz->KeyGetLeftAuto(ceils[2])
                                                                                       : bal[0];
            bal[3] = (bal[0] + bal[1] + bal[2]) / 3.0;
            for (int k = 0; k < 4; ++k) T2[k] = LeftAutoSlope(bal[k], V[k], W[k]);
        }
        else
        {
            double e[3];
            e[0] = cx->KeyGetLeftBezierValue(f);
            OzmTime third(tf.Get() - (tf.Get() - tm.Get()) / 3);
            e[1] = keyAt(cy, ceils[1], tf) ? cy->KeyGetLeftBezierValue(ceils[1]) : (cy ? cy->Evaluate(third) : 0.0);
            e[2] = keyAt(cz, ceils[2], tf) ? cz->KeyGetLeftBezierValue(ceils[2]) : (cz ? cz->Evaluate(third) : 0.0);
            C2 = controlQuat(e);
            c2Given = true;
        }
        if (!c1Given) C1 = q1 + T1 * (d / 3.0);
        if (!c2Given) C2 = q2 - T2 * (d / 3.0);
        if (C1.DotProduct(q1) < 0.0) C1 = -C1;
        if (C2.DotProduct(C1) < 0.0) C2 = -C2;
        if (q2.DotProduct(C2) < 0.0) q2 = -q2;
        r = QuatBezierLerp(q1, C1, C2, q2, u);
    }
    OzmAMatrix R;
    R.SetQ(r);
    OzmVector4 v;
    order.M2V(v, B * R);
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return true;
}
