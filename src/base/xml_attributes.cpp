/*
 * Typed reading of XML attributes. Each getter finds the attribute by name, takes its text and
 * converts it, falling back to the caller's default when the attribute is absent; the getters for
 * bool and numbers do so for unreadable text too. OzmXmlPrintError stands apart and only reports.
 */
#include "base/xml_attributes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_case.h"
#include "platform/thread_locale.h"

namespace {
// An attribute in a namespace is another attribute.
OzmXmlAttribute FindAttribute(const OzmXmlElement& element, const char* name)
{
    // A null element or name ends as an absent attribute, so the getters answer with their
    // default.
    if (!element || !name) return OzmXmlAttribute();
    for (OzmXmlAttribute attribute = element.FirstAttribute(); attribute; attribute = attribute.Next())
        if (!attribute.InNamespace() && std::strcmp(attribute.Name(), name) == 0) return attribute;
    return OzmXmlAttribute();
}

// The text children only: a reference to an entity is not followed, so no
// declaration (internal, or one that would be fetched) adds to the value.
OzmString AttributeText(const OzmXmlAttribute& attribute)
{
    // Value may point into the reader's shared scratch string, which a later read can overwrite,
    // so the text is put into a string at once.
    return OzmString(attribute.Value());
}
}  // namespace

bool OzmXmlIsElement(const OzmXmlElement& node, const char* name)
{
    return node && name && OzmPlatformCompareNoCase(node.Name(), name) == 0;
}

bool OzmXmlHasAttribute(const OzmXmlElement& element, const char* name)
{
    return bool(FindAttribute(element, name));
}

// An attribute that is present but empty gives "", not defaultValue.
OzmString OzmXmlGetStringAttribute(const OzmXmlElement& element, const char* name, const char* defaultValue)
{
    const OzmXmlAttribute attribute = FindAttribute(element, name);
    return attribute ? AttributeText(attribute) : OzmString(defaultValue);
}

// The whole text must be one of the words: "1" or " true" with a blank gives defaultValue.
bool OzmXmlGetBoolAttribute(const OzmXmlElement& element, const char* name, bool defaultValue)
{
    const OzmXmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) return defaultValue;
    const OzmString text = AttributeText(attribute);
    for (const char* word : {"true", "on", "yes", "enabled"})
        if (OzmPlatformCompareNoCase(text.Buffer(), word) == 0) return true;
    for (const char* word : {"false", "off", "no", "disabled"})
        if (OzmPlatformCompareNoCase(text.Buffer(), word) == 0) return false;
    return defaultValue;
}

float OzmXmlGetFloatAttribute(const OzmXmlElement& element, const char* name, float defaultValue)
{
    const OzmXmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) return defaultValue;
    const OzmString text = AttributeText(attribute);
    // Must be in force before sscanf: under a locale with a decimal comma, "1.5" would be read as
    // 1.
    OzmPlatformCLocaleScope cLocale;
    float value = 0.0f;
    return std::sscanf(text.Buffer(), "%f", &value) == 1 ? value : defaultValue;
}

// Text after the number is ignored, so "12abc" gives 12 and "3.9" gives 3. "3000000000" gives
// INT_MAX.
int OzmXmlGetIntAttribute(const OzmXmlElement& element, const char* name, int defaultValue)
{
    const OzmXmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) return defaultValue;
    const OzmString text = AttributeText(attribute);
    // "%d" without scanf's undefined overflow.
    const char* start = text.Buffer();
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    // strtoll leaves end at the start when it finds no digits, which tells "abc" from a real "0".
    if (end == start) return defaultValue;
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return int(value);
}

void OzmXmlPrintError(const char* format, const char* argument)
{
    std::fputs("Error: ", stdout);
    std::printf(format, argument ? argument : "");
    std::fputc('\n', stdout);
    // Flushed at once, so the message does not wait in the buffer while the program goes on.
    std::fflush(stdout);
}
