#include "geometry/layer_container.h"

#include "geometry/layer_element.h"
#include "objects/object_manager_link.h"

OzmClassId OzmLayerContainer::ClassId;

OzmLayerContainer* OzmLayerContainer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmLayerContainer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmLayerContainer* OzmLayerContainer::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmLayerContainer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmLayerContainer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmLayerContainer(manager, name), source);
}

OzmLayerContainer::~OzmLayerContainer()
{
    ClearLayers();
}

void OzmLayerContainer::TearDown(bool recursive)
{
    ClearLayers();
    OzmNodeAttribute::TearDown(recursive);
}

void OzmLayerContainer::ClearLayers()
{
    // Taken out first: detaching an element must not touch the list being
    // walked, and an element freed here is gone from every list.
    OzmArray<OzmLayerElement*> elements = mElements;
    mElements.Clear();
    for (int i = 0; i < elements.GetCount(); ++i)
    {
        OzmLayerElement* element = elements.GetAt(i);
        element->SetOwner(nullptr);
        element->Clear();
        element->ReleaseUse();
    }
}

int OzmLayerContainer::AddElement(OzmLayerElement* element)
{
    if (!element) return -1;
    return mElements.Add(element);
}

void OzmLayerContainer::RemoveElement(OzmLayerElement* element)
{
    const int index = mElements.Find(element);
    if (index >= 0) mElements.RemoveAt(index);
}

OzmLayerElement* OzmLayerContainer::GetElement(int index) const
{
    return index >= 0 && index < mElements.GetCount() ? mElements.GetAt(index) : nullptr;
}
