#pragma once
// OzmXliffTable: the translations of one language read from an XLIFF file, a
// map from message id (or, for units without an id, the source text) to
// translated text. Every text the table holds is stored once in its own
// string pool and lives as long as the table. Tables are not locked: once
// loaded they are only read.

#include "base/ozm_string.h"
#include "base/red_black_tree.h"

class OzmXliffTable
{
public:
    explicit OzmXliffTable(const char* language);
    ~OzmXliffTable();

    // A table for language read from the file at path (allocated with
    // OzmHookNew, released with OzmHookDelete); null when the file is missing
    // or not well-formed.
    static OzmXliffTable* LoadFile(const char* language, const char* path);

    // Adds the units of the file at path; false when it is missing or not
    // well-formed, true otherwise, however many units were taken. Only "file"
    // elements with the source language "en" and no target language or this
    // table's are read. External DTDs and entities are never loaded.
    bool Parse(const char* path);

    // Files text under id, or under source when id is empty; nothing for a
    // null text or when both are empty. A later entry replaces one of the
    // same key.
    void Add(const char* id, const char* source, const char* text);
    // The translated text filed under key, or null.
    const char* Find(const char* key) const;
    // The translation of a non-empty id that is present; otherwise
    // defaultText when it is given, else id.
    const char* Translate(const char* id, const char* defaultText = nullptr) const;
    bool Contains(const char* id) const;

    const char* GetLanguage() const { return mLanguage.Buffer(); }
    int GetCount() const { return mEntries.GetCount(); }

private:
    OzmXliffTable(const OzmXliffTable&) = delete;
    OzmXliffTable& operator=(const OzmXliffTable&) = delete;

    // Byte-wise order on unsigned bytes.
    struct TextLess
    {
        bool operator()(const char* a, const char* b) const;
    };
    struct Entry
    {
        const char* mKey;
        const char* mSource;  // null when the unit had none
        const char* mText;
    };

    // The pooled copy of text, added when absent.
    const char* Pool(const char* text);
    const Entry* FindEntry(const char* key) const;

    OzmString mLanguage;
    OzmMap<const char*, Entry, TextLess> mEntries;
    OzmSet<const char*, TextLess> mPool;
};
