#include "fileio/motion/bvh_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation/node_transform_sampler.h"
#include "base/amatrix.h"
#include "base/euler.h"
#include "base/number_text.h"
#include "base/ozm_task_pool.h"
#include "fileio/io_settings.h"
#include "fileio/motion/motion_export_status.h"
#include "fileio/motion_frame_rate.h"
#include "fileio/text_names.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/node_pivot_data.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
constexpr const char* kTranslationOption = "Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation";
constexpr const char* kGlobalOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";
// A joint's name is the one token after its keyword.
constexpr OzmTextNameRules kBvhNames{" "};

OzmVector4 Mul(const OzmVector4& a, const OzmVector4& b)
{
    return OzmVector4(a[0] * b[0], a[1] * b[1], a[2] * b[2], 0.0);
}

// "%g" in every locale, then the separator.
void Append(std::string& line, double value, char separator)
{
    char text[kOzmNumberRoom];
    const int length = OzmNumberFormatGeneral6(text, value);
    line.append(text, size_t(length));
    line += separator;
}

// The same into a buffer with room for it; the end of what was printed.
char* Put(char* out, double value, char separator)
{
    out += OzmNumberFormatGeneral6(out, value);
    *out++ = separator;
    return out;
}

bool PrintOffset(OzmMotionTextFile& file, int level, const OzmVector4& t)
{
    std::string line = "OFFSET ";
    for (int axis = 0; axis < 3; ++axis)
        Append(line, std::fabs(t[axis]) <= 1e-5 ? 0.0 : t[axis], axis < 2 ? ' ' : '\n');
    return file.Print(level, "%s", line.c_str()) >= 0;
}

// The node's transform: global for the root when asked, else local.
const OzmAMatrix& Transform(OzmNode* node, bool global, OzmTime time)
{
    return global ? node->EvaluateGlobalTransform(time) : node->EvaluateLocalTransform(time);
}

// The post-rotation and axis length the limits editor's set-up gives a
// leaf, found without leaving the node changed.
OzmVector4 MadeUpEndSite(OzmNode* node)
{
    const OzmVector4 pre = node->GetPreRotation(OzmNode::eSourcePivot);
    const OzmVector4 post = node->GetPostRotation(OzmNode::eSourcePivot);
    const EOzmRotationOrder order = node->GetRotationOrder(OzmNode::eSourcePivot);
    const bool limitOnly = node->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot);
    const OzmLimits limits[3] = {node->GetTranslationLimits(), node->GetRotationLimits(), node->GetScalingLimits()};
    OzmNodeLimitsEditor editor(node);
    editor.SetDefaultsFromNode(node);
    OzmAMatrix rotation;
    rotation.SetR(node->GetPostRotation(OzmNode::eSourcePivot));
    const OzmVector4 row = rotation.GetRow(0);
    const double length = editor.GetAxisLength();
    node->SetPreRotation(OzmNode::eSourcePivot, pre);
    node->SetPostRotation(OzmNode::eSourcePivot, post);
    node->SetRotationOrder(OzmNode::eSourcePivot, order);
    node->SetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot, limitOnly);
    node->GetTranslationLimits() = limits[0];
    node->GetRotationLimits() = limits[1];
    node->GetScalingLimits() = limits[2];
    node->SyncPropertiesFromPivotData();
    return OzmVector4(row[0] * length, row[1] * length, row[2] * length, 0.0);
}

// The Zrotation Xrotation Yrotation angles (as y, x, z of yxz) of a local
// matrix, and its scaling (OzmAMatrix::GetSR's). The rotation is the one
// GetSR's XYZ angles give: row 0 over its length, then the X angle from
// rows 1 and 2; its matrix is made here from the cosines and sines those
// angles have, read off the same entries rather than through atan2 and
// sincos, which only adds their rounding. Near either order's gimbal lock
// (middle cosine below that of 1 degree off +-90) the angles themselves
// are taken, as there the two ways may differ in more than rounding.
constexpr double kAwayFromGimbal = 0.0174524064372835;

void RotationAndScaling(const OzmAMatrix& m, OzmVector4& yxz, OzmVector4& scaling)
{
    const double triple = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * m[2][0] +
                          (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * m[2][1] +
                          (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * m[2][2];
    const double sign = triple >= 0.0 ? 1.0 : -1.0;
    double d[3];
    for (int row = 0; row < 3; ++row)
        d[row] = sign * std::sqrt(m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2]);
    scaling = OzmVector4(d[0], d[1], d[2], 0.0);
    if (d[0] != 0.0 && d[1] != 0.0 && d[2] != 0.0)
    {
        const double m00 = m[0][0] / d[0], m01 = m[0][1] / d[0], m02 = m[0][2] / d[0];
        const double m12 = m[1][2] / d[1], m22 = m[2][2] / d[2];
        const double cy = std::sqrt(m00 * m00 + m01 * m01);
        const double hx = std::sqrt(m12 * m12 + m22 * m22);
        if (cy > kAwayFromGimbal && hx > 0.0)
        {
            const double hy = std::sqrt(m02 * m02 + cy * cy);
            const double cx = m22 / hx, cosY = cy / hy, cz = m00 / cy;
            const double sx = m12 / hx, sinY = -m02 / hy, sz = m01 / cy;
            // The entries SetREulerXYZ gives and the YXZ extraction reads
            // (OzmMatrixToEuler's, off gimbal lock), the same products.
            const double r02 = -sinY, r12 = cosY * sx, r22 = cosY * cx;
            const double r10 = sinY * sx * cz - sz * cx, r11 = sinY * sx * sz + cz * cx;
            const double middle = std::sqrt(r11 * r11 + r10 * r10);
            if (middle > kAwayFromGimbal)
            {
                yxz[0] = std::atan2(r02, r22) * -kOzmRadToDeg;
                yxz[1] = std::atan2(-r12, middle) * -kOzmRadToDeg;
                yxz[2] = std::atan2(r10, r11) * -kOzmRadToDeg;
                yxz[3] = 0.0;
                return;
            }
        }
    }
    OzmVector4 s;
    OzmVector4 xyz;
    m.GetSR(s, xyz);
    // SetR on an identity matrix, without reading its translation and unit
    // scaling back.
    OzmAMatrix rotation;
    rotation.SetREulerXYZ(xyz);
    OzmMatrixToEuler(rotation, yxz, OzmEuler::eOrderYXZ);
}

// One joint of the frame lines: the node, whether it is the root, and the
// joint whose scaling it inherits (-1 for the root).
struct FrameJoint
{
    OzmNode* mNode;
    int mParent;
};

// The line of the frame the sampler holds, printed at out; its end.
// scales: one per joint, the scaling each passes on.
char* PrintFrame(const OzmNodeTransformSampler& sampler, const FrameJoint* joints, size_t count, bool translation,
                 OzmVector4* scales, char* out)
{
    for (size_t j = 0; j < count; ++j)
    {
        const bool isRoot = joints[j].mParent < 0;
        const OzmVector4 inherited = isRoot ? OzmVector4(1, 1, 1, 1) : scales[size_t(joints[j].mParent)];
        const OzmAMatrix& m = sampler.GetTransform(int(j));
        const OzmVector4 t = Mul(m.GetT(), inherited);
        OzmVector4 scaling;
        OzmVector4 yxz;
        RotationAndScaling(m, yxz, scaling);
        scales[j] = Mul(scaling, inherited);
        if (isRoot || translation)
            for (int axis = 0; axis < 3; ++axis) out = Put(out, t[axis], ' ');
        out = Put(out, yxz[2], ' ');
        out = Put(out, yxz[1], ' ');
        out = Put(out, yxz[0], ' ');
    }
    *out++ = '\n';
    return out;
}

// Room for one frame line: six values a joint at most, and the line end.
size_t LineRoom(size_t joints)
{
    return joints * 6 * (kOzmNumberRoom + 1) + 1;
}

// Frames a task prints at a time: enough that the curve search each task
// starts with stays small beside them.
constexpr int kTaskFrames = 64;

// Consecutive frame lines printed on a thread of the pool into a buffer of
// the task's own, with a copy of the sampler and the outer parents read
// before for each frame.
class FrameLinesTask : public OzmTask
{
public:
    FrameLinesTask(const OzmNodeTransformSampler& sampler, const std::vector<FrameJoint>& joints, bool translation)
        : mSampler(sampler), mJoints(joints), mScales(joints.size()),
          mText(new char[size_t(kTaskFrames) * LineRoom(joints.size())]), mTranslation(translation)
    {}

    void Run() override
    {
        char* out = mText.get();
        const size_t outerCount = size_t(mSampler.GetOuterParentCount());
        for (int f = 0; f < mFrames; ++f)
        {
            mSampler.Sample(mStart + mPeriod * (mFirst + f), mOuter + size_t(f) * outerCount);
            out = PrintFrame(mSampler, mJoints.data(), mJoints.size(), mTranslation, mScales.data(), out);
        }
        mUsed = size_t(out - mText.get());
    }

    OzmNodeTransformSampler mSampler;
    const std::vector<FrameJoint>& mJoints;
    std::vector<OzmVector4> mScales;
    // Written before it is read: left uninitialised.
    std::unique_ptr<char[]> mText;
    size_t mUsed = 0;
    bool mTranslation;
    OzmTime mStart;
    OzmTime mPeriod;
    int mFirst = 0;
    int mFrames = 0;
    const OzmNodeTransformSampler::OuterParent* mOuter = nullptr;
};
}  // namespace

bool OzmWriterBvh::IsEndSite(OzmNode* node)
{
    if (!node || node->GetChildCount() > 0) return false;
    OzmNode* parent = node->GetParent();
    if (parent && parent->GetChildCount() > 1) return false;
    OzmSkeleton* skeleton = node->GetSkeleton();
    if (!skeleton || skeleton->GetSkeletonType() != OzmSkeleton::eLimbNode) return true;
    if (!node->LclTranslation.IsAnimated() && !node->LclRotation.IsAnimated()) return true;
    return std::strstr(node->GetNameWithoutNameSpacePrefix(), "_End") != nullptr;
}

void OzmWriterBvh::GetWriteOptions()
{
    OzmMotionFrameRate* record = ExportRecord();
    if (!record) return;
    record->Init(1);
    if (OzmIOSettings* settings = GetIOSettings())
    {
        settings->SetBoolProp(kTranslationOption, false);
        settings->SetBoolProp(kGlobalOption, false);
    }
}

bool OzmWriterBvh::WriteFrom(OzmScene& from)
{
    OzmScene* scene = &from;
    OzmNode* root = FindSelectedRoot(scene);
    if (!root)
    {
        OzmFailNoMotionRoot(GetStatus(), "Can not find root node");
        return false;
    }
    OzmString spaces;
    if (!CheckNodeNamesForSpaces(root, spaces))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Spaces are not allowed in BVH node names:%s", spaces.Buffer());
        return false;
    }
    OzmIOSettings* settings = GetIOSettings();
    const bool translation = settings && settings->GetBoolProp(kTranslationOption, false);
    const bool global = settings && settings->GetBoolProp(kGlobalOption, false);
    // The evaluator gives the transforms that baking the pivots into the
    // curves would (pivots and limits applied), without changing the scene
    // or copying it.
    OzmMotionTextFile& file = *mFile;
    const OzmTime rest = OZMSDK_TIME_INFINITE;

    // Hierarchy, without recursion: an entry either opens a node or closes
    // its block.
    struct Entry
    {
        OzmNode* mNode;
        int mLevel;
        OzmVector4 mScale;
        bool mClose;
        int mParentJoint;
    };
    std::vector<Entry> stack{{root, 0, OzmVector4(1, 1, 1, 1), false, -1}};
    std::vector<FrameJoint> joints;
    std::string name;
    bool ok = true;
    while (!stack.empty() && ok)
    {
        const Entry entry = stack.back();
        stack.pop_back();
        OzmNode* node = entry.mNode;
        if (entry.mClose)
        {
            ok = file.Print(entry.mLevel, "%s\n", "}") >= 0;
            continue;
        }
        const OzmAMatrix& m = Transform(node, node == root && global, rest);
        const OzmVector4 t = Mul(m.GetT(), entry.mScale);
        const OzmVector4 s = Mul(m.GetS(), entry.mScale);
        if (IsEndSite(node))
        {
            ok = file.Print(entry.mLevel, "%s\n", "End Site") >= 0 && file.Print(entry.mLevel, "%s\n", "{") >= 0 &&
                 PrintOffset(file, entry.mLevel + 1, t) && file.Print(entry.mLevel, "%s\n", "}") >= 0;
            continue;
        }
        const int joint = int(joints.size());
        joints.push_back({node, entry.mParentJoint});
        if (node == root) ok = file.Print(0, "%s\n", "HIERARCHY") >= 0;
        name.assign(node->GetNameWithoutNameSpacePrefix());
        OzmFitTextName(name, kBvhNames);
        ok = ok && file.Print(entry.mLevel, "%s %s\n", node == root ? "ROOT" : "JOINT", name.c_str()) >= 0;
        ok = ok && file.Print(entry.mLevel, "%s\n", "{") >= 0 && PrintOffset(file, entry.mLevel + 1, t);
        if (node == root || translation)
            ok = ok && file.Print(entry.mLevel + 1, "%s 6 %s %s %s %s %s %s\n", "CHANNELS", "Xposition", "Yposition",
                                  "Zposition", "Zrotation", "Xrotation", "Yrotation") >= 0;
        else
            ok = ok && file.Print(entry.mLevel + 1, "%s 3 %s %s %s\n", "CHANNELS", "Zrotation", "Xrotation",
                                  "Yrotation") >= 0;
        stack.push_back({node, entry.mLevel, s, true, joint});
        const int children = node->GetChildCount();
        if (children == 0)
        {
            const OzmVector4 end = Mul(MadeUpEndSite(node), s);
            ok = ok && file.Print(entry.mLevel + 1, "%s\n", "End Site") >= 0 &&
                 file.Print(entry.mLevel + 1, "%s\n", "{") >= 0 && PrintOffset(file, entry.mLevel + 2, end) &&
                 file.Print(entry.mLevel + 1, "%s\n", "}") >= 0;
        }
        for (int c = children - 1; c >= 0; --c) stack.push_back({node->GetChild(c), entry.mLevel + 1, s, false, joint});
    }

    // Motion.
    OzmMotionFrameRate* record = ExportRecord();
    const int frames =
        settings ? settings->GetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0) : 0;
    const OzmTime start =
        settings ? settings->GetTimeProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", OzmTime()) : OzmTime();
    const OzmTime period = record ? record->GetFramePeriod() : OzmTime(OzmTime::kTicksPerSecond);
    std::string line = "Frame Time:\t";
    Append(line, period.GetSecondDouble(), '\n');
    ok = ok && file.Print(0, "%s\n", "MOTION") >= 0 && file.Print(0, "%s\t%d\n", "Frames:", frames) >= 0 &&
         file.WriteText(line.data(), line.size());
    std::vector<OzmVector4> scales(joints.size());
    // The joints' transforms frame by frame, what they read besides their
    // curves taken once.
    std::vector<OzmNode*> nodes(joints.size());
    std::vector<int> parents(joints.size());
    std::unique_ptr<bool[]> globals(new bool[joints.size()]);
    for (size_t j = 0; j < joints.size(); ++j)
    {
        nodes[j] = joints[j].mNode;
        parents[j] = joints[j].mParent;
        globals[j] = joints[j].mParent < 0 && global;
    }
    std::vector<char> text(LineRoom(joints.size()));
    OzmNodeTransformSampler sampler(nodes.data(), parents.data(), globals.get(), int(joints.size()));
    // Frames go to the pool's threads when sampling only reads the scene,
    // every time is finite and there are frames enough; the first frame is
    // sampled here, evaluating each curve once before the threads read it.
    const int threads = std::min(OzmTaskPool::WorkerCount() + 1, 16);
    bool split = threads > 1 && sampler.IsDirect() && sampler.IsReadOnly() && frames > 2 * kTaskFrames;
    for (int frame = 0; frame < frames && split; ++frame) split = (start + period * frame).Get() != OzmTime::kInfinite;
    const int serial = split ? 1 : frames;
    for (int frame = 0; frame < serial && ok; ++frame)
    {
        sampler.Sample(start + period * frame);
        char* end = PrintFrame(sampler, joints.data(), joints.size(), translation, scales.data(), text.data());
        ok = file.WriteText(text.data(), size_t(end - text.data()));
    }
    if (split && ok)
    {
        std::vector<std::unique_ptr<FrameLinesTask>> tasks;
        for (int t = 0; t < threads; ++t)
            tasks.push_back(std::make_unique<FrameLinesTask>(sampler, joints, translation));
        // The outer parents of a round's frames, read here: the evaluator
        // keeps its answers, it is not for the threads.
        const size_t outerCount = size_t(sampler.GetOuterParentCount());
        std::vector<OzmNodeTransformSampler::OuterParent> outer(size_t(threads) * kTaskFrames * outerCount);
        for (int first = serial; first < frames && ok; first += threads * kTaskFrames)
        {
            // All of them before any task starts.
            const int round = std::min(threads * kTaskFrames, frames - first);
            for (int f = 0; f < round && outerCount > 0; ++f)
                sampler.ReadOuterParents(start + period * (first + f), outer.data() + size_t(f) * outerCount);
            int used = 0;
            for (; used < threads && used * kTaskFrames < round; ++used)
            {
                FrameLinesTask& task = *tasks[size_t(used)];
                task.mStart = start;
                task.mPeriod = period;
                task.mFirst = first + used * kTaskFrames;
                task.mFrames = std::min(kTaskFrames, round - used * kTaskFrames);
                task.mOuter = outer.data() + size_t(used) * kTaskFrames * outerCount;
                OzmTaskPool::Submit(task);
            }
            // In frame order; the lines of the tasks still running are
            // printed meanwhile.
            for (int t = 0; t < used; ++t)
            {
                OzmTaskPool::Wait(*tasks[size_t(t)]);
                ok = ok && file.WriteText(tasks[size_t(t)]->mText.get(), tasks[size_t(t)]->mUsed);
            }
        }
    }
    PostprocessScene(*scene);
    if (!ok)
    {
        ReportWriteFailure();
        return false;
    }
    OzmWarnNoMotionFrames(GetStatus(), frames);
    return true;
}
