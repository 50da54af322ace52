/*
 * Implements the attribute base class and the null locator: creation, property declaration,
 * default values and lookup of the nodes using an attribute. Both Create overloads pass their
 * class id to OzmManagerCreateObject, while Allocate does the actual construction and ends in
 * FinishAllocate. DefineProperties and InitializeFrom run the base version first and then add the
 * null's own part. Null size and look are declared under names held in static variables, whose
 * addresses are given to the define-record watch.
 */
#include "scenegraph/node_attribute.h"

#include "objects/define_record.h"
#include "objects/object_manager_link.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/property_define.h"
#include "scenegraph/skeleton.h"

OzmClassId OzmNodeAttribute::ClassId;
OzmClassId OzmNull::ClassId;
const char* OzmNodeAttribute::sColor = "Color";
const OzmDouble3 OzmNodeAttribute::sDefaultColor(0.8, 0.8, 0.8);
const char* OzmNull::sSize = "Size";
const char* OzmNull::sLook = "Look";
const double OzmNull::sDefaultSize = 100.0;
const OzmNull::ELook OzmNull::sDefaultLook = OzmNull::eCross;

namespace {
// The name variables each attribute class's DefineProperties reads.
const char* const* const kLightNames[] = {&OzmNodeAttribute::sColor};
// The entries are addresses of the name pointers, not the strings, so a variable pointed at
// another string later can still be noticed.
const char* const* const kNullNames[] = {&OzmNull::sSize, &OzmNull::sLook};
const char* const* const kSkeletonNames[] = {&OzmSkeleton::sSize, &OzmSkeleton::sLimbLength};

// Watching and unwatching share this one list, so both pass the same marks, arrays and counts. The
// counts are literals and must be kept equal to the array lengths.
template <class Visit>
void ForEachNameList(Visit visit)
{
    visit(OzmObject::GetDefinitionMark<OzmLight>(), kLightNames, 1);
    visit(OzmObject::GetDefinitionMark<OzmNull>(), kNullNames, 2);
    visit(OzmObject::GetDefinitionMark<OzmSkeleton>(), kSkeletonNames, 2);
}
}  // namespace

// ---- OzmNodeAttribute ---------------------------------------------------------------------

void OzmNodeAttribute::WatchPropertyNames()
{
    ForEachNameList(OzmWatchDefineNames);
}

void OzmNodeAttribute::UnwatchPropertyNames()
{
    ForEachNameList(OzmUnwatchDefineNames);
}

OzmNodeAttribute* OzmNodeAttribute::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmNodeAttribute*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmNodeAttribute* OzmNodeAttribute::Create(OzmObject* container, const char* name)
{
    // The container supplies the manager, so one without a manager also gives null.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmNodeAttribute*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmNodeAttribute::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmNodeAttribute(manager, name), source);
}

void OzmNodeAttribute::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    OzmDefineProperty(Color, RootProperty, OzmColor3DT, "Color", sDefaultColor, eOzmDouble3, force);
}

int OzmNodeAttribute::GetNodeCount() const
{
    // GetNode uses the same criteria, so its indices run over node destinations alone. With two
    // nodes connected, 0 and 1 are valid and 2 gives null.
    return GetDstObjectCount(OzmCriteria::ObjectType(OzmNode::ClassId));
}

OzmNode* OzmNodeAttribute::GetNode(int index) const
{
    if (index < 0 || index >= GetNodeCount()) return nullptr;
    return static_cast<OzmNode*>(GetDstObject(OzmCriteria::ObjectType(OzmNode::ClassId), index));
}

// ---- OzmNull ------------------------------------------------------------------------------

OzmNull* OzmNull::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmNull*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmNull* OzmNull::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmNull*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmNull::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmNull(manager, name), source);
}

OzmObject& OzmNull::CopyFrom(const OzmObject& source)
{
    // The class ids must be equal: copying from another attribute class, or from itself, changes
    // nothing.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    // Resetting first keeps the defaults from overwriting what the base copy writes.
    Reset();
    return OzmNodeAttribute::CopyFrom(source);
}

void OzmNull::InitializeFrom(const OzmObject* source)
{
    OzmNodeAttribute::InitializeFrom(source);
    // With a source the defaults are not applied, so they cannot replace what the base
    // initialisation set.
    if (!source) Reset();
}

void OzmNull::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    OzmDefineProperty(Size, RootProperty, OzmDoubleDT, sSize, sDefaultSize, eOzmDouble, force);
    const int look = sDefaultLook;
    OzmDefineProperty(Look, RootProperty, OzmEnumDT, sLook, look, eOzmEnum, force);
    // The labels follow the order of ELook, eNone 0 and eCross 1; keep the two in step.
    Look.AddEnumValue("None");
    Look.AddEnumValue("Cross");
}

OzmStringList OzmNull::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Null");
    return flags;
}

// CopyFrom and InitializeFrom both rely on this, so a property added to this class needs its
// default here as well as in DefineProperties.
void OzmNull::Reset()
{
    OzmSetIfChanged(Size, GetSizeDefaultValue(), eOzmDouble);
    OzmSetIfChanged(Look, int(sDefaultLook), eOzmEnum);
}
