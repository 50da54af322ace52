/*
 * Defines the class id and an allocator that passes a new constraint through FinishAllocate.
 */
#include "animation/character/constraint_custom.h"

OzmClassId OzmConstraintCustom::ClassId;

OzmObject* OzmConstraintCustom::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmConstraintCustom(manager, name), source);
}
