#pragma once
// Legacy data types: what kind of value a legacy curve node animates (a
// number, a vector, a colour, a matrix, a time), its size, components and
// text form. One constant instance per name, found by name through the
// registry or named directly through the VFCurveDataType... pointers.

#include "base/ozm_types.h"

class VFCurveDataType
{
public:
    // A named type; registered when registerType is set. The name is not
    // copied and must outlive the type.
    constexpr VFCurveDataType(const char* name, bool registerType);
    virtual ~VFCurveDataType() = default;

    // The family's default value written into value (of GetSize() bytes).
    virtual bool SetDefault(void* value) const;
    // Reads value from text; false for text that does not hold one.
    virtual bool FromString(const char* text, void* value) const;
    // Writes the text form into buffer, cut to length - 1 characters and
    // always terminated. Independent of the process locale.
    virtual bool ToString(char* buffer, int length, const void* value) const;
    // The name of component index, "?" past the family's names; null for
    // families without names.
    virtual const char* GetComponentName(int index) const;

    const char* GetName() const { return mName; }
    int GetSize() const { return mSize; }
    int GetComponentCount() const { return mComponentCount; }
    const VFCurveDataType* GetBaseType() const { return mBaseType; }

protected:
    constexpr void SetLayout(int size, int count)
    {
        mSize = size;
        mComponentCount = count;
    }
    constexpr void SetBaseType(const VFCurveDataType* base) { mBaseType = base; }

private:
    VFCurveDataType(const VFCurveDataType&) = delete;
    VFCurveDataType& operator=(const VFCurveDataType&) = delete;

    const char* mName;
    OzmInt mSize;
    OzmInt mComponentCount;
    const VFCurveDataType* mBaseType;
};

// The name-sorted table of types. The built-in types are in it from the
// first call on, whatever the order in which static objects are built.
class VFCurveDataTypeRegistry
{
public:
    static constexpr int kCapacity = 50;
    // False (nothing kept) when the table is full or type is null. A name
    // already present is kept twice; a lookup returns either.
    static bool Register(VFCurveDataType* type);
    // Byte-wise, case-sensitive; "Trigger" is another name for "Action".
    static VFCurveDataType* Find(const char* name);
    static int GetCount();
    static VFCurveDataType* GetAt(int index);
};

// One double, two decimals as text.
class VFCurveNumberDataType : public VFCurveDataType
{
public:
    constexpr VFCurveNumberDataType(const char* name, bool registerType);
    constexpr VFCurveNumberDataType(const char* name, bool registerType, const VFCurveDataType* root);
    bool SetDefault(void* value) const override;
    bool FromString(const char* text, void* value) const override;
    bool ToString(char* buffer, int length, const void* value) const override;
    const char* GetComponentName(int index) const override;
};

// Three doubles, "{x,y,z}" as text.
class VFCurveVectorDataType : public VFCurveDataType
{
public:
    constexpr VFCurveVectorDataType(const char* name, bool registerType);
    constexpr VFCurveVectorDataType(const char* name, bool registerType, const VFCurveDataType* root);
    bool SetDefault(void* value) const override;
    bool FromString(const char* text, void* value) const override;
    bool ToString(char* buffer, int length, const void* value) const override;
    const char* GetComponentName(int index) const override;
};

class VFCurveColorDataType : public VFCurveVectorDataType
{
public:
    using VFCurveVectorDataType::VFCurveVectorDataType;
    const char* GetComponentName(int index) const override;
};

class VFCurveHsbDataType : public VFCurveVectorDataType
{
public:
    using VFCurveVectorDataType::VFCurveVectorDataType;
    const char* GetComponentName(int index) const override;
};

class VFCurveUvDataType : public VFCurveVectorDataType
{
public:
    using VFCurveVectorDataType::VFCurveVectorDataType;
    const char* GetComponentName(int index) const override;
};

// Four doubles, "{x,y,z,w}" as text.
class VFCurveVector4DataType : public VFCurveDataType
{
public:
    constexpr VFCurveVector4DataType(const char* name, bool registerType);
    constexpr VFCurveVector4DataType(const char* name, bool registerType, const VFCurveDataType* root);
    bool SetDefault(void* value) const override;
    bool FromString(const char* text, void* value) const override;
    bool ToString(char* buffer, int length, const void* value) const override;
    const char* GetComponentName(int index) const override;
};

class VFCurveColorAlphaDataType : public VFCurveVector4DataType
{
public:
    using VFCurveVector4DataType::VFCurveVector4DataType;
    const char* GetComponentName(int index) const override;
};

// Sixteen doubles (all zero by default), sixteen numbers in braces as text.
class VFCurveMatrixDataType : public VFCurveDataType
{
public:
    constexpr VFCurveMatrixDataType(const char* name, bool registerType);
    constexpr VFCurveMatrixDataType(const char* name, bool registerType, const VFCurveDataType* root);
    bool SetDefault(void* value) const override;
    bool FromString(const char* text, void* value) const override;
    bool ToString(char* buffer, int length, const void* value) const override;
    const char* GetComponentName(int index) const override;
};

// One OzmTime (64-bit ticks); no components.
class VFCurveTimeDataType : public VFCurveDataType
{
public:
    constexpr VFCurveTimeDataType(const char* name, bool registerType);
    bool SetDefault(void* value) const override;
    bool FromString(const char* text, void* value) const override;
    bool ToString(char* buffer, int length, const void* value) const override;
    const char* GetComponentName(int index) const override;
};

// The built-in types, in their order of declaration.
extern VFCurveDataType* const VFCurveDataTypeNumber;
extern VFCurveDataType* const VFCurveDataTypeVector;
extern VFCurveDataType* const VFCurveDataTypeVector4;
extern VFCurveDataType* const VFCurveDataTypeTime;
extern VFCurveDataType* const VFCurveDataTypeMatrix;
extern VFCurveDataType* const VFCurveDataTypeReal;
extern VFCurveDataType* const VFCurveDataTypeInteger;
extern VFCurveDataType* const VFCurveDataTypeAction;
extern VFCurveDataType* const VFCurveDataTypeIntensity;
extern VFCurveDataType* const VFCurveDataTypeConeAngle;
extern VFCurveDataType* const VFCurveDataTypeFog;
extern VFCurveDataType* const VFCurveDataTypeShape;
extern VFCurveDataType* const VFCurveDataTypeFieldOfView;
extern VFCurveDataType* const VFCurveDataTypeFieldOfViewX;
extern VFCurveDataType* const VFCurveDataTypeFieldOfViewY;
extern VFCurveDataType* const VFCurveDataTypeOpticalCenterX;
extern VFCurveDataType* const VFCurveDataTypeOpticalCenterY;
extern VFCurveDataType* const VFCurveDataTypeRoll;
extern VFCurveDataType* const VFCurveDataTypeCameraIndex;
extern VFCurveDataType* const VFCurveDataTypeTimeWarp;
extern VFCurveDataType* const VFCurveDataTypeVisibility;
extern VFCurveDataType* const VFCurveDataTypeBool;
extern VFCurveDataType* const VFCurveDataTypeFloat;
extern VFCurveDataType* const VFCurveDataTypeEnum;
extern VFCurveDataType* const VFCurveDataTypeColor;
extern VFCurveDataType* const VFCurveDataTypeColorAndAlpha;
extern VFCurveDataType* const VFCurveDataTypeTranslationUV;
extern VFCurveDataType* const VFCurveDataTypeScalingUV;
extern VFCurveDataType* const VFCurveDataTypeHSB;
extern VFCurveDataType* const VFCurveDataTypeTranslation;
extern VFCurveDataType* const VFCurveDataTypeRotation;
extern VFCurveDataType* const VFCurveDataTypeScaling;
extern VFCurveDataType* const VFCurveDataTypeLclTranslation;
extern VFCurveDataType* const VFCurveDataTypeLclRotation;
extern VFCurveDataType* const VFCurveDataTypeLclScaling;
extern VFCurveDataType* const VFCurveDataTypeMatrixTranslation;
extern VFCurveDataType* const VFCurveDataTypeMatrixScaling;
extern VFCurveDataType* const VFCurveDataTypeMatrixRotation;
extern VFCurveDataType* const VFCurveDataTypeMatrixTransformation;
extern VFCurveDataType* const VFCurveDataTypeOrientation;
extern VFCurveDataType* const VFCurveDataTypeLookAt;
extern VFCurveDataType* const VFCurveDataTypeQuaternion;
extern VFCurveDataType* const VFCurveDataTypeLclQuaternion;
extern VFCurveDataType* const VFCurveDataTypeOcclusion;
extern VFCurveDataType* const VFCurveDataTypeWeight;
extern VFCurveDataType* const VFCurveDataTypeIKReachTranslation;
extern VFCurveDataType* const VFCurveDataTypeIKReachRotation;

// The constructors are constant expressions so that the built-in instances
// exist before any code runs; only a type made at run time registers itself.
constexpr VFCurveDataType::VFCurveDataType(const char* name, bool registerType)
    : mName(name), mSize(0), mComponentCount(0), mBaseType(this)
{
    if (registerType && !__builtin_is_constant_evaluated()) VFCurveDataTypeRegistry::Register(this);
}

constexpr VFCurveNumberDataType::VFCurveNumberDataType(const char* name, bool registerType)
    : VFCurveDataType(name, registerType)
{
    SetLayout(8, 1);
}

constexpr VFCurveNumberDataType::VFCurveNumberDataType(const char* name, bool registerType, const VFCurveDataType* root)
    : VFCurveNumberDataType(name, registerType)
{
    SetBaseType(root);
}

constexpr VFCurveVectorDataType::VFCurveVectorDataType(const char* name, bool registerType)
    : VFCurveDataType(name, registerType)
{
    SetLayout(24, 3);
}

constexpr VFCurveVectorDataType::VFCurveVectorDataType(const char* name, bool registerType, const VFCurveDataType* root)
    : VFCurveVectorDataType(name, registerType)
{
    SetBaseType(root);
}

constexpr VFCurveVector4DataType::VFCurveVector4DataType(const char* name, bool registerType)
    : VFCurveDataType(name, registerType)
{
    SetLayout(32, 4);
}

constexpr VFCurveVector4DataType::VFCurveVector4DataType(const char* name, bool registerType,
                                                         const VFCurveDataType* root)
    : VFCurveVector4DataType(name, registerType)
{
    SetBaseType(root);
}

constexpr VFCurveMatrixDataType::VFCurveMatrixDataType(const char* name, bool registerType)
    : VFCurveDataType(name, registerType)
{
    SetLayout(128, 16);
}

constexpr VFCurveMatrixDataType::VFCurveMatrixDataType(const char* name, bool registerType, const VFCurveDataType* root)
    : VFCurveMatrixDataType(name, registerType)
{
    SetBaseType(root);
}

constexpr VFCurveTimeDataType::VFCurveTimeDataType(const char* name, bool registerType)
    : VFCurveDataType(name, registerType)
{
    SetLayout(8, 0);
}
