/*
 * Gives a property its animation: a curve node holds one child property per channel under a
 * compound, and the first curve connected to a channel supplies that channel's value over time.
 * GetPropertyCurve ties a node to both property and layer, and builds node and curve on request.
 * Evaluation reads a cache of channel ids and first curves, rebuilt after a connection event or a
 * change of the property table. With quaternion interpolation on, it goes through a mirror of
 * engine curves instead. That mirror borrows the engines of connected curves, so it must let go of
 * them before it is cleared or deleted.
 */
#include "animation/anim_curve_node.h"

#include <cstring>
#include <typeinfo>

#include "animation/anim_layer.h"
#include "animation/character/character.h"
#include "base/alloc.h"
#include "base/ozm_array.h"
#include "objects/class_registry.h"
#include "objects/connection_point.h"
#include "objects/data_type.h"
#include "objects/object_manager_link.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/evaluation_state.h"
#include "scenegraph/graph_cloner.h"
#include "scenegraph/node_pivot_data.h"
#include "scenegraph/scene.h"

namespace {
// Indexed by component number, so component 10 of a matrix is the channel "A" and component 15 is
// "F".
const char* const kMatrixChannels[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                         "8", "9", "A", "B", "C", "D", "E", "F"};
const char* const kVectorChannels[4] = {"X", "Y", "Z", "W"};

OzmCriteria CurveCriteria()
{
    return OzmCriteria::ObjectType(OzmAnimCurve::ClassId);
}

OzmCriteria NodeCriteria()
{
    return OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
}

// The node name a channel or property name stands for.
bool Equal(const char* a, const char* b)
{
    // A null name counts as the empty one, so two null names are equal and neither reaches strcmp.
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}
}  // namespace

OzmClassId OzmAnimCurveNode::ClassId;

// ---------------------------------------------------------------------------
// Life

OzmAnimCurveNode* OzmAnimCurveNode::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAnimCurveNode*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAnimCurveNode* OzmAnimCurveNode::Create(OzmObject* container, const char* name)
{
    // The manager is taken from the container, so a container that has none cannot hold a new
    // node.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmAnimCurveNode*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmAnimCurveNode::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAnimCurveNode(manager, name), source);
}

// The pointers are nulled, not freed, because a new node has nothing of its own yet and must not
// share a mirror or cache with its source. A counted total of -1 means not counted, which makes
// the next CountChannels walk the channels.
void OzmAnimCurveNode::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mMirror = nullptr;
    mMirrorOwnership = nullptr;
    mMirrorChannelCount = 0;
    mChannelCache = nullptr;
    mChannelCacheCount = mChannelCacheCapacity = 0;
    mChannelsKnown = false;
    mCountedChannels = -1;
    mTransformKind = 0;
    mQuatInterpolation = 0;
    mChannelLayout = 0;
}

void OzmAnimCurveNode::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    Channels = OzmProperty::Create(RootProperty, OzmCompoundDT, "d", "", true);
}

// The cache and the mirror go first, while the base object is still whole. The Channels handle is
// emptied after the base teardown, so that it does not go on referring to a table of a node that
// is gone.
void OzmAnimCurveNode::TearDown(bool recursive)
{
    OzmMemFreeIfSet(mChannelCache);
    mChannelCache = nullptr;
    mChannelCacheCount = mChannelCacheCapacity = 0;
    mChannelsKnown = false;
    mCountedChannels = -1;
    ReleaseVFCurveNode();
    OzmObject::TearDown(recursive);
    Channels = OzmProperty();
}

OzmObject& OzmAnimCurveNode::CopyFrom(const OzmObject& source)
{
    // Copying needs the very same class id, not just a related class, because the cast below
    // relies on it. Otherwise the node is left as it was.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmAnimCurveNode&>(source);
    OzmObject::CopyFrom(source);
    mChannelLayout = other.mChannelLayout;
    Channels.CopyValue(other.Channels);
    mQuatInterpolation = other.mQuatInterpolation;
    return *this;
}

// True only for a direct child of Channels on this very node. A property nested deeper, or a
// channel of another node, does not count.
bool OzmAnimCurveNode::IsChannel(const OzmProperty* property) const
{
    return property && property->IsValid() && property->GetOzmObject() == this && Channels.IsValid() &&
           property->GetParent() == Channels;
}

bool OzmAnimCurveNode::OnConnectionEvent(const OzmConnectionEvent& event)
{
    const OzmConnectionEvent::EType type = event.GetType();
    // The channel cache holds plain curve pointers, so it is dropped already before a disconnect.
    // An evaluation that happened between the two events would otherwise use a curve that is
    // leaving.
    if (type == OzmConnectionEvent::eBeforeDisconnect || type == OzmConnectionEvent::eAfterDisconnect ||
        type == OzmConnectionEvent::eAfterConnect)
        mChannelsKnown = false;
    if (type == OzmConnectionEvent::eAfterConnect || type == OzmConnectionEvent::eAfterDisconnect)
        OzmTouchAnimStructure();
    // A channel whose curves change makes the mirror stale: it may hold the
    // engine curve of a curve on its way out.
    if ((type == OzmConnectionEvent::eBeforeDisconnect || type == OzmConnectionEvent::eAfterDisconnect ||
         type == OzmConnectionEvent::eAfterConnect) &&
        mMirror && (IsChannel(event.GetSrc()) || IsChannel(event.GetDst())))
        ReleaseVFCurveNode();

    // The property at the other end of the root, whichever end the
    // operation was asked on, holds a cached value that the node's curves
    // made or now make; the scene is looked up only for such a property,
    // and not at all while no evaluator holds a property's value.
    if (event.GetSrc() && event.GetDst() &&
        (type == OzmConnectionEvent::eAfterConnect || type == OzmConnectionEvent::eAfterDisconnect) &&
        OzmEvaluationState::AnyPropertyRecords())
    {
        const OzmPropertyReference root = RootProperty.GetReference();
        const OzmProperty* other = nullptr;
        if (event.GetSrc()->GetReference() == root)
            other = event.GetDst();
        else if (event.GetDst()->GetReference() == root)
            other = event.GetSrc();
        // A connection of the root to itself has no outside property whose cached value could be
        // stale, so it needs no scene.
        OzmScene* scene = other && other->IsValid() && other->GetReference() != root ? GetScene() : nullptr;
        if (OzmAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr)
        {
            OzmProperty property = *other;
            evaluator->Flush(property);
        }
    }
    return OzmObject::OnConnectionEvent(event);
}

bool OzmAnimCurveNode::OnPropertyEvent(EPropertyEvent kind, OzmProperty& property)
{
    // A channel's value stands in for a missing curve: changing it is
    // seen as a key edit is.
    if (kind == eAfterSetValue) OzmNodePivotData::NoteCurveEdit();
    return OzmObject::OnPropertyEvent(kind, property);
}

namespace {
// What channel.GetName() reads, without a copy: a channel is asked for by
// name once per curve made, and a node made for a property takes its name.
const char* ChannelName(const OzmProperty& channel)
{
    const OzmPropertyReference reference = channel.GetReference();
    OzmPropertyTable* table = reference.mTable;
    // The returned text is borrowed from the table or the owner. Id 0 is the root property, which
    // is known by its owner's name; an id of -1 or a missing table gives the empty name.
    if (!table || reference.mId == -1) return "";
    if (reference.mId == 0 && table->GetOwner()) return table->GetOwner()->GetName();
    const OzmPropertyInfo* info = table->GetInfo(reference.mId);
    return info ? info->GetName() : "";
}

OzmScene* SceneOf(const OzmObject* object)
{
    return object ? OzmCast<OzmScene>(object->GetDocument()) : nullptr;
}

// The first destination of object of the named class; null while that
// class is not registered.
OzmObject* FirstDestinationOf(const OzmObject* object, const char* className)
{
    const OzmClassId classId = OzmFindClass(className);
    if (!object || !classId.IsValid()) return nullptr;
    return object->GetDstObject(OzmCriteria::ObjectType(classId), 0);
}

bool IsCurveNode(const OzmObject* object)
{
    return object && object->Is(OzmAnimCurveNode::ClassId);
}

// Only the first layer counts: a node connected to several layers is reported as belonging to the
// one at index 0.
OzmObject* CurveNodeLayer(const OzmObject* curveNode)
{
    return FirstDestinationOf(curveNode, "OzmAnimLayer");
}

OzmObject* LayerStack(const OzmObject* layer)
{
    return FirstDestinationOf(layer, "OzmAnimStack");
}

bool IsCharacter(const OzmObject* object)
{
    // The class id is tested first because the character class may not be registered yet.
    // CharacterInputObject depends on this test for its static cast.
    return object && OzmCharacter::ClassId.IsValid() && object->Is(OzmCharacter::ClassId);
}

OzmObject* CharacterInputObject(const OzmObject* character)
{
    return IsCharacter(character) ? static_cast<const OzmCharacter*>(character)->GetInputObject() : nullptr;
}

// Kept in static storage because RegisterHooks hands out its address, which must stay valid after
// that call returns.
const OzmGraphClonerAnimationHooks kCloneHooks = {&IsCurveNode, &CurveNodeLayer, &LayerStack, &IsCharacter,
                                                  &CharacterInputObject};
}  // namespace

void OzmAnimCurveNode::RegisterHooks()
{
    OzmSetGraphClonerAnimationHooks(&kCloneHooks);
}

void OzmAnimCurveNode::UnregisterHooks()
{
    OzmSetGraphClonerAnimationHooks(nullptr);
}

// A property can have one node per layer, so the node wanted is the one that is a source of both.
// With create set, a missing node is made and connected to both, then a missing curve is made on
// its first channel. For a property "Lcl Translation" holding three doubles, that is the X channel
// of a node named "T". Without create, whatever is missing gives null.
OzmAnimCurve* OzmAnimCurveNode::GetPropertyCurve(OzmProperty& property, OzmObject* layer, bool create)
{
    if (!property.IsValid() || !layer) return nullptr;
    OzmAnimCurveNode* node = nullptr;
    const int count = property.GetSrcObjectCount(NodeCriteria());
    for (int i = 0; i < count && !node; ++i)
    {
        auto* candidate = static_cast<OzmAnimCurveNode*>(property.GetSrcObject(NodeCriteria(), i));
        if (candidate && layer->IsConnectedSrcObject(candidate)) node = candidate;
    }
    if (!node)
    {
        if (!create) return nullptr;
        // The layer's scene is preferred, and that of the property's object is the fallback. With
        // neither, CreateTypedCurveNode returns null and nothing has been connected.
        OzmScene* scene = SceneOf(layer);
        if (!scene) scene = SceneOf(property.GetOzmObject());
        node = CreateTypedCurveNode(property, scene);
        if (!node) return nullptr;
        layer->ConnectSrcObject(node);
        property.ConnectSrcObject(node);
    }
    // Held in a local string so that its buffer lasts through both calls below. The property's
    // full name still finds the node, since Find shortens "Lcl Translation" to "T" before
    // comparing.
    const OzmString name = property.GetName();
    OzmAnimCurve* curve = node->GetCurve(0, 0, name.Buffer());
    // The cast selects the overload that takes a channel name, as a bare null could also mean
    // another overload. A null channel name stands for the first channel.
    if (!curve && create) curve = node->CreateCurve(name.Buffer(), static_cast<const char*>(nullptr));
    return curve;
}

bool OzmAnimCurveNode::HasSourceConnections(const OzmProperty& property)
{
    // The typed queries read the property's own entry only (one seen
    // through the class root does not count).
    const OzmConnectionPoint* point = OzmOwnConnectionPoint(property.GetReference());
    return point && point->GetSrcCount() > 0;
}

OzmScene* OzmAnimCurveNode::GetScene() const
{
    return SceneOf(this);
}

// Returns either the pointer it was given or a literal, so the result lives at least as long as
// the argument. "Lcl Rotation" gives "R", while "Lcl Rotations" and a bare "Lcl " come back
// unchanged, and null gives the empty name.
const char* OzmAnimCurveNode::MapTransformName(const char* name)
{
    if (!name) return "";
    // By the first letter after "Lcl ": one compare of the whole at most.
    if (name[0] != 'L' || name[1] != 'c' || name[2] != 'l' || name[3] != ' ') return name;
    static constexpr const char* kTransforms[][2] = {{"Translation", "T"}, {"Rotation", "R"}, {"Scaling", "S"}};
    for (const auto& transform : kTransforms)
        if (name[4] == transform[0][0]) return std::strcmp(name + 4, transform[0]) == 0 ? transform[1] : name;
    return name;
}

// Makes a node in the scene with one channel per component, each starting at the property's
// current value. A three-double property "Lcl Translation" holding 1, 2, 3 gives a node "T" with X
// = 1, Y = 2, Z = 3, layout 3 and transform kind 1. The node is not connected to the property
// here; GetPropertyCurve does that itself.
OzmAnimCurveNode* OzmAnimCurveNode::CreateTypedCurveNode(const OzmProperty& property, OzmScene* scene)
{
    if (!scene || !property.IsValid()) return nullptr;
    const OzmDataType dataType = property.GetPropertyDataType();
    const EOzmType type = dataType.GetType();
    // Stays 0 for types not listed below, which then get a single channel of the property's own
    // type and name.
    int components = 0;
    if (type == OzmDouble2DT.GetType())
        components = 2;
    else if (type == OzmDouble3DT.GetType() || type == OzmColor3DT.GetType())
        components = 3;
    else if (type == OzmDouble4DT.GetType() || type == OzmColor4DT.GetType())
        components = 4;
    else if (type == OzmDouble4x4DT.GetType())
        components = 16;

    // A property's name is a pooled text that outlives the node made here;
    // only the root's name is the owner's, which a new object may change.
    OzmString rootName;
    const char* propertyName = ChannelName(property);
    // rootName is declared outside this statement so that the copied text is still there when the
    // node and its channel are named.
    if (property.GetId() == 0) propertyName = (rootName = propertyName).Buffer();
    const char* nodeName = MapTransformName(propertyName);
    OzmAnimCurveNode* node = Create(static_cast<OzmObject*>(scene), nodeName);
    if (!node) return nullptr;

    // The kinds are 1 translation, 2 rotation, 3 scaling and 4 quaternion, and GetMirrorTypeName
    // uses them as an index. The order of the tests matters: a quaternion property whose node is
    // named "R" gets 2, because the rotation test accepts the name first.
    node->mTransformKind = 0;
    if (dataType.Is(OzmLocalTranslationDT) || Equal(nodeName, "T"))
        node->mTransformKind = 1;
    else if (dataType.Is(OzmLocalRotationDT) || Equal(nodeName, "R"))
        node->mTransformKind = 2;
    else if (dataType.Is(OzmLocalQuaternionDT))
        node->mTransformKind = 4;
    else if (dataType.Is(OzmLocalScalingDT) || Equal(nodeName, "S"))
        node->mTransformKind = 3;

    // A node without channels yet takes its distinct names without a search
    // for each among those before it.
    const bool search = node->Channels.GetChild().IsValid();
    // The matrix case writes 16 ids here, so kCountedIds must not fall below 16.
    int ids[kCountedIds];
    if (components > 0)
    {
        // Indexed by the component count. Entries 0 and 1 only fill the gap, since the count is 2,
        // 3, 4 or 16 in this branch and 16 is handled apart. Colours are read as plain doubles of
        // the same count.
        static constexpr EOzmType kRead[] = {eOzmUndefined, eOzmUndefined, eOzmDouble2, eOzmDouble3, eOzmDouble4};
        double values[16] = {};
        property.Get(values, components == 16 ? eOzmDouble4x4 : kRead[components]);
        // Records how many channels belong to the node by design. ResetChannels keeps that many
        // and removes those that follow.
        node->mChannelLayout = OzmUChar(components);
        for (int i = 0; i < components; ++i)
        {
            const char* name = components == 16 ? kMatrixChannels[i] : kVectorChannels[i];
            OzmProperty channel = OzmProperty::Create(node->Channels, OzmDoubleDT, name, "", search);
            channel.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
            channel.Set(&values[i], eOzmDouble, true);
            ids[i] = channel.GetId();
        }
    }
    else
    {
        // The single channel keeps the property's own data type, so its value is copied whole and
        // not read as a double.
        node->mChannelLayout = 1;
        OzmProperty channel = OzmProperty::Create(node->Channels, dataType, propertyName, "", search);
        channel.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
        channel.CopyValue(property);
        ids[0] = channel.GetId();
    }
    // Only a node that started empty has exactly these channels. Had there been others before, the
    // ids gathered here would be an incomplete list.
    if (!search) node->KnowChannels(ids, components > 0 ? components : 1);
    return node;
}

void OzmAnimCurveNode::KnowChannels(const int* ids, int count) const
{
    // The channels a node was made with are its only ones: the first
    // request for one by index or name (one per curve made) finds them
    // counted. The walk visits them by id, so only ids that rise from the
    // parent's on are known without it.
    const OzmPropertyTable* table = Channels.GetTable();
    if (!table || count > kCountedIds) return;
    // The index advances inside the loop header, where the id just checked becomes the lower bound
    // for the next. With the parent at 5, ids 6, 7, 8 pass, while 6, 9, 8 stop at the last one;
    // nothing is recorded then and the next request walks the channels.
    for (int i = 0, after = Channels.GetId(); i < count; after = ids[i++])
        if (ids[i] <= after) return;
    std::memcpy(mCountedIds, ids, size_t(count) * sizeof(int));
    mCountedChannels = count;
    mCountedTable = table;
    // Taken after the channels were made, so their own creation does not outdate the record, while
    // a later change of the table does.
    mCountedTableChanges = table->GetChangeCount();
}

// ---------------------------------------------------------------------------
// Channels

bool OzmAnimCurveNode::ChannelCacheIsCurrent() const
{
    const OzmPropertyTable* table = Channels.GetTable();
    // Two checks are needed, because they watch different things: connection events clear
    // mChannelsKnown when curves come or go, and the table's change count shows changes to the
    // properties themselves.
    return mChannelsKnown && table && table->GetChangeCount() == mKnownTableChanges;
}

int OzmAnimCurveNode::GetChannelsCount() const
{
    // Evaluation asks for every node it evaluates: the cache answers.
    if (ChannelCacheIsCurrent()) return mChannelCacheCount;
    const OzmPropertyTable* table = nullptr;
    return CountChannels(table);
}

// Returns the number of channels and hands back the table it belongs to. The ids from the last
// walk are reused while the table and its change count are the same; otherwise the channels are
// walked again.
int OzmAnimCurveNode::CountChannels(const OzmPropertyTable*& table) const
{
    table = Channels.GetTable();
    if (mCountedChannels >= 0 && table && table == mCountedTable && table->GetChangeCount() == mCountedTableChanges)
        return mCountedChannels;
    int count = 0;
    // Only the first kCountedIds ids are kept, but the count runs on. A result above kCountedIds
    // therefore tells callers that the id list is incomplete.
    for (OzmProperty c = Channels.GetChild(); c.IsValid(); c = c.GetSibling(), ++count)
        if (count < kCountedIds) mCountedIds[count] = c.GetId();
    // Without a table nothing is remembered, and the next call counts anew.
    mCountedChannels = table ? count : -1;
    mCountedTable = table;
    mCountedTableChanges = table ? table->GetChangeCount() : 0;
    return count;
}

OzmProperty OzmAnimCurveNode::GetChannel(int index) const
{
    // A curve is made per channel, each asking for its channel by index.
    const OzmPropertyTable* table = nullptr;
    // The order of the tests matters: CountChannels fills both the table and mCountedIds, so they
    // may be read only after it. The cast is there because a property handle takes a table it
    // could change.
    if (index >= 0 && index < kCountedIds && index < CountChannels(table) && table)
        return OzmProperty(const_cast<OzmPropertyTable*>(table), mCountedIds[index]);
    // Reached for an index past the end, past the recorded ids, or below 0. Too large an index
    // runs off the last sibling and gives an invalid property. A negative one gives the first
    // channel, because the loop does not run, so callers that must refuse it test for it
    // themselves.
    OzmProperty channel = Channels.GetChild();
    for (int i = 0; i < index && channel.IsValid(); ++i) channel = channel.GetSibling();
    return channel;
}

OzmProperty OzmAnimCurveNode::GetChannel(const char* name) const
{
    // Null and empty names differ: null stands for the first channel, while an empty name finds
    // nothing.
    if (!name) return Channels.GetChild();
    if (!*name || !Channels.IsValid()) return OzmProperty();
    OzmProperty channels = Channels;
    channels.BeginCreateOrFindProperty();
    OzmProperty channel = channels.Find(name, true);
    channels.EndCreateOrFindProperty();
    return channel;
}

// Calls test on each channel in order and returns the index of the first it accepts, or -1. A test
// that always answers false visits every channel, which GetAnimationInterval uses. The test must
// not add or remove channels, since the recorded ids are read while it runs.
template <class F>
int OzmAnimCurveNode::FindChannel(F&& test) const
{
    const OzmPropertyTable* table = nullptr;
    const int count = CountChannels(table);
    if (table && count <= kCountedIds)
    {
        for (int i = 0; i < count; ++i)
            if (test(OzmProperty(const_cast<OzmPropertyTable*>(table), mCountedIds[i]))) return i;
        return -1;
    }
    int index = 0;
    for (OzmProperty c = Channels.GetChild(); c.IsValid(); c = c.GetSibling(), ++index)
        if (test(c)) return index;
    return -1;
}

int OzmAnimCurveNode::GetChannelIndex(const char* name) const
{
    // A null or empty name means the first channel, index 0, even when the node has none. An
    // unknown name gives -1.
    if (!name || !*name) return 0;
    return FindChannel([name](const OzmProperty& channel) { return std::strcmp(ChannelName(channel), name) == 0; });
}

OzmString OzmAnimCurveNode::GetChannelName(int index) const
{
    // Tested here because GetChannel would answer a negative index with the first channel.
    if (index < 0) return OzmString();
    OzmProperty channel = GetChannel(index);
    return channel.IsValid() ? channel.GetName() : OzmString();
}

namespace {
// T must be the type that the enum value names, since the value is passed on by address alone. An
// existing channel of the same name is left with its value and the result is false, so adding
// twice does not overwrite.
template <class T>
bool AddChannelOf(OzmProperty& channels, const OzmAnimCurveNode& node, const char* name, const T& value, EOzmType type)
{
    if (!name || !*name || node.GetChannel(name).IsValid() || !channels.IsValid()) return false;
    channels.BeginCreateOrFindProperty();
    OzmProperty channel = OzmProperty::Create(channels, OzmGetDataTypeFromEnum(type), name, "", true);
    const bool made = channel.IsValid();
    if (made) channel.Set(&value, type, true);
    channels.EndCreateOrFindProperty();
    return made;
}
}  // namespace

bool OzmAnimCurveNode::AddChannel(const char* name, double value)
{
    return AddChannelOf(Channels, *this, name, value, eOzmDouble);
}

bool OzmAnimCurveNode::AddChannel(const char* name, const OzmString& value)
{
    return AddChannelOf(Channels, *this, name, value, eOzmString);
}

void OzmAnimCurveNode::SetChannelValue(const char* name, double value)
{
    // An unknown name is ignored and no channel is made for it; AddChannel does that.
    OzmProperty channel = GetChannel(name);
    if (channel.IsValid()) channel.Set(&value, eOzmDouble, true);
}

void OzmAnimCurveNode::SetChannelValue(int index, double value)
{
    OzmProperty channel = GetChannel(index);
    if (channel.IsValid()) channel.Set(&value, eOzmDouble, true);
}

void OzmAnimCurveNode::SetChannelValue(const char* name, const OzmString& value)
{
    OzmProperty channel = GetChannel(name);
    OzmString copy(value);
    if (channel.IsValid()) channel.Set(&copy, eOzmString, true);
}

void OzmAnimCurveNode::SetChannelValue(int index, const OzmString& value)
{
    OzmProperty channel = GetChannel(index);
    OzmString copy(value);
    if (channel.IsValid()) channel.Set(&copy, eOzmString, true);
}

double OzmAnimCurveNode::GetChannelValue(const char* name, double initial) const
{
    OzmProperty channel = GetChannel(name);
    double value = initial;
    // A failed read may have touched value, so the caller's fallback is put back.
    if (channel.IsValid() && !channel.Get(&value, eOzmDouble)) value = initial;
    return value;
}

double OzmAnimCurveNode::GetChannelValue(int index, double initial) const
{
    OzmProperty channel = GetChannel(index);
    double value = initial;
    if (channel.IsValid() && !channel.Get(&value, eOzmDouble)) value = initial;
    return value;
}

OzmString OzmAnimCurveNode::GetChannelValue(const char* name, const OzmString& initial) const
{
    OzmProperty channel = GetChannel(name);
    // Read into a string of its own, so that the fallback can be returned unaltered when the read
    // fails.
    OzmString value;
    if (channel.IsValid() && channel.Get(&value, eOzmString)) return value;
    return initial;
}

OzmString OzmAnimCurveNode::GetChannelValue(int index, const OzmString& initial) const
{
    OzmProperty channel = GetChannel(index);
    OzmString value;
    if (channel.IsValid() && channel.Get(&value, eOzmString)) return value;
    return initial;
}

void OzmAnimCurveNode::ResetChannels()
{
    // Skips the channels the node was made with. With layout 3 and channels X, Y, Z, Extra, the
    // walk starts at index 3 and destroys Extra only; with layout 0 it starts at the first and
    // destroys them all.
    OzmProperty channel = GetChannel(int(mChannelLayout));
    if (mChannelLayout == 0) channel = Channels.GetChild();
    // The mirror was built from the channels as they stood, and it may borrow engines of their
    // curves, so it goes before the first channel is destroyed. With nothing to remove it is kept.
    if (channel.IsValid()) ReleaseVFCurveNode();
    while (channel.IsValid())
    {
        // The sibling has to be read first, as a destroyed channel can no longer lead to it.
        OzmProperty next = channel.GetSibling();
        channel.Destroy();
        channel = next;
    }
}

// ---------------------------------------------------------------------------
// Curves

bool OzmAnimCurveNode::ConnectCurveToProperty(OzmProperty& property, OzmAnimCurve* curve, bool inFront)
{
    if (!property.IsValid() || !curve) return false;
    if (!inFront) return property.ConnectSrcObject(curve);
    // Sources can only be appended, so putting one in front means taking the others off and
    // connecting them again afterwards in their old order. Sources A, B and a new C end as C, A,
    // B. This decides which curve is evaluated, because FirstCurve takes the first one.
    OzmArray<OzmObject*> saved;
    while (property.GetSrcObjectCount() > 0)
    {
        OzmObject* source = property.GetSrcObject(0);
        saved.Add(source);
        // A source that refuses to leave would keep the count above 0 and the loop would not end.
        if (!property.DisconnectSrcObject(source)) break;
    }
    const bool connected = property.ConnectSrcObject(curve);
    for (int i = 0; i < saved.GetCount(); ++i) property.ConnectSrcObject(saved.GetAt(i));
    return connected;
}

bool OzmAnimCurveNode::ConnectToChannel(OzmAnimCurve* curve, int channel, bool inFront)
{
    OzmProperty property = GetChannel(channel);
    return ConnectCurveToProperty(property, curve, inFront);
}

bool OzmAnimCurveNode::ConnectToChannel(OzmAnimCurve* curve, const char* channel, bool inFront)
{
    OzmProperty property = GetChannel(channel);
    return ConnectCurveToProperty(property, curve, inFront);
}

bool OzmAnimCurveNode::DisconnectFromChannel(OzmAnimCurve* curve, unsigned channel)
{
    // The count is checked before the conversion to int. A negative channel passed by a caller has
    // become a huge unsigned number and is refused here too.
    if (!curve || channel >= unsigned(GetChannelsCount())) return false;
    OzmProperty property = GetChannel(int(channel));
    return property.DisconnectSrcObject(curve);
}

int OzmAnimCurveNode::GetCurveCount(int channel, const char* nodeName) const
{
    const OzmAnimCurveNode* node = const_cast<OzmAnimCurveNode*>(this)->Find(nodeName);
    // A null, empty or unknown node name falls back to this node, so the answer is then about its
    // own channel. GetCurve follows the same rule.
    if (!node) node = this;
    if (channel < 0) return 0;
    OzmProperty property = node->GetChannel(channel);
    return property.IsValid() ? property.GetSrcObjectCount(CurveCriteria()) : 0;
}

OzmAnimCurve* OzmAnimCurveNode::GetCurve(int channel, int index, const char* nodeName) const
{
    const OzmAnimCurveNode* node = const_cast<OzmAnimCurveNode*>(this)->Find(nodeName);
    if (!node) node = this;
    if (channel < 0 || index < 0) return nullptr;
    // The channel belongs to the node found by name, which may be a nested one and not this node.
    OzmProperty property = node->GetChannel(channel);
    if (!property.IsValid()) return nullptr;
    return static_cast<OzmAnimCurve*>(property.GetSrcObject(CurveCriteria(), index));
}

// Finds the channel once for both jobs, setting its value and returning its first curve. Null is
// also the answer for a channel without a curve, although its value has been set.
OzmAnimCurve* OzmAnimCurveNode::SetChannelValueAndGetCurve(int channel, double value)
{
    OzmProperty property = GetChannel(channel);
    if (!property.IsValid()) return nullptr;
    property.Set(&value, eOzmDouble, true);
    return channel < 0 ? nullptr : FirstCurve(property);
}

// For callers that already hold the channel and want to save the search by index. The handle must
// be the channel at that index.
OzmAnimCurve* OzmAnimCurveNode::SetChannelValueAndGetCurve(int index, const OzmProperty& channel, double value)
{
    if (!channel.IsValid()) return nullptr;
    OzmProperty property = channel;
    property.Set(&value, eOzmDouble, true);
    return index < 0 ? nullptr : FirstCurve(property);
}

OzmAnimCurve* OzmAnimCurveNode::CreateOwnCurve(int index, const OzmProperty& channel)
{
    const char* name = GetName();
    if (!name || !*name || index < 0 || Find(name) != this) return CreateCurve(name, index);
    // The channel given serves as both the target of the new curve and the source of its default
    // value, so it has to be this node's channel at index.
    return MakeCurveOn(this, channel, channel);
}

OzmAnimCurve* OzmAnimCurveNode::FirstCurve(const OzmProperty& channel) const
{
    // What channel.GetSrcObject(CurveCriteria(), 0) answers, without the
    // view that query leaves on every channel it asks, and without building
    // its criteria: the first source that is the root of a curve.
    OzmConnectionPoint* point = channel.IsValid() ? OzmOwnConnectionPoint(channel.GetReference()) : nullptr;
    if (!point || point->GetSrcCount() == 0) return nullptr;
    // Sources of other kinds are passed over, so the first curve need not be the first source.
    for (int i = 0, count = point->GetSrcCount(); i < count; ++i)
    {
        OzmObject* object = OzmRootObjectOf(point->GetSrc(i));
        if (object && object->InstanceIs(OzmAnimCurve::ClassId) && object->InstanceIs(OzmObject::ClassId))
            return static_cast<OzmAnimCurve*>(object);
    }
    return nullptr;
}

// Both creation paths end here: node and channel say where the curve goes, and valueChannel where
// its default value comes from. The scene is that of the node called, not of the target, and
// without one no curve can be made.
OzmAnimCurve* OzmAnimCurveNode::MakeCurveOn(OzmAnimCurveNode* node, const OzmProperty& channel,
                                            const OzmProperty& valueChannel)
{
    OzmScene* scene = GetScene();
    if (!node || !channel.IsValid() || !scene) return nullptr;
    OzmAnimCurve* curve = OzmAnimCurve::Create(scene, "");
    if (!curve) return nullptr;
    OzmProperty target = channel;
    // Appended behind the existing sources: on a channel that already has a curve, FirstCurve and
    // the evaluation stay with the older one.
    ConnectCurveToProperty(target, curve, false);
    OzmFloat value = 0.0f;
    // A channel that cannot be read as a number, or an invalid one, leaves the default at 0.
    if (valueChannel.IsValid() && !valueChannel.Get(&value, eOzmFloat)) value = 0.0f;
    if (VFCurve* engine = curve->GetVFCurve()) engine->SetDefaultValue(value);
    return curve;
}

OzmAnimCurve* OzmAnimCurveNode::CreateCurve(const char* nodeName, int channel)
{
    if (!nodeName || !*nodeName || channel < 0) return nullptr;
    OzmAnimCurveNode* node = Find(nodeName);
    if (!node) return nullptr;
    // The default value comes from this node's channel of the same index;
    // a node's own curve (the usual case) finds its channel once.
    const OzmProperty own = GetChannel(channel);
    return MakeCurveOn(node, node == this ? own : node->GetChannel(channel), own);
}

OzmAnimCurve* OzmAnimCurveNode::CreateOwnCurve(int channel)
{
    const char* name = GetName();
    if (!name || !*name || channel < 0 || Find(name) != this) return CreateCurve(name, channel);
    const OzmProperty property = GetChannel(channel);
    return MakeCurveOn(this, property, property);
}

OzmAnimCurve* OzmAnimCurveNode::CreateCurve(const char* nodeName, const char* channel)
{
    // Unlike GetCurve, a missing or unknown node name is refused here and does not fall back to
    // this node.
    if (!nodeName || !*nodeName) return nullptr;
    OzmAnimCurveNode* node = Find(nodeName);
    if (!node) return nullptr;
    // The channel is looked up by name on both nodes, so the two may sit at different indices.
    // Null picks the first channel of each, while an empty or unknown name on the target gives no
    // curve.
    return MakeCurveOn(node, node->GetChannel(channel), GetChannel(channel));
}

OzmAnimCurveNode* OzmAnimCurveNode::Find(const char* name)
{
    const char* search = MapTransformName(name);
    // An empty search gives null, which GetCurveCount and GetCurve then replace with this node.
    if (!*search) return nullptr;
    // This node when search starts with its name.
    const char* own = GetName();
    const char* at = search;
    // Stops at the end of this node's name or at the first difference, and cannot run past the end
    // of search, whose terminator matches no letter. A node "T" thus answers to "T" and also to
    // "Total", and a node with an empty name answers to anything.
    if (own)
        for (; *own && *own == *at; ++own, ++at) continue;
    if (!own || !*own) return this;
    return FindInChildren(search);
}

// Searches depth first, this node before its children, and unlike Find compares whole names. The
// name must already have gone through MapTransformName, since only the node's own name is mapped
// here.
OzmAnimCurveNode* OzmAnimCurveNode::FindInChildren(const char* name)
{
    if (Equal(MapTransformName(GetName()), name)) return this;
    const int count = RootProperty.GetSrcObjectCount(NodeCriteria());
    for (int i = 0; i < count; ++i)
    {
        auto* child = static_cast<OzmAnimCurveNode*>(RootProperty.GetSrcObject(NodeCriteria(), i));
        // A node that is its own source would otherwise be searched again without end.
        if (child == this || !child) continue;
        if (OzmAnimCurveNode* found = child->FindInChildren(name)) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// State

bool OzmAnimCurveNode::IsComposite() const
{
    // A composite only groups other nodes: it has node sources, no curve directly on its root and
    // no channels of its own.
    return RootProperty.GetSrcObjectCount(NodeCriteria()) > 0 && RootProperty.GetSrcObjectCount(CurveCriteria()) == 0 &&
           !Channels.GetChild().IsValid();
}

// A channel counts only if its first curve has at least one key, so a curve made but not yet keyed
// does not animate the node. Nested nodes are asked only when recursive is set.
bool OzmAnimCurveNode::IsAnimated(bool recursive) const
{
    if (!recursive && IsComposite()) return false;
    if (recursive)
    {
        const int count = RootProperty.GetSrcObjectCount(NodeCriteria());
        for (int i = 0; i < count; ++i)
        {
            auto* child = static_cast<OzmAnimCurveNode*>(RootProperty.GetSrcObject(NodeCriteria(), i));
            if (child && child != this && child->IsAnimated(true)) return true;
        }
    }
    for (OzmProperty c = Channels.GetChild(); c.IsValid(); c = c.GetSibling())
    {
        OzmAnimCurve* curve = FirstCurve(c);
        if (curve && curve->KeyGetCount() > 0) return true;
    }
    return false;
}

// Folds the intervals of nested nodes and of each channel's first curve into span. The span is not
// reset first, so the caller must pass a meaningful starting value and should use it only when the
// result is true.
bool OzmAnimCurveNode::GetAnimationInterval(OzmTimeSpan& span) const
{
    bool found = false;
    // Nodes rarely nest: one with no sources asks for no view of them.
    const int count = HasSourceConnections(RootProperty) ? RootProperty.GetSrcObjectCount(NodeCriteria()) : 0;
    for (int i = 0; i < count; ++i)
    {
        auto* child = static_cast<OzmAnimCurveNode*>(RootProperty.GetSrcObject(NodeCriteria(), i));
        if (child && child != this && child->GetAnimationInterval(span)) found = true;
    }
    const auto take = [&](const OzmProperty& channel) {
        OzmAnimCurve* curve = FirstCurve(channel);
        OzmTimeSpan interval(OzmTime(0), OzmTime(0));
        if (curve && curve->GetTimeInterval(interval))
        {
            span.UnionAssignment(interval);
            found = true;
        }
    };
    // Returning false keeps FindChannel going to the last channel; the index it returns is of no
    // interest here.
    FindChannel([&](const OzmProperty& channel) {
        take(channel);
        return false;
    });
    return found;
}

// ---------------------------------------------------------------------------
// Evaluation

void OzmAnimCurveNode::CacheChannels()
{
    int count = 0;
    for (OzmProperty c = Channels.GetChild(); c.IsValid(); c = c.GetSibling()) ++count;
    // The buffer only grows, so a node that loses channels keeps its memory until TearDown.
    if (count > mChannelCacheCapacity)
    {
        mChannelCache = static_cast<ChannelCache*>(
            OzmMemRealloc(mChannelCache, OzmMemCheckedSize(size_t(count), sizeof(ChannelCache))));
        mChannelCacheCapacity = count;
    }
    int i = 0;
    // Each entry starts with hint 0, because a position remembered for an earlier curve says
    // nothing about the one now in that place.
    for (OzmProperty c = Channels.GetChild(); c.IsValid() && i < count; c = c.GetSibling(), ++i)
        mChannelCache[i] = ChannelCache{c.GetId(), 0, FirstCurve(c)};
    mChannelCacheCount = i;
    const OzmPropertyTable* table = Channels.GetTable();
    // Stored together with the flag below; ChannelCacheIsCurrent needs both to accept the cache.
    mKnownTableChanges = table ? table->GetChangeCount() : 0;
    mChannelsKnown = true;
}

// Writes one value per channel without checking for room, so the array must hold
// GetChannelsCount() doubles. The overload with a capacity does that check.
void OzmAnimCurveNode::EvaluateChannels(double* values, OzmTime time)
{
    if (!values) return;
    if (mQuatInterpolation != 0)
    {
        // An existing mirror is used as it is. That relies on OnConnectionEvent releasing it
        // whenever a channel's curves change.
        VFCurveNode* mirror = mMirror ? mMirror : GetVFCurveNode(false);
        if (!mirror) return;
        // The mirror may write more values than there are channels (a
        // rotation always gives three): through a buffer of its own size.
        const int channels = GetChannelsCount();
        int size = mirror->ValueCount();
        // The size is the largest of the mirror's value count, the channel count and 4. Three
        // channels and three values give 4, which fits the local array; a size of 17 would go to
        // the heap and be freed below.
        if (size < channels) size = channels;
        if (size < 4) size = 4;
        double local[16];
        double* buffer =
            size <= 16 ? local : static_cast<double*>(OzmMemAlloc(OzmMemCheckedSize(size_t(size), sizeof(double))));
        for (int i = 0; i < size; ++i) buffer[i] = 0.0;
        mirror->Evaluate(buffer, time, nullptr, true);
        for (int i = 0; i < channels; ++i) values[i] = buffer[i];
        if (buffer != local) OzmMemFree(buffer);
        return;
    }
    if (!Channels.GetTable()) return;
    if (!ChannelCacheIsCurrent()) CacheChannels();
    EvaluateKnownChannels(values, time);
}

// Expects a cache that has just been checked or rebuilt, and room for mChannelCacheCount values.
void OzmAnimCurveNode::EvaluateKnownChannels(double* values, OzmTime time)
{
    OzmPropertyTable* table = Channels.GetTable();
    for (int i = 0; i < mChannelCacheCount; ++i)
    {
        ChannelCache& channel = mChannelCache[i];
        if (channel.mCurve)
        {
            // The hint stays in the cache between calls, so the next evaluation of this curve can
            // start from where this one ended.
            values[i] = double(channel.mCurve->Evaluate(time, &channel.mHint));
        }
        else
        {
            // A channel without a curve gives its constant property value, and 0 if the read
            // delivers nothing.
            double value = 0.0;
            OzmProperty(table, channel.mId).Get(&value, eOzmDouble);
            values[i] = value;
        }
    }
}

// Returns the number of channels whether or not it wrote anything. With 16 channels and a capacity
// of 4 it returns 16 and leaves values untouched, so a caller can learn the size, make room and
// call again.
int OzmAnimCurveNode::EvaluateChannels(double* values, int capacity, OzmTime time)
{
    if (mQuatInterpolation != 0 || !Channels.GetTable())
    {
        const int count = GetChannelsCount();
        if (values && count <= capacity) EvaluateChannels(values, time);
        return count;
    }
    // One check of the cache answers both the count and the evaluation.
    if (!ChannelCacheIsCurrent()) CacheChannels();
    if (values && mChannelCacheCount <= capacity) EvaluateKnownChannels(values, time);
    return mChannelCacheCount;
}

// As the version without cursors, but the caller keeps one cursor per channel for stepping through
// time. The cursors go by channel position, so the same array should be passed for the same node
// each time.
void OzmAnimCurveNode::EvaluateKnownChannels(double* values, OzmTime time, ChannelCursor* cursors, int count)
{
    OzmPropertyTable* table = Channels.GetTable();
    for (int i = 0; i < mChannelCacheCount; ++i)
    {
        ChannelCache& channel = mChannelCache[i];
        OzmAnimCurve* curve = channel.mCurve;
        if (!curve)
        {
            double value = 0.0;
            OzmProperty(table, channel.mId).Get(&value, eOzmDouble);
            values[i] = value;
            continue;
        }
        // Channels beyond the caller's cursors are evaluated the ordinary way, so a short cursor
        // array costs only speed.
        if (i >= count)
        {
            values[i] = double(curve->Evaluate(time, &channel.mHint));
            continue;
        }
        // Only the plain engine curve is known to evaluate as its engine does;
        // a derived class may evaluate otherwise. The engine's stamp tells a
        // new engine at an old address.
        VFCurve* engine = typeid(*curve) == typeid(OzmAnimCurveVFCurve)
                              ? static_cast<OzmAnimCurveVFCurve*>(curve)->PeekVFCurve()
                              : nullptr;
        ChannelCursor& cursor = cursors[i];
        // A cursor describes a position in one particular engine. When the channel now has
        // another, it must start afresh, or it would apply an old position to different keys.
        if (cursor.mEngine != engine)
        {
            cursor.mEngine = engine;
            cursor.mCursor = VFCurveCursor();
        }
        // A null engine here means a curve of another class, which has to answer through its own
        // Evaluate.
        values[i] = cursor.mEngine ? double(cursor.mEngine->EvaluateSequential(time, &channel.mHint, cursor.mCursor))
                                   : double(curve->Evaluate(time, &channel.mHint));
    }
}

int OzmAnimCurveNode::EvaluateChannels(double* values, int capacity, OzmTime time, ChannelCursor* cursors, int count)
{
    // Cursors serve only the evaluation channel by channel. The quaternion path goes through the
    // mirror and leaves them unused.
    if (mQuatInterpolation != 0 || !Channels.GetTable()) return EvaluateChannels(values, capacity, time);
    if (!ChannelCacheIsCurrent()) CacheChannels();
    if (values && mChannelCacheCount <= capacity) EvaluateKnownChannels(values, time, cursors, count);
    return mChannelCacheCount;
}

bool OzmAnimCurveNode::EvaluateChannels(OzmAnimCurveNode* node, double* values, unsigned count, OzmTime time)
{
    // With too little room nothing is written and the result is false.
    if (!node || !values || count < unsigned(node->GetChannelsCount())) return false;
    node->EvaluateChannels(values, time);
    return true;
}

// ---------------------------------------------------------------------------
// Legacy mirror

void OzmAnimCurveNode::ClearVFCurveNode()
{
    // The mirror node itself survives, emptied, so that GetVFCurveNode can fill it again;
    // ReleaseVFCurveNode also deletes it.
    if (!mMirror) return;
    // Borrowed engine curves leave the mirror before it is cleared, so that
    // clearing deletes only the curves it made. The channels walked are the
    // ones it was built with: channels may have gone since.
    const int children = mMirror->GetCount();
    for (int i = 0; i < mMirrorChannelCount; ++i)
    {
        // A mirror with one channel has no leaves and carries the curve itself, so the lack of
        // children tells the two layouts apart.
        VFCurveNode* leaf = children > 0 ? mMirror->Get(i) : mMirror;
        if (!leaf) continue;
        // Ownership 0 marks an engine that belongs to a connected curve. One marked 1 stays in
        // place and goes with the mirror's contents.
        if (!mMirrorOwnership || mMirrorOwnership[i] == 0) leaf->SetCurve(nullptr, false);
    }
    OzmMemFree(mMirrorOwnership);
    mMirrorOwnership = nullptr;
    mMirrorChannelCount = 0;
    mMirror->Clear();
}

const char* OzmAnimCurveNode::GetMirrorTypeName() const
{
    // Indexed by mTransformKind; rotation (2) and quaternion (4) share one name. A kind outside 0
    // to 4 is treated as a plain number.
    static const char* const kTypes[] = {"Number", "Translation", "Lcl Rotation", "Scaling", "Lcl Rotation"};
    return mTransformKind >= 0 && mTransformKind <= 4 ? kTypes[mTransformKind] : "Number";
}

// Fills three parallel arrays with one entry per channel. If capacity is too small it fills none
// and returns the count needed, so the result must be compared with capacity before the arrays are
// read.
int OzmAnimCurveNode::GetMirrorEngines(VFCurve** engines, bool* owned, OzmString* names, int capacity)
{
    const int count = GetChannelsCount();
    if (count > capacity) return count;
    int i = 0;
    for (OzmProperty c = Channels.GetChild(); c.IsValid() && i < count; c = c.GetSibling(), ++i)
    {
        OzmAnimCurve* curve = FirstCurve(c);
        VFCurve* engine = curve ? curve->GetVFCurve() : nullptr;
        // True means the engine was made here for a channel without one, and the caller has to
        // dispose of it. False means it still belongs to the connected curve.
        owned[i] = !engine;
        if (!engine) engine = VFCurveCreate();
        double value = 0.0;
        c.Get(&value, eOzmDouble);
        // This also reaches borrowed engines: a connected curve's own engine takes the channel's
        // current value as its default.
        engine->SetDefaultValue(OzmFloat(value));
        engines[i] = engine;
        names[i] = c.GetName();
    }
    return i;
}

// Refills the mirror from the current channels on every call, so leaves obtained from an earlier
// call are no longer valid. With existingOnly set, a node without a mirror gets null and none is
// made. The mirror remains the property of this node.
VFCurveNode* OzmAnimCurveNode::GetVFCurveNode(bool existingOnly)
{
    if (!mMirror && !existingOnly)
    {
        const char* type = GetMirrorTypeName();
        mMirror = VFCurveNode::Create(GetName(), GetName(), type, mTransformKind, 0);
        // Quaternion interpolation is passed on only for the rotation type, which covers kinds 2
        // and 4.
        if (mMirror && std::strcmp(type, "Lcl Rotation") == 0) mMirror->SetQuaternionInterpolation(mQuatInterpolation);
    }
    // Must come before the refill: it reads the ownership marks of the previous build, which are
    // replaced just below.
    ClearVFCurveNode();
    if (!mMirror) return nullptr;

    const int count = GetChannelsCount();
    // At least one byte, so that a node without channels still gets a real block. All marks start
    // at 0, borrowed.
    mMirrorOwnership = static_cast<OzmUChar*>(OzmMemAlloc(size_t(count > 0 ? count : 1)));
    std::memset(mMirrorOwnership, 0, size_t(count > 0 ? count : 1));
    mMirrorChannelCount = 0;
    VFCurveDataType* number = nullptr;
    bool numberLooked = false;
    int i = 0;
    for (OzmProperty c = Channels.GetChild(); c.IsValid(); c = c.GetSibling(), ++i)
    {
        OzmAnimCurve* curve = FirstCurve(c);
        VFCurve* engine = curve ? curve->GetVFCurve() : nullptr;
        if (!engine)
        {
            engine = VFCurveCreate();
            mMirrorOwnership[i] = 1;
        }
        double value = 0.0;
        c.Get(&value, eOzmDouble);
        engine->SetDefaultValue(OzmFloat(value));
        // A single channel puts its curve on the mirror directly. With X, Y and Z there are three
        // leaves named after the channels, in channel order, which is how ClearVFCurveNode finds
        // them by index.
        if (count == 1)
        {
            mMirror->SetCurve(engine, false);
        }
        else
        {
            // The leaves' type looked up once for all of them.
            if (!numberLooked)
            {
                number = VFCurveDataTypeRegistry::Find("Number");
                numberLooked = true;
            }
            const OzmString name = c.GetName();
            VFCurveNode* leaf = VFCurveNode::Create(name.Buffer(), number, 0, 0);
            leaf->SetCurve(engine, false);
            mMirror->Add(leaf);
        }
        // Raised once the channel's curve is in place, so the count covers exactly what
        // ClearVFCurveNode has to undo.
        mMirrorChannelCount = i + 1;
    }
    return mMirror;
}

void OzmAnimCurveNode::ReleaseVFCurveNode()
{
    // Must precede the delete, so that borrowed engines are out of the mirror before it goes.
    // Without a mirror both steps do nothing.
    ClearVFCurveNode();
    delete mMirror;
    mMirror = nullptr;
}

void OzmAnimCurveNode::DisownMirrorCurve(int channel)
{
    if (mMirrorOwnership && channel >= 0 && channel < mMirrorChannelCount) mMirrorOwnership[channel] = 0;
}

// Accepts 0 to 4 and leaves everything as it was for larger values. Anything but 0 sends
// EvaluateChannels through the mirror; an existing mirror is told at once and need not be rebuilt.
bool OzmAnimCurveNode::SetQuaternionInterpolate(OzmUInt16 kind)
{
    if (kind > 4) return false;
    mQuatInterpolation = kind;
    if (mMirror) mMirror->SetQuaternionInterpolation(kind);
    return true;
}

// Uses the same kinds as CreateTypedCurveNode but goes by data type alone. A property named "Lcl
// Rotation" with a plain three-double type gets 0 here, whereas CreateTypedCurveNode would give it
// 2 for its name.
void OzmAnimCurveNode::SetTransformKindFromProperty(const OzmProperty& property)
{
    mTransformKind = 0;
    const OzmDataType dataType = property.GetPropertyDataType();
    if (dataType.Is(OzmLocalTranslationDT))
        mTransformKind = 1;
    else if (dataType.Is(OzmLocalRotationDT))
        mTransformKind = 2;
    else if (dataType.Is(OzmLocalQuaternionDT))
        mTransformKind = 4;
    else if (dataType.Is(OzmLocalScalingDT))
        mTransformKind = 3;
}
