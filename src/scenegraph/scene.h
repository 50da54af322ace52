#pragma once
// OzmScene: the document that holds one scene. Every object of the scene is
// a member (a source object of the scene's root property); the root node
// "RootNode" and the global settings "GlobalSettings" are members made with
// the scene. Besides its members the scene keeps the take object maps of the
// older native readers, shared between scenes by reference count.
//
// The root node, the evaluator and the current stack are pointers the scene
// holds without owning them: each is watched, and the scene forgets it when
// the object is destroyed, by whatever road.

#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/ptr_pair_set.h"
#include "objects/document.h"
#include "objects/watched_pointer.h"

class OzmAnimEvaluator;
class OzmDocumentInfo;
class OzmGenericNode;
class OzmGlobalCameraSettings;
class OzmGlobalLightSettings;
class OzmGlobalSettings;
class OzmNode;
class OzmPose;
class OzmScene;
class OzmVector4;
// Named only by the thin member queries below, whose bodies live with them.
class OzmGeometry;         // bodies in geometry/scene_geometry_members.cpp
class OzmSurfaceMaterial;  // bodies in geometry/scene_geometry_members.cpp
class OzmTexture;          // bodies in geometry/scene_geometry_members.cpp
class OzmVideo;            // bodies in geometry/scene_geometry_members.cpp
class OzmAnimStack;        // bodies in animation/scene_animation_members.cpp
class OzmCharacter;        // bodies in animation/scene_animation_members.cpp
class OzmCharacterPose;    // bodies in animation/scene_animation_members.cpp
class OzmControlSetPlug;   // bodies in animation/scene_animation_members.cpp

// Objects of one take, as the older native readers map them; shared by the
// scenes that copied it and deleted when the last one lets go.
struct OzmTakeObjectMap : public OzmHookAllocated
{
    OzmTakeObjectMap() : mObjects(20) {}
    OzmPtrPairSet mObjects;
    int mRefCount = 1;
};

// The evaluation subsystem makes, resets and flushes the scenes' animation
// evaluators through these, installed once at start-up; without them a
// scene has no evaluator.
struct OzmSceneEvaluatorHooks
{
    // A new evaluator named name, a member of scene; null on failure.
    OzmAnimEvaluator* (*mCreate)(OzmScene* scene, const char* name);
    OzmObject* (*mAsObject)(OzmAnimEvaluator* evaluator);
    void (*mReset)(OzmAnimEvaluator* evaluator);
    // Forget the cached evaluation of node.
    void (*mFlushNode)(OzmAnimEvaluator* evaluator, OzmNode* node);
    // Reset the manager's default evaluator, when it has one.
    void (*mResetManagerDefault)(OzmManager* manager);
};
// Null removes them. Process-wide; install before any scene exists.
void OzmSetSceneEvaluatorHooks(const OzmSceneEvaluatorHooks* hooks);

// The geometry layer counts the curves on surface of a scene's NURBS
// surfaces through this, installed at start-up; without it there are none.
using OzmSceneCurveOnSurfaceCounter = int (*)(const OzmScene& scene);
void OzmSetSceneCurveOnSurfaceCounter(OzmSceneCurveOnSurfaceCounter counter);

class OzmScene : public OzmDocument
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmScene* Create(OzmManager* manager, const char* name);
    static OzmScene* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // ---- Overridden operations -------------------------------------------

    // Settings and take maps of another scene; members are not copied.
    OzmObject& CopyFrom(const OzmObject& source) override;
    // A new scene with this one's settings and clones of every member but
    // the global settings, connected as the members are (deformers and
    // their parts travel with their geometry); null when cloning failed.
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    // Destroys every member but the root node and the evaluator; the root
    // node is kept without children (a new one is made when it was
    // destroyed) and new global settings are made.
    void Clear() override;
    // A stack that leaves the scene stops being the cached current one.
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

    // ---- Nodes -----------------------------------------------------------

    // Null once the root node was destroyed, until Clear makes a new one.
    OzmNode* GetRootNode() const;
    // Member nodes (the root node included), in connection order.
    int GetNodeCount() const;
    OzmNode* GetNode(int index) const;
    bool AddNode(OzmNode* node);
    bool RemoveNode(OzmNode* node);
    // The first member node whose name equals name byte for byte.
    OzmNode* FindNodeByName(const OzmString& name) const;

    int GetGenericNodeCount() const;
    OzmGenericNode* GetGenericNode(int index) const;
    OzmGenericNode* GetGenericNode(const char* name) const;

    // The sum of the curves on surface of the member NURBS surfaces (0
    // until that class is built).
    int GetCurveOnSurfaceCount() const;
    // The box of the shown (with selected, also selected) member nodes at
    // time (bounding_box.cpp). False when no node gives one: the vectors
    // are untouched without a candidate node, else at their extremes.
    bool ComputeBoundingBoxMinMaxCenter(OzmVector4& min, OzmVector4& max, OzmVector4& center, bool selected = false,
                                        const OzmTime& time = OzmTime(OzmTime::kInfinite));
    // Nodes that share a node attribute end with one "Show": all of theirs
    // AND-ed.
    void SyncShowPropertyForInstance();
    // Below node (not node itself): a skeleton node that a native reader
    // loaded from an older record, with inherit type eInheritRrs under a
    // parent without a skeleton, gets eInheritRSrs.
    static void FixSkeletonInheritType(OzmNode* node);

    // ---- Material and texture assignment ----------------------------------
    //
    // A geometry's materials and textures are held either in its layer
    // elements or as connections to the nodes that carry it. These convert
    // every member geometry from one form to the other (the geometry layer
    // installs them; without it nothing changes). The fills skip geometry
    // that no node carries; the connects drop its elements.

    // Node materials into material elements: eDirect lists grow to mirror
    // the node's materials; indexed elements become eIndexToDirect with
    // each index naming the node's material (-1 for none).
    void FillMaterialLayersFromConnections();
    // The same for texture elements of every channel (eDirect only for the
    // diffuse channel).
    void FillTextureLayersFromConnections();
    // The indexed part of FillMaterialLayersFromConnections, for eIndex
    // elements only.
    void ConvertMaterialIndicesToDirect();
    // Material elements into connections of each carrying node; materials
    // with an asset reference are replaced by a plain object holding it.
    void ConnectMaterialsFromLayers();
    // Texture elements into connections of each carrying node; indices past
    // the direct list become -1 (the others are kept as they are).
    void ConnectTexturesFromLayers();

    // ---- Members by class ------------------------------------------------
    //
    // Each counts or indexes the members of the class or of a class derived
    // from it, in connection order; an index out of range gives null. Add
    // and Remove connect or disconnect a member (false for null). The
    // by-name forms give the first member of the class with that name.

    // Bodies in geometry/scene_geometry_members.cpp.
    int GetGeometryCount() const;
    OzmGeometry* GetGeometry(int index) const;
    bool AddGeometry(OzmGeometry* geometry);
    bool RemoveGeometry(OzmGeometry* geometry);

    // Bodies in geometry/scene_geometry_members.cpp.
    int GetMaterialCount() const;
    OzmSurfaceMaterial* GetMaterial(int index) const;
    OzmSurfaceMaterial* GetMaterial(const char* name) const;
    bool AddMaterial(OzmSurfaceMaterial* material);
    bool RemoveMaterial(OzmSurfaceMaterial* material);
    // Empties the array (freeing its storage), then lists the materials.
    void FillMaterialArray(OzmArray<OzmSurfaceMaterial*>& materials) const;

    // Bodies in geometry/scene_geometry_members.cpp.
    int GetTextureCount() const;
    OzmTexture* GetTexture(int index) const;
    OzmTexture* GetTexture(const char* name) const;
    bool AddTexture(OzmTexture* texture);
    bool RemoveTexture(OzmTexture* texture);
    // Empties the array (freeing its storage), then lists the textures.
    void FillTextureArray(OzmArray<OzmTexture*>& textures) const;

    // Video clips; bodies in geometry/scene_geometry_members.cpp.
    int GetVideoCount() const;
    OzmVideo* GetVideo(int index) const;
    bool AddVideo(OzmVideo* video);
    bool RemoveVideo(OzmVideo* video);

    int GetPoseCount() const;
    OzmPose* GetPose(int index) const;
    bool AddPose(OzmPose* pose);
    bool RemovePose(OzmPose* pose);
    // Disconnects pose index (the pose lives on); false when there is none.
    bool RemovePose(int index);

    // Bodies in animation/scene_animation_members.cpp. Create makes a
    // member and answers the count less one (-1 when nothing was made);
    // Destroy destroys member index, not its sources, and ignores an index
    // out of range.
    int GetCharacterCount() const;
    OzmCharacter* GetCharacter(int index) const;
    int CreateCharacter(const char* name);
    void DestroyCharacter(int index);
    int GetCharacterPoseCount() const;
    OzmCharacterPose* GetCharacterPose(int index) const;
    int CreateCharacterPose(const char* name);
    void DestroyCharacterPose(int index);
    int GetControlSetPlugCount() const;
    OzmControlSetPlug* GetControlSetPlug(int index) const;
    int CreateControlSetPlug(const char* name);
    void DestroyControlSetPlug(int index);

    // ---- Settings and information ----------------------------------------

    // The first member global settings, or null.
    OzmGlobalSettings* GetGlobalSettings() const;
    // The scene's own; they live as long as the scene.
    OzmGlobalCameraSettings& GlobalCameraSettings() const { return *mGlobalCameraSettings; }
    OzmGlobalLightSettings& GlobalLightSettings() const { return *mGlobalLightSettings; }
    OzmDocumentInfo* GetSceneInfo() const { return GetDocumentInfo(); }
    // The info held before is destroyed, unless it is the one given.
    void SetSceneInfo(OzmDocumentInfo* info);

    // ---- Animation -------------------------------------------------------

    // Null once the evaluator was destroyed.
    OzmAnimEvaluator* GetAnimationEvaluator() const { return mEvaluatorObject.GetObject() ? mEvaluator : nullptr; }
    // Only stores the pointer (connects, resets and deletes nothing).
    void SetAnimationEvaluator(OzmAnimEvaluator* evaluator);
    // The cached stack; else, among two or more stacks, the first named by
    // "ActiveAnimStackName"; else the first stack; null without stacks.
    // Body in animation/scene_animation_members.cpp.
    OzmAnimStack* GetCurrentAnimationStack();
    // Caches stack and resets the evaluator when it changes. Body in
    // animation/scene_animation_members.cpp.
    void SetCurrentAnimationStack(OzmAnimStack* stack);
    // The same for this layer, which cannot name the stack class: a stack
    // as an object; an object that is no stack is refused (false).
    OzmObject* GetCurrentAnimationStackObject();
    bool SetCurrentAnimationStackObject(OzmObject* stack);
    // The cached stack as it is: the one SetCurrentAnimationStack set (or a
    // Get found since), null when there is none. Looks nothing up, so the
    // writers ask it without filling the cache.
    OzmObject* GetCachedAnimationStackObject() const { return mCurrentStack; }
    // The evaluator forgets node's cached evaluation.
    void FlushEvaluatedNode(OzmNode* node);

    // ---- Take object maps (names compare without regard to case) ---------

    OzmTakeObjectMap* CreateTakeObjectMap(const char* takeName);
    OzmTakeObjectMap* FindTakeObjectMap(const char* takeName) const;

protected:
    OzmScene(OzmManager* manager, const char* name) : OzmDocument(manager, name), mTakeObjectMaps(20) {}
    ~OzmScene() override;

private:
    // Members of the class or of a class derived from it, in connection
    // order; cached views of the root property, so a walk by index is
    // linear in the members.
    int CountMembers(const OzmClassId& classId) const;
    OzmObject* MemberAt(const OzmClassId& classId, int index) const;
    OzmObject* FindMember(const OzmClassId& classId, const char* name) const;

    void CreateEvaluator();
    void ReleaseTakeObjectMaps();
    OzmObject* EvaluatorObject() const { return mEvaluatorObject.GetObject(); }
    void SetRootNode(OzmNode* node);
    void SetCurrentStackCache(OzmObject* stack) { mCurrentStack = stack; }

    // Watched: each turns null when its object is freed, by whatever road.
    OzmWatchedPointerBase mRootNode;  // an OzmNode
    OzmAnimEvaluator* mEvaluator = nullptr;
    OzmWatchedPointerBase mEvaluatorObject;  // mEvaluator as an object
    OzmWatchedPointer<OzmObject> mCurrentStack;
    OzmNameSet mTakeObjectMaps;
    OzmGlobalCameraSettings* mGlobalCameraSettings = nullptr;
    OzmGlobalLightSettings* mGlobalLightSettings = nullptr;
};
