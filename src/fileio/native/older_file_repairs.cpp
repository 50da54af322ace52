#include "fileio/native/older_file_repairs.h"

#include "animation/character/character.h"
#include "animation/character/constraint.h"
#include "animation/character/scene_characters.h"
#include "objects/object.h"
#include "objects/property.h"
#include "scenegraph/light.h"
#include "scenegraph/scene.h"

namespace {
void ReverseReference(OzmObject& constraint, const char* name)
{
    OzmProperty property = constraint.RootProperty.Find(name);
    if (!property.IsValid() || property.GetDstObjectCount() == 0) return;
    OzmObject* object = property.GetDstObject(0);
    property.DisconnectDstObject(object);
    OzmConstraint::SetReferenceObject(property, object);
}
}  // namespace

void OzmFixOlderLightAngles(OzmObject* document, OzmLightAngleRule rule)
{
    if (!document) return;
    const bool always = rule == OzmLightAngleRule::eAlwaysCopy;
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmLight* found = OzmCast<OzmLight>(document->GetSrcObject(i));
        if (!found) continue;
        OzmLight& light = *found;
        const OzmProperty hotSpot = light.RootProperty.Find("HotSpot");
        if (hotSpot.IsValid() && (always || !light.InnerAngle.Modified())) light.InnerAngle.CopyValue(hotSpot);
        const OzmProperty cone = light.RootProperty.Find("Cone angle");
        if (cone.IsValid() && (always || !light.OuterAngle.Modified())) light.OuterAngle.CopyValue(cone);
    }
}

void OzmReverseConstraintReferences(OzmObject* document)
{
    if (!document) return;
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmConstraint* object = OzmCast<OzmConstraint>(document->GetSrcObject(i));
        if (!object) continue;
        switch (object->GetConstraintType())
        {
        case OzmConstraint::ePosition:
        case OzmConstraint::eRotation:
        case OzmConstraint::eScale:
        case OzmConstraint::eAim:
            ReverseReference(*object, "Constrained Object");
            break;
        case OzmConstraint::eParent:
            ReverseReference(*object, "Constrained object (Child)");
            break;
        case OzmConstraint::eSingleChainIK:
            ReverseReference(*object, "First Joint");
            ReverseReference(*object, "End Joint");
            break;
        default:
            break;
        }
    }
}

void OzmUpgradeSceneCharacters(OzmScene* scene, bool fromZero)
{
    const int count = OzmGetCharacterCount(scene);
    for (int i = 0; i < count; ++i)
    {
        OzmCharacter* character = OzmGetCharacter(scene, i);
        if (!character) continue;
        if (fromZero) character->SetVersion(0);
        character->UpgradeVersion();
    }
}
