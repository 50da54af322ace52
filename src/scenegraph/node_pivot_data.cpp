/*
 * Each set's record is created on demand: Write clears the untouched flag and Fetch then
 * allocates, while Read falls back to the shared defaults. The node's state is kept in mStates and
 * copied into the record by Fetch and SetState. The resets take a new change stamp when they act;
 * Write and SetState take none.
 */
#include "scenegraph/node_pivot_data.h"

uint64_t OzmNodePivotData::sEpoch = 0;
std::atomic<uint64_t> OzmNodePivotData::sCurveEdits{0};

namespace {
// Shared by every node: stands in for a set that has no record. Only its
// state field is ever written.
OzmNodePivot& SharedPivot()
{
    static OzmNodePivot shared;
    return shared;
}
}  // namespace

const OzmVector4 OzmNodePivot::sZero(0.0, 0.0, 0.0, 1.0);
const OzmVector4 OzmNodePivot::sOne(1.0, 1.0, 1.0, 1.0);

void OzmNodePivot::Store(EVector which, const OzmVector4& v)
{
    if (mVectors[which])
        *mVectors[which] = v;
    else
        mVectors[which] = new OzmVector4(v);
}

void OzmNodePivot::ResetVectors()
{
    for (OzmVector4*& vector : mVectors)
    {
        delete vector;
        vector = nullptr;
    }
}

void OzmNodePivot::Reset()
{
    ResetVectors();
    mRotationOrder = 0;
    mRotationSpaceForLimitOnly = false;
    mQuaternionInterpolation = 0;
}

OzmNodePivotData::OzmNodePivotData() : mChangeStamp(NextTransformEpoch()) {}

OzmNodePivotData::~OzmNodePivotData()
{
    delete mSets[0];
    delete mSets[1];
}

OzmNodePivot* OzmNodePivotData::Fetch(int set)
{
    if (OzmNodePivot* record = mSets[set])
    {
        record->mPivotState = mStates[set];
        return record;
    }
    if (mUntouched[set])
    {
        OzmNodePivot& shared = SharedPivot();
        // The next such Fetch, for whichever node, overwrites this state, so it must be read
        // before then.
        shared.mPivotState = mStates[set];
        return &shared;
    }
    mSets[set] = new OzmNodePivot;
    mSets[set]->mPivotState = mStates[set];
    return mSets[set];
}

const OzmNodePivot& OzmNodePivotData::Read(int set) const
{
    return mSets[set] ? *mSets[set] : SharedPivot();
}

OzmNodePivot& OzmNodePivotData::Write(int set)
{
    // Cleared first: otherwise Fetch could return the shared record, and the caller's write would
    // show in every set without its own.
    mUntouched[set] = false;
    return *Fetch(set);
}

void OzmNodePivotData::SetState(int set, int state)
{
    mStates[set] = state;
    if (mSets[set]) mSets[set]->mPivotState = state;
}

void OzmNodePivotData::ResetSet(int set)
{
    if (!mSets[set]) return;
    mSets[set]->Reset();
    // Differs from mStates until the next Fetch or SetState copies the node's state in again.
    mSets[set]->mPivotState = 1;
    Touch();
}

void OzmNodePivotData::ResetToCreation()
{
    for (int set = 0; set < 2; ++set)
    {
        mStates[set] = 1;
        mUntouched[set] = true;
        if (mSets[set])
        {
            mSets[set]->Reset();
            mSets[set]->mPivotState = 1;
        }
    }
    Touch();
}
