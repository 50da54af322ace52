#pragma once
// OzmDeformer and OzmSubDeformer: the bases of the objects that change a
// geometry's control points (skins, blend shapes, vertex caches) and of the
// pieces they are made of (clusters, blend-shape channels). The family is
// tied together by connections only: a deformer is a source of its
// geometry, a sub-deformer a source of its deformer.

#include "objects/object.h"

class OzmCloneSet;
class OzmGeometry;

// Told to CopyFrom that the cloner rebuilds the part links itself.
constexpr int kOzmCopyForClone = 0x10000;

class OzmDeformer : public OzmObject
{
public:
    enum EDeformerType : int
    {
        eUnknown,
        eSkin,
        eBlendShape,
        eVertexCache
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmDeformer* Create(OzmManager* manager, const char* name);
    static OzmDeformer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object's, then the multi-layer flag is cleared.
    void InitializeFrom(const OzmObject* source) override;
    virtual EDeformerType GetDeformerType() const { return eUnknown; }

    // Set by the oldest file reader; nothing else reads it.
    bool GetMultiLayer() const { return mMultiLayer; }
    void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }

protected:
    OzmDeformer(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

    // The geometry link of skins and blend shapes: the first destination
    // geometry; setting it leaves the old one first (null: just leave).
    OzmGeometry* GetGeometryLink() const;
    bool SetGeometryLink(OzmGeometry* geometry);

private:
    bool mMultiLayer = false;
};

class OzmSubDeformer : public OzmObject
{
public:
    enum EType : int
    {
        eUnknown,
        eCluster,
        eBlendShapeChannel
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSubDeformer* Create(OzmManager* manager, const char* name);
    static OzmSubDeformer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    virtual EType GetSubDeformerType() const { return eUnknown; }

protected:
    OzmSubDeformer(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    bool mMultiLayer = false;
};

// Helpers of the family's deep clones.
// A new object of the original's class and name in container; null when
// the manager makes none or one of another class.
OzmObject* OzmNewCloneOf(const OzmObject& original, OzmObject* container);
// Records part -> clone (source policy 2, destination policy 1, deep) in a
// clone map, unless it has part already.
void OzmRecordDeepClone(OzmCloneSet* cloneSet, const OzmObject* part, OzmObject* clone);
// Runs the copy with kOzmCopyForClone set on target.
void OzmCopyForClone(OzmObject& target, const OzmObject& source);
