/*
 * Turns the op stack of an Alembic transform into a node's translation, rotation and scaling,
 * either as one static value or as curves on a layer. Both paths start with FindProps, choose a
 * sample index from a time and go through ValuesAt, where SampleMatrix multiplies the ops into one
 * matrix that is then split into nine values. Their order, translation, rotation, scaling with X,
 * Y, Z in each, is shared by the static setter and the curve table. Matrices here are for row
 * vectors, so translation sits in the last row.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "base/amatrix.h"
#include "fileio/alembic/alembic_archive.h"
#include "fileio/read/byte_cursor.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Operation kinds of the op stack (high four bits of each op byte) and
// the values each takes.
enum
{
    // The numbers are the stored codes and also index kChannels, so the order is fixed and a new
    // kind needs an entry there too.
    eScale = 0,
    eTranslate,
    eRotate,
    eMatrix,
    eRotateX,
    eRotateY,
    eRotateZ,
    eOpKinds
};
// Doubles each kind takes, in enum order: eRotate takes an axis and an angle, the single-axis
// rotations the angle alone.
constexpr int kChannels[eOpKinds] = {3, 3, 4, 16, 1, 1, 1};
// Keys one transform gets at most.
constexpr uint32_t kMaxKeys = 1u << 16;

using Matrix = double[4][4];

void Identity(Matrix m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

// Rotation about a unit axis, for row vectors.
void AxisAngle(Matrix m, double x, double y, double z, double degrees)
{
    Identity(m);
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction; the matrix stays the identity and the division below is
    // avoided.
    if (length == 0.0) return;
    x /= length, y /= length, z /= length;
    const double a = degrees * (3.14159265358979323846 / 180.0);
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    // The signs of the sine terms follow from row vectors: 90 degrees about Z gives m[0][1] = 1,
    // so (1, 0, 0) becomes (0, 1, 0).
    m[0][0] = t * x * x + c, m[0][1] = t * x * y + s * z, m[0][2] = t * x * z - s * y;
    m[1][0] = t * x * y - s * z, m[1][1] = t * y * y + c, m[1][2] = t * y * z + s * x;
    m[2][0] = t * x * z + s * y, m[2][1] = t * y * z - s * x, m[2][2] = t * z * z + c;
}

// m := op * m: the first op of the stack is applied last.
void PreMultiply(Matrix m, const Matrix op)
{
    // Built apart from m, because every row of the product still reads all the old rows of m.
    Matrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result[r][c] = op[r][0] * m[0][c] + op[r][1] * m[1][c] + op[r][2] * m[2][c] + op[r][3] * m[3][c];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = result[r][c];
}

// The bytes of a uint8 property (scalar or array) at a sample.
bool ReadBytes(const OzmAbcFile& file, int property, uint32_t index, std::vector<uint8_t>& out)
{
    out.clear();
    OzmAbcSample sample;
    if (!file.ReadSample(property, index, sample)) return false;
    const int pod = file.Properties()[property].mPod;
    if (pod != eOzmAbcUint8) return false;
    out.assign(sample.mData, sample.mData + sample.mBytes);
    return true;
}

bool ReadDoubles(const OzmAbcFile& file, int property, uint32_t index, std::vector<double>& out)
{
    out.clear();
    OzmAbcSample sample;
    if (!file.ReadSample(property, index, sample)) return false;
    const OzmAbcProperty& p = file.Properties()[property];
    if (p.mPod != eOzmAbcFloat64 && p.mPod != eOzmAbcFloat32) return false;
    // The integer division drops a tail too short for a whole value.
    const size_t count = p.mPod == eOzmAbcFloat64 ? sample.mBytes / 8 : sample.mBytes / 4;
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = p.mPod == eOzmAbcFloat64 ? OzmLoad<double>(sample.mData + 8 * i, false)
                                          : OzmLoad<float>(sample.mData + 4 * i, false);
    return true;
}

// Property indices of one transform, negative where the property is absent.
struct XformProps
{
    int mOps = -1, mVals = -1, mTiming = -1;
};

bool FindProps(const OzmAbcFile& file, int object, XformProps& props)
{
    if (object <= 0 || size_t(object) >= file.Objects().size()) return false;
    if (OzmAlembicSchemaKind(file.Objects()[object]) != OzmAlembicSchemaReader::eXform) return false;
    const int schema = file.FindProperty(file.Objects()[object].mProperties, ".xform");
    if (schema < 0) return false;
    props.mOps = file.FindProperty(schema, ".ops");
    props.mVals = file.FindProperty(schema, ".vals");
    // Sample count and sampling come from the values; without them .inherits stands in, and if
    // that is absent too mTiming stays negative.
    props.mTiming = props.mVals >= 0 ? props.mVals : file.FindProperty(schema, ".inherits");
    return true;
}

// The matrix of the sample at index; false for values that do not fit the
// op stack.
bool SampleMatrix(const OzmAbcFile& file, const XformProps& props, uint32_t index, Matrix m)
{
    Identity(m);
    std::vector<uint8_t> ops;
    std::vector<double> vals;
    // The ops are taken from sample 0 for every index; only the values follow the index. An absent
    // property leaves its list empty, and no ops at all give the identity.
    if (props.mOps >= 0 && !ReadBytes(file, props.mOps, 0, ops)) return false;
    if (props.mVals >= 0 && !ReadDoubles(file, props.mVals, index, vals)) return false;
    size_t at = 0;
    for (uint8_t op : ops)
    {
        // A byte of 0x10 gives kind 1, a translation, which takes three doubles.
        const int kind = op >> 4;
        if (kind >= eOpKinds) return false;
        const size_t n = size_t(kChannels[kind]);
        // Refuses a stack that needs more values than the sample has: of 5 values a translation
        // leaves 2, so a scale after it fails. Since at grows only after this test, it stays
        // within the size and the subtraction does not wrap.
        if (vals.size() - at < n || at > vals.size()) return false;
        const double* v = vals.data() + at;
        at += n;
        Matrix o;
        Identity(o);
        switch (kind)
        {
        case eScale:
            o[0][0] = v[0], o[1][1] = v[1], o[2][2] = v[2];
            break;
        case eTranslate:
            o[3][0] = v[0], o[3][1] = v[1], o[3][2] = v[2];
            break;
        case eRotate:
            AxisAngle(o, v[0], v[1], v[2], v[3]);
            break;
        case eMatrix:
            for (int k = 0; k < 16; ++k) o[k / 4][k % 4] = v[k];
            break;
        default:
            // The comparisons become 1 or 0, so eRotateY passes the axis (0, 1, 0).
            AxisAngle(o, kind == eRotateX, kind == eRotateY, kind == eRotateZ, v[0]);
            break;
        }
        PreMultiply(m, o);
    }
    // Checked once on the finished product, so that no infinity or NaN reaches a property or a
    // key.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c])) return false;
    return true;
}

bool ValuesAt(const OzmAbcFile& file, const XformProps& props, uint32_t index, double values[9])
{
    Matrix m;
    if (!SampleMatrix(file, props, index, m)) return false;
    OzmAMatrix matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
    // Only translation, rotation and scaling come out; shear in the matrix has no place among the
    // nine values.
    const OzmVector4 t = matrix.GetT(), r = matrix.GetR(), s = matrix.GetS();
    for (int k = 0; k < 3; ++k) values[k] = t[k], values[3 + k] = r[k], values[6 + k] = s[k];
    return true;
}

uint32_t NearIndex(const OzmAbcFile& file, const XformProps& props, double seconds)
{
    // With no timing property there is nothing to look a time up in, so sample 0 stands for every
    // time.
    if (props.mTiming < 0) return 0;
    const OzmAbcProperty& p = file.Properties()[props.mTiming];
    return file.TimeSampling(p.mTimeSampling).NearIndex(seconds, p.mSamples);
}
}  // namespace

bool OzmAlembicTransformImporter::ReadValues(const OzmAbcFile& file, int object, double seconds, double values[9])
{
    XformProps props;
    if (!FindProps(file, object, props)) return false;
    return ValuesAt(file, props, NearIndex(file, props, seconds), values);
}

void OzmAlembicTransformImporter::SetStaticTransform(OzmNode* node, const OzmAbcFile& file, int object, double seconds)
{
    double values[9];
    // All nine values are read before the first is set, so a failure leaves the node as it was.
    if (!node || !ReadValues(file, object, seconds, values)) return;
    const OzmDouble3 t(values[0], values[1], values[2]), r(values[3], values[4], values[5]),
        s(values[6], values[7], values[8]);
    node->LclTranslation.Set(&t, eOzmDouble3);
    node->LclRotation.Set(&r, eOzmDouble3);
    node->LclScaling.Set(&s, eOzmDouble3);
}

void OzmAlembicTransformImporter::ImportAnimation(OzmTime start, OzmTime end, const OzmAbcFile& file, int object,
                                                  OzmNode* node, OzmAnimLayer* layer)
{
    XformProps props;
    if (!node || !layer || !FindProps(file, object, props)) return;
    const OzmAbcTimeSampling& sampling =
        file.TimeSampling(props.mTiming >= 0 ? file.Properties()[props.mTiming].mTimeSampling : 0);
    const uint32_t samples = props.mTiming >= 0 ? file.Properties()[props.mTiming].mSamples : 0;

    // The times to key: every step from start for a uniform sampling; the
    // transform's own sample times inside the span otherwise (a cycle of
    // several samples, or no cycle, gives no step).
    std::vector<OzmTime> times;
    OzmTime step;
    step.SetSecondDouble(sampling.mTimePerCycle);
    // A file may claim far more samples than it stores; past the last
    // changed one every value is the same, so keys stop there.
    uint32_t distinct = samples;
    if (props.mVals >= 0)
    {
        const OzmAbcProperty& vals = file.Properties()[props.mVals];
        // mLastChanged is an index, so adding 2 counts the samples up to it and one after it: an
        // index of 9 keeps at most 11. The sum is made in 64 bits so that a huge index cannot
        // wrap, and the minimum keeps the result within samples.
        distinct = vals.IsConstant() ? 1 : std::min<uint64_t>(samples, uint64_t(vals.mLastChanged) + 2);
    }
    distinct = std::min(distinct, kMaxKeys);
    const bool uniform = sampling.mKind == OzmAbcTimeSampling::eUniform && step.Get() > 0 && end >= start;
    // The step count is tested before the loop, so a tiny step over a long span cannot build a
    // huge list. The quotient is one less than the number of keys, hence the strict comparison.
    if (uniform && (end.Get() - start.Get()) / step.Get() < OzmLongLong(kMaxKeys))
    {
        for (OzmTime t = start; t <= end; t = t + step)
        {
            times.push_back(t);
            // Leaves before t + step would pass end, which also keeps that sum from overflowing
            // near the top of the time range. With start 0, end 10 and step 4 the keys are at 0, 4
            // and 8, and end itself gets none.
            if (end.Get() - t.Get() < step.Get()) break;
        }
    }
    else
    {
        // No usable step (several samples a cycle, or none), or more steps
        // than keys can hold: the transform's own sample times in the span.
        for (uint32_t i = 0; i < distinct; ++i)
        {
            OzmTime t;
            t.SetSecondDouble(sampling.SampleTime(i));
            // Times must rise strictly: sample times that round to the same OzmTime, or run
            // backwards, add no second key.
            if (t >= start && t <= end && (times.empty() || t > times.back())) times.push_back(t);
        }
    }

    OzmProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
    const char* const axes[3] = {"X", "Y", "Z"};
    OzmAnimCurve* curves[9] = {};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
        {
            // Here k is the property and c the axis, which gives the order of ValuesAt: rotation Y
            // is curve 1 * 3 + 1 = 4.
            OzmAnimCurve*& curve = curves[k * 3 + c];
            curve = properties[k]->GetCurve(layer, properties[k]->GetName().Buffer(), axes[c], true);
            if (curve) curve->KeyModifyBegin();
        }
    for (const OzmTime& t : times)
    {
        double values[9];
        // The sample is looked up by time, because uniform keys count from start and need not
        // match sample numbers. A sample that cannot be read gets no key, and the other times go
        // on.
        if (!ValuesAt(file, props, sampling.NearIndex(t.GetSecondDouble(), samples), values)) continue;
        for (int k = 0; k < 9; ++k)
        {
            if (!curves[k]) continue;
            const int key = curves[k]->KeyAdd(t);
            if (key >= 0) curves[k]->KeySetValue(key, float(values[k]));
        }
    }
    // Ends every KeyModifyBegin made above, before the reducer goes through the keys.
    for (OzmAnimCurve* curve : curves)
        if (curve) curve->KeyModifyEnd();

    OzmAnimCurveFilterConstantKeyReducer reducer;
    for (OzmProperty* property : properties)
    {
        OzmAnimCurveNode* curveNode = property->GetCurveNode(layer, false);
        if (!curveNode) continue;
        reducer.Apply(curveNode);
        // Curves that still vary after the reduction are kept. Otherwise the curves and their node
        // are removed, and the property is left with its own value, which this method does not
        // set.
        if (curveNode->IsAnimated(false)) continue;
        for (int c = 0; c < 3; ++c)
            if (OzmAnimCurve* curve = curveNode->GetCurve(c)) curve->Destroy();
        curveNode->Destroy();
        OzmDocument* document = node->GetDocument();
        // The class id test is what makes the cast to a scene valid.
        if (document && document->GetClassId().Is(OzmScene::ClassId))
            if (OzmAnimEvaluator* evaluator = static_cast<OzmScene*>(document)->GetAnimationEvaluator())
                evaluator->Reset();
    }
}
