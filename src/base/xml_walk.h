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
