#pragma once
// OzmXliffCatalog: a family of XLIFF files in one folder that share a name
// prefix, one file per language, named prefix "-" language "." extension
// ("xlf"). The folder is scanned once, on the first request; the "en" file
// is then loaded and made the current table, other languages on request.
// Every operation holds the catalogue's lock. A table handed out is read
// without it and stays valid until Unload or the catalogue's destruction.

#include "base/ozm_string.h"

class OzmXliffTable;

class OzmXliffCatalog
{
public:
    OzmXliffCatalog();
    ~OzmXliffCatalog();

    // Null or empty values are ignored.
    void SetFolder(const char* path);
    void SetPrefix(const char* prefix);
    OzmString GetPrefix() const;

    // Enters the languages of the folder's matching files, then loads the
    // "en" table; once only, until Unload. Names match the prefix ignoring
    // case and the extension exactly. Without a prefix nothing is scanned.
    void LoadFolder();
    // The table of language, loaded on first request; null for a null or
    // empty language and when its file is missing or not well-formed.
    OzmXliffTable* GetTable(const char* language);
    // The table of "en"; null when there is none.
    OzmXliffTable* GetCurrentTable();
    // The file of language's table inside the folder.
    OzmString GetFilePath(const char* language);
    // Destroys every table and returns to the state before the first scan.
    void Unload();

private:
    OzmXliffCatalog(const OzmXliffCatalog&) = delete;
    OzmXliffCatalog& operator=(const OzmXliffCatalog&) = delete;

    struct State;
    OzmXliffTable* LoadTable(const char* language, const char* scannedName);

    State* mState;
};
