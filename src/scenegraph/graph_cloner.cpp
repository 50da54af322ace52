/*
 * Clones an object together with the objects that feed it and rebuilds their connections among the
 * clones. OzmCloneWithDependents gathers the sources into a map from original to clone record,
 * adds characters, drops deformation parts and hands the map to CloneAll. That runs three passes
 * in a fixed order: clone, connect, remap layer elements. Knowledge of geometry and animation
 * comes through two process-wide hook tables, and a feature whose table is null is skipped. The
 * cloner remembers whether the work stays in one document, which decides how curve nodes are
 * gathered.
 */
#include "scenegraph/graph_cloner.h"

#include <algorithm>
#include <vector>

#include "base/alloc.h"
#include "base/hook_vector.h"
#include "objects/document.h"
#include "objects/object.h"
#include "objects/source_walk.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Only the pointers are kept, so a table has to live as long as it is set. They are shared by all
// cloners, and setting null switches the matching steps off.
const OzmGraphClonerGeometryHooks* sGeometryHooks = nullptr;
const OzmGraphClonerAnimationHooks* sAnimationHooks = nullptr;

OzmCriteria Documents()
{
    return OzmCriteria::ObjectType(OzmDocument::ClassId);
}

// The property flags a clone takes from its original, in this order.
constexpr OzmPropertyFlags::EFlags kCopiedFlags[] = {
    OzmPropertyFlags::eStatic,   OzmPropertyFlags::eAnimatable,  OzmPropertyFlags::eAnimated,
    OzmPropertyFlags::eImported, OzmPropertyFlags::eUserDefined, OzmPropertyFlags::eNotSavable,
    OzmPropertyFlags::eHidden,
};

void CopyFlags(const OzmProperty& from, OzmProperty& to)
{
    for (OzmPropertyFlags::EFlags flag : kCopiedFlags)
    {
        const bool value = from.GetFlag(flag);
        // Writes a flag only where the two differ, leaving properties that already agree
        // untouched.
        if (to.GetFlag(flag) != value) to.ModifyFlag(flag, value);
    }
}
}  // namespace

void OzmSetGraphClonerGeometryHooks(const OzmGraphClonerGeometryHooks* hooks)
{
    sGeometryHooks = hooks;
}

void OzmSetGraphClonerAnimationHooks(const OzmGraphClonerAnimationHooks* hooks)
{
    sAnimationHooks = hooks;
}

// Without geometry hooks nothing counts as a deformation part, and such objects are then cloned
// and connected like any other.
bool OzmGraphCloner::IsDeformationPart(const OzmObject* object) const
{
    return object && sGeometryHooks && sGeometryHooks->mIsDeformationPart(object);
}

// The answer sticks: once one object is found to share the container's document, later calls on
// this cloner return true at once. No container counts as the same document, while a null object
// answers true without recording anything.
bool OzmGraphCloner::CheckDocument(const OzmObject* object, const OzmObject* container)
{
    if (mSameDocument || !object) return true;
    if (!container)
    {
        mSameDocument = true;
        return true;
    }
    if (container->Is(OzmDocument::ClassId))
    {
        // A document as container has to be connected to the object directly. Any other container
        // only needs to share one of the object's documents, which the loop below looks for.
        mSameDocument = object->IsConnectedDstObject(container);
        return mSameDocument;
    }
    const OzmCriteria documents = Documents();
    const int count = object->GetDstObjectCount(documents);
    for (int i = 0; i < count && !mSameDocument; ++i)
        mSameDocument = container->IsConnectedDstObject(object->GetDstObject(documents, i));
    return mSameDocument;
}

// Gives every object found upstream of object, down to depth, the same record. It reads
// mSameDocument, so CheckDocument has to run first.
void OzmGraphCloner::AddWithSources(OzmCloneMap& map, OzmObject* object, const OzmCloneRecord& record,
                                    const OzmCriteria& criteria, int depth)
{
    OzmObjectSet set;
    CollectSourceObjects(nullptr, set, object, criteria, depth);
    // Creation order, so that every run adds the same way.
    OzmHookVector<OzmObject*> found;
    found.reserve(size_t(set.GetCount()));
    for (auto* entry = set.Minimum(); entry; entry = entry->Successor()) found.push_back(entry->GetKey());
    std::sort(found.begin(), found.end(),
              [](const OzmObject* a, const OzmObject* b) { return a->GetUniqueID() < b->GetUniqueID(); });
    const OzmGraphClonerAnimationHooks* animation = sAnimationHooks;
    for (OzmObject* item : found)
    {
        // While no shared document has been found, a curve node brings its layer and that layer's
        // stack into the map, ahead of the node itself.
        if (animation && !mSameDocument && animation->mIsCurveNode(item))
        {
            OzmObject* layer = animation->mCurveNodeLayer(item);
            map.Add(layer, record);
            map.Add(layer ? animation->mLayerStack(layer) : nullptr, record);
        }
        map.Add(item, record);
    }
}

// Characters are reached through the properties that object feeds, a direction the walk over
// sources does not take. The finds go to pending and not to the map, because the caller is walking
// the map at that moment.
void OzmGraphCloner::CollectCharacters(const OzmObject* object, const OzmCloneMap& map, OzmArray<OzmObject*>& pending)
{
    const OzmGraphClonerAnimationHooks* animation = sAnimationHooks;
    if (!animation || !object) return;
    // Checking both the map and pending keeps an object that is reached through several properties
    // from being listed twice.
    const auto known = [&](OzmObject* item) { return map.Find(item) || pending.Find(item) >= 0; };
    const int count = object->GetDstPropertyCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* owner = object->GetDstProperty(i).GetOzmObject();
        if (!owner || known(owner) || !animation->mIsCharacter(owner)) continue;
        OzmObject* input = animation->mCharacterInputObject(owner);
        // The input object goes in ahead of its character, and pending is later worked through in
        // that order.
        if (input && !known(input)) pending.Add(input);
        pending.Add(owner);
    }
}

// Carries on after a failure so that as much as possible is cloned and connected, and answers
// false if anything failed.
bool OzmGraphCloner::CloneAll(OzmCloneMap& map, OzmObject* container)
{
    bool ok = true;
    // Entries stay put while clones add records, so the walk goes on from
    // each; records added on the way come with their clones.
    for (OzmCloneMap::Entry* entry = map.GetFirst(); entry; entry = OzmCloneMap::GetNext(entry))
    {
        const OzmObject* key = OzmCloneMap::GetKey(entry);
        if (!key) continue;
        CheckDocument(key, container);
        OzmCloneRecord& record = OzmCloneMap::GetRecord(entry);
        // A record that already has a clone keeps it, so a map with clones filled in makes the
        // connections use those.
        if (record.mClone) continue;
        // The map goes along with the call, so cloning one object can add records for others; the
        // loop reaches those as well.
        OzmObject* clone = key->Clone(record.mCloneType, container, &map);
        OzmCloneMap::GetRecord(entry).mClone = clone;
        if (!clone) ok = false;
    }
    // Every connection is rebuilt before any layer element is remapped: a
    // material element mirrors its node's material connections, so it can
    // only be matched once the node's clone has them, whatever the order of
    // the map.
    for (OzmCloneMap::Entry* entry = map.GetFirst(); entry; entry = OzmCloneMap::GetNext(entry))
    {
        if (OzmCloneMap::GetKey(entry) && !RebuildConnections(entry, map)) ok = false;
    }
    for (OzmCloneMap::Entry* entry = map.GetFirst(); entry; entry = OzmCloneMap::GetNext(entry))
    {
        if (OzmCloneMap::GetKey(entry) && !RemapLayerElements(entry, map)) ok = false;
    }
    return ok;
}

// An entry without a clone is a failure, but one with nothing to remap is a success: no hooks, no
// layers, or already done.
bool OzmGraphCloner::RemapLayerElements(OzmCloneMap::Entry* entry, OzmCloneMap& map)
{
    const OzmObject* original = OzmCloneMap::GetKey(entry);
    OzmCloneRecord& record = OzmCloneMap::GetRecord(entry);
    if (!original || !record.mClone) return false;
    const OzmGraphClonerGeometryHooks* geometry = sGeometryHooks;
    if (record.mLayerElementsRemapped || !geometry || !geometry->mHoldsLayers(original)) return true;
    if (!geometry->mHoldsLayers(record.mClone)) return false;
    // Set before the work, so each record is tried once even if the hook fails or the map is used
    // again.
    record.mLayerElementsRemapped = true;
    return geometry->mRemapLayerElements(original, record.mClone, map);
}

// Walks the original's property tree beside the clone's and repeats on the clone the connections
// the record's policies ask for. Only the clone's side is connected or disconnected, so the
// original's counts and indexes hold during the loops.
bool OzmGraphCloner::RebuildConnections(OzmCloneMap::Entry* entry, OzmCloneMap& map)
{
    const OzmObject* original = OzmCloneMap::GetKey(entry);
    OzmCloneRecord& record = OzmCloneMap::GetRecord(entry);
    if (!original || !record.mClone) return false;
    // With both policies zero no connections are wanted. A record already rebuilt is not connected
    // a second time.
    if ((record.mSourcePolicy == 0 && record.mDestinationPolicy == 0) || record.mConnectionsRebuilt) return true;
    record.mConnectionsRebuilt = true;
    // Bit 2 uses clones for sources that are in the map, and bit 1 connects sources outside it
    // directly. A source policy of 3 therefore takes the clone where there is one and the original
    // elsewhere, 2 leaves outside sources unconnected, and 1 connects the originals even if they
    // are in the map.
    const bool sourcesToClones = (record.mSourcePolicy & 2) != 0;
    const bool sourcesOutside = (record.mSourcePolicy & 1) != 0;
    const bool destinationsOutside = (record.mDestinationPolicy & 1) != 0;
    OzmObject* clone = record.mClone;
    bool ok = true;

    const OzmProperty originalRoot = original->RootProperty;
    const OzmProperty cloneRoot = clone->RootProperty;
    OzmArray<OzmObject*> skipped;
    OzmArray<OzmObject*> clonesMet;
    // The roots are the objects themselves; below them, the two trees are
    // walked in step and a pair is taken when its names match.
    OzmProperty p = originalRoot;
    OzmProperty q = cloneRoot;
    while (p.IsValid() && q.IsValid())
    {
        if (p.IsRoot() || p.GetHierarchicalName() == q.GetHierarchicalName())
        {
            const int sourceCount = p.GetSrcObjectCount();
            for (int i = 0; i < sourceCount; ++i)
            {
                OzmObject* source = p.GetSrcObject(i);
                if (!source || IsDeformationPart(source)) continue;
                const OzmCloneRecord* sourceRecord = sourcesToClones ? map.Find(source) : nullptr;
                if (sourceRecord && sourceRecord->mClone)
                {
                    // A copy may have linked the clone to the original
                    // (a cluster to its link): the clone of it replaces it.
                    if (q.IsConnectedSrcObject(source)) q.DisconnectSrcObject(source);
                    // Each connection once, also where a copy already made it.
                    if (!q.IsConnectedSrcObject(sourceRecord->mClone) && !q.ConnectSrcObject(sourceRecord->mClone))
                        ok = false;
                }
                else if (sourceRecord)
                {
                    // The source is in the map but has no clone. That counts as a failure; the
                    // original is not used in its place, as it would tie the clone to the old
                    // graph.
                    ok = false;
                }
                else if (sourcesOutside && !q.ConnectSrcObject(source))
                {
                    ok = false;
                }
            }

            const int sourcePropertyCount = p.GetSrcPropertyCount();
            for (int i = 0; i < sourcePropertyCount; ++i)
            {
                const OzmProperty source = p.GetSrcProperty(i);
                OzmObject* owner = source.GetOzmObject();
                const OzmCloneRecord* ownerRecord = sourcesToClones && owner ? map.Find(owner) : nullptr;
                if (ownerRecord)
                {
                    // The matching property of the owner's clone, never the
                    // original's.
                    const OzmProperty target =
                        ownerRecord->mClone
                            ? ownerRecord->mClone->FindPropertyHierarchical(source.GetHierarchicalName().Buffer())
                            : OzmProperty();
                    if (!target.IsValid() || !q.ConnectSrcProperty(target)) ok = false;
                }
                else if (sourcesOutside && !q.ConnectSrcProperty(source))
                {
                    ok = false;
                }
            }

            // Destinations get no link to clones here. One that is in the map is left to its own
            // entry, whose walk over sources makes the link if its policy asks for clones.
            if (destinationsOutside)
            {
                const int destinationCount = p.GetDstObjectCount();
                // A scene and its root node are never taken, wherever they
                // stand in the list.
                skipped.Clear();
                for (int i = 0; i < destinationCount; ++i)
                {
                    OzmScene* destination = OzmCast<OzmScene>(p.GetDstObject(i));
                    if (!destination) continue;
                    skipped.Add(destination);
                    if (OzmNode* root = destination->GetRootNode()) skipped.Add(root);
                }
                clonesMet.Clear();
                for (int i = 0; i < destinationCount; ++i)
                {
                    OzmObject* destination = p.GetDstObject(i);
                    if (!destination || IsDeformationPart(destination) || skipped.Find(destination) >= 0) continue;
                    if (q.IsConnectedDstObject(destination)) continue;
                    if (const OzmCloneRecord* destinationRecord = map.Find(destination))
                    {
                        // Remembered because the clone of a destination may itself stand later in
                        // this list, and it must not be taken for an outside object.
                        if (destinationRecord->mClone) clonesMet.Add(destinationRecord->mClone);
                        continue;
                    }
                    if (clonesMet.Find(destination) >= 0) continue;
                    if (!q.ConnectDstObject(destination)) ok = false;
                }
                const int destinationPropertyCount = p.GetDstPropertyCount();
                for (int i = 0; i < destinationPropertyCount; ++i)
                {
                    const OzmProperty destination = p.GetDstProperty(i);
                    OzmObject* owner = destination.GetOzmObject();
                    if (!owner || IsDeformationPart(owner) || map.Find(owner)) continue;
                    // A destination property is matched by name, so a link that a copy already
                    // made to one of that name is not repeated.
                    if (q.FindDstProperty(destination.GetName().Buffer()).IsValid()) continue;
                    if (!q.ConnectDstProperty(destination)) ok = false;
                }
            }
        }
        if (ok) CopyFlags(p, q);
        // The root leads to its first descendant and each descendant to the next. Both trees move
        // one step per round, and the loop ends as soon as either runs out.
        p = p.IsRoot() ? originalRoot.GetFirstDescendent() : originalRoot.GetNextDescendent(p);
        q = q.IsRoot() ? cloneRoot.GetFirstDescendent() : cloneRoot.GetNextDescendent(q);
    }
    return ok;
}

// Answers the clone, or object itself if anything failed, so a caller detects failure by comparing
// the result with what it passed in. Only a null object gives null. A caller's map keeps the pairs
// of originals and clones afterwards; without one they are dropped on return.
OzmObject* OzmCloneWithDependents(OzmObject* object, OzmCloneMap* map, OzmObject* container)
{
    if (!object) return nullptr;
    OzmGraphCloner cloner;
    // Has to come before the gathering, which treats curve nodes differently depending on the
    // result.
    cloner.CheckDocument(object, container);
    OzmCloneMap local;
    OzmCloneMap& entries = map ? *map : local;
    const OzmCloneRecord record(2, 1, OzmObject::eDeepClone);
    const OzmCriteria everything = OzmCriteria::ObjectType(OzmObject::ClassId);

    cloner.AddWithSources(entries, object, record, everything, 255);
    // The object goes in after its sources, with the same record.
    entries.Add(object, record);

    OzmArray<const OzmObject*> removal;
    OzmArray<OzmObject*> pending;
    // The map is only read during this walk. Additions and removals are collected and applied
    // afterwards, since removing an entry here would take away the one the walk stands on.
    for (OzmCloneMap::Entry* entry = entries.GetFirst(); entry; entry = OzmCloneMap::GetNext(entry))
    {
        const OzmObject* key = OzmCloneMap::GetKey(entry);
        if (!key) continue;
        if (cloner.IsDeformationPart(key))
            removal.Add(key);
        else
            cloner.CollectCharacters(key, entries, pending);
    }
    // Characters and their inputs bring their own sources along. These additions are not searched
    // for further characters.
    for (int i = 0; i < pending.GetCount(); ++i)
    {
        cloner.AddWithSources(entries, pending.GetAt(i), record, everything, 255);
        entries.Add(pending.GetAt(i), record);
    }
    for (int i = 0; i < removal.GetCount(); ++i) entries.Remove(removal.GetAt(i));

    // One failed clone or connection is enough to answer the original, even if object's own clone
    // was made; that clone stays in the map.
    if (!cloner.CloneAll(entries, container)) return object;
    const OzmCloneRecord* own = entries.Find(object);
    return own && own->mClone ? own->mClone : object;
}

// A null object belongs to no document and counts as 0.
int OzmCountDocuments(const OzmObject* object)
{
    return object ? object->GetDstObjectCount(Documents()) : 0;
}
