#pragma once
// OzmBindingTableEntry: one row of a binding table or of a binding
// operator's inputs. Each side (source and destination) has a name and a
// kind text saying how the name is read (see entry_accessor.h). The user
// data is the caller's: never owned, never followed, and dropped when a
// table is copied.

#include "base/hook_new.h"
#include "base/ozm_string.h"

class OzmBindingTableEntry : public OzmHookAllocated
{
public:
    // Empty names, both sides of the unknown kind, no user data.
    OzmBindingTableEntry();
    OzmBindingTableEntry(const OzmBindingTableEntry& other) = default;
    OzmBindingTableEntry& operator=(const OzmBindingTableEntry& other) = default;

    // A null text stores "".
    void SetSource(const char* text) { mSource = text; }
    const char* GetSource() const { return mSource.Buffer(); }
    void SetDestination(const char* text) { mDestination = text; }
    const char* GetDestination() const { return mDestination.Buffer(); }

    // The kind of the source side when asSource, else of the destination.
    void SetEntryType(const char* kind, bool asSource);
    const char* GetEntryType(bool asSource) const
    {
        return asSource ? mSourceType.Buffer() : mDestinationType.Buffer();
    }

    void SetUserDataPtr(void* data) { mUserData = data; }
    void* GetUserDataPtr() const { return mUserData; }

private:
    OzmString mSource;
    OzmString mDestination;
    OzmString mSourceType;
    OzmString mDestinationType;
    void* mUserData = nullptr;
};
