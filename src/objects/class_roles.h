#pragma once
// Classes of the higher subsystems that the lower ones must recognise: an
// object tells whether its sources go with it, a document or scene finds its
// animation stacks, the scene graph makes its default evaluator, an object
// counts its shading implementations, the manager makes its asset
// libraries. The lower
// layers name a role; the start-up wiring, which knows every subsystem,
// gives the class that plays it.

#include "objects/class_id.h"

enum class EOzmClassRole
{
    eScene,
    eNode,
    eNodeAttribute,
    eConstraint,
    eDeformer,
    eGeometry,
    eGeometryWeightedMap,
    eSkin,
    eCluster,
    eAnimStack,
    eAnimLayer,
    eAnimEvalClassic,
    eImplementation,
    eLibrary,
    eCount
};

// The class playing role; invalid while that class is not registered.
const OzmClassId& OzmClassOfRole(EOzmClassRole role);
