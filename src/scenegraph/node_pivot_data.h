#pragma once
// The pivot data a node keeps beside its transform record: two pivot sets
// (source and destination), each a record created on its first effective
// write, the node's state per set, and the change stamp that evaluation
// caches compare against.
//
// A set that was never written has no record and reads as the defaults of
// one shared record, so a node without pivots carries no pivot storage.

#include <atomic>
#include <cstdint>

#include "base/hook_new.h"
#include "base/ozm_time.h"
#include "base/vector4.h"

class OzmNode;
class OzmNodeEvaluationRecord;
class OzmPropertyTable;
class OzmScene;

// The time that asks for static values.
#ifndef OZMSDK_TIME_INFINITE
#define OZMSDK_TIME_INFINITE OzmTime(OzmTime::kInfinite)
#endif

// The record of one pivot set.
struct OzmNodePivot : public OzmHookAllocated
{
    enum EVector : int
    {
        eRotationOffset,
        eRotationPivot,
        ePreRotation,
        ePostRotation,
        eScalingOffset,
        eScalingPivot,
        eGeometricTranslation,
        eGeometricRotation,
        eGeometricScaling,
        eVectorCount
    };

    OzmNodePivot() = default;
    ~OzmNodePivot() { ResetVectors(); }
    OzmNodePivot(const OzmNodePivot&) = delete;
    OzmNodePivot& operator=(const OzmNodePivot&) = delete;

    // The stored vector or the default: (0, 0, 0, 1), geometric scaling
    // (1, 1, 1, 1).
    const OzmVector4& Get(EVector which) const { return mVectors[which] ? *mVectors[which] : Default(which); }
    void Store(EVector which, const OzmVector4& v);
    // Back to the creation state (vectors freed, order 0, flag false,
    // interpolation 0); the state field is left to the caller.
    void Reset();
    void ResetVectors();

    static const OzmVector4& Default(EVector which) { return which == eGeometricScaling ? sOne : sZero; }

    static const OzmVector4 sZero;  // (0, 0, 0, 1)
    static const OzmVector4 sOne;   // (1, 1, 1, 1)

    OzmVector4* mVectors[eVectorCount] = {};
    int mRotationOrder = 0;
    bool mRotationSpaceForLimitOnly = false;
    int mQuaternionInterpolation = 0;
    int mPivotState = 1;  // ePivotReference
};

// The property values a node's evaluation reads ("Lcl Translation", "Lcl
// Rotation", "Lcl Scaling", "InheritType" and the three limit switches),
// copied out of the property tables so that an evaluation finds them beside
// the node's hint instead of looking each up. They hold while the node's
// table and its class root table have the change counts noted with them
// (any change to either, of a value or of anything else, has them read
// again); the node's own writes keep them up to date (OzmNode).
struct OzmNodeEvaluationInputs
{
    const OzmPropertyTable* mTable = nullptr;  // null: not read
    const OzmPropertyTable* mClassTable = nullptr;
    uint64_t mTableChanges = 0;
    uint64_t mClassChanges = 0;
    double mTranslation[3] = {0.0, 0.0, 0.0};
    double mRotation[3] = {0.0, 0.0, 0.0};
    double mScaling[3] = {0.0, 0.0, 0.0};
    int mInheritType = 0;
    bool mTranslationActive = false;
    bool mRotationActive = false;
    bool mScalingActive = false;
    // Whether they held when the write now under way began.
    bool mHeldBeforeWrite = false;
};

class OzmNodePivotData
{
public:
    OzmNodePivotData();
    ~OzmNodePivotData();
    OzmNodePivotData(const OzmNodePivotData&) = delete;
    OzmNodePivotData& operator=(const OzmNodePivotData&) = delete;

    // The set's record with its state field refreshed, or the shared record
    // while the set has none and is untouched; created otherwise.
    OzmNodePivot* Fetch(int set);
    // The set's record, or the shared default record; creates nothing.
    const OzmNodePivot& Read(int set) const;
    // The record after the set stops being untouched (created when needed).
    OzmNodePivot& Write(int set);

    bool IsUntouched(int set) const { return mUntouched[set]; }
    int GetState(int set) const { return mStates[set]; }
    void SetState(int set, int state);
    // The set's record, when there is one, back to its creation state with
    // the state field ePivotReference; the node's state is kept.
    void ResetSet(int set);
    // Back to the state of a node created without a source: both sets
    // untouched and ePivotReference, records kept at their defaults.
    void ResetToCreation();

    // A value that changes whenever something the node's evaluated
    // transform depends on changes; every stamp of every node is distinct.
    uint64_t GetChangeStamp() const { return mChangeStamp; }
    void Touch() { mChangeStamp = NextTransformEpoch(); }

    // The process-wide count of transform changes; it only grows.
    static uint64_t GetTransformEpoch() { return sEpoch; }
    static uint64_t NextTransformEpoch() { return ++sEpoch; }

    // The process-wide count of edits to animation curves (keys, default
    // values, extrapolation) and to the connections that bring curves to
    // properties; it only grows. An answer evaluated from curves holds
    // only while the count is what it was when the answer was made, so
    // key edits are seen without looking at any curve. Curves are edited
    // from import threads too: atomic.
    static uint64_t GetCurveEditCount() { return sCurveEdits.load(std::memory_order_relaxed); }
    static void NoteCurveEdit() { sCurveEdits.fetch_add(1, std::memory_order_relaxed); }
    // What a cached answer that was confirmed since "nothing changed"
    // compares: it changes whenever the transform epoch or the curve edit
    // count changes (both only grow).
    static uint64_t GetEvaluationEpoch() { return sEpoch + GetCurveEditCount(); }

    // Where the node's evaluation record sits in the evaluation state that
    // evaluated it last (the record and the state's id), so that cached
    // queries skip the look-up, and what the record was last confirmed for:
    // the state's confirmation key (OzmEvaluationState::GetConfirmKey; 0:
    // never), which names the evaluation epoch, the state's time generation,
    // the pivot set and the look-at flag. A cached query whose key matches
    // reads the record and nothing else. The key and the record share 16
    // aligned bytes, so a query reads one cache line of the node.
    alignas(16) uint64_t mConfirmedKey = 0;
    OzmNodeEvaluationRecord* mEvalRecord = nullptr;

    // The node's scene and parent as evaluation last found them; valid
    // while mLinksKnown, which a disconnection from the node's root
    // property clears (a new connection there updates them at once).
    // A query through the node reads the scene right after the key.
    OzmScene* mScene = nullptr;
    bool mLinksKnown = false;
    OzmNode* mParent = nullptr;

    uint64_t mEvalStateId = 0;

private:
    // Read by every evaluation, with the fields above: on their line.
    uint64_t mChangeStamp;

public:
    // Read by every evaluation right after the line above.
    OzmNodeEvaluationInputs mInputs;

private:
    static uint64_t sEpoch;
    static std::atomic<uint64_t> sCurveEdits;

    OzmNodePivot* mSets[2] = {nullptr, nullptr};
    int mStates[2] = {1, 1};
    bool mUntouched[2] = {true, true};
};

// The values of the properties the pivot data mirrors, as the sync from the
// properties gathered them, kept for the sync back that a reader runs once
// it has read the node's pivot fields: while neither of the node's tables
// changed, they are what that sync would gather again.
struct OzmPivotSyncMemo
{
    static constexpr int kCount = 39;
    bool mValid = false;
    const OzmPropertyTable* mTable = nullptr;
    const OzmPropertyTable* mClassTable = nullptr;
    uint64_t mChanges = 0;
    uint64_t mClassChanges = 0;
    uint64_t mNodesGone = 0;
    uint64_t mReadable = 0;  // bit per property: its value could be read
    double mVectors[kCount][3];
    int mNumbers[kCount];
};
