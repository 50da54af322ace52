#pragma once
// Keeps the first error a read meets: later steps may set other codes (or a
// milder status), but the read reports the failure that happened first.

#include "objects/status.h"

class OzmFirstError
{
public:
    explicit OzmFirstError(OzmStatus& status) : mStatus(status) {}
    void Note()
    {
        if (!mSeen && mStatus.Error())
        {
            mFirst = mStatus;
            mSeen = true;
        }
    }
    bool Seen() const { return mSeen; }
    // Puts the first error back into the status, when there was one.
    void Restore()
    {
        Note();
        if (mSeen) mStatus = mFirst;
    }

private:
    OzmStatus& mStatus;
    OzmStatus mFirst;
    bool mSeen = false;
};
