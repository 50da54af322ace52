/*
 * Keeps a character's links to scene nodes in step from three sides: the link table, the reference
 * property made for each link, and the back-reference each linked node holds. A link set by call
 * registers with its node and can reconnect the property; a connection made on the property comes
 * back through OnConnectionEvent and updates the link. The input, another character or a control
 * set plug, is likewise taken up when it is connected to the character itself. Initialization must
 * run first, since it makes the control set and hands the links their properties. A process-wide
 * set of live characters lets departing nodes be forgotten without touching a destroyed character.
 */
#include "animation/character/character.h"

#include <cstdio>
#include <unordered_set>

#include "animation/character/control_set.h"
#include "animation/character/control_set_plug.h"
#include "objects/data_type.h"
#include "objects/object_manager_link.h"
#include "scenegraph/clone_map.h"
#include "scenegraph/graph_cloner.h"
#include "scenegraph/node.h"

OzmClassId OzmCharacter::ClassId;

namespace {
// Added to the node id to form a link property's user tag: id 5 is tagged 1005, and
// OnConnectionEvent subtracts 1000 to get 5 back. A tag below 1000 gives a negative id, which
// ValidNodeId rejects.
constexpr int kUserTagBase = 1000;
constexpr int kLinkKind = 0;

// "<node name>Link" for every id, made once.
struct LinkPropertyNames
{
    // An id without a name leaves an empty string, which tells DefineProperties to make no
    // property for it.
    LinkPropertyNames()
    {
        for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
        {
            const char* name = nullptr;
            mNames[id][0] = '\0';
            if (OzmCharacter::GetCharacterNodeNameFromNodeId(id, name))
                std::snprintf(mNames[id], sizeof(mNames[id]), "%sLink", name);
        }
    }
    char mNames[OzmCharacter::eNodeIdCount][256];
};

const LinkPropertyNames& LinkNames()
{
    static const LinkPropertyNames names;
    return names;
}

// The cast folds both bounds into one test: a negative id becomes a very large unsigned number and
// fails.
bool ValidNodeId(int nodeId)
{
    return unsigned(nodeId) < unsigned(OzmCharacter::eNodeIdCount);
}

// The characters alive now: a node's back-reference names its character by
// address only, so the node's going reaches a character only through this.
using CharacterSet = std::unordered_set<const OzmObject*, std::hash<const OzmObject*>, std::equal_to<const OzmObject*>,
                                        OzmHookAllocator<const OzmObject*>>;
CharacterSet& LiveCharacters()
{
    static CharacterSet characters;
    return characters;
}

// Marks the definitions run by InitializeFrom, which hand the link
// properties to the links.
thread_local OzmCharacter* sInitializing = nullptr;
}  // namespace

// ---- OzmCharacterLink ------------------------------------------------------------------

OzmCharacterLink::OzmCharacterLink()
{
    Reset();
}

// mLinkProperty is left out here and in the assignment on purpose: the handle belongs to the slot
// in the character's table, not to the link's data. SetCharacterLink relies on this when it
// assigns a caller's link over a stored one.
OzmCharacterLink::OzmCharacterLink(const OzmCharacterLink& other)
    : mNode(other.mNode), mTemplateName(other.mTemplateName), mOffsetT(other.mOffsetT), mOffsetR(other.mOffsetR),
      mOffsetS(other.mOffsetS), mParentROffset(other.mParentROffset), mHasRotSpace(other.mHasRotSpace),
      mRLimits(other.mRLimits), mPreRotation(other.mPreRotation), mPostRotation(other.mPostRotation),
      mRotOrder(other.mRotOrder), mAxisLen(other.mAxisLen)
{}

OzmCharacterLink& OzmCharacterLink::operator=(const OzmCharacterLink& other)
{
    if (this == &other) return *this;
    mNode = other.mNode;
    mTemplateName = other.mTemplateName;
    mOffsetT = other.mOffsetT;
    mOffsetR = other.mOffsetR;
    mOffsetS = other.mOffsetS;
    mParentROffset = other.mParentROffset;
    mHasRotSpace = other.mHasRotSpace;
    mRLimits = other.mRLimits;
    mPreRotation = other.mPreRotation;
    mPostRotation = other.mPostRotation;
    mRotOrder = other.mRotOrder;
    mAxisLen = other.mAxisLen;
    return *this;
}

// Unlike an assignment, this drops the property handle as well. It does not tell the node, so an
// owner must remove the back-reference before calling it.
void OzmCharacterLink::Reset()
{
    mNode = nullptr;
    mTemplateName.Clear();
    mOffsetT = OzmVector4(0, 0, 0, 1);
    mOffsetR = OzmVector4(0, 0, 0, 1);
    mOffsetS = OzmVector4(1, 1, 1, 1);
    mParentROffset = OzmVector4(0, 0, 0, 1);
    mHasRotSpace = false;
    mRLimits = OzmLimits();
    mRLimits.SetMinActive(false, false, false);
    mRLimits.SetMaxActive(false, false, false);
    mRLimits.SetMin(OzmDouble3(0, 0, 0));
    mRLimits.SetMax(OzmDouble3(0, 0, 0));
    mPreRotation = OzmVector4(0, 0, 0, 1);
    mPostRotation = OzmVector4(0, 0, 0, 1);
    mRotOrder = 0;
    mAxisLen = 1.0;
    mLinkProperty = OzmProperty();
}

// ---- Creation --------------------------------------------------------------------------

OzmCharacter::OzmCharacter(OzmManager* manager, const char* name)
    : OzmConstraint(manager, name), mVersion(kInitialVersion), mControlSet(nullptr)
{
    LiveCharacters().insert(this);
}

OzmCharacter::~OzmCharacter()
{
    // Leaves the live set first, so that a node going from now on no longer reaches this
    // character.
    LiveCharacters().erase(this);
    delete mControlSet;
}

OzmCharacter* OzmCharacter::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmCharacter>(manager, name);
}

OzmCharacter* OzmCharacter::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmCharacter>(container, name);
}

OzmObject* OzmCharacter::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCharacter(manager, name), source);
}

// Links are cleared before the base class runs the definitions, because those fill in
// mLinkProperty; clearing afterwards would lose the handles. An existing control set is kept and
// only pointed at this character again.
void OzmCharacter::InitializeFrom(const OzmObject* source)
{
    mVersion = kInitialVersion;
    for (OzmCharacterLink& link : mLinks) link.Reset();
    if (!mControlSet) mControlSet = new OzmControlSet();
    mControlSet->SetCharacter(this);
    // The definitions (the constraint's, the solver's, then one reference
    // property per link) hand each link its property.
    OzmCharacter* const outer = sInitializing;
    // The previous value is saved and restored so that a character initialized while another is
    // being initialized does not end the outer one's state.
    sInitializing = this;
    OzmConstraint::InitializeFrom(source);
    sInitializing = outer;
}

void OzmCharacter::DefineProperties(bool force)
{
    OzmConstraint::DefineProperties(force);
    OzmDefineCharacterProperties(*this, *this, force);
    const LinkPropertyNames& names = LinkNames();
    const bool initializing = sInitializing == this;
    for (int id = 0; id < eNodeIdCount; ++id)
    {
        if (!names.mNames[id][0]) continue;
        OzmProperty property = OzmProperty::Create(RootProperty, OzmReferenceObjectDT, names.mNames[id], "", true);
        if (!property.IsValid()) continue;
        if (property.GetUserTag() != id + kUserTagBase) property.SetUserTag(id + kUserTagBase);
        // Only the definitions run by InitializeFrom bind the handles; a later call still creates
        // missing properties and corrects tags but leaves the links alone.
        if (initializing) mLinks[id].mLinkProperty = property;
    }
}

OzmStringList OzmCharacter::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Character");
    return flags;
}

// ---- Links -----------------------------------------------------------------------------

OzmCharacterLink* OzmCharacter::GetCharacterLinkPtr(int nodeId)
{
    return ValidNodeId(nodeId) ? &mLinks[nodeId] : nullptr;
}

// A slot counts as set when it has a node or at least a template name. A null link pointer just
// asks whether it is set; on false the caller's link is not written.
bool OzmCharacter::GetCharacterLink(int nodeId, OzmCharacterLink* link) const
{
    if (!ValidNodeId(nodeId)) return false;
    const OzmCharacterLink& stored = mLinks[nodeId];
    if (!stored.mNode && stored.mTemplateName.IsEmpty()) return false;
    if (link) *link = stored;
    return true;
}

// Moves the slot from its old node to the new one: the back-reference goes from the old node
// before the data is overwritten, while its pointer is still known, and is then added to the new
// node. Pass false for updateLinkProperty when the call itself comes from a connection event, or
// the property would be reconnected from inside its own event.
bool OzmCharacter::SetCharacterLink(int nodeId, const OzmCharacterLink& link, bool updateLinkProperty)
{
    if (!ValidNodeId(nodeId)) return false;
    OzmCharacterLink& stored = mLinks[nodeId];
    if (stored.mNode) stored.mNode->RemoveCharacterLink(this, kLinkKind, nodeId, 0);
    stored = link;
    if (stored.mNode) stored.mNode->AddCharacterLink(this, kLinkKind, nodeId, 0);
    if (updateLinkProperty && stored.mLinkProperty.IsValid())
    {
        // The connection events bring the link back onto the new node.
        OzmNode* node = stored.mNode;
        // The node is copied out first because disconnecting raises an event that sets
        // stored.mNode to null. Connecting the copy raises another, which sets the link's node
        // again. With a null node the property simply ends up unconnected.
        OzmProperty property = stored.mLinkProperty;
        property.DisconnectAllSrcObject();
        if (node) property.ConnectSrcObject(node);
    }
    return true;
}

// Clears the pointer without calling back into the node, which is on its way out. The comparison
// protects a slot that has meanwhile been given another node. Kinds other than kLinkKind belong to
// the control set.
void OzmCharacter::ForgetNode(const OzmNode* node, int kind, int id, int subId)
{
    if (kind == kLinkKind)
    {
        if (ValidNodeId(id) && mLinks[id].mNode == node) mLinks[id].mNode = nullptr;
    }
    else if (mControlSet)
    {
        mControlSet->ForgetNode(node, kind, id, subId);
    }
}

// ---- Input -----------------------------------------------------------------------------

void OzmCharacter::AssignInput(OzmProperty& property, OzmObject* object)
{
    SetReferenceObject(property, object);
}

// An object of the wrong class, or null, changes nothing, so callers may pass whatever was
// connected. An accepted one is stored twice: in SourceObject, which GetInputType and
// GetInputObject read, and in the property for its kind.
void OzmCharacter::SetInput(EInputType inputType, OzmObject* object)
{
    if (!object) return;
    if (inputType == eInputCharacter)
    {
        if (!object->Is(ClassId)) return;
        AssignInput(SourceObject, object);
        AssignInput(Character, object);
    }
    else if (inputType == eInputMarkerSet)
    {
        if (!OzmControlSetPlug::ClassId.IsValid() || !object->Is(OzmControlSetPlug::ClassId)) return;
        AssignInput(SourceObject, object);
        AssignInput(ControlSet, object);
    }
}

// The type is worked out from the connected object's class and not stored. No input and an object
// of any other class both give the stance pose.
OzmCharacter::EInputType OzmCharacter::GetInputType() const
{
    const OzmObject* input = GetReferenceObject(SourceObject);
    if (!input) return eInputStancePose;
    if (input->Is(ClassId)) return eInputCharacter;
    if (OzmControlSetPlug::ClassId.IsValid() && input->Is(OzmControlSetPlug::ClassId)) return eInputMarkerSet;
    return eInputStancePose;
}

OzmObject* OzmCharacter::GetInputObject() const
{
    return SourceObject.GetSrcObject(0);
}

// ---- Connection events -----------------------------------------------------------------

bool OzmCharacter::OnConnectionEvent(const OzmConnectionEvent& event)
{
    const OzmProperty* source = event.GetSrc();
    const OzmProperty* destination = event.GetDst();
    const OzmConnectionEvent::EType kind = event.GetType();
    if (source && destination && RootProperty.IsValid())
    {
        // Only a connection from a whole object counts; one from an object's ordinary property
        // leaves this null.
        OzmObject* sourceObject = source->IsRoot() ? source->GetOzmObject() : nullptr;
        if (*destination == RootProperty)
        {
            // One connection per source to the character itself.
            if (kind == OzmConnectionEvent::eAskConnect && source->IsConnectedDstObject(this)) return false;
            // The connection is checked again after the event, so an input is taken only when the
            // source really is connected.
            if (kind == OzmConnectionEvent::eAfterConnect && sourceObject &&
                RootProperty.IsConnectedSrcObject(sourceObject))
            {
                if (OzmControlSetPlug::ClassId.IsValid() && sourceObject->Is(OzmControlSetPlug::ClassId))
                {
                    // The control set takes over the plug's contents before the plug is registered
                    // as input.
                    if (mControlSet) mControlSet->FromPlug(*static_cast<OzmControlSetPlug*>(sourceObject));
                    SetInput(eInputMarkerSet, sourceObject);
                }
                else
                {
                    SetInput(eInputCharacter, sourceObject);
                }
            }
        }
        else if (OzmNode* node = OzmCast<OzmNode>(sourceObject);
                 node && !destination->IsRoot() && destination->GetOzmObject() == this)
        {
            const int id = destination->GetUserTag() - kUserTagBase;
            const bool connected = kind == OzmConnectionEvent::eAfterConnect && destination->IsConnectedSrcObject(node);
            if (ValidNodeId(id) && (connected || kind == OzmConnectionEvent::eBeforeDisconnect))
            {
                // Starts from a copy of the stored link so that only the node changes: after a
                // disconnection the template name, offsets and limits are still there for the next
                // node.
                OzmCharacterLink link(mLinks[id]);
                link.mNode = connected ? node : nullptr;
                SetCharacterLink(id, link, false);
            }
        }
    }
    return OzmConstraint::OnConnectionEvent(event);
}

// ---- Copy, clone, reset ----------------------------------------------------------------

OzmObject& OzmCharacter::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const OzmCharacter& other = static_cast<const OzmCharacter&>(source);
    OzmConstraint::CopyFrom(source);
    OzmCharacterLink link;
    for (int id = 0; id < eNodeIdCount; ++id)
    {
        // Slots the source has not set are skipped, so this character keeps what it has there.
        if (!other.GetCharacterLink(id, &link)) continue;
        // Settings are copied but nodes are not: the copy must not drive the source's nodes.
        // Passing true below also disconnects the slot's property from any node it had.
        link.mNode = nullptr;
        SetCharacterLink(id, link, true);
    }
    if (!mControlSet || !other.mControlSet) return *this;
    OzmControlSet& set = *mControlSet;
    const OzmControlSet& from = *other.mControlSet;
    set.SetType(from.GetType());
    set.SetUseAxis(from.GetUseAxis());
    set.SetLockTransform(from.GetLockTransform());
    set.SetLock3DPick(from.GetLock3DPick());
    OzmControlSetLink setLink;
    for (int id = 0; id < eNodeIdCount; ++id)
    {
        if (!from.GetControlSetLink(id, &setLink)) continue;
        setLink.mNode = nullptr;
        set.SetControlSetLink(id, setLink);
    }
    OzmEffector effector;
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
    {
        if (!from.GetEffector(id, &effector)) continue;
        effector.mNode = nullptr;
        set.SetEffector(id, effector);
    }
    return *this;
}

// With a clone map, the node's counterpart is the clone recorded there, made now if it is still
// due. A node without a record is not part of the cloning and gives null, which leaves the slot
// empty. Without a map the node is cloned on the spot.
OzmNode* OzmCharacter::CloneCounterpart(OzmNode* node, OzmCloneSet* cloneSet, OzmObject* container)
{
    if (!node) return nullptr;
    OzmCloneMap* map = dynamic_cast<OzmCloneMap*>(cloneSet);
    if (!map)
    {
        // The node comes with what it depends on (its attribute, skins, ...).
        return OzmCast<OzmNode>(OzmCloneWithDependents(node, nullptr, container));
    }
    OzmCloneRecord* record = map->Find(node);
    if (!record) return nullptr;
    if (OzmNode* clone = OzmCast<OzmNode>(record->mClone)) return clone;
    OzmNode* clone = OzmCast<OzmNode>(node->Clone(record->mCloneType, container, cloneSet));
    // Recorded so that the next slot naming the same node gets this clone and not another one.
    record->mClone = clone;
    return clone;
}

OzmObject* OzmCharacter::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    if (cloneType != eDeepClone) return OzmConstraint::Clone(cloneType, container, cloneSet);
    OzmCloneMap* map = dynamic_cast<OzmCloneMap*>(cloneSet);
    OzmCloneRecord* record = map ? map->Find(this) : nullptr;
    // Already cloned in this run, perhaps by way of another object: that clone is handed out
    // again.
    if (record && record->mClone && record->mClone->Is(ClassId)) return record->mClone;

    OzmObject* made =
        GetManager() ? OzmManagerCreateObject(GetManager(), GetClassId(), GetName(), container, nullptr) : nullptr;
    if (!made || !made->Is(ClassId)) return nullptr;
    OzmCharacter* clone = static_cast<OzmCharacter*>(made);
    clone->CopyFrom(*this);
    // Recorded before the nodes are cloned, so a request for this character's clone made during
    // that work with the same map finds it.
    if (record) record->mClone = clone;
    if (!mControlSet || !clone->mControlSet) return clone;

    // The clone's control set drives the nodes' counterparts.
    OzmControlSet& set = *clone->mControlSet;
    // CopyFrom emptied the node pointers; this pass sets the same links again, now with the
    // counterparts.
    OzmControlSetLink link;
    for (int id = 0; id < eNodeIdCount; ++id)
    {
        if (!mControlSet->GetControlSetLink(id, &link)) continue;
        link.mNode = CloneCounterpart(link.mNode, cloneSet, container);
        set.SetControlSetLink(id, link);
    }
    OzmEffector effector;
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
    {
        if (mControlSet->GetEffector(id, &effector))
        {
            effector.mNode = CloneCounterpart(effector.mNode, cloneSet, container);
            set.SetEffector(id, effector);
        }
        // The auxiliary sets are asked for even when the effector itself is not set, since each
        // has its own node.
        for (int setId = OzmEffector::eAux1Set; setId < OzmEffector::eSetIdCount; ++setId)
        {
            OzmNode* node = nullptr;
            if (mControlSet->GetEffectorAux(id, &node, setId))
                set.SetEffectorAux(id, CloneCounterpart(node, cloneSet, container), setId);
        }
    }
    return clone;
}

void OzmCharacter::Reset()
{
    SetInitialName("");
    for (int id = 0; id < eNodeIdCount; ++id)
    {
        OzmCharacterLink& link = mLinks[id];
        // The node's back-reference must go while mNode still names it; link.Reset then clears the
        // pointer.
        if (link.mNode) link.mNode->RemoveCharacterLink(this, kLinkKind, id, 0);
        link.Reset();
    }
    if (mControlSet) mControlSet->Reset();
}

void OzmCharacter::TearDown(bool recursive)
{
    // Comes before the control set is deleted, because it also resets that set and detaches the
    // linked nodes. The pointer is then nulled so that the destructor does not delete it twice.
    Reset();
    delete mControlSet;
    mControlSet = nullptr;
    OzmConstraint::TearDown(recursive);
}

// ---- Hooks -----------------------------------------------------------------------------

namespace {
// The set is searched by address alone, without reading the object. The cast is valid only after a
// match, since only OzmCharacter constructors add entries.
void ForgetGoingNode(OzmObject* character, OzmNode* node, int kind, int id, int subId)
{
    // Only a live character is asked: callers may have named other objects.
    if (character && LiveCharacters().count(character) > 0)
        static_cast<OzmCharacter*>(character)->ForgetNode(node, kind, id, subId);
}
}  // namespace

// Until this has run, a departing node is not reported to ForgetNode through this hook, and links
// could keep its address.
void OzmInstallCharacterNodeHooks()
{
    OzmSetNodeCharacterLinkHook(ForgetGoingNode);
}

void OzmRemoveCharacterNodeHooks()
{
    OzmSetNodeCharacterLinkHook(nullptr);
}
