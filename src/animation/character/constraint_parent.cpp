/*
 * Builds the parent constraint's properties and keeps a pair of offset properties for each source.
 * AddConstraintSource connects the source, creates its two offset properties on the root and sets
 * them to zero. The public offset setters and getters pick a suffix and hand over to SetOffset and
 * GetOffset, which find the property again by its name. An offset can therefore be stored only
 * after its property has been created.
 */
#include "animation/character/constraint_parent.h"

#include "objects/data_type.h"

OzmClassId OzmConstraintParent::ClassId;

namespace {
// Creation and lookup must build the same name, so both take the suffix from these constants.
const char* const kTranslationSuffix = ".Offset T";
const char* const kRotationSuffix = ".Offset R";
}  // namespace

OzmConstraintParent* OzmConstraintParent::Create(OzmManager* manager, const char* name)
{
    return CreateOf<OzmConstraintParent>(manager, name);
}

OzmConstraintParent* OzmConstraintParent::Create(OzmObject* container, const char* name)
{
    return CreateOf<OzmConstraintParent>(container, name);
}

OzmObject* OzmConstraintParent::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmConstraintParent(manager, name), source);
}

void OzmConstraintParent::DefineProperties(bool force)
{
    OzmConstraint::DefineProperties(force);
    DefineReference(ConstrainedObject, "Constrained object (Child)", force);
    DefineReference(ConstraintSources, "Source (Parent)", force);
    // Each row ties a member property to its name and default: translation and rotation start on,
    // scaling starts off.
    struct Affect
    {
        OzmPropertyBool1* property;
        const char* name;
        bool value;
    };
    const Affect affects[] = {
        {&AffectTranslationX, "AffectTranslationX", true}, {&AffectTranslationY, "AffectTranslationY", true},
        {&AffectTranslationZ, "AffectTranslationZ", true}, {&AffectRotationX, "AffectRotationX", true},
        {&AffectRotationY, "AffectRotationY", true},       {&AffectRotationZ, "AffectRotationZ", true},
        {&AffectScalingX, "AffectScalingX", false},        {&AffectScalingY, "AffectScalingY", false},
        {&AffectScalingZ, "AffectScalingZ", false},
    };
    for (const Affect& affect : affects)
        DefineValue(*affect.property, OzmBoolDT, affect.name, affect.value, eOzmBool, force);
}

void OzmConstraintParent::AddConstraintSource(OzmObject* object, double weight)
{
    if (!object) return;
    AddSource(ConstraintSources, object, weight);
    // The properties have to exist before the setters below run, because SetOffset returns without
    // storing when Find gives nothing. Rotation offsets use the translation data type too.
    for (const char* suffix : {kTranslationSuffix, kRotationSuffix})
    {
        OzmProperty offset =
            OzmProperty::Create(RootProperty, OzmTranslationDT, SourcePropertyName(object, suffix).Buffer(), "", true);
        if (offset.IsValid()) offset.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    }
    const OzmVector4 zero(0.0, 0.0, 0.0, 1.0);
    SetTranslationOffset(object, zero);
    SetRotationOffset(object, zero);
}

// Passes on all four components, but GetOffset asks for three and fills in w itself: after (1, 2,
// 3, 5) it is 1 that comes back as w.
void OzmConstraintParent::SetOffset(const OzmObject* source, const char* suffix, const OzmVector4& offset)
{
    if (!source) return;
    OzmProperty property = RootProperty.Find(SourcePropertyName(source, suffix).Buffer());
    if (!property.IsValid()) return;
    const OzmDouble4 value(offset[0], offset[1], offset[2], offset[3]);
    property.Set(&value, eOzmDouble4);
}

OzmVector4 OzmConstraintParent::GetOffset(const OzmObject* source, const char* suffix) const
{
    OzmDouble3 value(0.0, 0.0, 0.0);
    if (source)
    {
        const OzmProperty property = RootProperty.Find(SourcePropertyName(source, suffix).Buffer());
        // Puts zero back after a failed Get, so the result does not depend on what the call left
        // in value.
        if (property.IsValid() && !property.Get(&value, eOzmDouble3)) value = OzmDouble3(0.0, 0.0, 0.0);
    }
    return OzmVector4(value[0], value[1], value[2], 1.0);
}

void OzmConstraintParent::SetTranslationOffset(const OzmObject* source, const OzmVector4& offset)
{
    SetOffset(source, kTranslationSuffix, offset);
}

void OzmConstraintParent::SetRotationOffset(const OzmObject* source, const OzmVector4& offset)
{
    SetOffset(source, kRotationSuffix, offset);
}

OzmVector4 OzmConstraintParent::GetTranslationOffset(const OzmObject* source) const
{
    return GetOffset(source, kTranslationSuffix);
}

OzmVector4 OzmConstraintParent::GetRotationOffset(const OzmObject* source) const
{
    return GetOffset(source, kRotationSuffix);
}
