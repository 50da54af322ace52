/*
 * Sizes, constructs, destroys and compares values known only by their type code, through a
 * constant table of function pointers. Each public function asks Ops for the type's row and treats
 * null as a type it cannot handle. OzmTypeConstruct and OzmTypeDestruct compare the row's size
 * with the slot's capacity to choose between a value inside the slot and one on the heap, so both
 * must be given the same capacity.
 */
#include "objects/type_helpers.h"

#include <cstring>
#include <new>

#include "base/alloc.h"
#include "base/double_tuples.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"

namespace {

// A size of 0 marks a type code without a value. The function pointers of such a row are null and
// must not be called.
struct TypeOps
{
    size_t size;
    size_t components;
    void (*construct)(void* value);
    void (*destroy)(void* value);
    bool (*equal)(const void* a, const void* b);
};

template <class T>
void ConstructDefault(void* value)
{
    // The parentheses matter: T() sets built-in numbers and pointers to zero, where T alone would
    // leave them unset.
    new (value) T();
}

template <class T>
void Destroy(void* value)
{
    static_cast<T*>(value)->~T();
}

void DestroyNothing(void*) {}

// Used for float and double, where 0.0 must equal -0.0 and NaN must differ from itself; a
// comparison of bits could give neither.
template <class T>
bool Equal(const void* a, const void* b)
{
    return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}

// Same bits, whatever the bytes mean (a bool byte other than 0 or 1 included).
template <size_t N>
bool SameBits(const void* a, const void* b)
{
    return std::memcmp(a, b, N) == 0;
}

// For references: even the same pointer on both sides compares unequal.
bool NeverEqual(const void*, const void*)
{
    return false;
}

// For types whose destruction needs no work. References use it as void*, so destroying one leaves
// the object it points to alone.
template <class T>
constexpr TypeOps Plain(size_t components, bool (*equal)(const void*, const void*))
{
    return {sizeof(T), components, ConstructDefault<T>, DestroyNothing, equal};
}

// The table compares OzmHalfFloat and OzmTime over a fixed byte count, and a size decides whether
// a value fits its slot, so a changed size has to stop the build here.
static_assert(sizeof(OzmHalfFloat) == 2 && sizeof(OzmTime) == 8 && sizeof(OzmDouble4x4) == 128);
static_assert(sizeof(OzmString) == 8 && sizeof(OzmBlob) == 24 && sizeof(OzmDistance) == 24);
static_assert(sizeof(OzmDateTime) == 10);

// Indexed by type + 17, from eOzmEnumList (-17) to eOzmDateTime (23); the
// entries of -16 to 0 have no size.
constexpr int kFirstType = -17;
// The table needs 23 + 17 + 1 = 41 rows in the order of the type values. Missing rows at the end
// would be zeroed and pass for types without a size.
constexpr int kLastType = 23;
// clang-format off
const TypeOps kOps[kLastType - kFirstType + 1] = {
    Plain<int>(1, SameBits<4>),  // eOzmEnumList
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},  // -16 to -1
    {},                                                              // eOzmUndefined
    Plain<OzmChar>(1, SameBits<1>),                                  // eOzmChar
    Plain<OzmUChar>(1, SameBits<1>),                                 // eOzmUChar
    Plain<OzmShort>(1, SameBits<2>),                                 // eOzmShort
    Plain<OzmUShort>(1, SameBits<2>),                                // eOzmUShort
    Plain<OzmUInt>(1, SameBits<4>),                                  // eOzmUInt
    Plain<OzmLongLong>(1, SameBits<8>),                              // eOzmLongLong
    Plain<OzmULongLong>(1, SameBits<8>),                             // eOzmULongLong
    Plain<OzmHalfFloat>(1, SameBits<2>),                             // eOzmHalfFloat
    Plain<OzmBool>(1, SameBits<1>),                                  // eOzmBool
    Plain<OzmInt>(1, SameBits<4>),                                   // eOzmInt
    Plain<OzmFloat>(1, Equal<OzmFloat>),                             // eOzmFloat
    Plain<OzmDouble>(1, Equal<OzmDouble>),                           // eOzmDouble
    Plain<OzmDouble2>(2, Equal<OzmDouble2>),                         // eOzmDouble2
    Plain<OzmDouble3>(3, Equal<OzmDouble3>),                         // eOzmDouble3
    Plain<OzmDouble4>(4, Equal<OzmDouble4>),                         // eOzmDouble4
    Plain<OzmDouble4x4>(16, Equal<OzmDouble4x4>),                    // eOzmDouble4x4
    Plain<OzmEnum>(1, SameBits<4>),                                  // eOzmEnum
    {sizeof(OzmString), 0, ConstructDefault<OzmString>, Destroy<OzmString>, Equal<OzmString>},  // eOzmString
    Plain<OzmTime>(0, SameBits<8>),                                  // eOzmTime
    Plain<void*>(0, NeverEqual),                                     // eOzmReference
    {sizeof(OzmBlob), 0, ConstructDefault<OzmBlob>, Destroy<OzmBlob>, Equal<OzmBlob>},  // eOzmBlob
    {sizeof(OzmDistance), 0, ConstructDefault<OzmDistance>, Destroy<OzmDistance>, Equal<OzmDistance>},
    Plain<OzmDateTime>(0, Equal<OzmDateTime>),                       // eOzmDateTime
};
// clang-format on

// The operations of a type with a size, or null.
const TypeOps* Ops(EOzmType type)
{
    int value = int(type);
    if (value < kFirstType || value > kLastType) return nullptr;
    const TypeOps& ops = kOps[value - kFirstType];
    return ops.size ? &ops : nullptr;
}

}  // namespace

size_t OzmTypeSizeOf(EOzmType type)
{
    const TypeOps* ops = Ops(type);
    return ops ? ops->size : 0;
}

size_t OzmTypeComponentCount(EOzmType type)
{
    const TypeOps* ops = Ops(type);
    return ops ? ops->components : 0;
}

void* OzmTypeAllocate(EOzmType type)
{
    const TypeOps* ops = Ops(type);
    if (!ops) return nullptr;
    void* value = OzmMemAlloc(ops->size);
    try
    {
        ops->construct(value);
    }
    catch (...)
    {
        // The constructor threw, so there is no value to destroy, only the block to give back.
        OzmMemFree(value);
        throw;
    }
    return value;
}

bool OzmTypeDeallocate(EOzmType type, void* value)
{
    const TypeOps* ops = Ops(type);
    if (!ops || !value) return false;
    ops->destroy(value);
    OzmMemFree(value);
    return true;
}

bool OzmTypeConstruct(EOzmType type, void* slot, size_t capacity)
{
    const TypeOps* ops = Ops(type);
    if (!ops) return false;
    // With a capacity of 8, a time (8 bytes) is built in place, while a blob (24 bytes) goes to
    // the heap.
    if (ops->size <= capacity)
    {
        ops->construct(slot);
        return true;
    }
    // A slot too small for a pointer cannot refer to a heap value either.
    if (capacity < sizeof(void*)) return false;
    void* value = OzmTypeAllocate(type);
    // Copied as bytes, since the slot is raw storage and not a pointer object. OzmTypeDestruct
    // reads it back the same way.
    std::memcpy(slot, &value, sizeof(value));
    return true;
}

// The slot's bytes are left as they were, so it must be constructed again before it is used or
// destructed once more.
bool OzmTypeDestruct(EOzmType type, void* slot, size_t capacity)
{
    const TypeOps* ops = Ops(type);
    if (!ops) return false;
    if (ops->size <= capacity)
    {
        ops->destroy(slot);
        return true;
    }
    if (capacity < sizeof(void*)) return false;
    void* value;
    std::memcpy(&value, slot, sizeof(value));
    OzmTypeDeallocate(type, value);
    return true;
}

// Both arguments point to the values themselves. For a value on the heap that is the pointer held
// in the slot, not the slot's address.
bool OzmTypeCompare(EOzmType type, const void* a, const void* b)
{
    const TypeOps* ops = Ops(type);
    return ops ? ops->equal(a, b) : false;
}
