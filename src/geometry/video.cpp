/*
 * Passes a clip's file names on to the objects that use it, at two moments. When the video is
 * connected as a source, OnConnectionEvent fills in the file texture, light or binding table at
 * the other end. When a name is set later, the setters store it in the clip and then update the
 * first file texture among the destinations. The mip-map flag is a plain member beside the
 * properties, so initializing, resetting and copying each handle it explicitly.
 */
#include "geometry/video.h"

#include <cstring>

#include "geometry/file_texture.h"
#include "geometry/shading/binding_table.h"
#include "objects/connection_point.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"
#include "scenegraph/light.h"
#include "scenegraph/property_define.h"

OzmClassId OzmVideo::ClassId;

namespace {
// Searches the destinations, since a texture using the video has it as a source. Null when the
// texture class id is not valid or no texture is connected; both name setters rely on that to skip
// the update.
OzmFileTexture* FirstFileTexture(const OzmObject& video)
{
    if (!OzmFileTexture::ClassId.IsValid()) return nullptr;
    return static_cast<OzmFileTexture*>(video.GetDstObject(OzmCriteria::ObjectType(OzmFileTexture::ClassId), 0));
}

void SetText(OzmProperty& property, const OzmString& text)
{
    OzmSetIfChanged(property, text, eOzmString);
}
}  // namespace

OzmVideo* OzmVideo::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmVideo*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmVideo* OzmVideo::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmVideo*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmVideo::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmVideo(manager, name), source);
}

void OzmVideo::InitializeFrom(const OzmObject* source)
{
    // The base part comes first because Reset below also resets the clip's state.
    OzmMediaClip::InitializeFrom(source);
    mMipMap = false;
    Reset();
}

OzmObject& OzmVideo::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmMediaClip::CopyFrom(source);
    // The flag is not a property, so it has to be copied by hand after the clip's part.
    mMipMap = static_cast<const OzmVideo&>(source).mMipMap;
    return *this;
}

void OzmVideo::DefineProperties(bool force)
{
    OzmMediaClip::DefineProperties(force);
    const int zero = 0;
    OzmDefineProperty(ImageSequence, RootProperty, OzmBoolDT, "ImageSequence", false, eOzmBool, force);
    OzmDefineProperty(ImageSequenceOffset, RootProperty, OzmIntDT, "ImageSequenceOffset", zero, eOzmInt, force);
    OzmDefineProperty(FrameRate, RootProperty, OzmDoubleDT, "FrameRate", 0.0, eOzmDouble, force);
    OzmDefineProperty(LastFrame, RootProperty, OzmIntDT, "LastFrame", zero, eOzmInt, force);
    OzmDefineProperty(Width, RootProperty, OzmIntDT, "Width", zero, eOzmInt, force);
    OzmDefineProperty(Height, RootProperty, OzmIntDT, "Height", zero, eOzmInt, force);
    OzmDefineProperty(StartFrame, RootProperty, OzmIntDT, "StartFrame", zero, eOzmInt, force);
    OzmDefineProperty(StopFrame, RootProperty, OzmIntDT, "StopFrame", zero, eOzmInt, force);
    OzmDefineProperty(InterlaceMode, RootProperty, OzmEnumDT, "InterlaceMode", OzmEnum(eNone), eOzmEnum, force);
    // Labels are added in the order of EInterlaceMode, so that eNone = 0 meets None and eFullEven
    // = 4 meets FullEven. Reordering either side would show the wrong text.
    for (const char* label : {"None", "Fields", "HalfEven", "HalfOdd", "FullEven", "FullOdd", "FullEvenOdd"})
        InterlaceMode.AddEnumValue(label);
}

void OzmVideo::Reset()
{
    OzmMediaClip::Reset();
    mMipMap = false;
}

bool OzmVideo::SetFileName(const char* name)
{
    // The clip decides first: a name it refuses returns here, and the texture keeps its old one.
    if (!OzmMediaClip::SetFileName(name)) return false;
    if (OzmFileTexture* texture = FirstFileTexture(*this)) texture->SetFileName(name);
    return true;
}

bool OzmVideo::SetRelativeFileName(const char* name)
{
    if (!OzmMediaClip::SetRelativeFileName(name)) return false;
    // The texture gets the relative name read back from the clip, not the argument, so it receives
    // what the clip actually holds.
    if (OzmFileTexture* texture = FirstFileTexture(*this)) texture->SetRelativeFileName(GetRelativeFileName().Buffer());
    return true;
}

void OzmVideo::SetStartFrame(int frame)
{
    OzmSetIfChanged(StartFrame, frame, eOzmInt);
}

void OzmVideo::SetStopFrame(int frame)
{
    OzmSetIfChanged(StopFrame, frame, eOzmInt);
}

void OzmVideo::SetInterlaceMode(EInterlaceMode mode)
{
    OzmSetIfChanged(InterlaceMode, OzmEnum(mode), eOzmEnum);
}

bool OzmVideo::OnConnectionEvent(const OzmConnectionEvent& event)
{
    const OzmProperty* source = event.GetSrc();
    const OzmProperty* destination = event.GetDst();
    // Acts only once the connection exists and only when its source end is this video's root
    // property. Events in which the video is the destination, or which start at one of its other
    // properties, go straight to the clip.
    if (event.GetType() == OzmConnectionEvent::eAfterConnect && source && destination && *source == RootProperty)
    {
        OzmObject* target = destination->GetOzmObject();
        const OzmString path = GetFileName();
        // A root destination means the link is to the object as a whole. Each class id is checked
        // for validity before Is is asked, and Is has to succeed before the cast.
        if (target && destination->IsRoot() && OzmFileTexture::ClassId.IsValid() && target->Is(OzmFileTexture::ClassId))
        {
            OzmFileTexture* texture = static_cast<OzmFileTexture*>(target);
            texture->SetFileName(path.Buffer());
            texture->SetRelativeFileName(GetRelativeFileName().Buffer());
            // The media string takes the name of the video object, not a file name.
            texture->SetMediaString(GetName());
        }
        // A light receives the file name alone; no relative name is passed to it.
        if (target && destination->IsRoot() && OzmLight::ClassId.IsValid() && target->Is(OzmLight::ClassId))
            SetText(static_cast<OzmLight*>(target)->FileName, path);
        // A binding table is linked through one of its properties instead of its root, so the
        // destination is recognized by its property name. strcmp is needed to compare the
        // characters and not the pointers. That single connection fills both the absolute and the
        // relative entry.
        if (target && destination->IsValid() && OzmBindingTable::ClassId.IsValid() &&
            target->Is(OzmBindingTable::ClassId) &&
            std::strcmp(destination->GetName().Buffer(), OzmBindingTable::sDescAbsoluteURL) == 0)
        {
            OzmBindingTable* table = static_cast<OzmBindingTable*>(target);
            SetText(table->DescAbsoluteURL, path);
            SetText(table->DescRelativeURL, GetRelativeFileName());
        }
    }
    // The clip sees every event, including those handled above, and its answer is the one
    // returned.
    return OzmMediaClip::OnConnectionEvent(event);
}
