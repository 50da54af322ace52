#pragma once
// OzmGraphCloner: clones a group of connected objects together. A clone map
// names every original with how it is cloned; the cloner fills it with
// what an object depends on, clones every entry, then rebuilds between the
// clones the connections the originals had and repoints the material and
// texture references their layers hold.
//
// Some of this asks about classes above the scene graph: whether an object
// travels with a geometry (deformers and their parts), how layers are
// repointed, and the animation classes. Those subsystems install the
// answers; without them an object is no deformation part, holds no layers,
// and no curve node or character is found.

#include "base/ozm_array.h"
#include "objects/criteria.h"
#include "scenegraph/clone_map.h"

class OzmObject;

// Installed by the geometry classes.
struct OzmGraphClonerGeometryHooks
{
    // Deformers attached to a geometry and the parts that lead to one.
    bool (*mIsDeformationPart)(const OzmObject* object);
    // Whether object holds layers whose references need repointing.
    bool (*mHoldsLayers)(const OzmObject* object);
    // Repoints the clone's material and texture elements to the clones the
    // map records; false when the clone's layers do not match.
    bool (*mRemapLayerElements)(const OzmObject* original, OzmObject* clone, const OzmCloneMap& map);
};

// Installed by the animation classes.
struct OzmGraphClonerAnimationHooks
{
    // The curve node's first destination animation layer, and a layer's
    // first destination stack; null when object is none or has none.
    bool (*mIsCurveNode)(const OzmObject* object);
    OzmObject* (*mCurveNodeLayer)(const OzmObject* curveNode);
    OzmObject* (*mLayerStack)(const OzmObject* layer);
    // Characters and their input objects.
    bool (*mIsCharacter)(const OzmObject* object);
    OzmObject* (*mCharacterInputObject)(const OzmObject* character);
};

// Null removes them. Process-wide; install before cloning.
void OzmSetGraphClonerGeometryHooks(const OzmGraphClonerGeometryHooks* hooks);
void OzmSetGraphClonerAnimationHooks(const OzmGraphClonerAnimationHooks* hooks);

class OzmGraphCloner
{
public:
    OzmGraphCloner() = default;
    virtual ~OzmGraphCloner() = default;
    OzmGraphCloner(const OzmGraphCloner&) = delete;
    OzmGraphCloner& operator=(const OzmGraphCloner&) = delete;

    // Clones every entry without a clone (a key's own Clone, into
    // container), then repoints layers and rebuilds connections entry by
    // entry. False when a clone, a connection or a layer match failed;
    // what was made stays.
    virtual bool CloneAll(OzmCloneMap& map, OzmObject* container);
    // Adds to the map, with copies of record, every object reachable from
    // object through source connections that criteria accepts, at most
    // depth steps away. Outside the same document a curve node brings its
    // animation layer and stack along (a missing one as a null key).
    virtual void AddWithSources(OzmCloneMap& map, OzmObject* object, const OzmCloneRecord& record,
                                const OzmCriteria& criteria, int depth);
    // Appends to pending the characters that object feeds, each after its
    // input object, unless the map or the list holds them.
    virtual void CollectCharacters(const OzmObject* object, const OzmCloneMap& map, OzmArray<OzmObject*>& pending);
    // Objects that travel with a geometry rather than by themselves.
    virtual bool IsDeformationPart(const OzmObject* object) const;

    // Whether object and container share a document; once true it stays
    // true. A null object answers true, no container makes it true.
    bool CheckDocument(const OzmObject* object, const OzmObject* container);
    bool IsSameDocument() const { return mSameDocument; }
    bool RebuildConnections(OzmCloneMap::Entry* entry, OzmCloneMap& map);
    bool RemapLayerElements(OzmCloneMap::Entry* entry, OzmCloneMap& map);

private:
    bool mSameDocument = false;
};

// Clones object with everything it depends on into container and answers
// object's clone; the original itself when cloning failed. map may be null.
OzmObject* OzmCloneWithDependents(OzmObject* object, OzmCloneMap* map, OzmObject* container);

// The destination documents of object.
int OzmCountDocuments(const OzmObject* object);
