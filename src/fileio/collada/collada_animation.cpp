// Animation of a Collada document: an importer asks for the curves of one
// target when it makes the value; each sampler the target's channels name
// comes checked whole from collada_animation_data.h before a curve is
// touched.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "base/ozm_time.h"
#include "fileio/collada/collada_animation_data.h"
#include "fileio/collada/collada_scene.h"
#include "objects/property.h"
#include "scenegraph/node.h"

namespace {
// The weight of a tangent handle that spans a third of its segment. It goes with the dt / 3.0 in
// FillCurve, where tangents without a time of their own are taken to reach that far.
constexpr float kWeight = 1.0f / 3.0f;
// A handle whose time run is shorter than this counts as having none, which keeps FillCurve from
// dividing by zero.
constexpr double kEpsilon = 2.220446049250313e-16;

// What property.GetCurve(layer, name, axis, true) answers for X, Y and Z in
// turn, with the property's curve node found (or made) once for the three.
// Stops at the first curve that cannot be had, as the three calls would.
bool XyzCurves(OzmProperty& property, OzmAnimLayer* layer, OzmAnimCurve* curves[3])
{
    const OzmString name = property.GetName();
    if (!property.IsValid() || !property.GetOzmObject() || !layer || name.IsEmpty()) return false;
    OzmAnimCurveNode* node = property.GetCurveNode(layer, false);
    // A node made here has no curves yet: nothing to look for on it.
    const bool made = !node;
    if (made) node = property.CreateCurveNode(layer);
    if (!node) return false;
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c)
    {
        const int channel = node->GetChannelIndex(axes[c]);
        curves[c] = channel < 0 || made ? nullptr : node->GetCurve(channel, 0, name.Buffer());
        if (!curves[c] && channel >= 0) curves[c] = node->CreateCurve(name.Buffer(), channel);
        // Entries after the failed axis keep what the caller put there, so a caller that zeroed
        // the array can tell which curves were had.
        if (!curves[c]) return false;
    }
    return true;
}
}  // namespace

// Reads the sampler of one channel and turns a refusal into a message: unordered times give a
// warning, any other fault an error with its reason. On success the sampler still points into
// numbers held by mAnimationIndex, which the next read may release, so it must be used up before
// this is called again.
bool OzmColladaSceneBuilder::ReadSampler(int channel, const char* target, OzmColladaSampler& sampler)
{
    const OzmColladaAnimationLibrary::Animation& animation =
        mAnimationIndex.GetAnimation(mAnimationIndex.GetChannel(channel).mAnimation);
    const OzmColladaLineScope lineScope(mMessages, animation.mLine);
    OzmString why;
    const EOzmColladaSamplerRead read = mAnimationIndex.ReadSampler(channel, sampler, why);
    if (read == eOzmColladaSamplerRead) return true;
    OzmString text("Animation ");
    text += OzmColladaQuoted(animation.mId.Buffer());
    text += " of ";
    text += OzmColladaQuoted(target);
    text += " is not read: ";
    if (read == eOzmColladaSamplerUnordered)
    {
        text += "its INPUT times are not in increasing order";
        mMessages.Warning(text.Buffer());
    }
    else
    {
        text += why;
        mMessages.Error(text.Buffer());
    }
    return false;
}

// Rewrites the whole curve from component c of the sampler. A key's attribute describes the
// segment that follows it: its own right slope and the left slope of the next key, so tangents are
// worked out per segment. The times must strictly increase, as ReadSampler has checked, because
// the slopes divide by their difference.
bool OzmColladaSceneBuilder::FillCurve(OzmAnimCurve& curve, const OzmColladaSampler& sampler, int c, double factor)
{
    const int keys = sampler.mKeys;
    const int stride = sampler.mOutput.mStride;
    const int inStride = sampler.mIn.mStride, outStride = sampler.mOut.mStride;
    // Where component c starts inside one tangent item. A stride of 1 shares one value among the
    // components; otherwise each has one value or a (time, value) pair. With 3 output values and a
    // tangent stride of 6, component 2 starts at 2 * (6 / 3) = 4 and its pair is at 4 and 5.
    const int inOffset = inStride == 1 ? 0 : c * (inStride / stride);
    const int outOffset = outStride == 1 ? 0 : c * (outStride / stride);
    // The sampler was refused unless a tangent stride is 1, the output stride or twice it, so what
    // is left here is the pair form.
    const bool in2D = sampler.mHasIn && inStride != 1 && inStride != stride;
    const bool out2D = sampler.mHasOut && outStride != 1 && outStride != stride;
    // The later sampler of a curve replaces its keys.
    VFCurve* engine = curve.GetVFCurve();
    curve.KeyModifyBegin();
    // The write at the end appends, so the old keys have to go first.
    curve.KeyClear();
    curve.ResizeKeyBuffer(keys);
    // Every key's attribute first, then one write of the whole curve.
    std::vector<OzmInt64> times(static_cast<size_t>(keys));
    std::vector<float> values(static_cast<size_t>(keys));
    std::vector<OzmUInt32> flagsOf(static_cast<size_t>(keys)), words(static_cast<size_t>(keys) * 4);
    for (int i = 0; i < keys; ++i)
    {
        const double t = sampler.Time(i);
        const double v = sampler.Value(i, c);
        const bool last = i + 1 >= keys;
        // The last key has no segment after it. Its zero dt is never divided by, since each slope
        // below is worked out only when last is false.
        const double dt = last ? 0.0 : sampler.Time(i + 1) - t;
        const double vNext = last ? 0.0 : sampler.Value(i + 1, c);
        const std::string_view name = sampler.Name(i);
        OzmAnimCurveDef::EInterpolationType interpolation = OzmAnimCurveDef::eInterpolationCubic;
        OzmAnimCurveDef::ETangentMode mode = OzmAnimCurveDef::eTangentAuto;
        int weighted = OzmAnimCurveDef::eWeightedNone;
        float right = 0.0f, nextLeft = 0.0f, rightWeight = kWeight, nextLeftWeight = kWeight;
        const bool tangents = sampler.mHasIn || sampler.mHasOut;
        if (name == "LINEAR")
            interpolation = OzmAnimCurveDef::eInterpolationLinear;
        else if (name == "STEP")
            interpolation = OzmAnimCurveDef::eInterpolationConstant;
        else if (name == "HERMITE")
        {
            if (tangents) mode = OzmAnimCurveDef::eTangentUser;
            if (tangents && !last && sampler.mHasOut)
            {
                right = float((vNext - v) * OzmColladaSampler::At(sampler.mOut, i * outStride + outOffset) / dt);
                weighted |= OzmAnimCurveDef::eWeightedRight;
            }
            if (tangents && !last && sampler.mHasIn)
            {
                nextLeft = float((vNext - v) * OzmColladaSampler::At(sampler.mIn, (i + 1) * inStride + inOffset) / dt);
                weighted |= OzmAnimCurveDef::eWeightedNextLeft;
            }
        }
        else
        {
            if (name != "BEZIER")
            {
                OzmString text("This interpolation type is not supported: ");
                text += OzmString(name.data(), name.size());
                text += " It will be interpreted as BEZIER.";
                mMessages.Warning(text.Buffer());
            }
            // This holds for the last key too, which then keeps slopes of zero.
            if (tangents) mode = OzmAnimCurveDef::eTangentUser;
            if (tangents && !last)
            {
                if (sampler.Name(i + 1) == "LINEAR")
                    nextLeft = float((vNext - v) / dt);
                else if (sampler.mHasIn)
                {
                    // The IN_TANGENT of a segment belongs to the key at its end, hence item i + 1,
                    // though the result is stored with key i.
                    const int p = (i + 1) * inStride + inOffset;
                    // A single value is the rise over a third of the segment. With dt 1.5, a
                    // tangent of 2 and a factor of 1 the slope is 2 / 0.5 = 4, and the weight
                    // stays at a third.
                    if (!in2D)
                        nextLeft = float(factor * OzmColladaSampler::At(sampler.mIn, p) / (dt / 3.0));
                    else
                    {
                        // A pair is the handle's absolute time and value, so slope and weight come
                        // from its distance to the next key. With keys at 0 and 3 seconds, a next
                        // value of 10 and a handle at (2, 7), run is 1, the weight 1/3 and the
                        // slope 3 at a factor of 1.
                        const double run = sampler.Time(i + 1) - OzmColladaSampler::At(sampler.mIn, p);
                        const bool flat = std::fabs(run) < kEpsilon;
                        nextLeftWeight = flat ? 0.0f : float(run / dt);
                        nextLeft =
                            flat ? 0.0f : float((vNext - OzmColladaSampler::At(sampler.mIn, p + 1)) * factor / run);
                    }
                    weighted |= OzmAnimCurveDef::eWeightedNextLeft;
                }
                if (sampler.mHasOut)
                {
                    const int p = i * outStride + outOffset;
                    if (!out2D)
                        right = float(factor * OzmColladaSampler::At(sampler.mOut, p) / (dt / 3.0));
                    else
                    {
                        // The outgoing handle is measured forward from this key. For a key at 0
                        // seconds with value 4, the next key at 2 seconds and a handle at (0.5,
                        // 5), run is 0.5, the weight 0.25 and the slope 2 at a factor of 1.
                        const double run = OzmColladaSampler::At(sampler.mOut, p) - t;
                        const bool flat = std::fabs(run) < kEpsilon;
                        rightWeight = flat ? 0.0f : float(run / dt);
                        right = flat ? 0.0f : float((OzmColladaSampler::At(sampler.mOut, p + 1) - v) * factor / run);
                    }
                    weighted |= OzmAnimCurveDef::eWeightedRight;
                }
            }
        }
        OzmTime time;
        time.SetSecondDouble(t);
        times[size_t(i)] = time.Get();
        // The sampler's values are in the document's terms; the factor is applied as they are
        // stored, and the times are left alone.
        values[size_t(i)] = float(factor * v);
        OzmUInt32& flags = flagsOf[size_t(i)];
        VFCurve::WrittenAttr(0, interpolation, mode, right, nextLeft, OzmAnimCurveDef::EWeightedMode(weighted),
                             rightWeight, nextLeftWeight, 0.0f, 0.0f, flags, &words[size_t(i) * 4]);
        // A constant key takes the standard constant mode.
        if (interpolation == OzmAnimCurveDef::eInterpolationConstant)
            flags &= ~OzmUInt32(OzmAnimCurveDef::eConstantNext);
    }
    // The attribute count equals the key count here: each key brings its own flags and four words.
    // Without an engine curve the keys stay cleared, and the modification is still ended below.
    if (engine) engine->KeysAppendWritten(keys, times.data(), values.data(), keys, flagsOf.data(), words.data());
    curve.KeyModifyEnd();
    return true;
}

// The factor that takes lengths from the animation's own unit to the document's, or to
// OzmSystemUnit(1.0) when the document names none. An animation in metres under a document in
// centimetres gives 100. With no unit of its own, or a factor that is zero, negative or not
// finite, the lengths stay as written.
double OzmColladaSceneBuilder::AnimationUnitFactor(const OzmColladaAnimationLibrary::Animation& animation) const
{
    if (!animation.mHasUnit) return 1.0;
    const double factor = animation.mUnit.GetConversionFactorTo(mHasDocumentUnit ? mDocumentUnit : OzmSystemUnit(1.0));
    return std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
}

// Runs through the channels aimed at target and lets the number of values a key choose the curves:
// one value fills the curve named by channel, three fill X, Y and Z, and any other number is
// reported. The scale applies to every value, the unit factor only to lengths.
void OzmColladaSceneBuilder::ImportAnimatedValue(OzmProperty property, const char* target, const char* channel,
                                                 bool length, double scale)
{
    if (!property.IsValid()) return;
    int first = 0, last = 0;
    mAnimationIndex.FindChannels(target, first, last);
    for (int a = first; a < last; ++a)
    {
        const auto& animation = mAnimationIndex.GetAnimation(mAnimationIndex.GetChannel(a).mAnimation);
        OzmColladaSampler sampler;
        // A sampler that is refused or has no keys is passed over before a layer is asked for, so
        // the curves already there keep their keys.
        if (!ReadSampler(a, target, sampler) || sampler.mKeys == 0) continue;
        OzmAnimLayer* layer = mLayerFor ? mLayerFor(mLayerContext, animation.mId.Buffer()) : nullptr;
        if (!layer) continue;
        // Only lengths follow the animation's own unit.
        const double factor = (length ? AnimationUnitFactor(animation) : 1.0) * scale;
        const int stride = sampler.mOutput.mStride;
        if (stride == 1)
        {
            if (OzmAnimCurve* curve = property.GetCurve(layer, property.GetName().Buffer(), channel, true))
                FillCurve(*curve, sampler, 0, factor);
        }
        else if (stride == 3)
        {
            const char* const axes[3] = {"X", "Y", "Z"};
            for (int c = 0; c < 3; ++c)
                if (OzmAnimCurve* curve = property.GetCurve(layer, property.GetName().Buffer(), axes[c], true))
                    FillCurve(*curve, sampler, c, factor);
        }
        else
        {
            OzmString text("Animation ");
            text += OzmColladaQuoted(animation.mId.Buffer());
            text += " of ";
            text += OzmColladaQuoted(target);
            text += " has ";
            text += stride;
            text += " values a key: no curve is made";
            mMessages.Error(text.Buffer());
        }
    }
}

// Answers the sampler's times as ticks, converting them only when they differ from those of the
// previous call, so matrix animations that share their times pay for one conversion. The array
// belongs to the builder and holds until a call with other times rewrites it.
const OzmInt64* OzmColladaSceneBuilder::KeyTimes(const OzmColladaSampler& sampler)
{
    const int keys = sampler.mKeys;
    bool same = int(mKeySeconds.size()) == keys;
    // With a stride of 1 the seconds lie side by side and can be compared as one block. Bytes that
    // differ for equal numbers, as 0.0 and -0.0 do, only cost a new conversion.
    if (same && sampler.mInput.mStride == 1)
        same = std::memcmp(mKeySeconds.data(), &sampler.mInput.mValues[sampler.mInput.mOffset],
                           size_t(keys) * sizeof(double)) == 0;
    else
        for (int i = 0; same && i < keys; ++i) same = mKeySeconds[size_t(i)] == sampler.Time(i);
    if (same) return mKeyTicks.data();
    mKeySeconds.resize(size_t(keys));
    mKeyTicks.resize(size_t(keys));
    for (int i = 0; i < keys; ++i)
    {
        OzmTime time;
        // Seconds and ticks are stored at the same index in one step, since the next call trusts
        // the ticks whenever the seconds match.
        time.SetSecondDouble(mKeySeconds[size_t(i)] = sampler.Time(i));
        mKeyTicks[size_t(i)] = time.Get();
    }
    return mKeyTicks.data();
}

// Splits each key's matrix into translation, rotation and scaling and writes them as nine linear
// curves on the node's local properties. Each channel aimed at target is handled in turn.
void OzmColladaSceneBuilder::ImportMatrixAnimation(OzmNode& node, const char* target)
{
    int first = 0, last = 0;
    mAnimationIndex.FindChannels(target, first, last);
    for (int a = first; a < last; ++a)
    {
        const auto& animation = mAnimationIndex.GetAnimation(mAnimationIndex.GetChannel(a).mAnimation);
        OzmColladaSampler sampler;
        if (!ReadSampler(a, target, sampler) || sampler.mKeys == 0) continue;
        // The loop below indexes a key's matrix directly, so any other stride is refused before a
        // layer or curve is touched.
        if (sampler.mOutput.mStride != 16)
        {
            OzmString text("Animation ");
            text += OzmColladaQuoted(animation.mId.Buffer());
            text += " of ";
            text += OzmColladaQuoted(target);
            text += " does not hold 16 values a key: no curve is made";
            mMessages.Error(text.Buffer());
            continue;
        }
        OzmAnimLayer* layer = mLayerFor ? mLayerFor(mLayerContext, animation.mId.Buffer()) : nullptr;
        if (!layer) continue;
        const double factor = AnimationUnitFactor(animation);
        OzmAnimCurve* curves[9] = {};
        OzmProperty* properties[3] = {&node.LclTranslation, &node.LclRotation, &node.LclScaling};
        VFCurve* engines[9] = {};
        for (int p = 0; p < 3; ++p)
        {
            const bool complete = XyzCurves(*properties[p], layer, curves + 3 * p);
            for (int k = 3 * p; k < 3 * p + 3; ++k)
            {
                if (!curves[k]) return;
                engines[k] = curves[k]->GetVFCurve();
                curves[k]->KeyModifyBegin();
                curves[k]->KeyClear();
            }
            if (!complete) return;
        }
        // The nine channels of every key first, then one write per curve.
        // Every slot is written below: no zeroing pass first.
        const int keys = sampler.mKeys;
        const OzmInt64* times = KeyTimes(sampler);
        // The buffer is kept between calls and only grows. It holds one run of keys per channel:
        // with 10 keys, channel 4 (rotation Y) of key 2 is at 4 * 10 + 2 = 42.
        if (mKeyValues.size() < size_t(keys) * 9) mKeyValues.resize(size_t(keys) * 9);
        float* const values9 = mKeyValues.data();
        // The sampler came checked whole: its values are read in place.
        const double* output = sampler.mOutput.mValues + sampler.mOutput.mOffset;
        const int outputStride = sampler.mOutput.mStride;
        // Only the three axes and the translation are read, in place: the
        // key's values are the matrix column by column, and its last row
        // (column 3 here) is never read.
        OzmVector4 s, r;
        const size_t channel = size_t(keys);
        for (int i = 0; i < keys; ++i)
        {
            const double* m = output + size_t(i) * size_t(outputStride);
            if (!OzmAMatrix::GetSR([m](int row, int column) { return m[4 * column + row]; }, s, r))
            {
                // A collapsed axis: GetR completes the frame from a whole matrix.
                OzmAMatrix matrix;
                // The same layout as the reader passed to GetSR: m[7] lands in matrix[3][1], the Y
                // translation. Only r is replaced afterwards; s stays as GetSR left it.
                for (int k = 0; k < 12; ++k) matrix[k % 4][k / 4] = m[k];
                r = matrix.GetR();
            }
            // Lengths follow the unit; angles and scale factors do not.
            float* const out = values9 + i;
            out[0] = float(factor * m[3]);
            out[channel] = float(factor * m[7]);
            out[2 * channel] = float(factor * m[11]);
            out[3 * channel] = float(r[0]);
            out[4 * channel] = float(r[1]);
            out[5 * channel] = float(r[2]);
            out[6 * channel] = float(s[0]);
            out[7 * channel] = float(s[1]);
            out[8 * channel] = float(s[2]);
        }
        OzmUInt32 flags, words[4];
        // Every key is linear with the same settings, so one attribute is built here and shared by
        // all keys of the nine curves.
        VFCurve::WrittenAttr(0, OzmAnimCurveDef::eInterpolationLinear, OzmAnimCurveDef::eTangentAuto, 0.0f, 0.0f,
                             OzmAnimCurveDef::eWeightedNone, kWeight, kWeight, 0.0f, 0.0f, flags, words);
        for (int k = 0; k < 9; ++k)
            if (engines[k])
                engines[k]->KeysAppendWritten(keys, times, values9 + size_t(k) * size_t(keys), 1, &flags, words, &keys);
        // No entry is null here, as a missing curve has already ended the method; only the engine
        // curves needed a test.
        for (OzmAnimCurve* curve : curves) curve->KeyModifyEnd();
    }
}

// Looks for curves aimed at the whole vector, then at its single axes: for the id "arm" and the
// sid "move" the targets are "arm/move", "arm/move.X", "arm/move.Y" and "arm/move.Z". The order
// matters: an axis channel on the same layer replaces the keys the whole vector gave that axis.
void OzmColladaSceneBuilder::ImportVectorAnimation(OzmProperty property, const OzmString& id, const OzmString& sid,
                                                   bool length)
{
    // Without channels no target can match, so the target strings are not built.
    if (mAnimationIndex.GetChannelCount() == 0) return;
    const OzmString base = id + "/" + sid;
    // No channel name is passed, as a sampler with three values a key names its axes itself.
    ImportAnimatedValue(property, base.Buffer(), nullptr, length);
    const char* const axes[3] = {"X", "Y", "Z"};
    for (const char* axis : axes) ImportAnimatedValue(property, (base + "." + axis).Buffer(), axis, length);
}
