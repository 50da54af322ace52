/*
 * Provides a status, which is a code with an optional message, and a path that can be taken apart
 * into drive, folder and file name. A status gets its message from the table of standard texts,
 * from a format or from given text, and goes without one when the result is empty. A path is
 * normalized whenever it is set from text, and its parts are worked out together at the first
 * question about one of them. They stay cached until the path changes, so code that changes mPath
 * must also reset mParts.
 */
#include "components/vu/vu_status.h"

#include <utility>

namespace {

// The position is the code, so the order can't change and a new text belongs at the end. Code 0
// has no text, which leaves its status without a message.
const char* const kTexts[] = {nullptr,
                              "Not Implemented",
                              "File Exists",
                              "End Of File",
                              "An I/O problem has occurred",
                              "No write permission",
                              "No read permission",
                              "No Overwrite permission",
                              "File is not open",
                              "File is open",
                              "Resource is not a directory",
                              "Resource is not a file",
                              "The path is too long",
                              "The directory is not empty",
                              "ErrSyscall",
                              "The URL is invalid",
                              "Permission Denied",
                              "Authentication Failed",
                              "File does not exist",
                              "Cannot become the parent of a root directory"};

}  // namespace

const char* vuStatusText(int code)
{
    // The bound comes from the table itself and grows with it. Codes outside it are still valid in
    // a status; they just have no standard text.
    if (code < 0 || code >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]))) return nullptr;
    return kTexts[code];
}

vuStatus::vuStatus(int code) : mCode(code)
{
    const char* text = vuStatusText(code);
    if (text) SetMessage(vuString(text, kVuEncodingUtf8));
}

// The standard text of the code isn't used as a fallback: a null format, a failed one or an empty
// result leaves the status without a message.
vuStatus::vuStatus(int code, const char* format, ...) : mCode(code)
{
    if (!format) return;
    va_list arguments;
    va_start(arguments, format);
    vuString text;
    int length = text.vformat(format, arguments);
    va_end(arguments);
    if (length > 0) SetMessage(std::move(text));
}

vuStatus::vuStatus(int code, const char16_t* format, ...) : mCode(code)
{
    if (!format) return;
    va_list arguments;
    va_start(arguments, format);
    vuString text;
    int length = text.vformat(format, arguments);
    va_end(arguments);
    if (length > 0) SetMessage(std::move(text));
}

// The argument is already a copy, so assigning a status to itself is harmless, and the old message
// goes away with other.
vuStatus& vuStatus::operator=(vuStatus other) noexcept
{
    Swap(other);
    return *this;
}

vuStatus::~vuStatus() = default;

// Takes the text as it stands, so a percent sign in it isn't read as a format. It is decoded in
// the local encoding, unlike the UTF-8 table texts.
vuStatus vuStatus::WithText(int code, const char* text)
{
    vuStatus status;
    status.mCode = code;
    if (text && *text) status.SetMessage(vuString(text, kVuEncodingLocal));
    return status;
}

void vuStatus::Swap(vuStatus& other) noexcept
{
    std::swap(mCode, other.mCode);
    mMessage.swap(other.mMessage);
}

void vuStatus::SetMessage(vuString&& text)
{
    // Keeps the rule that a message, when present, isn't empty.
    if (text.length() == 0) return;
    mMessage.emplace(std::move(text));
}

// --- vuPath ----------------------------------------------------------------------

vuPath::vuPath(const vuString& text) : mPath(Normalize(text)) {}

// The cached parts aren't copied; the new path works them out when first asked.
vuPath::vuPath(const vuPath& other) : mPath(other.mPath) {}

vuPath& vuPath::operator=(const vuPath& other)
{
    if (this != &other)
    {
        mPath = other.mPath;
        mParts.reset();
    }
    return *this;
}

vuPath::~vuPath() = default;

vuString vuPath::Normalize(const vuString& text, char16_t separator)
{
    vuString path(text);
    // Both slashes become the one separator first, because the later steps are given just that
    // character to look for.
    path.replaceChar(u'/', separator);
    path.replaceChar(u'\\', separator);
    path.collapseSeparators(separator);
    path.trimTrailingSeparators(separator);
    path.resolveParentSegments(separator);
    return path;
}

void vuPath::Set(const vuString& text)
{
    mPath = Normalize(text);
    mParts.reset();
}

bool vuPath::IsAbsolute() const
{
    size_t n = mPath.length();
    if (n >= 1 && mPath.charAt(0) == kSeparator) return true;
    // A drive needs a separator after it: "C:/a" is absolute, while "C:" and "C:a" are not.
    return n > 2 && mPath.charAt(1) == u':' && mPath.charAt(2) == kSeparator;
}

const vuString& vuPath::GetDrive() const
{
    return GetParts().drive;
}

const vuString& vuPath::GetFolder() const
{
    return GetParts().folder;
}

const vuString& vuPath::GetFileName() const
{
    return GetParts().fileName;
}

const vuString& vuPath::GetBaseName() const
{
    return GetParts().baseName;
}

const vuString& vuPath::GetExtension() const
{
    return GetParts().extension;
}

// Fills the cache on the first call, so even a const getter may write to the object. The
// references handed out by the getters hold until the path is set or assigned.
const vuPath::Parts& vuPath::GetParts() const
{
    if (mParts) return *mParts;
    Parts made;
    Parts* parts = &made;
    const char16_t sep = kSeparator;
    const vuWideText& path = mPath.text();
    vuWideText drive;
    vuWideText rest;
    bool share = false;
    if (path.size() == 1)
        rest = path;
    else if (path.size() >= 2 && path[1] == u':')
    {
        drive = path.substr(0, 2);
        rest = path.substr(2);
    }
    else if (!(path.size() >= 2 && path[0] == sep && path[1] == sep))
        rest = path;
    else
    {
        // Here the path starts with two separators, and the drive is server plus share. With '/'
        // as separator, "//server/share/dir/f.txt" has first = 8 and second = 14, which gives the
        // drive "//server/share" and the rest "dir/f.txt". Without anything after the share the
        // whole path is the drive.
        size_t first = path.find(sep, 2);
        size_t second = first == vuWideText::npos ? first : path.find(sep, first + 1);
        if (first == vuWideText::npos || first + 1 == path.size() || second == vuWideText::npos)
            drive = path;
        else
        {
            drive = path.substr(0, second);
            rest = path.substr(second + 1);
            // The separator after the share was dropped from rest, so it has to be put back when
            // the folder is joined below.
            share = true;
        }
    }

    vuWideText folder;
    vuWideText fileName;
    if (rest.size() == 1 && rest[0] == sep)
        folder = rest;
    else
    {
        size_t last = rest.rfind(sep);
        if (last == 0)
        {
            // The root separator stays in the folder: "C:/x" gives "C:/" and not "C:", which would
            // no longer be absolute.
            folder = vuWideText(1, sep);
            fileName = rest.substr(1);
        }
        else if (last == vuWideText::npos)
            fileName = rest;
        else
        {
            folder = rest.substr(0, last);
            fileName = rest.substr(last + 1);
        }
    }
    // A file directly in the share has an empty folder here, and its folder becomes the drive
    // alone, without a trailing separator.
    if (share && !folder.empty())
        folder = drive + sep + folder;
    else
        folder = drive + folder;

    vuWideText baseName;
    vuWideText extension;
    if (fileName != u".")
    {
        // The last dot counts: "a.tar.gz" gives "a.tar" and "gz". A name that starts with its one
        // dot, such as ".profile", is all extension and has an empty base name.
        size_t dot = fileName.rfind(u'.');
        if (dot == 0)
            extension = fileName.substr(1);
        else if (dot == vuWideText::npos)
            baseName = fileName;
        else
        {
            baseName = fileName.substr(0, dot);
            extension = fileName.substr(dot + 1);
        }
    }
    parts->drive = vuString(drive.c_str());
    parts->folder = vuString(folder.c_str());
    parts->fileName = vuString(fileName.c_str());
    parts->baseName = vuString(baseName.c_str());
    parts->extension = vuString(extension.c_str());
    parts->separator = sep;
    // Stored once complete, so an exception on the way leaves no half-filled cache behind.
    mParts.emplace(std::move(made));
    return *mParts;
}
