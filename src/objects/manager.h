#pragma once
// OzmManager: the owner of every object a caller builds. This is the part
// that sets up the process-wide class and data-type registries: the first
// manager of the process creates the symbol pool, registers the built-in
// classes into its file-class map and creates the built-in data types; the
// last one destroyed tears them down again. Managers may coexist; a count of
// live managers decides. Object lists, documents, libraries, IO settings
// and plug-ins come with the object model's manager issue.
//
// Not locked: managers are created and used from one thread.

#include "base/ozm_types.h"
#include "objects/class_registry.h"
#include "objects/data_type.h"

class OzmManager
{
public:
    static OzmManager* Create();
    // Destroys the manager; the last one tears the registries down.
    virtual void Destroy();

    // The newest native file format version, split into its three parts.
    static void GetFileFormatVersion(int& major, int& minor, int& revision);

    // ---- Classes ---------------------------------------------------------

    // A new class; its file type names (null: not entered) map back to it
    // in this manager. A name that is already registered is refused
    // (invalid id).
    OzmClassId RegisterClass(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                             const char* fileTypeName = nullptr, const char* fileSubTypeName = nullptr);
    // Replaces the class's allocate function and answers the class.
    OzmClassId SetClassAllocator(OzmClassId classId, OzmObjectAllocateFunc allocate);
    OzmClassId FindClass(const char* name) const;
    OzmClassId FindOzmFileClass(const char* fileTypeName, const char* fileSubTypeName) const;
    OzmClassId GetNextClass(const OzmClassId& classId) const;

    // ---- Data types ------------------------------------------------------

    OzmDataType CreateDataType(const char* name, EOzmType type);
    OzmDataType GetDataTypeFromName(const char* name) const;
    int GetDataTypeCount() const;
    // The caller keeps index within [0, count).
    OzmDataType GetDataType(int index) const;

protected:
    OzmManager();
    virtual ~OzmManager();

private:
    OzmManager(const OzmManager&) = delete;
    OzmManager& operator=(const OzmManager&) = delete;

    OzmFileClassMap mFileClasses;
};
