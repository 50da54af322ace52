#pragma once
// Sets the process's numeric locale to one that writes a decimal comma,
// for tests that show numbers are read and written alike in every locale;
// the "C" locale comes back when the scope ends. Available() is false when
// the machine has no such locale installed: the test then skips.

#include <clocale>
#include <cstdio>
#include <string>

class OzmCommaLocaleScope
{
public:
    OzmCommaLocaleScope()
    {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_NUMERIC, name))
            {
                char text[8];
                std::snprintf(text, sizeof text, "%.1f", 1.5);
                if (std::string(text) == "1,5")
                {
                    mName = name;
                    return;
                }
            }
        std::setlocale(LC_NUMERIC, "C");
    }
    ~OzmCommaLocaleScope() { std::setlocale(LC_NUMERIC, "C"); }
    OzmCommaLocaleScope(const OzmCommaLocaleScope&) = delete;
    OzmCommaLocaleScope& operator=(const OzmCommaLocaleScope&) = delete;

    bool Available() const { return !mName.empty(); }
    const std::string& Name() const { return mName; }

private:
    std::string mName;
};
