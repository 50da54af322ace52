/*
 * Implements a morph target that hangs off a blend-shape channel: two boolean properties, a list
 * of base control-point indices and the link to the channel. The link has no field of its own but
 * is looked up among the object's destinations at each call, so connecting and disconnecting are
 * what change it. The base geometry is found by walking from that channel to its deformer and on
 * to the deformer's geometry. Copying empties the target first, and a copy made for a clone leaves
 * the channel link out.
 */
#include "geometry/shape.h"

#include "geometry/blend_shape.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmShape::ClassId;

OzmShape* OzmShape::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmShape*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmShape* OzmShape::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmShape*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmShape::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmShape(manager, name), source);
}

void OzmShape::DefineProperties(bool force)
{
    OzmGeometryBase::DefineProperties(force);
    OzmDefineProperty(LegacyStyle, RootProperty, OzmBoolDT, "LegacyStyle", true, eOzmBool, force);
    OzmDefineProperty(AbsoluteMode, RootProperty, OzmBoolDT, "AbsoluteMode", false, eOzmBool, force);
}

OzmStringList OzmShape::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Shape");
    return flags;
}

void OzmShape::SetLegacyStyle(bool legacy)
{
    OzmSetIfChanged(LegacyStyle, legacy, eOzmBool);
}

void OzmShape::SetAbsoluteMode(bool absolute)
{
    OzmSetIfChanged(AbsoluteMode, absolute, eOzmBool);
}

void OzmShape::AddControlPointIndex(int index)
{
    if (index >= 0) mIndices.Add(index);
}

void OzmShape::SetControlPointIndicesCount(int count)
{
    if (count < 0) return;
    const int old = mIndices.GetCount();
    mIndices.Resize(count);
    // Growing from 2 to 5 writes slots 2, 3 and 4; shrinking from 5 to 2 skips the loop.
    for (int i = old; i < count; ++i) mIndices.SetAt(i, 0);
}

void OzmShape::CompactMemory()
{
    // Resizing to the current count keeps the entries and drops spare storage.
    mIndices.Resize(mIndices.GetCount());
    OzmGeometryBase::CompactMemory();
}

OzmBlendShapeChannel* OzmShape::GetBlendShapeChannel() const
{
    return static_cast<OzmBlendShapeChannel*>(GetDstObject(OzmCriteria::ObjectType(OzmBlendShapeChannel::ClassId)));
}

bool OzmShape::SetBlendShapeChannel(OzmBlendShapeChannel* channel)
{
    OzmBlendShapeChannel* current = GetBlendShapeChannel();
    if (current == channel) return true;
    // The old link is cut before the new one is made, so a failed connect leaves the shape without
    // a channel. Passing null just detaches.
    if (current) DisconnectDstObject(current);
    return channel ? ConnectDstObject(channel) : true;
}

// Null as soon as one hop is missing: no channel, a channel without a deformer, or a deformer
// without a geometry.
OzmGeometry* OzmShape::GetBaseGeometry() const
{
    OzmBlendShapeChannel* channel = GetBlendShapeChannel();
    OzmBlendShape* blendShape = channel ? channel->GetBlendShapeDeformer() : nullptr;
    return blendShape ? blendShape->GetGeometry() : nullptr;
}

// The channel's own removal is tried first; the bare link is cut here only when that removal
// reports failure.
void OzmShape::Reset()
{
    mIndices.Clear();
    // Leaving the channel through the channel keeps its full weights in step.
    if (OzmBlendShapeChannel* channel = GetBlendShapeChannel())
        if (!channel->RemoveTargetShape(this)) SetBlendShapeChannel(nullptr);
}

OzmObject& OzmShape::CopyFrom(const OzmObject& source)
{
    // The class ids must be equal, which is what makes the cast below valid. A self-copy has to
    // leave here, because Reset would clear the very indices that are to be copied.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmShape&>(source);
    Reset();
    OzmGeometryBase::CopyFrom(source);
    if (!GetObjectFlags(EObjectFlag(kOzmCopyForClone)))
        if (OzmBlendShapeChannel* channel = other.GetBlendShapeChannel()) SetBlendShapeChannel(channel);
    mIndices = other.mIndices;
    return *this;
}

OzmObject* OzmShape::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    // Only a deep clone is built here; other kinds are left to the base class.
    if (cloneType != eDeepClone) return OzmGeometryBase::Clone(cloneType, container, cloneSet);
    auto* clone = static_cast<OzmShape*>(OzmNewCloneOf(*this, container));
    if (!clone) return nullptr;
    OzmCopyForClone(*clone, *this);
    OzmRecordDeepClone(cloneSet, this, clone);
    return clone;
}
