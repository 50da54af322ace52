#pragma once
// Log listeners. OzmLogListener owns the "OZMLOG" message catalogue that its
// subclasses may translate with; OzmLogFile appends one time-stamped line per
// log message to a text file:
//   2024-01-31 13:05:09: ERROR: text<CR><LF>
// The text is written untranslated, with its placeholders filled.

#include <cstddef>
#include <cstdio>

#include "base/hook_new.h"
#include "base/message_emitter.h"
#include "base/ozm_string.h"

class OzmXliffCatalog;

class OzmLogListener : public OzmMessageListener
{
public:
    ~OzmLogListener() override;

protected:
    OzmLogListener();
    OzmXliffCatalog* GetCatalog() const { return mCatalog; }

private:
    OzmLogListener(const OzmLogListener&) = delete;
    OzmLogListener& operator=(const OzmLogListener&) = delete;

    OzmXliffCatalog* mCatalog;
};

class OzmLogFile : public OzmLogListener, public OzmHookAllocated
{
public:
    OzmLogFile() = default;
    ~OzmLogFile() override;

    // Closes any open file, keeps path and opens it, truncated when
    // overwrite is set, else for appending. When the file cannot be opened
    // every message is dropped; the answer says whether it opened.
    bool Open(const char* path, bool overwrite);
    void Close();
    const OzmString& GetPath() const { return mPath; }

    // Writes a line for every log message ("OzmLogMsg" class) while open.
    void Receive(const OzmMessage* message) override;

private:
    OzmString mPath;
    FILE* mFile = nullptr;
};

// The current local time as "%Y-%m-%d %H:%M:%S" (19 characters and the NUL);
// "" when size is too small.
void OzmLogTimestamp(char* buffer, size_t size);
