/*
 * Keeps the cached evaluation records of a state and decides when they still count. A node's
 * record is looked for through the hint stored on the node, then in a hash index that holds
 * records whose hint another state took over. One counter supplies state ids, time generations and
 * key bases, so changing the time or resetting takes fresh numbers and leaves old records and
 * hints unmatched without visiting them. Results attached to records must be detached before the
 * records are freed, and Reset keeps that order.
 */
#include "scenegraph/evaluation_state.h"

#include <atomic>
#include <new>

#include "base/ozm_array.h"

#include "objects/property_value.h"
#include "scenegraph/evaluation_result.h"
#include "scenegraph/node.h"

namespace {
// Ids of states and their time generations, from one process-wide count: a
// node's hint names a state by id, so a state that was reset or deleted is
// never mistaken for a live one, and a time generation names one state at
// one time.
uint64_t sNextStateId = 0;

// The property records of every state together. States of one process
// may live on several threads.
std::atomic<int> sPropertyRecords{0};

// The live states, so that a state taking over a node's hint can find the
// state the hint named by its id.
OzmArray<OzmEvaluationState*>& LiveStates()
{
    // Built on the first call, so a state constructed during static initialization elsewhere still
    // finds the list ready.
    static OzmArray<OzmEvaluationState*> states;
    return states;
}

OzmEvaluationState* FindLiveState(uint64_t id)
{
    const OzmArray<OzmEvaluationState*>& states = LiveStates();
    for (int i = 0; i < states.GetCount(); ++i)
        if (states.GetAt(i)->GetId() == id) return states.GetAt(i);
    return nullptr;
}
}  // namespace

OzmPropertyEvaluationRecord::~OzmPropertyEvaluationRecord()
{
    if (mValue) mValue->Destroy();
}

// Members initialize in declaration order, so the first state of the process gets id 1 and
// generation 2. Neither is 0, the value that means no state in a hint and that a new record
// carries as its generation.
OzmEvaluationState::OzmEvaluationState()
    : mTime(OzmTime::kInfinite), mId(++sNextStateId), mTimeGeneration(++sNextStateId),
      mNodeRecords(sizeof(OzmNodeEvaluationRecord))
{
    LiveStates().Add(this);
}

OzmEvaluationState::~OzmEvaluationState()
{
    // Must come first: it detaches results and frees records while the members it walks still
    // exist.
    Reset();
    OzmArray<OzmEvaluationState*>& states = LiveStates();
    for (int i = states.GetCount() - 1; i >= 0; --i)
        if (states.GetAt(i) == this) states.RemoveAt(i);
    if (states.GetCount() == 0) states.Clear();
}

void OzmEvaluationState::SetTime(OzmTime time)
{
    mTime = time;
    // Records stamped with the earlier generation now fail IsUpToDate. This happens even when the
    // new time equals the old one.
    mTimeGeneration = ++sNextStateId;
    mKeyEpoch = kNoKey;
}

uint64_t OzmEvaluationState::MakeConfirmKey(int set, bool applyTarget)
{
    // The unsigned comparison also turns away negative sets, since -1 converts to the largest
    // unsigned value.
    if (unsigned(set) > 1u) return 0;
    const uint64_t epoch = OzmNodePivotData::GetEvaluationEpoch();
    // One base serves all four combinations of set and flag until the epoch or the generation
    // changes. With base 5, set 1 and the flag on, the key is 5 * 4 + 2 + 1 = 23; with set 0 and
    // the flag off it is 20.
    if (mKeyEpoch != epoch)
    {
        mKeyEpoch = epoch;
        mKeyBase = ++sNextStateId;
    }
    return GetConfirmKey(set, applyTarget);
}

// The index uses only the low bits of the hash, and those bits vary little between aligned
// addresses. The shifts and the multiplication spread the higher address bits into them.
size_t OzmEvaluationState::Hash(const OzmNode* node)
{
    uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(node));
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return size_t(key);
}

OzmNodeEvaluationRecord* OzmEvaluationState::FindNodeRecord(OzmNode* node) const
{
    if (!node) return nullptr;
    const OzmNodePivotData& hint = node->GetPivotData();
    // The id is compared before the record is touched, because a hint left by a reset state still
    // holds a pointer to freed memory.
    if (hint.mEvalStateId == mId && hint.mEvalRecord && hint.mEvalRecord->mNode == node) return hint.mEvalRecord;
    // A node no state ever evaluated has no record: no probe.
    if (!mIndexCapacity || hint.mEvalStateId == 0) return nullptr;
    const size_t mask = mIndexCapacity - 1;
    // Linear probing that wraps through the mask: with 64 slots, slot 63 is followed by slot 0. It
    // ends because Remember leaves at least half of the slots empty.
    for (size_t i = Hash(node) & mask;; i = (i + 1) & mask)
    {
        if (mIndex[i].mNode == node) return mIndex[i].mRecord;
        if (!mIndex[i].mNode) return nullptr;
    }
}

// Capacity goes 0, 64, 128 and so on, staying a power of two so that the mask works. Entries are
// placed again one by one, since their home slot depends on the mask. Zeroed memory reads as empty
// slots.
void OzmEvaluationState::GrowIndex()
{
    const size_t capacity = mIndexCapacity ? mIndexCapacity * 2 : 64;
    Slot* index = static_cast<Slot*>(OzmMemCalloc(capacity, sizeof(Slot)));
    const size_t mask = capacity - 1;
    for (size_t j = 0; j < mIndexCapacity; ++j)
    {
        if (!mIndex[j].mNode) continue;
        size_t i = Hash(mIndex[j].mNode) & mask;
        while (index[i].mNode) i = (i + 1) & mask;
        index[i] = mIndex[j];
    }
    OzmMemFreeIfSet(mIndex);
    mIndex = index;
    mIndexCapacity = capacity;
}

// The size check runs before the probe, so a free slot exists even on first use. With 64 slots the
// 32nd entry still fits (32 * 2 = 64), while the 33rd doubles the index first.
void OzmEvaluationState::Remember(OzmNode* node, OzmNodeEvaluationRecord* record)
{
    // Keep the index at most half full.
    if ((mIndexCount + 1) * 2 > mIndexCapacity) GrowIndex();
    const size_t mask = mIndexCapacity - 1;
    size_t i = Hash(node) & mask;
    while (mIndex[i].mNode && mIndex[i].mNode != node) i = (i + 1) & mask;
    // A node already listed keeps its slot and gets the new record, so the count must not rise.
    if (!mIndex[i].mNode) ++mIndexCount;
    mIndex[i] = Slot{node, record};
}

void OzmEvaluationState::SetHint(OzmNode* node, OzmNodeEvaluationRecord* record)
{
    OzmNodePivotData& hint = node->GetPivotData();
    if (hint.mEvalRecord == record && hint.mEvalStateId == mId) return;
    // The hint may be the other state's only path to its record, so that record goes into its
    // index before the hint is overwritten. An id that belongs to no live state finds no owner,
    // and the old pointer is dropped unread.
    if (hint.mEvalStateId != 0 && hint.mEvalStateId != mId && hint.mEvalRecord)
        if (OzmEvaluationState* owner = FindLiveState(hint.mEvalStateId)) owner->Remember(node, hint.mEvalRecord);
    // The confirmation was made for the previous state's record and must not vouch for this one.
    hint.mConfirmedKey = 0;
    hint.mEvalStateId = mId;
    hint.mEvalRecord = record;
}

OzmNodeEvaluationRecord* OzmEvaluationState::GetNodeRecord(OzmNode* node)
{
    if (!node) return nullptr;
    OzmNodeEvaluationRecord* record = FindNodeRecord(node);
    if (!record)
    {
        // Found through the hint alone until another state takes it over.
        const OzmNode* constNode = node;
        OzmTransform* transform = const_cast<OzmTransform*>(&constNode->GetTransform());
        record = new (mNodeRecords.Allocate()) OzmNodeEvaluationRecord(node, transform);
        ++mNodeCount;
    }
    // Also needed for a record found through the index: the hint moves back here, so the next
    // query skips the probe.
    SetHint(node, record);
    return record;
}

// An invalid property gets a record too, with a null value, so asking again finds it instead of
// making another.
OzmPropertyEvaluationRecord* OzmEvaluationState::GetPropertyRecord(const OzmProperty& property)
{
    const OzmPropertyReference& key = property.GetReference();
    if (auto* found = mPropertyRecords.Find(key)) return found->GetData().mSecond;
    OzmPropertyValue* value = nullptr;
    if (property.IsValid()) value = OzmPropertyValue::Create(nullptr, property.GetPropertyDataType().GetType());
    OzmPropertyEvaluationRecord* record = new OzmPropertyEvaluationRecord(value);
    mPropertyRecords.Insert(key, record);
    sPropertyRecords.fetch_add(1, std::memory_order_relaxed);
    return record;
}

void OzmEvaluationState::Attach(OzmNodeEvaluationRecord& record, OzmEvaluationResult& result)
{
    // The flag keeps a record from being listed twice when several results attach to it.
    if (!record.mListedForResults)
    {
        record.mListedForResults = true;
        mRecordsWithResults.Add(&record);
    }
    result.Attach(record.mResults);
    result.CopyFrom(record);
    mHasResults = true;
}

void OzmEvaluationState::Attach(OzmPropertyEvaluationRecord& record, OzmEvaluationResult& result)
{
    // The value takes the record's type once, before anyone holds it.
    if (result.mValue && record.mValue && result.mValue->GetType() != record.mValue->GetType())
    {
        // Cloned before the old value is destroyed, so the result keeps a usable value if the
        // clone throws.
        OzmPropertyValue* copy = record.mValue->Clone();
        result.mValue->Destroy();
        result.mValue = copy;
    }
    result.Attach(record.mResults);
    result.CopyFrom(record);
    mHasResults = true;
}

void OzmEvaluationState::DetachResults()
{
    if (!mHasResults) return;
    for (int i = 0; i < mRecordsWithResults.GetCount(); ++i)
    {
        OzmEvaluationResult::DetachAll(mRecordsWithResults.GetAt(i)->mResults);
        mRecordsWithResults.GetAt(i)->mListedForResults = false;
    }
    mRecordsWithResults.Clear();
    // Property records have no list of their own for results, so the whole map is walked;
    // mHasResults spares that walk when nothing was attached.
    for (auto* entry = mPropertyRecords.Minimum(); entry; entry = entry->Successor())
        OzmEvaluationResult::DetachAll(entry->GetData().mSecond->mResults);
    mHasResults = false;
}

bool OzmEvaluationState::AnyPropertyRecords()
{
    return sPropertyRecords.load(std::memory_order_relaxed) > 0;
}

void OzmEvaluationState::FlushProperty(const OzmProperty& property)
{
    if (auto* found = mPropertyRecords.Find(property.GetReference())) found->GetData().mSecond->mUpToDate = false;
}

// Node hints are not touched here and keep pointing at the freed records. Reset therefore changes
// mId first, which makes every such hint miss.
void OzmEvaluationState::ClearNodes()
{
    // Records hold nothing that needs destroying: the blocks go at once.
    mNodeRecords.FreeAll();
    OzmMemFreeIfSet(mIndex);
    mIndex = nullptr;
    mIndexCapacity = 0;
    mIndexCount = 0;
    mNodeCount = 0;
}

void OzmEvaluationState::Reset()
{
    mTime = OzmTime(OzmTime::kInfinite);
    mTimeGeneration = ++sNextStateId;
    mKeyEpoch = kNoKey;
    // Hints that named this state now name nothing.
    mId = ++sNextStateId;
    // Has to precede ClearNodes and the deletes below, because it reads the result lists inside
    // the records.
    DetachResults();
    ClearNodes();
    for (auto* entry = mPropertyRecords.Minimum(); entry; entry = entry->Successor()) delete entry->GetData().mSecond;
    // Subtracted before the map is cleared, while it still knows how many records it held.
    sPropertyRecords.fetch_sub(mPropertyRecords.GetCount(), std::memory_order_relaxed);
    mPropertyRecords.Clear();
}

size_t OzmEvaluationState::GetNodeMemoryUsage() const
{
    return size_t(mNodeRecords.GetTotal()) * mNodeRecords.GetElementSize() + mIndexCapacity * sizeof(Slot);
}
