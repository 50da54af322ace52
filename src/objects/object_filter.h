#pragma once
// OzmObjectFilter: a test that says whether an object matches. OzmNameFilter
// matches the objects whose current name equals its target name.

#include "base/ozm_string.h"

class OzmObject;

class OzmObjectFilter
{
public:
    virtual ~OzmObjectFilter() {}
    virtual bool Match(const OzmObject* object) const = 0;
    // The negation of the virtual Match.
    virtual bool NotMatch(const OzmObject* object) const { return !Match(object); }
};

class OzmNameFilter : public OzmObjectFilter
{
public:
    // Null gives the empty name.
    explicit OzmNameFilter(const char* targetName) : mTargetName(targetName ? targetName : "") {}

    // False for null; otherwise the names compare byte for byte.
    bool Match(const OzmObject* object) const override;

private:
    OzmString mTargetName;
};
