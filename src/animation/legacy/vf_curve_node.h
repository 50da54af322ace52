#pragma once
// VFCurveNode: the legacy tree of animated values. Leaves hold one VFCurve
// each; inner nodes group channels (a translation node with children "X",
// "Y", "Z", a rotation node, a quaternion node with "X", "Y", "Z", "W").
// A node carries a legacy data type, a name and a user name (shared with its
// layer copies), and may carry a time warp (a node whose value replaces the
// time) and a chain of animation layers ordered by layer id.
//
// Evaluation writes one value per curve-bearing leaf, depth first, except
// that rotation and base-layer quaternion nodes write three Euler angles.
// Layer types: 0 and 1 additive, 2 rotation (Euler children composed as
// matrices), 3 multiplicative, 4 quaternion (children x, y, z, w).
//
// Nodes read from files may be of any width or miss channels: evaluation,
// merging and baking never write past what a node produces, and missing
// rotation or quaternion channels read as neutral values.

#include "animation/curve/vf_curve.h"
#include "base/amatrix.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/quaternion.h"

#include "animation/legacy/vf_curve_data_type.h"

// Name, user name and data type, shared by a node and its layer copies.
struct VFCurveNodeNameRecord : public OzmHookAllocated
{
    OzmString mName;
    OzmString mUserName;
    VFCurveDataType* mDataType = nullptr;
    int mRefCount = 1;
};

// The process-wide legacy import settings.
class VFCurveSettings
{
public:
    // 1/30 s: the bake period of imported layered nodes.
    static OzmTime GetResamplingPeriod();
    // 1 gimbal-killer filter, 2 unroll filter, other values none.
    static int GetRotationFilter() { return 2; }
    static bool GetConstantKeyReduction() { return true; }
    static double GetUnrollPrecision() { return 0.25; }
    static bool GetUnrollFlag() { return false; }
};

class OzmAnimFieldIO;

// The arc QuatSlerp interpolates on: its ends, the sign taking the short
// way, and the angle with its sine when the ends are apart.
struct QuatArc
{
    OzmQuaternion mFrom;
    OzmQuaternion mTo;
    double mSign = 1.0;
    double mTheta = 0.0;
    double mSin = 0.0;
    bool mCurved = false;
};

class VFCurveNode : public OzmHookAllocated
{
public:
    enum ELayerType : int
    {
        eLayerAdditive = 0,
        eLayerAdditive1 = 1,
        eLayerRotation = 2,
        eLayerMultiplicative = 3,
        eLayerQuaternion = 4
    };

    // Most values a node keeps in its evaluation cache.
    static constexpr int kCacheSize = 4;

    VFCurveNode(const char* name, const char* userName, VFCurveDataType* dataType, int layerType, int layerId);
    // Layer copy: shares other's name record; layer id 0, its own layer
    // reference, no children, curve, time warp or next layer.
    explicit VFCurveNode(VFCurveNode& other);
    virtual ~VFCurveNode();

    // A node of the "TimeWarp" type gets an empty user name; otherwise the
    // user name is the name.
    static VFCurveNode* Create(const char* name, VFCurveDataType* dataType, int layerType, int layerId);
    // A type name that is not registered gives a node without type.
    static VFCurveNode* Create(const char* name, const char* userName, const char* dataTypeName, int layerType,
                               int layerId);

    // Tree.
    virtual void Clear();
    virtual int Add(VFCurveNode* child);
    // Null (nothing done) for an index out of range.
    virtual VFCurveNode* Remove(int index);
    virtual void Delete(int index);
    virtual int GetCount() const { return mChildren.GetCount(); }
    virtual VFCurveNode* Get(int index) const;
    virtual bool IsChild(const VFCurveNode* node, bool recursive) const;
    virtual VFCurveNode* FindByDataType(const VFCurveDataType* dataType) const;
    virtual int Find(const VFCurveNode* node) const;
    // Ignores the case of ASCII letters.
    virtual int Find(const char* name) const;
    virtual void SetParent(VFCurveNode* parent) { mParent = parent; }
    virtual VFCurveNode* GetParent() const { return mParent; }
    // Before the first child whose name is not less than the child's
    // (ignoring case); sets the child's parent.
    virtual int AddSorted(VFCurveNode* child);

    // Names and type.
    const char* GetName() const;
    const char* GetUserName() const;
    VFCurveDataType* GetDataType() const;
    VFCurveNodeNameRecord* GetNameRecord() const { return mNames; }
    void SetNameRecord(VFCurveNodeNameRecord* record);

    // Curve.
    VFCurve* GetCurve() const { return mCurve; }
    // Setting the curve held yields null. With deletePrevious the previous
    // curve is deleted and null returned; otherwise the caller takes it.
    VFCurve* SetCurve(VFCurve* curve, bool deletePrevious);
    // Gives every leaf without a curve a new empty one.
    void EnsureCurves();

    // Time warp: shared and counted. Refused (false) for this node itself, a
    // node holding it, or a warp whose own warps lead back to such a node.
    VFCurveNode* GetTimeWarp() const { return mTimeWarp; }
    bool SetTimeWarp(VFCurveNode* warp);
    int GetReferenceCount() const { return mRefCount; }
    // One more holder: the node outlives the release by the holders that
    // took it as their time warp.
    void AddReference() { ++mRefCount; }

    // Layers.
    VFCurveNode* GetNextLayer() const { return mNextLayer; }
    void SetNextLayer(VFCurveNode* node, bool deletePrevious);
    VFCurveNode* GetLayerReference() const { return mLayerReference; }
    void SetLayerReference(VFCurveNode* node) { mLayerReference = node; }
    int GetLayerType() const { return mLayerType; }
    // Type 4 on a node of three children adds a fourth "W"; type 2 on a
    // quaternion node of four children deletes the fourth.
    void SetLayerType(int type, VFCurveNode* layerReference = nullptr);
    int GetLayerId() const { return mLayerId; }
    void SetLayerId(int layerId) { mLayerId = layerId; }
    int GetRotationOrder() const { return mRotationOrder; }
    void SetRotationOrder(int order);
    EOzmQuatInterpMode GetQuaternionInterpolation() const { return EOzmQuatInterpMode(mQuatMode); }
    void SetQuaternionInterpolation(OzmUInt16 mode);
    VFCurveNode* FindLayer(int layerId);
    VFCurveNode* AddLayer(int layerId, bool deletePrevious);
    void EnsureLayer(int layerId);

    // layerId -1 keeps this node's id.
    VFCurveNode* Clone(bool shareNameRecord, bool copyCurves, bool newEmptyCurves, int layerId);
    VFCurveNode* Clone(bool shareNameRecord) { return Clone(shareNameRecord, true, false, -1); }

    // Depth first, this node excluded; "T", "R" and "S" also match the local
    // translation, rotation and scaling types.
    VFCurveNode* FindNode(const char* name);

    void InvalidateCache(int layerId, bool upperLayers);
    bool IsCacheValid() const { return mCacheState == 2; }

    // Evaluation. Each returns the position after the values written.
    // ValueCount tells how many values Evaluate writes.
    int ValueCount() const;
    double* Evaluate(double* values, OzmTime time, int* hint = nullptr, bool useCache = false);
    double* EvaluateLayer(double* values, OzmTime time, int layerId, int* hint = nullptr);
    double* GetCurveValues(double* values, OzmTime time, int* hint = nullptr);
    // Curve-bearing nodes of the tree: how many values GetCurveValues writes.
    int CurveValueCount() const;
    int GetNeutralValues(double* values) const;
    // The three angles of a rotation node, interpolated as one rotation when
    // the quaternion mode is on.
    double* EvaluateRotation(double* values, OzmTime time, int* hint = nullptr, bool useCache = false);

    // Layer merging and baking.
    void CombineValues(double* result, const double* a, const double* b) const;
    void MergeLayers(double* values, OzmTime time, int* hint = nullptr);
    // False (nothing changed) for a period of 0 or less.
    bool BakeLayers(OzmTime start, OzmTime stop, OzmTime period);
    bool HasOnlyInterpolation(OzmUInt32 mask, bool includeLayers) const;

    // Key operations over the tree.
    const double* AppendKeys(OzmTime time, const double* values);
    int KeyCount(bool includeLayers) const;
    bool GetTimeInterval(OzmTime& start, OzmTime& stop) const;
    OzmTime GetPreviousKeyTime(OzmTime time) const;
    void UnrollRotation(double* result, const double* angles, OzmTime time);
    // Whole-turn offsets per channel carrying the angles next to the
    // reference; true when the flipped triple was taken.
    bool RotationTurnOffsets(double* offsets, const double* angles, const double* reference) const;
    // Replaces this tree's keys over [start + offset, stop + offset] by the
    // source tree's keys of [start, stop]: rotation nodes carry whole turns
    // across the joins, quaternion nodes scale to this tree's lengths.
    // Channels that either tree lacks are left alone.
    bool ReplaceKeys(VFCurveNode& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys,
                     OzmTime offset);

    // Native storage, through the hooks the file codec installs
    // (animation/curve/vf_curve_storage.h). Store writes the node as the
    // field fieldName with its curve, children ("Channel") and next layer
    // ("LayerChannel"). RetrieveChannel reads the next "Channel" of the
    // current block, matched to a child of parent or created;
    // RetrieveContent reads the current node field's sub-block into node.
    // Nesting deeper than kMaxStoredDepth is reported as corrupt.
    static constexpr int kMaxStoredDepth = 64;
    bool Store(OzmAnimFieldIO& file, bool defaultsOnly, bool shortNames, bool suppressUserName, const char* fieldName,
               bool withColor, int version);
    static VFCurveNode* RetrieveChannel(OzmAnimFieldIO& file, VFCurveNode* parent, bool defaultsOnly,
                                        bool createMissing, bool withColor);
    static bool RetrieveContent(VFCurveNode* node, OzmAnimFieldIO& file, bool defaultsOnly, bool createMissing,
                                bool withColor);
    static VFCurveNode* RetrieveLayerChannel(OzmAnimFieldIO& file, VFCurveNode* node, bool defaultsOnly);

private:
    VFCurveNode(const VFCurveNode&) = delete;
    VFCurveNode& operator=(const VFCurveNode&) = delete;

    // The key rotations of the segment a rotation node last interpolated,
    // relative to its first key, kept while the times and the channels'
    // curves (by their edit stamps) stay.
    struct RotationKeys : public OzmHookAllocated
    {
        OzmInt64 mTimes[4];
        VFCurveStamp mStamps[3];
        int mOrder;
        bool mClassic;
        bool mHasPrevious;
        bool mHasNext;
        bool mValid = false;
        OzmAMatrix mB;
        OzmAMatrix mBInverse;
        OzmQuaternion mQ[4];
        // The arcs the mode interpolates on, made on first use: q1 to q2
        // for slerp; q1, the two spline tangents and q2 for the cubic modes.
        enum EArcs
        {
            eNoArcs,
            eSlerpArc,
            eBezierArcs
        };
        EArcs mArcs = eNoArcs;
        QuatArc mArc[3];
    };
    RotationKeys& KeyRotations(const OzmTime* times, const int* keyHints, bool classic, bool hasPrevious, bool hasNext);

    void ReleaseNames();
    static void Release(VFCurveNode* node);
    double* EvaluateBody(double* values, OzmTime time, int* hint, bool useCache);
    // The first value child i writes, or neutral when it is missing.
    double ChannelValue(int i, OzmTime time, int* hint, bool useCache, double neutral);
    double* EvaluateChannelsSeparately(double* values, OzmTime time, int* hint, bool useCache);
    int LayerValueCount(int layerId) const;
    void CurveChannels(double* values, OzmTime time, const int* hints);
    bool EvaluateRotationClassic(double* out, OzmTime time, double index, int m, int f);

    OzmUInt16 mQuatMode;
    VFCurveNodeNameRecord* mNames;
    int mRefCount;
    OzmArray<VFCurveNode*> mChildren;
    VFCurve* mCurve;
    VFCurveNode* mTimeWarp;
    VFCurveNode* mNextLayer;
    VFCurveNode* mLayerReference;
    VFCurveNode* mParent;
    int mLayerType;
    int mLayerId;
    int mRotationOrder;
    int mCacheState;
    int mCacheCount;
    double mCache[kCacheSize];
    OzmTime mCacheTime;
    RotationKeys* mRotationKeys;
};

// Quaternion helpers over (x, y, z, w) tuples.
OzmQuaternion QuatSlerp(const OzmQuaternion& a, const OzmQuaternion& b, double u);
// QuatSlerp in two steps, for callers that interpolate often on one arc:
// the arc between a and b, then the point u on it.
QuatArc QuatArcOf(const OzmQuaternion& a, const OzmQuaternion& b);
OzmQuaternion QuatArcAt(const QuatArc& arc, double u);
// QuatBezierSlerp over the arcs p0-p1, p1-p2 and p2-p3.
OzmQuaternion QuatBezierSlerp(const QuatArc* arcs, double u);
OzmQuaternion QuatLerp(const OzmQuaternion& a, const OzmQuaternion& b, double u);
OzmQuaternion QuatDouble(const OzmQuaternion& a, const OzmQuaternion& b);
OzmQuaternion QuatBezierSlerp(const OzmQuaternion& p0, const OzmQuaternion& p1, const OzmQuaternion& p2,
                              const OzmQuaternion& p3, double u);
OzmQuaternion QuatBezierLerp(const OzmQuaternion& p0, const OzmQuaternion& p1, const OzmQuaternion& p2,
                             const OzmQuaternion& p3, double u);
OzmQuaternion QuatSplineTangent(const OzmQuaternion& previous, const OzmQuaternion& current, const OzmQuaternion& next,
                                bool incoming);
