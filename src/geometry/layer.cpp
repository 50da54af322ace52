/*
 * Keeps layer elements in one slot per non-texture kind plus a UV slot and a texture slot per
 * texture channel. Slots are filled and released through Store, which counts one hold per slot on
 * the element, so an element in two slots has two holds from this layer. ForgetElement alone
 * empties slots without touching those holds. CopyFrom compares the holds with its own slots to
 * decide whether an old element is destroyed or just let go, then fills the layer with new copies
 * made in its own owner.
 */
#include "geometry/layer.h"

#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"

namespace {
using EType = OzmLayerElement::EType;

bool IsKind(int type)
{
    return type >= OzmLayerElement::sTypeNonTextureStartIndex && type <= OzmLayerElement::sTypeNonTextureEndIndex;
}

bool IsChannel(int type)
{
    return type >= OzmLayerElement::sTypeTextureStartIndex && type <= OzmLayerElement::sTypeTextureEndIndex;
}

// Valid only after IsChannel has accepted the type; other types would give an index outside the
// channel tables. Kinds need no such step, as they index mKinds by their own value.
int ChannelIndex(int type)
{
    return type - OzmLayerElement::sTypeTextureStartIndex;
}

// A new element of the same class as source, named as it, in owner, with
// source's arrays (those its reference mode uses) and modes.
template <class E>
OzmLayerElement* CopyOf(OzmLayerElement* source, OzmLayerContainer* owner)
{
    E* from = dynamic_cast<E*>(source);
    // Null tells CopyElement that the class did not match, so that it can try the next one.
    if (!from) return nullptr;
    E* element = E::Create(owner, from->GetName());
    *element = *from;
    return element;
}

OzmLayerElement* CopyElement(OzmLayerElement* source, OzmLayerContainer* owner)
{
    if (auto* userData = dynamic_cast<OzmLayerElementUserData*>(source))
    {
        OzmLayerElementUserData* element = OzmLayerElementUserData::Create(owner, *userData);
        element->SetName(userData->GetName());
        return element;
    }
    if (auto* texture = dynamic_cast<OzmLayerElementTexture*>(source))
    {
        auto* element = static_cast<OzmLayerElementTexture*>(CopyOf<OzmLayerElementTexture>(texture, owner));
        // Blend mode and alpha are set on top of the generic copy. Its result cannot be null here,
        // because the cast above has already established the class.
        element->SetBlendMode(texture->GetBlendMode());
        element->SetAlpha(texture->GetAlpha());
        return element;
    }
    // Each attempt runs only while the earlier ones gave null, so at most one copy is made. A
    // source of none of these classes, or a null one, yields null.
    OzmLayerElement* element = nullptr;
    if (!element) element = CopyOf<OzmLayerElementNormal>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementBinormal>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementTangent>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementMaterial>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementPolygonGroup>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementUV>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementVertexColor>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementSmoothing>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementCrease>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementHole>(source, owner);
    if (!element) element = CopyOf<OzmLayerElementVisibility>(source, owner);
    return element;
}
}  // namespace

namespace {
// One hook serves all layers: a later SetDestroyedHook replaces the earlier hook, and null turns
// it off.
OzmLayer::DestroyedHook gDestroyedHook = nullptr;
}  // namespace

void OzmLayer::SetDestroyedHook(DestroyedHook hook)
{
    gDestroyedHook = hook;
}

OzmLayer::~OzmLayer()
{
    // Called before DropAll, so the hook still finds the elements in their slots.
    if (gDestroyedHook) gDestroyedHook(this);
    DropAll();
}

// The slot must belong to this layer, since the hold is counted in its name. Storing the element
// already there changes nothing, which keeps the count at one hold per slot; storing null just
// releases.
void OzmLayer::Store(OzmLayerElement*& slot, OzmLayerElement* element)
{
    OzmLayerElement* old = slot;
    if (old == element) return;
    // Written before the old element is released, so the slot never points to an element that the
    // release has freed.
    slot = element;
    if (element) element->AddHolder(this);
    // Last: letting go may free the old element.
    if (old) old->RemoveHolder(this);
}

void OzmLayer::DropAll()
{
    // An element in several slots is released once for each. A diffuse UV element set by SetUVs
    // gives up its eUV hold here and its channel hold in the loop below.
    for (OzmLayerElement*& slot : mKinds) Store(slot, nullptr);
    for (int i = 0; i < kChannels; ++i)
    {
        Store(mUVs[i], nullptr);
        Store(mTextures[i], nullptr);
    }
}

// Holds are left as they are: a caller whose element lives on must drop them itself, one per
// emptied slot, as CopyFrom does.
void OzmLayer::ForgetElement(const OzmLayerElement* element)
{
    for (OzmLayerElement*& slot : mKinds)
        if (slot == element) slot = nullptr;
    for (int i = 0; i < kChannels; ++i)
    {
        if (mUVs[i] == element) mUVs[i] = nullptr;
        if (mTextures[i] == element) mTextures[i] = nullptr;
    }
}

// Null stands both for an empty slot and for an element of a class other than E.
template <class E>
E* OzmLayer::Slot(int kind) const
{
    return dynamic_cast<E*>(mKinds[kind]);
}

// Each use defines a getter that casts through Slot and a setter that goes through Store, so
// setting null empties the slot and gives up its hold. Vertex and edge crease share a class but
// not a slot.
#define OZM_LAYER_SLOT(Get, Set, Class, Kind)                                                                          \
    Class* OzmLayer::Get() const                                                                                       \
    {                                                                                                                  \
        return Slot<Class>(OzmLayerElement::Kind);                                                                     \
    }                                                                                                                  \
    void OzmLayer::Set(Class* element)                                                                                 \
    {                                                                                                                  \
        Store(mKinds[OzmLayerElement::Kind], element);                                                                 \
    }

OZM_LAYER_SLOT(GetNormals, SetNormals, OzmLayerElementNormal, eNormal)
OZM_LAYER_SLOT(GetBinormals, SetBinormals, OzmLayerElementBinormal, eBiNormal)
OZM_LAYER_SLOT(GetTangents, SetTangents, OzmLayerElementTangent, eTangent)
OZM_LAYER_SLOT(GetMaterials, SetMaterials, OzmLayerElementMaterial, eMaterial)
OZM_LAYER_SLOT(GetPolygonGroups, SetPolygonGroups, OzmLayerElementPolygonGroup, ePolygonGroup)
OZM_LAYER_SLOT(GetVertexColors, SetVertexColors, OzmLayerElementVertexColor, eVertexColor)
OZM_LAYER_SLOT(GetSmoothing, SetSmoothing, OzmLayerElementSmoothing, eSmoothing)
OZM_LAYER_SLOT(GetVertexCrease, SetVertexCrease, OzmLayerElementCrease, eVertexCrease)
OZM_LAYER_SLOT(GetEdgeCrease, SetEdgeCrease, OzmLayerElementCrease, eEdgeCrease)
OZM_LAYER_SLOT(GetHole, SetHole, OzmLayerElementHole, eHole)
OZM_LAYER_SLOT(GetUserData, SetUserData, OzmLayerElementUserData, eUserData)
OZM_LAYER_SLOT(GetVisibility, SetVisibility, OzmLayerElementVisibility, eVisibility)

#undef OZM_LAYER_SLOT

OzmLayerElementUV* OzmLayer::GetUVs(EType channel) const
{
    return IsChannel(channel) ? dynamic_cast<OzmLayerElementUV*>(mUVs[ChannelIndex(channel)]) : nullptr;
}

void OzmLayer::SetUVs(OzmLayerElementUV* element, EType channel)
{
    if (!IsChannel(channel)) return;
    Store(mUVs[ChannelIndex(channel)], element);
    // The diffuse UV element is also held in the eUV slot, which gives it two holds from this
    // layer. Null clears both slots.
    if (channel == OzmLayerElement::eTextureDiffuse) Store(mKinds[OzmLayerElement::eUV], element);
}

OzmLayerElementTexture* OzmLayer::GetTextures(EType channel) const
{
    return IsChannel(channel) ? dynamic_cast<OzmLayerElementTexture*>(mTextures[ChannelIndex(channel)]) : nullptr;
}

void OzmLayer::SetTextures(EType channel, OzmLayerElementTexture* element)
{
    if (!IsChannel(channel)) return;
    if (element)
    {
        element->IncrementUseCount();
        // The channel decides the data type. An element has just one, so placing it in a second
        // channel leaves it with that channel's type.
        element->SetDataType(OzmLayerElement::sTextureDataTypes(ChannelIndex(channel)));
    }
    Store(mTextures[ChannelIndex(channel)], element);
}

int OzmLayer::GetUVSetCount() const
{
    int count = 0;
    for (int i = 0; i < kChannels; ++i)
        if (mUVs[i]) ++count;
    return count;
}

OzmArray<OzmLayerElement::EType> OzmLayer::GetUVSetChannels() const
{
    OzmArray<EType> channels;
    // Channels come in ascending order: UVs in channels 0 and 2 give the first texture type and
    // that type plus 2. Item k here belongs to item k of GetUVSets as long as the filled slots
    // hold UV elements.
    for (int i = 0; i < kChannels; ++i)
        if (mUVs[i]) channels.Add(EType(OzmLayerElement::sTypeTextureStartIndex + i));
    return channels;
}

OzmArray<OzmLayerElementUV*> OzmLayer::GetUVSets() const
{
    OzmArray<OzmLayerElementUV*> sets;
    for (int i = 0; i < kChannels; ++i)
        if (auto* uv = dynamic_cast<OzmLayerElementUV*>(mUVs[i])) sets.Add(uv);
    return sets;
}

OzmLayerElement* OzmLayer::GetLayerElementOfType(EType type, bool isUV) const
{
    if (IsKind(type)) return mKinds[type];
    // The isUV flag matters only for channels; a kind such as eUV ignores it.
    if (IsChannel(type)) return isUV ? mUVs[ChannelIndex(type)] : mTextures[ChannelIndex(type)];
    return nullptr;
}

// The new element replaces what the slot held, so a second call for the same type releases the
// first element. User data is the exception.
OzmLayerElement* OzmLayer::CreateLayerElementOfType(EType type, bool isUV)
{
    OzmLayerContainer* owner = mOwner;
    OzmLayerElement* element = nullptr;
    switch (type)
    {
    case OzmLayerElement::eNormal:
        element = OzmLayerElementNormal::Create(owner, "");
        break;
    case OzmLayerElement::eBiNormal:
        element = OzmLayerElementBinormal::Create(owner, "");
        break;
    case OzmLayerElement::eTangent:
        element = OzmLayerElementTangent::Create(owner, "");
        break;
    case OzmLayerElement::eMaterial:
        element = OzmLayerElementMaterial::Create(owner, "");
        break;
    case OzmLayerElement::ePolygonGroup:
        element = OzmLayerElementPolygonGroup::Create(owner, "");
        break;
    case OzmLayerElement::eUV:
    {
        OzmLayerElementUV* uv = OzmLayerElementUV::Create(owner, "");
        SetUVs(uv, OzmLayerElement::eTextureDiffuse);
        // Returns early because SetUVs has already filled both the diffuse channel and the eUV
        // slot.
        return uv;
    }
    case OzmLayerElement::eVertexColor:
        element = OzmLayerElementVertexColor::Create(owner, "");
        break;
    case OzmLayerElement::eSmoothing:
        element = OzmLayerElementSmoothing::Create(owner, "");
        break;
    // One class serves both creases; the final Store, indexed by type, keeps them apart.
    case OzmLayerElement::eVertexCrease:
    case OzmLayerElement::eEdgeCrease:
        element = OzmLayerElementCrease::Create(owner, "");
        break;
    case OzmLayerElement::eHole:
        element = OzmLayerElementHole::Create(owner, "");
        break;
    case OzmLayerElement::eUserData:
        // Nothing is created for user data; the caller gets the element already held, or null.
        return mKinds[OzmLayerElement::eUserData];
    case OzmLayerElement::eVisibility:
        element = OzmLayerElementVisibility::Create(owner, "");
        break;
    default:
        if (!IsChannel(type)) return nullptr;
        if (isUV)
        {
            OzmLayerElementUV* uv = OzmLayerElementUV::Create(owner, "");
            SetUVs(uv, type);
            return uv;
        }
        element = OzmLayerElementTexture::Create(owner, "");
        // Uses Store and not SetTextures, so neither the use count nor the data type is touched.
        Store(mTextures[ChannelIndex(type)], element);
        return element;
    }
    Store(mKinds[type], element);
    return element;
}

void OzmLayer::SetLayerElementOfType(OzmLayerElement* element, EType type, bool isUV)
{
    if (IsKind(type))
    {
        // A kind slot takes an element of any class. On a mismatch the typed getter returns null,
        // while GetLayerElementOfType still returns the element.
        Store(mKinds[type], element);
        return;
    }
    if (!IsChannel(type)) return;
    // The typed channel getters would not see an element of another class.
    if (isUV)
    {
        if (!element || dynamic_cast<OzmLayerElementUV*>(element)) Store(mUVs[ChannelIndex(type)], element);
    }
    else if (!element || dynamic_cast<OzmLayerElementTexture*>(element))
    {
        Store(mTextures[ChannelIndex(type)], element);
    }
}

unsigned int OzmLayer::MemorySize() const
{
    unsigned int size = unsigned(sizeof(OzmLayer));
    // Sizes are added per slot, not per element, so a UV element held in both eUV and a channel
    // counts twice.
    for (int kind = 1; kind < kKinds; ++kind)
        if (mKinds[kind]) size += mKinds[kind]->MemorySize();
    for (int i = 0; i < kChannels; ++i)
    {
        if (mTextures[i]) size += mTextures[i]->MemorySize();
        if (mUVs[i]) size += mUVs[i]->MemorySize();
    }
    return size;
}

void OzmLayer::CopyFrom(const OzmLayer& other)
{
    // Without this test a layer copied onto itself would empty its slots before reading them.
    if (&other == this) return;
    // Every distinct element held here goes: destroyed when no slot outside
    // this layer holds it, else merely let go.
    for (;;)
    {
        // The search starts afresh each round, because handling one element can empty several
        // slots. The loop ends when no slot is filled.
        OzmLayerElement* element = nullptr;
        for (int kind = 1; kind < kKinds && !element; ++kind) element = mKinds[kind];
        for (int i = 0; i < kChannels && !element; ++i) element = mUVs[i] ? mUVs[i] : mTextures[i];
        if (!element) break;
        // Counts this layer's own holds on the element. For one in eUV and channel 0 this is 2: a
        // holder count of 3 means that something else holds it too, while 2 means that it can be
        // destroyed.
        int here = 0;
        for (OzmLayerElement* slot : mKinds) here += slot == element;
        for (int i = 0; i < kChannels; ++i) here += (mUVs[i] == element) + (mTextures[i] == element);
        // Elements shared with the other layer also take this path, so they survive to be copied
        // below.
        if (element->GetHolderCount() > here)
        {
            // Letting go of it may free it (the binding's hold); not
            // touched afterwards.
            for (OzmLayerElement*& slot : mKinds)
                if (slot == element) Store(slot, nullptr);
            for (int i = 0; i < kChannels; ++i)
            {
                if (mUVs[i] == element) Store(mUVs[i], nullptr);
                if (mTextures[i] == element) Store(mTextures[i], nullptr);
            }
            continue;
        }
        element->Clear();
        // Read before Destroy, after which the element may no longer exist.
        if (element->GetUseCount() <= 1)
        {
            // Freeing it empties its slots.
            element->Destroy();
            continue;
        }
        element->Destroy();
        // With a higher use count the element outlives Destroy, so its slots must be emptied by
        // hand or the search would find it again for ever. The holds go last, one per former slot,
        // since dropping them may free it.
        ForgetElement(element);
        for (int i = 0; i < here; ++i) element->RemoveHolder(this);
    }

    for (int kind = 1; kind < kKinds; ++kind)
    {
        // The eUV slot is skipped and pointed at channel 0 at the end; copying it here would make
        // a separate element where one is meant to be shared.
        if (kind == OzmLayerElement::eUV || !other.mKinds[kind]) continue;
        // All slots are empty by now, so those empty in the other layer stay empty. Copies are
        // made per slot: an element that the other layer holds in two channels becomes two
        // elements here.
        Store(mKinds[kind], CopyElement(other.mKinds[kind], mOwner));
    }
    for (int i = 0; i < kChannels; ++i)
    {
        if (other.mTextures[i]) Store(mTextures[i], CopyElement(other.mTextures[i], mOwner));
        if (other.mUVs[i]) Store(mUVs[i], CopyElement(other.mUVs[i], mOwner));
    }
    Store(mKinds[OzmLayerElement::eUV], mUVs[0]);
}

bool ClearLayerElementOfType(OzmLayer* layer, OzmLayerElement::EType type)
{
    if (!layer) return false;
    // With isUV false a channel type reaches its texture element, never its UV element; UVs are
    // reached through eUV.
    OzmLayerElement* element = layer->GetLayerElementOfType(type, false);
    if (!element) return false;
    // The typed elements' Clear empties both arrays; here the index array
    // stays unless the mode is eIndexToDirect.
    const bool keepIndex = element->GetReferenceMode() != OzmLayerElement::eIndexToDirect;
    // A class mismatch and missing arrays both give false, so the chain below moves on to the next
    // item type until one has been cleared.
    auto clear = [&](auto* typed) {
        if (!typed || !typed->HasArrays()) return false;
        typed->GetDirectArray().Clear();
        if (!keepIndex) typed->GetIndexArray().Clear();
        return true;
    };
    if (clear(dynamic_cast<OzmLayerElementTemplate<OzmVector4>*>(element))) return true;
    if (clear(dynamic_cast<OzmLayerElementTemplate<OzmVector2>*>(element))) return true;
    if (clear(dynamic_cast<OzmLayerElementTemplate<OzmColor>*>(element))) return true;
    if (clear(dynamic_cast<OzmLayerElementTemplate<OzmSurfaceMaterial*>*>(element))) return true;
    if (clear(dynamic_cast<OzmLayerElementTemplate<OzmTexture*>*>(element))) return true;
    if (clear(dynamic_cast<OzmLayerElementTemplate<int>*>(element))) return true;
    if (clear(dynamic_cast<OzmLayerElementTemplate<double>*>(element))) return true;
    if (clear(dynamic_cast<OzmLayerElementTemplate<bool>*>(element))) return true;
    // The result is not needed: true means that an element was found, even if it had no arrays to
    // clear.
    clear(dynamic_cast<OzmLayerElementTemplate<void*>*>(element));
    return true;
}
