// The reader's attribute class memo and the writer's attribute names.

#include "fileio/native/records/attribute_names.h"

#include <cstring>

#include "fileio/native/records/attribute_fields.h"
#include "objects/status.h"
#include "scenegraph/node_attribute.h"

const OzmClassId& OzmAttributeClassMemo::ClassOf(OzmManager& manager, const char* type)
{
    if (mType.IsEmpty() || std::strcmp(mType.Buffer(), type) != 0)
    {
        mClass = OzmNodeAttributeClassForSubType(manager, type);
        mType = type;
    }
    return mClass;
}

std::string OzmAttributeNames::Key(const OzmNodeAttribute& attribute, OzmStatus& status)
{
    const OzmString prefixed = attribute.GetNameWithNameSpacePrefix();
    std::string key(prefixed.Buffer());
    auto found = mNames.find(key);
    if (found == mNames.end())
    {
        mNames.emplace(key, &attribute);
        return key;
    }
    if (found->second == &attribute) return key;
    // Another attribute of the same name would be taken for this one on
    // reading: this one gets a name of its own.
    for (int n = 1;; ++n)
    {
        std::string other = key + " " + std::to_string(n);
        auto taken = mNames.find(other);
        if (taken != mNames.end() && taken->second != &attribute) continue;
        if (taken == mNames.end())
        {
            mNames.emplace(other, &attribute);
            OzmString warning("Attributes sharing the name \"");
            warning += prefixed;
            warning += "\" are written under names of their own";
            status.AddWarning(warning.Buffer());
        }
        return other;
    }
}
