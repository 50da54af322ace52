#pragma once
// Helpers of the component-library tests: a thread locale for LC_CTYPE and
// wide text spelled as UTF-8 for readable expectations.

#include <clocale>
#include <locale.h>
#include <string>

#include "components/vu/vu_string.h"

// Sets the calling thread's LC_CTYPE while it lives.
class ThreadCType
{
public:
    explicit ThreadCType(const char* name)
    {
        mLocale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
        mPrevious = uselocale(mLocale ? mLocale : LC_GLOBAL_LOCALE);
    }
    ~ThreadCType()
    {
        uselocale(mPrevious);
        if (mLocale) freelocale(mLocale);
    }
    bool Ok() const { return mLocale != static_cast<locale_t>(0); }

private:
    locale_t mLocale;
    locale_t mPrevious;
};

inline std::string Utf8(const vuString& text)
{
    vuString copy(text);
    return copy.asUTF8();
}

inline vuString Vu(const char* utf8)
{
    return vuString(utf8, kVuEncodingUtf8);
}
