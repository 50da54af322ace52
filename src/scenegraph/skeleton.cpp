/*
 * Keeps a bone's type, colour, size and limb length together with flags that tell which of them
 * were set. The type governs the colour: it decides whether Color is saved and whether
 * SetLimbNodeColor accepts a value. The type must therefore be set before the colour, an order
 * that CopyFrom follows. A new skeleton without a source goes through a full Reset.
 */
#include "scenegraph/skeleton.h"

#include "objects/object_manager_link.h"
#include "scenegraph/node.h"
#include "scenegraph/property_define.h"

OzmClassId OzmSkeleton::ClassId;
const char* OzmSkeleton::sSize = "Size";
const char* OzmSkeleton::sLimbLength = "LimbLength";
const double OzmSkeleton::sDefaultSize = 100.0;
const double OzmSkeleton::sDefaultLimbLength = 1.0;

namespace {
// The one rule for which types have a colour, shared by the savable flag, the colour setter and
// CopyFrom. A new type that takes a colour has to be added here.
bool TakesColor(OzmSkeleton::EType type)
{
    return type == OzmSkeleton::eLimb || type == OzmSkeleton::eLimbNode;
}
}  // namespace

OzmSkeleton* OzmSkeleton::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmSkeleton*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmSkeleton* OzmSkeleton::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmSkeleton*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmSkeleton::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSkeleton(manager, name), source);
}

void OzmSkeleton::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    OzmDefineProperty(Size, RootProperty, OzmDoubleDT, sSize, sDefaultSize, eOzmDouble, force);
    OzmDefineProperty(LimbLength, RootProperty, OzmDoubleDT, sLimbLength, sDefaultLimbLength, eOzmDouble, force,
                      OzmPropertyFlags::eHidden);
}

void OzmSkeleton::InitializeFrom(const OzmObject* source)
{
    OzmNodeAttribute::InitializeFrom(source);
    // Reset would write the defaults over Color, Size and LimbLength, so with a source just the
    // plain members, which are not properties, are initialised.
    if (source)
    {
        // The property values come from the source.
        mSkeletonType = eRoot;
        ResetFlags();
    }
    else
        Reset();
}

void OzmSkeleton::ResetFlags()
{
    mLimbLengthIsSet = false;
    mSizeIsSet = false;
    mLimbNodeColorIsSet = false;
    mSkeletonTypeIsSet = false;
}

void OzmSkeleton::Reset()
{
    mSkeletonType = eRoot;
    const OzmColor color = GetLimbNodeColorDefaultValue();
    OzmSetIfChanged(Color, OzmDouble3(color.mRed, color.mGreen, color.mBlue), eOzmDouble3);
    // The type is eRoot at this point, so TakesColor is false and Color is marked as not savable
    // until SetSkeletonType chooses a limb or limb node.
    Color.ModifyFlag(OzmPropertyFlags::eNotSavable, !TakesColor(mSkeletonType));
    OzmSetIfChanged(Size, GetLimbNodeSizeDefaultValue(), eOzmDouble);
    OzmSetIfChanged(LimbLength, GetLimbLengthDefaultValue(), eOzmDouble);
    ResetFlags();
}

OzmObject& OzmSkeleton::CopyFrom(const OzmObject& source)
{
    // Copying onto itself must stop here, because the Reset below would wipe the values before
    // they were read. A source of another class changes nothing, which also makes the cast below
    // valid.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const OzmSkeleton& other = static_cast<const OzmSkeleton&>(source);
    Reset();
    OzmNodeAttribute::CopyFrom(source);
    SetSkeletonType(other.mSkeletonType);
    if (other.mSkeletonType == eLimb)
    {
        OzmSetIfChanged(LimbLength, other.LimbLength.Get(), eOzmDouble);
        mLimbLengthIsSet = true;
    }
    // SetLimbNodeColor checks this object's type, so it works only after the SetSkeletonType call
    // above.
    if (TakesColor(other.mSkeletonType)) SetLimbNodeColor(other.GetLimbNodeColor());
    // The steps above raise some flags as a side effect, so the source's flags are copied last.
    // For a limb whose colour was never set, SetLimbNodeColor makes mLimbNodeColorIsSet true and
    // the copy turns it back to false.
    mLimbLengthIsSet = other.mLimbLengthIsSet;
    mSizeIsSet = other.mSizeIsSet;
    mLimbNodeColorIsSet = other.GetLimbNodeColorIsSet();
    return *this;
}

const char* OzmSkeleton::GetTypeName() const
{
    switch (mSkeletonType)
    {
    case eRoot:
    // An effector reports the same name as a root, so the name alone cannot tell the two apart;
    // GetSkeletonType can.
    case eEffector:
        return "Root";
    case eLimb:
        return "Limb";
    case eLimbNode:
        return "LimbNode";
    }
    return "";
}

OzmStringList OzmSkeleton::GetTypeFlags() const
{
    OzmStringList flags;
    switch (mSkeletonType)
    {
    case eRoot:
    case eEffector:
        flags.Add("Null");
        flags.Add("Skeleton");
        flags.Add("Root");
        break;
    case eLimb:
    case eLimbNode:
        flags.Add("Skeleton");
        break;
    }
    return flags;
}

void OzmSkeleton::SetSkeletonType(EType type)
{
    mSkeletonType = type;
    mSkeletonTypeIsSet = true;
    // Only the saving of Color changes with the type; its value stays. Going from eLimb to eRoot
    // marks it not savable, and going back makes it savable again.
    Color.ModifyFlag(OzmPropertyFlags::eNotSavable, !TakesColor(type));
}

bool OzmSkeleton::SetLimbNodeColor(const OzmColor& color)
{
    if (!TakesColor(mSkeletonType)) return false;
    OzmSetIfChanged(Color, OzmDouble3(color.mRed, color.mGreen, color.mBlue), eOzmDouble3);
    mLimbNodeColorIsSet = true;
    return true;
}

OzmColor OzmSkeleton::GetLimbNodeColor() const
{
    // Color stores three components, so alpha is not kept: a colour set with alpha 0.5 comes back
    // with 1.0.
    return OzmColor(Color.Get(), 1.0);
}

bool OzmSkeleton::IsSkeletonRoot() const
{
    // Looks at the first node alone, even when several nodes share the attribute.
    const OzmNode* node = GetNode(0);
    if (!node) return false;
    const OzmNode* parent = node->GetParent();
    return !parent || !parent->GetSkeleton();
}
