#include "base/xml_walk.h"

void OzmXmlWalkElements(xmlNode* node, OzmXmlWalkCallback callback, void* userData)
{
    if (!node || !callback) return;
    xmlNode* current = node;
    for (;;)
    {
        // A reference's children lead into the DTD, where entities refer to
        // one another: following them would walk declarations, and as often
        // as the references nest.
        if (callback(current, userData) && current->type != XML_ENTITY_REF_NODE && current->children)
        {
            current = current->children;
            continue;
        }
        while (current != node && !current->next) current = current->parent;
        if (current == node) return;
        current = current->next;
    }
}
