/*
 * Keeps results in step with an evaluator's records through a doubly linked list whose head lives
 * in the record. Attach joins a result to that list, Publish walks it and has each result copy
 * what its kind asks for, and Detach unlinks it without changing the value.
 */
#include "scenegraph/evaluation_result.h"

#include "objects/property_value.h"
#include "scenegraph/evaluation_state.h"

OzmEvaluationResult::OzmEvaluationResult(EKind kind) : mKind(kind)
{
    if (kind == ePropertyValue) mValue = new OzmPropertyValue;
}

OzmEvaluationResult::~OzmEvaluationResult()
{
    Detach();
    if (mValue) mValue->Destroy();
}

void OzmEvaluationResult::Attach(OzmEvaluationResult*& head)
{
    Detach();
    // Remembers where the head is stored, so Detach can update it when this result is first. The
    // head must therefore stay in place while results are attached.
    mHead = &head;
    mPrevious = nullptr;
    mNext = head;
    if (head) head->mPrevious = this;
    head = this;
}

void OzmEvaluationResult::Detach()
{
    if (!mHead) return;
    if (mPrevious)
        mPrevious->mNext = mNext;
    else
        *mHead = mNext;
    if (mNext) mNext->mPrevious = mPrevious;
    mHead = nullptr;
    mPrevious = mNext = nullptr;
}

void OzmEvaluationResult::ForgetValue()
{
    Detach();
    // Cleared so that the destructor does not destroy a value already released.
    mValue = nullptr;
}

void OzmEvaluationResult::DetachAll(OzmEvaluationResult*& head)
{
    while (head) head->Detach();
}

void OzmEvaluationResult::CopyFrom(const OzmNodeEvaluationRecord& record)
{
    switch (mKind)
    {
    case eGlobalTransform:
        mMatrix = record.mGlobalTransform;
        break;
    case eLocalTransform:
        mMatrix = record.mLocalTransform;
        break;
    case eLocalTranslation:
        mVector = record.mLocalTranslation;
        break;
    case eLocalRotation:
        mVector = record.mLocalRotation;
        break;
    case eLocalScaling:
        mVector = record.mLocalScaling;
        break;
    case ePropertyValue:
        break;
    }
}

void OzmEvaluationResult::CopyFrom(const OzmPropertyEvaluationRecord& record)
{
    const OzmPropertyValue* source = record.mValue;
    // A forgotten value or a record without one leaves the result as it was.
    if (!mValue || !source) return;
    // The value was made with the record's type when it was attached.
    if (mValue->GetType() == source->GetType()) mValue->Set(source->GetData(), source->GetType());
}

void OzmEvaluationResult::Publish(OzmNodeEvaluationRecord& record)
{
    for (OzmEvaluationResult* r = record.mResults; r; r = r->mNext) r->CopyFrom(record);
}

void OzmEvaluationResult::Publish(OzmPropertyEvaluationRecord& record)
{
    for (OzmEvaluationResult* r = record.mResults; r; r = r->mNext) r->CopyFrom(record);
}
