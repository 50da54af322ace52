#pragma once
// OzmObjectFilter: a test on objects that queries apply to narrow their
// answers; callers (Python scripts among them) derive their own.
// OzmNameFilter keeps the objects of one name.

#include <cstring>

#include "base/ozm_string.h"
#include "objects/object.h"

class OzmObjectFilter
{
public:
    virtual ~OzmObjectFilter() {}
    virtual bool Match(const OzmObject* object) const = 0;
    virtual bool NotMatch(const OzmObject* object) const { return !Match(object); }
};

class OzmNameFilter : public OzmObjectFilter
{
public:
    explicit OzmNameFilter(const char* name) : mName(name ? name : "") {}
    // True for an object of exactly this name.
    bool Match(const OzmObject* object) const override
    {
        return object && std::strcmp(object->GetName(), mName.Buffer()) == 0;
    }

private:
    OzmString mName;
};
