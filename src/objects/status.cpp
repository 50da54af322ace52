/*
 * Keeps a result code, its text and an optional history of texts, under a mutex when the status
 * has one. Setting a text, directly, formatted or as a warning, ends in SetText, which stores it
 * with the code and records it in the history. Each status owns its history strings, so
 * AppendHistory duplicates them and ClearHistory deletes them. Locks nest, as when SetCode calls
 * Clear and SetText, so the guard must allow its holding thread to acquire it again.
 */
#include "objects/status.h"

#include <cstdio>
#include <cstring>

#include "base/hook_new.h"
#include "base/ozm_mutex.h"

namespace {

// clang-format off
const char* const kCodeTexts[] = {
    nullptr,
    "Unknown error",
    "Insufficient memory",
    "Invalid parameter",
    "Index out of range",
    "Invalid password",
    "Unsupported file version",
    "Invalid file",
    "Malformed scene",
};
// clang-format on

}  // namespace

// Holds a status's guard, when it has one, for one operation.
class OzmStatus::Lock
{
public:
    explicit Lock(OzmMutex* guard) : mGuard(guard)
    {
        if (mGuard) mGuard->Acquire();
    }
    ~Lock()
    {
        if (mGuard) mGuard->Release();
    }

private:
    // A copied lock would release the same guard twice.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    OzmMutex* mGuard;
};

OzmStatus::OzmStatus(const OzmStatus& other) : mCode(eSuccess), mKeepHistory(false)
{
    // The fields are copied in the body, not in the initialiser list, so that they are read under
    // other's guard.
    Lock lock(other.mGuard);
    mCode = other.mCode;
    mErrorString = other.mErrorString;
    mKeepHistory = other.mKeepHistory;
    // No destructor runs when a constructor throws: free the entries copied so far.
    try
    {
        AppendHistory(other.mHistory);
    }
    catch (...)
    {
        ClearHistory();
        throw;
    }
}

OzmStatus& OzmStatus::operator=(const OzmStatus& other)
{
    // Without this test, ClearHistory below would delete the very entries about to be copied.
    if (this == &other) return *this;
    // A guarded status is copied under its guard first, so that no thread
    // holds two guards at once.
    if (other.mGuard) return *this = OzmStatus(other);
    Lock lock(mGuard);
    mCode = other.mCode;
    mErrorString = other.mErrorString;
    mKeepHistory = other.mKeepHistory;
    ClearHistory();
    AppendHistory(other.mHistory);
    return *this;
}

void OzmStatus::Clear()
{
    Lock lock(mGuard);
    mCode = eSuccess;
    mErrorString.Clear();
    ClearHistory();
}

void OzmStatus::SetCode(EStatusCode code)
{
    Lock lock(mGuard);
    if (!mKeepHistory) Clear();
    // Entry 0 of the table is null and 8 is its last index, so these bounds must move with the
    // table. Code 3, for example, stores "Invalid parameter".
    if (code >= 1 && code <= 8) SetText(code, kCodeTexts[code]);
}

void OzmStatus::SetCode(EStatusCode code, const char* text)
{
    if (!text || !*text)
    {
        SetCode(code);
        return;
    }
    SetText(code, text);
}

void OzmStatus::AddWarning(const char* text)
{
    if (!text || !*text || Error()) return;
    const char* held = mErrorString.Buffer();
    if (!*held)
    {
        SetCode(eSuccess, text);
        return;
    }
    const size_t length = std::strlen(text);
    // Looks for text as a whole item of the "; " separated list, not as part of a longer one. With
    // "lower; slow" held, "low" is found at 0, where "er" follows, and at 8, where "s" precedes,
    // so neither counts and it is appended.
    for (const char* found = std::strstr(held, text); found; found = std::strstr(found + 1, text))
    {
        const bool starts = found == held || (found - held >= 2 && found[-2] == ';' && found[-1] == ' ');
        const char* end = found + length;
        if (starts && (!*end || (end[0] == ';' && end[1] == ' '))) return;
    }
    // Joined in a string of its own, because held points into mErrorString, which SetText
    // overwrites.
    OzmString joined(held);
    joined += "; ";
    joined += text;
    SetCode(eSuccess, joined.Buffer());
}

void OzmStatus::SetCodeV(EStatusCode code, const char* format, va_list arguments)
{
    if (!format || !*format)
    {
        SetCode(code);
        return;
    }
    char buffer[kMaxErrorLength + 1];
    // Longer messages are cut to kMaxErrorLength characters, with the last byte left for the
    // terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    SetText(code, buffer);
}

void OzmStatus::SetText(EStatusCode code, const char* text)
{
    Lock lock(mGuard);
    mCode = code;
    mErrorString.Copy(text, kMaxErrorLength);
    if (!mKeepHistory) return;
    int count = mHistory.GetCount();
    // Compares the text as stored in mErrorString. A repeat adds no entry, but the code has
    // already been updated.
    for (int i = 0; i < count; ++i)
        if (*mHistory.GetAt(i) == mErrorString) return;
    OzmString* entry = OzmHookNew<OzmString>(mErrorString);
    try
    {
        mHistory.Add(entry);
    }
    catch (...)
    {
        // The array has not taken the entry, so ClearHistory would never reach it.
        OzmHookDelete(entry);
        throw;
    }
}

bool OzmStatus::KeepHistory(bool keep)
{
    Lock lock(mGuard);
    bool previous = mKeepHistory;
    mKeepHistory = keep;
    if (!keep) ClearHistory();
    return previous;
}

void OzmStatus::Merge(const OzmStatus& other)
{
    if (other.mGuard)
    {
        // The temporary copy must carry no guard, or this call would repeat without end.
        Merge(OzmStatus(other));
        return;
    }
    Lock lock(mGuard);
    // The first failure wins: a status that already has one keeps its code and text and gains only
    // other's history.
    if (mCode == eSuccess)
    {
        mCode = other.mCode;
        mErrorString = other.mErrorString;
    }
    if (other.mHistory.GetCount() > 0)
    {
        mKeepHistory = true;
        // Unlike SetText, appending does not look for repeats, so a text in both histories is then
        // held twice.
        AppendHistory(other.mHistory);
    }
}

void OzmStatus::ClearHistory()
{
    int count = mHistory.GetCount();
    // The array holds bare pointers, so each string is deleted before the array is emptied.
    for (int i = 0; i < count; ++i) OzmHookDelete(mHistory.GetAt(i));
    mHistory.Clear();
}

void OzmStatus::AppendHistory(const OzmArray<OzmString*>& entries)
{
    // entries may be this status's own history: read the count once.
    int count = entries.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmString* entry = OzmHookNew<OzmString>(*entries.GetAt(i));
        try
        {
            mHistory.Add(entry);
        }
        catch (...)
        {
            OzmHookDelete(entry);
            throw;
        }
    }
}
