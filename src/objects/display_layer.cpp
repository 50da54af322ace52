/*
 * Creates display layers and declares their colour and three switches as static properties. Both
 * Create functions go through the manager, the second taking it from the container.
 * DefineProperties binds the member handles for each object but writes a default only where the
 * property is new or force is set.
 */
#include "objects/display_layer.h"

#include "objects/object_manager_link.h"

OzmClassId OzmDisplayLayer::ClassId;
const OzmDouble3 OzmDisplayLayer::sColorDefault(0.8, 0.8, 0.8);

OzmDisplayLayer* OzmDisplayLayer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmDisplayLayer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmDisplayLayer* OzmDisplayLayer::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmDisplayLayer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmDisplayLayer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmDisplayLayer(manager, name), source);
}

void OzmDisplayLayer::DefineProperties(bool force)
{
    OzmCollectionExclusive::DefineProperties(force);
    bool found = false;
    Color = OzmProperty::Create(RootProperty, OzmColor3DT, "Color", "", true, &found);
    Color.ModifyFlag(OzmPropertyFlags::eStatic, true);
    // A property that was already there keeps its value; writing the default again would undo a
    // change made since.
    if (force || !found)
    {
        Color.Set(&sColorDefault, eOzmDouble3);
    }
    struct Switch
    {
        // Points at this object's member handle, so one loop can bind all three switches.
        OzmPropertyBool1* mProperty;
        const char* mName;
        bool mDefault;
    };
    const Switch switches[] = {{&Show, "Show", true}, {&Freeze, "Freeze", false}, {&LODBox, "LODBox", false}};
    for (const Switch& entry : switches)
    {
        *entry.mProperty = OzmProperty::Create(RootProperty, OzmBoolDT, entry.mName, "", true, &found);
        entry.mProperty->ModifyFlag(OzmPropertyFlags::eStatic, true);
        // Create sets found anew on each turn, so each switch is judged on its own.
        if (force || !found)
        {
            bool value = entry.mDefault;
            entry.mProperty->Set(&value, eOzmBool);
        }
    }
}
