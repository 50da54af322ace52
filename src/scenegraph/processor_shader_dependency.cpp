/*
 * Copies the files a binding table lists, and the files their #include directives reach, into one
 * flat folder and makes the table list the copies. VisitObject gets the folder from PrepareRoot,
 * forgets the entries of the last visit and runs ProcessFile on each URL, which copies the file,
 * records it, recurses into its includes and then rewrites the copy's directives. The recorded
 * entries both stop a second copy of the same file and tell RewriteIncludes where an include went.
 * The table is written last, once all files have succeeded.
 */
#include "scenegraph/processor_shader_dependency.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/alloc.h"
#include "base/file_utils.h"
#include "base/hook_new.h"
#include "base/path_utils.h"
#include "objects/object_manager_link.h"
#include "objects/xref_manager.h"
#include "platform/confined_folder.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/system_folders.h"
#include "scenegraph/property_define.h"

OzmClassId OzmProcessorShaderDependency::ClassId;

namespace {
// Only the pointer is kept, so the installed struct must outlive the visits. While it is null,
// VisitObject answers true without touching the object.
const OzmShaderDependencyHooks* sHooks = nullptr;

typedef std::basic_string<char, std::char_traits<char>, OzmHookAllocator<char>> Text;

// Deeper include chains than this fail: no file nests that far.
constexpr int kMaxDepth = 200;
// Numbered copy names tried after the file's own name is taken.
constexpr int kMaxNumber = 9997;
const char kDirective[] = "#include";
constexpr size_t kDirectiveLength = sizeof(kDirective) - 1;

// Gives a bucket from 0 to 29; the 30 must match kBuckets, the size of mTable. VisitObject lists
// included copies in bucket order, so a change here also changes the order of the table's URLs.
unsigned Bucket(const char* key)
{
    uint32_t h = 0;
    for (const char* c = key; *c; ++c)
    {
        // The cast through signed char gives the same sum where plain char is unsigned: byte 0xE9
        // adds -23, not 233.
        h = (h + uint32_t(int32_t(static_cast<signed char>(*c)))) * 1025u;
        h ^= h >> 16;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return h % 30u;
}

// The content of a regular file of at most the size limit; false for a
// file that cannot be read, is no regular file or is larger.
bool ReadLimited(const char* path, Text& content)
{
    OzmPlatformFileInfo info;
    FILE* file = OzmFileOpenRegular(path, info);
    if (!file) return false;
    const int64_t limit = OzmProcessorShaderDependency::kMaxFileSize;
    content.clear();
    content.reserve(size_t(info.size < limit ? info.size : limit));
    char block[65536];
    bool ok = true;
    while (int64_t(content.size()) < limit)
    {
        const size_t wanted = size_t(std::min<int64_t>(int64_t(sizeof(block)), limit - int64_t(content.size())));
        const size_t got = std::fread(block, 1, wanted, file);
        content.append(block, got);
        if (got < wanted) break;
    }
    if (std::ferror(file)) ok = false;
    // Exactly the limit read: the file must end there.
    if (ok && int64_t(content.size()) == limit && std::fgetc(file) != EOF) ok = false;
    // fgetc answers EOF for a read error too, so the flag is asked again.
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok;
}

// folder must end in '/', as PrepareRoot leaves it. Only a file directly in it passes: for folder
// "/t/x/", "/t/x/a.glsl" gives the name "a.glsl", while "/t/x/sub/a.glsl" has the holder
// "/t/x/sub/" and fails.
bool IsInside(const OzmString& folder, const char* path, OzmString& name)
{
    OzmString holder = OzmPathUtils::GetFolderName(path);
    holder += "/";
    if (holder != folder) return false;
    name = OzmPathUtils::GetFileName(path, true);
    return OzmPlatformIsPlainName(name.Buffer());
}

bool OpenFolder(const OzmString& path, OzmPlatformConfinedFolder& folder)
{
    OzmString native;
    return OzmToNativePath(path.Buffer(), native) && folder.Open(native.Buffer());
}
}  // namespace

void OzmSetShaderDependencyHooks(const OzmShaderDependencyHooks* hooks)
{
    sHooks = hooks;
}

// ---- Include lists ----------------------------------------------------------------

void OzmShaderIncludeList::Add(const OzmString& directive, const OzmString& resolved)
{
    mItems.Add(OzmHookNew<OzmShaderInclude>(OzmShaderInclude{directive, resolved}));
}

void OzmShaderIncludeList::Clear()
{
    for (int i = 0; i < mItems.GetCount(); ++i) OzmHookDelete(mItems.GetAt(i));
    mItems.Clear();
}

// ---- The processor ----------------------------------------------------------------

OzmProcessorShaderDependency* OzmProcessorShaderDependency::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmProcessorShaderDependency*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmProcessorShaderDependency* OzmProcessorShaderDependency::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmProcessorShaderDependency*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmProcessorShaderDependency::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmProcessorShaderDependency(manager, name), source);
}

OzmProcessorShaderDependency::OzmProcessorShaderDependency(OzmManager* manager, const char* name)
    : OzmProcessor(manager, name), mResolver(OzmHookNew<OzmXRefManager>())
{}

OzmProcessorShaderDependency::~OzmProcessorShaderDependency()
{
    ClearTable();
    OzmHookDelete(mResolver);
}

void OzmProcessorShaderDependency::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    const OzmString empty;
    const bool yes = true;
    OzmDefineProperty(RootProcessPath, RootProperty, OzmStringDT, "RootProcessPath", empty, eOzmString, force);
    OzmDefineProperty(CleanupOnDestroy, RootProperty, OzmBoolDT, "CleanupOnDestroy", yes, eOzmBool, force);
    OzmDefineProperty(AdditionalIncludePaths, RootProperty, OzmStringDT, "AdditionalIncludePaths", empty, eOzmString,
                      force);
}

void OzmProcessorShaderDependency::TearDown(bool recursive)
{
    // CleanUp reads and may empty RootProcessPath, so it runs before the base tears the object
    // down.
    if (CleanupOnDestroy.Get()) CleanUp();
    OzmProcessor::TearDown(recursive);
}

void OzmProcessorShaderDependency::CleanUp()
{
    // mOwnFolder is set only when PrepareRoot made the folder, so the call ends here for a
    // caller's folder, and when made a second time.
    if (mOwnFolder.IsEmpty()) return;
    OzmPathUtils::Delete(mOwnFolder.Buffer());
    // A path the caller has set meanwhile stays. Once emptied, the property makes the next visit
    // create a new folder.
    if (RootProcessPath.Get() == mOwnFolder) OzmSetIfChanged(RootProcessPath, OzmString(), eOzmString);
    mOwnFolder.Clear();
}

OzmString OzmProcessorShaderDependency::PrepareRoot()
{
    OzmString root = RootProcessPath.Get();
    if (root.IsEmpty())
    {
        // A folder of our own that nobody can have made before us.
        OzmString temp;
        OzmGetSystemTempPath(temp);
        OzmString pattern = OzmPathUtils::Bind(temp.Buffer(), "ozm.shader.temp.XXXXXX", true);
        OzmString native;
        if (!OzmToNativePath(pattern.Buffer(), native) || !OzmPlatformCreateTempFolder(native.Buffer()))
            return OzmString();
        // The created name is read back from native, where the call has filled in the X's; pattern
        // still holds them.
        root = native.Buffer();
        root += "/";
        mOwnFolder = root;
    }
    else if (root.Buffer()[root.GetLen() - 1] != '/' && root.Buffer()[root.GetLen() - 1] != '\\')
    {
        // Later steps append bare file names to this text and IsInside compares it whole, so
        // "/tmp/out" becomes "/tmp/out/".
        root += "/";
    }
    // ProcessFile and RewriteIncludes read the folder from the property, not from an argument.
    // Later visits find it set and use the same folder.
    OzmSetIfChanged(RootProcessPath, root, eOzmString);
    if (!OzmPathUtils::Create(OzmPathUtils::GetFolderName(root.Buffer()).Buffer())) return OzmString();
    return root;
}

bool OzmProcessorShaderDependency::VisitObject(OzmObject* object)
{
    if (!object || !sHooks) return true;
    OzmProperty urls = sHooks->mDescriptionUrls(*object);
    if (!urls.IsValid()) return true;
    const OzmString root = PrepareRoot();
    if (root.IsEmpty()) return false;
    // Cleared at the start and not at the end of a visit, so that GetCopyOf can still answer
    // afterwards.
    ClearTable();
    mResolver->RemoveAllProjects();

    OzmString value;
    urls.Get(&value, eOzmString);
    if (value.IsEmpty()) return false;
    const int count = OzmXRefManager::CountUrls(urls);
    bool all = true;
    for (int i = 0; i < count; ++i)
        if (!ProcessFile(OzmXRefManager::UrlAt(urls, i).Buffer(), 0)) all = false;
    if (!all) return false;

    // The copies of the listed files in their order, then those of the
    // includes, bucket by bucket.
    OzmString listed;
    // Entries already listed. A URL given twice is listed twice, which keeps the table's
    // positions; the second loop adds only entries not yet named. "a.glsl|b.glsl", with a.glsl
    // including c.h, gives the copies of a.glsl, b.glsl and c.h.
    OzmArray<const Entry*> named;
    for (int i = 0; i < count; ++i)
        if (const Entry* entry = FindEntry(OzmXRefManager::UrlAt(urls, i).Buffer()))
        {
            if (named.GetCount() > 0) listed += "|";
            listed += entry->mCopy;
            named.Add(entry);
        }
    for (const Entry* chain : mTable)
        for (const Entry* entry = chain; entry; entry = entry->mNext)
            if (named.Find(entry) < 0)
            {
                listed += "|";
                listed += entry->mCopy;
                named.Add(entry);
            }
    OzmSetIfChanged(urls, listed, eOzmString);
    return true;
}

bool OzmProcessorShaderDependency::ProcessFile(const char* path, int depth)
{
    if (!path || !path[0]) return false;
    // This also finds a file whose includes are still being followed: when a.h includes b.h and
    // b.h includes a.h, the third call returns here.
    if (FindEntry(path)) return true;
    OzmPlatformFileInfo info;
    FILE* in = OzmFileOpenRegular(path, info);
    if (!in) return false;
    const FileIdentity identity(info.device, info.inode);
    // Listed files have depth 0, so depth 200 still passes and 201 fails.
    if (depth > kMaxDepth)
    {
        std::fclose(in);
        return false;
    }
    const OzmString root = RootProcessPath.Get();
    OzmPlatformConfinedFolder folder;
    if (!OpenFolder(root, folder))
    {
        std::fclose(in);
        return false;
    }
    const OzmString name = OzmPathUtils::GetFileName(path, true);
    const OzmString stem = OzmPathUtils::GetFileName(path, false);
    const OzmString extension = OzmPathUtils::GetExtensionName(path);
    OzmString copyName = name;
    // A failed CreateFile may mean that the name is in use; HasEntry tells that case from other
    // failures, which end the loop. With "light.glsl" taken the next tries are "light1.glsl",
    // "light2.glsl" and so on.
    FILE* out = folder.CreateFile(copyName.Buffer());
    for (int i = 1; !out && i <= kMaxNumber && folder.HasEntry(copyName.Buffer()); ++i)
    {
        copyName = stem;
        copyName += i;
        if (!extension.IsEmpty())
        {
            copyName += ".";
            copyName += extension;
        }
        out = folder.CreateFile(copyName.Buffer());
    }
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    bool copied = OzmPlatformCopyFileData(in, out);
    std::fclose(in);
    // Buffered data may fail to reach the file only at the close, so its answer counts too.
    if (std::fclose(out) != 0) copied = false;
    if (!copied)
    {
        folder.DeleteFile(copyName.Buffer());
        return false;
    }
    OzmString copy = root;
    copy += copyName;
    // Added before the includes are followed: a cycle back to this file must find it, and the
    // copy's name is already final although its directives are not yet rewritten.
    AddEntry(path, copy.Buffer(), &identity);

    OzmString holder = OzmPathUtils::GetFolderName(path);
    // Lets names in the file resolve from the file's own folder. The project stays added while the
    // includes are processed and is removed at the end.
    if (!mResolver->AddProject(path, "", holder.Buffer())) return false;
    OzmShaderIncludeList list;
    bool result = true;
    if (CollectIncludes(path, list, *mResolver) && list.GetCount() > 0)
    {
        for (int i = 0; i < list.GetCount(); ++i)
            if (!ProcessFile(list.Get(i).mResolved.Buffer(), depth + 1)) result = false;
        if (result) result = RewriteIncludes(path, copy.Buffer(), list);
    }
    else
    {
        // Reached when the file has no directives, cannot be scanned or has a name that does not
        // resolve. The answer is not used: if no rewrite takes place, the plain copy made above
        // stands.
        RewriteIncludes(path, copy.Buffer(), list);
    }
    mResolver->RemoveProject(path);
    return result;
}

// Searches the raw text, not preprocessed source, so directives inside comments or inactive #if
// branches are taken too, and "# include" with a space is not.
bool OzmProcessorShaderDependency::CollectIncludes(const char* path, OzmShaderIncludeList& list,
                                                   OzmXRefManager& resolver)
{
    Text content;
    if (!path || !ReadLimited(path, content)) return false;
    const char* text = content.data();
    const size_t length = content.size();
    size_t p = 0;
    // The first test keeps the unsigned subtraction from wrapping; the second keeps memcmp within
    // the text.
    while (length > kDirectiveLength && p < length - kDirectiveLength)
    {
        if (std::memcmp(text + p, kDirective, kDirectiveLength) != 0)
        {
            ++p;
            continue;
        }
        // From the directive's last letter on, across line ends.
        size_t open = p + kDirectiveLength - 1;
        while (open < length && text[open] != '<' && text[open] != '"') ++open;
        size_t close = open + 1;
        if (open < length)
        {
            const char closing = text[open] == '<' ? '>' : '"';
            while (close < length && text[close] != closing) ++close;
        }
        if (open >= length || close >= length)
        {
            p += kDirectiveLength;
            continue;
        }
        // For "#include <a.h>" at p = 0, open is 9 and close 13: the name is the 3 characters from
        // 10, the directive the 14 characters from 0, and the scan goes on at 14.
        const OzmString name(text + open + 1, close - open - 1);
        OzmString resolved;
        if (!resolver.ResolveFileName(name.Buffer(), resolved)) return false;
        list.Add(OzmString(text + p, close + 1 - p), resolved);
        p = close + 1;
    }
    return true;
}

bool OzmProcessorShaderDependency::RewriteIncludes(const char* sourcePath, const char* copyPath,
                                                   const OzmShaderIncludeList& list)
{
    const OzmString root = RootProcessPath.Get();
    OzmString copyName;
    if (!sourcePath || !copyPath || root.IsEmpty() || !IsInside(root, copyPath, copyName)) return false;
    OzmArray<OzmString*> replacements;
    struct Owned
    {
        OzmArray<OzmString*>& mItems;
        ~Owned()
        {
            for (int i = 0; i < mItems.GetCount(); ++i) OzmHookDelete(mItems.GetAt(i));
        }
    } owned{replacements};
    // All replacements are built before the copy is opened, so a missing entry leaves it as it
    // was.
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const Entry* entry = FindEntry(list.Get(i).mResolved.Buffer());
        if (!entry) return false;
        OzmString replacement("#include \"");
        replacement += OzmPathUtils::GetRelativeFilePath(root.Buffer(), entry->mCopy.Buffer());
        replacement += "\"";
        replacements.Add(OzmHookNew<OzmString>(replacement));
    }
    Text content;
    // Starts from the source, not the copy, so a repeated call with the same entries gives the
    // same result.
    if (!ReadLimited(sourcePath, content)) return false;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const OzmString& directive = list.Get(i).mDirective;
        const OzmString& replacement = *replacements.GetAt(i);
        if (directive == replacement || directive.IsEmpty()) continue;
        // The search goes on behind the inserted text, so a replacement that contains the
        // directive is not replaced again. One list item changes all occurrences, which covers a
        // directive written twice.
        const size_t from = directive.GetLen();
        const size_t to = replacement.GetLen();
        for (size_t at = content.find(directive.Buffer(), 0, from); at != Text::npos;
             at = content.find(directive.Buffer(), at + to, from))
            content.replace(at, from, replacement.Buffer(), to);
    }
    OzmPlatformConfinedFolder folder;
    if (!OpenFolder(root, folder)) return false;
    FILE* out = folder.RewriteFile(copyName.Buffer());
    if (!out) return false;
    bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    if (std::fclose(out) != 0) written = false;
    return written;
}

OzmString OzmProcessorShaderDependency::GetCopyOf(const char* path) const
{
    const Entry* entry = path ? FindEntry(path) : nullptr;
    return entry ? entry->mCopy : OzmString();
}

// Compares texts first and asks the disk only when that finds nothing; the identity then matches
// another path to a file already copied. path must not be null. The pointer is valid until
// ClearTable.
const OzmProcessorShaderDependency::Entry* OzmProcessorShaderDependency::FindEntry(const char* path) const
{
    for (const Entry* entry = mTable[Bucket(path)]; entry; entry = entry->mNext)
        if (entry->mKey == path) return entry;
    OzmPlatformFileInfo info;
    if (!mByIdentity.GetCount() || !OzmFileStat(info, path)) return nullptr;
    const auto* found = mByIdentity.Find(FileIdentity(info.device, info.inode));
    return found ? found->GetValue() : nullptr;
}

void OzmProcessorShaderDependency::AddEntry(const char* path, const char* copy, const FileIdentity* identity)
{
    Entry* entry = OzmHookNew<Entry>(Entry{nullptr, OzmString(copy), OzmString(path)});
    Entry*& chain = mTable[Bucket(path)];
    entry->mNext = chain;
    chain = entry;
    if (identity) mByIdentity.Insert(*identity, entry);
}

// Both lookups are emptied together, since mByIdentity only borrows the entries deleted here.
void OzmProcessorShaderDependency::ClearTable()
{
    for (Entry*& chain : mTable)
        while (chain)
        {
            Entry* next = chain->mNext;
            OzmHookDelete(chain);
            chain = next;
        }
    mByIdentity.Clear();
}
