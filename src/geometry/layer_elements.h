#pragma once
// The typed layer elements: OzmLayerElementTemplate<T> holds a direct array
// of values and an index array of ints; one class per kind builds on it.
// Three carry more than values: the texture element (blend mode and alpha),
// the material element (whose list mirrors the materials connected to the
// geometry's node) and the user-data element (named columns of values).

#include <cstring>
#include <utility>

#include "base/color.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/geometry_content.h"
#include "geometry/layer_element.h"
#include "geometry/layer_element_array.h"

class OzmSurfaceMaterial;
class OzmTexture;

// Makes an element of class E with its name, data type, arrays, reference
// mode and owner.
template <class E>
E* OzmCreateLayerElement(OzmLayerContainer* owner, const char* name, const OzmDataType& dataType,
                         OzmLayerElement::EReferenceMode referenceMode);

template <class T>
class OzmLayerElementTemplate : public OzmLayerElement
{
public:
    OzmLayerElementTemplate() = default;
    // A copy with arrays of its own holding the source's items (none when
    // the source has none).
    OzmLayerElementTemplate(const OzmLayerElementTemplate& other) : OzmLayerElement(other)
    {
        if (other.mDirectArray) mDirectArray = new OzmLayerElementArrayTemplate<T>(*other.mDirectArray);
        try
        {
            if (other.mIndexArray) mIndexArray = new OzmLayerElementArrayTemplate<int>(*other.mIndexArray);
        }
        catch (...)
        {
            delete mDirectArray;
            throw;
        }
    }
    // A copy that works on the source's own arrays and never frees them;
    // once the source goes, the copy has no arrays.
    OzmLayerElementTemplate(const OzmLayerElementTemplate& other, bool shareArrays) : OzmLayerElement(other)
    {
        if (shareArrays)
        {
            mDirectArray = other.mDirectArray;
            mIndexArray = other.mIndexArray;
            mOwnsArrays = false;
            // The source empties this copy's array pointers when it goes.
            mShareSource = const_cast<OzmLayerElementTemplate*>(&other);
            mShareSource->mSharers.Add(this);
        }
        else
        {
            OzmLayerElementTemplate copy(other);
            std::swap(mDirectArray, copy.mDirectArray);
            std::swap(mIndexArray, copy.mIndexArray);
        }
    }
    ~OzmLayerElementTemplate() override
    {
        NotifyDestroyed(mOwnsArrays ? mDirectArray : nullptr, mOwnsArrays ? mIndexArray : nullptr);
        if (mShareSource) mShareSource->mSharers.RemoveIt(this);
        for (int i = 0; i < mSharers.GetCount(); ++i)
        {
            OzmLayerElementTemplate* sharer = mSharers.GetAt(i);
            sharer->mDirectArray = nullptr;
            sharer->mIndexArray = nullptr;
            sharer->mShareSource = nullptr;
        }
        if (!mOwnsArrays) return;
        delete mDirectArray;
        delete mIndexArray;
    }

    OzmLayerElementArrayTemplate<T>& GetDirectArray() const { return *mDirectArray; }
    OzmLayerElementArrayTemplate<int>& GetIndexArray() const { return *mIndexArray; }
    // Null for an element made by a constructor alone.
    OzmLayerElementArrayTemplate<T>* GetDirectArrayPointer() const { return mDirectArray; }
    OzmLayerElementArrayTemplate<int>* GetIndexArrayPointer() const { return mIndexArray; }
    bool HasArrays() const { return mDirectArray && mIndexArray; }

    // Clears both arrays; true when either clear succeeded (false without
    // arrays).
    bool Clear() override
    {
        if (!HasArrays()) return false;
        mDirectArray->Clear();
        const bool direct = mDirectArray->GetStatus() == LockAccessStatus::eSuccess;
        mIndexArray->Clear();
        const bool index = mIndexArray->GetStatus() == LockAccessStatus::eSuccess;
        return direct || index;
    }

    // The element's record in the content stream: direct items (object ids
    // for materials and textures), index items, both modes and the name.
    bool WriteContent(OzmUserStream& stream) const override
    {
        return OzmWriteLayerElementContent(stream, *this, mDirectArray, mIndexArray);
    }
    bool ReadContent(OzmUserStream& stream) override
    {
        return OzmReadLayerElementContent(stream, *this, mDirectArray, mIndexArray);
    }

    unsigned int MemorySize() const override
    {
        const unsigned int direct = mDirectArray ? unsigned(StoredCount(*mDirectArray)) : 0u;
        const unsigned int index = mIndexArray ? unsigned(StoredCount(*mIndexArray)) : 0u;
        return direct * unsigned(sizeof(T)) + index * 4u;
    }

    // The direct array when the source's reference mode uses it, the index
    // array when that mode uses it, then both modes. Name, owner and use
    // count stay. An array missing on either side is not copied.
    OzmLayerElementTemplate& operator=(const OzmLayerElementTemplate& other)
    {
        if (&other == this) return *this;
        const EReferenceMode mode = other.GetReferenceMode();
        if ((mode == eDirect || mode == eIndexToDirect) && mDirectArray && other.mDirectArray)
            *mDirectArray = *other.mDirectArray;
        if ((mode == eIndex || mode == eIndexToDirect) && mIndexArray && other.mIndexArray)
            *mIndexArray = *other.mIndexArray;
        mMappingMode = other.mMappingMode;
        mReferenceMode = other.mReferenceMode;
        return *this;
    }

    // The arrays other's reference mode uses, byte for byte under read
    // locks, then name and both modes. False when an array is missing or a
    // read lock is refused.
    bool IsEqual(const OzmLayerElementTemplate& other) const
    {
        const EReferenceMode mode = other.GetReferenceMode();
        if ((mode == eDirect || mode == eIndexToDirect) && !SameItems(mDirectArray, other.mDirectArray)) return false;
        if ((mode == eIndex || mode == eIndexToDirect) && !SameItems(mIndexArray, other.mIndexArray)) return false;
        return std::strcmp(GetName(), other.GetName()) == 0 && mMappingMode == other.mMappingMode &&
               mReferenceMode == other.mReferenceMode;
    }
    bool operator==(const OzmLayerElementTemplate& other) const { return IsEqual(other); }

    // Re-maps the index array to a new mapping mode: 1 done or nothing to
    // do, 0 not possible for this owner, -1 not supported (and without
    // arrays).
    int RemapIndexTo(EMappingMode mode);

protected:
    // Both arrays, the direct one of the data type's value type.
    virtual void AllocateArrays()
    {
        mDirectArray = new OzmLayerElementArrayTemplate<T>(mDataType.GetType());
        mIndexArray = new OzmLayerElementArrayTemplate<int>(eOzmInt);
    }

    // The item count without locks or hooks (MemorySize must not refill a
    // material list).
    static int StoredCount(const OzmLayerElementArray& array) { return array.GetStoredCount(); }

    static bool SameItems(OzmLayerElementArray* mine, OzmLayerElementArray* theirs)
    {
        if (!mine || !theirs) return false;
        if (mine->GetCount() != theirs->GetCount()) return false;
        if (theirs->ReadLock() == 0) return false;
        bool equal = false;
        if (mine->ReadLock() != 0)
        {
            equal = mine->IsEqual(*theirs);
            mine->ReadUnlock();
        }
        theirs->ReadUnlock();
        return equal;
    }

    OzmLayerElementArrayTemplate<T>* mDirectArray = nullptr;
    OzmLayerElementArrayTemplate<int>* mIndexArray = nullptr;
    bool mOwnsArrays = true;
    // Copies working on this element's arrays, and the element a sharing
    // copy works on.
    OzmArray<OzmLayerElementTemplate*> mSharers;
    OzmLayerElementTemplate* mShareSource = nullptr;

    template <class E>
    friend E* OzmCreateLayerElement(OzmLayerContainer*, const char*, const OzmDataType&,
                                    OzmLayerElement::EReferenceMode);
};

// One class per kind; Create gives the element its name, its kind's data
// type, its arrays, its reference mode and its owner (none for null).
#define OZM_LAYER_ELEMENT_CLASS(Class, Base, Extra)                                                                    \
    class Class : public Base                                                                                          \
    {                                                                                                                  \
    public:                                                                                                            \
        static Class* Create(OzmLayerContainer* owner, const char* name);                                              \
        Class& operator=(const Class& other)                                                                           \
        {                                                                                                              \
            Base::operator=(other);                                                                                    \
            return *this;                                                                                              \
        }                                                                                                              \
                                                                                                                       \
        Class() = default;                                                                                             \
        Class(const Class& other) : Base(other) {}                                                                     \
        Class(const Class& other, bool shareArrays) : Base(other, shareArrays) {}                                      \
        Extra                                                                                                          \
                                                                                                                       \
            protected : template <class E>                                                                             \
                        friend E*                                                                                      \
                        OzmCreateLayerElement(OzmLayerContainer*, const char*, const OzmDataType&,                     \
                                              OzmLayerElement::EReferenceMode);                                        \
    };

// Smoothing and creases stay in eDirect: their own setter ignores the mode.
#define OZM_FIXED_REFERENCE_MODE                                                                                       \
    void SetReferenceMode(EReferenceMode) {}

OZM_LAYER_ELEMENT_CLASS(OzmLayerElementNormal, OzmLayerElementTemplate<OzmVector4>, )
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementBinormal, OzmLayerElementTemplate<OzmVector4>, )
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementTangent, OzmLayerElementTemplate<OzmVector4>, )
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementUV, OzmLayerElementTemplate<OzmVector2>, )
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementVertexColor, OzmLayerElementTemplate<OzmColor>, )
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementPolygonGroup, OzmLayerElementTemplate<int>, )
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementSmoothing, OzmLayerElementTemplate<int>, OZM_FIXED_REFERENCE_MODE)
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementCrease, OzmLayerElementTemplate<double>, OZM_FIXED_REFERENCE_MODE)
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementHole, OzmLayerElementTemplate<bool>, )
OZM_LAYER_ELEMENT_CLASS(OzmLayerElementVisibility, OzmLayerElementTemplate<bool>, )

#undef OZM_LAYER_ELEMENT_CLASS
#undef OZM_FIXED_REFERENCE_MODE

class OzmLayerElementTexture : public OzmLayerElementTemplate<OzmTexture*>
{
public:
    enum EBlendMode : int
    {
        eTranslucent,
        eAdd,
        eModulate,
        eModulate2,
        eOver,
        eNormal,
        eDissolve,
        eDarken,
        eColorBurn,
        eLinearBurn,
        eDarkerColor,
        eLighten,
        eScreen,
        eColorDodge,
        eLinearDodge,
        eLighterColor,
        eSoftLight,
        eHardLight,
        eVividLight,
        eLinearLight,
        ePinLight,
        eHardMix,
        eDifference,
        eExclusion,
        eSubtract,
        eDivide,
        eHue,
        eSaturation,
        eColor,
        eLuminosity,
        eOverlay,
        eBlendModeCount
    };

    static OzmLayerElementTexture* Create(OzmLayerContainer* owner, const char* name);
    OzmLayerElementTexture& operator=(const OzmLayerElementTexture& other)
    {
        OzmLayerElementTemplate::operator=(other);
        return *this;
    }

    void SetBlendMode(EBlendMode mode) { mBlendMode = mode; }
    EBlendMode GetBlendMode() const { return mBlendMode; }
    // Kept within 0..1.
    void SetAlpha(double alpha);
    double GetAlpha() const { return mAlpha; }
    unsigned int MemorySize() const override { return OzmLayerElementTemplate::MemorySize() + 12u; }

    OzmLayerElementTexture() { mReferenceMode = eIndexToDirect; }
    // Also the blend mode and alpha.
    OzmLayerElementTexture(const OzmLayerElementTexture& other)
        : OzmLayerElementTemplate(other), mBlendMode(other.mBlendMode), mAlpha(other.mAlpha)
    {}

protected:
    template <class E>
    friend E* OzmCreateLayerElement(OzmLayerContainer*, const char*, const OzmDataType&,
                                    OzmLayerElement::EReferenceMode);

private:
    EBlendMode mBlendMode = eTranslucent;
    double mAlpha = 1.0;
};

// The material list mirrors the materials connected to the node that uses
// the owner container: an empty list fills itself from the node when it is
// first locked, and a list written under a write lock reorders the node's
// material connections to its order (materials it lacks follow).
class OzmLayerElementMaterial : public OzmLayerElementTemplate<OzmSurfaceMaterial*>
{
public:
    static OzmLayerElementMaterial* Create(OzmLayerContainer* owner, const char* name);
    OzmLayerElementMaterial& operator=(const OzmLayerElementMaterial& other)
    {
        OzmLayerElementTemplate::operator=(other);
        return *this;
    }

    // The base SetOwner, then the list follows the owner's node at nodeIndex.
    void SetOwner(OzmLayerContainer* owner, int nodeIndex = 0) override;
    void BindToNode(int nodeIndex) { SetOwner(mOwner, nodeIndex); }
    int GetNodeIndex() const;

    OzmLayerElementMaterial() = default;
    // The copy's list is a plain one of its own, bound to no node.
    OzmLayerElementMaterial(const OzmLayerElementMaterial& other) : OzmLayerElementTemplate(other) {}

protected:
    void AllocateArrays() override;
    template <class E>
    friend E* OzmCreateLayerElement(OzmLayerContainer*, const char*, const OzmDataType&,
                                    OzmLayerElement::EReferenceMode);

private:
    class NodeStorage;
    NodeStorage* mStorage = nullptr;
};

// Named columns of values: one direct item per column, each an array of
// the column's value type that the element owns (bool, int, float and
// double columns only; another type leaves a null column).
class OzmLayerElementUserData : public OzmLayerElementTemplate<void*>
{
public:
    // Null when the type and name lists differ in length.
    static OzmLayerElementUserData* Create(OzmLayerContainer* owner, const char* name, int id,
                                           const OzmArray<OzmDataType>& dataTypes,
                                           const OzmArray<const char*>& dataNames);
    // A copy of the id, the columns and their values, owned by owner; the
    // name, modes and index array are not carried.
    static OzmLayerElementUserData* Create(OzmLayerContainer* owner, const OzmLayerElementUserData& other);

    int GetId() const { return mId; }
    int GetDirectArrayCount() const { return mDataTypes.GetCount(); }
    // The column's array, or null (no such column or a type without one).
    OzmLayerElementArray* GetDirectArrayVoid(int column) const;
    using OzmLayerElement::GetDataType;
    OzmDataType GetDataType(int column) const;
    const char* GetDataName(int column) const;

    // Frees every column and name, then clears both arrays; true.
    bool Clear() override;
    unsigned int MemorySize() const override;
    // The record holds the id and the columns by value; reading takes only
    // a record of this element's id and columns (false otherwise).
    bool WriteContent(OzmUserStream& stream) const override;
    bool ReadContent(OzmUserStream& stream) override;

    OzmLayerElementUserData() = default;
    ~OzmLayerElementUserData() override;
    OzmLayerElementUserData(const OzmLayerElementUserData&) = delete;
    OzmLayerElementUserData& operator=(const OzmLayerElementUserData&) = delete;

protected:
    void AllocateArrays() override;
    template <class E>
    friend E* OzmCreateLayerElement(OzmLayerContainer*, const char*, const OzmDataType&,
                                    OzmLayerElement::EReferenceMode);

private:
    void FreeColumns();

    int mId = 0;
    OzmArray<OzmDataType> mDataTypes;
    OzmArray<OzmString*> mDataNames;
};
