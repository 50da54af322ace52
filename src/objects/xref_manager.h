#pragma once
// OzmXRefManager: finds the files a scene refers to (textures, media,
// implementations) from the URLs in its string properties. A relative URL
// is looked for beside the document that owns the property, then in the
// named search folders (projects), in the order they were added.
//
// Lookups only test whether files exist and list folders: nothing is
// opened, written or fetched, and a URL is never taken as a network address.
// Not locked: used on the thread that uses its manager.

#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmDocument;
class OzmProperty;

class OzmXRefManager
{
public:
    static const char* sTemporaryFileProject;
    static const char* sConfigurationProject;
    static const char* sLocalizationProject;
    static const char* sEmbeddedFileProject;

    OzmXRefManager() = default;
    virtual ~OzmXRefManager();
    OzmXRefManager(const OzmXRefManager&) = delete;
    OzmXRefManager& operator=(const OzmXRefManager&) = delete;

    // ---- Projects --------------------------------------------------------

    // A project of that name (exact comparison) is overwritten; otherwise a
    // new one is appended. The url is stored cleaned. Always true.
    bool AddProject(const char* name, const char* extension, const char* url);
    bool AddProject(const char* name, const char* url) { return AddProject(name, "", url); }
    // Removes the first project of that name; false when there is none.
    bool RemoveProject(const char* name);
    void RemoveAllProjects();
    int GetProjectCount() const { return mProjects.GetCount(); }
    // Null outside [0, count).
    const char* GetProjectUrlAt(int index) const;
    // The url of the first project of that name, or null.
    const char* ProjectUrl(const char* name) const;

    // ---- URLs of a property ----------------------------------------------

    // The number of '|'-separated URLs in the property's text.
    static int CountUrls(const OzmProperty& property);
    // The index-th URL, cleaned.
    static OzmString UrlAt(const OzmProperty& property, int index);
    static bool IsRelativeUrlAt(const OzmProperty& property, int index);
    // ResolveUrl of UrlAt with the document of the property's object.
    bool ResolveUrlAt(const OzmProperty& property, int index, OzmString& resolved) const;

    // ---- Resolution ------------------------------------------------------

    // Where url is: a relative url beside document (embedded, document and
    // media folders, then those of the source document), then in the
    // projects; an absolute one as it is, or, when missing, by its path
    // relative to each document folder in the projects. False when not
    // found, with resolved "" for an empty url and the url itself otherwise.
    bool ResolveUrl(const char* url, const OzmDocument* document, OzmString& resolved) const;
    // name itself when absolute; otherwise the first project holding it,
    // then the first holding its file name alone. False when not found,
    // with resolved the cleaned name (unchanged for a null name).
    bool FindInProjects(const char* name, OzmString& resolved) const;
    // The name other components know FindInProjects by.
    bool ResolveFileName(const char* name, OzmString& resolved) const { return FindInProjects(name, resolved); }
    // The first file whose name begins with the file part of prefix
    // (ignoring case) and, unless extension is null, has that extension
    // (ignoring case; a leading '.' is dropped, "" means none): in the
    // folder of an absolute prefix, else in document's folders and then in
    // the projects.
    bool FindFirstMatchingFile(const char* prefix, const char* extension, const OzmDocument* document,
                               OzmString& found) const;
    bool GetFirstMatchingUrl(const char* prefix, const char* extension, const OzmDocument* document,
                             OzmString& found) const
    {
        return FindFirstMatchingFile(prefix, extension, document, found);
    }

private:
    struct Project
    {
        OzmString mName;
        OzmString mExtension;
        OzmString mUrl;
    };

    int FindProject(const char* name) const;

    OzmArray<Project*> mProjects;
};
