#pragma once
// Reading the attributes of libxml2 elements as the SDK's XML files write
// them. Element names compare ignoring case, attribute names exactly (an
// attribute in a namespace is another attribute). An attribute's text is
// its own characters and character references: entity references in it
// contribute nothing.

#include <libxml/tree.h>

#include "base/ozm_string.h"

// node is an element whose name equals name, ignoring case.
bool OzmXmlIsElement(const xmlNode* node, const char* name);
bool OzmXmlHasAttribute(const xmlNode* element, const char* name);
// The attribute's text; when absent, defaultValue ("" for null).
OzmString OzmXmlGetStringAttribute(const xmlNode* element, const char* name, const char* defaultValue = nullptr);
// "true", "on", "yes", "enabled" and "false", "off", "no", "disabled",
// ignoring case; any other text, or none, gives defaultValue.
bool OzmXmlGetBoolAttribute(const xmlNode* element, const char* name, bool defaultValue);
// The text read as by scanf's "%f" ("%d"), with '.' as decimal separator
// whatever the locale; defaultValue unless exactly one number is read.
// An int beyond the int range gives the range's end.
float OzmXmlGetFloatAttribute(const xmlNode* element, const char* name, float defaultValue);
int OzmXmlGetIntAttribute(const xmlNode* element, const char* name, int defaultValue);

// Writes "Error: ", format with argument in its one "%s", and a line break
// to the standard output. format is the SDK's own text, never the file's.
void OzmXmlPrintError(const char* format, const char* argument);
