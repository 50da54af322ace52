/*
 * Constructs objects of this class and passes them to FinishAllocate with their source.
 */
#include "geometry/procedural_geometry.h"

OzmClassId OzmProceduralGeometry::ClassId;

OzmObject* OzmProceduralGeometry::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmProceduralGeometry(manager, name), source);
}
