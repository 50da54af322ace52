/*
 * Treats deformers as connected source objects and works out blend shapes, channels and target
 * shapes from them on each call, so the deformer order is the one source of truth for all indices.
 * ForEachShape flattens that tree into a single sequence, and counting, pivot baking and the
 * legacy renaming all walk it. The legacy name arrays are parallel and indexed by position in that
 * sequence, so the shapes must keep their order from BeginLegacyShapeNames to EndLegacyShapeNames.
 * Work on curve nodes goes through the property animation hooks and is skipped when none are
 * installed. The pivot and the recorded names are heap objects owned by the geometry.
 */
#include "geometry/geometry.h"

#include <cstdio>
#include <cstring>

#include "base/hook_new.h"
#include "geometry/blend_shape.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/layer.h"
#include "geometry/shape.h"
#include "objects/document.h"
#include "objects/object_manager_link.h"
#include "objects/property_animation_hooks.h"
#include "scenegraph/node.h"

OzmClassId OzmGeometry::ClassId;

namespace {
// The count and the indexed lookup share this criterion, so an index below GetDeformerCount()
// addresses the same sequence that GetDeformer() reads.
OzmCriteria Deformers()
{
    return OzmCriteria::ObjectType(OzmDeformer::ClassId);
}

// The status is optional throughout the class, so a null one is accepted here and in ClearStatus
// rather than tested by each caller.
void Report(OzmStatus* status, OzmStatus::EStatusCode code, const char* text = nullptr)
{
    if (!status) return;
    if (text)
        status->SetCode(code, text);
    else
        status->SetCode(code);
}

void ClearStatus(OzmStatus* status)
{
    if (status) status->Clear();
}

// The array holds bare pointers, so the strings must be deleted before Clear() forgets them.
void FreeNames(OzmArray<OzmString*>& names)
{
    for (int i = 0; i < names.GetCount(); ++i) OzmHookDelete(names.GetAt(i));
    names.Clear();
}

// Fills any gap with empty strings, so index 2 on an empty array makes three entries. An existing
// string is overwritten in place, which lets a second BeginLegacyShapeNames reuse the entries of
// the first without leaking them.
void SetEntry(OzmArray<OzmString*>& names, int index, const char* text)
{
    while (names.GetCount() <= index) names.Add(OzmHookNew<OzmString>());
    *names.GetAt(index) = text;
}

// The length test must come first, or the offset would point before the text. For "Smile (Shape)"
// (13 characters) and " (Shape)" (8) the comparison starts at offset 5.
bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t tail = std::strlen(suffix);
    return length >= tail && std::strcmp(text + length - tail, suffix) == 0;
}
}  // namespace

OzmGeometry* OzmGeometry::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmGeometry*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmGeometry* OzmGeometry::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmGeometry*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmGeometry::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmGeometry(manager, name), source);
}

// The recorded names outlive EndLegacyShapeNames, so they are released here if nobody cleared
// them.
OzmGeometry::~OzmGeometry()
{
    FreePivot();
    ClearLegacyShapeNames();
}

void OzmGeometry::FreePivot()
{
    OzmHookDelete(mPivot);
    mPivot = nullptr;
}

// The pivot is dropped after the base step, so the object leaves here with GetPivot() answering
// the identity.
void OzmGeometry::InitializeFrom(const OzmObject* source)
{
    OzmGeometryBase::InitializeFrom(source);
    FreePivot();
}

// FreePivot nulls the pointer, so the destructor's later call does not delete the same matrix
// again.
void OzmGeometry::TearDown(bool recursive)
{
    FreePivot();
    OzmGeometryBase::TearDown(recursive);
}

OzmObject& OzmGeometry::CopyFrom(const OzmObject& source)
{
    // Copying onto itself must stop here, since the steps below destroy this geometry's deformers
    // before reading the source's. The class must match exactly; any other source is ignored
    // without an error.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmGeometry&>(source);
    OzmGeometryBase::CopyFrom(source);
    OzmAMatrix pivot;
    other.GetPivot(pivot);
    // A matrix is made only when it matters: an identity pivot is written just to overwrite one
    // already held here.
    if (mPivot || !pivot.IsIdentity()) SetPivot(pivot);
    // Clone() connects its own deformer clones and passes the pairs to the clone set. Going on
    // here for such a copy would add a second set of deformers.
    if (GetObjectFlags(EObjectFlag(kOzmCopyForClone))) return *this;
    // Removing shifts the rest down, so index 0 is taken until none are left. RemoveDeformer only
    // disconnects, hence the explicit Destroy().
    while (GetDeformerCount() > 0)
        if (OzmDeformer* deformer = RemoveDeformer(0)) deformer->Destroy();
    for (int i = 0; i < other.GetDeformerCount(); ++i)
    {
        OzmObject* clone = other.GetDeformer(i)->Clone(eDeepClone, nullptr, nullptr);
        if (clone && clone->Is(OzmDeformer::ClassId)) AddDeformer(static_cast<OzmDeformer*>(clone));
    }
    return *this;
}

OzmObject* OzmGeometry::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    // Only a deep clone needs deformers of its own; other kinds are left to the base class.
    if (cloneType != eDeepClone) return OzmGeometryBase::Clone(cloneType, container, cloneSet);
    OzmObject* made = OzmNewCloneOf(*this, container);
    if (!made || !made->Is(ClassId)) return nullptr;
    auto* clone = static_cast<OzmGeometry*>(made);
    OzmCopyForClone(*clone, *this);
    for (int i = 0; i < GetDeformerCount(); ++i)
    {
        OzmDeformer* deformer = GetDeformer(i);
        OzmDeformer* part = OzmCast<OzmDeformer>(deformer->Clone(cloneType, container, cloneSet));
        // A deformer that yields no deformer clone is skipped, so the clone can hold fewer of them
        // and later indices then shift down.
        if (!part) continue;
        clone->AddDeformer(part);
        OzmRecordDeepClone(cloneSet, deformer, part);
    }
    return clone;
}

// ---- Deformers -----------------------------------------------------------------------

int OzmGeometry::AddDeformer(OzmDeformer* deformer)
{
    if (!deformer) return -1;
    // Taken before connecting: the count so far is the index of a deformer appended at the end.
    const int index = GetDeformerCount();
    return ConnectSrcObject(deformer) ? index : -1;
}

OzmDeformer* OzmGeometry::RemoveDeformer(int index, OzmStatus* status)
{
    ClearStatus(status);
    if (index < 0 || index >= GetDeformerCount())
    {
        Report(status, OzmStatus::eIndexOutOfRange);
        return nullptr;
    }
    // The pointer has to be fetched before disconnecting, because afterwards the index addresses
    // the next deformer or nothing.
    OzmDeformer* deformer = GetDeformer(index);
    DisconnectSrcObject(deformer);
    return deformer;
}

int OzmGeometry::GetDeformerCount() const
{
    return GetSrcObjectCount(Deformers());
}

int OzmGeometry::GetDeformerCount(OzmDeformer::EDeformerType type) const
{
    const int count = GetDeformerCount();
    if (type == OzmDeformer::eUnknown) return count;
    int matching = 0;
    for (int i = 0; i < count; ++i)
        if (GetDeformer(i)->GetDeformerType() == type) ++matching;
    return matching;
}

OzmDeformer* OzmGeometry::GetDeformer(int index, OzmStatus* status) const
{
    ClearStatus(status);
    if (index < 0 || index >= GetDeformerCount())
    {
        Report(status, OzmStatus::eIndexOutOfRange);
        return nullptr;
    }
    return static_cast<OzmDeformer*>(GetSrcObject(Deformers(), index));
}

// The index counts only deformers of the given type. With one deformer of another type followed by
// two blend shapes, index 1 of eBlendShape is the third deformer overall. A miss, negative indices
// included, is reported as eFailure with a text, whereas the untyped lookup reports
// eIndexOutOfRange.
OzmDeformer* OzmGeometry::GetDeformer(int index, OzmDeformer::EDeformerType type, OzmStatus* status) const
{
    if (type == OzmDeformer::eUnknown) return GetDeformer(index, status);
    ClearStatus(status);
    const int count = GetDeformerCount();
    for (int i = 0, seen = 0; i < count && index >= 0; ++i)
    {
        OzmDeformer* deformer = GetDeformer(i);
        if (deformer->GetDeformerType() != type) continue;
        if (seen++ == index) return deformer;
    }
    Report(status, OzmStatus::eFailure, "Cannot retrieve deformer");
    return nullptr;
}

// ---- Shapes ---------------------------------------------------------------------------

OzmDeformer* OzmGeometry::BlendShapeAt(int b) const
{
    // b counts blend shapes alone, so 0 is the first blend shape even when other deformers come
    // before it.
    return b < 0 ? nullptr : GetDeformer(b, OzmDeformer::eBlendShape);
}

OzmBlendShapeChannel* OzmGeometry::GetChannel(int b, int c) const
{
    // The downcast holds because BlendShapeAt only returns deformers whose type is eBlendShape.
    auto* blendShape = static_cast<OzmBlendShape*>(BlendShapeAt(b));
    return blendShape && c >= 0 ? blendShape->GetBlendShapeChannel(c) : nullptr;
}

// Order is blend shape, then channel, then target: a blend shape whose channels have 2 and 1
// targets gives positions 0, 1 and 2, the last being the second channel's target. The number of
// deformers is read once at the start, so a visitor must not connect or disconnect deformers.
template <class Visit>
void OzmGeometry::ForEachShape(Visit visit) const
{
    const int count = GetDeformerCount();
    for (int d = 0; d < count; ++d)
    {
        OzmDeformer* deformer = GetDeformer(d);
        if (deformer->GetDeformerType() != OzmDeformer::eBlendShape) continue;
        auto* blendShape = static_cast<OzmBlendShape*>(deformer);
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int t = 0; t < channel->GetTargetShapeCount(); ++t) visit(channel, channel->GetTargetShape(t));
        }
    }
}

bool OzmGeometry::AddShape(int b, int c, OzmShape* shape, double percent, OzmStatus* status)
{
    // Tested before the indices, so a null shape reports eInvalidParameter even when b or c is bad
    // too.
    if (!shape)
    {
        Report(status, OzmStatus::eInvalidParameter);
        return false;
    }
    OzmBlendShapeChannel* channel = GetChannel(b, c);
    if (!channel)
    {
        Report(status, OzmStatus::eIndexOutOfRange);
        return false;
    }
    // From here on a false result comes from the channel itself and leaves the status cleared.
    ClearStatus(status);
    return channel->AddTargetShape(shape, percent);
}

// Disconnecting the first blend shape makes the next one number 0, so the loop ends when none is
// left. Deformers of other types stay connected, and the caller remains responsible for the
// detached blend shapes.
void OzmGeometry::ClearShape()
{
    while (OzmDeformer* blendShape = BlendShapeAt(0)) DisconnectSrcObject(blendShape);
}

int OzmGeometry::GetShapeCount() const
{
    int count = 0;
    ForEachShape([&](OzmBlendShapeChannel*, OzmShape*) { ++count; });
    return count;
}

// -1 marks a bad index, which keeps it apart from 0 for a channel without targets.
int OzmGeometry::GetShapeCount(int b, int c, OzmStatus* status) const
{
    OzmBlendShapeChannel* channel = GetChannel(b, c);
    if (!channel)
    {
        Report(status, OzmStatus::eIndexOutOfRange);
        return -1;
    }
    ClearStatus(status);
    return channel->GetTargetShapeCount();
}

OzmShape* OzmGeometry::GetShape(int b, int c, int t, OzmStatus* status) const
{
    OzmBlendShapeChannel* channel = GetChannel(b, c);
    OzmShape* shape = channel ? channel->GetTargetShape(t) : nullptr;
    // A bad target index and a missing channel end in the same eIndexOutOfRange.
    if (!shape)
    {
        Report(status, OzmStatus::eIndexOutOfRange);
        return nullptr;
    }
    ClearStatus(status);
    return shape;
}

OzmAnimCurve* OzmGeometry::GetShapeChannel(int b, int c, OzmAnimLayer* animLayer, bool create, OzmStatus* status) const
{
    if (!animLayer)
    {
        Report(status, OzmStatus::eFailure);
        return nullptr;
    }
    OzmBlendShapeChannel* channel = GetChannel(b, c);
    if (!channel)
    {
        Report(status, OzmStatus::eIndexOutOfRange);
        return nullptr;
    }
    ClearStatus(status);
    return channel->DeformPercent.GetCurve(animLayer, create);
}

double OzmGeometry::GetDefaultShape(int b, int c) const
{
    return GetDefaultShape(GetChannel(b, c));
}

double OzmGeometry::GetDefaultShape(OzmBlendShapeChannel* channel) const
{
    return channel ? channel->DeformPercent.Get() : 0.0;
}

void OzmGeometry::SetDefaultShape(int b, int c, double percent)
{
    SetDefaultShape(GetChannel(b, c), percent);
}

void OzmGeometry::SetDefaultShape(OzmBlendShapeChannel* channel, double percent)
{
    if (channel) channel->DeformPercent.Set(&percent, eOzmDouble);
}

// ---- Pivot -----------------------------------------------------------------------------

OzmAMatrix& OzmGeometry::GetPivot(OzmAMatrix& pivot) const
{
    pivot = mPivot ? *mPivot : OzmAMatrix::sIdentity;
    return pivot;
}

// Even an identity allocates the matrix, and ApplyPivot tests for the matrix, not its value. After
// SetPivot(identity) it still runs, with an identity transform.
void OzmGeometry::SetPivot(const OzmAMatrix& pivot)
{
    if (!mPivot) mPivot = OzmHookNew<OzmAMatrix>(OzmAMatrix::sIdentity);
    *mPivot = pivot;
}

// The pivot is not reset, so a second call transforms the already baked points again. Set the
// identity afterwards if the points should count as final.
void OzmGeometry::ApplyPivot()
{
    if (!mPivot) return;
    const OzmAMatrix pivot = *mPivot;
    const int count = GetControlPointsCount();
    OzmVector4* points = GetControlPoints();
    for (int i = 0; i < count; ++i) points[i] = pivot.MultT(points[i]);
    ForEachShape([&](OzmBlendShapeChannel*, OzmShape* shape) {
        // Targets are expected to match the geometry point for point; one with another number of
        // points is left as it was.
        if (shape->GetControlPointsCount() != count) return;
        OzmVector4* targets = shape->GetControlPoints();
        for (int i = 0; i < count; ++i) targets[i] = pivot.MultT(targets[i]);
    });
    OzmLayer* layer = GetLayer(0);
    OzmLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals || !normals->HasArrays()) return;
    // Normals are directions, so only the rotation part may act on them; a translation would bend
    // them towards the pivot's offset.
    OzmAMatrix rotation;
    rotation.SetR(pivot.GetR());
    auto& direct = normals->GetDirectArray();
    // The loop runs over the stored normals, not over points or indices. A normal shared through
    // the index array is therefore rotated once, whatever the mapping mode.
    const int items = direct.GetCount();
    if (items == 0) return;
    // Every successful lock needs the Release() below with the same pointer. An empty array has
    // already returned, and a refused lock leaves the normals unrotated.
    void* data = direct.GetLocked(OzmLayerElementArray::eReadWriteLock);
    if (!data) return;
    auto* vectors = static_cast<OzmVector4*>(data);
    for (int i = 0; i < items; ++i) vectors[i] = rotation.MultT(vectors[i]);
    direct.Release(&data);
}

// ---- Legacy shape names -------------------------------------------------------------------

OzmProperty OzmGeometry::LegacyShapeProperty(const char* name, OzmBlendShapeChannel* channel) const
{
    OzmProperty property = FindProperty(name);
    return property.IsValid() ? property : channel->DeformPercent;
}

OzmAnimCurveNode* OzmGeometry::TakeCurveNode(OzmProperty& property, const char* takeName) const
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    OzmNode* node = GetNode(0);
    // A non-null result implies that the hooks exist, which is why Begin and End use them on a
    // found curve node without a test of their own.
    if (!hooks || !node || !node->GetDocument()) return nullptr;
    // Without the named take the property's own scene would offer its first
    // stack instead.
    OzmAnimStack* stack = hooks->mFindStack(node->GetDocument(), takeName);
    return stack ? property.GetCurveNode(stack) : nullptr;
}

void OzmGeometry::BeginLegacyShapeNames(const char* takeName)
{
    if (!GetNode(0) || !takeName || !*takeName) return;
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    int i = 0;
    ForEachShape([&](OzmBlendShapeChannel* channel, OzmShape* shape) {
        // The position advances even for a shape skipped below, so entries stay aligned with the
        // flattened order.
        const int index = i++;
        // A copy, because SetName below replaces the shape's name while the old one is still
        // needed.
        const OzmString saved(shape->GetName());
        OzmProperty property = LegacyShapeProperty(saved.Buffer(), channel);
        if (!property.IsValid()) return;
        OzmString legacy;
        OzmString channelName;
        if (GetAttributeType() == OzmNodeAttribute::eMesh)
        {
            legacy = saved;
            channelName = saved;
            // "Smile" gets the channel name "Smile (Shape)"; a name that already ends that way is
            // kept, so the suffix is not doubled.
            if (!EndsWith(saved.Buffer(), " (Shape)")) channelName += " (Shape)";
        }
        else
        {
            char text[32];
            // Numbering starts at 1 and two digits are a minimum: position 0 gives "Shape 01",
            // position 99 gives "Shape 100".
            std::snprintf(text, sizeof text, "Shape %02d", index + 1);
            legacy = text;
            std::snprintf(text, sizeof text, "Shape %02d (Shape)", index + 1);
            channelName = text;
        }
        // All three names are recorded before the shape is renamed, since End has only these
        // entries to restore from.
        SetEntry(mSavedShapeNames, index, saved.Buffer());
        SetEntry(mLegacyShapeNames, index, legacy.Buffer());
        SetEntry(mLegacyChannelNames, index, channelName.Buffer());
        shape->SetName(legacy.Buffer());
        if (OzmAnimCurveNode* curveNode = TakeCurveNode(property, takeName))
            hooks->mCurveNodeObject(curveNode)->SetName(saved.Buffer());
    });
}

void OzmGeometry::EndLegacyShapeNames(const char* takeName)
{
    if (!GetNode(0) || !takeName || !*takeName) return;
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    int i = 0;
    ForEachShape([&](OzmBlendShapeChannel* channel, OzmShape* shape) {
        const int index = i++;
        // Shapes beyond what Begin recorded have nothing to restore and keep their names.
        if (index >= mSavedShapeNames.GetCount() || index >= mLegacyShapeNames.GetCount() ||
            index >= mLegacyChannelNames.GetCount())
            return;
        // The shape still bears its legacy name here, so the lookup goes by that name and must
        // come before the rename below.
        OzmProperty property = LegacyShapeProperty(shape->GetName(), channel);
        if (!property.IsValid()) return;
        OzmAnimCurveNode* curveNode = TakeCurveNode(property, takeName);
        // Every renamed shape gets its name back, animated or not: writing a
        // file must not leave the scene renamed.
        shape->SetName(mSavedShapeNames.GetAt(index)->Buffer());
        if (curveNode) hooks->mCurveNodeObject(curveNode)->SetName(mLegacyChannelNames.GetAt(index)->Buffer());
    });
}

// End leaves the arrays filled so that GetLegacyShapeName and GetLegacyChannelName go on
// answering; call this once the names are no longer needed.
void OzmGeometry::ClearLegacyShapeNames()
{
    FreeNames(mSavedShapeNames);
    FreeNames(mLegacyShapeNames);
    FreeNames(mLegacyChannelNames);
}

void OzmGeometry::ImportLegacyShapeAnimation(OzmAnimLayer* animLayer)
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    if (!hooks || !animLayer || !GetNode(0) || GetAttributeType() == OzmNodeAttribute::eMesh) return;
    int i = 0;
    ForEachShape([&](OzmBlendShapeChannel*, OzmShape* shape) {
        const int index = i++;
        OzmProperty weight = FindProperty(shape->GetName());
        // Without a curve node for the weight in this layer there is nowhere to move curves to,
        // and the shape is skipped.
        OzmAnimCurveNode* into = weight.IsValid() ? weight.GetCurveNode(animLayer) : nullptr;
        if (!into) return;
        // The name built from the shape is tried first, then the numbered one. For the third
        // shape, called "Smile", that is "Smile (Shape)" and then "Shape 03 (Shape)".
        OzmString name(shape->GetName());
        name += " (Shape)";
        OzmProperty legacy = FindProperty(name.Buffer());
        if (!legacy.IsValid())
        {
            char text[32];
            std::snprintf(text, sizeof text, "Shape %02d (Shape)", index + 1);
            legacy = FindProperty(text);
        }
        // Both lookups can end at one property: a first shape named "Shape 01 (Shape)" finds its
        // own weight by the numbered name. Moving it onto itself would then destroy the node just
        // filled.
        if (!legacy.IsValid() || legacy == weight) return;
        OzmAnimCurveNode* from = legacy.GetCurveNode(animLayer);
        // The old node is destroyed only after the move succeeded, so a failed move keeps its
        // curves.
        if (from && hooks->mMoveCurves(into, from)) hooks->mCurveNodeObject(from)->Destroy();
    });
}

// Unlike ImportLegacyShapeAnimation this also serves meshes. A shape whose property has no curve
// node in the layer is skipped whole, its static value included.
void OzmGeometry::TransferLegacyShapeAnimation(OzmAnimLayer* animLayer)
{
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    if (!hooks || !animLayer || !GetNode(0)) return;
    ForEachShape([&](OzmBlendShapeChannel* channel, OzmShape* shape) {
        OzmProperty legacy = FindProperty(shape->GetName());
        OzmAnimCurveNode* from = legacy.IsValid() ? legacy.GetCurveNode(animLayer) : nullptr;
        if (!from) return;
        OzmProperty& percent = channel->DeformPercent;
        // Source and destination being the same property, there is nothing to move, and destroying
        // the node would lose its curves.
        if (legacy == percent) return;
        // The value first: a curve node made now starts from it.
        percent.CopyValue(legacy);
        OzmAnimCurveNode* into = percent.GetCurveNode(animLayer, true);
        if (into && hooks->mMoveCurves(into, from)) hooks->mCurveNodeObject(from)->Destroy();
    });
}

// The text belongs to the geometry and lasts until ClearLegacyShapeNames or a new Begin changes
// the entry.
const char* OzmGeometry::GetLegacyShapeName(int index) const
{
    return index >= 0 && index < mLegacyShapeNames.GetCount() ? mLegacyShapeNames.GetAt(index)->Buffer() : nullptr;
}

const char* OzmGeometry::GetLegacyChannelName(int index) const
{
    return index >= 0 && index < mLegacyChannelNames.GetCount() ? mLegacyChannelNames.GetAt(index)->Buffer() : nullptr;
}

bool OzmGeometry::EnsureAnimatableDoubleProperty(const char* name)
{
    if (!name) return false;
    // An existing property is accepted as it is: its type, value and flags are neither checked nor
    // changed.
    if (FindProperty(name).IsValid()) return true;
    OzmProperty property = OzmProperty::Create(this, OzmDoubleDT, name, "");
    if (!property.IsValid()) return false;
    property.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    const double zero = 0.0;
    return property.Set(&zero, eOzmDouble);
}

OzmGeometryWeightedMap* OzmGeometry::GetSourceGeometryWeightedMap() const
{
    return static_cast<OzmGeometryWeightedMap*>(GetSrcObject(OzmCriteria::ObjectType(OzmGeometryWeightedMap::ClassId)));
}

int OzmGeometry::GetDestinationGeometryWeightedMapCount() const
{
    return GetDstObjectCount(OzmCriteria::ObjectType(OzmGeometryWeightedMap::ClassId));
}

OzmGeometryWeightedMap* OzmGeometry::GetDestinationGeometryWeightedMap(int index) const
{
    if (index < 0 || index >= GetDestinationGeometryWeightedMapCount()) return nullptr;
    return static_cast<OzmGeometryWeightedMap*>(
        GetDstObject(OzmCriteria::ObjectType(OzmGeometryWeightedMap::ClassId), index));
}
