/*
 * Resolves a URL by building candidate paths in a fixed order and taking the first that exists on
 * disk. ResolveUrl tries the folders derived from the document and falls back on FindInProjects,
 * which walks mProjects; FindFirstMatchingFile visits the same places but lists folders and
 * compares name beginnings. The project list is the only state held between calls, and its order
 * decides which of several matches wins. The document's folders are worked out afresh at each
 * lookup.
 */
#include "objects/xref_manager.h"

#include <cstring>

#include "base/file_utils.h"
#include "base/folder.h"
#include "base/hook_new.h"
#include "base/path_utils.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/object.h"
#include "objects/property.h"
#include "platform/text_case.h"

const char* OzmXRefManager::sTemporaryFileProject = "TemporaryFileProject";
const char* OzmXRefManager::sConfigurationProject = "ConfigurationProject";
const char* OzmXRefManager::sLocalizationProject = "LocalizationProject";
const char* OzmXRefManager::sEmbeddedFileProject = "EmbeddedFileProject";

namespace {
// The folders of a document, in the order they are searched; the embedded
// folder takes part only when it is set.
struct DocumentFolders
{
    // Slot 0 is the embedded folder, 1 the document's folder, 2 its media folder, and 3 and 4 the
    // same pair for the source document. A slot whose URL is empty stays an empty string.
    OzmString mFolders[5];
    bool mHasEmbedded = false;

    explicit DocumentFolders(const OzmDocument* document)
    {
        const OzmDocumentInfo* info = document ? document->GetDocumentInfo() : nullptr;
        if (!info) return;
        OzmString embedded = info->DocumentEmbeddedUrl.Get();
        if (!embedded.IsEmpty()) mFolders[0] = OzmPathUtils::Clean(embedded) + "/";
        mHasEmbedded = !embedded.IsEmpty();
        SetFrom(info->DocumentUrl.Get(), mFolders[1], mFolders[2]);
        SetFrom(info->SrcDocumentUrl.Get(), mFolders[3], mFolders[4]);
    }

    // For "/a/scene.ozm" folder becomes "/a/" and media "/a/scene.ozd/": the media folder sits
    // beside the document and shares its base name.
    static void SetFrom(const OzmString& url, OzmString& folder, OzmString& media)
    {
        if (url.IsEmpty()) return;
        folder = OzmPathUtils::Clean(OzmPathUtils::GetFolderName(url) + "/");
        media = OzmPathUtils::Clean(OzmPathUtils::ChangeExtension(url, ".ozd")) + "/";
    }

    int First() const { return mHasEmbedded ? 0 : 1; }
};

// A folder counts as found too, so a URL that names a directory resolves.
bool Exists(const OzmString& path)
{
    return OzmFileOrFolderExists(path.Buffer());
}

// The first regular entry of folder + the folder part of name whose name
// begins with name's file part and, when extension is not null, whose
// extension equals it; both compared ignoring case.
bool FindInFolder(const char* folder, const char* name, const char* extension, OzmString& found)
{
    // The folder part of name moves the search down: folder "/p" with name "tex/wood" lists
    // "/p/tex" and accepts "Wood_01.png". Of several matches the first in listing order is taken;
    // nothing is sorted here.
    OzmString nameFolder = OzmPathUtils::GetFolderName(name);
    OzmString searched = OzmPathUtils::Resolve(OzmPathUtils::Bind(folder, nameFolder, true));
    OzmString start = OzmPathUtils::GetFileName(name, true);
    OzmFolder listing;
    if (!listing.Open(searched.Buffer())) return false;
    do {
        if (listing.GetEntryType() == OzmFolder::eFolderEntry) continue;
        OzmString entry = listing.GetEntryName();
        if (OzmPlatformCompareNoCase(entry.Buffer(), start.Buffer(), start.Size()) != 0) continue;
        if (extension && OzmPathUtils::GetExtensionName(entry).CompareNoCase(extension) != 0) continue;
        found = OzmPathUtils::Bind(searched, entry, true);
        return true;
    } while (listing.Next());
    return false;
}
}  // namespace

OzmXRefManager::~OzmXRefManager()
{
    RemoveAllProjects();
}

// ---- Projects -----------------------------------------------------------------

int OzmXRefManager::FindProject(const char* name) const
{
    // A null name is the same as "", so either one finds the nameless project.
    const char* wanted = name ? name : "";
    for (int i = 0; i < mProjects.GetCount(); ++i)
        if (mProjects.GetAt(i)->mName == wanted) return i;
    return -1;
}

bool OzmXRefManager::AddProject(const char* name, const char* extension, const char* url)
{
    OzmString cleaned = OzmPathUtils::Clean(url ? url : "");
    // Overwriting keeps the project's place in the list and so its search priority. As a known
    // name is never appended again, names stay unique.
    int index = FindProject(name);
    Project* project;
    if (index >= 0)
        project = mProjects.GetAt(index);
    else
    {
        project = OzmHookNew<Project>();
        // The list owns the project only once Add returns; if Add throws, the project must be
        // freed here or it would leak.
        try
        {
            mProjects.Add(project);
        }
        catch (...)
        {
            OzmHookDelete(project);
            throw;
        }
    }
    project->mName = name ? name : "";
    project->mExtension = extension ? extension : "";
    project->mUrl = cleaned;
    return true;
}

bool OzmXRefManager::RemoveProject(const char* name)
{
    int index = FindProject(name);
    if (index < 0) return false;
    OzmHookDelete(mProjects.RemoveAt(index));
    return true;
}

void OzmXRefManager::RemoveAllProjects()
{
    while (mProjects.GetCount() > 0) OzmHookDelete(mProjects.RemoveLast());
    mProjects.Clear();
}

const char* OzmXRefManager::GetProjectUrlAt(int index) const
{
    // The text belongs to the project, so the pointer lasts only until that project is overwritten
    // or removed.
    return index >= 0 && index < mProjects.GetCount() ? mProjects.GetAt(index)->mUrl.Buffer() : nullptr;
}

const char* OzmXRefManager::ProjectUrl(const char* name) const
{
    int index = FindProject(name);
    return index >= 0 ? mProjects.GetAt(index)->mUrl.Buffer() : nullptr;
}

// ---- URLs of a property ------------------------------------------------------------

int OzmXRefManager::CountUrls(const OzmProperty& property)
{
    return OzmPropertyString(property).Get().GetTokenCount("|");
}

OzmString OzmXRefManager::UrlAt(const OzmProperty& property, int index)
{
    return OzmPathUtils::Clean(OzmPropertyString(property).Get().GetToken(index, "|"));
}

bool OzmXRefManager::IsRelativeUrlAt(const OzmProperty& property, int index)
{
    return OzmPathUtils::IsRelative(UrlAt(property, index));
}

bool OzmXRefManager::ResolveUrlAt(const OzmProperty& property, int index, OzmString& resolved) const
{
    OzmObject* owner = property.GetOzmObject();
    return ResolveUrl(UrlAt(property, index), owner ? owner->GetDocument() : nullptr, resolved);
}

// ---- Resolution ----------------------------------------------------------------------

bool OzmXRefManager::ResolveUrl(const char* url, const OzmDocument* document, OzmString& resolved) const
{
    if (!url || !*url)
    {
        resolved = "";
        return false;
    }
    if (OzmPathUtils::IsRelative(url))
    {
        if (document)
        {
            DocumentFolders folders(document);
            for (int i = folders.First(); i < 5; ++i)
            {
                OzmString candidate = OzmPathUtils::Bind(folders.mFolders[i], url, false);
                if (Exists(candidate))
                {
                    resolved = candidate;
                    return true;
                }
            }
        }
        return FindInProjects(url, resolved);
    }
    if (OzmFileOrFolderExists(url))
    {
        resolved = url;
        return true;
    }
    if (document)
    {
        // A missing absolute file may still lie under a project with the same layout. With
        // document folder "/old/" and url "/old/tex/a.png" the relative path is "tex/a.png", so a
        // project at "/lib" is tried for "/lib/tex/a.png" and then "/lib/a.png". Without a
        // document this search is skipped.
        DocumentFolders folders(document);
        OzmString cleanUrl = OzmPathUtils::Clean(url);
        for (int i = folders.First(); i < 5; ++i)
        {
            OzmString relative = OzmPathUtils::GetRelativePath(OzmPathUtils::Clean(folders.mFolders[i]), cleanUrl);
            if (FindInProjects(relative, resolved)) return true;
        }
    }
    // FindInProjects writes to resolved even when it fails, so the url has to be put back.
    resolved = url;
    return false;
}

bool OzmXRefManager::FindInProjects(const char* name, OzmString& resolved) const
{
    // Makes at most two passes for a relative name: "tex/a.png" is tried in every project first,
    // then "a.png" alone. A full match in the last project therefore beats a bare file name in the
    // first.
    for (OzmString current(name ? name : "");;)
    {
        if (!name) return false;
        if (!OzmPathUtils::IsRelative(current))
        {
            resolved = OzmPathUtils::Clean(current);
            return Exists(current);
        }
        for (int i = 0; i < mProjects.GetCount(); ++i)
        {
            OzmString candidate = OzmPathUtils::Bind(mProjects.GetAt(i)->mUrl, current, false);
            if (Exists(candidate))
            {
                resolved = OzmPathUtils::Clean(candidate);
                return true;
            }
        }
        OzmString fileName = OzmPathUtils::GetFileName(current, true);
        // Stops when there is no folder part left to drop, which ends the second pass at the
        // latest. After that pass resolved holds the bare "a.png", not "tex/a.png".
        if (fileName.IsEmpty() || fileName == current)
        {
            resolved = OzmPathUtils::Clean(current);
            return false;
        }
        current = fileName;
    }
}

bool OzmXRefManager::FindFirstMatchingFile(const char* prefix, const char* extension, const OzmDocument* document,
                                           OzmString& found) const
{
    if (!prefix) return false;
    if (extension && *extension == '.') ++extension;
    if (!OzmPathUtils::IsRelative(prefix))
    {
        // Only the file part is passed on, because FindInFolder appends the folder part of its
        // name to folder; the whole prefix would bring the folder in twice.
        OzmString folder = OzmPathUtils::GetFolderName(prefix);
        return FindInFolder(folder, OzmPathUtils::GetFileName(prefix, true), extension, found);
    }
    if (document && document->GetDocumentInfo())
    {
        DocumentFolders folders(document);
        for (int i = folders.First(); i < 5; ++i)
            if (FindInFolder(folders.mFolders[i], prefix, extension, found)) return true;
    }
    for (int i = 0; i < mProjects.GetCount(); ++i)
        if (FindInFolder(mProjects.GetAt(i)->mUrl, prefix, extension, found)) return true;
    return false;
}
