#pragma once
// Internal helpers shared by the mesh algorithm sources (normals, tangents,
// clean-up, splitting and merging): locked access to layer-element arrays,
// a walk over every element of every layer, byte-wise compaction and
// carrying of array items, and a flat hash map from 64-bit keys to ints.
// Not part of the SDK's interface.

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "base/hook_vector.h"
#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"

// The items of one array under a read-write lock, released on destruction.
// Null when the array is missing or already locked.
class OzmLockedItems
{
public:
    explicit OzmLockedItems(OzmLayerElementArray* array) : mArray(array)
    {
        if (mArray) mData = mArray->GetLocked(OzmLayerElementArray::eReadWriteLock);
    }
    ~OzmLockedItems()
    {
        if (mData) mArray->Release(&mData);
    }
    OzmLockedItems(const OzmLockedItems&) = delete;
    OzmLockedItems& operator=(const OzmLockedItems&) = delete;

    template <class T>
    T* As() const
    {
        return static_cast<T*>(mData);
    }
    char* Bytes() const { return static_cast<char*>(mData); }
    bool IsValid() const { return mData != nullptr; }

private:
    OzmLayerElementArray* mArray;
    void* mData = nullptr;
};

// One element of a layer seen without its item type.
struct OzmElementView
{
    OzmLayerElement* mElement = nullptr;
    OzmLayerElement::EType mType = OzmLayerElement::eUnknown;
    int mLayer = -1;
    bool mIsUV = false;
    OzmLayerElementArray* mDirect = nullptr;
    OzmLayerElementArray* mIndex = nullptr;
    // User data: its value columns stand in for the direct array.
    OzmLayerElementUserData* mUserData = nullptr;
};

// Every element held by the container's layers, each once (the diffuse UV
// slot and the eUV slot name the same element; an element may sit in two
// layers), in layer order, then slot order.
OzmHookVector<OzmElementView> OzmCollectLayerElements(const OzmLayerContainer& container);

// Removes the items at positions i < keepCount with keep[i] == 0, moving
// the rest down; items at keepCount or beyond stay. False when the array
// could not be locked (it is left unchanged).
bool OzmCompactArray(OzmLayerElementArray* array, const uint8_t* keep, int keepCount);

// Grows the array to count items (new ones zero) and copies the item at
// sources[k] to position first + k for every k below sourceCount; sources
// outside the old items leave zero.
bool OzmCarryArrayItems(OzmLayerElementArray* array, int first, const int* sources, int sourceCount);

// Keeps every element in step with a removal of polygons, polygon vertices
// and edges, each given by a keep mask (entries past a mask stay). Which
// mappings follow depends on the element's kind; index arrays follow for
// eIndex and eIndexToDirect (by edge: eIndexToDirect only), value arrays
// for eDirect.
void OzmFollowRemoval(const OzmHookVector<OzmElementView>& views, const OzmHookVector<uint8_t>& keepPolygons,
                      const OzmHookVector<uint8_t>& keepCorners, const OzmHookVector<uint8_t>& keepEdges,
                      bool layer0Only, bool edgesOnly);

// The direct arrays an element's values live in: its direct array, or
// every bool, int, float or double column of a user-data element.
template <class Visit>
void OzmForEachValueArray(const OzmElementView& view, Visit visit)
{
    if (view.mUserData)
    {
        for (int c = 0; c < view.mUserData->GetDirectArrayCount(); ++c)
        {
            const EOzmType type = view.mUserData->GetDataType(c).GetType();
            if (type != eOzmBool && type != eOzmInt && type != eOzmFloat && type != eOzmDouble) continue;
            if (OzmLayerElementArray* column = view.mUserData->GetDirectArrayVoid(c)) visit(column);
        }
        return;
    }
    if (view.mDirect) visit(view.mDirect);
}

// Open-addressed map from any 64-bit key to a non-negative int, in one
// flat table sized up front (no allocation per entry).
class OzmKeyIndexMap
{
public:
    explicit OzmKeyIndexMap(int expected)
    {
        uint64_t slots = 16;
        while (slots < uint64_t(expected > 0 ? expected : 0) * 2) slots <<= 1;
        mKeys.assign(slots, 0);
        mValues.assign(slots, -1);
        mMask = slots - 1;
    }
    // The value already stored under key, else stores value and answers it.
    int FindOrInsert(uint64_t key, int value)
    {
        const uint64_t slot = SlotOf(key);
        if (mValues[slot] < 0)
        {
            mKeys[slot] = key;
            mValues[slot] = value;
        }
        return mValues[slot];
    }
    // -1 when absent.
    int Find(uint64_t key) const { return mValues[SlotOf(key)]; }
    // Replaces the stored value (inserting when absent).
    void Set(uint64_t key, int value)
    {
        const uint64_t slot = SlotOf(key);
        mKeys[slot] = key;
        mValues[slot] = value;
    }

    static uint64_t UnorderedPair(int a, int b)
    {
        const uint32_t lo = uint32_t(a < b ? a : b);
        const uint32_t hi = uint32_t(a < b ? b : a);
        return (uint64_t(lo) << 32) | hi;
    }

private:
    // The key's slot, or the empty slot where it would go.
    uint64_t SlotOf(uint64_t key) const
    {
        uint64_t hash = key;
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 33;
        uint64_t slot = hash & mMask;
        while (mValues[slot] >= 0 && mKeys[slot] != key) slot = (slot + 1) & mMask;
        return slot;
    }

    OzmHookVector<uint64_t> mKeys;
    OzmHookVector<int> mValues;
    uint64_t mMask = 0;
};

// Resolves a polygon vertex to an index into an element's direct array
// over the raw items of its index array, as GetLayerElementDirectIndex does
// (by control point, polygon vertex or polygon); -1 when none resolves.
struct OzmCornerResolver
{
    OzmLayerElement::EMappingMode mMapping = OzmLayerElement::eNone;
    bool mIndexed = false;
    const int* mIndex = nullptr;
    int mIndexCount = 0;
    int mDirectCount = 0;

    int Resolve(int polygon, int polygonVertex, int controlPoint) const
    {
        int c;
        switch (mMapping)
        {
        case OzmLayerElement::eByControlPoint:
            c = controlPoint;
            break;
        case OzmLayerElement::eByPolygonVertex:
            c = polygonVertex;
            break;
        case OzmLayerElement::eByPolygon:
            c = polygon;
            break;
        default:
            return -1;
        }
        if (c < 0) return -1;
        if (mIndexed)
        {
            if (c >= mIndexCount) return -1;
            c = mIndex[c];
        }
        return c >= 0 && c < mDirectCount ? c : -1;
    }
};
