/*
 * Reads an Acclaim ASF skeleton from text into a tree of bones and derives the rest pose from it.
 * Parse walks the colon sections; the root section must come before the bone data and the
 * hierarchy, because bones are hung below the root as they are read and moved to their real
 * parents afterwards. The skeleton owns the bones through mBones, while parent, child and root
 * links are plain pointers. Once the tree is complete, Finalize computes offsets and rest values,
 * RemoveDummies may fold away bones without dofs, and the name index is built last. The Euler
 * helpers and the key clearing work on the same bones outside parsing.
 */
#include "fileio/motion/asf_skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "base/euler.h"

namespace {
// Brackets and commas count as separators, so a limits pair written as (-20.0, 45.0) reads as two
// plain numbers.
constexpr const char* kSeparators = " \t,()\r\n";
// Degrees in one radian, 180 / pi. It becomes mAngleUnit when the file declares radians; degrees
// use 1.0.
constexpr double kRadianUnit = 57.29577951308232;
// Longest name read into the fixed buffers, which are one character larger for the terminator.
constexpr int kMaxNameLength = 50;

// The Euler order of a dof list: with a the axis of the last rotation dof
// and b the one before it (rx 0, ry 1, rz 2; 2 and 1 when missing), entry
// 3a + b; a list without rotation dofs takes entry 7.
constexpr int kOrderFromLastTwo[9] = {5, 5, 2, 4, 4, 1, 3, 0, 0};

// Gives the axis index used by kOrderFromLastTwo, or -1 for a translation dof so that the caller
// can pass over it.
int RotationAxis(int dof)
{
    switch (dof)
    {
    case eAsfRx:
        return 0;
    case eAsfRy:
        return 1;
    case eAsfRz:
        return 2;
    default:
        return -1;
    }
}

// Rotation-order words and their Euler order codes.
OzmMotionKeyword kOrderWords[] = {{"zyx", 0}, {"xzy", 0}, {"yxz", 0}, {"yzx", 0}, {"zxy", 0}, {"xyz", 0}, {"", 0}};
// Runs parallel to kOrderWords: the position of the matched word picks the code, so both tables
// must change together.
constexpr int kOrderCodes[] = {OzmEuler::eOrderZYX, OzmEuler::eOrderXZY, OzmEuler::eOrderYXZ,
                               OzmEuler::eOrderYZX, OzmEuler::eOrderZXY, OzmEuler::eOrderXYZ};

// Positions in the keyword table of Parse. The two lists must keep the same order, since the
// switch there compares the table index with these values.
enum EMain
{
    eVersion,
    eName,
    eUnits,
    eDocumentation,
    eRoot,
    eBoneData,
    eHierarchy,
    eSkin,
    eOtherColon
};

// Positions in the keyword table of ParseBone, used both in its switch and to look up how often a
// required keyword was seen.
enum EBoneKeyword
{
    eId,
    eBoneName,
    eDirection,
    eLength,
    eAxis,
    eDof,
    eLimits,
    eBodyMass,
    eCofMass
};

// Transforms a vector with its fourth component forced to 0. The skeleton code uses it to express
// an offset in the axes of the parent bone.
OzmVector4 Apply(const OzmAMatrix& m, const OzmVector4& v)
{
    return m.MultT(OzmVector4(v[0], v[1], v[2], 0.0));
}

OzmVector4 EulerOf(const OzmAMatrix& m, int order)
{
    return OzmAsfMatrixEuler(m, order);
}
}  // namespace

// Takes angles stored by axis (x, y, z) and regroups them by turning order. If axes.i is 2, for
// example, the z angle perAxis[2] goes first. OzmAsfMatrixEuler undoes the same regrouping, so
// both have to agree on this layout.
OzmAMatrix OzmAsfEulerMatrix(const OzmVector4& perAxis, int order)
{
    // The Euler helpers take the angles in the order they turn in.
    const OzmEulerAxes axes = OzmEulerOrderAxes(order);
    const OzmVector4 inOrder(perAxis[axes.i], perAxis[axes.j], perAxis[axes.k], 0.0);
    OzmAMatrix m;
    OzmEulerToMatrix(m, inOrder, order);
    return m;
}

// Inverse of OzmAsfEulerMatrix: the angles come back in turning order and are put back in the slot
// of their own axis, so callers can read x, y and z without knowing the order.
OzmVector4 OzmAsfMatrixEuler(const OzmAMatrix& m, int order)
{
    OzmVector4 inOrder;
    OzmMatrixToEuler(m, inOrder, order);
    const OzmEulerAxes axes = OzmEulerOrderAxes(order);
    OzmVector4 perAxis;
    perAxis[axes.i] = inOrder[0];
    perAxis[axes.j] = inOrder[1];
    perAxis[axes.k] = inOrder[2];
    return perAxis;
}

// Scans the dofs backwards for the last two rotations and ignores translations. For the list tx rx
// ry rz it finds a = 2 and b = 1, which is entry 7 and gives code 0. For rx alone b falls back to
// 1, so entry 1 gives code 5. A repeated axis still lands inside the table, on entry 0, 4 or 8.
int OzmAsfRotationOrderFromDofs(const int* dofs, int dofCount)
{
    int axes[2] = {-1, -1};
    int found = 0;
    for (int i = dofCount - 1; i >= 0 && found < 2; --i)
    {
        const int axis = RotationAxis(dofs[i]);
        if (axis >= 0) axes[found++] = axis;
    }
    if (found == 0) return kOrderFromLastTwo[7];
    const int a = axes[0];
    const int b = found > 1 ? axes[1] : 1;
    return kOrderFromLastTwo[3 * a + b];
}

// ---- Bones -------------------------------------------------------------------------------

void OzmAsfBone::AddChild(OzmAsfBone* child)
{
    // A null child or the bone itself is ignored. Longer cycles are not looked for here, so the
    // caller must make sure that this bone does not lie below the child; the tree walks would not
    // end otherwise. ParseHierarchy does that check before it calls.
    if (!child || child == this) return;
    // Detaching first keeps the child in one child list at a time. Adding a child again to its
    // present parent therefore moves it to the end of the list.
    if (child->mParent) child->mParent->RemoveChild(child);
    child->mParent = this;
    mChildren.push_back(child);
}

// Only unlinks the bone. It stays alive in the skeleton's mBones, and a bone that is not a child
// of this one is left untouched.
void OzmAsfBone::RemoveChild(OzmAsfBone* child)
{
    auto at = std::find(mChildren.begin(), mChildren.end(), child);
    if (at == mChildren.end()) return;
    mChildren.erase(at);
    child->mParent = nullptr;
}

// Relies on the numbering of the dof codes: translations come up to eAsfTz and rotations start at
// eAsfRz.
bool OzmAsfBone::HasTranslationDof() const
{
    for (int i = 0; i < mDofCount; ++i)
        if (mDofs[i] <= eAsfTz) return true;
    return false;
}

bool OzmAsfBone::HasRotationDof() const
{
    for (int i = 0; i < mDofCount; ++i)
        if (mDofs[i] >= eAsfRz) return true;
    return false;
}

// Must run again whenever mAxis or mAxisOrder changes, since Finalize and RemoveDummies use the
// cached matrix and its inverse. The parser calls it once a bone's lines are all read, so the
// order of those lines does not matter.
void OzmAsfBone::ComputeAxisMatrix()
{
    mAxisMatrix = OzmAsfEulerMatrix(mAxis, mAxisOrder);
    mAxisInverse = mAxisMatrix.Inverse();
}

// ---- Skeleton ------------------------------------------------------------------------------

OzmAsfBone* OzmAsfSkeleton::NewBone()
{
    // The skeleton owns the bone and hands out a plain pointer. Each bone is allocated on its own,
    // so that pointer stays valid when mBones grows. The new bone has no parent yet and is not
    // found by walks from the root.
    mBones.push_back(std::make_unique<OzmAsfBone>());
    mIndexed = false;
    return mBones.back().get();
}

// Destroys one bone but not its children: they stay in mBones without a parent, outside the tree,
// until they are attached again. The pointer passed in is dead afterwards.
void OzmAsfSkeleton::DeleteBone(OzmAsfBone* bone)
{
    if (!bone) return;
    if (bone->mParent) bone->mParent->RemoveChild(bone);
    // Clears the parent links directly, because RemoveChild would change the list this loop is
    // walking.
    for (OzmAsfBone* child : bone->mChildren) child->mParent = nullptr;
    bone->mChildren.clear();
    if (mRoot == bone) mRoot = nullptr;
    // The index may hold a pointer to the bone about to be destroyed, so lookups must stop using
    // it.
    mIndexed = false;
    for (auto at = mBones.begin(); at != mBones.end(); ++at)
        if (at->get() == bone)
        {
            mBones.erase(at);
            return;
        }
}

// Lists each bone after its parent, an order Finalize depends on. Bones that cannot be reached
// from the root are left out, and without a root the list is empty.
void OzmAsfSkeleton::CollectDepthFirst(std::vector<OzmAsfBone*>& bones) const
{
    bones.clear();
    if (!mRoot) return;
    std::vector<OzmAsfBone*> stack{mRoot};
    while (!stack.empty())
    {
        OzmAsfBone* bone = stack.back();
        stack.pop_back();
        bones.push_back(bone);
        // Children are pushed last to first so that the first one is popped next. With children A
        // and B below the root and C below A, the result is root, A, C, B.
        for (auto child = bone->mChildren.rbegin(); child != bone->mChildren.rend(); ++child) stack.push_back(*child);
    }
}

// Counts levels below the root: 0 for the root alone or for no root, 1 when it has children but no
// grandchildren. The explicit stack keeps a deep file from using up the call stack.
int OzmAsfSkeleton::GetDepth() const
{
    if (!mRoot) return 0;
    int deepest = 0;
    std::vector<std::pair<OzmAsfBone*, int>> stack{{mRoot, 0}};
    while (!stack.empty())
    {
        auto [bone, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (OzmAsfBone* child : bone->mChildren) stack.emplace_back(child, depth + 1);
    }
    return deepest;
}

// Indexes just the bones reachable from the root. Moving bones within the tree leaves the index
// usable, as names and addresses stay the same; renaming a bone afterwards does not update it.
void OzmAsfSkeleton::BuildIndex()
{
    mIndex.clear();
    std::vector<OzmAsfBone*> bones;
    CollectDepthFirst(bones);
    for (OzmAsfBone* bone : bones) mIndex.emplace(bone->mName, bone);
    mIndexed = true;
}

OzmAsfBone* OzmAsfSkeleton::FindByName(const char* name) const
{
    if (!name) return nullptr;
    if (mIndexed)
    {
        auto at = mIndex.find(name);
        return at == mIndex.end() ? nullptr : at->second;
    }
    // Without a valid index the tree is searched in depth-first order, and the first bone with the
    // name wins.
    std::vector<OzmAsfBone*> bones;
    CollectDepthFirst(bones);
    for (OzmAsfBone* bone : bones)
        if (bone->mName == name) return bone;
    return nullptr;
}

// Derives offsets and rest values from the finished tree. It relies on each bone's axis matrices
// being computed already. When a flag says that the base translation or rotation is kept
// elsewhere, the matching rest value stays zero.
void OzmAsfSkeleton::Finalize(bool baseTInOffset, bool baseRInPreRotation)
{
    std::vector<OzmAsfBone*> bones;
    CollectDepthFirst(bones);
    for (OzmAsfBone* bone : bones)
    {
        OzmAsfBone* parent = bone->mParent;
        bone->mRestTranslation = OzmVector4();
        bone->mRestRotation = OzmVector4();
        if (!parent)
        {
            bone->mOffset = OzmVector4();
            bone->mParentAxis = OzmAMatrix();
            bone->mParentAxisInverse = OzmAMatrix();
            if (!baseTInOffset)
                bone->mRestTranslation = OzmVector4(bone->mPosition[0], bone->mPosition[1], bone->mPosition[2], 0.0);
            if (!baseRInPreRotation) bone->mRestRotation = EulerOf(bone->mAxisMatrix, bone->GetRotationOrder());
            continue;
        }
        // The vector from the start of the bone to its end. Parents come first in the list, so a
        // child can use its parent's value: direction (0, 1, 0) and length 2 give (0, 2, 0), which
        // becomes the offset of the bone's children unless the bone is the root.
        bone->mPosition = bone->mDirection * bone->mLength;
        bone->mPosition[3] = 0.0;
        // The root is a point: its children start where it stands.
        bone->mOffset = parent->mParent ? parent->mPosition : OzmVector4();
        bone->mParentAxis = parent->mAxisMatrix;
        bone->mParentAxisInverse = parent->mAxisInverse;
        // Offsets are kept in the skeleton's common axes. The inverse of the parent's axis matrix
        // turns them into the parent's own axes.
        if (!baseTInOffset) bone->mRestTranslation = Apply(bone->mParentAxisInverse, bone->mOffset);
        if (!baseRInPreRotation)
            bone->mRestRotation = EulerOf(bone->mParentAxisInverse * bone->mAxisMatrix, bone->GetRotationOrder());
    }
    mIndexed = false;
}

// Folds away each bone without dofs, except the root, and hands its children to its parent. It
// needs the offsets and parent axes left by Finalize, and should get the same two flags so that
// the rest values are rebuilt alike. Going leaves first, a chain of dummies collapses step by
// step: the children of the lowest reach the next dummy up, which then passes them on.
void OzmAsfSkeleton::RemoveDummies(bool baseTInOffset, bool baseRInPreRotation)
{
    std::vector<OzmAsfBone*> bones;
    CollectDepthFirst(bones);
    // Reversed, parents-first order is leaves first with children in
    // reverse order.
    std::unordered_set<OzmAsfBone*> removed;
    for (auto at = bones.rbegin(); at != bones.rend(); ++at)
    {
        OzmAsfBone* dummy = *at;
        OzmAsfBone* parent = dummy->mParent;
        if (!parent || dummy->mDofCount > 0) continue;
        auto place = std::find(parent->mChildren.begin(), parent->mChildren.end(), dummy);
        if (place == parent->mChildren.end()) continue;
        std::vector<OzmAsfBone*> moved = std::move(dummy->mChildren);
        dummy->mChildren.clear();
        // The children take the exact place of the dummy, which keeps sibling order: from A, D, B
        // with x and y below D comes A, x, y, B.
        place = parent->mChildren.erase(place);
        for (OzmAsfBone* child : moved)
        {
            child->mParent = parent;
            // The child now hangs below the dummy's parent, so its rest values must be measured in
            // that bone's axes.
            child->mParentAxis = dummy->mParentAxis;
            child->mParentAxisInverse = dummy->mParentAxisInverse;
            // Both offsets are in the skeleton's common axes and can be added without a rotation:
            // (0, 2, 0) for the dummy and (0, 3, 0) for the child make (0, 5, 0).
            child->mOffset = child->mOffset + dummy->mOffset;
            child->mOffset[3] = 0.0;
            if (!baseTInOffset) child->mRestTranslation = Apply(child->mParentAxisInverse, child->mOffset);
            if (!baseRInPreRotation)
                child->mRestRotation =
                    EulerOf(child->mParentAxisInverse * child->mAxisMatrix, child->GetRotationOrder());
            place = parent->mChildren.insert(place, child) + 1;
        }
        dummy->mParent = nullptr;
        removed.insert(dummy);
    }
    if (removed.empty()) return;
    // The bones are destroyed only after the walk, once no tree link points at them.
    mBones.erase(std::remove_if(mBones.begin(), mBones.end(),
                                [&](const std::unique_ptr<OzmAsfBone>& bone) { return removed.count(bone.get()) > 0; }),
                 mBones.end());
    mIndexed = false;
}

// Empties the keys of each bone the skeleton owns, including bones outside the tree, and keeps the
// skeleton itself.
void OzmAsfSkeleton::ClearKeys()
{
    for (auto& bone : mBones)
    {
        bone->mKeyTimes.clear();
        for (auto& values : bone->mKeyValues) values.clear();
    }
}

// ---- Parser ----------------------------------------------------------------------------------

OzmAsfFile::OzmAsfFile() : OzmMotionTextFile("ASF", kSeparators, "#", true) {}

// Only peeks, so the colon is still there when Parse reads the section keyword.
bool OzmAsfFile::AtMainKeyword() const
{
    char c = 0;
    return PeekChar(c) && c == ':';
}

// Moves on at least one line before testing, so the section line it starts from is not found
// again. False means that no further section follows.
bool OzmAsfFile::SkipToKeywordLine()
{
    while (NextLine())
        if (AtMainKeyword()) return true;
    return false;
}

int OzmAsfFile::ReadAxisOrder()
{
    // Works on a copy because ReadKeyword counts its hits in the table, and the shared one should
    // stay unchanged. The size covers the six words and the empty entry that closes the table.
    OzmMotionKeyword words[7];
    std::copy(std::begin(kOrderWords), std::end(kOrderWords), words);
    const int index = ReadKeyword(words);
    return index < 0 ? -1 : kOrderCodes[index];
}

// Expects the first line to be loaded already and stops on the next section line without consuming
// it. A value that can't be read only gives a warning. Running out of file counts as failure,
// since other sections must follow.
bool OzmAsfFile::ParseUnits(OzmAsfSkeleton& skeleton)
{
    OzmMotionKeyword units[] = {{"mass", 0}, {"length", 0}, {"angle", 0}, {"", 0}};
    while (!AtEnd() && !AtMainKeyword())
    {
        switch (ReadKeyword(units))
        {
        case 0:
            if (!ReadDouble(skeleton.mMassUnit)) ReportWarning("Can't read mass unit, using %f\n", skeleton.mMassUnit);
            break;
        case 1:
            if (!ReadDouble(skeleton.mLengthUnit))
                ReportWarning("Can't read length unit, using %f\n", skeleton.mLengthUnit);
            break;
        case 2:
        {
            OzmMotionKeyword angles[] = {{"deg", 0}, {"rad", 0}, {"", 0}};
            const int angle = ReadKeyword(angles);
            if (angle == 0)
                skeleton.mAngleUnit = 1.0;
            else if (angle == 1)
                skeleton.mAngleUnit = kRadianUnit;
            else
                ReportWarning("Unknown angle unit, using default (deg)\n");
            break;
        }
        default:
            ReportWarning("Unknown unit token\n");
            break;
        }
        NextLine();
    }
    return !AtEnd();
}

// Stops at the first number it can't read, so the earlier values may already be overwritten. A
// caller that goes on after a failure has to reset all three.
bool OzmAsfFile::ReadThree(double* values)
{
    for (int i = 0; i < 3; ++i)
        if (!ReadDouble(values[i])) return false;
    return true;
}

bool OzmAsfFile::ReadDofs(OzmAsfBone& bone, bool allowL)
{
    // The position of a word is stored as the dof code itself, so the first six entries must
    // follow the numbering of the eAsf values.
    OzmMotionKeyword dofs[] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0}, {"ry", 0}, {"rx", 0}, {"l", 0}, {"", 0}};
    // An empty keyword closes the table, so blanking the last word makes "l" unknown where it is
    // not allowed.
    if (!allowL) dofs[6].mKeyword = "";
    // A second dof line replaces the first one instead of adding to it.
    bone.mDofCount = 0;
    for (int dof = ReadKeyword(dofs); dof >= 0; dof = ReadKeyword(dofs))
    {
        if (dof == 6)
        {
            // The length dof is accepted in the file but not stored; reading goes on with the next
            // word.
            ReportWarning("Unknown degree of freedom (%s)\n", "l");
            continue;
        }
        // Keeps the write inside mDofs. Repeated words count too, so a list can overrun without
        // naming new dofs.
        if (bone.mDofCount == eAsfDofCount)
        {
            ReportError("Too many degrees of freedom\n");
            return false;
        }
        bone.mDofs[bone.mDofCount++] = dof;
    }
    return true;
}

bool OzmAsfFile::ParseRoot(OzmAsfSkeleton& skeleton)
{
    OzmAsfBone* root = skeleton.NewBone();
    // ParseBone refuses this name for other bones, so a lookup of "root" can only find this one.
    root->mName = "root";
    OzmMotionKeyword keywords[] = {{"axis", 0}, {"order", 0}, {"position", 0}, {"orientation", 0}, {"", 0}};
    while (NextLine() && !AtMainKeyword())
    {
        const int keyword = ReadKeyword(keywords);
        if (keyword == 0)
        {
            root->mAxisOrder = ReadAxisOrder();
            if (root->mAxisOrder < 0)
            {
                ReportError("Unknown rotation order\n");
                return false;
            }
        }
        else if (keyword == 1)
        {
            if (!ReadDofs(*root, false)) return false;
        }
        else if (keyword == 2 || keyword == 3)
        {
            double values[3] = {};
            if (!ReadThree(values))
            {
                ReportWarning(keyword == 2 ? "Can't read position, using 0.0 0.0 0.0\n"
                                           : "Can't read orientation, using 0.0 0.0 0.0\n");
                // Some of the three may have been read before the failure; the warning promises
                // zeros for all of them.
                values[0] = values[1] = values[2] = 0.0;
            }
            (keyword == 2 ? root->mPosition : root->mAxis) = OzmVector4(values[0], values[1], values[2], 0.0);
        }
        else
        {
            const std::string rest(Rest());
            ReportWarning("Unknown %s token (%s)\n", ":root", rest.c_str());
        }
    }
    // Done after the loop because the axis order and the orientation may come in either order.
    root->ComputeAxisMatrix();
    skeleton.SetRoot(root);
    return true;
}

// Reads the lines between "begin" and the closing line, which it leaves unread for ParseBoneData.
// Any false return makes the caller delete the half-filled bone. The keyword table is local, so
// the counts behind the checks for required entries start at zero for each bone.
bool OzmAsfFile::ParseBone(OzmAsfSkeleton& skeleton, OzmAsfBone& bone)
{
    OzmMotionKeyword keywords[] = {{"id", 0},  {"name", 0},   {"direction", 0}, {"length", 0},  {"axis", 0},
                                   {"dof", 0}, {"limits", 0}, {"bodymass", 0},  {"cofmass", 0}, {"", 0}};
    OzmMotionKeyword ends[] = {{"begin", 0}, {"end", 0}, {"", 0}};
    while (NextLine())
    {
        if (PeekKeyword(ends) >= 0) break;
        // A section starting inside a bone leaves the bone open.
        if (AtMainKeyword()) return false;
        switch (ReadKeyword(keywords))
        {
        case eId:
        {
            int id = 0;
            // The id is read and dropped, because the hierarchy refers to bones by name.
            if (!ReadInt(id)) ReportWarning("Can't read bone id value\n");
            break;
        }
        case eBoneName:
        {
            char name[kMaxNameLength + 1];
            if (!ReadWord(name, kMaxNameLength))
            {
                ReportError("Can't read bone name\n");
                return false;
            }
            if (std::strcmp(name, "root") == 0)
            {
                ReportError("Forbidden bone name\n");
                return false;
            }
            bone.mName = name;
            break;
        }
        case eDirection:
        {
            double values[3];
            if (!ReadThree(values))
            {
                ReportError("Can't read bone direction\n");
                return false;
            }
            OzmVector4 direction(values[0], values[1], values[2], 0.0);
            const double length = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
            // Normalised so that direction times length has the stated length: (3, 0, 4) becomes
            // (0.6, 0, 0.8). A zero vector is kept as it is, which avoids dividing by zero and
            // gives the bone a zero extent.
            if (length > 0.0) direction = direction / length;
            direction[3] = 0.0;
            bone.mDirection = direction;
            break;
        }
        case eLength:
            if (!ReadDouble(bone.mLength))
            {
                ReportError("Can't read bone length\n");
                return false;
            }
            // Uses the unit known at this moment, so the units must come before the bone data to
            // take effect. With a unit of 0.45 a length of 9 becomes 9 * 2.54 / 0.45 = 50.8. A
            // unit of zero or less leaves the length unscaled.
            if (skeleton.mLengthUnit > 0.0) bone.mLength *= 2.54 / skeleton.mLengthUnit;
            break;
        case eAxis:
        {
            double values[3];
            if (!ReadThree(values))
            {
                ReportError("Can't read bone local coordinate system\n");
                return false;
            }
            bone.mAxis = OzmVector4(values[0], values[1], values[2], 0.0);
            bone.mAxisOrder = ReadAxisOrder();
            if (bone.mAxisOrder < 0)
            {
                ReportError("Unknown rotation order\n");
                return false;
            }
            break;
        }
        case eDof:
            if (!ReadDofs(bone, true)) return false;
            break;
        case eLimits:
            // Takes one pair for each dof in the order of the dof line, which therefore has to
            // come first. The pairs are stored by dof code, not by position in the list.
            for (int k = 0; k < bone.mDofCount; ++k)
            {
                double pair[2];
                // A pair may stand on the current line or on the next one; just one further line
                // is tried for each pair.
                if (!ReadDoublePair(pair) && !(NextLine() && ReadDoublePair(pair)))
                {
                    ReportError("Can't read dof limits\n");
                    return false;
                }
                const int code = bone.mDofs[k];
                // An infinite bound means no limit: the flag stays false and the value is 0. The
                // pair -inf and 45 leaves the minimum unset and sets the maximum to 45.
                bone.mMinSet[code] = pair[0] > -HUGE_VAL;
                bone.mMin[code] = bone.mMinSet[code] ? pair[0] : 0.0;
                bone.mMaxSet[code] = pair[1] < HUGE_VAL;
                bone.mMax[code] = bone.mMaxSet[code] ? pair[1] : 0.0;
            }
            break;
        case eBodyMass:
        {
            double mass = 0.0;
            if (!ReadDouble(mass, skeleton.mMassUnit)) ReportWarning("Can't read bodymass value\n");
            break;
        }
        case eCofMass:
        {
            double mass = 0.0;
            if (!ReadDouble(mass)) ReportWarning("Can't read cofmass value\n");
            break;
        }
        default:
            ReportWarning("Unknown bonedata token\n");
            break;
        }
    }
    // The loop also ends when the lines run out; a bone without a closing line is refused.
    if (AtEnd()) return false;
    // Name, direction and length are required. Axis and dof may be missing; a bone without dofs is
    // one that RemoveDummies can fold away.
    if (keywords[eBoneName].mCount == 0)
    {
        ReportError("Bone has no name\n");
        return false;
    }
    if (keywords[eDirection].mCount == 0)
    {
        ReportError("Bone has no direction\n");
        return false;
    }
    if (keywords[eLength].mCount == 0)
    {
        ReportError("Bone has no length\n");
        return false;
    }
    bone.ComputeAxisMatrix();
    return true;
}

// Needs a root, which Parse checks beforehand. Each finished bone is hung directly below it as a
// provisional place until the hierarchy is read. Returns false when the file ends here.
bool OzmAsfFile::ParseBoneData(OzmAsfSkeleton& skeleton)
{
    OzmMotionKeyword ends[] = {{"begin", 0}, {"end", 0}, {"", 0}};
    bool more = NextLine();
    while (more && !AtMainKeyword())
    {
        const int keyword = ReadKeyword(ends);
        if (keyword == 0)
        {
            OzmAsfBone* bone = skeleton.NewBone();
            if (!ParseBone(skeleton, *bone))
            {
                // The bone was never attached to the tree, so deleting it leaves the bones read
                // before it unchanged.
                skeleton.DeleteBone(bone);
                return false;
            }
            skeleton.GetRoot()->AddChild(bone);
            // The closing line: "end" ends the bone, "begin" starts the next.
            if (PeekKeyword(ends) == 0) continue;
        }
        else if (keyword != 1)
            ReportWarning("Begin/End keyword expected\n");
        more = NextLine();
    }
    return more;
}

// Moves bones from the root to the parent named first on each line. Lines count only between
// "begin" and "end". Unknown names, cycles and too deep a chain fail, while the end of the file is
// a normal finish.
bool OzmAsfFile::ParseHierarchy(OzmAsfSkeleton& skeleton)
{
    OzmMotionKeyword ends[] = {{"begin", 0}, {"end", 0}, {"", 0}};
    // The index can serve the whole section, because the moves below change neither names nor the
    // set of bones.
    skeleton.BuildIndex();
    OzmAsfBone* root = skeleton.GetRoot();
    bool inList = false;
    while (NextLine() && !AtMainKeyword())
    {
        const int keyword = PeekKeyword(ends);
        if (keyword >= 0)
        {
            ReadKeyword(ends);
            inList = keyword == 0;
            continue;
        }
        if (!inList)
        {
            ReportWarning("Begin/End keyword expected\n");
            continue;
        }
        OzmString parentName;
        if (!ReadToken(parentName))
        {
            ReportWarning("Can't read parent bone name\n");
            continue;
        }
        // Every bone hangs below the root already.
        if (std::strcmp(parentName.Buffer(), "root") == 0) continue;
        OzmAsfBone* parent = skeleton.FindByName(parentName.Buffer());
        if (!parent)
        {
            ReportError("Unknown parent bone name (%s)\n", parentName.Buffer());
            return false;
        }
        OzmString childName;
        while (ReadToken(childName))
        {
            OzmAsfBone* child = skeleton.FindByName(childName.Buffer());
            if (!child)
            {
                ReportError("Unknown child bone name (%s)\n", childName.Buffer());
                return false;
            }
            // Only a bone still directly below the root is moved, so the first parent given wins.
            // The root itself has no parent and is passed over here as well.
            if (child->mParent != root) continue;
            // The parent must not lie below the child, and the chain above
            // it is bounded by the depth limit, so this walk is short.
            int depth = 0;
            for (OzmAsfBone* above = parent; above; above = above->mParent)
            {
                if (above == child)
                {
                    ReportError("Bone is its own ancestor (%s)\n", childName.Buffer());
                    return false;
                }
                // The count includes the parent and the root, so it equals the depth the child
                // would get: for a parent directly below the root it reaches 2.
                if (++depth > kMaxAsfDepth)
                {
                    ReportError("Bone hierarchy deeper than %d levels\n", kMaxAsfDepth);
                    return false;
                }
            }
            parent->AddChild(child);
        }
    }
    return true;
}

// Each section handler must leave the cursor on the next section line or at the end, because this
// loop loads no lines itself. A false return leaves whatever was read so far in the skeleton.
bool OzmAsfFile::Parse(OzmAsfSkeleton& skeleton, bool keepDummies, bool baseTInOffset, bool baseRInPreRotation)
{
    OzmMotionKeyword main[] = {{":version", 0}, {":name", 0},     {":units", 0},     {":documentation", 0},
                               {":root", 0},    {":bonedata", 0}, {":hierarchy", 0}, {":skin", 0},
                               {":", 0},        {"", 0}};
    if (!Rewind() && Faulted()) return false;
    while (!AtEnd())
    {
        const int keyword = ReadKeyword(main);
        bool ok = true;
        // Sections that run into the end of the file fail; the hierarchy,
        // the skin and unknown sections may end it.
        bool mayEnd = false;
        switch (keyword)
        {
        case eVersion:
        {
            double version = 0.0;
            if (ReadDouble(version))
            {
                // Truncates to two decimals, so 1.10 and 1.109 both pass as 110. Another version
                // only gives a warning and is read in the same way.
                if (int(version * 100.0) != 110) ReportWarning("Bad File format version (%f), trying 1.10\n", version);
            }
            else
            {
                const std::string rest(Rest());
                ReportWarning("Can't read file format version (%s), trying version 1.10\n", rest.c_str());
            }
            ok = SkipToKeywordLine();
            break;
        }
        case eName:
        {
            char name[kMaxNameLength + 1];
            if (ReadWord(name, kMaxNameLength))
                skeleton.mName = name;
            else
            {
                skeleton.mName = "Untitled";
                ReportWarning("Can't read skeleton name, using \"%s\"\n", "Untitled");
            }
            // Unit lines may follow the name directly. If the next line opens a section,
            // ParseUnits returns at once without reading anything.
            ok = NextLine() && ParseUnits(skeleton);
            break;
        }
        case eUnits:
            ok = NextLine() && ParseUnits(skeleton);
            break;
        case eDocumentation:
            ok = SkipToKeywordLine();
            break;
        case eRoot:
            ok = ParseRoot(skeleton) && !AtEnd();
            break;
        case eBoneData:
            // Bones hang below the root: without one the file is not an ASF
            // skeleton.
            if (!skeleton.GetRoot()) return false;
            ok = ParseBoneData(skeleton);
            break;
        case eHierarchy:
            if (!skeleton.GetRoot()) return false;
            ok = ParseHierarchy(skeleton);
            mayEnd = true;
            break;
        case eSkin:
            SkipToKeywordLine();
            mayEnd = true;
            break;
        default:
        {
            const std::string rest(Rest());
            ReportWarning("Ignoring unknown keyword (:%s)\n", rest.c_str());
            SkipToKeywordLine();
            mayEnd = true;
            break;
        }
        }
        // A failed section is tolerated only if it may be the last one and the file has really
        // ended.
        if (!ok && !(mayEnd && AtEnd())) return false;
        if (Faulted()) return false;
    }
    if (Faulted() || !skeleton.GetRoot()) return false;
    // ParseHierarchy measures just the chain above a moved bone, but the bones below it sink with
    // it, so the whole tree is measured again here.
    if (skeleton.GetDepth() > kMaxAsfDepth)
    {
        ReportError("Bone hierarchy deeper than %d levels\n", kMaxAsfDepth);
        return false;
    }
    // The order matters: Finalize needs the final parents, RemoveDummies needs the offsets from
    // Finalize, and the index comes last because both steps invalidate it.
    skeleton.Finalize(baseTInOffset, baseRInPreRotation);
    if (!keepDummies) skeleton.RemoveDummies(baseTInOffset, baseRInPreRotation);
    skeleton.BuildIndex();
    return true;
}
