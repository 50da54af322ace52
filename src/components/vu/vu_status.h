#pragma once
// vuStatus, the result of every file-transport operation: a code from a
// fixed table and an optional message. vuPath, a path kept normalised with
// "/" as its separator ("\" in input becomes "/"), its parts parsed on
// first request.

#include <optional>

#include "components/vu/vu_string.h"

enum
{
    kVuSuccess = 0,
    kVuErrorMessageOnly = -1,
    kVuNotImplemented = 1,
    kVuFileExists = 2,
    kVuEndOfFile = 3,
    kVuIoError = 4,
    kVuNoWritePermission = 5,
    kVuNoReadPermission = 6,
    kVuNoOverwritePermission = 7,
    kVuFileNotOpen = 8,
    kVuFileOpen = 9,
    kVuNotADirectory = 10,
    kVuNotAFile = 11,
    kVuPathTooLong = 12,
    kVuDirectoryNotEmpty = 13,
    kVuSyscallError = 14,
    kVuInvalidUrl = 15,
    kVuPermissionDenied = 16,
    kVuAuthenticationFailed = 17,
    kVuFileDoesNotExist = 18,
    kVuParentOfRoot = 19
};

// The text of a code of the table; null for 0, -1 and codes outside it.
const char* vuStatusText(int code);

class vuStatus
{
public:
    vuStatus() = default;
    // The message is the code's text from the table.
    explicit vuStatus(int code);
    // printf-style messages; none when the format is null or the result empty.
    vuStatus(int code, const char* format, ...);
    vuStatus(int code, const char16_t* format, ...);
    vuStatus(const vuStatus& other) = default;
    vuStatus(vuStatus&& other) noexcept = default;
    vuStatus& operator=(vuStatus other) noexcept;
    virtual ~vuStatus();

    // A message taken as it is, never as a format (text from outside).
    static vuStatus WithText(int code, const char* text);

    void Swap(vuStatus& other) noexcept;
    int GetCode() const { return mCode; }
    bool IsSuccess() const { return mCode == kVuSuccess; }
    // Null when there is no message.
    const vuString* GetMessage() const { return mMessage ? &*mMessage : nullptr; }

private:
    void SetMessage(vuString&& text);

    int mCode = kVuSuccess;
    std::optional<vuString> mMessage;
};

class vuPath
{
public:
    static constexpr char16_t kSeparator = u'/';

    vuPath() = default;
    explicit vuPath(const vuString& text);
    vuPath(const vuPath& other);
    vuPath& operator=(const vuPath& other);
    virtual ~vuPath();

    // Separators unified and collapsed, trailing ones trimmed, "x/../"
    // resolved (see vuString's path helpers).
    static vuString Normalize(const vuString& text, char16_t separator = kSeparator);

    void Set(const vuString& text);
    const vuString& GetPath() const { return mPath; }
    const vuString& GetDrive() const;
    const vuString& GetFolder() const;
    const vuString& GetFileName() const;
    const vuString& GetBaseName() const;
    const vuString& GetExtension() const;
    // Begins with "/" (a share path "//server/..." too) or with "X:/".
    bool IsAbsolute() const;

private:
    struct Parts
    {
        vuString drive;
        vuString folder;
        vuString fileName;
        vuString baseName;
        vuString extension;
        char16_t separator = kSeparator;
    };
    const Parts& GetParts() const;

    vuString mPath;
    mutable std::optional<Parts> mParts;
};
