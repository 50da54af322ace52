#include "fileio/motion/bvh_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/amatrix.h"
#include "base/euler.h"
#include "base/path_utils.h"
#include "base/quaternion.h"
#include "fileio/assemble/skeleton_scene_builder.h"
#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"
#include "fileio/read/read_report.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
constexpr const char* kFrameCountOption = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";

void SetDouble3(OzmPropertyDouble3& property, const OzmVector4& v)
{
    OzmDouble3 value(v[0], v[1], v[2]);
    property.Set(&value, eOzmDouble3);
}

// The limits a BVH joint brings: a fixed offset, and for a joint with one
// child a rotation space that turns +X onto the bone.
void SetJointLimits(const std::vector<OzmBvhJoint>& joints, size_t index, OzmNode& node)
{
    const OzmBvhJoint& joint = joints[index];
    if (joint.mParent >= 0)
    {
        OzmLimits& translation = node.GetTranslationLimits();
        translation.SetActive(true);
        translation.SetMin(OzmDouble3(joint.mOffset[0], joint.mOffset[1], joint.mOffset[2]));
        translation.SetMax(OzmDouble3(joint.mOffset[0], joint.mOffset[1], joint.mOffset[2]));
    }
    if (joint.mEndSite)
    {
        node.GetRotationLimits().SetActive(true);
        node.SetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot, true);
        return;
    }
    if (joint.mChildren.size() != 1) return;
    const OzmVector4& d = joints[size_t(joint.mChildren[0])].mOffset;
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0)) return;
    double q[4] = {0.0, -d[2] / length, d[1] / length, 1.0 + d[0] / length};
    if (std::fabs(q[3]) < 1e-9)
    {
        q[0] = 0.0;
        q[1] = 0.0;
        q[2] = 1.0;
        q[3] = 0.0;
    }
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    OzmAMatrix m;
    m.SetQ(OzmQuaternion(q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm));
    const OzmVector4 r = m.GetR();
    OzmLimits& rotation = node.GetRotationLimits();
    rotation.SetActive(true);
    node.SetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot, true);
    node.SetPreRotation(OzmNode::eSourcePivot, r);
    node.SetPostRotation(OzmNode::eSourcePivot, r);
    node.SetRotationOrder(OzmNode::eSourcePivot, eSphericXYZ);
    rotation.SetMin(OzmDouble3(-180.0, -150.0, -150.0));
    rotation.SetMax(OzmDouble3(150.0, 150.0, 150.0));
}

// Two doubles at a time: the same products and sums, in pairs.
typedef double Lanes __attribute__((vector_size(16)));

// A rotation channel's cosine and sine, kept for its last value: channels
// often hold one value over many frames. Keyed by the value's bits (-0 and
// +0 have sines of their own).
struct ChannelTurn
{
    OzmUInt64 mBits = 0;
    bool mSeen = false;
    double mCos = 0.0;
    double mSin = 0.0;

    // True when the value is the one last seen.
    bool Set(double degrees)
    {
        const OzmUInt64 bits = std::bit_cast<OzmUInt64>(degrees);
        if (mSeen && bits == mBits) return true;
        const double radians = degrees * kOzmDegToRad;
        mBits = bits;
        mSeen = true;
        mCos = std::cos(radians);
        mSin = std::sin(radians);
        return false;
    }
};

// m = m * R, R the rotation of the turn about one axis (0 X, 1 Y, 2 Z), in
// the row layout of OzmAMatrix (R applied first): R's rows i and j (the two
// other axes) mix m's rows i and j, all four columns (the fourth, zero,
// stays zero). No full product.
void RotateAboutAxis(OzmAMatrix& m, int axis, const ChannelTurn& turn)
{
    static constexpr int kNext[5] = {1, 2, 0, 1, 2};
    double* const rowI = m[kNext[axis]].Buffer();
    double* const rowJ = m[kNext[axis + 1]].Buffer();
    const double c = turn.mCos, s = turn.mSin;
    for (int k = 0; k < 4; k += 2)
    {
        Lanes a, b;
        std::memcpy(&a, rowI + k, sizeof a);
        std::memcpy(&b, rowJ + k, sizeof b);
        const Lanes mixedI = c * a + s * b;
        const Lanes mixedJ = c * b - s * a;
        std::memcpy(rowI + k, &mixedI, sizeof mixedI);
        std::memcpy(rowJ + k, &mixedJ, sizeof mixedJ);
    }
}

// One joint's frame state: its channels' turns and the XYZ rotation
// (degrees) they last gave, reused while every rotation value repeats.
struct JointTurns
{
    ChannelTurn* mTurns = nullptr;
    OzmVector4 mRotation;
    bool mKnown = false;
};

// The joint's translation and XYZ rotation (degrees) for one frame's values.
// The rotations compose in channel order, the first listed applied last;
// the product is a pure rotation, so no scaling is divided out.
void ApplyFrame(const OzmBvhJoint& joint, const double* values, JointTurns& turns, OzmVector4& translation,
                OzmVector4& rotation)
{
    translation = joint.mOffset;
    bool repeated = true;
    for (int c = 0; c < joint.mChannelCount; ++c)
    {
        const int code = joint.mChannels[c];
        if (code < OzmBvhJoint::eXrotation)
            translation[code] = values[c];
        else
            repeated &= turns.mTurns[c].Set(values[c]);
    }
    if (!(repeated && turns.mKnown))
    {
        OzmAMatrix m;
        bool rotated = false;
        for (int c = 0; c < joint.mChannelCount; ++c)
        {
            const int code = joint.mChannels[c];
            if (code < OzmBvhJoint::eXrotation) continue;
            RotateAboutAxis(m, code - OzmBvhJoint::eXrotation, turns.mTurns[c]);
            rotated = true;
        }
        turns.mRotation = rotated ? m.GetREulerXYZ() : OzmVector4();
        turns.mKnown = true;
    }
    rotation = turns.mRotation;
}

}  // namespace

bool OzmReaderBvh::GetReadOptions(bool)
{
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmMotionNoticeScope notices(*mFile, report);
    OzmMotionFrameRate* record = ImportRecord();
    if (!record) return false;
    record->Init(0);
    if (!static_cast<OzmBvhFile*>(mFile.get())->ScanMotionHeader(*record))
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    return true;
}

bool OzmReaderBvh::ReadInto(OzmScene& into)
{
    OzmScene* scene = &into;
    OzmMotionFrameRate* record = ImportRecord();
    OzmIOSettings* settings = GetIOSettings();
    OzmBvhFile& file = *static_cast<OzmBvhFile*>(mFile.get());
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmMotionNoticeScope notices(*mFile, report);
    if (!record || !file.ReadHierarchy(*record))
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    const OzmString take = OzmPathUtils::GetFileName(mFileName.Buffer(), false);
    OzmNode* sceneRoot = scene->GetRootNode();
    OzmNode* parent = sceneRoot;
    if (settings && settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", true))
    {
        if (OzmNode* reference = OzmNode::Create(scene, "BVH:reference"))
        {
            sceneRoot->AddChild(reference);
            parent = reference;
        }
    }

    // Nodes.
    const std::vector<OzmBvhJoint>& joints = file.GetJoints();
    if (joints.empty()) return true;
    OzmAnimLayer* layer = OzmReadTakeLayer(*scene, take.Buffer());
    scene->ActiveAnimStackName.Set(&take, eOzmString);
    if (!layer)
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    OzmSkeletonSceneBuilder builder(*scene);
    for (size_t i = 0; i < joints.size(); ++i)
    {
        const OzmBvhJoint& joint = joints[i];
        const std::string name = joint.mEndSite ? joints[size_t(joint.mParent)].mName + "_End" : joint.mName;
        if (builder.AddJoint(name.c_str(), joint.mParent, eEulerXYZ, OzmSkeleton::eLimbNode) != int(i))
        {
            GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
            return false;
        }
        OzmNode& node = *builder.GetNode(int(i));
        if (OzmNodeAttribute* attribute = node.GetNodeAttribute()) attribute->SetName("");
        SetDouble3(node.LclTranslation, joint.mParent < 0 ? OzmVector4() : joint.mOffset);
        SetDouble3(node.LclRotation, OzmVector4());
        SetJointLimits(joints, i, node);
        node.SyncPropertiesFromPivotData();
    }
    OzmNode* rootNode = builder.GetNode(0);
    if (parent != sceneRoot)
    {
        sceneRoot->RemoveChild(rootNode);
        parent->AddChild(rootNode);
    }
    OzmString duplicates;
    if (!ListDuplicateNodeNames(parent, duplicates))
    {
        TellDuplicates(report, duplicates);
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }

    // Motion.
    int frames = file.GetFrameCount();
    const int wanted = settings ? settings->GetIntProp(kFrameCountOption, frames) : frames;
    if (frames < wanted && settings) settings->SetIntProp(kFrameCountOption, frames);
    frames = std::min(frames, wanted);
    const OzmTime start =
        settings ? settings->GetTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", OzmTime()) : OzmTime();
    const OzmTime period = record->GetFramePeriod();
    std::vector<std::unique_ptr<OzmNodeChannelCurves>> curves(joints.size());
    for (size_t i = 0; i < joints.size(); ++i)
    {
        if (joints[i].mEndSite) continue;
        curves[i].reset(new OzmNodeChannelCurves());
        const unsigned channels = joints[i].mChannelCount == 6
                                      ? OzmNodeChannelCurves::kTranslation | OzmNodeChannelCurves::kRotation
                                      : OzmNodeChannelCurves::kRotation;
        // The keys go in as runs, which make their own room as the frames
        // are read.
        curves[i]->Begin(*builder.GetNode(int(i)), *layer, channels, 0);
    }
    // Rotations are unrolled as they are keyed, which is what the unroll
    // filter does to the finished curves when they are fresh and keyed at
    // increasing times; the first key is unrolled once the second is seen,
    // as one key alone stays as it is.
    const bool unroll = VFCurveSettings::GetRotationFilter() == 2 && period.Get() > 0;
    std::vector<char> unrolling(joints.size(), 0);
    std::vector<OzmUnrollSteps> steps(joints.size(), OzmUnrollSteps(0));
    for (size_t i = 0; i < joints.size(); ++i)
        if (curves[i] && unroll) unrolling[i] = curves[i]->IsFresh(OzmNodeChannelCurves::kRotation);
    // Keys are gathered a block of frames at a time, six channels per
    // joint, and appended to the curves in one run per channel. The block
    // holds at most the frames read and about a million keys, and two
    // frames at least (the first key is unrolled with the second).
    constexpr size_t kBlockFrames = 256;
    constexpr size_t kBlockKeys = size_t(1) << 20;
    const size_t fit = std::min(kBlockFrames, std::max<size_t>(2, kBlockKeys / (joints.size() * 6)));
    const int block = std::max(1, std::min(frames, int(fit)));
    std::vector<OzmInt64> times(static_cast<size_t>(block));
    std::vector<float> keys(joints.size() * 6 * size_t(block));
    auto key = [&keys, block](size_t joint, int channel, int slot) -> float& {
        return keys[(joint * 6 + size_t(channel)) * size_t(block) + size_t(slot)];
    };
    auto flush = [&](int count) {
        for (size_t i = 0; i < joints.size(); ++i)
        {
            if (!curves[i]) continue;
            for (int channel = joints[i].mChannelCount == 6 ? 0 : 3; channel < 6; ++channel)
                curves[i]->AddKeys(OzmNodeChannelCurves::EChannel(OzmNodeChannelCurves::eTranslationX + channel), count,
                                   times.data(), &key(i, channel, 0));
        }
    };
    std::vector<double> values(size_t(file.GetChannelCount()));
    std::vector<ChannelTurn> channelTurns(values.size());
    std::vector<JointTurns> turns(joints.size());
    for (size_t i = 0, channel = 0; i < joints.size(); channel += size_t(joints[i++].mChannelCount))
        turns[i].mTurns = channelTurns.data() + channel;
    std::vector<OzmVector4> previous(joints.size());
    bool complete = true;
    int slot = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        if (!file.ReadFrameValues(values.data()))
        {
            complete = false;
            break;
        }
        if (slot == block)
        {
            flush(slot);
            slot = 0;
        }
        times[size_t(slot)] = (start + period * frame).Get();
        const double* cursor = values.data();
        for (size_t i = 0; i < joints.size(); ++i)
        {
            const OzmBvhJoint& joint = joints[i];
            if (joint.mEndSite) continue;
            OzmVector4 translation;
            OzmVector4 rotation;
            ApplyFrame(joint, cursor, turns[i], translation, rotation);
            cursor += joint.mChannelCount;
            if (frame > 0) OzmEulerMakeContinuous(rotation, rotation, previous[i]);
            previous[i] = rotation;
            // Translation keys only where the curves take them.
            if (joint.mChannelCount == 6)
                for (int axis = 0; axis < 3; ++axis) key(i, axis, slot) = float(translation[axis]);
            float keyed[3] = {float(rotation[0]), float(rotation[1]), float(rotation[2])};
            if (unrolling[i] && frame > 0)
            {
                // The first key is still in the first block (it holds two
                // frames at least).
                if (frame == 1)
                {
                    float first[3] = {key(i, 3, 0), key(i, 4, 0), key(i, 5, 0)};
                    steps[i].Next(first);
                    for (int axis = 0; axis < 3; ++axis) key(i, 3 + axis, 0) = first[axis];
                }
                steps[i].Next(keyed);
            }
            for (int axis = 0; axis < 3; ++axis) key(i, 3 + axis, slot) = keyed[axis];
        }
        ++slot;
    }
    flush(slot);
    for (size_t i = 0; i < curves.size(); ++i)
    {
        if (!curves[i]) continue;
        OzmNode& node = *builder.GetNode(int(i));
        curves[i]->End();
        OzmFilterChannelCurves(*curves[i], OzmNodeChannelCurves::eTranslationX, false, node.LclTranslation);
        OzmFilterChannelCurves(*curves[i], OzmNodeChannelCurves::eRotationX, !unrolling[i], node.LclRotation);
    }
    if (!complete)
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }

    const int frameOption = settings ? settings->GetIntProp(kFrameCountOption, 0) : 0;
    OzmTime stop = start;
    if (frameOption > 0) stop = start + period * (frameOption - 1);
    OzmSetReadTake(*scene, take, start, stop);
    return true;
}
