#pragma once
// The text pieces of a written Collada document: an element writer that
// indents and escapes, numbers that read back, the number and name arrays
// of sources, ids that are valid and unique, and image paths as URIs.
// Nothing here knows a scene, so each piece is tested on its own.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/ozm_types.h"

// A real as Collada text: "%f" when that reads back as the same
// single-precision value, else the shortest text that does (an exponent
// form for very small or large values). An infinity or NaN writes 0 and
// answers false. out needs kOzmColladaRealRoom bytes; length in length.
constexpr size_t kOzmColladaRealRoom = 64;
bool OzmColladaFormatReal(char* out, double value, int& length);

// An element tree written straight into text, one element a line, children
// indented by two blanks. Attribute values and texts are escaped.
class OzmColladaXml
{
public:
    explicit OzmColladaXml(int depth = 0) : mBaseDepth(depth) {}

    // Starts a child of the open element.
    OzmColladaXml& Open(const char* name);
    OzmColladaXml& Attr(const char* name, std::string_view value);
    OzmColladaXml& Attr(const char* name, OzmInt64 value);
    // Escaped text inside the open element.
    OzmColladaXml& Text(std::string_view text);
    OzmColladaXml& Close();
    // <name>text</name>; an empty text gives <name/>.
    OzmColladaXml& Leaf(const char* name, std::string_view text);
    OzmColladaXml& Leaf(const char* name, double value);
    // Text already in the document's form (numbers, ids), unescaped.
    std::string& RawText();

    // Number and index lists inside the open element: a line break before
    // items 16, 32, ... of the list, a blank before the others but the first.
    void BeginList()
    {
        mItemsOnLine = 0;
        mInline = false;
    }
    // A short list on one line: blanks between the items only.
    void BeginInline()
    {
        RawText();
        mItemsOnLine = 0;
        mInline = true;
    }
    void Real(double value);
    void Integer(OzmInt64 value);
    // A whole list of reals, between line breaks.
    void Reals(const double* values, size_t count);
    // Names (ids, sids) with a line break once the names since the last
    // break exceed 70 characters.
    void Names(const std::vector<std::string>& names);

    // Children written apart (with a base depth one below the open element)
    // appended to the open element.
    void Splice(const OzmColladaXml& children);
    // Inf or NaN values met (each written as 0).
    int BadNumbers() const { return mBadNumbers; }
    bool Empty() const { return mText.empty(); }
    const std::string& Str() const { return mText; }
    std::string& Str() { return mText; }
    int Depth() const { return int(mStack.size()); }

private:
    void EndStartTag();
    void Separate();
    void Indent(int depth);

    std::string mText;
    std::vector<const char*> mStack;  // names of open elements
    std::vector<char> mHasChildren;   // per open element
    bool mStartOpen = false;          // "<name attr" not yet closed by '>'
    bool mInText = false;             // the open element holds text
    int mBaseDepth;
    int mBadNumbers = 0;
    int mItemsOnLine = 0;
    bool mInline = false;
};

// text made a valid NCName: bytes outside letters, digits, '_', '-' and
// '.' become '_', and a first character that may not start a name gets a
// '_' before it; an empty text gives fallback.
std::string OzmColladaNcName(std::string_view text, const char* fallback = "_");

// Document-wide unique ids: a taken id gets "_1", "_2", ... until free.
class OzmColladaIds
{
public:
    // The NCName form of wanted, made unique and taken.
    std::string Take(std::string_view wanted, const char* fallback = "_");
    bool IsTaken(const std::string& id) const { return mTaken.count(id) != 0; }

private:
    std::unordered_set<std::string> mTaken;
};

// An image path as a URI: '\' becomes '/', blanks, '%', '#', '?' and bytes
// outside printable ASCII are %-escaped, an absolute path gets "file://"
// before it ("file:///C:/..." for a drive letter); a relative path stays
// relative.
std::string OzmColladaImageUri(std::string_view path);
