/*
 * Turns a missing start-up class into a reference to one shared default id.
 */
#include "objects/class_roles.h"

#include "objects/startup.h"

const OzmClassId& OzmClassOfRole(EOzmClassRole role)
{
    static const OzmClassId kNone;
    const OzmClassId* found = OzmStartupClassOfRole(role);
    return found ? *found : kNone;
}
