/*
 * Keeps a running value between 0 and a total, and turns it into percentages for a polling caller
 * and a callback. Update and Complete change the fields under the record's spin lock, copy out
 * what the callback needs, release the lock and only then call it. A false answer in Update sets
 * the cancel flag, which turns later Update calls into no-ops until Reset clears it.
 */
#include "fileio/progress.h"

#include "base/spin_lock_stack.h"

// Spins until the exchange returns 0, meaning this thread took the lock, and sleeps between tries.
// The lock is not recursive: a method that holds it must not call another one that takes it.
class OzmProgress::Guard
{
public:
    explicit Guard(std::atomic<int>& lock) : mLock(lock)
    {
        while (mLock.exchange(1, std::memory_order_acquire) != 0) OzmSleep(0);
    }
    ~Guard() { mLock.store(0, std::memory_order_release); }

private:
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    std::atomic<int>& mLock;
};

namespace {
float Percent(float value, float total)
{
    if (total == 0.0f) return 100.0f;
    float percent = value / total * 100.0f;
    // A quotient that is no number (an infinite or NaN total) reads as done.
    if (percent != percent) return 100.0f;
    if (percent > 100.0f) percent = 100.0f;
    if (percent < 0.0f) percent = 0.0f;
    return percent;
}
}  // namespace

OzmProgress::OzmProgress(const OzmProgress& other) : OzmHookAllocated()
{
    *this = other;
}

OzmProgress& OzmProgress::operator=(const OzmProgress& other)
{
    if (this == &other) return *this;
    float value, lastReported, total, threshold;
    OzmString status;
    OzmProgressCallback callback;
    void* args;
    {
        // The two locks are held one after the other, never together, so two threads assigning a
        // to b and b to a cannot deadlock.
        Guard guard(other.mLock);
        value = other.mValue;
        lastReported = other.mLastReported;
        total = other.mTotal;
        threshold = other.mThreshold;
        status = other.mStatus;
        callback = other.mCallback;
        args = other.mCallbackArgs;
    }
    Guard guard(mLock);
    mValue = value;
    mLastReported = lastReported;
    mTotal = total;
    mThreshold = threshold;
    mStatus = static_cast<OzmString&&>(status);
    mCallback = callback;
    mCallbackArgs = args;
    mCanceled.store(other.mCanceled.load());
    return *this;
}

void OzmProgress::SetTotal(float total)
{
    Guard guard(mLock);
    mTotal = total < 0.0f ? 0.0f : total;
}

void OzmProgress::SetThreshold(float percent)
{
    if (percent < 0.0f) percent = 0.0f;
    if (percent > 100.0f) percent = 100.0f;
    Guard guard(mLock);
    mThreshold = percent / 100.0f;
}

void OzmProgress::Update(float delta, const char* status)
{
    if (mCanceled.load()) return;
    OzmProgressCallback callback = nullptr;
    void* args = nullptr;
    float percent = 0.0f;
    OzmString report;
    {
        Guard guard(mLock);
        float value = mValue + delta;
        if (value > mTotal) value = mTotal;
        if (value < 0.0f) value = 0.0f;
        mValue = value;
        mStatus = status ? status : "";
        // With a total of 200 and a threshold of 0.01 the value must rise by more than 2 since the
        // last report. A falling value gives a negative difference and stays silent.
        if (mCallback && mValue - mLastReported > mThreshold * mTotal)
        {
            mLastReported = mValue;
            callback = mCallback;
            args = mCallbackArgs;
            percent = Percent(mValue, mTotal);
            // Copied because another thread may replace mStatus once the lock is released.
            report = mStatus;
        }
    }
    // A callback that calls GetProgress would spin forever if the lock were still held here.
    if (callback && !callback(args, percent, report.Buffer())) mCanceled.store(true);
}

float OzmProgress::GetProgress(OzmString* status) const
{
    Guard guard(mLock);
    if (status) *status = mStatus;
    return Percent(mValue, mTotal);
}

bool OzmProgress::Complete(const char* status)
{
    OzmProgressCallback callback;
    void* args;
    OzmString report;
    {
        Guard guard(mLock);
        // With both at the total, a later Update, clamped to that total, finds no rise to report.
        mValue = mLastReported = mTotal;
        mStatus = status ? status : "";
        callback = mCallback;
        args = mCallbackArgs;
        if (callback) report = mStatus;
    }
    return callback ? callback(args, 100.0f, report.Buffer()) : true;
}

void OzmProgress::Reset()
{
    Guard guard(mLock);
    mValue = mLastReported = 0.0f;
    mStatus.Clear();
    mCanceled.store(false);
}

void OzmProgress::SetProgressCallback(OzmProgressCallback callback, void* args)
{
    Guard guard(mLock);
    mCallback = callback;
    mCallbackArgs = args;
}
