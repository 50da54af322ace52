/*
 * Settles which animation stack, and which name, stands for a scene's current one in a saved file,
 * by a search on the scene's active name and then its cached current stack.
 */
#include "fileio/export_anim_stack.h"

#include "animation/anim_stack.h"
#include "objects/criteria.h"
#include "scenegraph/scene.h"

OzmAnimStack* OzmNamedAnimStack(OzmScene& scene)
{
    const OzmString name = scene.ActiveAnimStackName.Get();
    if (name.IsEmpty()) return nullptr;
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const int count = scene.GetSrcObjectCount(stacks);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* stack = scene.GetSrcObject(stacks, i);
        if (stack && name == stack->GetName()) return OzmCast<OzmAnimStack>(stack);
    }
    return nullptr;
}

OzmString OzmSavedCurrentStackName(OzmScene& scene)
{
    OzmAnimStack* current = OzmCast<OzmAnimStack>(scene.GetCachedAnimationStackObject());
    // When the active name is "Walk", no stack bears it and "Run" was made current, "Run" is
    // saved; without a current stack "Walk" is returned as it stands.
    if (!current || OzmNamedAnimStack(scene)) return scene.ActiveAnimStackName.Get();
    return OzmString(current->GetName());
}

OzmAnimStack* OzmExportAnimStack(OzmScene& scene)
{
    if (OzmAnimStack* named = OzmNamedAnimStack(scene)) return named;
    if (OzmAnimStack* current = OzmCast<OzmAnimStack>(scene.GetCachedAnimationStackObject())) return current;
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    return scene.GetSrcObjectCount(stacks) > 0 ? OzmCast<OzmAnimStack>(scene.GetSrcObject(stacks, 0)) : nullptr;
}
