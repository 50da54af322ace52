#pragma once
// The Acclaim skeleton shared by the ASF and AMC files: OzmAsfSkeleton owns
// its OzmAsfBone records (the root bone "root" and every bone below it) and
// the units of the file. OzmAsfFile parses an ASF file into a skeleton.
//
// Bones are owned flat by the skeleton, so a chain of any depth goes without
// recursion; every walk over the tree uses an explicit stack. A skeleton
// deeper than kMaxAsfDepth levels is refused by the parser.
//
// Lengths inside are centimetres: a file length is multiplied by
// 2.54 / length unit. Angles are degrees: a file angle times the angle unit.
// Matrices follow OzmAMatrix (A * B applies B first).

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/amatrix.h"
#include "base/ozm_time.h"
#include "base/vector4.h"
#include "fileio/motion/motion_text_file.h"
#include "fileio/motion_skeleton_holder.h"

constexpr int kMaxAsfDepth = 1024;

// Degrees of freedom, in the codes a bone's dof list holds.
enum EOzmAsfDof : int
{
    eAsfTx = 0,
    eAsfTy = 1,
    eAsfTz = 2,
    eAsfRz = 3,
    eAsfRy = 4,
    eAsfRx = 5,
    eAsfDofCount = 6
};

// The Euler order code (OzmEuler::EOrder) of a dof list: the last two
// rotation dofs decide it.
int OzmAsfRotationOrderFromDofs(const int* dofs, int dofCount);

// Euler angles kept per axis (x, y, z), whatever the order they turn in:
// the rotation matrix of such angles, and the angles of a matrix.
OzmAMatrix OzmAsfEulerMatrix(const OzmVector4& perAxis, int order);
OzmVector4 OzmAsfMatrixEuler(const OzmAMatrix& m, int order);

class OzmNode;

class OzmAsfBone
{
public:
    OzmAsfBone() = default;
    OzmAsfBone(const OzmAsfBone&) = delete;
    OzmAsfBone& operator=(const OzmAsfBone&) = delete;

    void AddChild(OzmAsfBone* child);
    // child leaves this bone's children (the order of the others kept).
    void RemoveChild(OzmAsfBone* child);
    int GetRotationOrder() const { return OzmAsfRotationOrderFromDofs(mDofs, mDofCount); }
    bool HasTranslationDof() const;
    bool HasRotationDof() const;
    // The axis matrix and its inverse from mAxis and mAxisOrder.
    void ComputeAxisMatrix();

    std::string mName;
    int mDofCount = 0;
    int mDofs[eAsfDofCount] = {};
    // Per dof code: the limits and whether each is set (unset ones hold 0).
    double mMin[eAsfDofCount] = {};
    double mMax[eAsfDofCount] = {};
    bool mMinSet[eAsfDofCount] = {};
    bool mMaxSet[eAsfDofCount] = {};
    int mAxisOrder = 0;
    OzmVector4 mAxis;       // degrees
    OzmVector4 mPosition;   // the root's position; else the bone vector once finalised
    OzmVector4 mDirection;  // unit length when read with a non-zero length
    double mLength = 0.0;
    OzmAsfBone* mParent = nullptr;
    std::vector<OzmAsfBone*> mChildren;
    OzmAMatrix mAxisMatrix;
    OzmAMatrix mAxisInverse;
    OzmAMatrix mParentAxis;
    OzmAMatrix mParentAxisInverse;
    // The parent's bone vector (for the root: 0, or its position once its
    // node has been built with the base translation in the offset).
    OzmVector4 mOffset;
    OzmVector4 mRestTranslation;
    // Euler angles in the bone's rotation order, per axis.
    OzmVector4 mRestRotation;
    // The node has a post-rotation (writers).
    bool mPostRotation = false;
    // The scene node the writers take the bone's values from (not owned;
    // bound again before every AMC export).
    OzmNode* mNode = nullptr;
    // The name of that node when the bone had to be named otherwise
    // (writers); empty when the bone carries the node's name.
    std::string mNodeName;
    // A dummy bone the writer made: no node is bound to it.
    bool mDummy = false;

    // The keys of the last AMC read: times, and per channel (tx, ty, tz,
    // rx, ry, rz) the values. Held until the bone's node takes them.
    std::vector<OzmTime> mKeyTimes;
    std::vector<float> mKeyValues[6];
};

class OzmAsfSkeleton : public OzmMotionHeldSkeleton
{
public:
    OzmAsfSkeleton() = default;
    ~OzmAsfSkeleton() override = default;

    // A new bone owned by the skeleton, attached to nothing.
    OzmAsfBone* NewBone();
    // Unlinks bone from its parent and children and deletes it.
    void DeleteBone(OzmAsfBone* bone);
    OzmAsfBone* GetRoot() const { return mRoot; }
    void SetRoot(OzmAsfBone* root) { mRoot = root; }
    // The first bone of that name in depth-first order below the root (the
    // root first); null for none. Uses the index when built.
    OzmAsfBone* FindByName(const char* name) const;
    // Names to bones in depth-first order, for the frame lines of an AMC
    // file; rebuilt after the tree changes.
    void BuildIndex();
    // The bones below and with the root, parents first (children in order).
    void CollectDepthFirst(std::vector<OzmAsfBone*>& bones) const;
    // Deepest level below the root (the root 0).
    int GetDepth() const;

    // Rest values, offsets and bone vectors from the root down.
    void Finalize(bool baseTInOffset, bool baseRInPreRotation);
    // Folds bones without dofs into their children, from the leaves up.
    void RemoveDummies(bool baseTInOffset, bool baseRInPreRotation);
    // Drops every bone's held keys.
    void ClearKeys();

    // ---- Writing (bodies in asf_amc_writers.cpp) ------------------------------

    // The skeleton of the limb tree below root (children with a skeleton
    // attribute), for an empty skeleton. A child away from its parent's tip
    // gets a "<name>Dummy" bone without dofs carrying the offset. Axes are
    // global rest orientations, the root's the identity. False with why in
    // error (a tree deeper than kMaxAsfDepth).
    bool FromScene(OzmNode* root, bool translation, const OzmVector4& scale, bool defaultAsBase, std::string& error);
    // Drops leaves of length 0 that nothing animates, from the leaves up.
    void PruneLeaves();
    // Gives every bone after the first of a name, in depth-first order, that
    // name with "_2", "_3"... (a name no bone has), keeping its node's name
    // for binding: an AMC line names one bone only.
    void MakeBoneNamesUnique();
    // Binds the root bone to root and every other bone to the node of its
    // name (its node's name when renamed) below its nearest bound ancestor's node; a bone without one stays
    // unbound. The number of bones bound.
    int BindToScene(OzmNode* root);

    std::string mName;
    double mMassUnit = 1.0;
    double mLengthUnit = 1.0;
    double mAngleUnit = 1.0;

private:
    OzmAsfBone* mRoot = nullptr;
    std::vector<std::unique_ptr<OzmAsfBone>> mBones;
    std::unordered_map<std::string, OzmAsfBone*> mIndex;
    bool mIndexed = false;
};

// The ASF file: "ASF", separators " \t,()\r\n", comments "#".
class OzmAsfFile : public OzmMotionTextFile
{
public:
    OzmAsfFile();
    // Parses the open file into skeleton (empty); false on an error, with
    // whatever bones were made left in it.
    bool Parse(OzmAsfSkeleton& skeleton, bool keepDummies, bool baseTInOffset, bool baseRInPreRotation);
    // Prints the skeleton as an ASF file; false on an output error.
    bool WriteSkeleton(const OzmAsfSkeleton& skeleton);

private:
    bool ParseUnits(OzmAsfSkeleton& skeleton);
    bool ParseRoot(OzmAsfSkeleton& skeleton);
    bool ParseBoneData(OzmAsfSkeleton& skeleton);
    bool ParseBone(OzmAsfSkeleton& skeleton, OzmAsfBone& bone);
    bool ParseHierarchy(OzmAsfSkeleton& skeleton);
    // Moves to the next line that begins with ':'; false at the end.
    bool SkipToKeywordLine();
    bool AtMainKeyword() const;
    // A rotation-order word at the cursor; -1 when unknown.
    int ReadAxisOrder();
    bool ReadThree(double* values);
    // Dof words into bone's list; false past six dofs. allowL passes over
    // the word "l" with a warning.
    bool ReadDofs(OzmAsfBone& bone, bool allowL);
};
