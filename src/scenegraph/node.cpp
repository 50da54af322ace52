/*
 * Gives a scene node its properties, its place in the hierarchy, its node attributes and targets,
 * and the name and character records attached to it. Parent, children and attributes are not held
 * in members: they are connections on the root property, filtered by class, and their order gives
 * the indices. The default attribute is an index stored in a property, and the typed getters such
 * as GetCamera look at that attribute alone. Property writes reach OnPropertyEvent, which marks
 * cached evaluation results as stale. TearDown informs linked characters before the base class
 * takes the object apart.
 */
#include "scenegraph/node.h"

#include <cstring>

#include "objects/connection_point.h"
#include "objects/object_manager_link.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/lod_group.h"
#include "scenegraph/marker.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/property_define.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

OzmClassId OzmNode::ClassId;

namespace {
// Set by the character class: tells characters of a node that goes.
OzmNodeCharacterLinkHook sCharacterLinkHook = nullptr;

// Selects in WriteDefault how the numbers of a row are read and as which value type they are
// written.
enum class Kind
{
    eBool,
    eInt,
    eEnum,
    eDouble,
    eDouble3,
    eReference
};

// One node property: its name, data type, default and flags.
struct PropertyRow
{
    const char* mName;
    const OzmDataType* mDataType;
    Kind mKind;
    // Scalars use the first number, a double3 all three. A reference ignores them.
    double mDefault[3];
    int mFlags;
};

OzmCriteria NodeCriteria()
{
    // Picks the children out of the sources, so attributes and other connected objects do not
    // disturb child indices.
    return OzmCriteria::ObjectType(OzmNode::ClassId);
}

OzmCriteria AttributeCriteria()
{
    return OzmCriteria::ObjectType(OzmNodeAttribute::ClassId);
}

// OzmSetIfChanged of the default attribute index. A plain node is not told
// of reads and touches no value when told of a write (ReadsPropertiesDirectly),
// so an inherited value read as different is still different when written:
// the write need not compare it again.
void WriteDefaultAttributeIndex(OzmNode& node, int index)
{
    OzmProperty& property = node.DefaultAttributeIndex;
    if (!node.ReadsPropertiesDirectly() || !property.IsValid())
    {
        OzmSetIfChanged(node.DefaultAttributeIndex, index, eOzmInt);
        return;
    }
    OzmPropertyTable* table = property.GetTable();
    OzmPropertyTable* holder = nullptr;
    // The value may come from an ancestor's table; holder tells which table it was found in.
    const OzmPropertyValue* stored = table->GetValue(property.GetId(), &holder);
    int current = 0;
    const bool read = stored && stored->Get(&current, eOzmInt);
    // Nothing is written when the value in effect is already right, so an inherited index stays
    // inherited and no write event is sent.
    if (read && current == index) return;
    // A value of the node's own is compared with the ancestors' as written.
    property.Set(&index, eOzmInt, !read || holder == table);
}

void WriteDefault(OzmProperty& property, const PropertyRow& row)
{
    // Defaults are written with false as the last argument, so they are stored without the
    // comparison with inherited values.
    switch (row.mKind)
    {
    case Kind::eBool:
    {
        // The table holds numbers only, so a bool default is true for anything but 0.
        const bool value = row.mDefault[0] != 0.0;
        property.Set(&value, eOzmBool, false);
        break;
    }
    case Kind::eInt:
    {
        const int value = int(row.mDefault[0]);
        property.Set(&value, eOzmInt, false);
        break;
    }
    case Kind::eEnum:
    {
        const int value = int(row.mDefault[0]);
        property.Set(&value, eOzmEnum, false);
        break;
    }
    case Kind::eDouble:
        property.Set(&row.mDefault[0], eOzmDouble, false);
        break;
    case Kind::eDouble3:
    {
        const OzmDouble3 value(row.mDefault[0], row.mDefault[1], row.mDefault[2]);
        property.Set(&value, eOzmDouble3, false);
        break;
    }
    case Kind::eReference:
        // No target: nothing is connected.
        property.DisconnectAllSrcObject();
        break;
    }
}

void SetDouble(OzmProperty& property, double value)
{
    // An unchanged value is not written, which spares the node a property event and the flush that
    // follows it.
    OzmSetIfChanged(property, value, eOzmDouble);
}

void SetXYZ(OzmProperty& x, OzmProperty& y, OzmProperty& z, const OzmVector4& value)
{
    // The axes are three separate properties, so a vector can cause up to three write events. The
    // fourth component is ignored.
    SetDouble(x, value[0]);
    SetDouble(y, value[1]);
    SetDouble(z, value[2]);
}

// Tells the owner of a property about a write, as a typed handle does.
class PropertyNotifier : public OzmProperty
{
public:
    explicit PropertyNotifier(const OzmProperty& property) : OzmProperty(property.GetReference()) {}
    // False from the event before a write means that the write is refused; SetReferenceTarget then
    // stops.
    bool Tell(OzmObject::EPropertyEvent kind) const { return Notify(kind); }
};

OzmVector4 GetXYZ(const OzmPropertyDouble1& x, const OzmPropertyDouble1& y, const OzmPropertyDouble1& z)
{
    // The fourth component is 0, whatever it was in the vector handed to the matching setter.
    return OzmVector4(x.Get(), y.Get(), z.Get(), 0.0);
}
}  // namespace

// ---- Creation ------------------------------------------------------------------------------

OzmNode* OzmNode::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmNode*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmNode* OzmNode::Create(OzmObject* container, const char* name)
{
    // The new node is created by the container's manager, so a container without a manager gives
    // null.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmNode*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmNode::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmNode(manager, name), source);
}

OzmNode::~OzmNode()
{
    // Linked characters are not told here; that happens in TearDown, while the node is still
    // whole.
    ClearChildNames();
    mCharacterLinks.Clear();
}

// ---- Overridden operations -----------------------------------------------------------------

void OzmNode::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    static const char* const kQuatInterp[] = {"OFF", "Classic", "Auto", "Slerp", "Squad"};
    static const char* const kRotationOrders[] = {"Euler XYZ", "Euler XZY", "Euler YZX",  "Euler YXZ",
                                                  "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
    static const char* const kInheritTypes[] = {"RrSs", "RSrs", "Rrs"};
    // Carried by the three "Lcl" rows and "Visibility"; the other rows have no flags of their own.
    constexpr int kAnim = OzmPropertyFlags::eAnimatable;
    // Creation order, which fixes the property ids.
    // clang-format off
    const PropertyRow rows[] = {
        {"QuaternionInterpolate", &OzmEnumDT, Kind::eEnum, {0}, 0},
        {"RotationOffset", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"RotationPivot", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"ScalingOffset", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"ScalingPivot", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"TranslationActive", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"TranslationMin", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"TranslationMax", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"TranslationMinX", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"TranslationMinY", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"TranslationMinZ", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"TranslationMaxX", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"TranslationMaxY", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"TranslationMaxZ", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationOrder", &OzmEnumDT, Kind::eEnum, {0}, 0},
        {"RotationSpaceForLimitOnly", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationStiffnessX", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"RotationStiffnessY", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"RotationStiffnessZ", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"AxisLen", &OzmDoubleDT, Kind::eDouble, {10.0}, 0},
        {"PreRotation", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"PostRotation", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"RotationActive", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationMin", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"RotationMax", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"RotationMinX", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationMinY", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationMinZ", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationMaxX", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationMaxY", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"RotationMaxZ", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"InheritType", &OzmEnumDT, Kind::eEnum, {0}, 0},
        {"ScalingActive", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"ScalingMin", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"ScalingMax", &OzmDouble3DT, Kind::eDouble3, {1, 1, 1}, 0},
        {"ScalingMinX", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"ScalingMinY", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"ScalingMinZ", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"ScalingMaxX", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"ScalingMaxY", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"ScalingMaxZ", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"GeometricTranslation", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"GeometricRotation", &OzmDouble3DT, Kind::eDouble3, {0, 0, 0}, 0},
        {"GeometricScaling", &OzmDouble3DT, Kind::eDouble3, {1, 1, 1}, 0},
        {"MinDampRangeX", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MinDampRangeY", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MinDampRangeZ", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MaxDampRangeX", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MaxDampRangeY", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MaxDampRangeZ", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MinDampStrengthX", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MinDampStrengthY", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MinDampStrengthZ", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MaxDampStrengthX", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MaxDampStrengthY", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"MaxDampStrengthZ", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"PreferedAngleX", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"PreferedAngleY", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"PreferedAngleZ", &OzmDoubleDT, Kind::eDouble, {0}, 0},
        {"LookAtProperty", &OzmReferenceObjectDT, Kind::eReference, {0}, 0},
        {"UpVectorProperty", &OzmReferenceObjectDT, Kind::eReference, {0}, 0},
        {"Show", &OzmBoolDT, Kind::eBool, {1}, 0},
        {"NegativePercentShapeSupport", &OzmBoolDT, Kind::eBool, {1}, 0},
        {"DefaultAttributeIndex", &OzmIntDT, Kind::eInt, {-1}, 0},
        {"Freeze", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"LODBox", &OzmBoolDT, Kind::eBool, {0}, 0},
        {"Lcl Translation", &OzmLocalTranslationDT, Kind::eDouble3, {0, 0, 0}, kAnim},
        {"Lcl Rotation", &OzmLocalRotationDT, Kind::eDouble3, {0, 0, 0}, kAnim},
        {"Lcl Scaling", &OzmLocalScalingDT, Kind::eDouble3, {1, 1, 1}, kAnim},
        {"Visibility", &OzmVisibilityDT, Kind::eDouble, {1.0}, kAnim},
        {"Visibility Inheritance", &OzmVisibilityInheritanceDT, Kind::eBool, {1}, 0},
    };
    // clang-format on
    OzmProperty* const members[] = {
        &QuaternionInterpolate,
        &RotationOffset,
        &RotationPivot,
        &ScalingOffset,
        &ScalingPivot,
        &TranslationActive,
        &TranslationMin,
        &TranslationMax,
        &TranslationMinX,
        &TranslationMinY,
        &TranslationMinZ,
        &TranslationMaxX,
        &TranslationMaxY,
        &TranslationMaxZ,
        &RotationOrder,
        &RotationSpaceForLimitOnly,
        &RotationStiffnessX,
        &RotationStiffnessY,
        &RotationStiffnessZ,
        &AxisLen,
        &PreRotation,
        &PostRotation,
        &RotationActive,
        &RotationMin,
        &RotationMax,
        &RotationMinX,
        &RotationMinY,
        &RotationMinZ,
        &RotationMaxX,
        &RotationMaxY,
        &RotationMaxZ,
        &InheritType,
        &ScalingActive,
        &ScalingMin,
        &ScalingMax,
        &ScalingMinX,
        &ScalingMinY,
        &ScalingMinZ,
        &ScalingMaxX,
        &ScalingMaxY,
        &ScalingMaxZ,
        &GeometricTranslation,
        &GeometricRotation,
        &GeometricScaling,
        &MinDampRangeX,
        &MinDampRangeY,
        &MinDampRangeZ,
        &MaxDampRangeX,
        &MaxDampRangeY,
        &MaxDampRangeZ,
        &MinDampStrengthX,
        &MinDampStrengthY,
        &MinDampStrengthZ,
        &MaxDampStrengthX,
        &MaxDampStrengthY,
        &MaxDampStrengthZ,
        &PreferedAngleX,
        &PreferedAngleY,
        &PreferedAngleZ,
        &LookAtProperty,
        &UpVectorProperty,
        &Show,
        &NegativePercentShapeSupport,
        &DefaultAttributeIndex,
        &Freeze,
        &LODBox,
        &LclTranslation,
        &LclRotation,
        &LclScaling,
        &Visibility,
        &VisibilityInheritance,
    };
    // Rows and members are matched by position. These checks catch a missing entry but not a
    // swapped one, which would bind a member to the wrong property. A new property needs an entry
    // at the same place in both arrays and a new count here and in the loop.
    static_assert(sizeof(rows) / sizeof(rows[0]) == 71);
    static_assert(sizeof(members) / sizeof(members[0]) == 71);
    for (int i = 0; i < 71; ++i)
    {
        const PropertyRow& row = rows[i];
        OzmProperty& property = *members[i];
        bool found = false;
        // Create returns the existing property when there is one and reports it through found.
        property = OzmProperty::Create(RootProperty, *row.mDataType, row.mName, "", true, &found);
        // An existing property keeps its value and flags unless force is set, so defining the
        // properties again does not undo earlier writes.
        if (force || !found)
        {
            if (row.mFlags) property.ModifyFlag(OzmPropertyFlags::EFlags(row.mFlags), true);
            WriteDefault(property, row);
        }
        // Set on found properties too, unlike the flags of the row.
        property.ModifyFlag(OzmPropertyFlags::eStatic, true);
    }
    // The position of a label is the number stored in the property: for RotationOrder "Euler XYZ"
    // is 0 and "Spheric XYZ" is 6. The default 0 therefore means "OFF", "Euler XYZ" and "RrSs".
    for (const char* text : kQuatInterp) QuaternionInterpolate.AddEnumValue(text);
    for (const char* text : kRotationOrders) RotationOrder.AddEnumValue(text);
    for (const char* text : kInheritTypes) InheritType.AddEnumValue(text);
}

void OzmNode::InitializeFrom(const OzmObject* source)
{
    // The base class goes first, as SetVisibility below skips its write while the Visibility
    // property is not valid.
    OzmObject::InitializeFrom(source);
    mCullingType = eCullingOff;
    mLoadedFromFile = false;
    // With a source the visibility is not touched here, so that a value coming from the source is
    // not covered by a write of the node's own.
    if (!source) SetVisibility(true);
    mShadingMode = eLightShading;
    // Known from the start, so that each connection only adds to them.
    mPivotData.mLinksKnown = false;
    RefreshLinks();
}

OzmObject& OzmNode::CopyFrom(const OzmObject& source)
{
    // The ids must be equal, not merely related, before the cast below. Anything else, the node
    // itself included, leaves the node as it was.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const OzmNode& other = static_cast<const OzmNode&>(source);
    // These members are not properties, so the base class copy at the end does not bring them.
    mPostTargetRotation = other.mPostTargetRotation;
    mTargetUpVector = other.mTargetUpVector;
    SetVisibility(other.GetVisibility());
    mShadingMode = other.mShadingMode;
    CopyPivotSetsFrom(other);
    mTransform = other.mTransform;
    mCullingType = other.mCullingType;
    // The base class copy comes last, when the members above already match the source.
    return OzmObject::CopyFrom(source);
}

void OzmNode::TearDown(bool recursive)
{
    // Characters and poses drop their links to the node when they go, and
    // forget the node when it goes; the node owns neither.
    if (sCharacterLinkHook && mCharacterLinks.GetCount() > 0)
    {
        // The list is copied and emptied first because the hook may call back into
        // RemoveCharacterLink, which would shift entries under the loop.
        const OzmArray<CharacterLink> links = mCharacterLinks;
        mCharacterLinks.Clear();
        for (int i = 0; i < links.GetCount(); ++i)
        {
            const CharacterLink link = links.GetAt(i);
            sCharacterLinkHook(link.mCharacter, this, link.mKind, link.mNodeId, link.mSubIndex);
        }
    }
    // Drops the links when no hook is set, and those added while the hook ran.
    mCharacterLinks.Clear();
    ClearChildNames();
    // Runs after the hook calls, so that characters are handed a node whose connections are still
    // in place.
    OzmObject::TearDown(recursive);
    NoteNodeGone();
}

const char* OzmNode::GetTypeName() const
{
    const OzmNodeAttribute* attribute = GetNodeAttribute();
    // "Null" stands for a node without a default attribute, and that includes one that has
    // attributes but a default index of -1.
    return attribute ? attribute->GetTypeName() : "Null";
}

OzmStringList OzmNode::GetTypeFlags() const
{
    // Follows the same choice as GetTypeName, so name and flags describe the same attribute.
    if (const OzmNodeAttribute* attribute = GetNodeAttribute()) return attribute->GetTypeFlags();
    OzmStringList flags;
    flags.Add("Null");
    return flags;
}

bool OzmNode::OnPropertyEvent(EPropertyEvent kind, OzmProperty& property)
{
    // Noted before the base class is asked. The base class's answer at the end is what the writer
    // receives.
    if (kind == eBeforeSetValue) NoteInputWriteBegins();
    if (kind == eAfterSetValue)
    {
        // Done after the value is stored, so anything computed again from here on reads the new
        // value.
        NoteInputWrite(property);
        // Every evaluator's cached results for this node and its subtree.
        mPivotData.Touch();
        OzmDocument* document = GetDocument();
        // A node outside a document, or in a document that is not a scene, has no scene evaluator
        // to flush. The class test also makes the cast valid.
        if (document && document->Is(OzmScene::ClassId)) static_cast<OzmScene*>(document)->FlushEvaluatedNode(this);
    }
    return OzmObject::OnPropertyEvent(kind, property);
}

// ---- Hierarchy -----------------------------------------------------------------------------

bool OzmNode::AddChild(OzmNode* node)
{
    // A node cannot be its own child; longer loops are caught by the walk below.
    if (!node || node == this) return false;
    // A node may not go under one of its descendants: walk up from the new
    // parent, which costs the depth of the tree. A node without children
    // has no descendants to check (and a node without sources is not given
    // a view of them to find that out).
    if (OzmHasSrcObjects(node->RootProperty, NodeCriteria()))
        for (const OzmNode* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent())
            if (ancestor == node) return false;
    // GetParent reports the first parent found, so the old link must go before a new one is made.
    // Adding a node to its present parent also disconnects it and connects it anew.
    if (OzmNode* parent = node->GetParent()) parent->RemoveChild(node);
    return ConnectSrcObject(node);
}

OzmNode* OzmNode::RemoveChild(OzmNode* node)
{
    // The node is disconnected but not destroyed, and the argument is returned whether or not it
    // was a child.
    if (node) DisconnectSrcObject(node);
    return node;
}

OzmNode* OzmNode::GetParent() const
{
    // Parents are destinations of the root property, children its sources. AddChild keeps a node
    // to one parent, so the first match is enough.
    return static_cast<OzmNode*>(RootProperty.GetFirstDstObjectOfClass(OzmNode::ClassId));
}

int OzmNode::GetChildCount(bool recursive) const
{
    const OzmCriteria nodes = NodeCriteria();
    // Asked of every node by a walk of the hierarchy: a leaf beside its
    // attribute answers without a view of its sources.
    const int count = OzmCountSrcObjects(RootProperty, nodes);
    if (!recursive) return count;
    int total = count;
    // Each child adds its own full count. With two children of three leaves each this gives 2 + 3
    // + 3 = 8; the node itself is not counted.
    for (int i = 0; i < count; ++i) total += static_cast<OzmNode*>(GetSrcObject(nodes, i))->GetChildCount(true);
    return total;
}

OzmNode* OzmNode::GetChild(int index) const
{
    // Null for an index out of range.
    return static_cast<OzmNode*>(GetSrcObject(NodeCriteria(), index));
}

OzmNode* OzmNode::FindChild(const char* name, bool recursive, bool initialName) const
{
    // A null name finds nothing, whereas an empty name is compared like any other.
    if (!name) return nullptr;
    const OzmCriteria nodes = NodeCriteria();
    const int count = GetSrcObjectCount(nodes);
    for (int i = 0; i < count; ++i)
    {
        OzmNode* child = static_cast<OzmNode*>(GetSrcObject(nodes, i));
        const char* childName = initialName ? child->GetInitialName() : child->GetName();
        // The comparison is exact, case included. A child is tested before its own children, and
        // this node is not tested at all.
        if (std::strcmp(childName, name) == 0) return child;
        // A child's whole subtree is searched before the next sibling, so a deep match under the
        // first child wins over a direct second child of the same name.
        if (recursive)
            if (OzmNode* found = child->FindChild(name, true, initialName)) return found;
    }
    return nullptr;
}

// ---- Node attributes -----------------------------------------------------------------------

OzmNodeAttribute* OzmNode::SetNodeAttribute(OzmNodeAttribute* attribute)
{
    // A node without sources (a new one, mostly) has no attribute to look
    // through, which is seen before any criteria are made.
    const OzmConnectionPoint* point = OzmOwnConnectionPoint(RootProperty.GetReference());
    const bool holds = point && point->GetSrcCount() > 0 && OzmHasSrcObjects(RootProperty, AttributeCriteria());
    // An attribute the node already has is only made the default. The others stay connected, and
    // null is returned because nothing was replaced.
    if (attribute && holds)
    {
        const int index = GetNodeAttributeIndex(attribute);
        if (index >= 0)
        {
            SetDefaultNodeAttributeIndex(index);
            return nullptr;
        }
    }
    // The default index only matters for attributes about to be dropped.
    const int defaultIndex = holds ? GetDefaultNodeAttributeIndex() : -1;
    OzmNodeAttribute* previous = nullptr;
    // Walked from the end, so that a disconnection does not move the indices still to come and i
    // can be compared with defaultIndex, which was read beforehand.
    for (int i = holds ? GetNodeAttributeCount() - 1 : -1; i >= 0; --i)
    {
        OzmNodeAttribute* old = GetNodeAttributeByIndex(i);
        DisconnectSrcObject(old);
        // The old default is handed to the caller alive. With attributes A, B, C and default 1, B
        // is returned, while C and A are destroyed unless other nodes use them.
        if (i == defaultIndex) previous = old;
        // An attribute that another node still uses stays alive for it.
        else if (old->GetNodeCount() == 0)
            old->Destroy(false);
    }
    // All former attributes are gone by now, so the new one has index 0. A null attribute or a
    // failed connection leaves -1, which means no default.
    int newDefault = -1;
    if (attribute && ConnectSrcObject(attribute)) newDefault = 0;
    WriteDefaultAttributeIndex(*this, newDefault);
    return previous;
}

OzmNodeAttribute* OzmNode::GetNodeAttribute() const
{
    // No default (a node without attributes, or one read so): nothing to
    // look up among the sources.
    const int index = GetDefaultNodeAttributeIndex();
    return index < 0 ? nullptr : GetNodeAttributeByIndex(index);
}

int OzmNode::GetNodeAttributeCount() const
{
    return GetSrcObjectCount(AttributeCriteria());
}

OzmNodeAttribute* OzmNode::FirstAttribute() const
{
    // While the root has no views, the sources are read off its own list
    // as the attribute criteria would take them; a view may hold entries
    // taken under an object's earlier class, so one is asked when there is.
    OzmConnectionPoint* point = OzmOwnConnectionPoint(RootProperty.GetReference());
    // A node without sources has no attribute, which is answered here without making criteria.
    if (!point || point->GetSrcCount() == 0) return nullptr;
    if (point->GetSubConnectionCount() > 0)
        return static_cast<OzmNodeAttribute*>(OzmFirstSrcObject(RootProperty, AttributeCriteria()));
    for (int i = 0, count = point->GetSrcCount(); i < count; ++i)
    {
        const OzmPropertyConnectionPoint* owner = point->GetSrc(i)->GetOwner();
        const OzmPropertyReference* source = owner ? &owner->GetProperty() : nullptr;
        // Only a source with id 0, an object's root property, stands for the object itself. A
        // connected property of some object is passed over.
        OzmObject* object = source && source->mTable && source->mId == 0 ? source->mTable->GetOwner() : nullptr;
        // The first match in connection order is the attribute at index 0, as
        // GetNodeAttributeByIndex needs.
        if (object && object->InstanceIs(OzmNodeAttribute::ClassId)) return static_cast<OzmNodeAttribute*>(object);
    }
    return nullptr;
}

OzmNodeAttribute* OzmNode::GetNodeAttributeByIndex(int index) const
{
    // Null for an index out of range. The first (the default, mostly) is
    // found without building a view of the attributes.
    if (index == 0) return FirstAttribute();
    return static_cast<OzmNodeAttribute*>(GetSrcObject(AttributeCriteria(), index));
}

int OzmNode::GetNodeAttributeIndex(OzmNodeAttribute* attribute, OzmStatus* status) const
{
    // Cleared first, so a status left from an earlier call does not survive a successful search.
    if (status) status->Clear();
    if (!attribute)
    {
        // Both failures return -1; the status tells a null argument from an attribute that the
        // node does not have.
        if (status) status->SetCode(OzmStatus::eInvalidParameter);
        return -1;
    }
    const OzmCriteria attributes = AttributeCriteria();
    for (int i = GetSrcObjectCount(attributes) - 1; i >= 0; --i)
        if (GetSrcObject(attributes, i) == attribute) return i;
    if (status) status->SetCode(OzmStatus::eFailure, "Cannot find node attribute");
    return -1;
}

bool OzmNode::AddNodeAttribute(OzmNodeAttribute* attribute, OzmStatus* status)
{
    // An attribute is connected once at most through this method; a second attempt returns false
    // and leaves the default as it is.
    if (!attribute || GetNodeAttributeIndex(attribute) >= 0) return false;
    const bool connected = ConnectSrcObject(attribute);
    // A default already chosen is kept. Without one, index 0 is chosen, which need not be the
    // attribute just added. The status is passed to that call alone.
    if (connected && GetDefaultNodeAttributeIndex() < 0) SetDefaultNodeAttributeIndex(0, status);
    return connected;
}

OzmNodeAttribute* OzmNode::RemoveNodeAttribute(OzmNodeAttribute* attribute)
{
    const int index = GetNodeAttributeIndex(attribute);
    // A null or unknown attribute has index -1 and gives null, with nothing changed.
    return index >= 0 ? RemoveNodeAttributeByIndex(index) : nullptr;
}

OzmNodeAttribute* OzmNode::RemoveNodeAttributeByIndex(int index)
{
    OzmNodeAttribute* attribute = GetNodeAttributeByIndex(index);
    if (!attribute) return nullptr;
    // The attribute is disconnected, not destroyed, and returned to the caller.
    DisconnectSrcObject(attribute);
    const int defaultIndex = GetDefaultNodeAttributeIndex();
    // Later attributes move down by one. With default 2, removing index 0 makes it 1, still the
    // same attribute, and removing index 3 leaves it alone. Removing index 2 itself makes the
    // preceding attribute the default, and from default 0 the result is -1.
    if (index <= defaultIndex) OzmSetIfChanged(DefaultAttributeIndex, defaultIndex - 1, eOzmInt);
    return attribute;
}

int OzmNode::GetDefaultNodeAttributeIndex() const
{
    return DefaultAttributeIndex.Get();
}

bool OzmNode::SetDefaultNodeAttributeIndex(int index, OzmStatus* status)
{
    if (status) status->Clear();
    // Refuses -1 as well, so the default cannot be cleared this way, and on a node without
    // attributes no index is accepted.
    if (index < 0 || index >= GetNodeAttributeCount())
    {
        if (status) status->SetCode(OzmStatus::eIndexOutOfRange, "Index out of range");
        return false;
    }
    OzmSetIfChanged(DefaultAttributeIndex, index, eOzmInt);
    return true;
}

OzmNodeAttribute* OzmNode::DefaultAttributeOf(OzmNodeAttribute::EType type, const OzmClassId& classId) const
{
    OzmNodeAttribute* attribute = GetNodeAttribute();
    // Both the reported type and the class have to match, since the callers cast the result
    // without a test. An attribute of the right class that is not the default is not found.
    if (!attribute || !classId.IsValid() || attribute->GetAttributeType() != type || !attribute->Is(classId))
        return nullptr;
    return attribute;
}

OzmNull* OzmNode::GetNull() const
{
    // The cast here, like those in the getters below, rests on the class check in
    // DefaultAttributeOf.
    return static_cast<OzmNull*>(DefaultAttributeOf(OzmNodeAttribute::eNull, OzmNull::ClassId));
}

OzmSkeleton* OzmNode::GetSkeleton() const
{
    return static_cast<OzmSkeleton*>(DefaultAttributeOf(OzmNodeAttribute::eSkeleton, OzmSkeleton::ClassId));
}

OzmMarker* OzmNode::GetMarker() const
{
    return static_cast<OzmMarker*>(DefaultAttributeOf(OzmNodeAttribute::eMarker, OzmMarker::ClassId));
}

OzmCamera* OzmNode::GetCamera() const
{
    return static_cast<OzmCamera*>(DefaultAttributeOf(OzmNodeAttribute::eCamera, OzmCamera::ClassId));
}

OzmCameraSwitcher* OzmNode::GetCameraSwitcher() const
{
    return static_cast<OzmCameraSwitcher*>(
        DefaultAttributeOf(OzmNodeAttribute::eCameraSwitcher, OzmCameraSwitcher::ClassId));
}

OzmOpticalReference* OzmNode::GetOpticalReference() const
{
    return static_cast<OzmOpticalReference*>(
        DefaultAttributeOf(OzmNodeAttribute::eOpticalReference, OzmOpticalReference::ClassId));
}

OzmLight* OzmNode::GetLight() const
{
    return static_cast<OzmLight*>(DefaultAttributeOf(OzmNodeAttribute::eLight, OzmLight::ClassId));
}

OzmLODGroup* OzmNode::GetLodGroup() const
{
    return static_cast<OzmLODGroup*>(DefaultAttributeOf(OzmNodeAttribute::eLODGroup, OzmLODGroup::ClassId));
}

// ---- Targets -------------------------------------------------------------------------------

void OzmNode::SetReferenceTarget(OzmProperty& property, OzmNode* node)
{
    // A target is a connection and not a stored value, so the events of a value write are sent by
    // hand around the change.
    const PropertyNotifier notifier(property);
    // The question comes before the old target is disconnected, so a refusal leaves it in place.
    if (!property.IsValid() || !notifier.Tell(eBeforeSetValue)) return;
    // Removes the former target first, as the property is meant to refer to one node.
    property.DisconnectAllSrcObject();
    if (!property.ConnectSrcObject(node)) return;
    // Marks the property as holding its own setting instead of following an inherited one.
    property.SetValueInheritType(OzmPropertyFlags::eOverride);
    // Brings OnPropertyEvent into play, so a new target makes cached results stale just as a
    // changed number does.
    notifier.Tell(eAfterSetValue);
}

OzmNode* OzmNode::GetReferenceTarget(const OzmProperty& property) const
{
    if (!property.IsValid()) return nullptr;
    // The property can refer to any kind of object, so a checked cast is used here and not a
    // static_cast.
    return OzmCast<OzmNode>(OzmPropertyOzmReference(property).Get().mObject);
}

void OzmNode::SetTarget(OzmNode* node)
{
    SetReferenceTarget(LookAtProperty, node);
}

OzmNode* OzmNode::GetTarget() const
{
    return GetReferenceTarget(LookAtProperty);
}

void OzmNode::SetTargetUp(OzmNode* node)
{
    SetReferenceTarget(UpVectorProperty, node);
}

OzmNode* OzmNode::GetTargetUp() const
{
    return GetReferenceTarget(UpVectorProperty);
}

// ---- Visibility ----------------------------------------------------------------------------

void OzmNode::SetVisibility(bool visible)
{
    // Visibility is a double property, so the two states are stored as 1 and 0.
    if (Visibility.IsValid()) SetDouble(Visibility, visible ? 1.0 : 0.0);
}

bool OzmNode::GetVisibility() const
{
    if (!Visibility.IsValid()) return false;
    // Any value but 0 counts as visible: 0.25 gives true. A property that is not valid, tested
    // above, gives false.
    return Visibility.Get() != 0.0;
}

// ---- Property-backed vectors ---------------------------------------------------------------

void OzmNode::SetRotationStiffness(OzmVector4 value)
{
    // RotationStiffness, the damp values and PreferedAngle all follow this pattern: three double
    // properties behind one vector, with no member to keep in step.
    SetXYZ(RotationStiffnessX, RotationStiffnessY, RotationStiffnessZ, value);
}

OzmVector4 OzmNode::GetRotationStiffness() const
{
    return GetXYZ(RotationStiffnessX, RotationStiffnessY, RotationStiffnessZ);
}

void OzmNode::SetMinDampRange(OzmVector4 value)
{
    SetXYZ(MinDampRangeX, MinDampRangeY, MinDampRangeZ, value);
}

OzmVector4 OzmNode::GetMinDampRange() const
{
    return GetXYZ(MinDampRangeX, MinDampRangeY, MinDampRangeZ);
}

void OzmNode::SetMaxDampRange(OzmVector4 value)
{
    // Minimum and maximum are not compared, so the two can be set in either order.
    SetXYZ(MaxDampRangeX, MaxDampRangeY, MaxDampRangeZ, value);
}

OzmVector4 OzmNode::GetMaxDampRange() const
{
    return GetXYZ(MaxDampRangeX, MaxDampRangeY, MaxDampRangeZ);
}

void OzmNode::SetMinDampStrength(OzmVector4 value)
{
    SetXYZ(MinDampStrengthX, MinDampStrengthY, MinDampStrengthZ, value);
}

OzmVector4 OzmNode::GetMinDampStrength() const
{
    return GetXYZ(MinDampStrengthX, MinDampStrengthY, MinDampStrengthZ);
}

void OzmNode::SetMaxDampStrength(OzmVector4 value)
{
    SetXYZ(MaxDampStrengthX, MaxDampStrengthY, MaxDampStrengthZ, value);
}

OzmVector4 OzmNode::GetMaxDampStrength() const
{
    return GetXYZ(MaxDampStrengthX, MaxDampStrengthY, MaxDampStrengthZ);
}

void OzmNode::SetPreferedAngle(OzmVector4 value)
{
    // The spelling is that of the property names in the table of DefineProperties, by which the
    // values are looked up.
    SetXYZ(PreferedAngleX, PreferedAngleY, PreferedAngleZ, value);
}

OzmVector4 OzmNode::GetPreferedAngle() const
{
    return GetXYZ(PreferedAngleX, PreferedAngleY, PreferedAngleZ);
}

// ---- Transform settings --------------------------------------------------------------------

void OzmNode::SetRotationActive(bool active)
{
    // The state is kept twice, in the transform's limits and in the property. The limits come
    // first, so they already agree when the property write triggers its events.
    mTransform.GetRotationLimits().SetActive(active);
    OzmSetIfChanged(RotationActive, active, eOzmBool);
}

void OzmNode::SetTransformationInheritType(OzmTransform::EInheritType type)
{
    // Also kept twice: the getters below read the property, while mTransform holds a copy of its
    // own, so both have to be written.
    OzmSetIfChanged(InheritType, int(type), eOzmEnum);
    mTransform.SetInheritType(type);
}

void OzmNode::GetTransformationInheritType(OzmTransform::EInheritType& type) const
{
    type = InheritType.Get();
}

OzmTransform::EInheritType OzmNode::GetTransformationInheritType() const
{
    return InheritType.Get();
}

// ---- File bookkeeping ----------------------------------------------------------------------

void OzmNode::AddChildName(const char* name)
{
    // A null name is stored as an empty one, so each call still takes up one index.
    if (!name) name = "";
    const int start = mChildNameText.GetCount();
    // The names lie end to end in one buffer, each with its terminating zero. "Hip" and "Arm"
    // start at 0 and 4 and fill 8 characters.
    mChildNameText.AddRun(name, int(std::strlen(name)) + 1);
    // An offset is kept and not a pointer, since the buffer may move as it grows.
    mChildNameStarts.Add(start);
}

const char* OzmNode::GetChildName(int index) const
{
    if (index < 0 || index >= mChildNameStarts.GetCount()) return nullptr;
    // Points into the shared buffer, so the result holds only until a name is added or the names
    // are cleared.
    return mChildNameText.GetArray() + mChildNameStarts.GetAt(index);
}

void OzmNode::ClearChildNames()
{
    // Text and starts have to be emptied together, as the offsets mean nothing without the text.
    mChildNameText.Clear();
    mChildNameStarts.Clear();
}

// ---- Character links -----------------------------------------------------------------------

void OzmSetNodeCharacterLinkHook(OzmNodeCharacterLinkHook hook)
{
    // One hook serves all nodes. Null turns the notification off, and TearDown then drops the
    // links silently.
    sCharacterLinkHook = hook;
}

int OzmNode::AddCharacterLink(OzmObject* character, int kind, int nodeId, int subIndex)
{
    // Neither null nor repeated links are filtered out here. The result is the new link's index,
    // good until an earlier link is removed.
    return mCharacterLinks.Add(CharacterLink{character, kind, nodeId, subIndex});
}

bool OzmNode::GetCharacterLink(int index, OzmObject** character, int* kind, int* nodeId, int* subIndex) const
{
    // All four outputs are required, and none is written when the answer is false.
    if (index < 0 || index >= mCharacterLinks.GetCount() || !character || !kind || !nodeId || !subIndex) return false;
    const CharacterLink link = mCharacterLinks.GetAt(index);
    *character = link.mCharacter;
    *kind = link.mKind;
    *nodeId = link.mNodeId;
    *subIndex = link.mSubIndex;
    return true;
}

int OzmNode::FindCharacterLink(OzmObject* character, int kind, int nodeId, int subIndex) const
{
    // A null character is not searched for, even if a link was stored with one.
    if (!character) return -1;
    for (int i = 0; i < mCharacterLinks.GetCount(); ++i)
    {
        const CharacterLink link = mCharacterLinks.GetAt(i);
        // One character may be linked several times with different numbers, so all four fields
        // have to agree. Among equal links the first is taken.
        if (link.mCharacter == character && link.mKind == kind && link.mNodeId == nodeId && link.mSubIndex == subIndex)
            return i;
    }
    return -1;
}

int OzmNode::RemoveCharacterLink(OzmObject* character, int kind, int nodeId, int subIndex)
{
    const int index = FindCharacterLink(character, kind, nodeId, subIndex);
    // Later links move down by one, so indices kept from before the call are no longer valid. The
    // returned index is the one the link had, or -1 when there was none.
    if (index >= 0) mCharacterLinks.RemoveAt(index);
    return index;
}
