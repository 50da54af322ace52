#pragma once
// OzmString: the SDK's owned 8-bit string. One pointer to an exactly sized,
// NUL-terminated heap buffer; every empty string shares one static buffer, so
// empty strings cost no allocation. Text leaving the SDK is UTF-8.
//
// Every operation that takes a text (const char* or OzmString) gives the same
// result when that text lies inside this string's own buffer as for a
// private copy of it: s.ReplaceAll(s.Buffer() + 2, ""), s += s and
// s = s.Buffer() + 1 are all safe. Operations that repeat a step over the
// string (ReplaceAll, the token walk, padding) run in one linear pass.

#include <cstddef>

class OzmString
{
public:
    enum EPaddingType : int
    {
        eRight,
        eLeft,
        eBoth
    };

    OzmString();
    OzmString(const char* text);
    OzmString(const char* buffer, size_t count);
    OzmString(char fill, size_t count);
    OzmString(int value);
    OzmString(float value);
    OzmString(double value);
    OzmString(const OzmString& other);
    OzmString(OzmString&& other) noexcept;
    ~OzmString();

    OzmString& operator=(const OzmString& other);
    OzmString& operator=(OzmString&& other) noexcept;
    OzmString& operator=(const char* text);
    OzmString& operator=(char c);
    OzmString& operator=(int value);
    OzmString& operator=(float value);
    OzmString& operator=(double value);

    void Swap(OzmString& other) noexcept;
    OzmString& Clear();

    const char* Buffer() const { return mData ? mData : sEmpty; }
    char* Buffer() { return mData ? mData : sEmpty; }
    operator const char*() const { return Buffer(); }
    size_t GetLen() const;
    size_t Size() const { return GetLen(); }
    bool IsEmpty() const { return !mData || mData[0] == 0; }

    // Out of range, the non-const form hands out a scratch zero byte: writing
    // through it changes nothing shared.
    char& operator[](int index);
    char operator[](int index) const { return GetCharAt(index); }
    char GetCharAt(int index) const;

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    bool operator==(const OzmString& other) const { return Compare(other.Buffer()) == 0; }
    bool operator!=(const OzmString& other) const { return Compare(other.Buffer()) != 0; }
    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator!=(const char* text) const { return Compare(text) != 0; }
    bool operator<(const OzmString& other) const { return Compare(other.Buffer()) < 0; }
    bool operator>(const OzmString& other) const { return Compare(other.Buffer()) > 0; }

    OzmString& operator+=(const OzmString& other);
    OzmString& operator+=(char c);
    OzmString& operator+=(int value);
    OzmString& operator+=(const char* text);

    // Appends at most count bytes of text (stopping at its NUL). A null text
    // or a count of 0 leaves the string as it is.
    OzmString& Append(const char* text, size_t count);
    // Replaces the content by the first min(count, strlen(text)) bytes of text;
    // a null text or a count of 0 gives the empty string.
    OzmString& Copy(const char* text, size_t count);

    OzmString Left(size_t count) const;
    OzmString Right(size_t count) const;
    OzmString Mid(size_t start, size_t count) const;
    OzmString Mid(size_t start) const;

    int Find(char c, size_t start = 0) const;
    int Find(const char* text, size_t start = 0) const;
    int FindOneOf(const char* characters, size_t start = 0) const;
    int ReverseFind(char c) const;

    // A null find text finds nothing; a null replacement (or delimiter set
    // below) counts as the empty text.
    bool FindAndReplace(const char* find, const char* replace, size_t start = 0);
    bool ReplaceAll(char find, char replace);
    bool ReplaceAll(const char* find, const char* replace);

    OzmString Upper() const;
    OzmString Lower() const;

    OzmString Pad(EPaddingType type, size_t count, char fill = ' ') const;
    OzmString UnPad(EPaddingType type, char remove = 0) const;

    int GetTokenCount(const char* delimiters) const;
    OzmString GetToken(int index, const char* delimiters) const;

    friend OzmString operator+(const OzmString& a, const OzmString& b);
    friend OzmString operator+(const OzmString& a, char c);
    friend OzmString operator+(const OzmString& a, int value);
    friend OzmString operator+(const OzmString& a, const char* text);
    friend OzmString operator+(const char* text, const OzmString& b);

private:
    static char sEmpty[1];

    void InitEmpty() { mData = sEmpty; }
    void Release();
    // The text points into this string's own buffer (terminator included).
    bool InBuffer(const char* text) const;
    void AssignCopy(size_t count, const char* source);
    void AppendCopy(size_t count, const char* source);
    bool AllocBuffer(size_t count);
    bool AssignSubstring(OzmString& target, size_t count, size_t start) const;
    bool FindAndReplaceAt(const char* find, const char* replace, size_t& position);
    void AssignConcat(size_t countA, const char* a, size_t countB, const char* b);
    static bool IsDelimiter(char c, const char* delimiters);

    char* mData;
};

// UTF-8 <-> UTF-16 conversion. Both allocate through OzmMemAlloc; the caller
// releases the result with OzmMemFree. A null text yields a null result.
void OzmConvertUtf8ToWide(const char* text, char16_t** wide, size_t* count = nullptr);
void OzmConvertWideToUtf8(const char16_t* wide, char** text, size_t* size = nullptr);

// Number of runs of characters other than separator in the first length
// bytes of text (stopping at a NUL).
int OzmCountWords(const char* text, size_t length, char separator);
