/*
 * Keeps blend shapes and their channels as connected objects: a blend shape's channels and a
 * channel's target shapes are source connections picked out by class, not members. The one list
 * held beside the connections is the channel's full weights, matched to targets by index, so
 * adding and removing a target must keep the two in step. Copies and deep clones empty the
 * receiver, take over the object part and then rebuild the parts one by one, the blend shape going
 * through its channels and each channel through its shapes.
 */
#include "geometry/blend_shape.h"

#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmBlendShape::ClassId;
OzmClassId OzmBlendShapeChannel::ClassId;

namespace {
// Built on every call, so the criteria use the class id as it stands then, not as it was during
// static initialisation.
OzmCriteria Channels()
{
    return OzmCriteria::ObjectType(OzmBlendShapeChannel::ClassId);
}

OzmCriteria Shapes()
{
    return OzmCriteria::ObjectType(OzmShape::ClassId);
}

OzmStringList OneFlag(const char* flag)
{
    OzmStringList flags;
    flags.Add(flag);
    return flags;
}
}  // namespace

// ---- Blend shape -----------------------------------------------------------------

OzmBlendShape* OzmBlendShape::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmBlendShape*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmBlendShape* OzmBlendShape::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmBlendShape*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmBlendShape::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmBlendShape(manager, name), source);
}

OzmStringList OzmBlendShape::GetTypeFlags() const
{
    return OneFlag("Deformer");
}

bool OzmBlendShape::AddBlendShapeChannel(OzmBlendShapeChannel* channel)
{
    return channel && ConnectSrcObject(channel);
}

OzmBlendShapeChannel* OzmBlendShape::RemoveBlendShapeChannel(OzmBlendShapeChannel* channel)
{
    if (!channel || !IsConnectedSrcObject(channel)) return nullptr;
    return DisconnectSrcObject(channel) ? channel : nullptr;
}

int OzmBlendShape::GetBlendShapeChannelCount() const
{
    return GetSrcObjectCount(Channels());
}

OzmBlendShapeChannel* OzmBlendShape::GetBlendShapeChannel(int index) const
{
    return static_cast<OzmBlendShapeChannel*>(GetSrcObject(Channels(), index));
}

void OzmBlendShape::Reset()
{
    // Only the channel connections go; other connected sources stay, and the channels themselves
    // are not destroyed here.
    DisconnectAllSrcObject(Channels());
}

OzmObject& OzmBlendShape::CopyFrom(const OzmObject& source)
{
    // Copying from itself would lose the channels in Reset before they are read, and the cast
    // below holds only for an object of the same class.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmBlendShape&>(source);
    Reset();
    OzmObject::CopyFrom(source);
    for (int i = 0; i < other.GetBlendShapeChannelCount(); ++i)
    {
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(GetManager(), "");
        if (!channel) continue;
        channel->CopyFrom(*other.GetBlendShapeChannel(i));
        AddBlendShapeChannel(channel);
    }
    return *this;
}

OzmObject* OzmBlendShape::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    if (cloneType != eDeepClone) return OzmDeformer::Clone(cloneType, container, cloneSet);
    auto* clone = static_cast<OzmBlendShape*>(OzmNewCloneOf(*this, container));
    if (!clone) return nullptr;
    // Emptied first, so that the channels connected in the loop are the only ones the clone has.
    clone->Reset();
    // Named with its class to get past the override, which would copy the channels as well: a
    // source with 3 channels would then give a clone with 6.
    clone->OzmObject::CopyFrom(*this);
    for (int i = 0; i < GetBlendShapeChannelCount(); ++i)
    {
        OzmBlendShapeChannel* channel = GetBlendShapeChannel(i);
        // The channel clones its own shapes and records them in the same clone set; the channel
        // pair itself is recorded here, after the part is connected.
        OzmObject* part = channel->Clone(eDeepClone, container, cloneSet);
        if (!part) continue;
        clone->ConnectSrcObject(part);
        OzmRecordDeepClone(cloneSet, channel, part);
    }
    return clone;
}

// ---- Channel -------------------------------------------------------------------------

OzmBlendShapeChannel* OzmBlendShapeChannel::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmBlendShapeChannel*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmBlendShapeChannel* OzmBlendShapeChannel::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmBlendShapeChannel*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmBlendShapeChannel::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmBlendShapeChannel(manager, name), source);
}

void OzmBlendShapeChannel::InitializeFrom(const OzmObject* source)
{
    // The base part comes first and Reset last, so a channel starts at percentage 0 with no
    // targets or weights even when a source is given; CopyFrom and Clone bring those over.
    OzmSubDeformer::InitializeFrom(source);
    Reset();
}

void OzmBlendShapeChannel::DefineProperties(bool force)
{
    OzmSubDeformer::DefineProperties(force);
    OzmDefineProperty(DeformPercent, RootProperty, OzmDoubleDT, "DeformPercent", 0.0, eOzmDouble, force,
                      OzmPropertyFlags::eAnimatable);
}

OzmStringList OzmBlendShapeChannel::GetTypeFlags() const
{
    return OneFlag("SubDeformer");
}

bool OzmBlendShapeChannel::AddTargetShape(OzmShape* shape, double fullWeight)
{
    // A shape that is already a target is refused and its stored weight stays as it is.
    if (!shape || IsConnectedSrcObject(shape)) return false;
    if (!ConnectSrcObject(shape)) return false;
    // The index is looked up after connecting because it is the shape's place among the connected
    // shapes, which the weight list has to follow.
    const int index = GetTargetShapeIndex(shape);
    if (index < 0) return true;
    // The slot can exist before the target does, for example after SetFullWeightsCount; it is then
    // overwritten, since appending would give the weight to a later target.
    if (index < mFullWeights.GetCount())
    {
        mFullWeights.SetAt(index, fullWeight);
        return true;
    }
    // Targets that joined without a weight read 100.
    while (mFullWeights.GetCount() < index) mFullWeights.Add(100.0);
    // With three weightless targets already there, a shape added at 50 gets index 3: the loop
    // stores 100 three times and 50 becomes entry 3.
    mFullWeights.Add(fullWeight);
    return true;
}

OzmShape* OzmBlendShapeChannel::RemoveTargetShape(OzmShape* shape)
{
    const int index = GetTargetShapeIndex(shape);
    if (index < 0) return nullptr;
    // Done while the shape is still connected, as it has no index afterwards. Removing the entry
    // moves later weights down by one, just as the later targets move. A target past the end of
    // the list has no weight to remove.
    if (index < mFullWeights.GetCount()) mFullWeights.RemoveAt(index);
    return DisconnectSrcObject(shape) ? shape : nullptr;
}

int OzmBlendShapeChannel::GetTargetShapeCount() const
{
    return GetSrcObjectCount(Shapes());
}

OzmShape* OzmBlendShapeChannel::GetTargetShape(int index) const
{
    return static_cast<OzmShape*>(GetSrcObject(Shapes(), index));
}

int OzmBlendShapeChannel::GetTargetShapeIndex(const OzmShape* shape) const
{
    if (!shape) return -1;
    const int count = GetTargetShapeCount();
    for (int i = 0; i < count; ++i)
        if (GetTargetShape(i) == shape) return i;
    return -1;
}

double OzmBlendShapeChannel::GetTargetShapeFullWeight(int index) const
{
    return index >= 0 && index < mFullWeights.GetCount() ? mFullWeights.GetAt(index) : 100.0;
}

void OzmBlendShapeChannel::SetFullWeightsCount(int count)
{
    if (count < 0) return;
    const int old = mFullWeights.GetCount();
    mFullWeights.Resize(count);
    // A stored 0 differs from a missing entry, which reads 100: growing a list of just 50 to three
    // entries makes targets 1 and 2 read 0 instead of 100.
    for (int i = old; i < count; ++i) mFullWeights.SetAt(i, 0.0);
}

OzmBlendShape* OzmBlendShapeChannel::GetBlendShapeDeformer() const
{
    return static_cast<OzmBlendShape*>(GetDstObject(OzmCriteria::ObjectType(OzmBlendShape::ClassId)));
}

bool OzmBlendShapeChannel::SetBlendShapeDeformer(OzmBlendShape* blendShape)
{
    OzmBlendShape* current = GetBlendShapeDeformer();
    if (current == blendShape) return true;
    // The old blend shape is let go before the new one is connected, so the channel does not hang
    // under both. A null argument only detaches.
    if (current) DisconnectDstObject(current);
    return blendShape ? ConnectDstObject(blendShape) : true;
}

void OzmBlendShapeChannel::Reset()
{
    // The percentage can be reset only once DefineProperties has set up the property; weights and
    // targets are cleared either way.
    if (DeformPercent.IsValid()) OzmSetIfChanged(DeformPercent, 0.0, eOzmDouble);
    mFullWeights.Clear();
    DisconnectAllSrcObject(Shapes());
}

OzmObject& OzmBlendShapeChannel::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmBlendShapeChannel&>(source);
    Reset();
    OzmObject::CopyFrom(source);
    OzmSetIfChanged(DeformPercent, other.DeformPercent.Get(), eOzmDouble);
    for (int i = 0; i < other.GetTargetShapeCount(); ++i)
    {
        OzmShape* shape = OzmShape::Create(GetManager(), "");
        if (!shape) continue;
        // Copied for a clone: the copy must not join the source's channel.
        OzmCopyForClone(*shape, *other.GetTargetShape(i));
        // Connected directly, not through AddTargetShape, because the weights are taken over as a
        // whole below. A source list shorter than its targets stays short, so the same targets
        // read 100 in the copy.
        ConnectSrcObject(shape);
    }
    mFullWeights = other.mFullWeights;
    return *this;
}

OzmObject* OzmBlendShapeChannel::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    if (cloneType != eDeepClone) return OzmSubDeformer::Clone(cloneType, container, cloneSet);
    auto* clone = static_cast<OzmBlendShapeChannel*>(OzmNewCloneOf(*this, container));
    if (!clone) return nullptr;
    clone->Reset();
    // The override would also copy the targets, and the loop would then add each a second time.
    clone->OzmObject::CopyFrom(*this);
    for (int i = 0; i < GetTargetShapeCount(); ++i)
    {
        OzmShape* shape = GetTargetShape(i);
        auto* part = static_cast<OzmShape*>(shape->Clone(eDeepClone, container, cloneSet));
        if (!part) continue;
        // The 100 is only a placeholder: the source's whole weight list replaces it after the
        // loop, so that assignment has to stay behind the last AddTargetShape.
        clone->AddTargetShape(part, 100.0);
        OzmRecordDeepClone(cloneSet, shape, part);
    }
    OzmSetIfChanged(clone->DeformPercent, DeformPercent.Get(), eOzmDouble);
    clone->mFullWeights = mFullWeights;
    return clone;
}
