// The "C" numeric scope: numbers use '.' inside it on this thread, and
// neither the thread's previous locale nor the process locale changes.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

#include "platform/thread_locale.h"

namespace {
std::string Format(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}
}  // namespace

TEST(OzmPlatformCLocaleScope, NumbersUseAPointOnThisThreadOnly)
{
    locale_t comma = static_cast<locale_t>(0);
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"})
        if ((comma = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0))) != static_cast<locale_t>(0)) break;
    if (comma == static_cast<locale_t>(0)) GTEST_SKIP() << "no locale with a decimal comma installed";

    std::string processBefore = std::setlocale(LC_NUMERIC, nullptr);
    locale_t previous = uselocale(comma);
    EXPECT_EQ(Format(1.5), "1,5");
    {
        OzmPlatformCLocaleScope numbers;
        EXPECT_EQ(Format(1.5), "1.5");
    }
    EXPECT_EQ(Format(1.5), "1,5");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), processBefore);
    uselocale(previous);
    freelocale(comma);
}
