#pragma once
// Reading XML documents without libxml2's types: OzmXmlReader parses a
// file or memory into a tree, OzmXmlElement looks at one element of it.
//
// Every parse is safe: the network is refused, no external DTD is loaded,
// no entity is substituted (a reference to a declared entity stays
// unexpanded and adds no text), a file is read through our own handle and
// only when it is a regular file, and faults are not printed. With
// mLargeText, text nodes may grow past libxml2's usual limits (large
// arrays of numbers); a document with a DOCTYPE is then refused before
// parsing goes on, so no entity can expand.

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "base/ozm_string.h"
#include "platform/mapped_file.h"

class OzmXmlReader;

struct OzmXmlReadOptions
{
    bool mLargeText = false;      // refuses a DOCTYPE
    bool mRefuseDoctype = false;  // without large text too
};

// A name readers ask for often, declared once with static storage. Each
// document looks it up in its own names on first use: elements and
// attributes are then told by a pointer, not by their text. Asking for it
// finds what asking for its text finds.
class OzmXmlName
{
public:
    explicit OzmXmlName(const char* text);
    OzmXmlName(const OzmXmlName&) = delete;
    OzmXmlName& operator=(const OzmXmlName&) = delete;
    const char* Text() const { return mText; }

private:
    friend class OzmXmlReader;
    const char* mText;
    size_t mSlot;  // of the reader's looked-up names
};

// A view of an attribute of an element; false when it stands for none.
// It holds while its reader holds the document.
class OzmXmlAttribute
{
public:
    OzmXmlAttribute() = default;
    explicit operator bool() const { return mAttribute != nullptr; }

    // The local name, without a namespace prefix.
    const char* Name() const;
    bool InNamespace() const;
    // The text as OzmXmlElement::Attribute gives it, with the same life.
    const char* Value() const;
    // The element's next attribute in document order.
    OzmXmlAttribute Next() const;

private:
    friend class OzmXmlElement;
    OzmXmlAttribute(const OzmXmlReader* reader, void* attribute) : mReader(reader), mAttribute(attribute) {}

    const OzmXmlReader* mReader = nullptr;
    void* mAttribute = nullptr;
};

// A view of an element; false when it stands for none. It holds while its
// reader holds the document.
class OzmXmlElement
{
public:
    OzmXmlElement() = default;
    explicit operator bool() const { return mNode != nullptr; }

    // The local name, without a namespace prefix.
    const char* Name() const;
    bool Is(const char* name) const;
    bool Is(const OzmXmlName& name) const;
    // The first child element, or the first with that name.
    OzmXmlElement FirstChild(const char* name = nullptr) const;
    OzmXmlElement FirstChild(const OzmXmlName& name) const;
    // The next element after this one under the same parent, or the next
    // with that name.
    OzmXmlElement Next(const char* name = nullptr) const;
    OzmXmlElement Next(const OzmXmlName& name) const;
    OzmXmlElement Parent() const;
    // An attribute's value; null when the element has none of that name.
    // Valid until the next Attribute or Text of the same reader.
    const char* Attribute(const char* name) const;
    const char* Attribute(const OzmXmlName& name) const;
    // The first attribute in document order.
    OzmXmlAttribute FirstAttribute() const;
    // The value the document declares for the attribute: when the element
    // has none, a default its DOCTYPE gives. As everywhere, a reference to
    // a declared entity adds no text (character references are read). With space, only the attribute of that namespace
    // (by its URI); without, the first of that local name in any. Empty when there is none.
    OzmString DeclaredAttribute(const char* name, const char* space = nullptr) const;
    // The text directly in the element (its text and CDATA children,
    // joined), in place where it is one piece. Valid until the next
    // Attribute or Text of the same reader.
    std::string_view Text() const;
    // The element's first child when that is a piece of text (not CDATA),
    // in place; null otherwise.
    const char* LeadingText() const;
    // The line of the file the element starts on.
    long Line() const;
    // Tells elements apart: equal for views of one element.
    const void* Key() const { return mNode; }

private:
    friend class OzmXmlReader;
    OzmXmlElement(const OzmXmlReader* reader, void* node) : mReader(reader), mNode(node) {}

    const OzmXmlReader* mReader = nullptr;
    void* mNode = nullptr;
};

class OzmXmlReader
{
public:
    OzmXmlReader() = default;
    ~OzmXmlReader();
    OzmXmlReader(const OzmXmlReader&) = delete;
    OzmXmlReader& operator=(const OzmXmlReader&) = delete;

    // False, with the reason kept, when the input cannot be read or is not
    // well-formed; the previous document is dropped either way.
    bool ParseFile(const char* path, const OzmXmlReadOptions& options = OzmXmlReadOptions());
    bool ParseMemory(const void* data, size_t size, const OzmXmlReadOptions& options = OzmXmlReadOptions());
    void Clear();

    OzmXmlElement Root() const;

    // Calls visit on from and the elements below it in document order,
    // depth first and without recursion, going into an element's children
    // while visit answers true.
    typedef bool (*Visit)(OzmXmlElement element, void* data);
    void Walk(OzmXmlElement from, Visit visit, void* data) const;

    // Why the last parse failed (empty when it did not) and the line where,
    // 0 when no line applies.
    const char* ErrorText() const { return mError.Buffer(); }
    long ErrorLine() const { return mErrorLine; }
    bool RefusedDoctype() const { return mRefusedDoctype; }
    // Of the document held: how many elements it has, and how deep the
    // deepest lies (the root at 1).
    long long ElementCount() const { return mElementCount; }
    int Depth() const { return mDepth; }
    // Puts the last parse's failure into report (an OzmReadReport, which
    // lives in fileio/, above this folder), at its line.
    template <class Report>
    void ReportFailure(Report& report) const
    {
        if (mError.GetLen() == 0) return;
        if (mErrorLine > 0)
            report.ErrorAtLine(mErrorLine, mError.Buffer());
        else
            report.Error(mError.Buffer());
    }

    // The URI of the namespace the "xml" prefix stands for (xml:lang).
    static const char* const kXmlNamespace;

private:
    friend class OzmXmlElement;
    friend class OzmXmlAttribute;
    bool Parse(const void* data, size_t size, int fd, const OzmXmlReadOptions& options);
    // The document's own copy of name, looked up once per document, to
    // tell names by pointer; null when names are compared as text (a
    // document without a dictionary).
    const void* Find(const OzmXmlName& name) const
    {
        if (name.mSlot < mNames.size() && mNames[name.mSlot]) return mNames[name.mSlot];
        return LookUp(name);
    }
    const void* LookUp(const OzmXmlName& name) const;

    void* mDocument = nullptr;
    // A file parsed where it is mapped: the text that libxml2 would copy
    // out of it stays there, each such text node pointing at its view.
    OzmPlatformMappedFile mFile;
    std::deque<std::string_view> mInPlace;
    OzmString mError;
    long mErrorLine = 0;
    bool mRefusedDoctype = false;
    long long mElementCount = 0;
    int mDepth = 0;
    // Attribute and text values that are not one piece, joined.
    mutable OzmString mScratch;
    // By slot of OzmXmlName: the document's copy of each name asked for.
    mutable std::vector<const void*> mNames;
};
