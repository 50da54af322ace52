#pragma once
// OzmReaderOzm5Impl: the state of one version-5 read and its record
// readers: the "Model" records with their names resolved once all are
// read, the 5.8 layout's "Objects" and "Connections", and the fix-ups the
// records need afterwards; the "Properties" blocks go to their own reader.
// The reader driver (reader_ozm5.cpp) and the family bodies build on it.

#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/records/geometry_records.h"
#include "fileio/native/records/record_families.h"
#include "fileio/native/v5/property_block_reader.h"
#include "fileio/native/v5/scene_passes.h"
#include "scenegraph/node_pivot_data.h"

class OzmCamera;
class OzmCameraSwitcher;
class OzmCluster;
class OzmConstraintParent;
class OzmGeometry;
class OzmIO;
class OzmIOSettings;
class OzmMesh;
class OzmNurbs;
class OzmPatch;
class OzmManager;
class OzmNode;
class OzmNull;
class OzmObject;
class OzmScene;
class OzmStatus;
class OzmTexture;

class OzmReaderOzm5Impl : public OzmRecordReader
{
public:
    OzmReaderOzm5Impl(OzmIO& io, OzmManager& manager, OzmStatus& status, OzmIOSettings* settings);

    // Children, look-at and up-vector names into links below root; false
    // (eInvalidFile "Malformed scene graph") for a cycle among the children
    // or a file that yields no node.
    bool ResolveLegacyLinks(OzmNode& root);
    // The 5.8 layout: the "Definitions" list, then the "Objects" of each
    // listed type in the list's order, each through its family's row;
    // "Model::Scene" names root.
    void ReadObjects(OzmScene& scene, OzmNode& root);
    // The 5.8 layout's "Connections" among the objects read; false
    // (eInvalidFile "Malformed scene graph") for one that closes a cycle
    // of nodes.
    bool ReadConnections();
    // The 5.8 layout: models named as producer cameras hand their cameras
    // to the scene's camera settings and go, forgotten by name and key; a
    // switcher model becomes the scene's switcher.
    void TakeOverCameraModels(OzmScene& scene);
    // The model of that name (no "Model::" prefix) once the models are
    // read and named; the first record's among models of one name.
    OzmNode* FindModel(const char* name) const { return static_cast<OzmNode*>(mModelNames.Find(name)); }
    // The models by name, and (5.8 layout) the objects by key, as the
    // character and pose records look them up.
    const OzmNameSet& GetModelNames() const { return mModelNames; }
    const OzmNameSet& GetObjects() const { return mObjects; }
    OzmNameSet& GetObjects() { return mObjects; }
    // The nodes in the order of their records.
    const OzmArray<OzmNode*>& GetModels() const { return mModels; }
    // The passes once every record is read, with what the records kept for them.
    OzmScenePasses5& GetPasses() { return mPasses; }
    // One producer camera's block of "Settings": its camera record.
    void ReadProducerCamera(OzmCamera& camera);
    static void ReadProducerCamera(void* reader, OzmCamera& camera)
    {
        static_cast<OzmReaderOzm5Impl*>(reader)->ReadProducerCamera(camera);
    }
    // Where deformers and targets of the records are created.
    void SetScene(OzmScene* scene) { mScene = scene; }
    void KeepCameraBackground(const char* fileName, OzmCamera& camera) override
    {
        mPasses.KeepCameraBackground(fileName, camera);
    }
    OzmScene* GetRecordScene() const override { return mScene; }
    OzmArray<OzmTexture*>* GetRecordTextures() override { return &mModelTextures; }
    bool ReadsNestedMaterials() const override;
    bool ReadsNestedTextures() const override;
    OzmIOSettings* GetRecordSettings() const override { return mSettings; }
    void KeepRecordObject(OzmObject* object) override { KeepObject(object); }
    void KeepRecordCluster(OzmCluster& cluster) override { mObjectClusters.Add(&cluster); }
    void KeepParentOffset(OzmConstraintParent& constraint, const double* offset) override
    {
        mPasses.KeepParentOffset(constraint, offset);
    }
    void CollectRecordNodes(OzmNameSet& keys) const override;
    // Resolved below root by ResolveLegacyLinks.
    void KeepTargetName(OzmNode& node, const char* name, bool upVector) override
    {
        (upVector ? mUpVectorNames : mLookAtNames).Add(name, &node);
    }
    // The legacy layout: the node's own "Properties" block, when the record has one.
    void ReadNodePropertyBlock(OzmNode& node, OzmNull* madeNull, OzmPivotSyncMemo& memo) override;
    void ReadRecordUserProperties(OzmObject& object) override { mPropertyBlocks.ReadUserProperties(object); }
    // The user properties the record made are forgotten once its channels are read.
    void ReadNodeChannels(OzmNode& node) override;
    // The 5.8 layout's connections name the node by its record's key.
    void KeepRecordNode(OzmNode& node, bool withMesh) override;
    bool ReadsPivots() const override { return mReadPivots; }

private:
    // Once connected: clusters of object records whose indices name no
    // point of their geometry are dropped (eIndexOutOfRange), and texture
    // elements without textures take their node's.
    void FinishObjects();
    // Keeps object under the key of the record being read, for the
    // connections' map.
    void KeepObject(OzmObject* object);
    void NameModels();
    static void ForgetModel(void* reader, const OzmObject* object);

    OzmIOSettings* mSettings;
    OzmScene* mScene = nullptr;
    // The pivot option, asked once.
    bool mReadPivots;
    OzmNameSet mModelNames{20, true};
    OzmNameSet mLookAtNames{20, true};
    OzmNameSet mUpVectorNames{20, true};
    // The nodes in the order of their records, for the hierarchy pass.
    OzmArray<OzmNode*> mModels;
    // The textures of the model being read, in record order.
    OzmArray<OzmTexture*> mModelTextures;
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
    OzmScenePasses5 mPasses;
    // The legacy records' "Properties" and "UserProperty" blocks.
    OzmPropertyBlockReader5 mPropertyBlocks;

public:
    ~OzmReaderOzm5Impl() override;
    OzmReaderOzm5Impl(const OzmReaderOzm5Impl&) = delete;
    OzmReaderOzm5Impl& operator=(const OzmReaderOzm5Impl&) = delete;
};
