#pragma once
// OzmLayerContainer: the node attribute that owns a geometry's layers and
// the registry of the layer elements made for it. Every element whose
// owner is the container is listed in the registry until ClearLayers
// releases it (also when the container is torn down).

#include "base/ozm_array.h"
#include "scenegraph/node_attribute.h"

class OzmLayerElement;

class OzmLayerContainer : public OzmNodeAttribute
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmLayerContainer* Create(OzmManager* manager, const char* name);
    static OzmLayerContainer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void TearDown(bool recursive) override;

    // Releases every registered element: each is detached, cleared and
    // loses one use (freed when none remains); the registry is emptied.
    void ClearLayers();

    // The element registry (SetOwner's side): -1 for a null element.
    int AddElement(OzmLayerElement* element);
    void RemoveElement(OzmLayerElement* element);
    int GetElementCount() const { return mElements.GetCount(); }
    OzmLayerElement* GetElement(int index) const;

protected:
    OzmLayerContainer(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
    ~OzmLayerContainer() override;

private:
    OzmArray<OzmLayerElement*> mElements;
};
