#pragma once
// OzmReadReport: tells a reader's caller where the input went wrong, in
// the status the caller gave: "name:line: what" for text, "name: byte N:
// what" for binary data, "name: what" where no place applies.
//
// A failure sets the status's code and text; the first one is kept, as it
// is the one the others follow from. A warning goes through
// OzmStatus::AddWarning. A file that repeats one fault on every line would
// bury the rest, so each distinct warning is told at most a few times;
// Finish adds, for each one held back, how many more there were.
//
// Texts from the input (names, tokens) may be part of what: it is never
// used as a format.

#include <cstddef>

#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "objects/status.h"

class OzmReadReport
{
public:
    static constexpr int kDefaultRepeats = 3;
    // Distinct warnings counted one by one; more share one count.
    static constexpr int kKinds = 16;

    // status must outlive the report; name is copied.
    OzmReadReport(OzmStatus& status, const char* name, int repeats = kDefaultRepeats);
    // Finishes when that was not done.
    ~OzmReadReport();
    OzmReadReport(const OzmReadReport&) = delete;
    OzmReadReport& operator=(const OzmReadReport&) = delete;

    void ErrorAtLine(OzmInt64 line, const char* what, OzmStatus::EStatusCode code = OzmStatus::eInvalidFile);
    void ErrorAtOffset(OzmUInt64 offset, const char* what, OzmStatus::EStatusCode code = OzmStatus::eInvalidFile);
    void Error(const char* what, OzmStatus::EStatusCode code = OzmStatus::eInvalidFile);

    void WarningAtLine(OzmInt64 line, const char* what);
    void WarningAtOffset(OzmUInt64 offset, const char* what);
    void Warning(const char* what);

    // Adds the counts of the warnings held back; later warnings start
    // counting again.
    void Finish();

    bool Failed() const { return mFailed; }
    // Warnings given, told or not, and those held back.
    int Warnings() const { return mWarnings; }
    int HeldBack() const { return mHeldBack; }

private:
    struct Kind
    {
        OzmString mWhat;
        int mCount = 0;
    };
    enum Place
    {
        eNowhere,
        eLine,
        eOffset
    };

    void Fail(Place place, OzmUInt64 at, const char* what, OzmStatus::EStatusCode code);
    void Warn(Place place, OzmUInt64 at, const char* what);
    // "name[:place]: what" into text.
    void Compose(char* text, size_t room, Place place, OzmUInt64 at, const char* what) const;

    OzmStatus& mStatus;
    OzmString mName;
    int mRepeats;
    Kind mKinds[kKinds];
    int mKindCount = 0;
    int mOthers = 0;  // warnings past the table's kinds, held back
    int mWarnings = 0;
    int mHeldBack = 0;
    bool mFailed = false;
    bool mPending = false;  // held-back warnings Finish has not told yet
};
