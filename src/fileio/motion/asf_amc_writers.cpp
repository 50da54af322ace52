/*
 * Turns a scene's skeleton nodes into Acclaim text: a bone tree for the .asf file, then a block of
 * bone values per frame for the .amc file. The ASF writer builds an OzmAsfSkeleton from the
 * selected root, writes it and hands it to the export frame-rate record. The AMC writer takes that
 * skeleton back, binds its bones to the nodes by name and samples them, so an ASF export with the
 * same IO settings has to come first. Both passes share the bones' dof lists, rest axes, tip
 * offsets and length factor, and motion values have meaning only against the skeleton they were
 * computed from.
 */
#include "fileio/motion/asf_amc_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/amatrix.h"
#include "base/number_text.h"
#include "fileio/io_settings.h"
#include "fileio/motion/motion_export_status.h"
#include "fileio/motion_frame_rate.h"
#include "fileio/text_names.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
constexpr const char* kNoSkeleton = "No ASF skeleton: export the .asf file first with the same IO settings";
constexpr const char* kNoRoot = "Scene must have a single root node";
// Both writers read this option: the ASF side starts its scale at the root's parent, the AMC side
// samples the root globally. The two exports need the same value for bone lengths and motion to
// agree.
constexpr const char* kGlobalOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";
constexpr const char* kCountOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kStartOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
constexpr const char* kRateOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// Indexed by dof code, so the order has to follow the dof enum. The rotations stand as z, y, x,
// which is why WriteBoneValues counts back from eAsfRx to find an angle.
const char* const kDofNames[eAsfDofCount] = {"tx", "ty", "tz", "rz", "ry", "rx"};
// Bone names are tokens (blanks, commas and brackets separate them) and
// start hierarchy and motion lines, where '#' starts a comment and ':' a
// section.
constexpr OzmTextNameRules kAcclaimNames{" ,()", "#:"};

std::string OptionPath(const char* group, const char* name)
{
    return std::string("Export|AdvOptGrp|FileFormat|") + group + "|" + name;
}

OzmVector4 Mul(const OzmVector4& a, const OzmVector4& b)
{
    return OzmVector4(a[0] * b[0], a[1] * b[1], a[2] * b[2], 0.0);
}

// Clears the fourth component, so stored positions and differences carry x, y and z alone.
OzmVector4 Direction(const OzmVector4& v)
{
    return OzmVector4(v[0], v[1], v[2], 0.0);
}

double Length(const OzmVector4& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The pure rotation of m (scaling divided out).
OzmAMatrix RotationOf(const OzmAMatrix& m)
{
    OzmAMatrix rotation;
    rotation.SetR(m.GetR());
    return rotation;
}

// The three rotation dofs that turn in the node's order.
void SetRotationDofs(OzmAsfBone& bone, EOzmRotationOrder order)
{
    static const int kByOrder[6][3] = {{eAsfRx, eAsfRy, eAsfRz}, {eAsfRx, eAsfRz, eAsfRy}, {eAsfRy, eAsfRz, eAsfRx},
                                       {eAsfRy, eAsfRx, eAsfRz}, {eAsfRz, eAsfRx, eAsfRy}, {eAsfRz, eAsfRy, eAsfRx}};
    // An order outside the table falls back to row 0 (rx, ry, rz) instead of indexing past it.
    const int row = int(order) >= 0 && int(order) < 6 ? int(order) : 0;
    // Appends to the list, so callers that want translation dofs add them first. The resulting
    // order is also the order of the values on the bone's motion line.
    for (int k = 0; k < 3; ++k) bone.mDofs[bone.mDofCount++] = kByOrder[row][k];
}

// Where a child sits in its parent's frame and how it is turned there at
// rest: its rotation offset and pre-rotation (with post-rotation undone), or
// with defaultAsBase its whole local transform at time 0.
void RestOf(OzmNode* node, bool defaultAsBase, OzmVector4& position, OzmAMatrix& rotation)
{
    if (defaultAsBase)
    {
        const OzmAMatrix& local = node->EvaluateLocalTransform(OzmTime(0));
        position = Direction(local.GetT());
        rotation = RotationOf(local);
        return;
    }
    // The node's local translation plays no part in this branch; a translation away from the
    // offset counts as motion, not as rest.
    position = Direction(node->GetRotationOffset(OzmNode::eSourcePivot));
    OzmAMatrix pre;
    pre.SetR(node->GetPreRotation(OzmNode::eSourcePivot));
    OzmAMatrix post;
    post.SetR(node->GetPostRotation(OzmNode::eSourcePivot));
    rotation = pre * post.Inverse();
}

// The bone's rest orientation (global) and its axis angles as the file
// gives them back.
void SetAxis(OzmAsfBone& bone, const OzmAMatrix& axis)
{
    bone.mAxisOrder = 0;
    // Order 0 has to stay in step with the "xyz" that WriteSkeleton prints after the axis angles.
    // The matrix is then computed from these angles, and child bones are built on that matrix.
    bone.mAxis = OzmAsfMatrixEuler(axis, 0);
    bone.ComputeAxisMatrix();
}

// The vector runs from the bone's start to its tip in global rest axes. A zero vector gives length
// 0 and a zero direction, which avoids dividing by zero.
void SetBoneVector(OzmAsfBone& bone, const OzmVector4& vector)
{
    bone.mPosition = Direction(vector);
    bone.mLength = Length(vector);
    bone.mDirection = bone.mLength > 0.0 ? OzmVector4(vector[0] / bone.mLength, vector[1] / bone.mLength,
                                                      vector[2] / bone.mLength, 0.0)
                                         : OzmVector4();
}

// codes[axis] is the dof code that receives the limit of x, y or z, needed because rotation codes
// do not run in axis order. An inactive side stores 0 with its flag off, so readers of the value
// must look at the flag first.
void CopyLimits(OzmAsfBone& bone, const OzmLimits& limits, const int codes[3])
{
    const OzmDouble3 low = limits.GetMin();
    const OzmDouble3 high = limits.GetMax();
    bool minSet[3];
    bool maxSet[3];
    limits.GetMinActive(minSet[0], minSet[1], minSet[2]);
    limits.GetMaxActive(maxSet[0], maxSet[1], maxSet[2]);
    for (int axis = 0; axis < 3; ++axis)
    {
        const int code = codes[axis];
        bone.mMinSet[code] = minSet[axis];
        bone.mMaxSet[code] = maxSet[axis];
        bone.mMin[code] = minSet[axis] ? low[axis] : 0.0;
        bone.mMax[code] = maxSet[axis] ? high[axis] : 0.0;
    }
}

// Scaling curves do not count, and a bone without a node, such as a dummy, counts as not animated.
bool IsAnimated(OzmNode* node)
{
    return node && (node->LclTranslation.IsAnimated() || node->LclRotation.IsAnimated());
}

std::string Number(double value, int digits)
{
    char text[kOzmNumberRoom];
    const int length = OzmNumberFormatGeneral(text, value, digits);
    return std::string(text, size_t(length));
}

std::string Fixed(double value)
{
    char text[kOzmNumberFixedRoom];
    const int length = OzmNumberFormatFixed(text, sizeof(text), value, 6);
    // When the formatter gives no text, the sign of the value picks the infinity word, the same
    // words WriteSkeleton uses for an open limit.
    return length > 0 ? std::string(text, size_t(length)) : std::string(value < 0 ? "-inf" : "inf");
}

std::string Three(double x, double y, double z)
{
    return Number(x, 6) + ' ' + Number(y, 6) + ' ' + Number(z, 6);
}
}  // namespace

// ---- Skeleton from a scene ----------------------------------------------------------------

bool OzmAsfSkeleton::FromScene(OzmNode* rootNode, bool translation, const OzmVector4& scale, bool defaultAsBase,
                               std::string& error)
{
    if (!rootNode)
    {
        error = "No root node";
        return false;
    }
    mName = "ASF";
    mLengthUnit = 1.0;
    // The root bone stands at the origin with identity axes whatever the node's own placement,
    // because the node's transform goes into the motion. Its name is fixed, so the node's real
    // name is not kept here.
    OzmAsfBone* root = NewBone();
    root->mName = "root";
    for (int axis = 0; axis < 3; ++axis) root->mDofs[root->mDofCount++] = axis;
    SetRotationDofs(*root, rootNode->GetRotationOrder(OzmNode::eSourcePivot));
    root->mNode = rootNode;
    SetAxis(*root, OzmAMatrix::sIdentity);
    SetRoot(root);

    struct Step
    {
        OzmNode* mNode;
        OzmAsfBone* mBone;
        OzmVector4 mScale;
        int mDepth;
    };
    // Explicit stack for the walk down the nodes. A step is pushed after its bone has its axis and
    // parent offset; the bone's own vector waits until the step is popped and the children's
    // places are known.
    std::vector<Step> stack{{rootNode, root, scale, 0}};
    std::vector<OzmNode*> children;
    std::vector<OzmVector4> positions;
    static const int kTranslationCodes[3] = {eAsfTx, eAsfTy, eAsfTz};
    static const int kRotationCodes[3] = {eAsfRx, eAsfRy, eAsfRz};
    while (!stack.empty())
    {
        const Step step = stack.back();
        stack.pop_back();
        OzmAsfBone& bone = *step.mBone;
        const OzmDouble3 own = step.mNode->LclScaling.Get();
        // Scale gathered from the root down to this node. Child positions are multiplied by it
        // because ASF bones carry lengths but no scale: a child at (0, 5, 0) below a total scale
        // of 2 is placed at (0, 10, 0).
        const OzmVector4 s = Mul(step.mScale, OzmVector4(own[0], own[1], own[2], 0.0));
        children.clear();
        positions.clear();
        for (int c = 0; c < step.mNode->GetChildCount(); ++c)
        {
            OzmNode* child = step.mNode->GetChild(c);
            // A child without a skeleton attribute is skipped together with everything below it,
            // even if skeleton nodes follow further down.
            if (!child || !child->GetSkeleton()) continue;
            OzmVector4 position;
            OzmAMatrix unused;
            RestOf(child, defaultAsBase, position, unused);
            children.push_back(child);
            positions.push_back(Mul(position, s));
        }
        // An end node gets no vector, so PruneLeaves can drop it unless it is animated.
        if (children.empty()) continue;
        // Checked for the worst case of a dummy plus a bone, before it is known whether a dummy is
        // needed; a tree may therefore be refused one level early.
        if (step.mDepth + 2 > kMaxAsfDepth)
        {
            error = "The skeleton is deeper than " + std::to_string(kMaxAsfDepth) + " levels";
            return false;
        }
        // The root's children hang from the origin and a bone has one tip:
        // a child anywhere else needs a dummy bone to carry its offset.
        bool dummy = false;
        // Below a bone other than the root, one child at (0, 5, 0) needs no dummy, since the
        // bone's tip goes there. With children at (0, 5, 0) and (3, 5, 0) the tips differ, so both
        // children get a dummy. Below the root a single child away from the origin is enough.
        for (const OzmVector4& position : positions)
            dummy = dummy || (step.mBone == root && Length(position) > 0.0) ||
                    Length(Direction(position) - Direction(positions[0])) > 0.0;
        const OzmAMatrix& axis = bone.mAxisMatrix;
        // MultT turns the child's place from this bone's frame into global axes. With dummies the
        // bone's own length becomes 0 and the holders carry the offsets. This has to precede the
        // loop below, which copies bone.mPosition into the children's mOffset.
        if (step.mBone != root) SetBoneVector(bone, dummy ? OzmVector4() : axis.MultT(positions[0]));
        for (size_t c = 0; c < children.size(); ++c)
        {
            OzmNode* child = children[c];
            OzmAsfBone* parent = &bone;
            if (dummy)
            {
                OzmAsfBone* holder = NewBone();
                holder->mName = std::string(child->GetNameWithoutNameSpacePrefix()) + "Dummy";
                OzmFitTextName(holder->mName, kAcclaimNames);
                holder->mDummy = true;
                // The holder takes over its parent's axes, so it adds an offset but no turn. It
                // gets no dofs and no node, and so has no motion line.
                SetAxis(*holder, axis);
                holder->mParentAxis = axis;
                holder->mParentAxisInverse = bone.mAxisInverse;
                holder->mOffset = bone.mPosition;
                SetBoneVector(*holder, axis.MultT(positions[c]));
                bone.AddChild(holder);
                parent = holder;
            }
            OzmAsfBone* made = NewBone();
            made->mName = child->GetNameWithoutNameSpacePrefix();
            // The node is found again by the name it has.
            if (OzmFitTextName(made->mName, kAcclaimNames)) made->mNodeName = child->GetNameWithoutNameSpacePrefix();
            made->mNode = child;
            if (translation)
            {
                // Translation comes before rotation in the dof list, as on the root. Without the
                // translation option the bone's movement away from its rest place is not written.
                for (int a = 0; a < 3; ++a) made->mDofs[made->mDofCount++] = a;
                CopyLimits(*made, child->GetTranslationLimits(), kTranslationCodes);
            }
            SetRotationDofs(*made, child->GetRotationOrder(OzmNode::eSourcePivot));
            CopyLimits(*made, child->GetRotationLimits(), kRotationCodes);
            const OzmVector4 post = child->GetPostRotation(OzmNode::eSourcePivot);
            // WriteSkeleton leaves the limits of such a bone open, whatever was copied above.
            made->mPostRotation = post[0] != 0.0 || post[1] != 0.0 || post[2] != 0.0;
            OzmVector4 position;
            OzmAMatrix rest;
            RestOf(child, defaultAsBase, position, rest);
            // Rest orientations add up from the root: a parent axis of 30 degrees about z and a
            // rest of 20 degrees about z give this bone 50 degrees about z.
            SetAxis(*made, parent->mAxisMatrix * rest);
            made->mParentAxis = parent->mAxisMatrix;
            made->mParentAxisInverse = parent->mAxisInverse;
            // With a dummy, parent is the holder, so the offset is the holder's tip and not that
            // of the real parent bone. WriteBoneValues subtracts it to get the movement from rest.
            made->mOffset = parent->mPosition;
            parent->AddChild(made);
            stack.push_back({child, made, s, step.mDepth + (dummy ? 2 : 1)});
        }
    }
    // The order matters: pruned bones must not use up names, and the index has to be built from
    // the final names.
    PruneLeaves();
    MakeBoneNamesUnique();
    BuildIndex();
    return true;
}

void OzmAsfSkeleton::MakeBoneNamesUnique()
{
    std::vector<OzmAsfBone*> bones;
    CollectDepthFirst(bones);
    std::unordered_set<std::string> taken;
    taken.reserve(bones.size());
    // Every present name is reserved before any renaming, so a new name cannot collide with a bone
    // met later. For arm, arm, arm_2 the second bone finds arm_2 taken and becomes arm_3, while
    // the third keeps its name.
    for (const OzmAsfBone* bone : bones) taken.insert(bone->mName);
    std::unordered_set<std::string> seen;
    seen.reserve(bones.size());
    for (OzmAsfBone* bone : bones)
    {
        if (seen.insert(bone->mName).second) continue;
        std::string name;
        for (int n = 2;; ++n)
        {
            name = bone->mName + '_' + std::to_string(n);
            if (taken.insert(name).second) break;
        }
        // Keeps the name BindToScene has to search for. A node name stored earlier, when the name
        // was fitted to the format, is left alone because it is the true one.
        if (bone->mNode && bone->mNodeName.empty()) bone->mNodeName = bone->mName;
        bone->mName = name;
        seen.insert(name);
    }
    mIndexed = false;
}

void OzmAsfSkeleton::PruneLeaves()
{
    if (!mRoot) return;
    std::vector<OzmAsfBone*> stack{mRoot};
    while (!stack.empty())
    {
        OzmAsfBone* bone = stack.back();
        stack.pop_back();
        // Runs backwards because deleting a child shortens the list being walked.
        for (size_t c = bone->mChildren.size(); c-- > 0;)
        {
            OzmAsfBone* child = bone->mChildren[c];
            // A bone is tested while its parent is handled, before its own children are pruned. In
            // a chain A, B, C with a still end node C, C goes but B stays as the new end bone, and
            // B's vector still reaches to where C was.
            if (child->mChildren.empty() && child->mLength == 0.0 && !IsAnimated(child->mNode)) DeleteBone(child);
        }
        for (OzmAsfBone* child : bone->mChildren) stack.push_back(child);
    }
    mIndexed = false;
}

// Returns how many bones got a node, the root included. Earlier bindings are cleared first, so a
// null rootNode leaves the skeleton unbound and gives 0. The root bone takes rootNode whatever it
// is called.
int OzmAsfSkeleton::BindToScene(OzmNode* rootNode)
{
    if (!mRoot) return 0;
    std::vector<OzmAsfBone*> bones;
    CollectDepthFirst(bones);
    for (OzmAsfBone* bone : bones) bone->mNode = nullptr;
    mRoot->mNode = rootNode;
    if (!rootNode) return 0;
    int bound = 1;
    // (bone, the node its children are looked up below)
    std::vector<std::pair<OzmAsfBone*, OzmNode*>> stack{{mRoot, rootNode}};
    while (!stack.empty())
    {
        const auto [bone, below] = stack.back();
        stack.pop_back();
        for (OzmAsfBone* child : bone->mChildren)
        {
            const std::string& name = child->mNodeName.empty() ? child->mName : child->mNodeName;
            // The search starts below the nearest bound ancestor, so equal node names in separate
            // branches find their own node.
            child->mNode = child->mDummy ? nullptr : below->FindChild(name.c_str(), true);
            if (child->mNode) ++bound;
            // A dummy or a bone that was not found passes on the node it was searched below, so
            // its children can still be bound.
            stack.push_back({child, child->mNode ? child->mNode : below});
        }
    }
    return bound;
}

// ---- ASF text ------------------------------------------------------------------------------

bool OzmAsfFile::WriteSkeleton(const OzmAsfSkeleton& skeleton)
{
    const OzmAsfBone* root = skeleton.GetRoot();
    if (!root) return false;
    bool ok = Print(0, "%s 1.10\n", ":version") >= 0 && Print(0, "%s %s\n", ":name", skeleton.mName.c_str()) >= 0 &&
              Print(0, "%s\n", ":units") >= 0 && Print(1, "mass %s\n", Number(1.0, 6).c_str()) >= 0 &&
              Print(1, "length %s\n", Number(skeleton.mLengthUnit, 6).c_str()) >= 0 &&
              Print(1, "%s %s\n", "angle", "deg") >= 0 && Print(0, "%s\n", ":documentation") >= 0 &&
              Print(1, "%s\n", "ASF file generated by ozm") >= 0 && Print(0, "%s\n", ":root") >= 0 &&
              Print(1, "%s %s\n", "axis", "xyz") >= 0;
    std::string line = "order ";
    // The AMC root line gives its values in this same order, since both are driven by the root's
    // mDofs.
    for (int k = 0; k < root->mDofCount; ++k) (line += ' ') += kDofNames[root->mDofs[k]];
    ok = ok && Print(1, "%s\n", line.c_str()) >= 0 && Print(1, "position %s\n", Three(0, 0, 0).c_str()) >= 0 &&
         Print(1, "orientation %s\n", Three(0, 0, 0).c_str()) >= 0 && Print(0, "%s\n", ":bonedata") >= 0;

    std::vector<OzmAsfBone*> bones;
    skeleton.CollectDepthFirst(bones);
    // The same factor is applied to translations in WriteBoneValues and has to match it. With a
    // length unit of 1, a scene length of 25.4 is written as 10.
    const double lengthScale = skeleton.mLengthUnit / 2.54;
    // Relies on the root being first in the depth-first list. It has its own section above and is
    // left out of the bone data, so ids start at 1.
    for (size_t b = 1; b < bones.size() && ok; ++b)
    {
        const OzmAsfBone& bone = *bones[b];
        ok = Print(1, "%s\n", "begin") >= 0 && Print(2, "%s %d\n", "id", int(b)) >= 0 &&
             Print(2, "%s %s\n", "name", bone.mName.c_str()) >= 0 &&
             Print(2, "direction %s\n", Three(bone.mDirection[0], bone.mDirection[1], bone.mDirection[2]).c_str()) >=
                 0 &&
             Print(2, "length %s\n", Number(bone.mLength * lengthScale, 6).c_str()) >= 0 &&
             Print(2, "axis %s xyz\n", Three(bone.mAxis[0], bone.mAxis[1], bone.mAxis[2]).c_str()) >= 0;
        // Dummies have no dofs, and so neither a dof nor a limits entry.
        if (bone.mDofCount > 0)
        {
            line = "dof";
            for (int k = 0; k < bone.mDofCount; ++k) (line += ' ') += kDofNames[bone.mDofs[k]];
            ok = ok && Print(2, "%s\n", line.c_str()) >= 0;
            // One bracket pair per dof, in the order of the dof line. The first shares its line
            // with the keyword and the rest follow on lines of their own; sides that are not
            // active are written as infinite.
            for (int k = 0; k < bone.mDofCount && ok; ++k)
            {
                const int code = bone.mDofs[k];
                const bool free = bone.mPostRotation;
                line = k == 0 ? "limits ( " : "( ";
                line += bone.mMinSet[code] && !free ? Fixed(bone.mMin[code]) : std::string("-inf");
                line += " , ";
                line += bone.mMaxSet[code] && !free ? Fixed(bone.mMax[code]) : std::string("inf");
                line += " )";
                ok = Print(k == 0 ? 2 : 3, "%s\n", line.c_str()) >= 0;
            }
            ok = ok && Print(0, "%s", "\n") >= 0;
        }
        ok = ok && Print(1, "%s\n", "end") >= 0;
    }
    ok = ok && Print(0, "%s\n", ":hierarchy") >= 0 && Print(1, "%s\n", "begin") >= 0;
    for (size_t b = 0; b < bones.size() && ok; ++b)
    {
        const OzmAsfBone& bone = *bones[b];
        // End bones already appear as children on their parent's line and need none of their own.
        if (bone.mChildren.empty()) continue;
        line = bone.mName;
        for (const OzmAsfBone* child : bone.mChildren) (line += ' ') += child->mName;
        ok = Print(2, "%s\n", line.c_str()) >= 0;
    }
    return ok && Print(1, "%s\n", "end") >= 0;
}

// ---- AMC text ------------------------------------------------------------------------------

bool OzmAmcFile::WriteHeader(double rate, bool rateUsed, bool frameRange, int first, int count)
{
    bool ok = true;
    if (rateUsed) ok = Print(0, ":SAMPLES-PER-SECOND %s\n", Number(rate, 6).c_str()) >= 0;
    // The last frame is included: first 60 with 10 frames gives 60-69. The caller keeps first low
    // enough for this sum to fit an int.
    if (frameRange) ok = ok && Print(0, "%s %d-%d\n", ":FRAME-RANGE", first, first + count - 1) >= 0;
    return ok && Print(0, "%s\n", ":FULLY-SPECIFIED") >= 0 && Print(0, "%s\n", ":DEGREES") >= 0;
}

bool OzmAmcFile::WriteBoneValues(const OzmAsfBone& bone, double lengthUnit, OzmTime time, bool global,
                                 const OzmVector4& inherited, OzmVector4& scale, std::string& line)
{
    // Set before the early return, so a bone without dofs, such as a dummy, hands its parent's
    // scale on to its children.
    scale = inherited;
    if (bone.mDofCount == 0) return true;
    OzmVector4 t;
    OzmVector4 r;
    // A bone with dofs but no node still gets its line, with zeros, and passes on the inherited
    // scale.
    if (OzmNode* node = bone.mNode)
    {
        const bool isRoot = bone.mParent == nullptr;
        const OzmAMatrix& m =
            isRoot && global ? node->EvaluateGlobalTransform(time) : node->EvaluateLocalTransform(time);
        const OzmVector4 position = Mul(m.GetT(), inherited);
        scale = Mul(m.GetS(), inherited);
        const OzmAMatrix rotation = RotationOf(m);
        const int order = bone.GetRotationOrder();
        if (isRoot)
        {
            t = position;
            r = OzmAsfMatrixEuler(rotation, order);
        }
        else
        {
            // What the bone turns and moves by in its own axes, away from
            // its rest place at the parent's tip.
            const OzmVector4 placed = bone.mParentAxis.MultT(position);
            t = bone.mAxisInverse.MultT(Direction(placed - bone.mOffset));
            // At rest this gives zero angles, as the axis is the parent axis times the rest
            // rotation. If the bone rests at 30 degrees about z and the node now stands at 50, the
            // value written is 20.
            r = OzmAsfMatrixEuler(bone.mAxisInverse * bone.mParentAxis * rotation, order);
        }
        const double lengthScale = lengthUnit / 2.54;
        t = OzmVector4(t[0] * lengthScale, t[1] * lengthScale, t[2] * lengthScale, 0.0);
    }
    line += bone.mName;
    line += ' ';
    for (int k = 0; k < bone.mDofCount; ++k)
    {
        const int dof = bone.mDofs[k];
        // Translation codes index t directly. For rotations, rx gives r[0], ry gives r[1] and rz
        // gives r[2].
        const double value = dof <= eAsfTz ? t[dof] : r[eAsfRx - dof];
        line += ' ';
        line += Number(value, 10);
    }
    line += '\n';
    return true;
}

// ---- Writers -------------------------------------------------------------------------------

void OzmWriterAsf::GetWriteOptions()
{
    OzmMotionFrameRate* record = ExportRecord();
    if (!record) return;
    record->Init(1);
    OzmIOSettings* settings = GetIOSettings();
    if (!settings) return;
    // These calls overwrite whatever the settings held, so a caller's own choices have to be set
    // after this step and before the write.
    settings->SetBoolProp(kGlobalOption, false);
    settings->SetBoolProp(OptionPath("Acclaim_ASF", "MotionTranslation").c_str(), false);
    settings->SetBoolProp(OptionPath("Acclaim_ASF", "MotionFrameRateUsed").c_str(), true);
    settings->SetBoolProp(OptionPath("Acclaim_ASF", "MotionFrameRange").c_str(), false);
    settings->SetBoolProp(OptionPath("Acclaim_ASF", "MotionWriteDefaultAsBaseTR").c_str(), false);
}

bool OzmWriterAsf::WriteFrom(OzmScene& from)
{
    OzmScene* scene = &from;
    OzmNode* root = FindSelectedRoot(scene);
    if (!root)
    {
        OzmFailNoMotionRoot(GetStatus(), kNoRoot);
        return false;
    }
    OzmString spaces;
    if (!CheckNodeNamesForSpaces(root, spaces))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Spaces are not allowed in ASF node names:%s", spaces.Buffer());
        return false;
    }
    // "root" names the root bone of every file.
    std::vector<OzmNode*> open;
    for (int c = 0; c < root->GetChildCount(); ++c) open.push_back(root->GetChild(c));
    // Checks every node below the root, also those without a skeleton attribute that would not
    // become bones. The selected root itself may have the name.
    while (!open.empty())
    {
        OzmNode* node = open.back();
        open.pop_back();
        if (std::strcmp(node->GetNameWithoutNameSpacePrefix(), "root") == 0)
        {
            GetStatus().SetCode(OzmStatus::eFailure, "Model name \"root\" is only allowed for the ASF root node");
            return false;
        }
        for (int c = 0; c < node->GetChildCount(); ++c) open.push_back(node->GetChild(c));
    }
    OzmIOSettings* settings = GetIOSettings();
    const bool translation =
        settings && settings->GetBoolProp(OptionPath("Acclaim_ASF", "MotionTranslation").c_str(), false);
    const bool defaultAsBase =
        settings && settings->GetBoolProp(OptionPath("Acclaim_ASF", "MotionWriteDefaultAsBaseTR").c_str(), false);
    OzmVector4 scale(1, 1, 1, 0);
    // A globally sampled root also carries its parent's scale in the motion, so bone lengths have
    // to start from it. Here the scale comes from the direct parent alone.
    if (settings && settings->GetBoolProp(kGlobalOption, false) && root->GetParent())
    {
        const OzmDouble3 s = root->GetParent()->LclScaling.Get();
        scale = OzmVector4(s[0], s[1], s[2], 0.0);
    }
    std::unique_ptr<OzmAsfSkeleton> skeleton(new OzmAsfSkeleton());
    std::string error;
    if (!skeleton->FromScene(root, translation, scale, defaultAsBase, error))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "%s", error.c_str());
        return false;
    }
    if (!static_cast<OzmAsfFile*>(mFile.get())->WriteSkeleton(*skeleton))
    {
        ReportWriteFailure();
        return false;
    }
    // The record becomes the owner, which is why the pointer is released. This happens after a
    // successful write; on the failure paths above, or without a record, the skeleton is freed
    // here and the record is not touched.
    if (OzmMotionFrameRate* record = ExportRecord()) record->SetSkeleton(skeleton.release(), true);
    return true;
}

void OzmWriterAmc::GetWriteOptions()
{
    OzmMotionFrameRate* record = ExportRecord();
    if (!record) return;
    // WriteFrom needs the skeleton of the ASF export to be in the record still after this step.
    record->Init(1, true);
    OzmIOSettings* settings = GetIOSettings();
    if (!settings) return;
    settings->SetBoolProp(kGlobalOption, false);
    settings->SetBoolProp(OptionPath("Acclaim_AMC", "MotionTranslation").c_str(), false);
    settings->SetBoolProp(OptionPath("Acclaim_AMC", "MotionFrameRateUsed").c_str(), true);
    settings->SetBoolProp(OptionPath("Acclaim_AMC", "MotionFrameRange").c_str(), false);
}

bool OzmWriterAmc::WriteFrom(OzmScene& from)
{
    OzmScene* scene = &from;
    OzmNode* root = FindSelectedRoot(scene);
    if (!root)
    {
        OzmFailNoMotionRoot(GetStatus(), kNoRoot);
        return false;
    }
    OzmMotionFrameRate* record = ExportRecord();
    // A held skeleton of another format fails the cast and is reported like a missing one.
    OzmAsfSkeleton* skeleton = record ? dynamic_cast<OzmAsfSkeleton*>(record->GetSkeleton()) : nullptr;
    if (!skeleton || !skeleton->GetRoot())
    {
        GetStatus().SetCode(OzmStatus::eFailure, kNoSkeleton);
        return false;
    }
    // Bound anew because the nodes of this scene need not be those the skeleton was built from.
    // Bones that find no node are not an error; WriteBoneValues writes zeros for them.
    skeleton->BindToScene(root);
    OzmIOSettings* settings = GetIOSettings();
    const int count = settings ? settings->GetIntProp(kCountOption, 0) : 0;
    const OzmTime start = settings ? settings->GetTimeProp(kStartOption, OzmTime()) : OzmTime();
    const double rate = settings ? settings->GetDoubleProp(kRateOption, 0.0) : 0.0;
    // The record is known to exist here, as the skeleton came from it.
    const OzmTime period = record->GetFramePeriod();
    // Clamped so that the last frame number still fits an int.
    const double firstFrame = std::floor(start.GetSecondDouble() * rate + 0.5);
    const double lowest = -2147483647.0;
    const double highest = 2147483647.0 - std::max(count, 1);
    // The NaN test comes before the conversion, since turning NaN or an out-of-range double into
    // an int is undefined.
    const int first = int(std::isnan(firstFrame) ? 0.0 : std::min(std::max(firstFrame, lowest), highest));
    const bool global = settings && settings->GetBoolProp(kGlobalOption, false);
    const bool rateUsed =
        !settings || settings->GetBoolProp(OptionPath("Acclaim_AMC", "MotionFrameRateUsed").c_str(), true);
    const bool range = settings && settings->GetBoolProp(OptionPath("Acclaim_AMC", "MotionFrameRange").c_str(), false);
    OzmAmcFile& file = *static_cast<OzmAmcFile*>(mFile.get());
    bool ok = file.WriteHeader(rate, rateUsed, range, first, count);

    std::vector<OzmAsfBone*> bones;
    skeleton->CollectDepthFirst(bones);
    std::unordered_map<const OzmAsfBone*, size_t> index;
    index.reserve(bones.size());
    for (size_t b = 0; b < bones.size(); ++b) index.emplace(bones[b], b);
    std::vector<size_t> parents(bones.size(), 0);
    // Looked up once here so that the frame loop needs no map access. Slot 0 belongs to the root
    // and is not used.
    for (size_t b = 1; b < bones.size(); ++b) parents[b] = index[bones[b]->mParent];
    std::vector<OzmVector4> scales(bones.size());
    std::string line;
    const double lengthUnit = skeleton->mLengthUnit;
    for (int i = 1; i <= count && ok; ++i)
    {
        // Frame blocks are numbered from 1 wherever the motion starts; the start frame shows up in
        // the header's range line alone.
        const OzmTime time = start + period * (i - 1);
        line = std::to_string(i);
        line += '\n';
        for (size_t b = 0; b < bones.size(); ++b)
        {
            // Parents precede their children in depth-first order, so the parent's scale for this
            // frame is already filled in.
            const OzmVector4 inherited = b == 0 ? OzmVector4(1, 1, 1, 0) : scales[parents[b]];
            file.WriteBoneValues(*bones[b], lengthUnit, time, global, inherited, scales[b], line);
        }
        // The bones only append to the text, so a frame goes out in one write, and this is where a
        // failure inside the loop is noticed.
        ok = file.WriteText(line.data(), line.size());
    }
    if (!ok)
    {
        ReportWriteFailure();
        return false;
    }
    // With a frame count of 0 the file holds just its header; the write still succeeds, and the
    // count is passed on for the warning.
    OzmWarnNoMotionFrames(GetStatus(), count);
    return true;
}

// ---- Registry entries ------------------------------------------------------------------------
