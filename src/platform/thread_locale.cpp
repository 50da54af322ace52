/*
 * Switches the calling thread's locale on construction and back on destruction, so a scope must
 * end on the thread that began it, nested ones innermost first.
 */
#include "platform/thread_locale.h"

#include <locale.h>

OzmPlatformCLocaleScope::OzmPlatformCLocaleScope()
{
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (!c) return;
    locale_t previous = uselocale(c);
    if (previous == static_cast<locale_t>(0))
    {
        freelocale(c);
        return;
    }
    // Set only once the switch has worked; null tells the destructor to undo nothing.
    mLocale = c;
    mPrevious = previous;
}

OzmPlatformCLocaleScope::~OzmPlatformCLocaleScope()
{
    if (!mLocale) return;
    uselocale(static_cast<locale_t>(mPrevious));
    freelocale(static_cast<locale_t>(mLocale));
}
