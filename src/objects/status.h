#pragma once
// OzmStatus: why an operation failed. A code, the text of the last failure
// and, when history keeping is on, every distinct failure text in the order
// first set.

#include <cstdarg>
#include <cstddef>

#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmMutex;

class OzmStatus
{
public:
    // Code 8 ("Malformed scene") is used too and has no enumerator.
    enum EStatusCode : int
    {
        eSuccess,
        eFailure,
        eInsufficientMemory,
        eInvalidParameter,
        eIndexOutOfRange,
        ePasswordError,
        eInvalidFileVersion,
        eInvalidFile
    };

    // Longer error texts are cut to this many bytes.
    static constexpr size_t kMaxErrorLength = 4096;

    OzmStatus() : mCode(eSuccess), mKeepHistory(false) {}
    // That code with an empty text.
    OzmStatus(EStatusCode code) : mCode(code), mKeepHistory(false) {}
    // A copy has no guard of its own.
    OzmStatus(const OzmStatus& other);
    OzmStatus& operator=(const OzmStatus& other);
    ~OzmStatus() { Clear(); }

    bool Error() const { return mCode != eSuccess; }
    EStatusCode GetCode() const { return mCode; }
    const char* GetErrorString() const { return mErrorString.Buffer(); }

    // Code 0, empty text, no history entries; the keep-history flag stays.
    void Clear();

    // Clears first unless history keeping is on; codes 1 to 8 then take
    // their fixed text. Other codes change nothing more.
    void SetCode(EStatusCode code);

    // Sets the code and takes text as it is (cut to kMaxErrorLength bytes),
    // never as a format: the form for text from outside the SDK. A null or
    // empty text acts as SetCode(code).
    void SetCode(EStatusCode code, const char* text);

    // A warning: the operation succeeded, and text tells the caller what it
    // may want to know (code eSuccess, text in the error string). A failure
    // already set wins and is kept; earlier warnings are kept too, the new
    // text joined to them with "; " unless it is one of them already.
    void AddWarning(const char* text);

    // printf-style form, for the SDK's own literal formats with at least one
    // argument; the compiler checks the arguments against the format. Two
    // arguments always choose the plain-text form above.
    template <class = void>
    void SetCode(EStatusCode code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Sets the flag and returns the previous one; switching it off drops
    // the history.
    bool KeepHistory(bool keep);
    bool SetHistoryKeeping(bool keep) { return KeepHistory(keep); }
    const OzmArray<OzmString*>& GetHistory() const { return mHistory; }

    // Takes other's code and text when this status has code 0; appends
    // copies of other's history entries (switching keeping on when there
    // are any).
    void Merge(const OzmStatus& other);

    // A status that two threads reach (an importer's, while its worker
    // reads into it) is locked with guard around every change and copy.
    // The guard must outlive the status; null leaves it unlocked. The
    // texts GetErrorString and GetHistory hand out are not covered: copy
    // the status to read them while another thread may write it.
    void SetGuard(OzmMutex* guard) { mGuard = guard; }

private:
    class Lock;

    void SetCodeV(EStatusCode code, const char* format, va_list arguments) __attribute__((format(printf, 3, 0)));
    void SetText(EStatusCode code, const char* text);
    void ClearHistory();
    void AppendHistory(const OzmArray<OzmString*>& entries);

    EStatusCode mCode;
    OzmString mErrorString;
    bool mKeepHistory;
    OzmArray<OzmString*> mHistory;
    OzmMutex* mGuard = nullptr;
};

template <class>
void OzmStatus::SetCode(EStatusCode code, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    SetCodeV(code, format, arguments);
    va_end(arguments);
}
