/*
 * Builds, empties, copies, clones and tears down a scene document, and answers queries about its
 * members by class. InitializeFrom makes the root node, the settings and the evaluator; Clear
 * brings a used scene back to a fresh set of these, and TearDown lets go of what the scene holds.
 * The typed getters go through CountMembers, MemberAt and FindMember, whose class filter is what
 * makes their casts valid. Evaluators and curve counts are reached through process-wide function
 * pointers installed by other layers, so each call first checks for null. The current stack is a
 * cache, filled on demand and dropped when the stack leaves the scene.
 */
#include "scenegraph/scene.h"

#include "objects/class_registry.h"
#include "objects/class_roles.h"
#include "objects/object_manager_link.h"
#include "objects/simple_objects.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/graph_cloner.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"

OzmClassId OzmScene::ClassId;

namespace {
const char* const kRootNodeName = "RootNode";
const char* const kGlobalSettingsName = "GlobalSettings";
const char* const kEvaluatorName = "OzmSdkSceneEvaluator";

OzmSceneEvaluatorHooks gEvaluatorHooks = {};
bool gHaveEvaluatorHooks = false;

// Looks the class up by role because this layer cannot name the stack class. The result may be
// invalid, which GetCurrentAnimationStackObject checks before it searches.
OzmClassId AnimStackClass()
{
    return OzmClassOfRole(EOzmClassRole::eAnimStack);
}
}  // namespace

// The hooks are copied, so the caller's struct need not outlive the call. Null zeroes the stored
// copy as well as the flag, so testing a single function pointer is enough to know that it can be
// called.
void OzmSetSceneEvaluatorHooks(const OzmSceneEvaluatorHooks* hooks)
{
    gHaveEvaluatorHooks = hooks != nullptr;
    gEvaluatorHooks = hooks ? *hooks : OzmSceneEvaluatorHooks{};
}

OzmScene* OzmScene::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmScene*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmScene* OzmScene::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmScene*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmScene::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmScene(manager, name), source);
}

// The light and camera settings and the take object maps are raw pointers released in TearDown,
// not here. An owned pointer added to the class needs its release there too.
OzmScene::~OzmScene() = default;

OzmNode* OzmScene::GetRootNode() const
{
    return static_cast<OzmNode*>(mRootNode.GetObject());
}

void OzmScene::SetRootNode(OzmNode* node)
{
    mRootNode.Reset(node);
}

// Keeps mEvaluator and its watched object in step: when no object can be had for the evaluator,
// because the hooks are absent or mAsObject answers null, both become null. An evaluator that
// could not be watched would otherwise dangle once it was freed.
void OzmScene::SetAnimationEvaluator(OzmAnimEvaluator* evaluator)
{
    OzmObject* object =
        evaluator && gHaveEvaluatorHooks && gEvaluatorHooks.mAsObject ? gEvaluatorHooks.mAsObject(evaluator) : nullptr;
    mEvaluatorObject.Reset(object);
    mEvaluator = object ? evaluator : nullptr;
}

// ---- Life cycle ----------------------------------------------------------------------------

void OzmScene::CreateEvaluator()
{
    SetAnimationEvaluator(gHaveEvaluatorHooks && gEvaluatorHooks.mCreate ? gEvaluatorHooks.mCreate(this, kEvaluatorName)
                                                                         : nullptr);
}

void OzmScene::InitializeFrom(const OzmObject* source)
{
    OzmDocument::InitializeFrom(source);
    // The scene is passed as the container, which makes the root node a member; mRootNode only
    // watches it.
    SetRootNode(OzmNode::Create(this, kRootNodeName));
    OzmGlobalSettings::Create(this, kGlobalSettingsName);
    if (!mGlobalLightSettings) mGlobalLightSettings = new OzmGlobalLightSettings();
    if (!mGlobalCameraSettings) mGlobalCameraSettings = new OzmGlobalCameraSettings(this);
    CreateEvaluator();
    SetCurrentStackCache(nullptr);
    // Only the three groups of settings are taken from a source scene. Its nodes, other members
    // and take object maps are left behind, and a source of another class is ignored here.
    if (source && source->Is(ClassId))
    {
        const OzmScene& scene = static_cast<const OzmScene&>(*source);
        OzmGlobalSettings* settings = GetGlobalSettings();
        const OzmGlobalSettings* from = scene.GetGlobalSettings();
        if (settings && from) settings->CopyFrom(*from);
        if (scene.mGlobalLightSettings) *mGlobalLightSettings = *scene.mGlobalLightSettings;
        if (scene.mGlobalCameraSettings) *mGlobalCameraSettings = *scene.mGlobalCameraSettings;
    }
}

// Empties the scene in a fixed order: the objects to keep are disconnected, all remaining members
// are destroyed, the base class clears, and then the kept objects are connected again or replaced.
void OzmScene::Clear()
{
    SetCurrentStackCache(nullptr);
    OzmObject* evaluator = EvaluatorObject();
    // The loop below destroys whatever is still connected, so the root node and the evaluator must
    // be disconnected before it to survive.
    if (OzmNode* root = GetRootNode()) DisconnectSrcObject(root);
    if (evaluator) DisconnectSrcObject(evaluator);
    while (GetSrcObjectCount() > 0) GetSrcObject(0)->Destroy(true);
    OzmString empty;
    ActiveAnimStackName.Set(&empty, eOzmString);
    OzmDocument::Clear();
    // A scene whose root node was destroyed gets a new one.
    if (OzmNode* root = GetRootNode())
        ConnectSrcObject(root);
    else
        SetRootNode(OzmNode::Create(this, kRootNodeName));
    // A kept evaluator is reset before it rejoins the scene, since the objects it has evaluated
    // are gone. When there was none, a new one is requested through the hooks.
    if (evaluator)
    {
        if (gEvaluatorHooks.mReset) gEvaluatorHooks.mReset(GetAnimationEvaluator());
        ConnectSrcObject(evaluator);
    }
    else
        CreateEvaluator();
    // The previous global settings were a member and went with the loop above. The light and
    // camera settings are not members, so they survive and are set back to their defaults instead.
    if (OzmGlobalSettings* settings = OzmGlobalSettings::Create(GetManager(), kGlobalSettingsName))
        ConnectSrcObject(settings);
    if (mGlobalLightSettings) mGlobalLightSettings->RestoreDefaultSettings();
    if (mGlobalCameraSettings) mGlobalCameraSettings->RestoreDefaultSettings();
    if (gHaveEvaluatorHooks && gEvaluatorHooks.mResetManagerDefault) gEvaluatorHooks.mResetManagerDefault(GetManager());
}

// Requires exactly the same class, not merely a derived one; otherwise nothing is copied. The self
// test also protects the take maps, which are released below before the source's are read.
OzmObject& OzmScene::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmDocument::CopyFrom(source);
    const OzmScene& scene = static_cast<const OzmScene&>(source);
    OzmGlobalSettings* settings = GetGlobalSettings();
    const OzmGlobalSettings* from = scene.GetGlobalSettings();
    if (settings && from) settings->CopyFrom(*from);
    if (mGlobalLightSettings && scene.mGlobalLightSettings) *mGlobalLightSettings = *scene.mGlobalLightSettings;
    if (mGlobalCameraSettings && scene.mGlobalCameraSettings) *mGlobalCameraSettings = *scene.mGlobalCameraSettings;
    ReleaseTakeObjectMaps();
    for (int i = 0; i < scene.mTakeObjectMaps.GetCount(); ++i)
    {
        const char* name = nullptr;
        auto* map = static_cast<OzmTakeObjectMap*>(scene.mTakeObjectMaps.GetFromIndex(i, &name));
        // The map itself is shared, not duplicated. A map held by one scene has a count of 1;
        // after this copy it is 2, and either scene can release it without affecting the other.
        mTakeObjectMaps.Add(name, map);
        ++map->mRefCount;
    }
    return *this;
}

// Drops the cached stack only when the link being cut runs from that stack to this scene's root
// property. A stack disconnected from some other object stays current. The event goes on to the
// base class in either case.
bool OzmScene::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // A destroyed or removed stack would otherwise be handed out later.
    if (mCurrentStack && event.GetType() == OzmConnectionEvent::eBeforeDisconnect && event.GetDst() &&
        *event.GetDst() == RootProperty && event.GetSrc() && event.GetSrc()->GetOzmObject() == mCurrentStack)
        SetCurrentStackCache(nullptr);
    return OzmDocument::OnConnectionEvent(event);
}

// The clone type is ignored: members are recorded for a deep clone whatever the caller asks for.
OzmObject* OzmScene::Clone(ECloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    OzmScene* scene = Create(GetManager(), GetName());
    if (!scene) return nullptr;
    scene->CopyFrom(*this);
    // The original's root node is cloned with the other members.
    if (OzmNode* root = scene->GetRootNode())
    {
        // The new scene came with a root node of its own. Left in place, it would stand beside the
        // clone of the original's root, giving the scene two.
        scene->SetRootNode(nullptr);
        root->Destroy();
    }

    OzmGraphCloner cloner;
    OzmCloneMap local;
    // A caller's set is used when it really is an OzmCloneMap, and then the entries added here
    // stay in it. For null or another kind of set, a local map serves for this call.
    auto* given = dynamic_cast<OzmCloneMap*>(cloneSet);
    OzmCloneMap& map = given ? *given : local;
    const OzmCloneRecord record(2, 0, eDeepClone);
    const OzmGlobalSettings* settings = GetGlobalSettings();
    OzmArray<const OzmObject*> removal;
    OzmArray<OzmObject*> pending;
    const int count = GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = GetSrcObject(i);
        // The global settings are skipped because the new scene already has its own, filled by
        // CopyFrom above.
        if (!member || member == settings) continue;
        if (cloner.IsDeformationPart(member))
            removal.Add(member);
        else
            cloner.CollectCharacters(member, map, pending);
        map.Add(member, record);
    }
    // Deformation parts are taken out only after the loop has entered every member, and the
    // collected character objects are added last, so an object on both lists ends up in the map.
    for (int i = 0; i < removal.GetCount(); ++i) map.Remove(removal.GetAt(i));
    for (int i = 0; i < pending.GetCount(); ++i) map.Add(pending.GetAt(i), record);

    if (!cloner.CloneAll(map, scene))
    {
        // The scene is connected to the container only after cloning succeeds, so on failure the
        // container has not been touched.
        scene->Destroy();
        return nullptr;
    }
    if (container) container->ConnectSrcObject(scene);
    OzmObject* root = scene->FindSrcObject(OzmCriteria::ObjectType(OzmNode::ClassId), kRootNodeName);
    scene->SetRootNode(static_cast<OzmNode*>(root));
    return scene;
}

// The watched pointers are dropped first, the owned settings and maps released next, and the base
// class torn down last. The deleted settings pointers are set to null, so a second pass would find
// nothing to delete.
void OzmScene::TearDown(bool recursive)
{
    SetAnimationEvaluator(nullptr);
    SetCurrentStackCache(nullptr);
    SetRootNode(nullptr);
    // The producer cameras' nodes go with the settings.
    delete mGlobalCameraSettings;
    mGlobalCameraSettings = nullptr;
    delete mGlobalLightSettings;
    mGlobalLightSettings = nullptr;
    ReleaseTakeObjectMaps();
    if (recursive)
        while (GetSrcObjectCount() > 0) GetSrcObject(0)->Destroy(false);
    OzmDocument::TearDown(recursive);
}

// ---- Members by class ----------------------------------------------------------------------

int OzmScene::CountMembers(const OzmClassId& classId) const
{
    return GetSrcObjectCount(OzmCriteria::ObjectType(classId));
}

OzmObject* OzmScene::MemberAt(const OzmClassId& classId, int index) const
{
    // Out of range answers null.
    return GetSrcObject(OzmCriteria::ObjectType(classId), index);
}

OzmObject* OzmScene::FindMember(const OzmClassId& classId, const char* name) const
{
    // A null name gives null without a search.
    return name ? FindSrcObject(OzmCriteria::ObjectType(classId), name) : nullptr;
}

// ---- Nodes ---------------------------------------------------------------------------------

int OzmScene::GetNodeCount() const
{
    return CountMembers(OzmNode::ClassId);
}

OzmNode* OzmScene::GetNode(int index) const
{
    return static_cast<OzmNode*>(MemberAt(OzmNode::ClassId, index));
}

bool OzmScene::AddNode(OzmNode* node)
{
    return node && ConnectSrcObject(node);
}

bool OzmScene::RemoveNode(OzmNode* node)
{
    return node && DisconnectSrcObject(node);
}

OzmNode* OzmScene::FindNodeByName(const OzmString& name) const
{
    return static_cast<OzmNode*>(FindMember(OzmNode::ClassId, name.Buffer()));
}

int OzmScene::GetGenericNodeCount() const
{
    return CountMembers(OzmGenericNode::ClassId);
}

OzmGenericNode* OzmScene::GetGenericNode(int index) const
{
    return static_cast<OzmGenericNode*>(MemberAt(OzmGenericNode::ClassId, index));
}

OzmGenericNode* OzmScene::GetGenericNode(const char* name) const
{
    return static_cast<OzmGenericNode*>(FindMember(OzmGenericNode::ClassId, name));
}

namespace {
OzmSceneCurveOnSurfaceCounter gCurveOnSurfaceCounter = nullptr;
}  // namespace

void OzmSetSceneCurveOnSurfaceCounter(OzmSceneCurveOnSurfaceCounter counter)
{
    gCurveOnSurfaceCounter = counter;
}

int OzmScene::GetCurveOnSurfaceCount() const
{
    return gCurveOnSurfaceCounter ? gCurveOnSurfaceCounter(*this) : 0;
}

// ---- Poses ----------------------------------------------------------------------

int OzmScene::GetPoseCount() const
{
    return CountMembers(OzmPose::ClassId);
}

OzmPose* OzmScene::GetPose(int index) const
{
    return static_cast<OzmPose*>(MemberAt(OzmPose::ClassId, index));
}

bool OzmScene::AddPose(OzmPose* pose)
{
    return pose && ConnectSrcObject(pose);
}

bool OzmScene::RemovePose(OzmPose* pose)
{
    return pose && DisconnectSrcObject(pose);
}

bool OzmScene::RemovePose(int index)
{
    // An index out of range makes GetPose answer null, which the pointer form turns into false.
    return RemovePose(GetPose(index));
}

// ---- Settings and information --------------------------------------------------------------

OzmGlobalSettings* OzmScene::GetGlobalSettings() const
{
    return static_cast<OzmGlobalSettings*>(GetSrcObject(OzmCriteria::ObjectType(OzmGlobalSettings::ClassId), 0));
}

void OzmScene::SetSceneInfo(OzmDocumentInfo* info)
{
    // Setting the info already held would destroy it and keep it.
    if (info && info == GetDocumentInfo()) return;
    SetDocumentInfo(info);
}

// ---- Animation -----------------------------------------------------------------------------

OzmObject* OzmScene::GetCurrentAnimationStackObject()
{
    if (mCurrentStack) return mCurrentStack;
    const OzmClassId stackClass = AnimStackClass();
    if (!stackClass.IsValid()) return nullptr;
    const int count = CountMembers(stackClass);
    OzmObject* current = nullptr;
    if (count > 1)
    {
        const OzmString active = ActiveAnimStackName.Get();
        current = FindMember(stackClass, active.Buffer());
    }
    SetCurrentStackCache(current ? current : MemberAt(stackClass, 0));
    return mCurrentStack;
}

bool OzmScene::SetCurrentAnimationStackObject(OzmObject* stack)
{
    // Null passes this test and clears the cache, so the next lookup searches again.
    if (stack && !stack->Is(AnimStackClass())) return false;
    // Setting the stack already cached returns early and leaves the evaluator's state alone.
    if (stack == mCurrentStack) return true;
    SetCurrentStackCache(stack);
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    if (evaluator && gHaveEvaluatorHooks && gEvaluatorHooks.mReset) gEvaluatorHooks.mReset(evaluator);
    return true;
}

void OzmScene::FlushEvaluatedNode(OzmNode* node)
{
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    if (evaluator && gHaveEvaluatorHooks && gEvaluatorHooks.mFlushNode) gEvaluatorHooks.mFlushNode(evaluator, node);
}

// ---- Take object maps ----------------------------------------------------------------------

OzmTakeObjectMap* OzmScene::CreateTakeObjectMap(const char* takeName)
{
    OzmTakeObjectMap* map = new OzmTakeObjectMap();
    try
    {
        // The new map starts with a count of 1, which stands for this scene. Until Add returns,
        // the set does not hold it, so an exception must delete it here.
        mTakeObjectMaps.Add(takeName, map);
    }
    catch (...)
    {
        delete map;
        throw;
    }
    return map;
}

OzmTakeObjectMap* OzmScene::FindTakeObjectMap(const char* takeName) const
{
    return static_cast<OzmTakeObjectMap*>(mTakeObjectMaps.Find(takeName));
}

void OzmScene::ReleaseTakeObjectMaps()
{
    while (mTakeObjectMaps.GetCount() > 0)
    {
        const int last = mTakeObjectMaps.GetCount() - 1;
        auto* map = static_cast<OzmTakeObjectMap*>(mTakeObjectMaps.GetFromIndex(last));
        mTakeObjectMaps.RemoveFromIndex(last);
        // Each scene gives up one reference, and the map is deleted by the one that brings the
        // count to 0. With two sharing scenes the first release leaves 1 and the map lives on; the
        // second deletes it.
        if (--map->mRefCount == 0) delete map;
    }
    mTakeObjectMaps.Clear();
}
