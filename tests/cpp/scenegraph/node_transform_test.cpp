/*
 * Compares evaluated node transforms with an independent composition, then checks pivot storage,
 * its synchronisation with the properties and the limit round trip in ComposeLocal. A NodeSpec is
 * the common input: Apply writes it to a node, Compose turns it into an Expected, and Near
 * compares both results. Compose needs the parent's Expected, so a hierarchy is worked out from
 * the top down. The synchronisation tests record what is written through the Written hook and
 * alter class defaults that other tests share, so the table test puts them back after each case.
 * The ComposeLocal tests need no node and compare results byte by byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/transform.h"
#include "objects/emitter.h"
#include "objects/manager.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"

// Expected transforms are composed here with plain column-vector 4x4 math
// (p' = M p, A * B applies B first), independently of the SDK's matrix
// classes. The SDK stores the transpose: row 3 holds the translation.
namespace {
// The first index is the row and the second the column, with the translation in m[0][3], m[1][3]
// and m[2][3].
struct M4
{
    double m[4][4];
};
// Serves for points and offsets, for scale factors and for Euler angles in degrees.
struct V3
{
    double x, y, z;
};

M4 Identity()
{
    M4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0;
    return r;
}

M4 Mul(const M4& a, const M4& b)
{
    // The braces set every element to zero, which the sums below need as their starting value.
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

M4 Translate(V3 t)
{
    M4 r = Identity();
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

M4 Scale(V3 s)
{
    M4 r = Identity();
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

// Builds the rotation in the plane of the two axes that follow the given one in cyclic order. The
// cyclic choice gives the Y rotation its right signs: for axis 1, i is 2 and j is 0, so -sin lands
// in m[2][0]. A turn of 90 degrees about Z takes the x axis to the y axis.
M4 Axis(int axis, double degrees)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    M4 r = Identity();
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    return r;
}

// Order o turns about its first axis first: XYZ, XZY, YZX, YXZ, ZXY, ZYX.
M4 Euler(V3 v, int order = 0)
{
    // Row o lists the axes in the order they are applied. The same number is cast to
    // EOzmRotationOrder when a node is set up, so both numberings have to agree.
    static const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const double angle[3] = {v.x, v.y, v.z};
    const int* a = axes[order];
    // The rightmost factor acts first, so the first axis stands last. Each axis takes its own
    // component of v whatever the order: for order 5 the result is X(v.x) * Y(v.y) * Z(v.z),
    // turning about Z first.
    return Mul(Axis(a[2], angle[a[2]]), Mul(Axis(a[1], angle[a[1]]), Axis(a[0], angle[a[0]])));
}

// Inverse of an affine matrix.
M4 Inverse(const M4& a)
{
    const double(*m)[4] = a.m;
    // The determinant covers the upper 3x3 part only, as the last row is taken to be 0 0 0 1. It
    // must not be zero, so no case may use a scale factor of 0.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    M4 r = Identity();
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    // Has to come after the 3x3 part is filled in. From p' = L p + t follows p = L^-1 p' - L^-1 t,
    // and the last term is the new fourth column.
    for (int i = 0; i < 3; ++i) r.m[i][3] = -(r.m[i][0] * m[0][3] + r.m[i][1] * m[1][3] + r.m[i][2] * m[2][3]);
    return r;
}

// Treats p as a point, so the translation is added. For a pure rotation such as lrm that part is
// zero.
V3 Apply(const M4& a, V3 p)
{
    return {a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2] * p.z + a.m[0][3],
            a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2] * p.z + a.m[1][3],
            a.m[2][0] * p.x + a.m[2][1] * p.y + a.m[2][2] * p.z + a.m[2][3]};
}

// The matrix is passed by value, so the caller's copy keeps its translation.
M4 WithoutTranslation(M4 a)
{
    a.m[0][3] = a.m[1][3] = a.m[2][3] = 0.0;
    return a;
}

// Euler XYZ angles (degrees) of a rotation matrix away from gimbal lock.
V3 EulerXYZOf(const M4& r)
{
    // Undoes Euler with order 0, where the matrix is Z * Y * X: m[2][0] is -sin(y), and each atan2
    // pair shares the factor cos(y), which cancels while it is positive. At y = 90 both pairs
    // become zero and x and z can no longer be told apart.
    const double k = 180.0 / M_PI;
    return {std::atan2(r.m[2][1], r.m[2][2]) * k, std::asin(-r.m[2][0]) * k, std::atan2(r.m[1][0], r.m[0][0]) * k};
}

// The lower bound is applied first, so the upper one would win if the two were crossed.
double Clamp(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

V3 ClampV(V3 v, V3 lo, V3 hi)
{
    return {Clamp(v.x, lo.x, hi.x), Clamp(v.y, lo.y, hi.y), Clamp(v.z, lo.z, hi.z)};
}

::testing::AssertionResult Near(const OzmAMatrix& actual, const M4& expected, double tolerance = 1e-9)
{
    // The indexes are swapped between the two sides because the layouts are transposes of each
    // other. The first element outside the tolerance ends the comparison and is the one reported.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(actual[r][c] - expected.m[c][r]) > tolerance)
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] is " << actual[r][c] << ", expected " << expected.m[c][r];
    return ::testing::AssertionSuccess();
}

// Everything that shapes one node's transform.
struct NodeSpec
{
    // The defaults describe a node at the identity, so a case sets only the values it is about.
    V3 t{0, 0, 0}, r{0, 0, 0}, s{1, 1, 1};
    V3 rotationOffset{0, 0, 0}, rotationPivot{0, 0, 0}, scalingOffset{0, 0, 0}, scalingPivot{0, 0, 0};
    V3 pre{0, 0, 0}, post{0, 0, 0};
    // An index into the axes table of Euler.
    int order = 0;
    bool rotationActive = false;
    bool limitOnly = false;   // rotation space for limits only
    V3 spaceAngles{0, 0, 0};  // with limitOnly: r is the XYZ form of pre * R(order, spaceAngles) * post^-1
    bool translationLimits = false, rotationLimits = false, scalingLimits = false;
    V3 lo{0, 0, 0}, hi{0, 0, 0};  // the limits of the kind switched on (all axes)
    // 0, 1 and 2 select the three ways of inheriting the parent's scale that Compose spells out.
    int inherit = 0;
};

// Expected result of one node, composed as the transform model states.
struct Expected
{
    // Rotation is the product of all rotations from the root down, with scaling kept out, so that
    // a child can split the parent's global matrix into rotation and scale.
    M4 global, local, rotation;
    // The node's own scale after clamping; a child with inherit 2 divides it out again.
    V3 s;
};

// Works in three steps: clamp the inputs, build the local rotation and translation with the
// pivots, then combine them with the parent according to the inherit type. A null parent means a
// root, whose local and global transforms are the same.
Expected Compose(const NodeSpec& n, const Expected* parent)
{
    V3 t = n.t, r = n.r, s = n.s;
    // All limit kinds share the one pair lo and hi, so a case is meant to switch on a single kind.
    if (n.translationLimits) t = ClampV(t, n.lo, n.hi);
    if (n.scalingLimits) s = ClampV(s, n.lo, n.hi);
    const M4 pre = Euler(n.pre), post = Euler(n.post);
    M4 lrm;
    if (n.rotationLimits && n.limitOnly)
    {
        // The angles are clamped in the node's rotation space, and the
        // result is a plain Euler XYZ rotation again.
        const V3 a = ClampV(n.spaceAngles, n.lo, n.hi);
        // Compose starts from the angles in rotation space, whereas the node is given only the
        // equivalent plain XYZ angles in r and has to find these by itself.
        lrm = Mul(pre, Mul(Euler(a, n.order), Inverse(post)));
    }
    else
    {
        if (n.rotationLimits) r = ClampV(r, n.lo, n.hi);
        // Order, pre- and post-rotation count only while rotation is active and not reserved for
        // limits; otherwise r is plain XYZ. A case with rotationLimits alone must leave those
        // three at their defaults, because Apply turns RotationActive on for it as well.
        lrm = n.rotationActive && !n.limitOnly ? Mul(pre, Mul(Euler(r, n.order), Inverse(post))) : Euler(r);
    }
    const M4 lsm = Scale(s);
    // The part of the translation that the rotation turns: scaling offset, plus what scaling about
    // its pivot shifts, minus the rotation pivot. For x in the OffsetsAndPivots case this is 0.25
    // + (1 - 1.5) * 3 + 1 = -0.25.
    const V3 inner{n.scalingOffset.x + (1 - s.x) * n.scalingPivot.x - n.rotationPivot.x,
                   n.scalingOffset.y + (1 - s.y) * n.scalingPivot.y - n.rotationPivot.y,
                   n.scalingOffset.z + (1 - s.z) * n.scalingPivot.z - n.rotationPivot.z};
    const V3 turned = Apply(lrm, inner);
    // Outside the rotation come the translation, the rotation offset and the rotation pivot, which
    // takes back the pivot subtracted above. With no rotation and no scaling both pivots cancel
    // out.
    const V3 lt{t.x + n.rotationOffset.x + n.rotationPivot.x + turned.x,
                t.y + n.rotationOffset.y + n.rotationPivot.y + turned.y,
                t.z + n.rotationOffset.z + n.rotationPivot.z + turned.z};
    Expected e;
    e.s = s;
    // These values stand for a root; the block below replaces them when there is a parent.
    M4 gsm = lsm;
    V3 gt = lt;
    e.rotation = lrm;
    if (parent)
    {
        e.rotation = Mul(parent->rotation, lrm);
        // The parent's global matrix is translation * rotation * scale. Taking off the rotation on
        // the left and dropping the translation leaves the scale, with any shear it has gathered.
        const M4 pgsm = WithoutTranslation(Mul(Inverse(parent->rotation), parent->global));
        // Inherit 0 gives Rp * Rl * Sp * Sl: the parent's scale acts along the child's own axes,
        // and diagonal scales stay diagonal.
        if (n.inherit == 0) gsm = Mul(pgsm, lsm);
        // Inherit 1 gives Rp * Sp * Rl * Sl, the ordinary matrix product. The inverse of lrm at
        // the front cancels the lrm that e.rotation brings in.
        if (n.inherit == 1) gsm = Mul(Inverse(lrm), Mul(pgsm, Mul(lrm, lsm)));
        // Inherit 2 is the same product with the parent's own scale divided out. Scale from above
        // the parent stays in; under a root parent nothing is left and the result is Rp * Rl * Sl.
        if (n.inherit == 2) gsm = Mul(Inverse(lrm), Mul(pgsm, Mul(Inverse(Scale(parent->s)), Mul(lrm, lsm))));
        // The position goes through the parent's complete matrix for every inherit type, so the
        // parent's scale always stretches the child's offset.
        gt = Apply(parent->global, lt);
    }
    e.global = Mul(Translate(gt), Mul(e.rotation, gsm));
    // Taken from the two global matrices and not from lrm and lsm. For inherit 1 both ways agree,
    // while for the other types the local matrix has to make up for the different scale.
    e.local = parent ? Mul(Inverse(parent->global), e.global) : e.global;
    return e;
}

OzmDouble3 D3(V3 v)
{
    return OzmDouble3(v.x, v.y, v.z);
}
OzmVector4 P4(V3 v)
{
    return OzmVector4(v.x, v.y, v.z, 1.0);
}

// Gives the node the case's values through its properties and pivot setters.
void Apply(OzmNode* node, const NodeSpec& n, OzmNode::EPivotSet set = OzmNode::eSourcePivot)
{
    // Local copies are needed because Set takes the address of a value together with its type. The
    // pivot values below go into the chosen set, while translation, rotation and scaling exist
    // once per node.
    const OzmDouble3 t = D3(n.t), r = D3(n.r), s = D3(n.s);
    node->LclTranslation.Set(&t, eOzmDouble3);
    node->LclRotation.Set(&r, eOzmDouble3);
    node->LclScaling.Set(&s, eOzmDouble3);
    node->SetRotationOffset(set, P4(n.rotationOffset));
    node->SetRotationPivot(set, P4(n.rotationPivot));
    node->SetScalingOffset(set, P4(n.scalingOffset));
    node->SetScalingPivot(set, P4(n.scalingPivot));
    node->SetPreRotation(set, P4(n.pre));
    node->SetPostRotation(set, P4(n.post));
    node->SetRotationOrder(set, EOzmRotationOrder(n.order));
    node->SetUseRotationSpaceForLimitOnly(set, n.limitOnly);
    const OzmTransform::EInheritType inherit = OzmTransform::EInheritType(n.inherit);
    node->InheritType.Set(&inherit, eOzmEnum);
    // The active switches of the limits live in the properties, the values
    // in the transform record; the rotation switch also enables the rotation
    // order and pre- and post-rotation.
    const bool on = true;
    const OzmDouble3 lo = D3(n.lo), hi = D3(n.hi);
    struct Kind
    {
        bool active;
        OzmPropertyBool1* property;
        // A reference to the node's own limits, so SetActive in the loop changes the node and not
        // a copy.
        OzmLimits& limits;
    };
    Kind kinds[] = {{n.translationLimits, &node->TranslationActive, node->GetTranslationLimits()},
                    {n.rotationLimits || n.rotationActive, &node->RotationActive, node->GetRotationLimits()},
                    {n.scalingLimits, &node->ScalingActive, node->GetScalingLimits()}};
    for (Kind& kind : kinds)
    {
        // Switches are only ever turned on here, so Apply expects a node whose limits are still
        // off.
        if (!kind.active) continue;
        kind.property->Set(&on, eOzmBool);
        kind.limits.SetActive(true);
    }
    // Picks a single kind of limit, translation before rotation before scaling. Compose would
    // clamp all the kinds a case switches on, so a case with two of them would be set up
    // differently from what is expected.
    OzmLimits* clamped = n.translationLimits ? &node->GetTranslationLimits()
                         : n.rotationLimits  ? &node->GetRotationLimits()
                         : n.scalingLimits   ? &node->GetScalingLimits()
                                             : nullptr;
    if (clamped)
    {
        // Lower and upper bounds have a switch for each axis besides the overall one, and a bound
        // takes effect only when both are on.
        clamped->SetMinActive(true, true, true);
        clamped->SetMaxActive(true, true, true);
        clamped->SetMin(lo);
        clamped->SetMax(hi);
    }
}

struct TransformCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits
    // without spaces.
    std::string name;
    NodeSpec child;
    // The pivot set that is both written and evaluated.
    OzmNode::EPivotSet set = OzmNode::eSourcePivot;
};

// GoogleTest finds this function by argument type and then prints the case's name in messages
// where it would otherwise dump the bytes of the struct.
void PrintTo(const TransformCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every case sits under a rotated, translated, non-uniformly scaled parent
// that has pivots of its own.
NodeSpec Parent()
{
    NodeSpec p;
    p.t = {1, 2, 3};
    p.r = {10, 20, 30};
    // The factors must differ. A uniform scale commutes with every rotation, and inherit 0 and 1
    // would then give the same matrix.
    p.s = {2, 3, 4};
    p.rotationPivot = {0.5, 0, 0};
    p.scalingPivot = {0, 0.25, 0};
    return p;
}

std::vector<TransformCase> Cases()
{
    std::vector<TransformCase> cases;
    // The other cases start from this one, so each adds a single feature to the same translation,
    // rotation and scaling.
    NodeSpec base;
    base.t = {4, -5, 6};
    base.r = {30, -40, 50};
    base.s = {1.5, 0.5, 2};
    cases.push_back({"TranslationRotationScaling", base});
    NodeSpec pivots = base;
    pivots.rotationOffset = {1, 2, 3};
    pivots.rotationPivot = {-1, 0.5, 2};
    pivots.scalingOffset = {0.25, -0.5, 1};
    pivots.scalingPivot = {3, -2, 1};
    cases.push_back({"OffsetsAndPivots", pivots});
    // Listed in the same sequence as the axes table in Euler, since the index picks the name and
    // the order alike.
    const char* orders[] = {"XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX"};
    for (int order = 0; order < 6; ++order)
    {
        NodeSpec n = base;
        n.order = order;
        // Without this switch order, pre- and post-rotation would have no effect, which is what
        // the inactive case after the loop shows.
        n.rotationActive = true;
        n.pre = {15, 25, -35};
        n.post = {-20, 10, 5};
        cases.push_back({std::string("Order") + orders[order] + "WithPreAndPostRotation", n});
    }
    NodeSpec inactive = base;
    // Order ZYX and a pre-rotation are stored on the node, but the expected rotation is plain XYZ
    // because rotationActive stays false.
    inactive.order = 5;
    inactive.pre = {15, 25, -35};
    cases.push_back({"OrderAndPreRotationIgnoredWhileRotationInactive", inactive});
    for (int inherit = 0; inherit < 3; ++inherit)
    {
        const char* names[] = {"InheritRrSs", "InheritRSrs", "InheritRrs"};
        // Starts from the case with pivots, so the inherit types are tried with offsets in play.
        NodeSpec n = pivots;
        n.inherit = inherit;
        cases.push_back({names[inherit], n});
    }
    NodeSpec translation = base;
    translation.translationLimits = true;
    // The three axes cover the three outcomes: (4, -5, 6) becomes (4, -1, 5), with x inside, y
    // raised to the minimum and z lowered to the maximum.
    translation.lo = {-1, -1, -1};
    translation.hi = {5, 5, 5};
    cases.push_back({"TranslationLimits", translation});
    NodeSpec rotation = base;
    rotation.rotationLimits = true;
    // Clamps (30, -40, 50) to (30, -10, 35).
    rotation.lo = {-10, -10, -10};
    rotation.hi = {35, 35, 35};
    cases.push_back({"RotationLimits", rotation});
    NodeSpec scaling = base;
    scaling.scalingLimits = true;
    // Clamps (1.5, 0.5, 2) to (1.5, 1, 1.75). The clamped scale also enters the scaling pivot term
    // and the children's inheritance.
    scaling.lo = {1, 1, 1};
    scaling.hi = {1.75, 1.75, 1.75};
    cases.push_back({"ScalingLimits", scaling});
    // Limits in the rotation space only: the angles are given as the XYZ
    // angles of pre * R(ZYX, a) * post^-1 with a partly outside the limits.
    NodeSpec limitOnly = base;
    limitOnly.order = 5;
    limitOnly.pre = {15, 25, -35};
    limitOnly.post = {-20, 10, 5};
    limitOnly.rotationLimits = true;
    limitOnly.limitOnly = true;
    limitOnly.lo = {-10, -10, -10};
    limitOnly.hi = {35, 35, 35};
    // Only y lies outside, so the expected angles in rotation space are (30, -10, 20).
    limitOnly.spaceAngles = {30, -40, 20};
    // The node receives plain XYZ angles, so they are derived from the same pre, order and post
    // values set above. Changing one of those without this line would make the node and Compose
    // start from different rotations.
    limitOnly.r =
        EulerXYZOf(Mul(Euler(limitOnly.pre), Mul(Euler(limitOnly.spaceAngles, 5), Inverse(Euler(limitOnly.post)))));
    cases.push_back({"RotationLimitsInRotationSpaceOnly", limitOnly});
    TransformCase destination{"DestinationPivotSet", pivots, OzmNode::eDestinationPivot};
    cases.push_back(destination);
    return cases;
}

// Each case gets a manager of its own, and the nodes are left to it, as the test destroys none of
// them.
class NodeTransformTest : public ::testing::TestWithParam<TransformCase>
{
protected:
    NodeTransformTest() : mManager(OzmManager::Create()) {}
    ~NodeTransformTest() override { mManager->Destroy(); }

    OzmManager* mManager;
};

// Builds parent, child and grandchild, applies their specs and compares the evaluated matrices
// with the composed ones. The case describes the child; the parent is the same every time.
TEST_P(NodeTransformTest, GlobalAndLocalMatchTheComposition)
{
    const TransformCase& c = GetParam();
    OzmNode* parent = OzmNode::Create(mManager, "parent");
    OzmNode* child = OzmNode::Create(mManager, "child");
    OzmNode* grandchild = OzmNode::Create(mManager, "grandchild");
    ASSERT_TRUE(parent && child && grandchild);
    ASSERT_TRUE(parent->AddChild(child));
    ASSERT_TRUE(child->AddChild(grandchild));
    const NodeSpec parentSpec = Parent();
    Apply(parent, parentSpec, c.set);
    Apply(child, c.child, c.set);
    if (c.set == OzmNode::eDestinationPivot)
    {
        // The source set holds other pivots, which must not be used.
        child->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(9, 9, 9, 1));
        // Compose never sees these values, so a child that mixed the two sets would miss the
        // expected result.
        child->SetScalingOffset(OzmNode::eSourcePivot, OzmVector4(-7, 7, 0, 1));
    }
    // A grandchild under a uniformly scaled child follows the child's
    // evaluated frame.
    NodeSpec grandchildSpec;
    grandchildSpec.t = {1, 1, 1};
    grandchildSpec.r = {0, 45, 0};
    grandchildSpec.s = {2, 2, 2};
    Apply(grandchild, grandchildSpec, c.set);

    // Composed from the top down, since each level needs the finished rotation, scale and global
    // matrix of the one above.
    const Expected p = Compose(parentSpec, nullptr);
    const Expected e = Compose(c.child, &p);
    EXPECT_TRUE(Near(parent->EvaluateGlobalTransform(OZMSDK_TIME_INFINITE, c.set), p.global));
    EXPECT_TRUE(Near(child->EvaluateGlobalTransform(OZMSDK_TIME_INFINITE, c.set), e.global));
    EXPECT_TRUE(Near(child->EvaluateLocalTransform(OZMSDK_TIME_INFINITE, c.set), e.local));
    // With inherit 0 the child's scale remains diagonal. The other types turn a non-uniform scale
    // by the child's rotation, which can bring in shear.
    if (c.child.inherit == 0)
    {
        // Below a node without shear the rotation frame is exact.
        const Expected g = Compose(grandchildSpec, &e);
        // The tolerance is ten times wider than the default of Near, as rounding adds up over
        // three levels.
        EXPECT_TRUE(Near(grandchild->EvaluateGlobalTransform(OZMSDK_TIME_INFINITE, c.set), g.global, 1e-8));
        EXPECT_TRUE(Near(grandchild->EvaluateLocalTransform(OZMSDK_TIME_INFINITE, c.set), g.local, 1e-8));
    }
}

class NodePivotSetTest : public ::testing::Test
{
protected:
    NodePivotSetTest() : mManager(OzmManager::Create()), mNode(OzmNode::Create(mManager, "node")) {}
    ~NodePivotSetTest() override { mManager->Destroy(); }

    OzmManager* mManager;
    OzmNode* mNode;
};

// A pivot set that was never written answers with defaults, and writing a default into it keeps it
// that way. The steps build on each other: the set is untouched, then really written, then given
// default values once more.
TEST_F(NodePivotSetTest, UntouchedSetsReadDefaultsAndStoreOnlyRealValues)
{
    EXPECT_EQ(mNode->GetRotationPivot(OzmNode::eSourcePivot), OzmVector4(0, 0, 0, 1));
    EXPECT_EQ(mNode->GetGeometricScaling(OzmNode::eDestinationPivot)[3], 1.0);
    EXPECT_EQ(mNode->GetGeometricScaling(OzmNode::eDestinationPivot), OzmVector4(1, 1, 1));
    EXPECT_EQ(mNode->GetPivotState(OzmNode::eSourcePivot), OzmNode::ePivotReference);
    EXPECT_EQ(mNode->GetPivotState(OzmNode::eDestinationPivot), OzmNode::ePivotReference);
    // A default x, y, z stores nothing on an untouched set, whatever w is.
    mNode->SetRotationOffset(OzmNode::eDestinationPivot, OzmVector4(0, 0, 0, 5));
    // The w of 5 was not stored, so the default of 1 is read.
    EXPECT_EQ(mNode->GetRotationOffset(OzmNode::eDestinationPivot)[3], 1.0);
    EXPECT_TRUE(mNode->GetPivotData().IsUntouched(OzmNode::eDestinationPivot));
    // Once written, the set keeps whatever it is given.
    mNode->SetRotationOffset(OzmNode::eDestinationPivot, OzmVector4(1, 2, 3, 1));
    mNode->SetRotationOffset(OzmNode::eDestinationPivot, OzmVector4(0, 0, 0, 5));
    // The same write as before now sticks, w included, because the set has held real values since
    // the call with (1, 2, 3).
    EXPECT_EQ(mNode->GetRotationOffset(OzmNode::eDestinationPivot)[3], 5.0);
    // The other set still reads the defaults.
    EXPECT_EQ(mNode->GetRotationOffset(OzmNode::eSourcePivot)[3], 1.0);

    mNode->SetPivotState(OzmNode::eSourcePivot, OzmNode::ePivotActive);
    mNode->SetPivotState(OzmNode::eSourcePivot, OzmNode::ePivotReference);
    // Going from reference to active works, but the request to go back is ignored.
    EXPECT_EQ(mNode->GetPivotState(OzmNode::eSourcePivot), OzmNode::ePivotActive);
}

// A pivot setter acts on evaluation at once, while the matching property keeps its old value until
// SyncPropertiesFromPivotData is called.
TEST_F(NodePivotSetTest, SourceSetDrivesEvaluationAndPropertiesFollowOnlyOnSync)
{
    const OzmAMatrix before = mNode->EvaluateGlobalTransform();
    mNode->SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(1, 2, 3, 1));
    // The setter has already passed the offset on to the node's transform record.
    EXPECT_TRUE(mNode->GetTransform().HasROffset());
    EXPECT_EQ(mNode->EvaluateGlobalTransform().GetT(), OzmVector4(1, 2, 3));
    EXPECT_NE(mNode->EvaluateGlobalTransform().GetT(), before.GetT());
    // Still the old value here; the sync on the next line brings it to (1, 2, 3).
    EXPECT_EQ(OzmVector4(mNode->RotationOffset.Get()), OzmVector4(0, 0, 0));
    mNode->SyncPropertiesFromPivotData();
    EXPECT_EQ(OzmVector4(mNode->RotationOffset.Get()), OzmVector4(1, 2, 3));

    // Quaternion interpolation of the source set is also a property.
    mNode->SetQuaternionInterpolation(OzmNode::eSourcePivot, EOzmQuatInterpMode(2));
    // No sync was called after the setter, so this one writes its property directly, unlike the
    // rotation offset above.
    EXPECT_EQ(int(mNode->QuaternionInterpolate.Get()), 2);
    EXPECT_EQ(int(mNode->GetQuaternionInterpolation(OzmNode::eSourcePivot)), 2);
}

// Covers the other direction, from properties to pivot data. A first sync with default properties
// must change nothing, and a second one with a real pivot must activate the source set and carry
// the limits along.
TEST_F(NodePivotSetTest, SyncFromPropertiesActivatesTheSourceSetOnlyForRealPivots)
{
    mNode->SetRotationPivot(OzmNode::eDestinationPivot, OzmVector4(4, 5, 6, 1));
    mNode->SyncPivotDataFromProperties();
    // The properties still hold defaults, so the sync leaves the destination pivot alone and the
    // source set stays in the reference state.
    EXPECT_EQ(mNode->GetRotationPivot(OzmNode::eDestinationPivot), OzmVector4(4, 5, 6));
    EXPECT_EQ(mNode->GetPivotState(OzmNode::eSourcePivot), OzmNode::ePivotReference);

    const OzmDouble3 pivot(1, 0, 0);
    mNode->RotationPivot.Set(&pivot, eOzmDouble3);
    const EOzmRotationOrder order = eEulerZYX;
    mNode->RotationOrder.Set(&order, eOzmEnum);
    const OzmDouble3 range(0, 0, 10);
    const bool on = true;
    mNode->TranslationMax.Set(&range, eOzmDouble3);
    // Only the z maximum is switched on, so x and y remain free even though the maximum is 0
    // there.
    mNode->TranslationMaxZ.Set(&on, eOzmBool);
    mNode->TranslationActive.Set(&on, eOzmBool);
    mNode->SyncPivotDataFromProperties();
    EXPECT_EQ(mNode->GetPivotState(OzmNode::eSourcePivot), OzmNode::ePivotActive);
    EXPECT_EQ(mNode->GetRotationPivot(OzmNode::eSourcePivot), OzmVector4(1, 0, 0));
    EXPECT_EQ(mNode->GetRotationOrder(OzmNode::eSourcePivot), eEulerZYX);
    EXPECT_EQ(mNode->GetTransform().GetRotationOrder().GetOrder(), int(eEulerZYX));
    // This time the sync found a real pivot, and the destination set has lost its (4, 5, 6).
    EXPECT_EQ(mNode->GetRotationPivot(OzmNode::eDestinationPivot), OzmVector4(0, 0, 0));
    EXPECT_TRUE(mNode->GetTransform().GetTranslationLimits().GetActive());
    EXPECT_TRUE(mNode->GetTransform().GetTranslationLimits().GetMaxZActive());
    // The limits now clamp the evaluated translation.
    const OzmDouble3 far(0, 0, 50);
    mNode->LclTranslation.Set(&far, eOzmDouble3);
    // z is cut from 50 to the maximum of 10. After the reset further down the same stored
    // translation evaluates to 50 again.
    EXPECT_EQ(mNode->EvaluateLocalTranslation(), OzmVector4(0, 0, 10));

    mNode->ResetLimitsRecursive();
    EXPECT_FALSE(mNode->TranslationActive.Get());
    // The reset writes 1 here, which is not the value a new node starts with: that is 0.
    EXPECT_EQ(OzmVector4(mNode->ScalingMin.Get()), OzmVector4(1, 1, 1));
    EXPECT_FALSE(mNode->GetTransform().GetTranslationLimits().GetActive());
    EXPECT_EQ(mNode->EvaluateLocalTranslation(), OzmVector4(0, 0, 50));
}

TEST_F(NodePivotSetTest, ResetPivotSetReachesTheSubtreeAndKeepsLimitOnlyRotations)
{
    OzmNode* child = OzmNode::Create(mManager, "child");
    ASSERT_TRUE(mNode->AddChild(child));
    for (OzmNode* node : {mNode, child})
    {
        node->SetScalingPivot(OzmNode::eSourcePivot, OzmVector4(1, 1, 1, 1));
        node->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(10, 0, 0, 1));
        node->SetRotationOrder(OzmNode::eSourcePivot, eEulerYXZ);
    }
    // Set on the child alone, so the two nodes differ in this flag and nothing else that the reset
    // looks at.
    child->SetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot, true);
    // Called on the upper node only; the child must be reached through the hierarchy.
    mNode->ResetPivotSet(OzmNode::eSourcePivot);
    for (OzmNode* node : {mNode, child})
    {
        EXPECT_EQ(node->GetScalingPivot(OzmNode::eSourcePivot), OzmVector4(0, 0, 0));
        EXPECT_FALSE(node->GetTransform().HasSPivot());
        EXPECT_EQ(node->GetRotationOrder(OzmNode::eSourcePivot), eEulerXYZ);
    }
    // Both nodes lost their scaling pivot and rotation order, but the child, whose rotation space
    // serves limits only, keeps its pre-rotation of 10 degrees.
    EXPECT_EQ(mNode->GetPreRotation(OzmNode::eSourcePivot), OzmVector4(0, 0, 0));
    EXPECT_EQ(child->GetPreRotation(OzmNode::eSourcePivot), OzmVector4(10, 0, 0));
}

// ---- Synchronisation of the properties from the pivot data ------------------

// Names of the properties the sync wrote, in its order.
struct Written
{
    // A static function, because the sync takes a plain function pointer. The context pointer
    // carries the Written object, so the caller must pass the address of one.
    static void Hook(void* context, const OzmProperty& property, EOzmType)
    {
        static_cast<Written*>(context)->mNames.push_back(property.GetName().Buffer());
    }
    std::vector<std::string> mNames;
};

// Takes a non-const reference, which is why callers with a handle from a lookup store it in a
// local variable first.
void SetTriple(OzmProperty& property, double x, double y, double z)
{
    const OzmDouble3 v(x, y, z);
    property.Set(&v, eOzmDouble3);
}

// A node whose reads ask it.
class AskingNode : public OzmNode
{
public:
    // Create would make a plain OzmNode, so the derived object is allocated here and then passed
    // through FinishAllocate.
    static OzmNode* Make(OzmManager* manager)
    {
        return static_cast<OzmNode*>(FinishAllocate(new AskingNode(manager), nullptr));
    }
    // Adds nothing to the base behaviour. A sync on this class must therefore write the same names
    // as on a plain node, even though its property events go through an override.
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override
    {
        return OzmNode::OnPropertyEvent(kind, property);
    }

private:
    explicit AskingNode(OzmManager* manager) : OzmNode(manager, "asking") {}
};

// Told of every property change of its node; the first change of
// "RotationPivot" sets "ScalingMin", which the sync writes later.
class ScalingMinSetter : public OzmEventHandler
{
public:
    explicit ScalingMinSetter(OzmNode* node) : mNode(node) {}
    int GetHandlerEventType() const override { return OzmObjectPropertyChanged::StaticTypeId(); }
    void FunctionCall(const OzmEventBase& event) override
    {
        const OzmProperty& property = static_cast<const OzmObjectPropertyChanged&>(event).mProperty;
        // Reacts once. The comparison is between property handles, so a change of another property
        // of the node is passed over.
        if (mDone || property != mNode->RotationPivot) return;
        // Set before the write below, because that write is itself a property change and calls
        // this function again.
        mDone = true;
        SetTriple(mNode->ScalingMin, 7, 7, 7);
    }

private:
    OzmNode* mNode;
    bool mDone = false;
};

// Listens and does nothing.
class Bystander : public OzmEventHandler
{
public:
    // Subscribes to property changes, so a node with this handler has a listener to notify during
    // the sync, though the listener changes nothing.
    int GetHandlerEventType() const override { return OzmObjectPropertyChanged::StaticTypeId(); }
    void FunctionCall(const OzmEventBase&) override {}
};

// A case makes a node, changes it and lists the property names the sync should then write, in
// writing order. An empty list means that nothing may be written.
struct SyncCase
{
    const char* name;
    // A plain function pointer; lambdas in the table convert to it as long as they capture
    // nothing.
    OzmNode* (*make)(OzmManager* manager);
    void (*change)(OzmNode* node);
    std::vector<std::string> written;
};

OzmNode* Plain(OzmManager* manager)
{
    return OzmNode::Create(manager, "node");
}

// Differs from the default in y and z only.
void SourcePivot(OzmNode* node)
{
    // With x left at 0, a comparison that looked at the first component alone would miss the
    // difference.
    node->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(0, 2, 3, 1));
}

// A fresh node's scaling limit maximum (0, 0, 0) differs from its
// property's default (1, 1, 1): every sync of it writes "ScalingMax".
// clang-format off
const SyncCase kSyncCases[] = {
    {"fresh node", Plain, [](OzmNode*) {}, {"ScalingMax"}},
    {"source rotation pivot", Plain, SourcePivot, {"RotationPivot", "ScalingMax"}},
    {"destination rotation pivot only", Plain,
     [](OzmNode* node) { node->SetRotationPivot(OzmNode::eDestinationPivot, OzmVector4(1, 2, 3, 1)); }, {"ScalingMax"}},
    {"property written over the pivot data", Plain,
     [](OzmNode* node) { SetTriple(node->RotationOffset, 1, 2, 3); }, {"RotationOffset", "ScalingMax"}},
    {"own value already what the sync writes", Plain,
     [](OzmNode* node) { SetTriple(node->ScalingMax, 0, 0, 0); }, {}},
    {"class default already what the sync writes", Plain,
     [](OzmNode* node) {
         // Changes the default that nodes of this class inherit, not the node's own value. The
         // node then reads (0, 0, 0), which equals its scaling limit maximum, so nothing is left
         // to write.
         OzmProperty maximum = node->GetClassRootProperty().Find("ScalingMax");
         SetTriple(maximum, 0, 0, 0);
     }, {}},
    {"class default changed after another node's sync", Plain,
     [](OzmNode* node) {
         // The other node's sync runs before the default changes. Anything remembered from that
         // sync about the class defaults is out of date when the tested node is synchronised.
         OzmNode::Create(node->GetManager(), "other")->SyncPropertiesFromPivotData();
         OzmProperty minimum = node->GetClassRootProperty().Find("ScalingMin");
         // The node now inherits 5 while its pivot data holds 0, so the minimum has to be written
         // as well.
         SetTriple(minimum, 5, 5, 5);
     }, {"ScalingMin", "ScalingMax"}},
    {"rotation limits switched on in the record", Plain,
     [](OzmNode* node) { node->GetRotationLimits().SetActive(true); }, {"RotationActive", "ScalingMax"}},
    {"rotation order and interpolation", Plain,
     [](OzmNode* node) {
         node->SetRotationOrder(OzmNode::eSourcePivot, eEulerZYX);
         // The interpolation setter writes its property itself, so the sync finds it equal and
         // only the rotation order is expected in the list.
         node->SetQuaternionInterpolation(OzmNode::eSourcePivot, EOzmQuatInterpMode(2));
     }, {"RotationOrder", "ScalingMax"}},
    {"copied from a node with a pivot", Plain,
     [](OzmNode* node) {
         OzmNode* other = OzmNode::Create(node->GetManager(), "other");
         SourcePivot(other);
         node->CopyFrom(*other);
     }, {"RotationPivot", "ScalingMax"}},
    {"limits reset", Plain, [](OzmNode* node) { node->ResetLimitsRecursive(); }, {}},
    {"derived class", AskingNode::Make, SourcePivot, {"RotationPivot", "ScalingMax"}},
    {"event handler listening", Plain,
     [](OzmNode* node) {
         SourcePivot(node);
         node->AttachHandler(new Bystander);
     }, {"RotationPivot", "ScalingMax"}},
    {"reference clone", [](OzmManager* manager) {
         OzmNode* original = OzmNode::Create(manager, "original");
         // Only the original is changed. The clone is still expected to write its rotation pivot,
         // since it reads the original's value while its own pivot data holds the default.
         SetTriple(original->RotationPivot, 1, 0, 0);
         return static_cast<OzmNode*>(original->Clone(OzmObject::eReferenceClone));
     }, [](OzmNode*) {}, {"RotationPivot", "ScalingMax"}},
};
// clang-format on

TEST(NodePivotSync, WritesTheValuesThatDifferFromThePivotDataAndNothingElse)
{
    for (const SyncCase& c : kSyncCases)
    {
        SCOPED_TRACE(c.name);
        // A new manager for each case keeps nodes and handlers of one case out of the next. The
        // class defaults are not separated this way and are restored by hand below.
        OzmManager* manager = OzmManager::Create();
        OzmNode* node = c.make(manager);
        ASSERT_NE(node, nullptr);
        c.change(node);
        Written written;
        node->SyncPropertiesFromPivotData(Written::Hook, &written);
        EXPECT_EQ(written.mNames, c.written);
        // Read after the sync and compared in x, y and z only, because the property has no w.
        const OzmVector4 pivot = node->GetRotationPivot(OzmNode::eSourcePivot);
        EXPECT_EQ(OzmVector4(node->RotationPivot.Get()), OzmVector4(pivot[0], pivot[1], pivot[2]));
        // The cast reads the transform record through a const node, so the check itself does not
        // ask for write access to it.
        EXPECT_EQ(OzmVector4(node->ScalingMax.Get()),
                  OzmVector4(static_cast<const OzmNode*>(node)->GetTransform().GetScalingLimits().GetMax()));
        // In step now: a second sync writes nothing.
        Written again;
        // This also shows that the first sync really stored what it reported, since a value that
        // still differed would be written again.
        node->SyncPropertiesFromPivotData(Written::Hook, &again);
        EXPECT_TRUE(again.mNames.empty());
        // The class defaults are shared by the managers of every test.
        OzmProperty maximum = node->GetClassRootProperty().Find("ScalingMax");
        // Restores the values that new nodes expect, (1, 1, 1) for the maximum and (0, 0, 0) for
        // the minimum. Without this the cases that alter a class default would change the outcome
        // of those after them.
        SetTriple(maximum, 1, 1, 1);
        OzmProperty minimum = node->GetClassRootProperty().Find("ScalingMin");
        SetTriple(minimum, 0, 0, 0);
        manager->Destroy();
    }
}

TEST(NodePivotSync, AClassRootMadeAgainIsNotTakenForTheOneBefore)
{
    // Twice the same steps, each time on a class root table made for the
    // first node and removed with the last: the second table may well sit
    // where the first did, with the same change count, but a default of
    // its own.
    OzmManager* manager = OzmManager::Create();
    for (const double minimum : {0.0, 5.0})
    {
        SCOPED_TRACE(minimum);
        OzmNode* node = OzmNode::Create(manager, "node");
        OzmProperty classMinimum = node->GetClassRootProperty().Find("ScalingMin");
        // Set on the class, so the node inherits it. Its pivot data keeps the minimum at 0 in both
        // rounds.
        SetTriple(classMinimum, minimum, minimum, minimum);
        Written written;
        node->SyncPropertiesFromPivotData(Written::Hook, &written);
        EXPECT_EQ(OzmVector4(node->ScalingMin.Get()), OzmVector4(0, 0, 0));
        // With a default of 0 only "ScalingMax" differs and one name is written. With 5
        // "ScalingMin" differs too, which makes two; a comparison result carried over from the
        // first round would miss it.
        EXPECT_EQ(written.mNames.size(), minimum == 0.0 ? 1u : 2u);
        // Destroyed inside the loop so that the class root goes with its last node and the next
        // round has to build a new one.
        node->Destroy();
    }
    manager->Destroy();
}

// The handler changes "ScalingMin" to 7 while the sync is writing "RotationPivot". A sync that had
// settled all its comparisons beforehand would leave the 7 standing.
TEST(NodePivotSync, AValueAHandlerChangesDuringTheSyncIsReadAgain)
{
    OzmManager* manager = OzmManager::Create();
    OzmNode* node = OzmNode::Create(manager, "node");
    // Makes "RotationPivot" differ, so the sync has a write that sets off the handler before it
    // gets to "ScalingMin".
    SourcePivot(node);
    node->AttachHandler(new ScalingMinSetter(node));
    Written written;
    node->SyncPropertiesFromPivotData(Written::Hook, &written);
    // "ScalingMin" held what the sync writes until the handler changed it.
    EXPECT_EQ(written.mNames, (std::vector<std::string>{"RotationPivot", "ScalingMin", "ScalingMax"}));
    // The sync has the last word: the 7 set by the handler is replaced by the value from the pivot
    // data.
    EXPECT_EQ(OzmVector4(node->ScalingMin.Get()), OzmVector4(0, 0, 0));
    manager->Destroy();
}

// The generator names each test after its case, so a failure shows the case's name and not its
// index.
INSTANTIATE_TEST_SUITE_P(Cases, NodeTransformTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TransformCase>& test) { return test.param.name; });
}  // namespace

// Limits in the rotation space only send the rotation there and back; the
// local rotation matrix must be the one of the angles that come back, to
// the bit, whether or not they are the angles that went in.
TEST(ComposeLocal, LimitRoundTripGivesTheMatrixOfTheReturnedAngles)
{
    struct Space
    {
        OzmVector4 mPre, mPost;
        bool mClampX;
    };
    // No pre- or post-rotation and no clamp; uneven rotations and no clamp; and a quarter turn
    // about Z on both sides with x clamped. The first two give back the rotation that went in,
    // while the third can change it.
    const Space spaces[] = {{OzmVector4(), OzmVector4(), false},
                            {OzmVector4(0, -26.565051177077986, 63.43494882292201), OzmVector4(10, -20, 5), false},
                            {OzmVector4(0, 0, 90), OzmVector4(0, 0, 90), true}};
    // Includes negative zeros, a tiny x next to y = 90 and a y just short of -90, where angles
    // taken from a matrix differ most easily from those put in.
    const OzmVector4 angles[] = {OzmVector4(0, 0, 0),           OzmVector4(-0.0, 0.5, -0.0),
                                 OzmVector4(44.25, 4.5, -19.5), OzmVector4(170, -89.999, 33.3),
                                 OzmVector4(1e-14, 90, -180),   OzmVector4(-120.75, 60, 7.125)};
    for (const Space& space : spaces)
    {
        OzmTransform xf;
        xf.GetRotationLimits().SetActive(true);
        xf.GetRotationLimits().SetMax(OzmDouble3(20, 150, 150));
        // The maximum has values for all three axes, but at most x is active, so 150 never limits
        // y or z here.
        xf.GetRotationLimits().SetMaxActive(space.mClampX, false, false);
        xf.SetRotationSpaceForLimitOnly(true);
        xf.SetPreRM(space.mPre);
        xf.SetPostRM(space.mPost);
        OzmNodeComposeInputs inputs;
        inputs.mRotationActive = true;
        inputs.mLimitSpaceOnly = true;
        // Called after the transform is fully set up; the same inputs then serve all the angles of
        // this space.
        OzmAnimEvaluator::SetComposeTransform(inputs, xf);
        for (const OzmVector4& angle : angles)
        {
            // r goes in as the requested angles and comes out as the angles ComposeLocal settled
            // on.
            OzmVector4 t, r = angle, s(1, 1, 1, 1), lt;
            OzmAMatrix lrm, lsm;
            OzmAnimEvaluator::ComposeLocal(inputs, t, r, s, lrm, lsm, lt);
            OzmAMatrix expected;
            // Built from r after the call, so the matrix is compared with the returned angles and
            // not with the requested ones.
            expected.SetREulerXYZ(r);
            // A byte comparison has no tolerance and even tells 0.0 from -0.0.
            EXPECT_EQ(std::memcmp(&lrm, &expected, sizeof(lrm)), 0) << angle[0] << " " << angle[1] << " " << angle[2];
        }
    }
}

// The way back from the limit space is skipped only where it would give the
// angles that went in to rounding: the clamp changed nothing, the angles lie
// in the ranges the XYZ extraction gives (|x|, |z| <= 179, |y| <= 89) and the
// limit-space middle angle lies 1 degree off +-90 at least. Kept angles come
// back as they went in (w 0, as the extraction gives) and within 1e-9 of
// the round trip; all others are the round trip's, to the bit.
TEST(ComposeLocal, LimitRoundTripIsSkippedOnlyWhereItGivesTheAnglesBack)
{
    enum ESpace
    {
        eBone,       // pre and post rotation 90 about Z, bounds as a BVH joint has
        eBare,       // no pre or post rotation, X at most 20
        eUnbounded,  // as eBone with its bounds inactive (as a BVH file's joints)
        eZXY,        // ZXY order, no bounds: X is the middle angle
        eSpherical,  // no middle angle
    };
    struct Case
    {
        const char* mName;
        ESpace mSpace;
        OzmVector4 mAngles;
        // True if the angles must come back as they went in, false if they must equal the round
        // trip's result.
        bool mKept;
    };
    // In eBone the quarter turns about Z swap axes: a turn of 89.5 about X becomes -89.5 about Y
    // in limit space, half a degree from gimbal lock, so it is not kept, while 88.5 leaves 1.5
    // degrees and is. Turns about Z stay as they are there, so 160 is clamped to 150 and 140
    // passes.
    const Case cases[] = {
        {"inside", eBone, OzmVector4(44.25, 4.5, -19.5), true},
        {"zero", eBone, OzmVector4(0, 0, 0), true},
        {"negative zeros", eBare, OzmVector4(-0.0, 0.5, -0.0), true},
        {"x at the margin", eBare, OzmVector4(-179, 10, 20), true},
        {"x past the margin", eBone, OzmVector4(179.5, 10, 20), false},
        {"x folded", eBone, OzmVector4(190, 10, 20), false},
        {"z past the margin", eBare, OzmVector4(10, 10, -179.25), false},
        {"y at the margin", eBone, OzmVector4(-179, 89, 179), true},
        {"y past the margin", eBone, OzmVector4(10, 89.5, 20), false},
        {"y in gimbal lock", eBone, OzmVector4(10, 90, 20), false},
        {"y folded", eBare, OzmVector4(10, 100, 20), false},
        {"limit-space z clamped", eBone, OzmVector4(0, 0, 160), false},
        {"limit-space z below the bound", eBone, OzmVector4(0, 0, 140), true},
        {"limit-space x clamped", eBare, OzmVector4(30, 0, 0), false},
        {"limit-space y near gimbal lock", eBone, OzmVector4(89.5, 0, 0), false},
        {"limit-space y off gimbal lock", eBone, OzmVector4(88.5, 0, 0), true},
        {"middle X near gimbal lock", eZXY, OzmVector4(89.5, 0, 0), false},
        {"middle X off gimbal lock", eZXY, OzmVector4(30, 20, 10), true},
        {"spherical", eSpherical, OzmVector4(30, 20, 10), false},
        {"unbounded inside", eUnbounded, OzmVector4(44.25, 4.5, -19.5), true},
        {"unbounded beyond the bound", eUnbounded, OzmVector4(0, 0, 160), true},
        {"unbounded x folded", eUnbounded, OzmVector4(-181, 4.5, -19.5), false},
        {"unbounded y past the margin", eUnbounded, OzmVector4(10, -89.25, 20), false},
        {"unbounded limit-space y near gimbal lock", eUnbounded, OzmVector4(89.5, 0, 0), false},
        {"unbounded limit-space y off gimbal lock", eUnbounded, OzmVector4(88.5, 0, 0), true},
        {"not a number", eBare, OzmVector4(std::nan(""), 0, 0), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        OzmTransform xf;
        OzmLimits& limits = xf.GetRotationLimits();
        limits.SetActive(true);
        if (c.mSpace == eBone || c.mSpace == eUnbounded)
        {
            xf.SetPreRM(OzmVector4(0, 0, 90));
            xf.SetPostRM(OzmVector4(0, 0, 90));
            limits.SetMin(OzmDouble3(-180, -150, -150));
            limits.SetMax(OzmDouble3(150, 150, 150));
            const bool bounded = c.mSpace == eBone;
            // For eUnbounded the same numbers are stored but switched off. They must then have no
            // effect, which is why z = 160 is kept there.
            limits.SetMinActive(bounded, bounded, bounded);
            limits.SetMaxActive(bounded, bounded, bounded);
        }
        if (c.mSpace == eBare)
        {
            limits.SetMax(OzmDouble3(20, 0, 0));
            // Only x is limited, so the zeros for y and z do not count and x = 30 is the value
            // that gets clamped.
            limits.SetMaxActive(true, false, false);
        }
        if (c.mSpace == eZXY) xf.GetRotationOrder().SetOrder(OzmEuler::eOrderZXY);
        if (c.mSpace == eSpherical)
        {
            xf.SetPreRM(OzmVector4(10, -20, 5));
            // Replaces the whole rotation order object, with order number 6 in place of one of the
            // six Euler orders. This order has no middle angle to test for gimbal lock, so the
            // round trip is always made.
            xf.GetRotationOrder() = OzmRotationOrder(6);
        }
        xf.SetRotationSpaceForLimitOnly(true);
        OzmNodeComposeInputs inputs;
        inputs.mRotationActive = true;
        inputs.mLimitSpaceOnly = true;
        OzmAnimEvaluator::SetComposeTransform(inputs, xf);

        // The round trip, step by step.
        OzmAMatrix m;
        // From plain angles to a matrix, then to angles in limit space, clamped there, back to a
        // matrix and to plain angles. The extra argument true marks the two conversions that use
        // limit space.
        xf.DoF2LRM(m, c.mAngles);
        OzmVector4 limited;
        xf.LRM2DoF(limited, m, true);
        const OzmDouble3 clamped = limits.Apply(OzmDouble3(limited[0], limited[1], limited[2]));
        // The fourth component is carried over from the extraction, as the limits only handle
        // three values.
        xf.DoF2LRM(m, OzmVector4(clamped[0], clamped[1], clamped[2], limited[3]), true);
        OzmVector4 back;
        // The reference result: what ComposeLocal has to return whenever it does not keep the
        // angles.
        xf.LRM2DoF(back, m);

        OzmVector4 t, r = c.mAngles, s(1, 1, 1, 1), lt;
        OzmAMatrix lrm, lsm;
        OzmAnimEvaluator::ComposeLocal(inputs, t, r, s, lrm, lsm, lt);
        if (c.mKept)
        {
            // The w of 0 is part of the byte comparison, and the negative zeros of the input have
            // to survive as well.
            const OzmVector4 expected(c.mAngles[0], c.mAngles[1], c.mAngles[2], 0.0);
            EXPECT_EQ(std::memcmp(&r, &expected, sizeof(r)), 0);
            // Keeping the angles is only allowed where the round trip would have given nearly the
            // same ones, so the reference is checked here too.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], back[k], 1e-9) << k;
        }
        else
        {
            // Comparing bytes also lets the not-a-number case match, which would be unequal to
            // itself under an ordinary comparison.
            EXPECT_EQ(std::memcmp(&r, &back, sizeof(r)), 0) << r[0] << " " << r[1] << " " << r[2];
        }
    }
}
