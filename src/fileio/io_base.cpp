/*
 * Manages the settings, file name and status that imports and exports share, and creates the bare
 * object through the manager. Settings are either the caller's or this object's own, which
 * mIOSettingsExternal tells apart; SetIOSettings moves between these states and TearDown goes
 * through it to let go of either kind.
 */
#include "fileio/io_base.h"

#include "fileio/io_settings.h"
#include "objects/object_manager_link.h"

OzmClassId OzmIOBase::ClassId;

OzmIOBase* OzmIOBase::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmIOBase*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmIOBase* OzmIOBase::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmIOBase*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmIOBase::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmIOBase(manager, name), source);
}

void OzmIOBase::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // Cleared after the base has run, so that whatever it sets for this flag does not last.
    SetObjectFlags(eSavable, false);
}

void OzmIOBase::TearDown(bool recursive)
{
    // Owned settings are a source of this object; when the manager is torn
    // down it may have destroyed them first, which disconnects them.
    if (mIOSettings && !mIOSettingsExternal && !OwnsSettingsStill()) mIOSettings = nullptr;
    SetIOSettings(nullptr, true);
    OzmObject::TearDown(recursive);
}

bool OzmIOBase::OwnsSettingsStill() const
{
    for (int i = 0, count = GetSrcObjectCount(); i < count; ++i)
        if (GetSrcObject(i) == mIOSettings) return true;
    return false;
}

bool OzmIOBase::Initialize(const char* fileName, int /*fileFormat*/, OzmIOSettings* /*settings*/)
{
    mFileName = fileName ? fileName : "";
    mStatus.Clear();
    return true;
}

void OzmIOBase::SetIOSettings(OzmIOSettings* settings, bool destroyOwned)
{
    if (settings)
    {
        // Owned settings passed in again are kept, but count as the caller's from then on.
        if (mIOSettings && !mIOSettingsExternal && mIOSettings != settings) mIOSettings->Destroy();
        mIOSettings = settings;
        mIOSettingsExternal = true;
        return;
    }
    // Forgetting the caller's settings does not return: with destroyOwned false, the last step
    // still makes owned ones in their place.
    if (mIOSettings && mIOSettingsExternal)
    {
        mIOSettings = nullptr;
    }
    else if (mIOSettings && destroyOwned)
    {
        mIOSettings->Destroy();
        mIOSettings = nullptr;
        return;
    }
    // Owned settings still in use are kept.
    if (!destroyOwned && !mIOSettings && GetManager())
    {
        mIOSettings = OzmIOSettings::Create(this, "IOSRoot");
        mIOSettingsExternal = false;
    }
}
