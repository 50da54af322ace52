/*
 * Tests names with strcmp, reached only for a non-null object.
 */
#include "objects/object_filter.h"

#include <cstring>

#include "objects/object.h"

bool OzmNameFilter::Match(const OzmObject* object) const
{
    return object && std::strcmp(mTargetName.Buffer(), object->GetName()) == 0;
}
