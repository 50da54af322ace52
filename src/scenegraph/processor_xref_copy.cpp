/*
 * Copies the files that the URL properties of visited objects name into an output folder and makes
 * the properties name the copies. StartRun makes the folder; VisitObject hands each property that
 * AcceptsProperty admits to CopyUrlProperty, which takes the URLs one by one, resolves each, asks
 * NeedsCopy, writes through CopyInto and joins the new names with '|'. A failed copy becomes a
 * message and the run goes on. On request the old values are kept in mTracked for later queries.
 * The user library class differs in what its AcceptsProperty admits.
 */
#include "scenegraph/processor_xref_copy.h"

#include <cstdint>

#include "base/file_utils.h"
#include "base/hook_new.h"
#include "base/message.h"
#include "base/path_utils.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "objects/xref_manager.h"
#include "platform/confined_folder.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "scenegraph/library.h"
#include "scenegraph/property_define.h"

OzmClassId OzmProcessorXRefCopy::ClassId;
OzmClassId OzmProcessorXRefCopyUserLibrary::ClassId;

namespace {
// A relative URL that stays below its base keeps its folders; one that
// climbs out of it, and an absolute one, is copied under its file name.
OzmString CopyName(const OzmString& url)
{
    if (!OzmPathUtils::IsRelative(url.Buffer())) return OzmPathUtils::GetFileName(url.Buffer(), true);
    const char* text = url.Buffer();
    for (const char* part = text; *part;)
    {
        const char* end = part;
        while (*end && *end != '/' && *end != '\\') ++end;
        // A ".." part anywhere, not just in front, drops the folders: "../maps/wood.png" and
        // "a/../wood.png" both give "wood.png", while "textures/wood.png" is returned whole. A
        // folder named "..a" is no such part.
        if (end - part == 2 && part[0] == '.' && part[1] == '.') return OzmPathUtils::GetFileName(text, true);
        part = *end ? end + 1 : end;
    }
    return url;
}

bool ReadString(const OzmProperty& property, OzmString& value)
{
    return property.Get(&value, eOzmString);
}

bool GetBool(const OzmPropertyBool1& property)
{
    return property.Get();
}

// url resolves beside document alone, with no search folders.
bool ResolvesInDocument(const char* url, const OzmDocument* document)
{
    OzmXRefManager bare;
    OzmString resolved;
    return bare.ResolveUrl(url, document, resolved);
}

bool InSystemLibrary(const OzmObject& object)
{
    const OzmLibrary* library = OzmLibrary::Cast(object.GetDocument());
    return library && library->IsSystemLibrary();
}
}  // namespace

// ---- OzmProcessorXRefCopy -------------------------------------------------------

OzmProcessorXRefCopy* OzmProcessorXRefCopy::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmProcessorXRefCopy*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmProcessorXRefCopy* OzmProcessorXRefCopy::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmProcessorXRefCopy*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmProcessorXRefCopy::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmProcessorXRefCopy(manager, name), source);
}

OzmProcessorXRefCopy::~OzmProcessorXRefCopy()
{
    // The map holds plain pointers to sets this object owns, so they are deleted before the map is
    // cleared.
    for (auto* record = mTracked.Minimum(); record; record = record->Successor()) OzmHookDelete(record->GetValue());
    mTracked.Clear();
}

void OzmProcessorXRefCopy::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // A copied processor starts without a handler instead of sharing the source's pointer.
    mMissingUrlHandler = nullptr;
}

void OzmProcessorXRefCopy::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    const OzmString empty;
    const bool yes = true;
    const bool no = false;
    OzmDefineProperty(OutputDirectory, RootProperty, OzmStringDT, "OutputDirectory", empty, eOzmString, force);
    OzmDefineProperty(UpdateProperties, RootProperty, OzmBoolDT, "UpdateProperties", yes, eOzmBool, force);
    OzmDefineProperty(TrackUpdatedProperties, RootProperty, OzmBoolDT, "TrackUpdatedProperties", no, eOzmBool, force);
    OzmDefineProperty(ForceCopy, RootProperty, OzmBoolDT, "ForceCopy", yes, eOzmBool, force);
    OzmDefineProperty(CopyFileTimes, RootProperty, OzmBoolDT, "CopyFileTimes", yes, eOzmBool, force);
}

bool OzmProcessorXRefCopy::StartRun()
{
    return OzmPathUtils::Create(OutputDirectory.Get().Buffer());
}

bool OzmProcessorXRefCopy::VisitObject(OzmObject* object)
{
    if (!object) return true;
    for (OzmProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property))
        if (AcceptsProperty(*object, property)) CopyUrlProperty(property);
    return true;
}

bool OzmProcessorXRefCopy::AcceptsProperty(const OzmObject&, const OzmProperty& property) const
{
    if (property.GetPropertyDataType() != OzmXRefUrlDT) return false;
    OzmString value;
    return ReadString(property, value) && !value.IsEmpty();
}

bool OzmProcessorXRefCopy::CopyUrlProperty(OzmProperty& property)
{
    if (!property.IsValid()) return true;
    OzmString previous;
    ReadString(property, previous);
    const OzmManager* manager = GetManager();
    // Without a manager nothing resolves, and each URL takes the missing branch below.
    const OzmXRefManager* references = manager ? manager->GetXRefManager() : nullptr;
    const OzmString folder = OutputDirectory.Get();
    OzmString rewritten;
    for (int i = 0, count = OzmXRefManager::CountUrls(property); i < count; ++i)
    {
        const OzmString url = OzmXRefManager::UrlAt(property, i);
        OzmString name = CopyName(url);
        OzmString src;
        if (references && references->ResolveUrlAt(property, i, src))
        {
            // With output folder "/out", "../maps/wood.png" has the name "wood.png" and goes to
            // "/out/wood.png". When that is where the URL already resolves, the copy is skipped,
            // as source and target are one file; the name is rewritten all the same.
            const OzmString dest = OzmPathUtils::Bind(folder.Buffer(), name.Buffer(), true);
            if (dest != src && NeedsCopy(dest.Buffer(), src.Buffer()) && !CopyInto(name, src))
                ReportFailure(property, src, dest);
        }
        else
        {
            // A URL that does not resolve keeps its text and its place in the list:
            // "../maps/a.png|gone.png" becomes "a.png|gone.png" when only the second is missing.
            name = url;
            if (mMissingUrlHandler) mMissingUrlHandler->OnMissingUrl(url, property);
        }
        if (i > 0) rewritten += "|";
        rewritten += name;
    }
    if (GetBool(UpdateProperties))
    {
        if (GetBool(TrackUpdatedProperties)) Track(property, previous);
        OzmSetIfChanged(property, rewritten, eOzmString);
    }
    return true;
}

bool OzmProcessorXRefCopy::NeedsCopy(const char* dest, const char* src) const
{
    if (GetBool(ForceCopy)) return true;
    OzmPlatformFileInfo to, from;
    // When either file cannot be examined a copy is tried, so a source that has vanished ends in
    // CopyInto's failure and its message.
    if (!OzmFileStat(to, dest) || !OzmFileStat(from, src)) return true;
    // Only the low 32 bits of the times count. The test relies on CopyFileTimes having given the
    // copy its source's time; without that the copy carries the time it was written, and normally
    // is made again.
    if (uint32_t(to.modificationTime) != uint32_t(from.modificationTime)) return true;
    return to.size != from.size;
}

bool OzmProcessorXRefCopy::CopyInto(const OzmString& name, const OzmString& src) const
{
    const OzmString folder = OutputDirectory.Get();
    OzmString native;
    // The folder is made here as well, so a copy does not depend on StartRun having come first.
    if (!OzmPathUtils::Create(folder.Buffer()) || !OzmToNativePath(folder.Buffer(), native)) return false;
    // Down the folders of name, each opened without following a link.
    OzmPlatformConfinedFolder levels[2];
    // Two slots are enough for any depth, as each step opens the child into the slot its parent
    // does not use. For "a/b/c.png", slot 0 holds the output folder, slot 1 then a, slot 0 then b,
    // and c.png is written through slot 0.
    int current = 0;
    if (!levels[current].Open(native.Buffer())) return false;
    const int parts = name.GetTokenCount("/");
    // An absolute name is refused, since the walk below goes down from the output folder.
    if (parts < 1 || name.Buffer()[0] == '/') return false;
    for (int i = 0; i + 1 < parts; ++i)
    {
        const OzmString part = name.GetToken(i, "/");
        if (!levels[1 - current].OpenChild(levels[current], part.Buffer())) return false;
        current = 1 - current;
    }
    const OzmString file = name.GetToken(parts - 1, "/");
    const OzmPlatformConfinedFolder& holder = levels[current];
    // The last part does not go through OpenChild, so it is checked here.
    if (!OzmPlatformIsPlainName(file.Buffer())) return false;

    OzmPlatformFileInfo from;
    FILE* in = OzmFileOpenRegular(src.Buffer(), from);
    if (!in) return false;
    // Written aside and renamed into place: an existing copy is replaced
    // whole, never written through.
    char aside[64];
    FILE* out = holder.CreateUniqueFile(".ozm-copy-", aside, sizeof(aside));
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    bool copied = OzmPlatformCopyFileData(in, out);
    std::fclose(in);
    // Sets the time while the file is still open under its temporary name, so the finished copy
    // appears with the time NeedsCopy compares.
    if (copied && GetBool(CopyFileTimes))
        copied = OzmPlatformSetOpenFileTimes(out, from.modificationTime, from.modificationTime);
    // Closed before the rename: an error in writing the buffered rest must keep the old copy in
    // place.
    if (std::fclose(out) != 0) copied = false;
    if (copied) copied = holder.ReplaceFile(aside, file.Buffer());
    if (!copied) holder.DeleteFile(aside);
    return copied;
}

void OzmProcessorXRefCopy::ReportFailure(const OzmProperty& property, const OzmString& src, const OzmString& dest) const
{
    // The names in braces are those given to SetValue below; the two must change together.
    OzmLogMsg* message =
        OzmLogMsg::CreateError("{object}.{property}: Unable to copy copy \"{source}\" to \"{dest}\".", nullptr);
    const OzmObject* owner = property.GetOzmObject();
    message->SetValue("object", owner ? owner->GetName() : "");
    message->SetValue("property", property.GetHierarchicalName().Buffer());
    message->SetValue("source", src.Buffer());
    message->SetValue("dest", dest.Buffer());
    EmitMessage(message);
}

// mTracked holds, for each owning object, a set keyed by the property's hierarchical name, made
// when its first property is tracked. Records gather over runs until the processor is destroyed.
void OzmProcessorXRefCopy::Track(const OzmProperty& property, const OzmString& previous)
{
    const OzmObject* owner = property.GetOzmObject();
    auto* record = mTracked.Find(owner);
    TrackedSet* set = record ? record->GetValue() : nullptr;
    if (!set)
    {
        set = OzmHookNew<TrackedSet>();
        mTracked.Insert(owner, set);
    }
    const OzmString key = property.GetHierarchicalName();
    // The first value stays: after "../a.png" has become "a.png", a second run passes "a.png" as
    // the previous value, and the original must not be lost to it.
    if (!set->Find(key)) set->Insert(key, Tracked{property, previous});
}

// property serves only through its hierarchical name. When nothing was tracked, previous is left
// as it was.
bool OzmProcessorXRefCopy::GetTrackedValue(const OzmObject* object, const OzmProperty& property,
                                           OzmString& previous) const
{
    const auto* record = mTracked.Find(object);
    const auto* tracked = record ? record->GetValue()->Find(property.GetHierarchicalName()) : nullptr;
    if (!tracked) return false;
    previous = tracked->GetValue().mPrevious;
    return true;
}

int OzmProcessorXRefCopy::GetTrackedCount(const OzmObject* object) const
{
    const auto* record = mTracked.Find(object);
    return record ? record->GetValue()->GetCount() : 0;
}

// ---- OzmProcessorXRefCopyUserLibrary --------------------------------------------

OzmProcessorXRefCopyUserLibrary* OzmProcessorXRefCopyUserLibrary::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmProcessorXRefCopyUserLibrary*>(
        OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmProcessorXRefCopyUserLibrary* OzmProcessorXRefCopyUserLibrary::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmProcessorXRefCopyUserLibrary*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmProcessorXRefCopyUserLibrary::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmProcessorXRefCopyUserLibrary(manager, name), source);
}

void OzmProcessorXRefCopyUserLibrary::DefineProperties(bool force)
{
    OzmProcessorXRefCopy::DefineProperties(force);
    const bool yes = true;
    const bool no = false;
    // With the defaults absolute URLs stay uncopied, and relative ones are decided by the
    // reference walk in AcceptsProperty.
    OzmDefineProperty(CopyAllAssets, RootProperty, OzmBoolDT, "CopyAllAssets", no, eOzmBool, force);
    OzmDefineProperty(CopyExternalAssets, RootProperty, OzmBoolDT, "CopyExternalAssets", yes, eOzmBool, force);
    OzmDefineProperty(CopyAbsoluteUrlAssets, RootProperty, OzmBoolDT, "CopyAbsoluteUrlAssets", no, eOzmBool, force);
}

bool OzmProcessorXRefCopyUserLibrary::AcceptsProperty(const OzmObject& object, const OzmProperty& property) const
{
    if (!OzmProcessorXRefCopy::AcceptsProperty(object, property)) return false;
    if (GetBool(CopyAllAssets)) return true;
    OzmString value;
    if (!ReadString(property, value) || value.IsEmpty()) return false;
    // An absolute URL depends on its own switch alone; CopyExternalAssets is not consulted.
    if (!OzmPathUtils::IsRelative(value.Buffer())) return GetBool(CopyAbsoluteUrlAssets);
    // With external assets off, only a URL found beside the object's own document is accepted.
    if (!GetBool(CopyExternalAssets)) return ResolvesInDocument(value.Buffer(), object.GetDocument());
    // From here on external assets are wanted, except those of objects that live in a system
    // library themselves.
    if (InSystemLibrary(object)) return false;
    const OzmString name = property.GetHierarchicalName();
    const OzmDataType type = property.GetPropertyDataType();
    // The chain of referenced objects; a cycle ends the walk.
    OzmArray<const OzmObject*> walked;
    for (const OzmObject* referenced = object.GetReferenceTo(); referenced && walked.Find(referenced) < 0;
         referenced = referenced->GetReferenceTo())
    {
        walked.Add(referenced);
        const OzmProperty same = referenced->FindPropertyHierarchical(name.Buffer(), true);
        // The chain no longer carries this property with the same type, so objects further up are
        // not asked and the file is copied.
        if (!same.IsValid() || same.GetPropertyDataType() != type) return true;
        // The URL also resolves beside a referenced system library's document, so the file is
        // taken to be that library's own and is not copied.
        if (InSystemLibrary(*referenced) && ResolvesInDocument(value.Buffer(), referenced->GetDocument())) return false;
    }
    return true;
}
