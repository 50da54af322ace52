/*
 * Creates audio clips and audio layers and gives their properties their defaults. Creation goes
 * through the object manager, taken from the caller or from the container; Allocate makes the bare
 * object and hands it to FinishAllocate. Definition creates or finds each property under the root,
 * keeps the handle in a member, and writes a default only when the property is new or the caller
 * forces it. The clip's "AnimFX" compound is the exception: it is built anew on definition and on
 * reset alike.
 */
#include "animation/audio.h"

#include "objects/object_manager_link.h"

OzmClassId OzmAudio::ClassId;
OzmClassId OzmAudioLayer::ClassId;

namespace {
// Set takes an address and a type tag, so T must be the type the tag names. That is why callers
// cast: a plain 0 with eOzmUChar would hand Set the address of an int.
template <class T>
void Put(OzmProperty& property, T value, EOzmType type)
{
    property.Set(&value, type);
}
}  // namespace

// ---- Audio clip ------------------------------------------------------------------------------

OzmAudio* OzmAudio::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAudio*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAudio* OzmAudio::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmAudio*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmAudio::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAudio(manager, name), source);
}

void OzmAudio::DefineProperties(bool force)
{
    OzmMediaClip::DefineProperties(force);
    // Create reports here whether the property already existed. The lambda turns that into "write
    // the default?": a second, unforced definition refreshes the handle and the static flag but
    // keeps the stored value.
    bool found = false;
    auto define = [&](OzmProperty& handle, const OzmDataType& type, const char* name) {
        handle = OzmProperty::Create(RootProperty, type, name, "", true, &found);
        handle.ModifyFlag(OzmPropertyFlags::eStatic, true);
        return force || !found;
    };
    if (define(BitRate, OzmIntDT, "BitRate")) Put(BitRate, OzmInt(0), eOzmInt);
    if (define(SampleRate, OzmIntDT, "SampleRate")) Put(SampleRate, OzmInt(0), eOzmInt);
    if (define(Channels, OzmUCharDT, "Channels")) Put(Channels, OzmUChar(0), eOzmUChar);
    if (define(Duration, OzmTimeDT, "Duration")) Put(Duration, OzmTime(0), eOzmTime);
    // Not tied to force: defining the clip again also takes the volume back to 0 and drops its
    // connections.
    DefineAnimFX();
}

void OzmAudio::DefineAnimFX()
{
    OzmProperty old = RootProperty.Find("AnimFX");
    if (old.IsValid() && !old.DestroyRecursively())
    {
        // Declared by the class, so it cannot go: its volume is cut from
        // whatever drove it instead, so nothing carries over.
        OzmProperty volume = old.Find("Volume", true);
        if (volume.IsValid())
        {
            volume.DisconnectAllSrcObject();
            volume.DisconnectAllDstObject();
        }
    }
    AnimFX = OzmProperty::Create(RootProperty, OzmCompoundDT, "AnimFX", "");
    AnimFX.ModifyFlag(OzmPropertyFlags::eStatic, true);
    OzmProperty volume = OzmProperty::Create(AnimFX, OzmDoubleDT, "Volume", "");
    volume.ModifyFlag(OzmPropertyFlags::eStatic, true);
    volume.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    Put(volume, 0.0, eOzmDouble);
}

void OzmAudio::Reset()
{
    OzmMediaClip::Reset();
    if (!BitRate.IsValid()) return;  // during construction, before the properties
    Put(BitRate, OzmInt(0), eOzmInt);
    Put(SampleRate, OzmInt(0), eOzmInt);
    Put(Channels, OzmUChar(0), eOzmUChar);
    Put(Duration, OzmTime(0), eOzmTime);
    DefineAnimFX();
}

OzmProperty OzmAudio::Volume() const
{
    if (!AnimFX.IsValid()) return OzmProperty();
    return AnimFX.Find("Volume", true);
}

// ---- Audio layer -----------------------------------------------------------------------------

OzmAudioLayer* OzmAudioLayer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAudioLayer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAudioLayer* OzmAudioLayer::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmAudioLayer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmAudioLayer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAudioLayer(manager, name), source);
}

void OzmAudioLayer::DefineProperties(bool force)
{
    OzmCollection::DefineProperties(force);
    DefineAll(force);
}

// Shared by DefineProperties, which passes on its caller's force, and Reset, which forces every
// default. It is kept apart from the collection's own definitions so that Reset does not run
// those.
void OzmAudioLayer::DefineAll(bool force)
{
    bool found = false;
    auto define = [&](OzmProperty& handle, const OzmDataType& type, const char* name) {
        handle = OzmProperty::Create(RootProperty, type, name, "", true, &found);
        handle.ModifyFlag(OzmPropertyFlags::eStatic, true);
        return force || !found;
    };
    if (define(Mute, OzmBoolDT, "Mute")) Put(Mute, false, eOzmBool);
    if (define(Solo, OzmBoolDT, "Solo")) Put(Solo, false, eOzmBool);
    if (define(Lock, OzmBoolDT, "Lock")) Put(Lock, false, eOzmBool);
    if (define(Volume, OzmDoubleDT, "Volume")) Put(Volume, 0.0, eOzmDouble);
    // Outside the condition, so a Volume that already existed becomes animatable too, without
    // losing its value.
    Volume.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    if (define(Color, OzmColor3DT, "Color")) Put(Color, OzmDouble3(0.8, 0.8, 0.8), eOzmDouble3);
}

void OzmAudioLayer::Reset()
{
    // Only the layer's own five properties return to their defaults; nothing of the collection is
    // reset here.
    DefineAll(true);
}
