#pragma once
// OzmSelectionNode and OzmSelectionSet: named selections. A set's members
// are objects selected whole, or selection nodes; a selection node points
// at one object (its first source object) and lists the selected vertex,
// edge and polygon indexes of it.

#include "base/ozm_array.h"
#include "objects/collection.h"

class OzmSelectionNode : public OzmObject
{
public:
    enum ESelectType : int
    {
        eVertexLevel,
        eEdgeLevel,
        eFaceLevel,
        eObjectLevel,
        eSelectTypeCount
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSelectionNode* Create(OzmManager* manager, const char* name);
    static OzmSelectionNode* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    // An object that stops being the node's source takes the node out of
    // its first selection set: a set never keeps a node without object.
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

    // Replaces the selected object; false for null.
    bool SetSelectionObject(OzmObject* object);
    OzmObject* GetSelectionObject() const;
    bool IsValid() const;

    bool mIsTheNodeInSet = false;
    OzmArray<int> mVertexIndexArray;
    OzmArray<int> mEdgeIndexArray;
    OzmArray<int> mPolygonIndexArray;
    // The three lists above in the order vertex, edge, polygon.
    OzmArray<OzmArray<int>*> mSubTypeSelectedIndexArrays;

protected:
    OzmSelectionNode(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    bool mReplacing = false;
};

class OzmSelectionSet : public OzmCollection
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSelectionSet* Create(OzmManager* manager, const char* name);
    static OzmSelectionSet* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    // The selection node of object (object itself when it is one, else the
    // first selection node selecting it) gives its list; without one the
    // array is left as it is.
    void GetFaceSelection(OzmObject* object, OzmArray<int>& indexes) const;
    void GetEdgeSelection(OzmObject* object, OzmArray<int>& indexes) const;
    void GetVertexSelection(OzmObject* object, OzmArray<int>& indexes) const;
    // Appends the members, selection nodes to the first array and the
    // others to the second, in member order.
    void GetSelectionNodesAndDirectObjects(OzmArray<OzmSelectionNode*>& nodes, OzmArray<OzmObject*>& objects) const;

    OzmPropertyString SelectionSetAnnotation;

protected:
    OzmSelectionSet(OzmManager* manager, const char* name) : OzmCollection(manager, name) {}
};
