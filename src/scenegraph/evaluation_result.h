#pragma once
// OzmEvaluationResult: a value that follows one cached answer of an
// evaluator. While attached, every re-evaluation of that answer is copied
// into it, so it changes as the cached answer does; when the evaluator is
// reset or destroyed it is detached and keeps its last value. The value is
// the result's own storage, never the cache's: it stays readable whatever
// the evaluator does, and writing to it never touches the cache.

#include "base/amatrix.h"
#include "base/hook_new.h"
#include "base/vector4.h"

class OzmEvaluationState;
class OzmNodeEvaluationRecord;
class OzmPropertyEvaluationRecord;
class OzmPropertyValue;

class OzmEvaluationResult : public OzmHookAllocated
{
public:
    enum EKind
    {
        eGlobalTransform,
        eLocalTransform,
        eLocalTranslation,
        eLocalRotation,
        eLocalScaling,
        ePropertyValue
    };

    // A detached result; a property value result starts with an empty
    // value until it is attached.
    explicit OzmEvaluationResult(EKind kind);
    // Detaches, then releases the value it holds.
    ~OzmEvaluationResult();
    OzmEvaluationResult(const OzmEvaluationResult&) = delete;
    OzmEvaluationResult& operator=(const OzmEvaluationResult&) = delete;

    EKind GetKind() const { return mKind; }
    // The matrix of the two transform kinds.
    OzmAMatrix& GetMatrix() { return mMatrix; }
    // The vector of the translation, rotation and scaling kinds.
    OzmVector4& GetVector() { return mVector; }
    // The value of a property value result; null once forgotten.
    OzmPropertyValue* GetValue() const { return mValue; }

    bool IsAttached() const { return mHead != nullptr; }
    // Stops following; the value stays as it is.
    void Detach();
    // Detaches and lets go of the value without releasing it: its holder
    // released it.
    void ForgetValue();

    // Copies the record's answers into every result attached to it.
    static void Publish(OzmNodeEvaluationRecord& record);
    static void Publish(OzmPropertyEvaluationRecord& record);
    // Detaches every result of the list that head starts.
    static void DetachAll(OzmEvaluationResult*& head);

private:
    friend class OzmEvaluationState;
    // Joins the list that head starts.
    void Attach(OzmEvaluationResult*& head);
    void CopyFrom(const OzmNodeEvaluationRecord& record);
    void CopyFrom(const OzmPropertyEvaluationRecord& record);

    EKind mKind;
    OzmAMatrix mMatrix;
    OzmVector4 mVector;
    OzmPropertyValue* mValue = nullptr;
    // The list of the record it follows; null when detached.
    OzmEvaluationResult** mHead = nullptr;
    OzmEvaluationResult* mPrevious = nullptr;
    OzmEvaluationResult* mNext = nullptr;
};
