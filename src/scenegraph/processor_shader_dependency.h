#pragma once
// OzmProcessorShaderDependency: prepares the shader description files of
// binding tables for use away from their folders. Each file a visited
// table lists in "DescAbsoluteURL" is copied into a temporary folder, the
// files its #include directives name are copied too (recursively), the
// copies' directives are rewritten to name the copied includes, and the
// table then lists the copies.
//
// The temporary folder, unless a caller names one in "RootProcessPath",
// is made with an unpredictable name under the system's temporary folder;
// CleanUp removes only a folder the processor made itself. Copies are made
// inside the folder without following a symbolic link. A file is copied
// once per visit, whatever path names it, so include cycles end.

#include <cstdint>
#include <utility>

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/red_black_tree.h"
#include "scenegraph/processor.h"

class OzmXRefManager;

// What the processor asks of the shading classes, which sit above the
// scene graph; installed at start-up. Without it no object is a table.
struct OzmShaderDependencyHooks
{
    // The binding table's "DescAbsoluteURL" property; invalid for an
    // object that is no binding table.
    OzmProperty (*mDescriptionUrls)(OzmObject& object);
};
// Null removes them. Process-wide.
void OzmSetShaderDependencyHooks(const OzmShaderDependencyHooks* hooks);

// One #include directive of a file: its text as written (from "#include"
// to the closing delimiter) and the file it names.
struct OzmShaderInclude
{
    OzmString mDirective;
    OzmString mResolved;
};

// The directives of one file, in the order written.
class OzmShaderIncludeList
{
public:
    OzmShaderIncludeList() = default;
    ~OzmShaderIncludeList() { Clear(); }
    OzmShaderIncludeList(const OzmShaderIncludeList&) = delete;
    OzmShaderIncludeList& operator=(const OzmShaderIncludeList&) = delete;

    void Add(const OzmString& directive, const OzmString& resolved);
    int GetCount() const { return mItems.GetCount(); }
    const OzmShaderInclude& Get(int index) const { return *mItems.GetAt(index); }
    void Clear();

private:
    OzmArray<OzmShaderInclude*> mItems;
};

class OzmProcessorShaderDependency : public OzmProcessor
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmProcessorShaderDependency* Create(OzmManager* manager, const char* name);
    static OzmProcessorShaderDependency* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Files above this size are neither scanned nor rewritten.
    static constexpr int64_t kMaxFileSize = 5242880;

    void DefineProperties(bool force) override;
    // With "CleanupOnDestroy", CleanUp first.
    void TearDown(bool recursive) override;

    // A binding table's files copied with their includes, and the table
    // made to list the copies. True, doing nothing, for any other object;
    // false (the table unchanged) when the table lists no file or one of
    // its files or includes could not be copied.
    bool VisitObject(OzmObject* object) override;
    // The directives of the file at path whose names resolver finds,
    // appended to list. False for a file that cannot be read (or is no
    // regular file), one over kMaxFileSize, and at the first name that
    // does not resolve (the list keeps those before it).
    virtual bool CollectIncludes(const char* path, OzmShaderIncludeList& list, OzmXRefManager& resolver);
    // copyPath (a file inside "RootProcessPath") becomes sourcePath's text
    // with each directive of list naming the copy of its file. False when
    // an include has no copy, a file cannot be read or written, or the
    // source is over kMaxFileSize.
    virtual bool RewriteIncludes(const char* sourcePath, const char* copyPath, const OzmShaderIncludeList& list);

    // Removes the temporary folder this processor made, with everything in
    // it, and empties "RootProcessPath" when it named that folder. A folder
    // a caller named is left alone.
    void CleanUp();
    // The copy made of the file at path during the last visit; empty when
    // none.
    OzmString GetCopyOf(const char* path) const;

    OzmPropertyString RootProcessPath;
    OzmPropertyBool1 CleanupOnDestroy;
    OzmPropertyString AdditionalIncludePaths;

protected:
    OzmProcessorShaderDependency(OzmManager* manager, const char* name);
    ~OzmProcessorShaderDependency() override;

private:
    static constexpr int kBuckets = 30;
    struct Entry
    {
        Entry* mNext;
        OzmString mCopy;
        OzmString mKey;
    };
    typedef std::pair<uint64_t, uint64_t> FileIdentity;

    // The folder copies go to, ending in '/', made when needed; empty when
    // it cannot be had.
    OzmString PrepareRoot();
    bool ProcessFile(const char* path, int depth);
    // The entry of path: by its text, else by the file it names.
    const Entry* FindEntry(const char* path) const;
    void AddEntry(const char* path, const char* copy, const FileIdentity* identity);
    void ClearTable();

    Entry* mTable[kBuckets] = {};
    OzmMap<FileIdentity, const Entry*> mByIdentity;
    OzmXRefManager* mResolver = nullptr;
    // The folder this processor made, with its final '/'; empty for none.
    OzmString mOwnFolder;
};
