/*
 * Carries the layer element values of a mesh over to its triangulated copy, polygon by polygon,
 * and also spreads by-control-point values over a new point list. For a triangulation,
 * ResizeElements first gives the result's arrays their new sizes, Begin pairs and locks them with
 * the source's arrays, Remap copies the items of one polygon per call, and End releases the locks
 * and hands the finished normals to the blend shapes. Arrays must not be resized between Begin and
 * End, because the pairs hold raw pointers into them. Source and result are matched by layer
 * number and element kind, and one shared walk over the layer slots decides which kinds take part.
 */
#include "geometry/converter_remap.h"

#include <cstring>

#include "geometry/blend_shape.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"

namespace {
// The two arrays of one element, seen through their untyped base so that values can be moved as
// bytes of a given item size. Either pointer may be null.
struct ElementArrays
{
    OzmLayerElementArray* mDirect = nullptr;
    OzmLayerElementArray* mIndex = nullptr;
};

template <class T>
ElementArrays ArraysOf(OzmLayerElement* element)
{
    // The cast is unchecked: T must be the value type that belongs to the element's kind, which
    // FollowingArrays sees to.
    auto* typed = static_cast<OzmLayerElementTemplate<T>*>(element);
    return ElementArrays{typed->GetDirectArrayPointer(), typed->GetIndexArrayPointer()};
}

// The arrays of an element of a kind that follows the triangles; false for
// the kinds that stay as copied (creases, holes, user data, visibility).
bool FollowingArrays(OzmLayerElement* element, int kind, bool uv, ElementArrays& arrays)
{
    // Asked before the switch because a texture kind stands for two slots, its UVs and its
    // textures, and only this flag tells them apart.
    if (uv)
    {
        arrays = ArraysOf<OzmVector2>(element);
        return true;
    }
    switch (kind)
    {
    case OzmLayerElement::eNormal:
    case OzmLayerElement::eBiNormal:
    case OzmLayerElement::eTangent:
        arrays = ArraysOf<OzmVector4>(element);
        return true;
    case OzmLayerElement::eMaterial:
        arrays = ArraysOf<OzmSurfaceMaterial*>(element);
        return true;
    case OzmLayerElement::ePolygonGroup:
    case OzmLayerElement::eSmoothing:
        arrays = ArraysOf<int>(element);
        return true;
    case OzmLayerElement::eVertexColor:
        arrays = ArraysOf<OzmColor>(element);
        return true;
    default:
        if (kind >= OzmLayerElement::sTypeTextureStartIndex && kind <= OzmLayerElement::sTypeTextureEndIndex)
        {
            arrays = ArraysOf<OzmTexture*>(element);
            return true;
        }
        // arrays is left untouched here, so callers must look at the result first.
        return false;
    }
}

// The array the element's reference mode names (null for another mode).
OzmLayerElementArray* ModeArray(const OzmLayerElement* element, const ElementArrays& arrays)
{
    switch (element->GetReferenceMode())
    {
    case OzmLayerElement::eDirect:
        return arrays.mDirect;
    case OzmLayerElement::eIndex:
    case OzmLayerElement::eIndexToDirect:
        // For indexed elements only the indices are moved. The direct values stay where they are
        // and are shared by the new corners.
        return arrays.mIndex;
    }
    return nullptr;
}

// Calls visit(kind, uv) for every slot of a layer that can follow the
// triangles: the non-texture kinds, then per channel its UVs and its
// textures.
template <class Visit>
void ForEachFollowingSlot(Visit visit)
{
    // A kind added here also needs a case in FollowingArrays, or the visitors will pass over it.
    const int kinds[] = {OzmLayerElement::eNormal,   OzmLayerElement::eBiNormal,     OzmLayerElement::eTangent,
                         OzmLayerElement::eMaterial, OzmLayerElement::ePolygonGroup, OzmLayerElement::eVertexColor,
                         OzmLayerElement::eSmoothing};
    for (int kind : kinds) visit(kind, false);
    for (int kind = OzmLayerElement::sTypeTextureStartIndex; kind <= OzmLayerElement::sTypeTextureEndIndex; ++kind)
    {
        visit(kind, true);
        visit(kind, false);
    }
}
}  // namespace

// points[v] is the old control point that new point v comes from, so it must hold count entries.
// With points {0,2,2}, the values {a,b,c} become {a,c,c}. The element passed as keep is left
// alone.
void OzmExpandControlPointElements(OzmMesh* mesh, const int* points, int count, const OzmLayerElement* keep)
{
    // The old items are copied out first, as writing in place would destroy values still to be
    // read: for points {1,0} the first write would overwrite item 0, which the second needs. One
    // buffer serves all slots.
    OzmArray<char> snapshot;
    for (int i = 0; i < mesh->GetLayerCount(); ++i)
    {
        OzmLayer* layer = mesh->GetLayer(i);
        ForEachFollowingSlot([&](int kind, bool uv) {
            OzmLayerElement* element = layer->GetLayerElementOfType(OzmLayerElement::EType(kind), uv);
            ElementArrays arrays;
            if (!element || element == keep || element->GetMappingMode() != OzmLayerElement::eByControlPoint ||
                !FollowingArrays(element, kind, uv, arrays))
                return;
            OzmLayerElementArray* array = ModeArray(element, arrays);
            if (!array) return;
            const int oldCount = array->GetCount();
            const size_t size = array->GetItemSize();
            snapshot.Resize(int(size_t(oldCount) * size));
            if (oldCount > 0)
            {
                void* data = array->GetLocked(OzmLayerElementArray::eReadLock);
                // Nothing has been changed yet, so an array that cannot be read keeps its old
                // items and size.
                if (!data) return;
                std::memcpy(snapshot.GetArray(), data, size_t(oldCount) * size);
                // Released before the Resize below, which may move the storage the lock points
                // into.
                array->Release(&data);
            }
            if (!array->Resize(count)) return;
            if (count == 0) return;
            void* data = array->GetLocked(OzmLayerElementArray::eReadWriteLock);
            if (!data) return;
            char* out = static_cast<char*>(data);
            const char* old = snapshot.GetArray();
            for (int v = 0; v < count; ++v)
            {
                const int from = points[v];
                // A point without an old item gets zero bytes; in an index array that is index 0.
                if (from >= 0 && from < oldCount)
                    std::memcpy(out + size_t(v) * size, old + size_t(from) * size, size);
                else
                    std::memset(out + size_t(v) * size, 0, size);
            }
            array->Release(&data);
        });
    }
}

// Makes the by-corner and by-polygon arrays of source read as empty until Restore is called. A
// null source hides nothing.
OzmHiddenFollowingArrays::OzmHiddenFollowingArrays(OzmMesh* source)
{
    for (int i = 0; source && i < source->GetLayerCount(); ++i)
    {
        OzmLayer* layer = source->GetLayer(i);
        ForEachFollowingSlot([&](int kind, bool uv) {
            OzmLayerElement* element = layer->GetLayerElementOfType(OzmLayerElement::EType(kind), uv);
            ElementArrays arrays;
            if (!element || !FollowingArrays(element, kind, uv, arrays)) return;
            const OzmLayerElement::EMappingMode mapping = element->GetMappingMode();
            // By-control-point and other mappings keep their counts and stay readable.
            if (mapping != OzmLayerElement::eByPolygonVertex && mapping != OzmLayerElement::eByPolygon) return;
            OzmLayerElementArray* array = ModeArray(element, arrays);
            const int count = array ? array->GetCount() : 0;
            // Shrinking lowers the count only: the items stay in the storage.
            if (count <= 0 || !array->SetCount(0)) return;
            // The two lists grow together, since Restore matches them by position. Empty arrays
            // and those whose count could not be set are not recorded.
            mArrays.Add(array);
            mCounts.Add(count);
        });
    }
}

// The arrays must still exist, with their storage not reallocated or written to since the
// constructor. The lists are emptied at the end, so a second call does nothing.
void OzmHiddenFollowingArrays::Restore()
{
    // Growing within the storage, unset, finds the items where they were.
    for (int i = 0; i < mArrays.GetCount(); ++i) mArrays.GetAt(i)->SetCount(mCounts.GetAt(i), true);
    mArrays.Clear();
    mCounts.Clear();
}

// To be called before Begin, which locks these arrays. A quad and a triangle make 3 triangles, so
// by-corner arrays get 9 items and by-polygon arrays 3.
void OzmTriangleRemap::ResizeElements(OzmMesh* mesh, int vertexCount, int polygonCount)
{
    mUnset.Clear();
    for (int i = 0; i < mesh->GetLayerCount(); ++i)
    {
        OzmLayer* layer = mesh->GetLayer(i);
        ForEachFollowingSlot([&](int kind, bool uv) {
            OzmLayerElement* element = layer->GetLayerElementOfType(OzmLayerElement::EType(kind), uv);
            ElementArrays arrays;
            if (!element || !FollowingArrays(element, kind, uv, arrays)) return;
            int count;
            if (element->GetMappingMode() == OzmLayerElement::eByPolygonVertex)
                count = vertexCount;
            else if (element->GetMappingMode() == OzmLayerElement::eByPolygon)
                count = polygonCount;
            else
                return;
            // For an indexed element this is the index array; its direct values keep their count.
            if (OzmLayerElementArray* array = ModeArray(element, arrays))
            {
                // The remap writes every item of a paired array: the copied
                // storage is reused as it stands, nothing is zeroed first.
                array->Resize(count, true);
                // Remembered so that Begin can zero the arrays that end up without a pair, whose
                // items would otherwise be left undefined.
                mUnset.Add(array);
            }
        });
    }
}

OzmTriangleRemap::~OzmTriangleRemap()
{
    // Must come before the deletes: pairs may still hold locks on the kept and resolved arrays,
    // and End releases them. If End has not run yet, the result mesh must still exist here.
    End();
    for (int i = 0; i < mKeptSmoothing.GetCount(); ++i) delete mKeptSmoothing.GetAt(i);
    for (int i = 0; i < mResolvedNormals.GetCount(); ++i) delete mResolvedNormals.GetAt(i);
}

// Handles a smoothing element that is by polygon in the result but not in the source, so that the
// source's array has no per-polygon items to copy from. The converted values are saved here, which
// must happen before ResizeElements changes their array.
void OzmTriangleRemap::KeepConvertedSmoothing(OzmMesh* result, const OzmMesh* source)
{
    const int layers =
        result->GetLayerCount() < source->GetLayerCount() ? result->GetLayerCount() : source->GetLayerCount();
    for (int i = 0; i < layers; ++i)
    {
        OzmLayerElementSmoothing* converted = result->GetLayer(i)->GetSmoothing();
        OzmLayerElementSmoothing* original = source->GetLayer(i)->GetSmoothing();
        OzmLayerElementArrayTemplate<int>* kept = nullptr;
        if (converted && original && converted->GetDirectArrayPointer() &&
            converted->GetMappingMode() == OzmLayerElement::eByPolygon &&
            original->GetMappingMode() != OzmLayerElement::eByPolygon)
            kept = new OzmLayerElementArrayTemplate<int>(converted->GetDirectArray());
        // Null is added as well, because Begin looks the entry up by layer number.
        mKeptSmoothing.Add(kept);
    }
}

void OzmTriangleRemap::AddPair(OzmLayerElementArray* target, OzmLayerElementArray* source, bool byPolygon)
{
    // Items are moved as raw bytes, so both arrays must have the same item size. A null array is
    // refused here, which lets callers pass whatever the element has.
    if (!target || !source || target == source || target->GetItemSize() != source->GetItemSize()) return;
    if (target->GetItemSize() == 0) return;
    Pair pair{target,   source, nullptr, nullptr, target->GetCount(), source->GetCount(), target->GetItemSize(),
              byPolygon};
    if (pair.mTargetCount == 0) return;
    pair.mTargetData = static_cast<char*>(target->GetLocked(OzmLayerElementArray::eReadWriteLock));
    if (!pair.mTargetData) return;
    // An empty source is still paired, with null data: its count of 0 makes MoveItems write zeros.
    if (pair.mSourceCount > 0)
    {
        pair.mSourceData = static_cast<const char*>(source->GetLocked(OzmLayerElementArray::eReadLock));
        if (!pair.mSourceData)
        {
            // The pair is not stored, so End would never give this lock back.
            target->Release(reinterpret_cast<void**>(&pair.mTargetData));
            return;
        }
    }
    mPairs.Add(pair);
}

// Calls End first, so locks from an earlier run do not stay behind. Needs ResizeElements to have
// run, because AddPair records the target counts as they are now and Remap writes nothing beyond
// them.
void OzmTriangleRemap::Begin(OzmMesh* result, const OzmMesh* source, int vertexCount)
{
    End();
    mResult = result;
    const int layers =
        result->GetLayerCount() < source->GetLayerCount() ? result->GetLayerCount() : source->GetLayerCount();
    for (int i = 0; i < layers; ++i)
    {
        OzmLayer* target = result->GetLayer(i);
        OzmLayer* from = source->GetLayer(i);
        ForEachFollowingSlot([&](int kind, bool uv) {
            OzmLayerElement* element = target->GetLayerElementOfType(OzmLayerElement::EType(kind), uv);
            OzmLayerElement* other = from->GetLayerElementOfType(OzmLayerElement::EType(kind), uv);
            ElementArrays targetArrays, sourceArrays;
            if (!element || !other || !FollowingArrays(element, kind, uv, targetArrays)) return;
            // The result needs no test: the kind is the one just accepted for the target.
            FollowingArrays(other, kind, uv, sourceArrays);
            const OzmLayerElement::EMappingMode mapping = element->GetMappingMode();
            if (mapping != OzmLayerElement::eByPolygonVertex && mapping != OzmLayerElement::eByPolygon) return;
            // The target's reference mode picks the array on both sides, so indices are paired
            // with indices and values with values. If the source lacks that array, AddPair
            // declines.
            const bool direct = element->GetReferenceMode() == OzmLayerElement::eDirect;
            if (kind == OzmLayerElement::eSmoothing && i < mKeptSmoothing.GetCount() && mKeptSmoothing.GetAt(i))
            {
                // Reads from the values saved by KeepConvertedSmoothing in place of the source's
                // array, which is not laid out by polygon.
                AddPair(ModeArray(element, targetArrays), mKeptSmoothing.GetAt(i),
                        mapping == OzmLayerElement::eByPolygon);
                return;
            }
            AddPair(ModeArray(element, targetArrays), direct ? sourceArrays.mDirect : sourceArrays.mIndex,
                    mapping == OzmLayerElement::eByPolygon);
        });
    }

    // The by-corner normals of every target of the result's blend shapes
    // (deep clones of the source's, still in the source's layout).
    for (int b = 0; b < result->GetDeformerCount(OzmDeformer::eBlendShape); ++b)
    {
        OzmDeformer* deformer = result->GetDeformer(b, OzmDeformer::eBlendShape);
        if (!deformer->Is(OzmBlendShape::ClassId)) continue;
        auto* blendShape = static_cast<OzmBlendShape*>(deformer);
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            for (int s = 0; s < channel->GetTargetShapeCount(); ++s)
            {
                OzmShape* shape = channel->GetTargetShape(s);
                for (int k = 0; k < shape->GetElementNormalCount(); ++k)
                {
                    OzmLayerElementNormal* normals = shape->GetElementNormal(k);
                    if (normals && normals->GetMappingMode() == OzmLayerElement::eByPolygonVertex)
                        mShapeNormals.Add(normals);
                }
            }
        }
    }
    // A shape's normals are both the input and the place for the output, so the new values are
    // built in a temporary element. Entry k of mTemporaries belongs to entry k of mShapeNormals,
    // and End relies on that.
    for (int k = 0; k < mShapeNormals.GetCount(); ++k)
    {
        OzmLayerElementNormal* temporary = OzmLayerElementNormal::Create(result, "temp");
        mTemporaries.Add(temporary);
        temporary->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        temporary->SetReferenceMode(OzmLayerElement::eDirect);
        temporary->GetDirectArray().Resize(vertexCount);
        // The work element is direct: an indexed target is first read into
        // one normal per corner, so the indices are not taken for corners.
        OzmLayerElementNormal* target = mShapeNormals.GetAt(k);
        OzmLayerElementArrayTemplate<OzmVector4>* from = target->GetDirectArrayPointer();
        if (target->GetReferenceMode() != OzmLayerElement::eDirect && from && target->GetIndexArrayPointer())
        {
            const OzmLayerElementArrayTemplate<int>& indices = target->GetIndexArray();
            auto* resolved = new OzmLayerElementArrayTemplate<OzmVector4>(eOzmDouble4);
            // Owned by this object until its destructor, since the pair keeps the array locked
            // until End.
            mResolvedNormals.Add(resolved);
            resolved->Resize(indices.GetCount());
            // Corner i gets the normal its index names: indices {1,1,0} over normals {a,b} give
            // {b,b,a}.
            for (int i = 0; i < indices.GetCount(); ++i) resolved->SetAt(i, from->GetAt(indices.GetAt(i)));
            from = resolved;
        }
        AddPair(temporary->GetDirectArrayPointer(), from, false);
    }

    // An array that ResizeElements left unset and no pair fills reads as
    // zeros.
    for (int u = 0; u < mUnset.GetCount(); ++u)
    {
        OzmLayerElementArray* array = mUnset.GetAt(u);
        bool paired = false;
        for (int i = 0; i < mPairs.GetCount() && !paired; ++i) paired = mPairs.GetAt(i).mTarget == array;
        if (paired || array->GetCount() == 0) continue;
        void* data = array->GetLocked(OzmLayerElementArray::eReadWriteLock);
        if (data)
        {
            std::memset(data, 0, size_t(array->GetCount()) * array->GetItemSize());
            array->Release(&data);
        }
        else
            array->Clear();
    }
    mUnset.Clear();
}

namespace {
// Moves items of Size bytes: per-polygon values onto the polygon's
// triangles, per-corner values onto their triangle corners. A source
// position outside the source reads as zero.
template <size_t Size>
void MoveItems(char* target, int targetCount, const char* source, int sourceCount, size_t size, bool byPolygon, int p,
               int first, const int* corners, int triangles, int v, int t)
{
    // A Size of 0 stands for a size known only at run time. The other instances have it as a
    // constant, which lets the compiler turn each memcpy into a few plain moves.
    const size_t itemSize = Size ? Size : size;
    auto move = [&](int to, int from) {
        // Widened before the multiplication, so that the byte offset of a large array does not
        // overflow an int.
        char* out = target + size_t(to) * itemSize;
        // Also covers a pair with null source data, since its count is 0.
        if (from >= 0 && from < sourceCount)
            std::memcpy(out, source + size_t(from) * itemSize, Size ? Size : size);
        else
            std::memset(out, 0, Size ? Size : size);
    };
    if (byPolygon)
    {
        // Each triangle of polygon p gets the polygon's one value: with p = 5, t = 8 and 2
        // triangles, items 8 and 9 both take source item 5.
        for (int k = 0; k < triangles && t + k < targetCount; ++k) move(t + k, p);
        return;
    }
    const int count = 3 * triangles;
    // corners counts from 0 within the polygon, and first turns it into a position in the source.
    // For a quad with first = 4, corners {0,1,2,0,2,3} and v = 6, the items 6 to 11 take source
    // items 4,5,6,4,6,7.
    for (int k = 0; k < count && v + k < targetCount; ++k) move(v + k, first + corners[k]);
}
}  // namespace

// Called between Begin and End for source polygon p, which has n corners starting at first. v and
// t are the first corner and the first triangle it has in the result; they are not advanced here,
// so the caller must move them on by 3 * triangles and triangles.
void OzmTriangleRemap::Remap(int p, int first, int n, const int* corners, int triangles, int v, int t)
{
    if (n < 3 || triangles <= 0) return;
    for (int i = 0; i < mPairs.GetCount(); ++i)
    {
        const Pair& pair = mPairs.GetAt(i);
        auto run = [&](auto mover) {
            mover(pair.mTargetData, pair.mTargetCount, pair.mSourceData, pair.mSourceCount, pair.mSize, pair.mByPolygon,
                  p, first, corners, triangles, v, t);
        };
        // The sizes listed get an instance with a fixed item size; the default gives the same
        // result for any other size.
        switch (pair.mSize)
        {
        case 4:
            run(MoveItems<4>);
            break;
        case 8:
            run(MoveItems<8>);
            break;
        case 16:
            run(MoveItems<16>);
            break;
        case 32:
            run(MoveItems<32>);
            break;
        default:
            run(MoveItems<0>);
            break;
        }
    }
}

// May be called at any time and more than once, because the lists are emptied and a further call
// finds nothing to do.
void OzmTriangleRemap::End()
{
    for (int i = 0; i < mPairs.GetCount(); ++i)
    {
        Pair pair = mPairs.GetAt(i);
        pair.mTarget->Release(reinterpret_cast<void**>(&pair.mTargetData));
        // Null for an empty source, which was never locked.
        if (pair.mSourceData)
        {
            void* data = const_cast<char*>(pair.mSourceData);
            pair.mSource->Release(&data);
        }
    }
    mPairs.Clear();
    for (int k = 0; k < mTemporaries.GetCount(); ++k)
    {
        // The pairs above held the locks on the temporaries, so the copy back to the shape has to
        // wait until those are released. It replaces the shape's old by-corner normals with the
        // triangulated, direct ones, and only then is the temporary destroyed.
        OzmLayerElementNormal* temporary = mTemporaries.GetAt(k);
        *mShapeNormals.GetAt(k) = *temporary;
        temporary->Destroy();
    }
    mTemporaries.Clear();
    mShapeNormals.Clear();
    mResult = nullptr;
}
