#include "base/xml_walk.h"

#include <cstdio>
#include <mutex>

#include <libxml/parser.h>

#include "base/file_utils.h"

namespace {
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

// libxml2 sets up its globals on first use; two first parses on different
// threads must not both do it. Asked on every parse, since the last manager
// may tear the library down again.
void OzmXmlInitLibrary()
{
    static std::mutex sLock;
    std::lock_guard<std::mutex> lock(sLock);
    xmlInitParser();
}

xmlDoc* OzmXmlReadRegularFile(const char* path)
{
    // A folder would fail noisily and a pipe could block the reader.
    OzmPlatformFileInfo record;
    if (!path || !OzmFileStat(record, path) || record.type != eOzmPlatformRegularFile) return nullptr;
    FILE* file = OzmFileOpen(path, "rb");
    if (!file) return nullptr;
    OzmXmlInitLibrary();
    xmlDoc* document = xmlReadFd(fileno(file), nullptr, nullptr, kParseOptions);
    std::fclose(file);
    return document;
}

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
