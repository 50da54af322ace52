#include "base/name_handler.h"

#include "base/hook_new.h"

OzmNameHandler::OzmNameHandler(const char* name) { SetInitialName(name); }

OzmNameHandler::OzmNameHandler(const OzmNameHandler& other)
    : mInitialName(other.mInitialName), mCurrentName(other.mCurrentName)
{
}

OzmNameHandler& OzmNameHandler::operator=(const OzmNameHandler& other)
{
    mInitialName = other.mInitialName;
    mCurrentName = other.mCurrentName;
    mParentName = other.mParentName;
    mNameSpace = other.mNameSpace;
    return *this;
}

void OzmNameHandler::SetInitialName(const char* name)
{
    mInitialName = name;
    mCurrentName = name;
}

void OzmNameHandler::SetCurrentName(const char* name) { mCurrentName = name; }

void OzmNameHandler::SetNameSpace(const char* nameSpace) { mNameSpace = nameSpace; }

void OzmNameHandler::SetParentName(const char* name) { mParentName = name; }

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
        OzmString rest(mNameSpace);
        if (rest.IsEmpty()) return result;
        // Text holds no NUL: a NUL separator splits nothing (searching for it
        // would find the terminator again and again).
        if (separator != 0)
        {
            for (int p = rest.ReverseFind(separator); p >= 0; p = rest.ReverseFind(separator))
            {
                AppendNew(*result, rest.Mid(size_t(p) + 1));
                rest = rest.Left(size_t(p));
            }
        }
        AppendNew(*result, rest);
        return result;
    }
    catch (...)
    {
        for (int i = 0; i < result->GetCount(); ++i) OzmHookDelete(result->GetAt(i));
        OzmHookDelete(result);
        throw;
    }
}
