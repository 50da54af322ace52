#include "base/log_file.h"

#include <cstdio>
#include <cstring>

#include "base/hook_new.h"
#include "base/message.h"
#include "base/xliff_catalog.h"
#include "platform/clock.h"

namespace {
OzmString ToCrLf(const OzmString& line)
{
    const char* in = line.Buffer();
    size_t length = 0;
    for (size_t i = 0; in[i]; ++i)
    {
        if (in[i] == '\\' && in[i + 1] == 'n')
            length += 3, ++i;
        else
            length += in[i] == '\n' ? 2 : 1;
    }
    OzmString result(' ', length);
    char* out = result.Buffer();
    for (size_t i = 0; in[i]; ++i)
    {
        if (in[i] == '\\' && in[i + 1] == 'n')
        {
            *out++ = '\r';
            *out++ = '\r';
            *out++ = '\n';
            ++i;
        }
        else if (in[i] == '\n')
        {
            *out++ = '\r';
            *out++ = '\n';
        }
        else
        {
            *out++ = in[i];
        }
    }
    return result;
}
}  // namespace

OzmLogListener::OzmLogListener() : mCatalog(OzmHookNew<OzmXliffCatalog>())
{
    mCatalog->SetPrefix("OZMLOG");
}

OzmLogListener::~OzmLogListener()
{
    OzmHookDelete(mCatalog);
}

OzmLogFile::~OzmLogFile()
{
    Close();
}

bool OzmLogFile::Open(const char* path, bool overwrite)
{
    Close();
    mPath = path ? path : "";
    if (!path || !path[0]) return false;
    mFile = std::fopen(path, overwrite ? "w" : "a+");
    return mFile != nullptr;
}

void OzmLogFile::Close()
{
    if (!mFile) return;
    std::fclose(mFile);
    mFile = nullptr;
}

void OzmLogFile::Receive(const OzmMessage* message)
{
    if (!mFile || !message || !message->IsOfClass("OzmLogMsg")) return;
    // A plain message that merely carries a log class has no log operations.
    const OzmLogMsg* logMsg = dynamic_cast<const OzmLogMsg*>(message);
    if (!logMsg) return;

    char text[1024];
    logMsg->Format(text, sizeof(text), nullptr);  // a cut text is written as far as it goes
    char stamp[20];
    OzmLogTimestamp(stamp, sizeof(stamp));

    OzmString line(stamp);
    line += ": ";
    line += logMsg->GetKindLabel();
    line += ": ";
    line += text;
    line += "\n";
    // An escaped "\n" in the text becomes a line break, then every line
    // break, that one included, is written as CR LF: "\n" ends as CR CR LF.
    const OzmString crlf = ToCrLf(line);

    // The line is data, never a format.
    std::fputs(crlf.Buffer(), mFile);
    std::fflush(mFile);
}

void OzmLogTimestamp(char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    OzmPlatformCalendarTime now;
    buffer[0] = '\0';
    if (!OzmPlatformGetLocalTime(now)) return;
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                               now.hour, now.minute, now.second);
    // Like strftime: all of it or nothing.
    if (length > 0 && size_t(length) < size) std::memcpy(buffer, text, size_t(length) + 1);
}
