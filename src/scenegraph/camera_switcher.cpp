/*
 * Keeps a switcher's camera index as a property and its camera names as a list of separately
 * allocated strings. The switcher owns those strings: AppendCameraName allocates them, and
 * ClearCameraNameList releases them for copying, teardown and destruction alike. Replace works on
 * a slot held by the caller and disposes of the switcher that was in it.
 */
#include "scenegraph/camera_switcher.h"

#include "base/hook_new.h"
#include "objects/object_manager_link.h"
#include "scenegraph/node.h"
#include "scenegraph/property_define.h"

OzmClassId OzmCameraSwitcher::ClassId;

OzmCameraSwitcher* OzmCameraSwitcher::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCameraSwitcher*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmCameraSwitcher* OzmCameraSwitcher::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCameraSwitcher*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCameraSwitcher::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCameraSwitcher(manager, name), source);
}

OzmCameraSwitcher::~OzmCameraSwitcher()
{
    // After TearDown the list is already empty and this does nothing.
    ClearCameraNameList();
}

void OzmCameraSwitcher::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    OzmDefineProperty(CameraIndex, RootProperty, OzmIntDT, "Camera Index", 1, eOzmInt, force,
                      OzmPropertyFlags::eAnimatable);
}

void OzmCameraSwitcher::TearDown(bool recursive)
{
    ClearCameraNameList();
    OzmNodeAttribute::TearDown(recursive);
}

OzmObject& OzmCameraSwitcher::CopyFrom(const OzmObject& source)
{
    // Copying from itself must stop here, since clearing the names would empty the source as well.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const OzmCameraSwitcher& other = static_cast<const OzmCameraSwitcher&>(source);
    ClearCameraNameList();
    OzmNodeAttribute::CopyFrom(source);
    for (int i = 0; i < other.GetCameraNameListCount(); ++i) AppendCameraName(other.GetCameraNameAt(i));
    return *this;
}

void OzmCameraSwitcher::SetDefaultCameraIndex(int index)
{
    CameraIndex.Set(&index, eOzmInt);
}

int OzmCameraSwitcher::AppendCameraName(const char* name)
{
    OzmString* copy = OzmHookNew<OzmString>(name ? name : "");
    try
    {
        return mNames.Add(copy);
    }
    catch (...)
    {
        // The list did not take the string, so it is released here before the exception goes on.
        OzmHookDelete(copy);
        throw;
    }
}

const char* OzmCameraSwitcher::GetCameraNameAt(int index) const
{
    if (index < 0 || index >= mNames.GetCount()) return nullptr;
    return mNames.GetAt(index)->Buffer();
}

void OzmCameraSwitcher::ClearCameraNameList()
{
    for (int i = 0; i < mNames.GetCount(); ++i) OzmHookDelete(mNames.GetAt(i));
    mNames.Clear();
}

void OzmCameraSwitcher::Replace(OzmCameraSwitcher*& slot, OzmCameraSwitcher* next)
{
    OzmCameraSwitcher* previous = slot;
    if (previous == next) return;
    // The slot moves on before anything is destroyed. A previous switcher without a node is merely
    // dropped from the slot, not destroyed.
    slot = next;
    if (!previous) return;
    OzmNode* node = previous->GetNode(0);
    if (!node) return;
    // Destroying a node that next also uses could take next with it.
    if (next && next->RootProperty.IsConnectedDstObject(node)) return;
    node->Destroy(false);
}
