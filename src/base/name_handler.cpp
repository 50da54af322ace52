/*
 * Holds four texts and a flag that tells which of two is the current name. While the flag is set,
 * readers get the initial text and the current buffer may hold an old one, so whatever writes
 * either name must settle the flag too. The name space is stored as one string and cut into
 * segments only on request, into a heap array handed to the caller.
 */
#include "base/name_handler.h"

#include "base/hook_new.h"

OzmNameHandler::OzmNameHandler(const char* name) : mInitialName(name) {}

OzmNameHandler::OzmNameHandler(const OzmNameHandler& other)
    : mInitialName(other.mInitialName), mCurrentIsInitial(other.mCurrentIsInitial)
{
    if (!mCurrentIsInitial) mCurrentName = other.mCurrentName;
}

OzmNameHandler& OzmNameHandler::operator=(const OzmNameHandler& other)
{
    if (this == &other) return *this;
    mInitialName = other.mInitialName;
    // When other has no current name of its own, the old text stays in mCurrentName, unread
    // because the flag copied next hides it.
    if (!other.mCurrentIsInitial) mCurrentName = other.mCurrentName;
    mCurrentIsInitial = other.mCurrentIsInitial;
    mParentName = other.mParentName;
    mNameSpace = other.mNameSpace;
    return *this;
}

void OzmNameHandler::SetInitialName(const char* name)
{
    mInitialName = name;
    mCurrentIsInitial = true;
}

void OzmNameHandler::SetCurrentName(const char* name)
{
    mCurrentName = name;
    mCurrentIsInitial = false;
}

void OzmNameHandler::SetNameSpace(const char* nameSpace)
{
    mNameSpace = nameSpace;
}

void OzmNameHandler::SetParentName(const char* name)
{
    mParentName = name;
}

namespace {
void AppendNew(OzmArray<OzmString*>& array, const OzmString& text)
{
    OzmString* copy = OzmHookNew<OzmString>(text);
    try
    {
        array.Add(copy);
    }
    catch (...)
    {
        // Until Add succeeds the array does not hold the copy, so the cleanup in GetNameSpaceArray
        // would miss it.
        OzmHookDelete(copy);
        throw;
    }
}
}  // namespace

OzmArray<OzmString*>* OzmNameHandler::GetNameSpaceArray(char separator) const
{
    OzmArray<OzmString*>* result = OzmHookNew<OzmArray<OzmString*>>();
    try
    {
        const char* text = mNameSpace.Buffer();
        size_t end = mNameSpace.GetLen();
        // An empty name space gives an empty array, not null.
        if (end == 0) return result;
        // One backward pass, each segment copied once: cutting the rest off
        // a copy per separator would cost the square of the length. Text
        // holds no NUL, so a NUL separator splits nothing.
        if (separator != 0)
        {
            for (size_t p = end; p-- > 0;)
            {
                if (text[p] != separator) continue;
                // For "a:b:c", p = 3 adds "c" and p = 1 adds "b"; the "a" left before end follows
                // after the loop. Adjacent separators give an empty segment.
                AppendNew(*result, OzmString(text + p + 1, end - p - 1));
                end = p;
            }
        }
        AppendNew(*result, OzmString(text, end));
        return result;
    }
    catch (...)
    {
        for (int i = 0; i < result->GetCount(); ++i) OzmHookDelete(result->GetAt(i));
        OzmHookDelete(result);
        throw;
    }
}
