#include "base/xml_attributes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_case.h"
#include "platform/thread_locale.h"

namespace {
const xmlAttr* FindAttribute(const xmlNode* element, const char* name)
{
    if (!element || element->type != XML_ELEMENT_NODE || !name) return nullptr;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
        if (!attribute->ns && std::strcmp(reinterpret_cast<const char*>(attribute->name), name) == 0) return attribute;
    return nullptr;
}

// The text children only: a reference to an entity is not followed, so no
// declaration (internal, or one that would be fetched) adds to the value.
OzmString AttributeText(const xmlAttr* attribute)
{
    OzmString text;
    for (const xmlNode* child = attribute->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE && child->content) text += reinterpret_cast<const char*>(child->content);
    return text;
}
}  // namespace

bool OzmXmlIsElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && name &&
           OzmPlatformCompareNoCase(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool OzmXmlHasAttribute(const xmlNode* element, const char* name)
{
    return FindAttribute(element, name) != nullptr;
}

OzmString OzmXmlGetStringAttribute(const xmlNode* element, const char* name, const char* defaultValue)
{
    const xmlAttr* attribute = FindAttribute(element, name);
    return attribute ? AttributeText(attribute) : OzmString(defaultValue);
}

bool OzmXmlGetBoolAttribute(const xmlNode* element, const char* name, bool defaultValue)
{
    const xmlAttr* attribute = FindAttribute(element, name);
    if (!attribute) return defaultValue;
    const OzmString text = AttributeText(attribute);
    for (const char* word : {"true", "on", "yes", "enabled"})
        if (OzmPlatformCompareNoCase(text.Buffer(), word) == 0) return true;
    for (const char* word : {"false", "off", "no", "disabled"})
        if (OzmPlatformCompareNoCase(text.Buffer(), word) == 0) return false;
    return defaultValue;
}

float OzmXmlGetFloatAttribute(const xmlNode* element, const char* name, float defaultValue)
{
    const xmlAttr* attribute = FindAttribute(element, name);
    if (!attribute) return defaultValue;
    const OzmString text = AttributeText(attribute);
    OzmPlatformCLocaleScope cLocale;
    float value = 0.0f;
    return std::sscanf(text.Buffer(), "%f", &value) == 1 ? value : defaultValue;
}

int OzmXmlGetIntAttribute(const xmlNode* element, const char* name, int defaultValue)
{
    const xmlAttr* attribute = FindAttribute(element, name);
    if (!attribute) return defaultValue;
    const OzmString text = AttributeText(attribute);
    // "%d" without scanf's undefined overflow.
    const char* start = text.Buffer();
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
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
    std::fflush(stdout);
}
