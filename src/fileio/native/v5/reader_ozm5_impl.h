#pragma once
// OzmReaderOzm5Impl: the state of one version-5 read that its record
// bodies reach through OzmRecordReader: the import options, the models and
// objects kept for the passes that link them once all are read, what the
// records hand over to the later passes, and the reader of the legacy
// "Properties" blocks. The reader driver (reader_ozm5.cpp) runs the passes
// (legacy_links.h, objects_layout.h, scene_passes.h) over it.

#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/records/geometry_records.h"
#include "fileio/native/records/record_families.h"
#include "fileio/native/v5/model_registry.h"
#include "fileio/native/v5/objects_layout.h"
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

    // What the read keeps of its records for the passes that link them
    // (legacy_links.h, objects_layout.h).
    OzmModelRegistry5& GetRegistry() { return mRegistry; }
    // The model of that name (no "Model::" prefix) once the models are
    // read and named; the first record's among models of one name.
    OzmNode* FindModel(const char* name) const { return static_cast<OzmNode*>(mRegistry.mModelNames.Find(name)); }
    // The models by name, and (5.8 layout) the objects by key, as the
    // character and pose records look them up.
    const OzmNameSet& GetModelNames() const { return mRegistry.mModelNames; }
    const OzmNameSet& GetObjects() const { return mRegistry.mObjects; }
    OzmNameSet& GetObjects() { return mRegistry.mObjects; }
    // The nodes in the order of their records.
    const OzmArray<OzmNode*>& GetModels() const { return mRegistry.mModels; }
    // The passes once every record is read, with what the records kept for them.
    OzmScenePasses5& GetPasses() { return mPasses; }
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
    void KeepRecordObject(OzmObject* object) override { OzmKeepObject5(mRegistry, object); }
    void KeepRecordCluster(OzmCluster& cluster) override { mRegistry.mObjectClusters.Add(&cluster); }
    void KeepParentOffset(OzmConstraintParent& constraint, const double* offset) override
    {
        mPasses.KeepParentOffset(constraint, offset);
    }
    void CollectRecordNodes(OzmNameSet& keys) const override;
    // Resolved below root by OzmResolveLegacyLinks5.
    void KeepTargetName(OzmNode& node, const char* name, bool upVector) override
    {
        (upVector ? mRegistry.mUpVectorNames : mRegistry.mLookAtNames).Add(name, &node);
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
    OzmIOSettings* mSettings;
    OzmScene* mScene = nullptr;
    // The pivot option, asked once.
    bool mReadPivots;
    OzmModelRegistry5 mRegistry;
    // The textures of the model being read, in record order.
    OzmArray<OzmTexture*> mModelTextures;
    OzmScenePasses5 mPasses;
    // The legacy records' "Properties" and "UserProperty" blocks.
    OzmPropertyBlockReader5 mPropertyBlocks;

public:
    OzmReaderOzm5Impl(const OzmReaderOzm5Impl&) = delete;
    OzmReaderOzm5Impl& operator=(const OzmReaderOzm5Impl&) = delete;
};
