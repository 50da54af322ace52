// The keyframer hierarchy: node headers name their parent by a 16-bit id;
// once a file is read, each header gets a PARENT_NAME chunk holding the
// parent's name. And the lookups of nodes by tag and by name.

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "fileio/3ds/3dsftk/ftk3ds_database.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"

namespace {
// A keyframer child whose tag is not listed here gets no hierarchy entry.
constexpr int32_t kNodeTags[] = {kFtk3dsTargetNodeTag, kFtk3dsObjectNodeTag,  kFtk3dsCameraNodeTag,
                                 kFtk3dsLightNodeTag,  kFtk3dsLTargetNodeTag, kFtk3dsSpotlightNodeTag};
// Longest text put into a PARENT_NAME record that already exists; newly added ones are not cut.
constexpr size_t kMaxParentText = 62;

// nodes runs parallel to the linked list: element i is the chunk of entry i. The list owns its
// entries and their strings, while the chunks belong to the tree.
struct HierarchyList
{
    Ftk3dsHierarchyEntry* first = nullptr;
    Ftk3dsHierarchyEntry* last = nullptr;
    // The node chunk of each entry, in list order, for naming parents
    // without walking the tree by tag again.
    std::vector<Ftk3dsChunk*, OzmHookAllocator<Ftk3dsChunk*>> nodes;
};
// One list serves the whole process, so only one hierarchy can be resolved at a time;
// Ftk3dsResolveHierarchy empties it before and after use.
HierarchyList gList;

// Accepts a null parent, which lets lookups be chained without a test in between.
Ftk3dsChunk* FindChild(Ftk3dsChunk* parent, int32_t tag)
{
    Ftk3dsChunk* found = nullptr;
    if (parent) Ftk3dsFindNextChunk(parent->children, tag, &found);
    return found;
}

// Builds the name children refer to. "Arm" with instance "left" becomes "Arm.left", in 3 + 4 + 2
// bytes for the dot and the terminator. The caller frees the result, which is null for an entry
// without a name.
char* ParentText(const Ftk3dsHierarchyEntry* parent)
{
    if (!parent->name) return nullptr;
    if (!parent->instanceName) return Ftk3dsStrdup(parent->name);
    const size_t a = std::strlen(parent->name), b = std::strlen(parent->instanceName);
    char* text = static_cast<char*>(FTK3DS_ALLOC(a + b + 2, 1));
    std::memcpy(text, parent->name, a);
    text[a] = '.';
    std::memcpy(text + a + 1, parent->instanceName, b + 1);
    return text;
}
}  // namespace

int Ftk3dsIsNodeTag(int32_t tag)
{
    for (int32_t nodeTag : kNodeTags)
        if (nodeTag == tag) return 1;
    return 0;
}

Ftk3dsHierarchyEntry* Ftk3dsNewHierarchyEntry()
{
    Ftk3dsHierarchyEntry* entry = static_cast<Ftk3dsHierarchyEntry*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsHierarchyEntry)));
    if (gList.last)
        gList.last->next = entry;
    else
        gList.first = entry;
    gList.last = entry;
    // Pushed empty along with each entry to keep the two sequences the same length;
    // Ftk3dsAddHierarchyEntry fills it in once the node has been read.
    gList.nodes.push_back(nullptr);
    return entry;
}

// 0xFFFF means the node has no id chunk or its data could not be read. The value is copied out
// before the loaded data is released.
uint16_t Ftk3dsGetNodeId(Ftk3dsChunk* node)
{
    Ftk3dsChunk* idChunk = FindChild(node, kFtk3dsNodeId);
    if (!idChunk) return 0xFFFF;
    const Ftk3dsWordRecord* record = static_cast<const Ftk3dsWordRecord*>(Ftk3dsReadChunkData(idChunk));
    const uint16_t id = record ? record->value : uint16_t(0xFFFF);
    Ftk3dsReleaseLoadedData(idChunk);
    return id;
}

// The entry joins the list before the header is checked, so a failure leaves a partly filled one
// behind. Ftk3dsResolveHierarchy then frees the whole list.
bool Ftk3dsAddHierarchyEntry(Ftk3dsChunk* node)
{
    if (!node) return false;
    Ftk3dsHierarchyEntry* entry = Ftk3dsNewHierarchyEntry();
    Ftk3dsChunk* header = FindChild(node, kFtk3dsNodeHdr);
    if (!header) return false;
    const Ftk3dsNodeHdrRecord* record = static_cast<const Ftk3dsNodeHdrRecord*>(Ftk3dsReadChunkData(header));
    if (!record || Ftk3dsErrorPending()) return false;
    // Copied because the record goes away with the release below. A header without a name gives an
    // empty string, so ParentText can still work with it.
    entry->name = Ftk3dsStrdup(record->objName ? record->objName : "");
    entry->parentId = record->parentIndex;
    Ftk3dsReleaseLoadedData(header);
    entry->nodeId = Ftk3dsGetNodeId(node);
    entry->nodeTag = node->tag;
    // Instance names are looked for on object nodes alone; entries of other kinds keep a null
    // instanceName.
    if (node->tag == kFtk3dsObjectNodeTag)
        if (Ftk3dsChunk* instance = FindChild(node, kFtk3dsInstanceName))
        {
            const Ftk3dsNameRecord* name = static_cast<const Ftk3dsNameRecord*>(Ftk3dsReadChunkData(instance));
            if (name && name->name) entry->instanceName = Ftk3dsStrdup(name->name);
            Ftk3dsReleaseLoadedData(instance);
        }
    gList.nodes.back() = node;
    return !Ftk3dsErrorPending();
}

// If a single entry lacks an id, all of them are renumbered by place in the list, including those
// that had one: ids 4, none and 7 become 0, 1 and 2. Mixing stored ids with places could give two
// nodes the same number.
void Ftk3dsNumberHierarchyEntries()
{
    bool missing = false;
    for (Ftk3dsHierarchyEntry* entry = gList.first; entry; entry = entry->next)
        if (entry->nodeId == 0xFFFF) missing = true;
    if (!missing) return;
    uint16_t id = 0;
    for (Ftk3dsHierarchyEntry* entry = gList.first; entry; entry = entry->next) entry->nodeId = id++;
}

Ftk3dsHierarchyEntry* Ftk3dsFindHierarchyEntry(uint16_t id)
{
    for (Ftk3dsHierarchyEntry* entry = gList.first; entry; entry = entry->next)
        if (entry->nodeId == id) return entry;
    return nullptr;
}

// A tree without keyframer data is not a failure; it gives an empty list and true. Numbering waits
// until every node is in, because it depends on the whole list.
bool Ftk3dsBuildHierarchyList(Ftk3dsChunk* top)
{
    Ftk3dsChunk* keyframer = nullptr;
    Ftk3dsFindChunk(top, kFtk3dsKfData, &keyframer);
    if (!keyframer) return true;
    for (Ftk3dsChunk* node = keyframer->children; node; node = node->next)
        if (Ftk3dsIsNodeTag(node->tag) && !Ftk3dsAddHierarchyEntry(node)) return false;
    Ftk3dsNumberHierarchyEntries();
    return true;
}

// Copies the text, so the caller keeps its own. The chunk becomes a child of the node header,
// where Ftk3dsGetParentName looks for it.
void Ftk3dsAddParentName(Ftk3dsChunk* header, const char* text)
{
    if (!header || !text) return;
    Ftk3dsChunk* chunk = nullptr;
    Ftk3dsInitChunk(&chunk);
    chunk->tag = kFtk3dsParentName;
    Ftk3dsNameRecord* record = static_cast<Ftk3dsNameRecord*>(Ftk3dsInitChunkData(chunk));
    record->name = Ftk3dsStrdup(text);
    Ftk3dsInsertChildChunk(header, chunk);
}

void Ftk3dsSetParentNames(Ftk3dsChunk* top)
{
    Ftk3dsChunk* keyframer = nullptr;
    Ftk3dsFindChunk(top, kFtk3dsKfData, &keyframer);
    if (!keyframer) return;
    // The first entry of each id; a node without NODE_ID took its place in
    // the list as id, so files that write no ids keep their hierarchy.
    std::vector<Ftk3dsHierarchyEntry*, OzmHookAllocator<Ftk3dsHierarchyEntry*>> byId(0x10000, nullptr);
    for (Ftk3dsHierarchyEntry* entry = gList.last ? gList.first : nullptr; entry; entry = entry->next)
        if (!byId[entry->nodeId]) byId[entry->nodeId] = entry;
    size_t index = 0;
    // index must advance with entry to pick the right chunk from gList.nodes. The continue
    // statements below keep this intact, since they still run the loop's step.
    for (Ftk3dsHierarchyEntry* entry = gList.first; entry && !Ftk3dsErrorPending(); entry = entry->next, ++index)
    {
        Ftk3dsChunk* node = gList.nodes[index];
        Ftk3dsChunk* header = node ? FindChild(node, kFtk3dsNodeHdr) : nullptr;
        // A parentId of -1 marks a node without a parent.
        if (!header || entry->parentId == -1) continue;
        // The cast maps other negative ids into the table's range, so -2 looks up 65534. An id
        // that no entry has gives null and the node is left unnamed.
        const Ftk3dsHierarchyEntry* parent = byId[uint16_t(entry->parentId)];
        if (!parent) continue;
        char* text = ParentText(parent);
        if (!text) continue;
        if (Ftk3dsChunk* existing = FindChild(header, kFtk3dsParentName))
        {
            // A record made here before takes the new text, cut to its
            // size; one read from a file has none and stays as it is.
            if (Ftk3dsNameRecord* record = static_cast<Ftk3dsNameRecord*>(existing->data))
            {
                if (std::strlen(text) > kMaxParentText) text[kMaxParentText] = 0;
                Ftk3dsMemFree(record->name);
                record->name = Ftk3dsStrdup(text);
            }
        }
        else
            Ftk3dsAddParentName(header, text);
        // Both branches above made their own copy of the text.
        Ftk3dsMemFree(text);
    }
}

// Frees the entries and their strings but not the chunks. shrink_to_fit asks for the vector's
// memory back too, as gList lives as long as the process.
void Ftk3dsFreeHierarchyList()
{
    Ftk3dsHierarchyEntry* entry = gList.first;
    while (entry)
    {
        // Taken before the entry is freed.
        Ftk3dsHierarchyEntry* next = entry->next;
        Ftk3dsMemFree(entry->name);
        Ftk3dsMemFree(entry->instanceName);
        Ftk3dsMemFree(entry);
        entry = next;
    }
    gList.first = gList.last = nullptr;
    gList.nodes.clear();
    gList.nodes.shrink_to_fit();
}

void Ftk3dsResetHierarchyList()
{
    Ftk3dsFreeHierarchyList();
}

// Runs the whole pass over a tree that has been read: empty the list, collect the nodes, write the
// parent names, empty it again. Names can be set only after all nodes are collected, because a
// parent may come later in the file than its child.
void Ftk3dsResolveHierarchy(Ftk3dsChunk** top)
{
    if (!top || !*top)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsResetHierarchyList();
    if (!Ftk3dsBuildHierarchyList(*top))
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        Ftk3dsFreeHierarchyList();
        return;
    }
    Ftk3dsSetParentNames(*top);
    Ftk3dsFreeHierarchyList();
}

uint32_t Ftk3dsNodeCountByTag(Ftk3dsDatabase* database, int32_t tag)
{
    // Brings the node list up to date first, so the count reflects the present tree.
    // Ftk3dsNodeNamesByTag relies on this and walks the same list without refreshing it.
    Ftk3dsUpdateNodeList(database);
    if (!database || !database->nodes || Ftk3dsErrorPending()) return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < database->nodes->count; ++i)
        if (database->nodes->list[i].chunk && database->nodes->list[i].chunk->tag == tag) ++count;
    return count;
}

void Ftk3dsNodeNamesByTag(Ftk3dsDatabase* database, int32_t tag, Ftk3dsStringList** names)
{
    if (!database || !names)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    const uint32_t count = Ftk3dsNodeCountByTag(database, tag);
    if (Ftk3dsErrorPending()) return;
    Ftk3dsInitStringList(names, count);
    uint32_t at = 0;
    // The list was sized from count, so the test on at keeps the writes inside it.
    for (uint32_t i = 0; database->nodes && i < database->nodes->count && at < count; ++i)
    {
        const Ftk3dsNameEntry& entry = database->nodes->list[i];
        if (entry.chunk && entry.chunk->tag == tag) (*names)->list[at++] = Ftk3dsStrdup(entry.name ? entry.name : "");
    }
}

// Compares the name in each node's header and stops at the first match. Finding none is not an
// error: *node is then null, so callers have to test it.
void Ftk3dsFindNodeByName(Ftk3dsDatabase* database, const char* name, int32_t tag, Ftk3dsChunk** node)
{
    if (!database || !name || !node)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    *node = nullptr;
    Ftk3dsChunk* keyframer = nullptr;
    Ftk3dsFindChunk(database->top, kFtk3dsKfData, &keyframer);
    if (!keyframer) return;
    Ftk3dsChunk* at = nullptr;
    Ftk3dsFindChunk(keyframer, tag, &at);
    // The argument at->next is read before the call writes the new result into at.
    for (; at && !Ftk3dsErrorPending(); Ftk3dsFindNextChunk(at->next, tag, &at))
    {
        Ftk3dsChunk* header = FindChild(at, kFtk3dsNodeHdr);
        if (!header) continue;
        const Ftk3dsNodeHdrRecord* record = static_cast<const Ftk3dsNodeHdrRecord*>(Ftk3dsReadChunkData(header));
        // Compared before the release, because objName belongs to the loaded record.
        const bool same = record && record->objName && std::strcmp(record->objName, name) == 0;
        Ftk3dsReleaseLoadedData(header);
        if (same)
        {
            *node = at;
            return;
        }
    }
}

void Ftk3dsGetParentName(Ftk3dsChunk* header, char* buffer, size_t size)
{
    if (!header || !buffer || size == 0)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    buffer[0] = 0;
    Ftk3dsChunk* parent = nullptr;
    Ftk3dsFindChunk(header, kFtk3dsParentName, &parent);
    // Uses data already in memory and loads nothing, which suits the records made by
    // Ftk3dsAddParentName.
    const Ftk3dsNameRecord* record = parent ? static_cast<const Ftk3dsNameRecord*>(parent->data) : nullptr;
    if (!record || !record->name || !record->name[0]) return;
    const size_t length = std::strlen(record->name);
    // One byte is kept for the terminator. With size 8, a name of seven characters fits, while
    // "Shoulder" is stored as "Shoulde" and records an error, so the buffer holds a terminated
    // string either way.
    const size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, record->name, copied);
    buffer[copied] = 0;
    if (length > size - 1) Ftk3dsPushError(kFtk3dsErrInvalidData);
}
