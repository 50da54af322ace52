#pragma once
// CollectSourceObjects: the objects one object depends on through source
// connections, gathered ring by ring up to a number of steps.

#include "base/block_allocator.h"
#include "base/red_black_tree.h"
#include "objects/criteria.h"

class OzmObject;

// Nodes come from blocks: a walk may add a whole scene.
typedef OzmSet<OzmObject*, std::less<OzmObject*>, OzmBlockTreeNodes> OzmObjectSet;

// Adds to set every object within level source steps of object: sources
// of any of its properties accepted by criteria, and owners (accepted by
// criteria) of properties connected to them as sources. The walk is
// breadth first, so each object is entered once, from its nearest path,
// with the most steps left; objects already in set before the call are
// neither counted nor entered. Object itself is added only when a cycle
// leads back to it. Answers the number of objects added; 0 for a null
// object or a level outside 1..255. context is not used.
int CollectSourceObjects(void* context, OzmObjectSet& set, OzmObject* object, OzmCriteria criteria, int level);
