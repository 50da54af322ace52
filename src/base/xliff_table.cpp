#include "base/xliff_table.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "base/alloc.h"
#include "base/file_utils.h"
#include "base/hook_new.h"
#include "base/xml_walk.h"
#include "platform/text_case.h"

namespace {
// Network access is refused; with neither entity substitution nor DTD loading
// asked for, external DTDs and entities are not read either. The file's
// faults are not printed: a file that does not parse gives no table.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

const char* Text(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

const xmlChar* Name(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// An attribute value, released with libxml2's free function.
class Attribute
{
public:
    Attribute(xmlNode* node, const char* name) : mValue(xmlGetProp(node, Name(name))) {}
    // xml:lang and the like.
    Attribute(xmlNode* node, const char* name, const xmlChar* space) : mValue(xmlGetNsProp(node, Name(name), space)) {}
    ~Attribute() { xmlFree(mValue); }
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    bool IsEmpty() const { return !mValue || !mValue[0]; }
    const char* Get() const { return mValue ? Text(mValue) : ""; }
    // Language tags compare ignoring case.
    bool Is(const char* text) const { return mValue && OzmPlatformCompareNoCase(Text(mValue), text) == 0; }

private:
    xmlChar* mValue;
};

// Id and source of the unit being read; they persist across the callbacks
// of one walk.
struct ParseState
{
    OzmXliffTable* mTable;
    OzmString mId;
    OzmString mSource;
};

const char* FirstText(xmlNode* node)
{
    xmlNode* child = node->children;
    return child && child->type == XML_TEXT_NODE && child->content ? Text(child->content) : nullptr;
}

bool ReadNode(xmlNode* node, void* userData)
{
    if (node->type != XML_ELEMENT_NODE) return true;
    ParseState& state = *static_cast<ParseState*>(userData);
    const xmlChar* name = node->name;

    if (xmlStrcasecmp(name, Name("file")) == 0)
    {
        Attribute source(node, "source-language");
        Attribute target(node, "target-language");
        return source.Is("en") && (target.IsEmpty() || target.Is(state.mTable->GetLanguage()));
    }
    if (xmlStrcasecmp(name, Name("trans-unit")) == 0)
    {
        Attribute id(node, "id");
        state.mId = id.Get();
        // A unit without a source of its own must not take the previous one's.
        state.mSource.Clear();
        return true;
    }
    if (xmlStrcasecmp(name, Name("source")) == 0)
    {
        Attribute lang(node, "lang", XML_XML_NAMESPACE);
        if (!lang.IsEmpty() && !lang.Is("en"))
            state.mSource.Clear();
        else if (const char* text = FirstText(node))
            state.mSource = text;
        return true;
    }
    if (xmlStrcasecmp(name, Name("target")) == 0)
    {
        if (state.mId.IsEmpty() && state.mSource.IsEmpty()) return true;
        Attribute lang(node, "lang", XML_XML_NAMESPACE);
        if (!lang.IsEmpty() && !lang.Is(state.mTable->GetLanguage())) return true;
        if (const char* text = FirstText(node)) state.mTable->Add(state.mId, state.mSource, text);
        return true;
    }
    return true;
}

// libxml2 sets up its globals on first use; two first parses on different
// threads must not both do it. Asked on every parse, since the last manager
// tears the library down again.
void InitXmlLibrary()
{
    static std::mutex sLock;
    std::lock_guard<std::mutex> lock(sLock);
    xmlInitParser();
}

class OpenFile
{
public:
    explicit OpenFile(const char* path) : mFile(OzmFileOpen(path, "rb")) {}
    ~OpenFile()
    {
        if (mFile) std::fclose(mFile);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    FILE* Get() const { return mFile; }

private:
    FILE* mFile;
};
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
    // Only a regular file: a folder would fail noisily and a pipe could
    // block the reader (and the catalogue's lock) for good.
    OzmPlatformFileInfo record;
    if (!OzmFileStat(record, path) || record.type != eOzmPlatformRegularFile) return false;
    // Read through our own handle: the path is ours to interpret (either
    // separator), never a URL for libxml2 to fetch or decompress.
    OpenFile file(path);
    if (!file.Get()) return false;
    InitXmlLibrary();
    xmlDoc* document = xmlReadFd(fileno(file.Get()), nullptr, nullptr, kParseOptions);
    if (!document) return false;
    ParseState state{this, OzmString(), OzmString()};
    try
    {
        OzmXmlWalkElements(xmlDocGetRootElement(document), &ReadNode, &state);
    }
    catch (...)
    {
        xmlFreeDoc(document);
        throw;
    }
    xmlFreeDoc(document);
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
