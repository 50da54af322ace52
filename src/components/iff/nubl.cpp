#include "components/iff/nubl.h"

#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
thread_local int tError = 0;
thread_local int tSavedErrno = 0;
std::atomic<bool> gCommandPipes{false};
std::atomic<bool> gSpecialStreams{false};
thread_local const NublSearchList* tSearchList = nullptr;
constexpr size_t kMaxEntry = 260;
}  // namespace

int NublGetError()
{
    return tError;
}

void NublClearError()
{
    tError = 0;
}

void NublSetError(int code)
{
    tError = code;
    if (code == eNublIo && errno != 0) tSavedErrno = errno;
}

int NublGetSavedErrno()
{
    return tSavedErrno;
}

void NublEnableCommandPipes(bool on)
{
    gCommandPipes.store(on);
}

bool NublCommandPipesEnabled()
{
    return gCommandPipes.load();
}

void NublEnableSpecialStreams(bool on)
{
    gSpecialStreams.store(on);
}

bool NublSpecialStreamsEnabled()
{
    return gSpecialStreams.load();
}

void NublSplitPathList(NublSearchList& list, const char* text)
{
    if (!text) return;
    const size_t length = strnlen(text, 4095);
    size_t begin = 0;
    while (begin <= length)
    {
        size_t end = begin;
        while (end < length && text[end] != '\t' && text[end] != ';') ++end;
        if (end > begin)
        {
            size_t cut = end;
            while (cut > begin && text[cut - 1] == '/') --cut;
            if (end - begin > kMaxEntry || cut - begin >= kMaxEntry)
                NublSetError(eNublLongSearchEntry);
            else
            {
                NublText entry(text + begin, cut - begin);
                entry += '/';
                list.push_back(entry);
            }
        }
        begin = end + 1;
    }
}

void NublSetSearchList(const NublSearchList* list)
{
    tSearchList = list;
}

const NublSearchList* NublGetSearchList()
{
    return tSearchList;
}

namespace {
// Accessible with the wanted access and not a folder; the folder test
// looks at the path without a trailing separator.
bool Usable(const NublText& path, int access)
{
    if (::access(path.c_str(), access) != 0) return false;
    NublText bare = path;
    while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\') && bare[bare.size() - 2] != ':')
        bare.pop_back();
    struct stat info;
    if (stat(bare.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode))
    {
        errno = EISDIR;
        return false;
    }
    return true;
}
}  // namespace

bool NublFindInSearchList(const char* name, const char* mode, NublText& prefix)
{
    prefix.clear();
    if (!name || !*name)
    {
        NublSetError(eNublEmptyName);
        return false;
    }
    if (!mode || mode[0] != 'r')
    {
        NublSetError(eNublBadArgument);
        return false;
    }
    const int access = mode[1] == '+' ? (R_OK | W_OK) : R_OK;
    const int savedErrno = errno;
    errno = 0;
    const bool rooted = name[0] == '0' || name[0] == '/' || name[0] == '\\' || (name[1] == ':');
    bool found = false;
    if (tSearchList && !rooted)
    {
        for (const NublText& entry : *tSearchList)
        {
            if (Usable(entry + name, access))
            {
                prefix = entry;
                found = true;
                break;
            }
        }
    }
    else
        found = Usable(NublText(name), access);
    if (!found)
    {
        if (errno != 0)
            NublSetError(eNublIo);
        else
            NublClearError();
    }
    errno = savedErrno;
    return found;
}
