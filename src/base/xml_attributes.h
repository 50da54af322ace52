#pragma once
// Reading the attributes of elements as the SDK's XML files write
// them. Element names compare ignoring case, attribute names exactly (an
// attribute in a namespace is another attribute). An attribute's text is
// its own characters and character references: entity references in it
// contribute nothing.

#include "base/ozm_string.h"
#include "base/xml_reader.h"

// node is an element whose name equals name, ignoring case.
bool OzmXmlIsElement(const OzmXmlElement& node, const char* name);
bool OzmXmlHasAttribute(const OzmXmlElement& element, const char* name);
// The attribute's text; when absent, defaultValue ("" for null).
OzmString OzmXmlGetStringAttribute(const OzmXmlElement& element, const char* name, const char* defaultValue = nullptr);
// "true", "on", "yes", "enabled" and "false", "off", "no", "disabled",
// ignoring case; any other text, or none, gives defaultValue.
bool OzmXmlGetBoolAttribute(const OzmXmlElement& element, const char* name, bool defaultValue);
// The text read as by scanf's "%f" ("%d"), with '.' as decimal separator
// whatever the locale; defaultValue unless exactly one number is read.
// An int beyond the int range gives the range's end.
float OzmXmlGetFloatAttribute(const OzmXmlElement& element, const char* name, float defaultValue);
int OzmXmlGetIntAttribute(const OzmXmlElement& element, const char* name, int defaultValue);

// Writes "Error: ", format with argument in its one "%s", and a line break
// to the standard output. format is the SDK's own text, never the file's.
void OzmXmlPrintError(const char* format, const char* argument);
