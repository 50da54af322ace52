#pragma once
// OzmProgress: the progress of one import or export. The reader or writer
// advances it, the application polls it (also from another thread while a
// non-blocking import or export runs), and an optional callback hears of
// every step larger than the threshold and may cancel.
//
// Every field is read and written under the record's spin lock; the
// callback runs outside it, on the thread that advances the progress.

#include <atomic>

#include "base/hook_new.h"
#include "base/ozm_string.h"

// Told the percentage done and the status text; false cancels.
typedef bool (*OzmProgressCallback)(void* args, float percentage, const char* status);

class OzmProgress : public OzmHookAllocated
{
public:
    OzmProgress() = default;
    // Copies the values (not the lock: each record has its own).
    OzmProgress(const OzmProgress& other);
    OzmProgress& operator=(const OzmProgress& other);
    ~OzmProgress() = default;

    // A negative total is taken as 0.
    void SetTotal(float total);
    // A percentage, clamped to 0..100 and kept as a fraction of the total.
    void SetThreshold(float percent);
    // Nothing once canceled. Moves the value by delta within 0..total and
    // keeps text (null: empty); then tells the callback when the value has
    // moved on by more than the threshold since it last heard.
    void Update(float delta, const char* status = nullptr);
    // value / total as a percentage within 0..100; 100 for a total of 0.
    // Copies the status text into status when given.
    float GetProgress(OzmString* status = nullptr) const;
    // Sets the value to the total, whether canceled or not, and answers the
    // callback's word for 100 percent (true without a callback).
    bool Complete(const char* status = nullptr);
    // Back to the start, not canceled; total and threshold stay.
    void Reset();
    void Cancel() { mCanceled.store(true); }
    bool IsCanceled() const { return mCanceled.load(); }

    // callback is called with args; null removes it.
    void SetProgressCallback(OzmProgressCallback callback, void* args);

private:
    class Guard;

    mutable std::atomic<int> mLock{0};
    float mValue = 0.0f;
    float mLastReported = 0.0f;
    float mTotal = 100.0f;
    float mThreshold = 0.01f;
    OzmString mStatus;
    OzmProgressCallback mCallback = nullptr;
    void* mCallbackArgs = nullptr;
    std::atomic<bool> mCanceled{false};
};
