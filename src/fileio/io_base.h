#pragma once
// OzmIOBase: what the importer and the exporter share: the file name, the
// status every failure of an import or export ends up in, and the IO
// settings (given by the caller, or made and owned when none are given).
// These objects are never saved into files.

#include "base/ozm_mutex.h"
#include "base/ozm_string.h"
#include "objects/object.h"
#include "objects/status.h"

class OzmIOSettings;

class OzmIOBase : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    // A bare IO base object of the manager; the container overload uses
    // the container's manager and answers null without one.
    static OzmIOBase* Create(OzmManager* manager, const char* name);
    static OzmIOBase* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;

    // Stores the file name and clears the status; true.
    virtual bool Initialize(const char* fileName, int fileFormat = -1, OzmIOSettings* settings = nullptr);
    virtual OzmString GetFileName() const { return mFileName; }
    OzmStatus& GetStatus() { return mStatus; }

    OzmIOSettings* GetIOSettings() const { return mIOSettings; }
    // Given settings stay the caller's. Null forgets given settings, or
    // destroys owned ones when destroyOwned; without destroyOwned, owned
    // "IOSRoot" settings are made when none are left.
    virtual void SetIOSettings(OzmIOSettings* settings, bool destroyOwned);
    void SetIOSettings(OzmIOSettings* settings) { SetIOSettings(settings, true); }

protected:
    OzmIOBase(OzmManager* manager, const char* name) : OzmObject(manager, name) { mStatus.SetGuard(&mStatusGuard); }
    bool OwnsSettingsStill() const;

    // The worker of a non-blocking import or export writes the status
    // while the caller may read it or be refused into it.
    OzmMutex mStatusGuard;
    OzmStatus mStatus;
    OzmString mFileName;
    OzmIOSettings* mIOSettings = nullptr;
    bool mIOSettingsExternal = true;
};
