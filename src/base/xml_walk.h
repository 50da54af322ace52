#pragma once
// Walk over a libxml2 tree, used by the readers of the SDK's XML files.

#include <libxml/tree.h>

// Answers whether the walk goes on into the node's children.
typedef bool (*OzmXmlWalkCallback)(xmlNode* node, void* userData);

// Calls callback on node and then, while it answers true, on each child in
// document order (text nodes included), depth first. The children of an
// entity reference are the entity's declaration, not part of the document:
// they are not walked. Needs no stack, however deep the tree.
void OzmXmlWalkElements(xmlNode* node, OzmXmlWalkCallback callback, void* userData);

// Parses the regular file at path (either separator) into a tree, or null
// when it is not a regular file or does not parse. The file is read through
// our own handle, never as a URL; the network is refused, no DTD is loaded,
// no entity is substituted and the file's faults are not printed. Free the
// tree with xmlFreeDoc.
xmlDoc* OzmXmlReadRegularFile(const char* path);

// Sets libxml2 up before a parse; safe when two threads parse first at
// once. Every parse of the SDK calls it first.
void OzmXmlInitLibrary();
