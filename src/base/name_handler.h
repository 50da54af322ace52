#pragma once
// OzmNameHandler: the name record of an object. The initial name is the one
// the object was created or loaded with, the current name the one it carries
// now (renaming changes only this one); a parent name and a name space sit
// beside them.

#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmNameHandler
{
public:
    OzmNameHandler(const char* name = "");
    // A copy takes the initial and the current name only.
    OzmNameHandler(const OzmNameHandler& other);
    // Assignment takes all four texts.
    OzmNameHandler& operator=(const OzmNameHandler& other);

    // Sets both the initial and the current name; null gives empty names.
    void SetInitialName(const char* name);
    const char* GetInitialName() const { return mInitialName.Buffer(); }
    void SetCurrentName(const char* name);
    const char* GetCurrentName() const { return (mCurrentIsInitial ? mInitialName : mCurrentName).Buffer(); }
    void SetNameSpace(const char* nameSpace);
    const char* GetNameSpace() const { return mNameSpace.Buffer(); }
    void SetParentName(const char* name);
    const char* GetParentName() const { return mParentName.Buffer(); }

    bool IsRenamed() const { return !mCurrentIsInitial && mInitialName != mCurrentName; }

    // Splits the name space at separator, last segment first ("a:b:c" gives
    // c, b, a). The caller owns the array and its strings: release each
    // string and then the array with OzmHookDelete (base/hook_new.h).
    OzmArray<OzmString*>* GetNameSpaceArray(char separator) const;

private:
    OzmString mParentName;
    OzmString mInitialName;
    // Read only after a rename: until then the current name is the initial
    // one, so a new object copies its name once. A later initial name
    // keeps this buffer for the next rename.
    OzmString mCurrentName;
    OzmString mNameSpace;
    bool mCurrentIsInitial = true;
};
