/*
 * Keeps one blend mode and alpha record per layer beside the textures connected as sources. Record
 * i belongs to the source texture at index i, and OnConnectionEvent keeps the two lists aligned as
 * textures come and go. The accessors check an index against the records, not the connections.
 * CopyFrom brings over records without connecting textures, so there can be more records than
 * sources until textures are connected.
 */
#include "geometry/layered_texture.h"

#include <cstring>

#include "objects/connection_point.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"

OzmClassId OzmLayeredTexture::ClassId;

OzmLayeredTexture* OzmLayeredTexture::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmLayeredTexture*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmLayeredTexture* OzmLayeredTexture::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmLayeredTexture*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmLayeredTexture::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmLayeredTexture(manager, name), source);
}

void OzmLayeredTexture::ResizeLayers(int count)
{
    // Taken before the resize so that only the added tail is zeroed: going from 2 to 5 clears
    // records 2, 3 and 4. A zeroed record means eTranslucent with alpha 0.0, not the eNormal and
    // 1.0 that a new connection gets.
    const int before = mLayers.GetCount();
    if (count <= 0)
    {
        mLayers.Clear();
        return;
    }
    mLayers.Resize(count);
    // Slots that come back into the count may hold an older record.
    if (count > before)
        std::memset(static_cast<void*>(mLayers.GetArray() + before), 0, size_t(count - before) * sizeof(Layer));
}

OzmObject& OzmLayeredTexture::CopyFrom(const OzmObject& source)
{
    // The class ids must match before the cast below is valid; a source of another class leaves
    // this texture unchanged.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmTexture::CopyFrom(source);
    const OzmLayeredTexture& other = static_cast<const OzmLayeredTexture&>(source);
    ResizeLayers(other.GetLayerCount());
    for (int i = 0; i < other.GetLayerCount(); ++i) GetLayer(i) = other.GetLayer(i);
    return *this;
}

bool OzmLayeredTexture::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // The base sees the event first, and its answer is returned on every path; the layer
    // bookkeeping never changes it.
    const bool answer = OzmTexture::OnConnectionEvent(event);
    const OzmProperty* source = event.GetSrc();
    if (!source || !source->IsRoot()) return answer;
    OzmObject* texture = source->GetOzmObject();
    if (!texture || texture == this || !texture->Is(OzmTexture::ClassId)) return answer;
    const OzmCriteria textures = OzmCriteria::ObjectType(OzmTexture::ClassId);
    if (event.GetType() == OzmConnectionEvent::eAfterConnect)
    {
        const int count = GetSrcObjectCount(textures);
        // Records may already be waiting, for example after CopyFrom. With 3 copied records, the
        // first connected texture gives a count of 1, so nothing is added and it takes over record
        // 0.
        if (mLayers.GetCount() < count)
        {
            mLayers.Add(Layer{0, 0.0});
            // When the records were one short, the one just added sits at count - 1, so these
            // calls replace its placeholder values.
            SetTextureBlendMode(count - 1, eNormal);
            SetTextureAlpha(count - 1, 1.0);
        }
    }
    else if (event.GetType() == OzmConnectionEvent::eBeforeDisconnect)
    {
        // The texture is still a source here: its record is the one at the
        // highest index that holds it.
        for (int i = GetSrcObjectCount(textures) - 1; i >= 0; --i)
        {
            if (GetSrcObject(textures, i) != texture) continue;
            // Later records move down with their textures: with sources A, B, C, disconnecting B
            // removes record 1 and C's record goes from 2 to 1.
            if (i < mLayers.GetCount()) mLayers.RemoveAt(i);
            break;
        }
    }
    return answer;
}

bool OzmLayeredTexture::SetTextureBlendMode(int index, EBlendMode mode)
{
    if (index < 0 || index >= mLayers.GetCount() || int(mode) < 0) return false;
    GetLayer(index).mBlendMode = mode;
    return true;
}

bool OzmLayeredTexture::GetTextureBlendMode(int index, EBlendMode& mode) const
{
    if (index < 0 || index >= mLayers.GetCount()) return false;
    mode = EBlendMode(GetLayer(index).mBlendMode);
    return true;
}

bool OzmLayeredTexture::SetTextureAlpha(int index, double alpha)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (index < 0 || index >= mLayers.GetCount() || !(alpha >= 0.0 && alpha <= 1.0)) return false;
    GetLayer(index).mAlpha = alpha;
    return true;
}

bool OzmLayeredTexture::operator==(const OzmLayeredTexture& other) const
{
    const OzmCriteria textures = OzmCriteria::ObjectType(OzmTexture::ClassId);
    const int count = GetSrcObjectCount(textures);
    if (count != other.GetSrcObjectCount(textures)) return false;
    for (int i = 0; i < count; ++i)
    {
        EBlendMode mine = eTranslucent, theirs = eTranslucent;
        if (GetSrcObject(textures, i) != other.GetSrcObject(textures, i)) return false;
        // The modes are compared only when both reads succeed; a texture without a record on
        // either side makes the result false.
        if (!GetTextureBlendMode(i, mine) || !other.GetTextureBlendMode(i, theirs) || mine != theirs) return false;
    }
    return OzmTexture::operator==(other);
}
