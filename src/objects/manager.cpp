#include "objects/manager.h"

#include <new>

#include "base/alloc.h"
#include "base/symbol_pool.h"

namespace {
int sLiveManagers = 0;
// Written as major * 1000 + minor * 100 + revision.
constexpr int kNativeFileVersion = 7700;
}

OzmManager* OzmManager::Create()
{
    void* block = OzmMemAlloc(sizeof(OzmManager));
    try
    {
        return new (block) OzmManager();
    }
    catch (...)
    {
        OzmMemFree(block);
        throw;
    }
}

void OzmManager::Destroy()
{
    this->~OzmManager();
    OzmMemFree(this);
}

void OzmManager::GetFileFormatVersion(int& major, int& minor, int& revision)
{
    major = kNativeFileVersion / 1000;
    minor = kNativeFileVersion % 1000 / 100;
    revision = kNativeFileVersion % 100;
}

OzmManager::OzmManager()
{
    if (sLiveManagers == 0)
    {
        OzmSymbolPool::Create();
        OzmRegisterBuiltInClasses(&mFileClasses);
        OzmRegisterDataTypes();
    }
    ++sLiveManagers;
}

OzmManager::~OzmManager()
{
    if (sLiveManagers == 1)
    {
        OzmUnregisterDataTypes();
        OzmUnregisterClasses();
    }
    mFileClasses.Clear();
    if (sLiveManagers == 1) OzmSymbolPool::Destroy();
    --sLiveManagers;
}

OzmClassId OzmManager::RegisterClass(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                                     const char* fileTypeName, const char* fileSubTypeName)
{
    return OzmRegisterClass(name, parent, allocate, fileTypeName, fileSubTypeName, &mFileClasses);
}

OzmClassId OzmManager::SetClassAllocator(OzmClassId classId, OzmObjectAllocateFunc allocate)
{
    classId.SetAllocator(allocate);
    return classId;
}

OzmClassId OzmManager::FindClass(const char* name) const
{
    return OzmFindClass(name);
}

OzmClassId OzmManager::FindOzmFileClass(const char* fileTypeName, const char* fileSubTypeName) const
{
    return OzmFindFileClass(mFileClasses, fileTypeName, fileSubTypeName);
}

OzmClassId OzmManager::GetNextClass(const OzmClassId& classId) const
{
    return OzmGetNextClass(classId);
}

OzmDataType OzmManager::CreateDataType(const char* name, EOzmType type)
{
    return OzmCreateDataType(name, type);
}

OzmDataType OzmManager::GetDataTypeFromName(const char* name) const
{
    return OzmGetDataTypeFromName(name);
}

int OzmManager::GetDataTypeCount() const
{
    return OzmGetDataTypeCount();
}

OzmDataType OzmManager::GetDataType(int index) const
{
    return OzmGetDataType(index);
}
