#pragma once
// A parsed Collada document into a scene: the asset (unit, up axis,
// authoring texts), the clips as take names, the id index of every library
// element, the visual scene's node tree with transforms, display layers and
// instances, and the geometry that nodes instance (meshes and lines with
// their layers) and the materials, controllers and animation they name.
// The grammar comes from collada_parser.h and the *_data.h headers, the
// node tree and the visual scene parsed whole; the library elements come as
// data from their index (collada_library_data.h), each read when an
// instance first names it, so that one nothing uses tells nothing. Problems
// go to the messages given (collada_read_messages.h for a read), and only
// a corrupt structure fails the read.

#include <string_view>
#include <vector>

#include "base/amatrix.h"
#include "base/axis_system.h"
#include "base/hook_new.h"
#include "base/name_counts.h"
#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/system_unit.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_animation_data.h"
#include "fileio/collada/collada_controller_data.h"
#include "fileio/collada/collada_library_data.h"
#include "fileio/collada/collada_material_data.h"
#include "fileio/collada/collada_parser.h"
#include "fileio/collada/collada_read_messages.h"
#include "fileio/collada/collada_visual_scene_data.h"
#include "fileio/read/read_limits.h"

class OzmAnimCurve;
class OzmAnimLayer;
class OzmCamera;
class OzmLight;
class OzmDisplayLayer;
class OzmDocumentInfo;
class OzmFileTexture;
class OzmGeometry;
class OzmGlobalSettings;
class OzmManager;
class OzmNode;
class OzmObject;
class OzmScene;
class OzmProperty;
class OzmStatus;
class OzmSurfaceMaterial;

// "ERROR: " and "Warning: " details of the manager's file-IO notification
// entry (what a write tells).
class OzmColladaNotifier : public OzmColladaStatusMessages
{
public:
    OzmColladaNotifier(OzmManager& manager, OzmStatus& status) : OzmColladaStatusMessages(status), mManager(manager) {}

private:
    void Tell(const char* prefix, const char* text) override;

    OzmManager& mManager;
};

// The name, or the id when the name is empty; a non-empty id also goes to
// the string property "COLLADA_ID".
void OzmColladaSetObjectName(OzmObject& object, const char* name, const char* id);

// Camera apertures travel in centimetres-per-inch scaled units: the writer
// multiplies by this (2.54 in single precision) and the reader divides.
constexpr double kColladaApertureFactor = 2.5399999618530273;

// The asset of the root, as FileOpen reads it.
struct OzmColladaAsset
{
    bool mPresent = false;
    OzmAxisSystem mAxis;
    OzmSystemUnit mUnit;
    OzmString mAuthor, mComment, mTitle, mSubject, mKeywords, mRevision;
};

// Reads <asset>: the later of two elements of a kind wins; texts keep their
// whole trimmed text.
void OzmColladaReadAsset(OzmXmlElement asset, OzmColladaAsset& out, OzmColladaMessages& messages);
// The version check: a warning for versions before 1.4 and from 1.5 on.
void OzmColladaCheckVersion(const char* version, OzmColladaMessages& messages);

// The node's first <lookat>: eye, interest point and up vector (each kept
// as given where the text holds no number), and the frame whose rows are
// the side axis, the normalised up vector, the normalised eye - interest
// direction and the interest point. False when the node has none.
bool OzmColladaReadLookAt(const OzmColladaNodeData& node, OzmVector4& eye, OzmVector4& interest, OzmVector4& up,
                          OzmAMatrix& frame);

// One clip of <library_animation_clips>: its id and the animations it
// instances.
struct OzmColladaClip : public OzmHookAllocated
{
    OzmString mId;
    OzmNameSet mAnimations{16, true};
    OzmAnimLayer* mLayer = nullptr;
};

// Builds one document into one scene. Made for a Read and dropped after it.
class OzmColladaSceneBuilder
{
public:
    OzmColladaSceneBuilder(OzmManager& manager, OzmStatus& status, const OzmXmlReader& document,
                           OzmColladaMessages& messages);
    ~OzmColladaSceneBuilder();
    OzmColladaSceneBuilder(const OzmColladaSceneBuilder&) = delete;
    OzmColladaSceneBuilder& operator=(const OzmColladaSceneBuilder&) = delete;

    // Everything after the root check: the id index, then the scene with
    // its nodes, look-at targets and visual scene unit. documentUnit is the
    // root asset's unit (null without global settings); elementCount, the
    // elements of the document, sizes how many nodes instances may make.
    void Build(OzmScene& scene, const OzmSystemUnit* documentUnit, OzmInt64 elementCount);

    // What the library element of an index made.
    struct Entry : public OzmHookAllocated
    {
        int mIndex = 0;  // in the library index
        OzmObject* mObject = nullptr;
        OzmArray<OzmObject*> mGeometries;  // the mesh first, then the lines
        bool mRead = false;
    };
    // The entry of id, or null.
    Entry* FindEntry(const char* id) const;
    // The entry of id when its element is of kind, or null.
    Entry* FindEntry(const char* id, OzmColladaLibraries::EKind kind) const;

    // The geometry of a <geometry> id, read once.
    OzmGeometry* ReadGeometry(const char* id, const OzmArray<const char*>& symbols);
    // One node and its subtree; null when refused.
    OzmNode* ImportNode(const OzmColladaNodeData& node);

    // The object of a library element by id, made on first use: materials
    // and images are kept per id. An id the document lacks (or that names
    // an element of another kind) is reported and gives null.
    OzmObject* GetObjectById(OzmColladaLibraries::EKind kind, const char* id);
    // The materials an instance binds added to node, and their symbols in
    // the node's material order (views into instance).
    void ImportBindMaterial(OzmNode& node, const OzmColladaNodeItem& instance, OzmArray<const char*>& symbols);
    OzmSurfaceMaterial* ReadMaterial(const OzmColladaMaterialData& material);
    OzmCamera* ReadCamera(const OzmColladaCameraData& camera);
    // Null for an ambient light, whose colour is added to the scene's.
    OzmLight* ReadLight(const OzmColladaLightData& light);
    // False, with a warning, for the ids of a modeller's default view cameras.
    bool IsImportableNodeId(const char* id);
    OzmFileTexture* ReadImage(const OzmColladaImageData& image);
    // The geometry a controller deforms: a morph builds its blend shape at
    // once, a skin is registered for BuildSkins. Null when nothing resolves.
    OzmGeometry* ReadController(const char* id, const OzmArray<const char*>& symbols);
    // Every registered skin, in order of controller id, once the nodes
    // (its joints and the nodes carrying its geometry) are read.
    void BuildSkins();

    // Where each animation's curves go, by animation id.
    using LayerFor = OzmAnimLayer* (*)(void* context, const char* animationId);
    void SetLayerSource(LayerFor layerFor, void* context)
    {
        mLayerFor = layerFor;
        mLayerContext = context;
    }
    // The curves of a target text ("node/translate.X") on property, in the
    // channel named (null: the first; a vector output fills X, Y and Z).
    // length: the value is a length, which an animation's own unit scales.
    // scale multiplies values and slopes (weights 0..1 become percentages).
    void ImportAnimatedValue(OzmProperty property, const char* target, const char* channel, bool length,
                             double scale = 1.0);
    // The nine transform curves of node from 16 values a key.
    void ImportMatrixAnimation(OzmNode& node, const char* target);

    // The document's file name: image paths are bound to its folder.
    void SetFileName(const char* fileName) { mFileName = fileName ? fileName : ""; }

    // Entries, for tests: the number of ids indexed.
    int GetEntryCount() const { return mLibraries.GetCount(); }

private:
    // Nodes by name, the last given a name winning.
    class NodeNames
    {
    public:
        void Set(std::string_view name, OzmNode* node)
        {
            if (int* at = mIndex.Find(name))
                mNodes[size_t(*at)] = node;
            else
            {
                mIndex.Set(name, int(mNodes.size()));
                mNodes.push_back(node);
            }
        }
        OzmNode* Find(std::string_view name)
        {
            const int* at = mIndex.Find(name);
            return at ? mNodes[size_t(*at)] : nullptr;
        }

    private:
        OzmNameCounts mIndex;  // of mNodes
        std::vector<OzmNode*> mNodes;
    };

    void BuildIdIndex();
    bool ImportScene();
    void ImportVisualScene(const OzmColladaVisualSceneData& visualScene);
    // A technique of the visual scene: FCOLLADA's timeline, DEXMO3D's frame
    // rate, VASKO's display layers.
    void ImportSceneTechnique(const OzmColladaSceneTechnique& technique, const char* sceneId);
    bool ImportNodeTransforms(const OzmColladaNodeData& data, OzmNode& node);
    void ImportNodeExtra(const OzmColladaTechnique& technique, OzmNode& node, const char* id);
    OzmDisplayLayer* DisplayLayer(const char* name);
    // The library node an <instance_node> url names, made anew.
    OzmNode* InstanceNode(const char* url);
    // An <instance_node> left out, as a warning in the status.
    void SkippedInstanceNode(const char* url, const char* why);
    OzmNode* NewHolder(OzmDisplayLayer* layer);
    OzmSurfaceMaterial* ReadEffect(const OzmColladaEffectData& effect);
    bool ReadTransparency(const OzmColladaTransparency& transparency, OzmSurfaceMaterial& material);
    OzmSurfaceMaterial* ReadShaderEffect(const OzmColladaEffectData& effect);
    void ReadParamValue(OzmSurfaceMaterial& material, const char* name, const OzmColladaParamValue& value);
    void ReadColorOrTexture(const OzmColladaShadingChannel& channel, OzmProperty property);
    OzmFileTexture* ReadTexture(const OzmColladaTextureData& texture);
    OzmGeometry* ReadMorph(const OzmColladaMorphData& morph, const OzmArray<const char*>& symbols);
    // Destroys what a geometry id made, so that a later request reads it anew.
    void DropGeometry(const char* id);
    bool BuildSkin(const OzmColladaSkinData& skin);
    // id/sid on all channels, then id/sid.X, .Y and .Z on one each.
    void ImportVectorAnimation(OzmProperty property, const OzmString& id, const OzmString& sid, bool length);
    // The keys of property's curves in every layer: offset (three channels)
    // added, or else the first channel's values multiplied by factor.
    void ChangeCurves(OzmProperty property, const double* offset, double factor);
    // The sampler of entry channel of the animation index (whose target is
    // target), checked whole; false, reported, when it cannot be used.
    bool ReadSampler(int channel, const char* target, OzmColladaSampler& sampler);
    bool FillCurve(OzmAnimCurve& curve, const OzmColladaSampler& sampler, int component, double factor);
    double AnimationUnitFactor(const OzmColladaAnimationLibrary::Animation& animation) const;
    // The sampler's key times in ticks. The samplers of a skeleton mostly
    // share their times: those of the last one asked are kept and reused.
    const OzmInt64* KeyTimes(const OzmColladaSampler& sampler);

    OzmManager& mManager;
    OzmStatus& mStatus;
    const OzmXmlReader& mDocument;
    OzmColladaMessages& mMessages;
    OzmScene* mScene = nullptr;
    OzmSystemUnit mDocumentUnit;
    OzmString mFileName;
    bool mHasDocumentUnit = false;

    OzmColladaLibraries mLibraries;
    OzmArray<Entry*> mEntries;  // owned, by library index
    NodeNames mNodesById, mNodesBySid;
    OzmNameSet mLayers{16, true};
    OzmNameSet mSkins{16, true};  // controller id -> Entry
    OzmColladaAnimationLibrary mAnimationIndex;
    LayerFor mLayerFor = nullptr;
    void* mLayerContext = nullptr;
    OzmArray<OzmNode*> mTargetNodes;  // look-at targets, resolved at the end
    OzmArray<OzmString*> mTargetIds;
    // Library nodes being instanced, innermost last: a cycle is refused.
    OzmArray<int> mInstancing;  // library indices
    OzmReadDepth mDepth;
    OzmInt64 mInstancedNodes = 0;
    OzmInt64 mElementCount = 0;
    std::vector<double> mKeySeconds;  // of KeyTimes, the last times asked
    std::vector<OzmInt64> mKeyTicks;
    std::vector<float> mKeyValues;  // ImportMatrixAnimation's, kept for the next
};
