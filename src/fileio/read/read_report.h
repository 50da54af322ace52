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
//
// A failed open or read is told the other way round: the reader's own
// text first, as callers compare its start, then the file and where
// reading stopped (NameFile).

#include <cstddef>

#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "objects/status.h"

// Where a read stopped and why, as a reader tells it after a failure: a
// line of a text file or a byte offset into a binary one, and in its own
// words what was wrong there (or the system's reason an open failed).
struct OzmReadStop
{
    enum EPlace
    {
        eNowhere,
        eLine,
        eOffset
    };
    EPlace mPlace = eNowhere;
    OzmUInt64 mAt = 0;
    OzmString mWhy;
    bool mPlaceless = false;

    // A line before the first (0 or less) is no place.
    void AtLine(OzmInt64 line, const char* why = nullptr);
    void AtOffset(OzmUInt64 offset, const char* why = nullptr);
    // Keeps the place.
    void Because(const char* why) { mWhy = why ? why : ""; }
    // The failure lies in no place of the file (what the read needed was
    // not there), and the reader's text says why.
    void Placeless() { mPlaceless = true; }
    void Clear() { *this = OzmReadStop(); }
    bool Known() const { return mPlace != eNowhere || !mWhy.IsEmpty() || mPlaceless; }
};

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

    // Follows the first line of status's text with the file and the stop:
    // "text: name:12: why", "text: name: byte 80: why", "text: name: why".
    // A text that holds name already is followed by the stop alone. Keeps
    // the code; a status without an error, or a text that says all of it
    // already, is left as it is.
    static void NameFile(OzmStatus& status, const char* name, const OzmReadStop& stop);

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
