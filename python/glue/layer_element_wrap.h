#pragma once
// The glue of the layer elements, layers and typed layer-element arrays
// (python/sip/geometry/layer_element*.sip, layer.sip). Included through the
// wrappers' type header code, after the SIP API.

#include <cstring>
#include <type_traits>

#include "base/color.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/layer.h"
#include "geometry/layer_element_array.h"
#include "geometry/layer_elements.h"

class OzmSurfaceMaterial;
class OzmTexture;

// The names SIP gives the instances, for the generated code.
typedef OzmSurfaceMaterial* HOzmSurfaceMaterial;
typedef OzmTexture* HOzmTexture;
typedef OzmArray<OzmLayerElement::EType> OzmLayerElementTypeArray;
typedef OzmLayerElementArrayTemplate<OzmColor> OzmLayerElementArrayTemplate_OzmColor;
typedef OzmLayerElementArrayTemplate<OzmVector2> OzmLayerElementArrayTemplate_OzmVector2;
typedef OzmLayerElementArrayTemplate<OzmVector4> OzmLayerElementArrayTemplate_OzmVector4;
typedef OzmLayerElementArrayTemplate<HOzmSurfaceMaterial> OzmLayerElementArrayTemplate_HOzmSurfaceMaterial;
typedef OzmLayerElementArrayTemplate<HOzmTexture> OzmLayerElementArrayTemplate_HOzmTexture;
typedef OzmLayerElementArrayTemplate<bool> OzmLayerElementArrayTemplate_bool;
typedef OzmLayerElementArrayTemplate<double> OzmLayerElementArrayTemplate_double;
typedef OzmLayerElementArrayTemplate<int> OzmLayerElementArrayTemplate_int;
typedef OzmLayerElementTemplate<OzmColor> OzmLayerElementTemplate_OzmColor;
typedef OzmLayerElementTemplate<OzmVector2> OzmLayerElementTemplate_OzmVector2;
typedef OzmLayerElementTemplate<OzmVector4> OzmLayerElementTemplate_OzmVector4;
typedef OzmLayerElementTemplate<HOzmSurfaceMaterial> OzmLayerElementTemplate_HOzmSurfaceMaterial;
typedef OzmLayerElementTemplate<HOzmTexture> OzmLayerElementTemplate_TexturePtr;
typedef OzmLayerElementTemplate<bool> OzmLayerElementTemplate_bool;
typedef OzmLayerElementTemplate<double> OzmLayerElementTemplate_double;
typedef OzmLayerElementTemplate<int> OzmLayerElementTemplate_int;

// Tells the SDK how to keep Python-made elements alive while a layer slot
// holds them, and to detach the wrappers of elements, their arrays and
// layers that the SDK frees.
void ozmInstallLayerHooks();

// Equal names (byte-wise) and modes; arrays are not looked at.
inline bool ozmSameElementBase(const OzmLayerElement& a, const OzmLayerElement& b)
{
    return std::strcmp(a.GetName(), b.GetName()) == 0 && a.GetMappingMode() == b.GetMappingMode() &&
           a.GetReferenceMode() == b.GetReferenceMode();
}

// Raises IndexError "sequence index out of range" unless 0 <= index < size.
bool ozmCheckTableIndex(int index, int size);

namespace ozmTypedArray {
// What each typed array class passes with its items, and the value an item
// result holds before the SDK writes it.
template <class T>
struct Item;
template <>
struct Item<OzmColor>
{
    static constexpr EOzmType kType = eOzmDouble4;
    static OzmColor Start() { return OzmColor(1.0, 1.0, 1.0, 1.0); }
};
template <>
struct Item<OzmVector2>
{
    static constexpr EOzmType kType = eOzmDouble2;
    static OzmVector2 Start() { return OzmVector2(0.0, 0.0); }
};
template <>
struct Item<OzmVector4>
{
    static constexpr EOzmType kType = eOzmDouble4;
    static OzmVector4 Start() { return OzmVector4(0.0, 0.0, 0.0, 0.0); }
};
template <>
struct Item<OzmSurfaceMaterial*>
{
    static constexpr EOzmType kType = eOzmReference;
    static OzmSurfaceMaterial* Start() { return nullptr; }
};
template <>
struct Item<OzmTexture*>
{
    static constexpr EOzmType kType = eOzmReference;
    static OzmTexture* Start() { return nullptr; }
};
template <>
struct Item<bool>
{
    static constexpr EOzmType kType = eOzmBool;
    static bool Start() { return false; }
};
template <>
struct Item<double>
{
    static constexpr EOzmType kType = eOzmDouble;
    static double Start() { return 0.0; }
};
template <>
struct Item<int>
{
    static constexpr EOzmType kType = eOzmInt;
    static int Start() { return 0; }
};

// SIP hands a class-valued item over as a pointer, every other one as it is.
template <class T>
const T& Argument(const T* argument)
{
    return *argument;
}
inline OzmSurfaceMaterial* const& Argument(OzmSurfaceMaterial* const& argument)
{
    return argument;
}
inline OzmTexture* const& Argument(OzmTexture* const& argument)
{
    return argument;
}
inline const bool& Argument(const bool& argument)
{
    return argument;
}
inline const int& Argument(const int& argument)
{
    return argument;
}
inline const double& Argument(const double& argument)
{
    return argument;
}

// A class-valued result is a new heap copy; the others are the value.
template <class T>
void SetResult(T*& result, const T& value)
{
    result = new T(value);
}
inline void SetResult(OzmSurfaceMaterial*& result, OzmSurfaceMaterial* value)
{
    result = value;
}
inline void SetResult(OzmTexture*& result, OzmTexture* value)
{
    result = value;
}
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
void SetResult(T& result, T value)
{
    result = value;
}

// The item operations: each passes the member's data type, so an array of
// another type (or item size) refuses the writes and reads nothing.
template <class T>
int Add(OzmLayerElementArray& array, const T& item)
{
    return array.Add(&item, Item<T>::kType);
}
template <class T>
int InsertAt(OzmLayerElementArray& array, int index, const T& item)
{
    return array.InsertAt(index, &item, Item<T>::kType);
}
template <class T>
void SetAt(OzmLayerElementArray& array, int index, const T& item)
{
    array.SetAt(index, &item, Item<T>::kType);
}
template <class T>
void SetLast(OzmLayerElementArray& array, const T& item)
{
    array.SetLast(&item, Item<T>::kType);
}
// Reads go through a buffer of the array's item size, so an array whose
// items are larger than T is never read past one T.
template <class T, class F>
T Read(const OzmLayerElementArray& array, F&& read)
{
    T item = Item<T>::Start();
    if (array.GetItemSize() != sizeof(T))
    {
        // Refused by the operation itself with eUnsupportedDTConversion.
        unsigned char scratch[64] = {};
        if (array.GetItemSize() <= sizeof(scratch)) read(static_cast<void*>(scratch));
        return item;
    }
    read(static_cast<void*>(&item));
    return item;
}
template <class T>
T GetAt(const OzmLayerElementArray& array, int index)
{
    return Read<T>(array, [&](void* item) { array.GetAt(index, item, Item<T>::kType); });
}
template <class T>
T GetFirst(const OzmLayerElementArray& array)
{
    return Read<T>(array, [&](void* item) { array.GetFirst(item, Item<T>::kType); });
}
template <class T>
T GetLast(const OzmLayerElementArray& array)
{
    return Read<T>(array, [&](void* item) { array.GetLast(item, Item<T>::kType); });
}
template <class T>
T RemoveAt(OzmLayerElementArray& array, int index)
{
    return Read<T>(array, [&](void* item) { array.RemoveAt(index, item, Item<T>::kType); });
}
template <class T>
T RemoveLast(OzmLayerElementArray& array)
{
    return Read<T>(array, [&](void* item) { array.RemoveLast(item, Item<T>::kType); });
}
// The type check runs before the item is read, and passes only for items
// of T's size.
template <class T>
bool RemoveIt(OzmLayerElementArray& array, const T& item)
{
    T copy = item;
    return array.RemoveIt(&copy, Item<T>::kType);
}
template <class T>
int Find(const OzmLayerElementArray& array, const T& item)
{
    return array.Find(&item, Item<T>::kType);
}
template <class T>
int FindAfter(const OzmLayerElementArray& array, int after, const T& item)
{
    return array.FindAfter(after, &item, Item<T>::kType);
}
template <class T>
int FindBefore(const OzmLayerElementArray& array, int before, const T& item)
{
    return array.FindBefore(before, &item, Item<T>::kType);
}
}  // namespace ozmTypedArray
