#include "base/xml_reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "base/file_utils.h"

namespace {
const char* C(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

xmlNode* NodeOf(void* node)
{
    return static_cast<xmlNode*>(node);
}

bool Named(const xmlNode* node, const char* name)
{
    return !name || std::strcmp(C(node->name), name) == 0;
}

// The first element at or after node among its siblings, with that name.
xmlNode* ElementFrom(xmlNode* node, const char* name)
{
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && Named(node, name)) return node;
    return nullptr;
}

// The first element at or after node among its siblings whose name is the
// document's copy key.
xmlNode* ElementKeyed(xmlNode* node, const void* key)
{
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && node->name == key) return node;
    return nullptr;
}

// What a name no element or attribute of the document has is looked up as.
const char kAbsent = 0;

std::atomic<size_t> sNameSlots{0};

bool IsText(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

// A text node whose text stayed in the mapped file: its view, no content.
const std::string_view* InPlace(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE ? static_cast<const std::string_view*>(node->_private) : nullptr;
}

std::string_view TextOf(const xmlNode* node)
{
    if (const std::string_view* text = InPlace(node)) return *text;
    return node->content ? std::string_view(C(node->content)) : std::string_view();
}

// Gives a text node in place the copy of its text that libxml2 would have
// made.
void CopyText(xmlNode* node)
{
    const std::string_view* text = InPlace(node);
    node->content = xmlStrndup(reinterpret_cast<const xmlChar*>(text->data()), int(text->size()));
    node->_private = nullptr;
}

// The text of the text nodes among first and its siblings: in place when
// there is one, else joined into scratch. A text in place has no NUL.
std::string_view JoinText(xmlNode* first, OzmString& scratch)
{
    std::string_view only;
    int pieces = 0;
    for (xmlNode* node = first; node; node = node->next)
        if (IsText(node))
            if (const std::string_view text = TextOf(node); !text.empty())
            {
                only = text;
                ++pieces;
            }
    if (pieces == 0) return std::string_view("", 0);
    if (pieces == 1) return only;
    scratch.Clear();
    for (xmlNode* node = first; node; node = node->next)
        if (IsText(node))
        {
            const std::string_view text = TextOf(node);
            scratch.Append(text.data(), text.size());
        }
    return std::string_view(scratch.Buffer(), scratch.GetLen());
}

// An attribute's value as Attribute gives it. Most are one text node, read
// without a join or a length.
const char* ValueOf(const xmlAttr* attribute, OzmString& scratch)
{
    const xmlNode* only = attribute->children;
    if (only && !only->next && only->type == XML_TEXT_NODE && !InPlace(only) && only->content && *only->content)
        return C(only->content);
    // One piece ends at its own NUL; joined text at the scratch's.
    return JoinText(attribute->children, scratch).data();
}

struct ParseState
{
    bool mDoctype = false;
    bool mFatal = false;
    long mLine = 0;
    // The document's own parser, its element handler, and what that saw.
    const xmlParserCtxt* mParser = nullptr;
    startElementNsSAX2Func mStart = nullptr;
    long long mElements = 0;
    int mDepth = 0;
    // The mapped document whose text may stay in place, and the views of
    // the text that does.
    const char* mBegin = nullptr;
    const char* mEnd = nullptr;
    std::deque<std::string_view>* mInPlace = nullptr;
};

// In place of the tree builder's text handler while the file is mapped: a
// text node whose text arrives as one run of the file's own bytes keeps a
// view of them instead of a copy. Anything else (a reference, a line end
// libxml2 rewrites, another encoding, text past libxml2's size limit) goes
// to the tree builder, the node's text copied first, as it would have been.
void KeepText(void* context, const xmlChar* chars, int length)
{
    xmlParserCtxt* parser = static_cast<xmlParserCtxt*>(context);
    const ParseState* state = static_cast<const ParseState*>(parser->_private);
    xmlNode* parent = parser->node;
    xmlNode* last = parent ? parent->last : nullptr;
    std::string_view* kept = last ? const_cast<std::string_view*>(InPlace(last)) : nullptr;
    // Where the bytes lie in the file: libxml2 reads the document entity
    // through a buffer that counts what it dropped. They are compared, so
    // that nothing libxml2 changed is taken from the file.
    const xmlParserInput* input = parser->input;
    const char* text = nullptr;
    if (parent && length > 0 && parser->inputNr == 1 && input && input->buf && !input->buf->encoder && input->base &&
        chars >= input->base && chars + length <= input->end)
    {
        const size_t at = size_t(input->consumed) + size_t(chars - input->base);
        const size_t size = size_t(state->mEnd - state->mBegin);
        if (at <= size && size_t(length) <= size - at && std::memcmp(state->mBegin + at, chars, size_t(length)) == 0)
            text = state->mBegin + at;
    }
    if (text)
    {
        if (kept && kept->data() + kept->size() == text &&
            ((parser->options & XML_PARSE_HUGE) || kept->size() + size_t(length) <= XML_MAX_TEXT_LENGTH))
        {
            *kept = std::string_view(kept->data(), kept->size() + size_t(length));
            return;
        }
        if (!last || last->type != XML_TEXT_NODE)
        {
            xmlNode* node = xmlNewDocTextLen(parent->doc, nullptr, 0);
            if (!node) return xmlSAX2Characters(context, chars, length);
            state->mInPlace->emplace_back(text, size_t(length));
            node->_private = &state->mInPlace->back();
            // Lines as the tree builder keeps them for its text nodes.
            if (parser->linenumbers)
            {
                const int line = input->line;
                node->line = line < 65535 ? static_cast<unsigned short>(line) : 65535;
                if (line >= 65535 && (parser->options & XML_PARSE_BIG_LINES))
                    node->psvi = reinterpret_cast<void*>(static_cast<ptrdiff_t>(line));
            }
            node->parent = parent;
            node->prev = last;
            if (last)
                last->next = node;
            else
                parent->children = node;
            parent->last = node;
            return;
        }
    }
    if (kept)
    {
        // The tree builder appends to the text it made last.
        CopyText(last);
        parser->nodelen = int(std::strlen(C(last->content)));
        parser->nodemem = parser->nodelen + 1;
    }
    xmlSAX2Characters(context, chars, length);
}

// The tree builder's element handler, counting the elements of the document
// and their depth as they are made: no walk of the tree afterwards.
void CountElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, int namespaces,
                  const xmlChar** spaces, int attributes, int defaulted, const xmlChar** values)
{
    xmlParserCtxt* parser = static_cast<xmlParserCtxt*>(context);
    ParseState* state = static_cast<ParseState*>(parser->_private);
    state->mStart(context, name, prefix, uri, namespaces, spaces, attributes, defaulted, values);
    // An entity's content is parsed apart, with a parser of its own; its
    // elements are no elements of the document.
    if (parser != state->mParser) return;
    ++state->mElements;
    // The element is pushed on the open ones after this call.
    state->mDepth = std::max(state->mDepth, parser->nameNr + 1);
}

// In place of the tree builder's DOCTYPE handler: nothing after a DOCTYPE
// is parsed.
void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    xmlParserCtxt* parser = static_cast<xmlParserCtxt*>(context);
    ParseState* state = static_cast<ParseState*>(parser->_private);
    state->mDoctype = true;
    state->mLine = parser->input ? long(parser->input->line) : 0;
    xmlStopParser(parser);
}

// The mapped file read as read(2) reads a regular file: the same bytes in
// the same pieces, so libxml2 parses exactly as from the descriptor, with
// no call into the system per piece.
struct MappedInput
{
    const char* mNext;
    const char* mEnd;

    static int Read(void* context, char* buffer, int length)
    {
        MappedInput* input = static_cast<MappedInput*>(context);
        const size_t size = std::min(size_t(length > 0 ? length : 0), size_t(input->mEnd - input->mNext));
        std::memcpy(buffer, input->mNext, size);
        input->mNext += size;
        return int(size);
    }
};

// libxml2 sets up its globals on first use; two first parses on different
// threads must not both do it. Asked on every parse, since the last manager
// may tear the library down again.
void InitLibrary()
{
    static std::mutex sLock;
    std::lock_guard<std::mutex> lock(sLock);
    xmlInitParser();
}
}  // namespace

// --- OzmXmlName ---------------------------------------------------------------

OzmXmlName::OzmXmlName(const char* text) : mText(text), mSlot(sNameSlots.fetch_add(1)) {}

// --- OzmXmlElement ------------------------------------------------------------

const char* OzmXmlElement::Name() const
{
    return mNode ? C(NodeOf(mNode)->name) : "";
}

bool OzmXmlElement::Is(const char* name) const
{
    return mNode && name && std::strcmp(Name(), name) == 0;
}

bool OzmXmlElement::Is(const OzmXmlName& name) const
{
    if (!mNode) return false;
    const void* key = mReader->Find(name);
    return key ? NodeOf(mNode)->name == key : Is(name.Text());
}

OzmXmlElement OzmXmlElement::FirstChild(const OzmXmlName& name) const
{
    if (!mNode) return OzmXmlElement();
    const void* key = mReader->Find(name);
    return key ? OzmXmlElement(mReader, ElementKeyed(NodeOf(mNode)->children, key)) : FirstChild(name.Text());
}

OzmXmlElement OzmXmlElement::Next(const OzmXmlName& name) const
{
    if (!mNode) return OzmXmlElement();
    const void* key = mReader->Find(name);
    return key ? OzmXmlElement(mReader, ElementKeyed(NodeOf(mNode)->next, key)) : Next(name.Text());
}

OzmXmlElement OzmXmlElement::FirstChild(const char* name) const
{
    return mNode ? OzmXmlElement(mReader, ElementFrom(NodeOf(mNode)->children, name)) : OzmXmlElement();
}

OzmXmlElement OzmXmlElement::Next(const char* name) const
{
    return mNode ? OzmXmlElement(mReader, ElementFrom(NodeOf(mNode)->next, name)) : OzmXmlElement();
}

OzmXmlElement OzmXmlElement::Parent() const
{
    xmlNode* parent = mNode ? NodeOf(mNode)->parent : nullptr;
    return parent && parent->type == XML_ELEMENT_NODE ? OzmXmlElement(mReader, parent) : OzmXmlElement();
}

const char* OzmXmlElement::Attribute(const char* name) const
{
    if (!mNode || !name) return nullptr;
    for (xmlAttr* attribute = NodeOf(mNode)->properties; attribute; attribute = attribute->next)
    {
        if (std::strcmp(C(attribute->name), name) == 0) return ValueOf(attribute, mReader->mScratch);
    }
    return nullptr;
}

const char* OzmXmlElement::Attribute(const OzmXmlName& name) const
{
    if (!mNode) return nullptr;
    const void* key = mReader->Find(name);
    if (!key) return Attribute(name.Text());
    for (xmlAttr* attribute = NodeOf(mNode)->properties; attribute; attribute = attribute->next)
        if (attribute->name == key) return ValueOf(attribute, mReader->mScratch);
    return nullptr;
}

std::string_view OzmXmlElement::Text() const
{
    if (!mNode) return std::string_view();
    return JoinText(NodeOf(mNode)->children, mReader->mScratch);
}

OzmXmlAttribute OzmXmlElement::FirstAttribute() const
{
    return mNode ? OzmXmlAttribute(mReader, NodeOf(mNode)->properties) : OzmXmlAttribute();
}

OzmString OzmXmlElement::DeclaredAttribute(const char* name, const char* space) const
{
    if (!mNode || !name) return OzmString();
    const xmlChar* key = reinterpret_cast<const xmlChar*>(name);
    // libxml2's own value getters expand entity references again at every
    // call, without the limits the parse applies: one reference in many
    // attributes would grow without bound. A reference adds no text here,
    // as in element text.
    xmlAttr* found = space ? xmlHasNsProp(NodeOf(mNode), key, reinterpret_cast<const xmlChar*>(space))
                           : xmlHasProp(NodeOf(mNode), key);
    if (!found) return OzmString();
    if (found->type == XML_ATTRIBUTE_NODE)
    {
        const std::string_view text = JoinText(found->children, mReader->mScratch);
        return OzmString(text.data(), text.size());
    }
    if (found->type != XML_ATTRIBUTE_DECL) return OzmString();
    // A default keeps its references as written; split as the parse splits
    // an attribute's own value.
    const xmlAttribute* declared = reinterpret_cast<const xmlAttribute*>(found);
    if (!declared->defaultValue) return OzmString();
    xmlNode* pieces = xmlStringGetNodeList(declared->doc, declared->defaultValue);
    OzmString text;
    try
    {
        const std::string_view joined = JoinText(pieces, mReader->mScratch);
        text = OzmString(joined.data(), joined.size());
    }
    catch (...)
    {
        xmlFreeNodeList(pieces);
        throw;
    }
    xmlFreeNodeList(pieces);
    return text;
}

const char* OzmXmlElement::LeadingText() const
{
    xmlNode* child = mNode ? NodeOf(mNode)->children : nullptr;
    if (!child || child->type != XML_TEXT_NODE) return nullptr;
    // A NUL-terminated text: a text in place has none.
    if (InPlace(child)) CopyText(child);
    return child->content ? C(child->content) : nullptr;
}

long OzmXmlElement::Line() const
{
    return mNode ? xmlGetLineNo(NodeOf(mNode)) : 0;
}

// --- OzmXmlAttribute -----------------------------------------------------------

const char* OzmXmlAttribute::Name() const
{
    return mAttribute ? C(static_cast<xmlAttr*>(mAttribute)->name) : "";
}

bool OzmXmlAttribute::InNamespace() const
{
    return mAttribute && static_cast<xmlAttr*>(mAttribute)->ns;
}

const char* OzmXmlAttribute::Value() const
{
    return mAttribute ? ValueOf(static_cast<xmlAttr*>(mAttribute), mReader->mScratch) : nullptr;
}

OzmXmlAttribute OzmXmlAttribute::Next() const
{
    return mAttribute ? OzmXmlAttribute(mReader, static_cast<xmlAttr*>(mAttribute)->next) : OzmXmlAttribute();
}

// --- OzmXmlReader --------------------------------------------------------------

const char* const OzmXmlReader::kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

OzmXmlReader::~OzmXmlReader()
{
    Clear();
}

const void* OzmXmlReader::LookUp(const OzmXmlName& name) const
{
    // Every element and attribute name of a document parsed with a
    // dictionary is its entry there: a name not in it is nobody's. But a
    // prefix bound to no namespace stays in the name, entered under a key
    // of its own that a plain look-up does not find: such a name goes by
    // its text.
    const xmlDoc* document = static_cast<const xmlDoc*>(mDocument);
    if (!document || !document->dict || std::strchr(name.mText, ':')) return nullptr;
    const xmlChar* key = xmlDictExists(document->dict, reinterpret_cast<const xmlChar*>(name.mText), -1);
    if (name.mSlot >= mNames.size()) mNames.resize(name.mSlot + 1, nullptr);
    mNames[name.mSlot] = key ? static_cast<const void*>(key) : &kAbsent;
    return mNames[name.mSlot];
}

void OzmXmlReader::Clear()
{
    mNames.clear();
    if (mDocument) xmlFreeDoc(static_cast<xmlDoc*>(mDocument));
    mDocument = nullptr;
    mInPlace.clear();
    mFile.Close();
    mError.Clear();
    mErrorLine = 0;
    mRefusedDoctype = false;
    mElementCount = 0;
    mDepth = 0;
}

bool OzmXmlReader::Parse(const void* data, size_t size, int fd, const OzmXmlReadOptions& options)
{
    InitLibrary();
    xmlParserCtxt* parser = xmlNewParserCtxt();
    if (!parser)
    {
        mError = "the XML parser could not be made";
        return false;
    }
    // Faults are kept in the parser for ErrorText, never printed. After a
    // fatal one libxml2 would go on checking the rest with its callbacks
    // off, our DOCTYPE refusal among them, decoding entities as it goes:
    // nothing is parsed past the first.
    parser->sax->serror = [](void* context, xmlErrorPtr error) {
        if (!error || error->level != XML_ERR_FATAL || !context || error->ctxt != context) return;
        xmlParserCtxt* stopped = static_cast<xmlParserCtxt*>(context);
        // An entity's text is parsed in a context of its own, which
        // libxml2 must finish to mark the entity checked: halting it would
        // parse the entity again at every reference. Its fault reaches
        // the document's context too.
        if (stopped->depth > 0) return;
        static_cast<ParseState*>(stopped->_private)->mFatal = true;
        xmlStopParser(stopped);
    };
    ParseState state;
    parser->_private = &state;
    state.mParser = parser;
    state.mStart = parser->sax->startElementNs;
    if (state.mStart) parser->sax->startElementNs = CountElement;
    const bool refuseDoctype = options.mLargeText || options.mRefuseDoctype;
    if (refuseDoctype) parser->sax->internalSubset = RefuseDoctype;
    // Compact: a short text (most attribute values) is kept inside its
    // node, not in an allocation of its own. The tree is never changed
    // after the parse but for text we keep in place, which has no content.
    int flags = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;
    if (options.mLargeText) flags |= XML_PARSE_HUGE;
    if (mFile.Data())
    {
        state.mBegin = reinterpret_cast<const char*>(mFile.Data());
        state.mEnd = state.mBegin + mFile.Size();
        state.mInPlace = &mInPlace;
        // Both, or libxml2 would test each run of blanks for being ignorable.
        parser->sax->characters = KeepText;
        parser->sax->ignorableWhitespace = KeepText;
    }
    MappedInput mapped{state.mBegin, state.mEnd};
    xmlDoc* document = nullptr;
    if (fd >= 0 && state.mBegin)
        document = xmlCtxtReadIO(parser, MappedInput::Read, nullptr, &mapped, nullptr, nullptr, flags);
    else if (fd >= 0)
        document = xmlCtxtReadFd(parser, fd, nullptr, nullptr, flags);
    else
        document = xmlCtxtReadMemory(parser, static_cast<const char*>(data), int(size), nullptr, nullptr, flags);
    // A document a fatal fault stopped is no document, whatever libxml2
    // kept of it.
    if (state.mFatal && !state.mDoctype && document)
    {
        xmlFreeDoc(document);
        document = nullptr;
    }
    if (state.mDoctype)
    {
        if (document) xmlFreeDoc(document);
        document = nullptr;
        mRefusedDoctype = true;
        mError = "a document with a DOCTYPE is not accepted";
        mErrorLine = state.mLine;
    }
    else if (!document)
    {
        const xmlError* error = xmlCtxtGetLastError(parser);
        if (error && error->message)
        {
            // libxml2 ends its messages with a line feed.
            size_t length = std::strlen(error->message);
            while (length > 0 && (error->message[length - 1] == '\n' || error->message[length - 1] == ' ')) --length;
            mError = OzmString(error->message, length);
            mErrorLine = error->line;
        }
        else
        {
            mError = "the document is not well-formed XML";
        }
    }
    xmlFreeParserCtxt(parser);
    mDocument = document;
    if (document)
    {
        mElementCount = state.mElements;
        mDepth = state.mDepth;
    }
    return document != nullptr;
}

bool OzmXmlReader::ParseMemory(const void* data, size_t size, const OzmXmlReadOptions& options)
{
    Clear();
    if (!data || size > size_t(INT_MAX))
    {
        mError = data ? "the document is too large to read from memory" : "no document";
        return false;
    }
    return Parse(data, size, -1, options);
}

bool OzmXmlReader::ParseFile(const char* path, const OzmXmlReadOptions& options)
{
    Clear();
    // A folder would fail noisily and a pipe could block the reader.
    OzmPlatformFileInfo record;
    if (!path || !OzmFileStat(record, path) || record.type != eOzmPlatformRegularFile)
    {
        mError = "not a regular file";
        return false;
    }
    FILE* file = OzmFileOpen(path, "rb");
    if (!file)
    {
        mError = "the file could not be opened";
        return false;
    }
    // libxml2 reads the file in the same pieces as ever, from the mapping
    // when there is one; the text of the document stays there (an empty
    // file is never mapped, and is read from the descriptor).
    mFile.Open(file);
    const bool ok = Parse(nullptr, 0, fileno(file), options);
    std::fclose(file);
    if (!ok)
    {
        mInPlace.clear();
        mFile.Close();
    }
    return ok;
}

OzmXmlElement OzmXmlReader::Root() const
{
    xmlNode* root = mDocument ? xmlDocGetRootElement(static_cast<xmlDoc*>(mDocument)) : nullptr;
    return OzmXmlElement(this, root);
}

void OzmXmlReader::Walk(OzmXmlElement from, Visit visit, void* data) const
{
    if (!from || !visit) return;
    // Only elements are visited: text, comments and entity references have
    // no element below them that belongs to the document (a reference's
    // children are its declaration). No stack, however deep the tree.
    xmlNode* top = NodeOf(from.mNode);
    xmlNode* current = top;
    for (;;)
    {
        if (visit(OzmXmlElement(this, current), data))
            if (xmlNode* child = ElementFrom(current->children, nullptr))
            {
                current = child;
                continue;
            }
        xmlNode* next = nullptr;
        while (current != top && !(next = ElementFrom(current->next, nullptr))) current = current->parent;
        if (current == top) return;
        current = next;
    }
}
