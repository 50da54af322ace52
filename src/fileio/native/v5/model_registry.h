#pragma once
// OzmModelRegistry5: what a version-5 read keeps of the records it has
// read for the passes that link them once all are read: the nodes in
// record order and by name, the names the records give for look-at and
// up-vector targets, and (5.8 layout) every object by its record's key.

#include "base/name_set.h"
#include "base/ozm_array.h"

class OzmCluster;
class OzmNode;
class OzmObject;
class OzmString;

struct OzmModelRegistry5
{
    OzmModelRegistry5() = default;
    ~OzmModelRegistry5();
    OzmModelRegistry5(const OzmModelRegistry5&) = delete;
    OzmModelRegistry5& operator=(const OzmModelRegistry5&) = delete;

    // The nodes in the order of their records, for the hierarchy pass.
    OzmArray<OzmNode*> mModels;
    // The models by name once OzmNameModels5 ran.
    OzmNameSet mModelNames{20, true};
    // The look-at and up-vector names of the records, each with its node,
    // resolved below the root once the legacy layout's links are made.
    OzmNameSet mLookAtNames{20, true};
    OzmNameSet mUpVectorNames{20, true};
    // Object key ("Model::name") to object, for the 5.8 layout's connections.
    OzmNameSet mObjects{20, true};
    // The key of the object record being read, and of each model read
    // (beside mModels) until the map is built.
    const char* mKey = "";
    OzmArray<OzmString*> mKeys;
    // The other objects of the 5.8 layout with their keys, for the map; the
    // clusters among them, checked against their geometry once connected.
    OzmArray<OzmString*> mObjectKeys;
    OzmArray<OzmObject*> mObjectsRead;
    OzmArray<OzmCluster*> mObjectClusters;
};

// Names the models: among models of one name the first record's.
void OzmNameModels5(OzmModelRegistry5& registry);
