#pragma once
// OzmReadReport: tells a reader's caller what it met in the input, in the
// status the caller gave and the manager's user notification.
//
// A failure the report words itself reads "name:line: what" for text,
// "name: byte N: what" for binary data, "name: what" where no place
// applies. The first one is kept, as it is the one the others follow from.
//
// Warnings (OzmStatus::AddWarning) and notices (the user notification's
// file entry) keep the reader's own text first, as callers compare its
// start, and the file and the place follow its first line: "what:
// name:12", "what: name: byte 80", "what: name". A file that repeats one
// fault on every line would bury the rest, so each distinct warning is
// told at most a few times; Finish adds, for each one held back, how many
// more there were. Each distinct notice is told once, with the place it
// was first met; its repeats are details without a text, as the
// notification keeps a text it holds already.
//
// Texts from the input (names, tokens) may be part of what: it is never
// used as a format.
//
// A failed open or read is told the other way round: the reader's own
// text first, then the file and where reading stopped (NameFile).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "objects/status.h"

class OzmUserNotification;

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

    // status (and notices) must outlive the report; name is copied.
    // notices is where notices go, the manager's user notification; null
    // drops them.
    OzmReadReport(OzmStatus& status, const char* name, int repeats = kDefaultRepeats);
    OzmReadReport(OzmStatus& status, const char* name, OzmUserNotification* notices, int repeats = kDefaultRepeats);
    // Finishes when that was not done.
    ~OzmReadReport();
    OzmReadReport(const OzmReadReport&) = delete;
    OzmReadReport& operator=(const OzmReadReport&) = delete;

    void ErrorAtLine(OzmInt64 line, const char* what, OzmStatus::EStatusCode code = OzmStatus::eInvalidFile);
    void ErrorAtOffset(OzmUInt64 offset, const char* what, OzmStatus::EStatusCode code = OzmStatus::eInvalidFile);
    void Error(const char* what, OzmStatus::EStatusCode code = OzmStatus::eInvalidFile);

    // why, when given, follows the place: "what: name:12: why". Only what
    // tells repeats apart.
    void WarningAtLine(OzmInt64 line, const char* what, const char* why = nullptr);
    void WarningAtOffset(OzmUInt64 offset, const char* what, const char* why = nullptr);
    void Warning(const char* what, const char* why = nullptr);

    void NoticeAtLine(OzmInt64 line, const char* what);
    void NoticeAtOffset(OzmUInt64 offset, const char* what);
    void Notice(const char* what);

    // Told "here", a warning or notice lies where find(context) says the
    // reader is: a line or a byte offset (place). The finder is asked only
    // when the place is told, so a dear one (counting lines) costs nothing
    // for texts held back.
    typedef OzmUInt64 (*FindPlace)(const void* context);
    void FindPlaceWith(OzmReadStop::EPlace place, FindPlace find, const void* context);
    void WarningHere(const char* what, const char* why = nullptr);
    void NoticeHere(const char* what);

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
    // Notices given, told or repeated.
    int Notices() const { return mNotices; }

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
        eOffset,
        eHere  // asked of the finder
    };

    void Fail(Place place, OzmUInt64 at, const char* what, OzmStatus::EStatusCode code);
    // The kind of what, counted; null past the table.
    Kind* Count(const char* what);
    // The place a finder gives for eHere.
    void FindHere(Place& place, OzmUInt64& at) const;
    void Warn(Place place, OzmUInt64 at, const char* what, const char* why);
    void Tell(Place place, OzmUInt64 at, const char* what);
    // "name[:place]: what" into text.
    void Compose(char* text, size_t room, Place place, OzmUInt64 at, const char* what) const;
    // what's first line, then extra, the file and place, and ": why"; the
    // rest of what after.
    OzmString ComposeAfter(const char* what, const char* extra, Place place, OzmUInt64 at, const char* why) const;

    OzmStatus& mStatus;
    OzmUserNotification* mNotification = nullptr;
    OzmString mName;
    int mRepeats;
    Kind mKinds[kKinds];
    int mKindCount = 0;
    int mOthers = 0;  // warnings past the table's kinds, held back
    int mWarnings = 0;
    int mHeldBack = 0;
    int mNotices = 0;
    // Looked up by view: a repeat costs no copy.
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_set<std::string, TextHash, std::equal_to<>> mToldNotices;
    OzmReadStop::EPlace mHerePlace = OzmReadStop::eNowhere;
    FindPlace mFind = nullptr;
    const void* mFindContext = nullptr;
    bool mFailed = false;
    bool mPending = false;  // held-back warnings Finish has not told yet
};
