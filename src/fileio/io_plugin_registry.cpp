/*
 * Keeps one table of file readers and one of writers, where the index of an entry is its format
 * id. Built-in rows, callbacks, loaded libraries and factories all end in Register, which makes
 * one entry per extension. Lookups turn a file name, extension or description into an id, and
 * CreateReader and CreateWriter turn the id into an object through the entry's callback or
 * factory. Reader ids and writer ids are separate, so an id from one table means nothing in the
 * other. Entries made from a factory share a counted Source, which also keeps copied registries
 * independent of each other's lifetime.
 */
#include "fileio/io_plugin_registry.h"

#include <cstring>

#include "base/dynamic_library.h"
#include "fileio/builtin_format_table.h"
#include "platform/text_case.h"

// What a factory's entries share: the factory and the copies of its texts.
// Counted, so that copies of a registry share it and the last entry frees it.
struct OzmIOPluginRegistry::Source : public OzmHookAllocated
{
    // Runs when the last reference goes. The factory is owned from the moment it is stored here,
    // so the caller must not delete it.
    ~Source()
    {
        delete mFactory;
        for (int i = 0; i < mTexts.GetCount(); ++i) OzmHookDelete(mTexts.GetAt(i));
    }

    // Copies a text and returns a pointer that stays valid as long as this source. The strings are
    // held by pointer, so growth of mTexts does not move a text handed out earlier. Null stays
    // null, which is how an entry without a description is stored.
    const char* Keep(const char* text)
    {
        if (!text) return nullptr;
        OzmString* copy = OzmHookNew<OzmString>(text);
        try
        {
            mTexts.Add(copy);
        }
        catch (...)
        {
            // The copy is not in mTexts yet, so the destructor would not find it.
            OzmHookDelete(copy);
            throw;
        }
        return copy->Buffer();
    }

    // Starts at zero: whoever stores a pointer to the source must raise the count itself.
    int mReferences = 0;
    OzmIOFormatFactory* mFactory = nullptr;
    OzmArray<OzmString*> mTexts;
};

// One extension of one format. An entry has either a source, whose factory makes the objects, or a
// create callback.
struct OzmIOPluginRegistry::Entry : public OzmHookAllocated
{
    Entry() = default;
    // Copies share the texts and the factory instead of duplicating them, so the count must go up
    // here to match the decrement in the destructor.
    Entry(const Entry& other) : OzmHookAllocated(), mSource(other.mSource)
    {
        mExtension = other.mExtension;
        mDescription = other.mDescription;
        mVersions = other.mVersions;
        mCreateReader = other.mCreateReader;
        mCreateWriter = other.mCreateWriter;
        mFill = other.mFill;
        mFirstIndex = other.mFirstIndex;
        mIsNative = other.mIsNative;
        mIsGenuine = other.mIsGenuine;
        if (mSource) ++mSource->mReferences;
    }
    ~Entry()
    {
        if (mSource && --mSource->mReferences == 0) delete mSource;
    }
    // A plain member-wise assignment would replace mSource without adjusting either count.
    Entry& operator=(const Entry&) = delete;

    // With a source, the texts are its copies. Without one, they are the pointers that were
    // registered, and their owner must keep them alive as long as the entry.
    const char* mExtension = nullptr;
    const char* mDescription = nullptr;
    const char* const* mVersions = nullptr;
    OzmReaderCreateFunc mCreateReader = nullptr;
    OzmWriterCreateFunc mCreateWriter = nullptr;
    Source* mSource = nullptr;
    OzmIOSettingsFillFunc mFill = nullptr;
    // Size of the table when the registration began. CreateReader and CreateWriter subtract it
    // from the id: if three extensions are appended to a table of 10, they get ids 10, 11 and 12
    // with mFirstIndex 10, and id 12 gives sub-format 2.
    int mFirstIndex = 0;
    bool mIsNative = false;
    bool mIsGenuine = false;
};

namespace {
// One hook for the whole process; setting another replaces it, and null turns it off.
OzmIOPluginRegistryDestroyedHook sDestroyedHook = nullptr;

// Compares without regard to case. A null text matches nothing, not even another null, so entries
// without a description are never found by a null search.
bool SameText(const char* a, const char* b)
{
    return a && b && OzmPlatformCompareNoCase(a, b) == 0;
}
}  // namespace

void OzmSetIOPluginRegistryDestroyedHook(OzmIOPluginRegistryDestroyedHook hook)
{
    sDestroyedHook = hook;
}

// Default for a factory that makes no readers; the caller gets null, as for an unknown id.
OzmReader* OzmIOFormatFactory::CreateReader(OzmManager&, OzmImporter*, int, int)
{
    return nullptr;
}

OzmWriter* OzmIOFormatFactory::CreateWriter(OzmManager&, OzmExporter*, int, int)
{
    return nullptr;
}

OzmIOPluginRegistry::OzmIOPluginRegistry()
{
    RegisterBuiltIns();
}

// The order of the rows fixes the ids, and the first row that yields an entry in a table becomes
// that table's native format. The flag tells Register that the entries are built in, so it must be
// cleared before others register.
void OzmIOPluginRegistry::RegisterBuiltIns()
{
    mRegisteringBuiltIns = true;
    int formatCount = 0;
    const OzmBuiltInFormat* formats = OzmGetBuiltInFormats(&formatCount);
    for (int i = 0; i < formatCount; ++i)
    {
        const OzmBuiltInFormat& format = formats[i];
        // A row names one extension; a native row's info callback names its own.
        const char* const extensions[] = {format.mExtension, nullptr};
        // These arrays live for one pass of the loop. That is enough, because Register keeps the
        // text pointers and not the arrays.
        const char* const descriptions[] = {format.mDescription, nullptr};
        // Null makes Register ask the row's info callback for both extensions and descriptions.
        const char* const* named = format.mExtension ? extensions : nullptr;
        int firstId = -1;
        int count = 0;
        if (format.mCreateReader)
            Register(mReaders, false, format.mCreateReader, nullptr, format.mReaderInfo, nullptr, named, descriptions,
                     format.mReaderFill, false, firstId, count);
        if (format.mCreateWriter)
            Register(mWriters, true, nullptr, format.mCreateWriter, format.mWriterInfo, nullptr, named, descriptions,
                     format.mWriterFill, false, firstId, count);
    }
    mRegisteringBuiltIns = false;
}

OzmIOPluginRegistry::OzmIOPluginRegistry(const OzmIOPluginRegistry& other) : OzmManagerService()
{
    *this = other;
}

OzmIOPluginRegistry& OzmIOPluginRegistry::operator=(const OzmIOPluginRegistry& other)
{
    // Without this check the tables would be replaced by copies of themselves for nothing.
    if (this == &other) return *this;
    // The copies are built aside first, so an exception while copying leaves this registry as it
    // was.
    Table readers, writers;
    try
    {
        CopyTable(readers, other.mReaders);
        CopyTable(writers, other.mWriters);
    }
    catch (...)
    {
        ClearTable(readers);
        ClearTable(writers);
        throw;
    }
    ClearTable(mReaders);
    ClearTable(mWriters);
    // The tables hold pointers, so this hands the new entries over; the local tables must not be
    // cleared afterwards.
    mReaders = readers;
    mWriters = writers;
    mNativeReaderFormat = other.mNativeReaderFormat;
    mNativeWriterFormat = other.mNativeWriterFormat;
    return *this;
}

OzmIOPluginRegistry::~OzmIOPluginRegistry()
{
    // Called before the tables are cleared, so the hook can still query the registry.
    if (sDestroyedHook) sDestroyedHook(this);
    ClearTable(mReaders);
    ClearTable(mWriters);
}

// ---- Registration ------------------------------------------------------------

bool OzmIOPluginRegistry::RegisterReader(OzmReaderCreateFunc create, OzmIOInfoFunc info, int& firstId, int& count,
                                         OzmIOSettingsFillFunc fill, bool replace)
{
    return Register(mReaders, false, create, nullptr, info, nullptr, nullptr, nullptr, fill, replace, firstId, count);
}

bool OzmIOPluginRegistry::RegisterWriter(OzmWriterCreateFunc create, OzmIOInfoFunc info, int& firstId, int& count,
                                         OzmIOSettingsFillFunc fill, bool replace)
{
    return Register(mWriters, true, nullptr, create, info, nullptr, nullptr, nullptr, fill, replace, firstId, count);
}

bool OzmIOPluginRegistry::RegisterReader(const char* libraryPath, int& firstId, int& count, bool replace)
{
    return RegisterLibrary(mReaders, false, libraryPath, replace, firstId, count);
}

bool OzmIOPluginRegistry::RegisterWriter(const char* libraryPath, int& firstId, int& count, bool replace)
{
    return RegisterLibrary(mWriters, true, libraryPath, replace, firstId, count);
}

bool OzmIOPluginRegistry::RegisterReader(OzmIOFormatFactory* factory, const char* const* extensions,
                                         const char* const* descriptions, int& firstId, int& count, bool replace)
{
    return RegisterFactory(mReaders, false, factory, extensions, descriptions, replace, firstId, count);
}

bool OzmIOPluginRegistry::RegisterWriter(OzmIOFormatFactory* factory, const char* const* extensions,
                                         const char* const* descriptions, int& firstId, int& count, bool replace)
{
    return RegisterFactory(mWriters, true, factory, extensions, descriptions, replace, firstId, count);
}

bool OzmIOPluginRegistry::RegisterLibrary(Table& table, bool writers, const char* libraryPath, bool replace,
                                          int& firstId, int& count)
{
    firstId = -1;
    count = 0;
    OzmModule module = OzmLoadModule(libraryPath);
    if (!module) return false;
    // The library must export both functions for its direction under exactly these names; if one
    // is missing, it is unloaded and nothing is registered.
    void* create = OzmGetModuleSymbol(module, writers ? "CreateWriter" : "CreateReader");
    void* info = OzmGetModuleSymbol(module, writers ? "GetInfoWriter" : "GetInfoReader");
    if (!create || !info)
    {
        OzmFreeModule(module);
        return false;
    }
    // The library stays loaded: its texts and the objects it makes are used
    // for as long as the process runs.
    return writers ? Register(table, true, nullptr, reinterpret_cast<OzmWriterCreateFunc>(create),
                              reinterpret_cast<OzmIOInfoFunc>(info), nullptr, nullptr, nullptr, nullptr, replace,
                              firstId, count)
                   : Register(table, false, reinterpret_cast<OzmReaderCreateFunc>(create), nullptr,
                              reinterpret_cast<OzmIOInfoFunc>(info), nullptr, nullptr, nullptr, nullptr, replace,
                              firstId, count);
}

// Takes ownership of a non-null factory. If no entry results, for example with a null or empty
// extension list, the factory is deleted before this returns, even though the result is true.
bool OzmIOPluginRegistry::RegisterFactory(Table& table, bool writers, OzmIOFormatFactory* factory,
                                          const char* const* extensions, const char* const* descriptions, bool replace,
                                          int& firstId, int& count)
{
    firstId = -1;
    count = 0;
    if (!factory) return false;
    Source* source = new Source;
    source->mFactory = factory;
    // Held while registering, so that a failure frees it with the entries.
    ++source->mReferences;
    bool registered = false;
    try
    {
        registered = Register(table, writers, nullptr, nullptr, nullptr, source, extensions, descriptions, nullptr,
                              replace, firstId, count);
    }
    catch (...)
    {
        // Entries added before the exception stay in the table with their own references, so the
        // source is freed here just when there are none.
        if (--source->mReferences == 0) delete source;
        throw;
    }
    if (--source->mReferences == 0) delete source;
    return registered;
}

// Adds one entry per extension and reports the first id and the number of entries. Both results
// are set before any check, so a failed call leaves -1 and 0. An absent extension list counts as
// success with no entries.
bool OzmIOPluginRegistry::Register(Table& table, bool writers, OzmReaderCreateFunc createReader,
                                   OzmWriterCreateFunc createWriter, OzmIOInfoFunc info, Source* source,
                                   const char* const* extensions, const char* const* descriptions,
                                   OzmIOSettingsFillFunc fill, bool replace, int& firstId, int& count)
{
    firstId = -1;
    count = 0;
    if (!source)
    {
        if (writers ? !createWriter : !createReader) return false;
        // Without texts of their own the info callback gives them.
        if (!extensions)
        {
            if (!info) return false;
            extensions = static_cast<const char* const*>(info(OzmReader::eInfoExtension, 0));
            descriptions = static_cast<const char* const*>(info(OzmReader::eInfoDescriptions, 0));
        }
    }
    if (!extensions) return true;
    const int firstIndex = table.GetCount();
    // The description list may be shorter than the extension list. With three extensions and the
    // descriptions {"A", null}, the second entry reads the null and the third no longer touches
    // the array, which would be past its end.
    bool descriptionsEnded = !descriptions;
    for (int i = 0; extensions[i]; ++i)
    {
        Entry* entry = new Entry;
        entry->mCreateReader = createReader;
        entry->mCreateWriter = createWriter;
        entry->mFill = fill;
        entry->mFirstIndex = firstIndex;
        entry->mIsGenuine = mRegisteringBuiltIns;
        const char* description = descriptionsEnded ? nullptr : descriptions[i];
        if (!description) descriptionsEnded = true;
        try
        {
            if (source)
            {
                // Set together with the count, so that deleting the entry after a failed Keep
                // gives the reference back.
                entry->mSource = source;
                ++source->mReferences;
                entry->mExtension = source->Keep(extensions[i]);
                entry->mDescription = source->Keep(description);
            }
            else
            {
                entry->mExtension = extensions[i];
                entry->mDescription = description;
                if (writers && info)
                    entry->mVersions =
                        static_cast<const char* const*>(info(static_cast<OzmReader::EInfoRequest>(2), i));
                // The callback answers with a pointer to a byte, where non-zero means native; a
                // null answer leaves the entry non-native.
                if (const void* native = info ? info(OzmReader::eReserved1, i) : nullptr)
                    entry->mIsNative = *static_cast<const unsigned char*>(native) != 0;
            }
        }
        catch (...)
        {
            delete entry;
            throw;
        }
        // A replacement takes over the id of the first entry with the same extension. Without
        // replace, the new entry goes to the end, and a search by extension still finds the older
        // one.
        const int existing = replace ? FindByExtension(table, entry->mExtension) : -1;
        int id;
        if (existing >= 0)
        {
            // This may free the old entry's source, and with it texts that callers got from the
            // getters.
            delete table.GetAt(existing);
            table.SetAt(existing, entry);
            id = existing;
        }
        else
        {
            try
            {
                id = table.Add(entry);
            }
            catch (...)
            {
                delete entry;
                throw;
            }
        }
        if (firstId == -1) firstId = id;
        ++count;
    }
    if (mRegisteringBuiltIns && firstId >= 0)
    {
        int& native = writers ? mNativeWriterFormat : mNativeReaderFormat;
        // Just the first built-in registration in each table sets this; later rows find it taken.
        if (native == -1) native = firstId;
    }
    return true;
}

// ---- Readers and writers -----------------------------------------------------

OzmReader* OzmIOPluginRegistry::CreateReader(OzmManager& manager, OzmImporter* importer, int id) const
{
    const Entry* entry = At(mReaders, id);
    if (!entry) return nullptr;
    const int subFormat = id - entry->mFirstIndex;
    // Checked first because factory entries have no create callback.
    if (entry->mSource) return entry->mSource->mFactory->CreateReader(manager, importer, subFormat, id);
    if (!entry->mCreateReader) return nullptr;
    return entry->mCreateReader(manager, importer, subFormat, id);
}

OzmWriter* OzmIOPluginRegistry::CreateWriter(OzmManager& manager, OzmExporter* exporter, int id) const
{
    const Entry* entry = At(mWriters, id);
    if (!entry) return nullptr;
    const int subFormat = id - entry->mFirstIndex;
    if (entry->mSource) return entry->mSource->mFactory->CreateWriter(manager, exporter, subFormat, id);
    if (!entry->mCreateWriter) return nullptr;
    return entry->mCreateWriter(manager, exporter, subFormat, id);
}

// ---- Lookups -----------------------------------------------------------------

bool OzmIOPluginRegistry::DetectReaderFileFormat(const char* fileName, int& id) const
{
    // See Detect for when id is left untouched.
    return Detect(mReaders, fileName, id);
}

bool OzmIOPluginRegistry::DetectWriterFileFormat(const char* fileName, int& id) const
{
    return Detect(mWriters, fileName, id);
}

int OzmIOPluginRegistry::FindReaderIDByExtension(const char* extension) const
{
    return FindByExtension(mReaders, extension);
}

int OzmIOPluginRegistry::FindWriterIDByExtension(const char* extension) const
{
    return FindByExtension(mWriters, extension);
}

int OzmIOPluginRegistry::FindReaderIDByDescription(const char* description) const
{
    return FindByDescription(mReaders, description);
}

int OzmIOPluginRegistry::FindWriterIDByDescription(const char* description) const
{
    return FindByDescription(mWriters, description);
}

// The text belongs to the entry or its source, so callers must not free it or keep it after the
// entry is replaced or the registry destroyed.
const char* OzmIOPluginRegistry::GetReaderFormatExtension(int id) const
{
    const Entry* entry = At(mReaders, id);
    return entry ? entry->mExtension : nullptr;
}

const char* OzmIOPluginRegistry::GetReaderFormatDescription(int id) const
{
    const Entry* entry = At(mReaders, id);
    return entry ? entry->mDescription : nullptr;
}

const char* OzmIOPluginRegistry::GetWriterFormatExtension(int id) const
{
    const Entry* entry = At(mWriters, id);
    return entry ? entry->mExtension : nullptr;
}

const char* OzmIOPluginRegistry::GetWriterFormatDescription(int id) const
{
    const Entry* entry = At(mWriters, id);
    return entry ? entry->mDescription : nullptr;
}

// Null for an unknown id and also for factory formats, since Register asks for versions through
// the info callback, which those do not have.
const char* const* OzmIOPluginRegistry::GetWritableVersions(int id) const
{
    const Entry* entry = At(mWriters, id);
    return entry ? entry->mVersions : nullptr;
}

bool OzmIOPluginRegistry::ReaderIsOZM(int id) const
{
    const Entry* entry = At(mReaders, id);
    return entry && entry->mIsNative;
}

bool OzmIOPluginRegistry::WriterIsOZM(int id) const
{
    const Entry* entry = At(mWriters, id);
    return entry && entry->mIsNative;
}

// True for entries made by RegisterBuiltIns. A built-in format that is later replaced keeps its id
// but is no longer genuine.
bool OzmIOPluginRegistry::ReaderIsGenuine(int id) const
{
    const Entry* entry = At(mReaders, id);
    return entry && entry->mIsGenuine;
}

bool OzmIOPluginRegistry::WriterIsGenuine(int id) const
{
    const Entry* entry = At(mWriters, id);
    return entry && entry->mIsGenuine;
}

void OzmIOPluginRegistry::FillIOSettingsForReadersRegistered(OzmIOSettings& settings) const
{
    // A format with several extensions has one entry for each, so its fill function runs once per
    // extension and must tolerate being repeated.
    for (int i = 0; i < mReaders.GetCount(); ++i)
        if (const Entry* entry = mReaders.GetAt(i); entry && entry->mFill) entry->mFill(settings);
}

void OzmIOPluginRegistry::FillIOSettingsForWritersRegistered(OzmIOSettings& settings) const
{
    for (int i = 0; i < mWriters.GetCount(); ++i)
        if (const Entry* entry = mWriters.GetAt(i); entry && entry->mFill) entry->mFill(settings);
}

// Returns the lowest matching id, or -1. Texts are compared whole, so "obj" does not match a
// stored ".obj".
int OzmIOPluginRegistry::FindByExtension(const Table& table, const char* extension)
{
    // A few dozen formats at most: a scan.
    for (int i = 0; i < table.GetCount(); ++i)
        if (const Entry* entry = table.GetAt(i); entry && SameText(entry->mExtension, extension)) return i;
    return -1;
}

int OzmIOPluginRegistry::FindByDescription(const Table& table, const char* description)
{
    for (int i = 0; i < table.GetCount(); ++i)
        if (const Entry* entry = table.GetAt(i); entry && SameText(entry->mDescription, description)) return i;
    return -1;
}

// Uses the text after the last dot: "scene.v2.OBJ" is looked up as "obj". With a null name or no
// dot, id keeps its old value; with an unknown extension it becomes -1.
bool OzmIOPluginRegistry::Detect(const Table& table, const char* fileName, int& id)
{
    if (!fileName) return false;
    const char* dot = std::strrchr(fileName, '.');
    if (!dot) return false;
    OzmString extension(dot + 1);
    extension = extension.Lower();
    id = FindByExtension(table, extension);
    return id != -1;
}

// Turns any id outside the table into null, so the -1 of a failed search can be passed straight to
// the getters and create methods.
const OzmIOPluginRegistry::Entry* OzmIOPluginRegistry::At(const Table& table, int id)
{
    return id >= 0 && id < table.GetCount() ? table.GetAt(id) : nullptr;
}

// Appends to the target, which must be empty for the ids to stay the same. Null slots are copied
// as null for the same reason: mFirstIndex and the native format ids are positions in the table.
void OzmIOPluginRegistry::CopyTable(Table& to, const Table& from)
{
    for (int i = 0; i < from.GetCount(); ++i)
    {
        Entry* entry = from.GetAt(i) ? new Entry(*from.GetAt(i)) : nullptr;
        try
        {
            to.Add(entry);
        }
        catch (...)
        {
            // Frees just the entry in hand; those already added are left for the caller to clear.
            delete entry;
            throw;
        }
    }
}

// Deletes the entries, which also releases their sources, then empties the table so that no
// dangling pointers remain.
void OzmIOPluginRegistry::ClearTable(Table& table)
{
    for (int i = 0; i < table.GetCount(); ++i) delete table.GetAt(i);
    table.Clear();
}
