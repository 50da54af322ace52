/*
 * Finds, loads and owns the translation tables of one file family, keyed by language. A request
 * through GetTable or GetCurrentTable first runs LoadFolder, which lists the languages without
 * loading them and then asks GetTable for "en"; LoadTable reads the single file. Folder and prefix
 * should be set before the first request, because the scan is not repeated until Unload. The
 * methods call each other with the lock held, so the mutex must let its owning thread acquire it
 * again.
 */
#include "base/xliff_catalog.h"

#include "base/file_utils.h"
#include "base/folder.h"
#include "base/hook_new.h"
#include "base/ozm_mutex.h"
#include "base/path_utils.h"
#include "base/red_black_tree.h"
#include "base/xliff_table.h"
#include "platform/text_case.h"

namespace {
// Keys that differ only in case are one language, so "EN" and "en" share an entry.
struct NoCaseLess
{
    bool operator()(const OzmString& a, const OzmString& b) const { return a.CompareNoCase(b) < 0; }
};

// A language found in the folder (or loaded on request) and its table, null
// until loaded.
struct Language
{
    OzmXliffTable* mTable = nullptr;
    // The name the folder listed; it may differ from the expected name in
    // case, which a file system that ignores case would still open.
    OzmString mFileName;
};

class Lock
{
public:
    explicit Lock(OzmMutex& mutex) : mMutex(mutex) { mMutex.Acquire(); }
    ~Lock() { mMutex.Release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    OzmMutex& mMutex;
};
}  // namespace

// mLanguages owns the tables through plain pointers; mCurrent only points at one of them. mLoaded
// means that the scan has been done, even if it found nothing.
struct OzmXliffCatalog::State
{
    OzmMutex mMutex;
    OzmString mFolder;
    OzmString mPrefix;
    OzmString mExtension{"xlf"};
    bool mLoaded = false;
    OzmMap<OzmString, Language, NoCaseLess> mLanguages;
    OzmXliffTable* mCurrent = nullptr;
};

OzmXliffCatalog::OzmXliffCatalog() : mState(OzmHookNew<State>()) {}

OzmXliffCatalog::~OzmXliffCatalog()
{
    // Must come before the state goes: destroying the map would not free the tables its entries
    // point to.
    Unload();
    OzmHookDelete(mState);
}

// After the scan a new folder does not change the languages listed, but it does change the path of
// any table loaded later.
void OzmXliffCatalog::SetFolder(const char* path)
{
    Lock lock(mState->mMutex);
    if (path && path[0]) mState->mFolder = path;
}

void OzmXliffCatalog::SetPrefix(const char* prefix)
{
    Lock lock(mState->mMutex);
    if (prefix && prefix[0]) mState->mPrefix = prefix;
}

OzmString OzmXliffCatalog::GetPrefix() const
{
    Lock lock(mState->mMutex);
    return mState->mPrefix;
}

void OzmXliffCatalog::LoadFolder()
{
    Lock lock(mState->mMutex);
    State& state = *mState;
    if (state.mLoaded) return;

    size_t prefixLength = state.mPrefix.GetLen();
    if (prefixLength > 0)
    {
        OzmFolder folder;
        if (folder.Open(state.mFolder.IsEmpty() ? "./" : state.mFolder.Buffer()))
        {
            size_t extensionLength = state.mExtension.GetLen();
            // A continue in a do loop still evaluates folder.Next(), so a skipped entry moves on
            // to the next one.
            do {
                OzmString name = folder.GetEntryName();
                if (OzmPlatformCompareNoCase(name.Buffer(), state.mPrefix.Buffer(), prefixLength) != 0) continue;
                if (OzmPathUtils::GetExtensionName(name) != state.mExtension) continue;
                // prefix, one separating character, language, ".", extension:
                // a name too short to hold a language names none.
                size_t nameLength = name.GetLen();
                // With prefix "app" and extension "xlf" the shortest name has 9 characters.
                // "app-en.xlf" has 10, and the language is the 10 - 3 - 3 - 2 = 2 characters from
                // index 4, "en". For "app.xlf" the unsigned subtraction would wrap around.
                if (nameLength < prefixLength + extensionLength + 3) continue;
                OzmString language = name.Mid(prefixLength + 1, nameLength - prefixLength - extensionLength - 2);
                Language entry;
                entry.mFileName = name;
                state.mLanguages.Insert(language, entry);
            } while (folder.Next());
        }
    }

    // Set before GetTable, which calls LoadFolder again: the flag ends that inner call at once
    // instead of recursing without end.
    state.mLoaded = true;
    if (!state.mCurrent) state.mCurrent = GetTable("en");
}

// Called with the lock held. The table returned is not yet in the map, so the caller must store or
// delete it.
OzmXliffTable* OzmXliffCatalog::LoadTable(const char* language, const char* scannedName)
{
    OzmString path = GetFilePath(language);
    if (!OzmFileExists(path) && scannedName && scannedName[0])
    {
        // Only a difference in case is forgiven, as where file names ignore it.
        OzmString expected = mState->mPrefix + "-" + language + "." + mState->mExtension;
        if (expected.CompareNoCase(scannedName) == 0) path = OzmPathUtils::Bind(mState->mFolder, scannedName, true);
    }
    return OzmXliffTable::LoadFile(language, path);
}

OzmXliffTable* OzmXliffCatalog::GetTable(const char* language)
{
    if (!language || !language[0]) return nullptr;
    Lock lock(mState->mMutex);
    LoadFolder();
    State& state = *mState;
    // The search must order keys as NoCaseLess did when they were inserted.
    auto* node =
        state.mLanguages.FindBy([language](const OzmString& key) { return OzmPlatformCompareNoCase(language, key); });
    if (node)
    {
        Language& entry = node->GetValue();
        // A failed load leaves null, so that a later request tries again.
        if (!entry.mTable) entry.mTable = LoadTable(language, entry.mFileName);
        return entry.mTable;
    }
    // The language was not listed, perhaps because its file came after the scan or no prefix was
    // set. A failure is not recorded, so the next request tries the file again.
    OzmXliffTable* table = LoadTable(language, nullptr);
    if (table)
    {
        Language entry;
        entry.mTable = table;
        // Until the entry is in the map nothing else owns the table, so a failed insertion has to
        // free it here.
        try
        {
            state.mLanguages.Insert(OzmString(language), entry);
        }
        catch (...)
        {
            OzmHookDelete(table);
            throw;
        }
    }
    return table;
}

OzmXliffTable* OzmXliffCatalog::GetCurrentTable()
{
    Lock lock(mState->mMutex);
    LoadFolder();
    return mState->mCurrent;
}

OzmString OzmXliffCatalog::GetFilePath(const char* language)
{
    Lock lock(mState->mMutex);
    OzmString name = mState->mPrefix + "-" + language + "." + mState->mExtension;
    return OzmPathUtils::Bind(mState->mFolder, name, true);
}

void OzmXliffCatalog::Unload()
{
    Lock lock(mState->mMutex);
    State& state = *mState;
    // The tables go before the entries, which hold the only pointers for freeing them. Folder and
    // prefix are kept for the next scan.
    for (auto* node = state.mLanguages.Minimum(); node; node = node->Successor())
        OzmHookDelete(node->GetValue().mTable);
    state.mLanguages.Clear();
    state.mCurrent = nullptr;
    state.mLoaded = false;
}
