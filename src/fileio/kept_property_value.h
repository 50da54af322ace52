#pragma once
// OzmKeptPropertyValue: a property's value and value inheritance as they
// were when kept, given back after a writer had to change them to write
// the file (an export leaves the scene it saves as it was). T is the value
// type read and written as type; it must compare with ==.

#include "objects/property.h"

template <class T>
class OzmKeptPropertyValue
{
public:
    OzmKeptPropertyValue() = default;
    OzmKeptPropertyValue(const OzmProperty& property, EOzmType type) { Keep(property, type); }

    void Keep(const OzmProperty& property, EOzmType type)
    {
        mProperty = property;
        mType = type;
        mKept = property.IsValid() && property.Get(&mValue, type);
        if (mKept) mInherit = property.GetValueInheritType();
    }

    // Writes nothing when the property still holds the kept value the kept
    // way, so that nothing hears of a change that did not happen.
    void GiveBack()
    {
        if (!mKept) return;
        mKept = false;
        T now{};
        if (mProperty.Get(&now, mType) && now == mValue && mProperty.GetValueInheritType() == mInherit) return;
        mProperty.Set(&mValue, mType, false);
        mProperty.SetValueInheritType(mInherit);
    }

private:
    OzmProperty mProperty;
    EOzmType mType = eOzmUndefined;
    T mValue{};
    OzmPropertyFlags::EInheritType mInherit = OzmPropertyFlags::eInherit;
    bool mKept = false;
};
