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
#include "base/ozm_string.h"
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
class OzmScene;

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
    OzmObject* GetCurrentAnimationStack();
    // Caches stack and resets the evaluator when it changes.
    void SetCurrentAnimationStack(OzmObject* stack);
    // The evaluator forgets node's cached evaluation.
    void FlushEvaluatedNode(OzmNode* node);

    // ---- Take object maps (names compare without regard to case) ---------

    OzmTakeObjectMap* CreateTakeObjectMap(const char* takeName);
    OzmTakeObjectMap* FindTakeObjectMap(const char* takeName) const;

protected:
    OzmScene(OzmManager* manager, const char* name) : OzmDocument(manager, name), mTakeObjectMaps(20) {}
    ~OzmScene() override;

private:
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
