#pragma once
// OzmControlSetPlug: an object that carries a control set's content as
// properties and connections, so that scenes can hold it and files store
// it: its kind and use-axis setting, a reference property per character
// node id (except the hips translation, props, game-mode parents and hand
// floor contacts: 221 in all) and one per effector (44), whose sources are
// the nodes. Per-id properties carry the id plus 1000 as user tag.

#include "animation/character/control_set.h"
#include "base/ozm_array.h"
#include "objects/object.h"
#include "objects/property.h"

class OzmManager;

class OzmControlSetPlug : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmControlSetPlug* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmControlSetPlug* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;

    // Whether a node id has a property on the plug.
    static bool HasNodeProperty(int nodeId);

    // The per-id properties, in id order.
    int GetNodePropertyCount() const { return mNodeProperties.GetCount(); }
    OzmProperty GetNodeProperty(int index) const;
    int GetEffectorPropertyCount() const { return mEffectorProperties.GetCount(); }
    OzmProperty GetEffectorProperty(int index) const;

    OzmPropertyT<OzmControlSet::EType> ControlSetType;
    OzmPropertyBool1 UseAxis;
    OzmPropertyOzmReference Character;

protected:
    OzmControlSetPlug(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    ~OzmControlSetPlug() override;

private:
    OzmArray<OzmProperty> mNodeProperties;
    OzmArray<OzmProperty> mEffectorProperties;
};
