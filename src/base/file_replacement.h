#pragma once
// OzmFileReplacement: the one way the SDK writes a file a caller named. The
// bytes go to a new file of our own beside the target (created exclusively,
// under an unpredictable name), and that file is renamed over the target
// only when every write and the final flush succeeded. A failed or
// abandoned write removes our file and leaves whatever stood at the target
// (a file, a link, nothing) as it was; the target itself is never opened,
// so a link there is replaced, never written through.
//
// The first failure is kept with the system's reason and, for a failed
// write, the size the file had reached, for the caller's status text.

#include <cstdio>

#include "base/ozm_string.h"
#include "base/ozm_types.h"

class OzmFileReplacement
{
public:
    OzmFileReplacement() = default;
    // Abandons a file still open.
    ~OzmFileReplacement();
    OzmFileReplacement(const OzmFileReplacement&) = delete;
    OzmFileReplacement& operator=(const OzmFileReplacement&) = delete;

    // Opens a new file for target (a UTF-8 path whose folder exists) with
    // modeText, a "w" mode. A folder, a device, a pipe or a socket at
    // target fails at once. With replace false, Commit never replaces an
    // entry that stands at target by then. Null, with the failure kept, when
    // it cannot; a file still open is abandoned first.
    FILE* Begin(const char* target, const char* modeText, bool replace = true);
    // For a writer that opens the file by its name: makes it as Begin does
    // and closes it again; GetStagedPath names it. Once the writer closed
    // it, Commit(nullptr) or Abandon(nullptr) ends it.
    bool BeginNamed(const char* target, bool replace = true);
    const OzmString& GetStagedPath() const { return mStaged; }
    // A write to file (the one Begin gave, or null) failed with errno value
    // error (0 when unknown).
    void NoteWriteFailure(FILE* file, int error);
    // Flushes and closes file (the one Begin gave; null when the writer
    // closed it) and puts it in the target's place. False, with the file
    // removed and the failure kept, when this or any write before failed.
    bool Commit(FILE* file);
    // Closes file (unless null) and removes it: the target keeps what it
    // holds.
    void Abandon(FILE* file);

    bool IsActive() const { return !mStaged.IsEmpty(); }
    bool Failed() const { return mError != 0; }
    // The errno value of the first failure; 0 when none.
    int GetError() const { return mError; }
    // The target as given to Begin.
    const OzmString& GetTarget() const { return mTarget; }
    // "byte N: " when the file had reached N bytes, then the system's text
    // for the failure; empty when nothing failed.
    OzmString GetReason() const;
    // "<target>: " and the reason.
    OzmString Describe() const;

private:
    void Fail(int error, FILE* file);
    void Remove();

    OzmString mTarget;
    OzmString mNativeTarget;
    OzmString mStaged;  // our file while it is open
    int mError = 0;
    OzmInt64 mReached = -1;  // the file's size at a failed write
    bool mReplace = true;
};
