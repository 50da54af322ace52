#pragma once
// OzmIOPluginRegistry: the table of file formats a manager can read and
// write. A format is known by its index in the reader or writer table (its
// format id), by its file extension and by its description; the importer
// and exporter ask for a format id, then for a reader or writer of it.
// Each manager owns one, made by the SDK's start-up wiring.
//
// Formats come from plug-in libraries (by path, through their "CreateReader"
// and "GetInfoReader" or "CreateWriter" and "GetInfoWriter" entry points),
// from C callbacks, or from a format factory object (a Python class, for
// one). Entries are only added or replaced, never removed, so format ids
// stay stable. Libraries stay loaded for the life of the process: readers
// and writers they made, and the texts they gave, may outlive a registry.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/reader.h"
#include "objects/manager.h"

class OzmExporter;
class OzmImporter;
class OzmIOSettings;
class OzmWriter;

// A reader or writer for sub-format subFormat of the plug-in that registered
// format formatId. The importer or exporter is null when a reader or writer
// is made outside an import or export.
typedef OzmReader* (*OzmReaderCreateFunc)(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId);
typedef OzmWriter* (*OzmWriterCreateFunc)(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);
// A plug-in's answers: for eInfoExtension a null-terminated array of
// extensions (one per sub-format), for eInfoDescriptions the parallel
// descriptions, for 2 (writers) the null-terminated version names of
// sub-format index, for eReserved1 a pointer to a byte, non-zero for the
// native format, or null.
typedef void* (*OzmIOInfoFunc)(OzmReader::EInfoRequest request, int index);
// Adds a format's options to an IO settings tree.
typedef void (*OzmIOSettingsFillFunc)(OzmIOSettings& settings);

// A source of readers and writers that is an object. The registry owns it
// once registered and deletes it with the last entry that uses it.
class OzmIOFormatFactory : public OzmHookAllocated
{
public:
    virtual ~OzmIOFormatFactory() = default;
    // Null here.
    virtual OzmReader* CreateReader(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId);
    virtual OzmWriter* CreateWriter(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);

protected:
    OzmIOFormatFactory() = default;

private:
    OzmIOFormatFactory(const OzmIOFormatFactory&) = delete;
    OzmIOFormatFactory& operator=(const OzmIOFormatFactory&) = delete;
};

class OzmIOPluginRegistry;

// Told when a registry is destroyed (the Python binding detaches its
// wrappers); one process-wide hook, null for none.
typedef void (*OzmIOPluginRegistryDestroyedHook)(OzmIOPluginRegistry* registry);
void OzmSetIOPluginRegistryDestroyedHook(OzmIOPluginRegistryDestroyedHook hook);

class OzmIOPluginRegistry : public OzmManagerService
{
public:
    // The built-in formats, marked genuine, exactly as a manager's registry
    // has them; their first reader and writer are the native formats.
    OzmIOPluginRegistry();
    // The same entries in the same order, with the same native formats.
    OzmIOPluginRegistry(const OzmIOPluginRegistry& other);
    OzmIOPluginRegistry& operator=(const OzmIOPluginRegistry& other);
    ~OzmIOPluginRegistry() override;

    // The registry of manager; null without a manager.
    static OzmIOPluginRegistry* Of(const OzmManager* manager)
    {
        return manager ? static_cast<OzmIOPluginRegistry*>(manager->GetIOPluginRegistry()) : nullptr;
    }

    // ---- Registration ----------------------------------------------------

    // One entry per extension the info callback gives, appended, or with
    // replace put in place of the entry that has that extension (ignoring
    // case). firstId is the id of the first entry made and count the number
    // made (-1 and 0 when none). False when a callback is missing.
    bool RegisterReader(OzmReaderCreateFunc create, OzmIOInfoFunc info, int& firstId, int& count,
                        OzmIOSettingsFillFunc fill = nullptr, bool replace = false);
    bool RegisterWriter(OzmWriterCreateFunc create, OzmIOInfoFunc info, int& firstId, int& count,
                        OzmIOSettingsFillFunc fill = nullptr, bool replace = false);
    // The same from the entry points of the library at path. False (-1, 0)
    // when it cannot be loaded or lacks either entry point.
    bool RegisterReader(const char* libraryPath, int& firstId, int& count, bool replace = false);
    bool RegisterWriter(const char* libraryPath, int& firstId, int& count, bool replace = false);
    // The same for a factory object with null-terminated arrays of
    // extensions and descriptions (descriptions may be shorter, or null);
    // the registry keeps copies of the texts and takes the factory (also
    // when it registers nothing). Writers get no version names.
    bool RegisterReader(OzmIOFormatFactory* factory, const char* const* extensions, const char* const* descriptions,
                        int& firstId, int& count, bool replace = false);
    bool RegisterWriter(OzmIOFormatFactory* factory, const char* const* extensions, const char* const* descriptions,
                        int& firstId, int& count, bool replace = false);

    // ---- Readers and writers ---------------------------------------------

    // Null for an id outside the table, or when the entry's source makes
    // none. The importer (exporter) is handed on as given, null included.
    OzmReader* CreateReader(OzmManager& manager, OzmImporter* importer, int id) const;
    OzmWriter* CreateWriter(OzmManager& manager, OzmExporter* exporter, int id) const;

    // ---- Lookups ---------------------------------------------------------

    // From the text after the last '.' of the name, in lower case; the file
    // is never opened. False, id untouched, for a null name or one without
    // '.'; otherwise id is the format found (-1 when none).
    bool DetectReaderFileFormat(const char* fileName, int& id) const;
    bool DetectWriterFileFormat(const char* fileName, int& id) const;
    // The first entry whose text equals the given one ignoring ASCII case;
    // -1 when none.
    int FindReaderIDByExtension(const char* extension) const;
    int FindWriterIDByExtension(const char* extension) const;
    int FindReaderIDByDescription(const char* description) const;
    int FindWriterIDByDescription(const char* description) const;

    int GetReaderFormatCount() const { return mReaders.GetCount(); }
    int GetWriterFormatCount() const { return mWriters.GetCount(); }
    // Null for an id outside the table.
    const char* GetReaderFormatExtension(int id) const;
    const char* GetReaderFormatDescription(int id) const;
    const char* GetWriterFormatExtension(int id) const;
    const char* GetWriterFormatDescription(int id) const;
    // The null-terminated version names of a writer format; null when none.
    const char* const* GetWritableVersions(int id) const;
    // False for an id outside the table.
    bool ReaderIsOZM(int id) const;
    bool WriterIsOZM(int id) const;
    bool ReaderIsGenuine(int id) const;
    bool WriterIsGenuine(int id) const;
    int GetNativeReaderFormat() const { return mNativeReaderFormat; }
    int GetNativeWriterFormat() const { return mNativeWriterFormat; }

    // Every entry's option builder, in id order (once per extension of a
    // plug-in).
    void FillIOSettingsForReadersRegistered(OzmIOSettings& settings) const;
    void FillIOSettingsForWritersRegistered(OzmIOSettings& settings) const;

private:
    struct Source;
    struct Entry;
    typedef OzmArray<Entry*> Table;

    // The formats the SDK itself reads and writes, once, by the constructor.
    void RegisterBuiltIns();

    // One registering call over a table; see RegisterReader.
    bool Register(Table& table, bool writers, OzmReaderCreateFunc createReader, OzmWriterCreateFunc createWriter,
                  OzmIOInfoFunc info, Source* source, const char* const* extensions, const char* const* descriptions,
                  OzmIOSettingsFillFunc fill, bool replace, int& firstId, int& count);
    bool RegisterLibrary(Table& table, bool writers, const char* libraryPath, bool replace, int& firstId, int& count);
    bool RegisterFactory(Table& table, bool writers, OzmIOFormatFactory* factory, const char* const* extensions,
                         const char* const* descriptions, bool replace, int& firstId, int& count);
    static int FindByExtension(const Table& table, const char* extension);
    static int FindByDescription(const Table& table, const char* description);
    static bool Detect(const Table& table, const char* fileName, int& id);
    static const Entry* At(const Table& table, int id);
    static void CopyTable(Table& to, const Table& from);
    static void ClearTable(Table& table);

    Table mReaders;
    Table mWriters;
    int mNativeReaderFormat = -1;
    int mNativeWriterFormat = -1;
    bool mRegisteringBuiltIns = false;
};
