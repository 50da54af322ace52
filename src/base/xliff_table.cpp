#include "base/xliff_table.h"

#include <cstring>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/xml_reader.h"
#include "platform/text_case.h"

namespace {
// Element names compare ignoring the case of ASCII letters, whatever the
// locale.
bool IsNamed(const OzmXmlElement& element, const char* name)
{
    const char* a = element.Name();
    for (;; ++a, ++name)
    {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*name);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

// An attribute's declared value ("" when absent).
class Attribute
{
public:
    Attribute(const OzmXmlElement& node, const char* name) : mValue(node.DeclaredAttribute(name)) {}
    // xml:lang and the like.
    Attribute(const OzmXmlElement& node, const char* name, const char* space)
        : mValue(node.DeclaredAttribute(name, space))
    {}

    bool IsEmpty() const { return mValue.IsEmpty(); }
    const char* Get() const { return mValue.Buffer(); }
    // Language tags compare ignoring case.
    bool Is(const char* text) const { return !IsEmpty() && OzmPlatformCompareNoCase(mValue.Buffer(), text) == 0; }

private:
    OzmString mValue;
};

// Id and source of the unit being read; they persist across the callbacks
// of one walk.
struct ParseState
{
    OzmXliffTable* mTable;
    OzmString mId;
    OzmString mSource;
};

bool ReadNode(OzmXmlElement node, void* userData)
{
    ParseState& state = *static_cast<ParseState*>(userData);
    if (IsNamed(node, "file"))
    {
        Attribute source(node, "source-language");
        Attribute target(node, "target-language");
        return source.Is("en") && (target.IsEmpty() || target.Is(state.mTable->GetLanguage()));
    }
    if (IsNamed(node, "trans-unit"))
    {
        Attribute id(node, "id");
        state.mId = id.Get();
        // A unit without a source of its own must not take the previous one's.
        state.mSource.Clear();
        return true;
    }
    if (IsNamed(node, "source"))
    {
        Attribute lang(node, "lang", OzmXmlReader::kXmlNamespace);
        if (!lang.IsEmpty() && !lang.Is("en"))
            state.mSource.Clear();
        else if (const char* text = node.LeadingText())
            state.mSource = text;
        return true;
    }
    if (IsNamed(node, "target"))
    {
        if (state.mId.IsEmpty() && state.mSource.IsEmpty()) return true;
        Attribute lang(node, "lang", OzmXmlReader::kXmlNamespace);
        if (!lang.IsEmpty() && !lang.Is(state.mTable->GetLanguage())) return true;
        if (const char* text = node.LeadingText()) state.mTable->Add(state.mId, state.mSource, text);
        return true;
    }
    return true;
}
}  // namespace

bool OzmXliffTable::TextLess::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

OzmXliffTable::OzmXliffTable(const char* language) : mLanguage(language) {}

OzmXliffTable::~OzmXliffTable()
{
    mEntries.Clear();
    for (auto* node = mPool.Minimum(); node; node = node->Successor()) OzmMemFree(const_cast<char*>(node->GetKey()));
    mPool.Clear();
}

OzmXliffTable* OzmXliffTable::LoadFile(const char* language, const char* path)
{
    OzmXliffTable* table = OzmHookNew<OzmXliffTable>(language);
    bool parsed;
    try
    {
        parsed = table->Parse(path);
    }
    catch (...)
    {
        OzmHookDelete(table);
        throw;
    }
    if (parsed) return table;
    OzmHookDelete(table);
    return nullptr;
}

bool OzmXliffTable::Parse(const char* path)
{
    // Only a regular file, read through our own handle: the path is ours
    // to interpret (either separator), never a URL to fetch or decompress,
    // and a pipe could block the reader (and the catalogue's lock) for
    // good. Network access is refused and no entity is substituted; the
    // file's faults are not printed: a file that does not parse gives no
    // table.
    OzmXmlReader document;
    if (!document.ParseFile(path)) return false;
    ParseState state{this, OzmString(), OzmString()};
    document.Walk(document.Root(), &ReadNode, &state);
    return true;
}

const char* OzmXliffTable::Pool(const char* text)
{
    if (auto* node = mPool.FindBy([text](const char* pooled) { return std::strcmp(text, pooled); }))
        return node->GetKey();
    char* copy = OzmMemStrDup(text);
    try
    {
        mPool.Insert(copy);
    }
    catch (...)
    {
        OzmMemFree(copy);
        throw;
    }
    return copy;
}

void OzmXliffTable::Add(const char* id, const char* source, const char* text)
{
    if (!text) return;
    bool hasId = id && id[0];
    bool hasSource = source && source[0];
    if (!hasId && !hasSource) return;
    Entry entry;
    entry.mText = Pool(text);
    entry.mSource = hasSource ? Pool(source) : nullptr;
    entry.mKey = hasId ? Pool(id) : entry.mSource;
    auto inserted = mEntries.Insert(entry.mKey, entry);
    if (!inserted.mSecond) inserted.mFirst->SetValue(entry);
}

const OzmXliffTable::Entry* OzmXliffTable::FindEntry(const char* key) const
{
    if (!key) return nullptr;
    auto* node = mEntries.FindBy([key](const char* entryKey) { return std::strcmp(key, entryKey); });
    return node ? &node->GetValue() : nullptr;
}

const char* OzmXliffTable::Find(const char* key) const
{
    const Entry* entry = FindEntry(key);
    return entry ? entry->mText : nullptr;
}

const char* OzmXliffTable::Translate(const char* id, const char* defaultText) const
{
    if (id && id[0])
    {
        if (const char* text = Find(id)) return text;
    }
    return defaultText ? defaultText : id;
}

bool OzmXliffTable::Contains(const char* id) const
{
    return id && id[0] && FindEntry(id);
}
