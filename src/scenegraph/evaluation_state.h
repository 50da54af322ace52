#pragma once
// OzmEvaluationState: the cache of an animation evaluator. For the time it
// was last set to, it keeps one record per node asked about and one per
// property asked about. Everything in it is derived data.
//
// A record answers only for what it was computed for: the time (a new time
// marks every record out of date without touching them), the pivot set and
// look-at flag of the request, the node's change stamp and those of the
// records it was composed from (parent, target, up node), and for an answer
// read from curves the count of curve edits. Records are made
// once per node or property and reused; a node finds its record through a
// hint it keeps, so a cached query costs no look-up. A state's index lists
// only the nodes whose hint another state took over since.
//
// Not locked: one evaluator is used from one thread at a time.

#include <cstdint>

#include "base/amatrix.h"
#include "base/block_allocator.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_time.h"
#include "base/red_black_tree.h"
#include "base/vector4.h"
#include "objects/property.h"
#include "scenegraph/node_pivot_data.h"

class OzmEvaluationResult;
class OzmNode;
class OzmPropertyValue;
class OzmTransform;

class OzmNodeEvaluationRecord
{
public:
    OzmNodeEvaluationRecord(OzmNode* node, OzmTransform* transform) : mTransform(transform), mNode(node) {}

    // What a cached query checks, then what it returns, side by side.
    uint64_t mCheckedEpoch = 0;  // evaluation epoch at which all below was last confirmed
    uint64_t mTimeGeneration = 0;
    int mPivotSet = 0;
    bool mApplyTarget = false;
    bool mUpToDate = false;
    bool mListedForResults = false;  // in the state's list of records with results
    OzmAMatrix mGlobalTransform;
    OzmAMatrix mLocalTransform;
    OzmVector4 mLocalTranslation;
    OzmVector4 mLocalRotation;
    OzmVector4 mLocalScaling;
    // The node's transform record (taken again at each evaluation).
    OzmTransform* mTransform;

    // What the result was computed from.
    OzmNode* mNode;
    uint64_t mSerial = 0;        // distinct for every evaluation of the state
    uint64_t mNodeStamp = 0;     // the node's change stamp
    uint64_t mCurveEdits = 0;    // the curve edit count, when mReadsCurves
    bool mReadsCurves = false;   // set by the evaluator that read curves for it
    uint64_t mParentSerial = 0;  // 0: no parent
    uint64_t mTargetSerial = 0;  // 0: no target used
    uint64_t mUpSerial = 0;      // 0: no up node used

    // Results that follow this record (OzmEvaluationResult).
    OzmEvaluationResult* mResults = nullptr;
};

class OzmPropertyEvaluationRecord : public OzmHookAllocated
{
public:
    // value: null for an invalid property; the record owns it.
    explicit OzmPropertyEvaluationRecord(OzmPropertyValue* value) : mValue(value) {}
    virtual ~OzmPropertyEvaluationRecord();

    bool mUpToDate = false;
    // The value is the property's own static value: it is read again on
    // every query (as cheap as checking it), so a write is never missed.
    bool mStaticOnly = true;
    uint64_t mTimeGeneration = 0;
    uint64_t mCurveEdits = 0;  // the curve edit count, unless static only
    OzmPropertyValue* mValue;
    // Results that follow this record (OzmEvaluationResult).
    OzmEvaluationResult* mResults = nullptr;
};

class OzmEvaluationState
{
public:
    OzmEvaluationState();
    virtual ~OzmEvaluationState();
    OzmEvaluationState(const OzmEvaluationState&) = delete;
    OzmEvaluationState& operator=(const OzmEvaluationState&) = delete;

    OzmTime GetTime() const { return mTime; }
    // Distinct per state and per reset; node hints name their state by it.
    uint64_t GetId() const { return mId; }
    // Distinct per state, reset and time set, across all states.
    uint64_t GetTimeGeneration() const { return mTimeGeneration; }
    // Every node and property record becomes out of date; none is removed.
    void SetTime(OzmTime time);

    // The key under which node hints are confirmed for the pivot set and
    // look-at flag at the current evaluation epoch (transforms and curves)
    // and time generation: one number, distinct across states, epochs,
    // generations, sets and flags. 0 when no key was made since the epoch
    // or the generation changed, or for a set other than the two pivot sets.
    uint64_t GetConfirmKey(int set, bool applyTarget) const
    {
        if (mKeyEpoch != OzmNodePivotData::GetEvaluationEpoch() || unsigned(set) > 1u) return 0;
        return mKeyBase << 2 | uint64_t(set) << 1 | uint64_t(applyTarget);
    }
    // The same, made when missing.
    uint64_t MakeConfirmKey(int set, bool applyTarget);

    // Find or create.
    OzmNodeEvaluationRecord* GetNodeRecord(OzmNode* node);
    // Null when the node has no record here.
    OzmNodeEvaluationRecord* FindNodeRecord(OzmNode* node) const;
    // Points the node's hint at its record here. A record of another live
    // state that the hint named goes into that state's index.
    void SetHint(OzmNode* node, OzmNodeEvaluationRecord* record);
    OzmPropertyEvaluationRecord* GetPropertyRecord(const OzmProperty& property);

    bool IsUpToDate(const OzmNodeEvaluationRecord& record) const
    {
        return record.mUpToDate && record.mTimeGeneration == mTimeGeneration;
    }
    bool IsUpToDate(const OzmPropertyEvaluationRecord& record) const
    {
        return record.mUpToDate && record.mTimeGeneration == mTimeGeneration;
    }
    void MarkUpToDate(OzmNodeEvaluationRecord& record)
    {
        record.mUpToDate = true;
        record.mTimeGeneration = mTimeGeneration;
        record.mSerial = ++mSerial;
    }
    void MarkUpToDate(OzmPropertyEvaluationRecord& record)
    {
        record.mUpToDate = true;
        record.mTimeGeneration = mTimeGeneration;
    }

    // The result follows the record, holding its answers from now on,
    // until it is detached or this state resets or goes.
    void Attach(OzmNodeEvaluationRecord& record, OzmEvaluationResult& result);
    void Attach(OzmPropertyEvaluationRecord& record, OzmEvaluationResult& result);

    // The property's record, when there is one, becomes out of date.
    void FlushProperty(const OzmProperty& property);
    // Time back to infinite; every record deleted, its results detached
    // with their last values.
    void Reset();

    int GetNodeRecordCount() const { return mNodeCount; }
    int GetPropertyRecordCount() const { return mPropertyRecords.GetCount(); }
    // True while any state of the process holds a property record: until
    // then there is no property value to flush anywhere.
    static bool AnyPropertyRecords();
    // Bytes held for node records and their index.
    size_t GetNodeMemoryUsage() const;

private:
    struct Slot
    {
        OzmNode* mNode;
        OzmNodeEvaluationRecord* mRecord;
    };
    struct ReferenceLess
    {
        bool operator()(const OzmPropertyReference& a, const OzmPropertyReference& b) const
        {
            return a.mTable != b.mTable ? a.mTable < b.mTable : a.mId < b.mId;
        }
    };

    static size_t Hash(const OzmNode* node);
    void DetachResults();
    void GrowIndex();
    // The node's record here, found from now on through the index.
    void Remember(OzmNode* node, OzmNodeEvaluationRecord* record);
    void ClearNodes();

    OzmTime mTime;
    uint64_t mId;              // distinct per state and per reset: node hints name it
    uint64_t mTimeGeneration;  // distinct per state, reset and time
    uint64_t mSerial = 0;
    // The epoch the confirmation key base was made at (kNoKey: none made
    // since the time generation last changed; no epoch reaches it) and the
    // base, from the process-wide count of ids (never 0).
    static constexpr uint64_t kNoKey = ~uint64_t(0);
    uint64_t mKeyEpoch = kNoKey;
    uint64_t mKeyBase = 0;
    // Node records live in blocks; an open-addressing index keyed by node
    // address finds them when the node's hint names another state.
    OzmBlockAllocator mNodeRecords;
    Slot* mIndex = nullptr;
    size_t mIndexCapacity = 0;  // a power of two, or 0
    size_t mIndexCount = 0;
    int mNodeCount = 0;
    // Whether a result was attached since the last reset.
    bool mHasResults = false;
    // Node records that have had results attached; records are only found
    // through node hints, so the reset walks this list to let them go.
    OzmArray<OzmNodeEvaluationRecord*> mRecordsWithResults;
    OzmMap<OzmPropertyReference, OzmPropertyEvaluationRecord*, ReferenceLess> mPropertyRecords;
};
