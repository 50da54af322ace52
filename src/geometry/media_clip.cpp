/*
 * Holds the names and playback settings of a media clip, mostly as properties under the object's
 * root. DefineProperties creates those properties and must run before the accessors are used,
 * since they read and write through the same handles. Two facts about the original file are plain
 * members instead, and these are what Reset restores.
 */
#include "geometry/media_clip.h"

#include <cstring>

OzmClassId OzmMediaClip::ClassId;

namespace {
// Set receives only an address and a type tag, so T must be exactly the type that the tag names.
template <class T>
void Put(OzmProperty& property, T value, EOzmType type)
{
    property.Set(&value, type);
}

bool SetPathValue(OzmProperty& property, const char* name)
{
    if (!name || !*name) return false;
    OzmString current;
    property.Get(&current, eOzmString);
    // An unchanged name is not written again, but the call still returns true.
    if (std::strcmp(current.Buffer(), name) != 0) Put(property, OzmString(name), eOzmString);
    return true;
}
}  // namespace

OzmMediaClip* OzmMediaClip::Create(OzmManager*, const char*)
{
    return nullptr;
}

void OzmMediaClip::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mOriginalFormat = true;
    // The qualified call bypasses virtual dispatch, so an override of Reset in a derived class
    // does not run during this initialization.
    OzmMediaClip::Reset();
}

OzmObject& OzmMediaClip::CopyFrom(const OzmObject& source)
{
    if (source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    const auto& clip = static_cast<const OzmMediaClip&>(source);
    // These two are not properties, so they are assigned here by hand.
    mOriginalFormat = clip.mOriginalFormat;
    mOriginalFilename = clip.mOriginalFilename;
    return *this;
}

void OzmMediaClip::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    bool found = false;
    // Returns true when the default should be written: the property is new, or force is set.
    // Without this test, defining the properties again would put a PlaySpeed of 2.0 back to 0.0.
    auto define = [&](OzmProperty& handle, const OzmDataType& type, const char* name) {
        handle = OzmProperty::Create(RootProperty, type, name, "", true, &found);
        handle.ModifyFlag(OzmPropertyFlags::eStatic, true);
        return force || !found;
    };
    if (define(mPath, OzmXRefUrlDT, "Path")) Put(mPath, OzmString(), eOzmString);
    if (define(mRelPath, OzmXRefUrlDT, "RelPath")) Put(mRelPath, OzmString(), eOzmString);
    if (define(Color, OzmColor3DT, "Color")) Put(Color, OzmDouble3(0.8, 0.8, 0.8), eOzmDouble3);
    if (define(ClipIn, OzmTimeDT, "ClipIn")) Put(ClipIn, OzmTime(0), eOzmTime);
    if (define(ClipOut, OzmTimeDT, "ClipOut")) Put(ClipOut, OzmTime(0), eOzmTime);
    if (define(Offset, OzmTimeDT, "Offset")) Put(Offset, OzmTime(0), eOzmTime);
    if (define(PlaySpeed, OzmDoubleDT, "PlaySpeed")) Put(PlaySpeed, 0.0, eOzmDouble);
    if (define(FreeRunning, OzmBoolDT, "FreeRunning")) Put(FreeRunning, false, eOzmBool);
    if (define(Loop, OzmBoolDT, "Loop")) Put(Loop, false, eOzmBool);
    if (define(Mute, OzmBoolDT, "Mute")) Put(Mute, false, eOzmBool);
    if (define(AccessMode, OzmEnumDT, "AccessMode")) Put(AccessMode, OzmEnum(eDisk), eOzmEnum);
    // The labels are added once; a repeated definition would otherwise append them again. Their
    // order must follow EAccessMode, because the stored number selects the label: 1 is eMemory and
    // "Memory".
    if (AccessMode.GetEnumCount() == 0)
    {
        AccessMode.AddEnumValue("Disk");
        AccessMode.AddEnumValue("Memory");
        AccessMode.AddEnumValue("DiskAsync");
    }
}

OzmStringList OzmMediaClip::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Clip");
    return flags;
}

void OzmMediaClip::Reset()
{
    mOriginalFormat = true;
    mOriginalFilename.Clear();
}

bool OzmMediaClip::SetFileName(const char* name)
{
    return SetPathValue(mPath, name);
}

bool OzmMediaClip::SetRelativeFileName(const char* name)
{
    return SetPathValue(mRelPath, name);
}

OzmString OzmMediaClip::GetFileName() const
{
    return mPath.Get();
}

OzmString OzmMediaClip::GetRelativeFileName() const
{
    return mRelPath.Get();
}

OzmColor OzmMediaClip::GetColor() const
{
    return OzmColor(Color.Get(), 1.0);
}

void OzmMediaClip::SetColor(const OzmColor& color)
{
    // Only three channels are stored, so a color set with alpha 0.5 reads back with alpha 1.0.
    Put(Color, OzmDouble3(color[0], color[1], color[2]), eOzmDouble3);
}

void OzmMediaClip::SetPlaySpeed(double speed)
{
    Put(PlaySpeed, speed, eOzmDouble);
}

void OzmMediaClip::SetClipIn(OzmTime time)
{
    Put(ClipIn, time, eOzmTime);
}

void OzmMediaClip::SetClipOut(OzmTime time)
{
    Put(ClipOut, time, eOzmTime);
}

void OzmMediaClip::SetOffset(OzmTime time)
{
    Put(Offset, time, eOzmTime);
}

void OzmMediaClip::SetFreeRunning(bool state)
{
    Put(FreeRunning, state, eOzmBool);
}

void OzmMediaClip::SetLoop(bool state)
{
    Put(Loop, state, eOzmBool);
}

void OzmMediaClip::SetMute(bool state)
{
    Put(Mute, state, eOzmBool);
}

void OzmMediaClip::SetAccessMode(EAccessMode mode)
{
    // The conversion matters because Put deduces its type from the argument; a bare mode would
    // pass the address of an EAccessMode under the eOzmEnum tag.
    Put(AccessMode, OzmEnum(mode), eOzmEnum);
}

void OzmMediaClip::SetOriginalFilename(const char* name)
{
    mOriginalFilename = name ? name : "";
}
