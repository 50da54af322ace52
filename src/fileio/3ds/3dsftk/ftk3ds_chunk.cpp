// The chunk tree: nodes, their links, the header walk over a file, finding,
// copying and freeing, and the two name lists that index chunks.
//
// Walks keep their own stacks: a file can nest chunks far deeper than the
// thread's stack could recurse, and a long chain of siblings is never a
// recursion either.

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/alloc.h"
#include "base/disk_file.h"
#include "base/hook_vector.h"
#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"

namespace {
// An open chunk of the header walk in ReadTree. The walk pushes one when it goes down into a chunk
// and pops it once the file position reaches its end.
struct Frame
{
    Ftk3dsChunk* chunk;
    // Absolute file offset one past the chunk's last byte, held in 64 bits because position plus
    // size can exceed 32.
    uint64_t end;
    // The child linked most recently, so that appending doesn't walk the whole sibling chain for
    // each new chunk.
    Ftk3dsChunk* last;
    // True when the children are read under the extended data rules, which drop a misfit child
    // where the ordinary rules raise an error.
    bool xdata;
};

// Follows the sibling links to the end; null when the parent has no children yet.
Ftk3dsChunk* LastChild(Ftk3dsChunk* parent)
{
    Ftk3dsChunk* last = parent->children;
    while (last && last->next) last = last->next;
    return last;
}

// Links child behind frame.last and moves that mark along, which keeps file order at constant
// cost. The mark is right only while nothing else adds children to the open chunk.
void Append(Frame& frame, Ftk3dsChunk* child)
{
    if (frame.last)
        frame.last->next = child;
    else
        frame.chunk->children = child;
    frame.last = child;
}

// Reads the headers below root, which the file has just passed the header
// of. Children must lie inside their parent, one after the other; the
// first that does not ends the walk with error 4.
void ReadTree(Ftk3dsChunk* root, bool xdata)
{
    if (!root)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    Ftk3dsSetCurrentSlot(root->fileSlot);
    Ftk3dsFile* file = Ftk3dsCurrentFile();
    // The chunk must belong to the file that is now current, or the walk would read headers from
    // the wrong file.
    if (!file || file->fileSlot != root->fileSlot)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // Widened before adding: position 0xFFFFFFF0 with size 0x20 gives 0x100000010 here, where a
    // 32-bit sum would wrap to 0x10 and end the walk at once.
    const uint64_t rootEnd = uint64_t(root->position) + root->size;
    const uint32_t own = Ftk3dsChunkOwnDataLength(root);
    // The header takes 6 bytes, a 2-byte tag and a 4-byte size, and the chunk's own data follows
    // it; both must fit within the declared size. A root of size 0 skips the test and simply gets
    // no children, since its end is already behind the file position.
    if (!Ftk3dsErrorPending() && root->size != 0 && uint64_t(root->position) + 6 + own > rootEnd)
        Ftk3dsPushError(kFtk3dsErrInvalidChunk);
    if (Ftk3dsErrorPending())
    {
        // Goes on top of the specific error already pending, so the cause and the operation that
        // failed are both recorded.
        Ftk3dsPushError(kFtk3dsErrReadingDatabase);
        return;
    }
    OzmHookVector<Frame> stack;
    stack.reserve(16);
    // Starting from the existing last child makes a second read append to the children already
    // there.
    stack.push_back(Frame{root, rootEnd, LastChild(root), xdata});
    while (!stack.empty())
    {
        // The walk has no cursor of its own: the next header is wherever the file stands. A call
        // added to this loop that moves the file position changes what is read next.
        const uint64_t position = Ftk3dsTell();
        // This reference holds only until the stack changes, so it must not be used after the push
        // at the bottom of the loop.
        Frame& frame = stack.back();
        if (position >= frame.end)
        {
            stack.pop_back();
            continue;
        }
        // Too few bytes are left for a header. With end 100 and position 95, the header would run
        // to 101.
        if (position + 6 > frame.end)
        {
            Ftk3dsPushError(kFtk3dsErrInvalidChunk);
            break;
        }
        Ftk3dsChunk* child = nullptr;
        Ftk3dsInitChunk(&child);
        child->position = uint32_t(position);
        child->fileSlot = file->fileSlot;
        uint32_t size = 0;
        Ftk3dsReadHeader(child, &size);
        child->size = size;
        // The child isn't linked to the tree yet, so nobody else would free it.
        if (Ftk3dsErrorPending())
        {
            Ftk3dsFreeChunkTree(&child);
            break;
        }
        const uint64_t end = position + size;
        const bool inXData = frame.xdata;
        // A tag outside the extended data range ends the entry: the child is dropped and the file
        // moves to the frame's end, where the next pass pops the frame.
        if (inXData && (child->tag < kFtk3dsXDataAppName || child->tag > kFtk3dsXDataRfu1))
        {
            // Whatever follows in the entry is not extended data.
            Ftk3dsFreeChunkTree(&child);
            Ftk3dsSeek(uint32_t(frame.end));
            continue;
        }
        // A size counts its own 6-byte header, so 1 to 5 are impossible. Size 0 is let through and
        // gives a chunk without children.
        if (size >= 1 && size < 6)
        {
            Ftk3dsFreeChunkTree(&child);
            Ftk3dsPushError(kFtk3dsErrInvalidChunk);
            break;
        }
        // The child claims to reach past its parent: at 150 with size 60 it would end at 210 in a
        // parent that ends at 200.
        if (end > frame.end)
        {
            Ftk3dsFreeChunkTree(&child);
            if (inXData) continue;  // skipped; the entry goes on after its header
            Ftk3dsPushError(kFtk3dsErrInvalidChunk);
            break;
        }
        // From here the tree owns the child, so the error exits below leave it alone and it is
        // freed with the tree.
        Append(frame, child);
        // Inherited downwards: everything below an extended data entry is read by the same rules.
        const bool childXData = inXData || child->tag == kFtk3dsXDataEntry;
        // Outside extended data, a chunk with tag 0 is linked but never entered; the walk goes on
        // from where the file stands.
        if (!childXData && (size == 0 || child->tag == 0)) continue;
        if (size == 0) continue;
        // The stack size counts the root's frame too. The limit bounds the levels one walk can
        // add, and with them the recursion of CopyInto over the result.
        if (int(stack.size()) >= kFtk3dsMaxDepth)
        {
            Ftk3dsPushError(kFtk3dsErrInvalidChunk);
            break;
        }
        const uint32_t childOwn = Ftk3dsChunkOwnDataLength(child);
        if (Ftk3dsErrorPending()) break;
        if (position + 6 + childOwn > end)
        {
            Ftk3dsPushError(kFtk3dsErrInvalidChunk);
            break;
        }
        stack.push_back(Frame{child, end, nullptr, childXData});
    }
    if (Ftk3dsErrorPending()) Ftk3dsPushError(kFtk3dsErrReadingDatabase);
}

// Copies source and everything below it, but not its siblings. Siblings are handled in a loop and
// only levels recurse. After an error the copy is partial yet fully linked, so Ftk3dsFreeChunkTree
// can still release it.
void CopyInto(Ftk3dsChunk* source, Ftk3dsChunk** copy)
{
    Ftk3dsInitChunk(copy);
    Ftk3dsChunk* node = *copy;
    node->tag = source->tag;
    node->size = source->size;
    node->position = source->position;
    node->fileSlot = source->fileSlot;
    if (source->data)
    {
        // A chunk without a file slot has no file to decode its record from again, so the record
        // is duplicated and both chunks keep one.
        if (source->fileSlot == kFtk3dsNoSlot)
            Ftk3dsCopyChunkData(source, node);
        else
        {
            // Decoded from a file: the record moves, and the source decodes
            // again when asked.
            node->data = source->data;
            source->data = nullptr;
        }
    }
    Ftk3dsChunk* last = nullptr;
    for (Ftk3dsChunk* child = source->children; child && !Ftk3dsErrorPending(); child = child->next)
    {
        Ftk3dsChunk* childCopy = nullptr;
        CopyInto(child, &childCopy);
        if (last)
            last->next = childCopy;
        else
            node->children = childCopy;
        last = childCopy;
    }
}
}  // namespace

// Always allocates and overwrites the pointer without freeing what it held. The chunk starts with
// no file slot, which marks it as made in memory until a reader assigns one.
void Ftk3dsInitChunk(Ftk3dsChunk** chunk)
{
    if (!chunk)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    *chunk = static_cast<Ftk3dsChunk*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsChunk)));
    (*chunk)->fileSlot = kFtk3dsNoSlot;
}

// Appends child after the last sibling, whatever its tag; Ftk3dsInsertChildChunk is the one that
// keeps the rank order. The child's own next link is left as it is, so siblings hanging on it come
// along.
void Ftk3dsAddChildChunk(Ftk3dsChunk* parent, Ftk3dsChunk* child)
{
    if (!parent || !child)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsChunk* last = LastChild(parent);
    if (last)
        last->next = child;
    else
        parent->children = child;
}

namespace {
struct TagRank
{
    uint16_t tag;
    uint8_t rank;
};
// Where a chunk inserted among its siblings goes: before every sibling of a
// lower rank. Tags not listed rank 0, last.
constexpr TagRank kOrderRanks[] = {
    {0x0000, 35}, {0x2D2D, 34}, {0x2D3D, 33}, {0x4D4D, 32}, {0x0002, 31}, {0x3D3D, 30}, {0xB000, 29}, {0x0011, 28},
    {0x0012, 27}, {0x3D3E, 26}, {0xAFFF, 25}, {0xB00A, 24}, {0x0100, 23}, {0x7001, 22}, {0x1400, 21}, {0x1420, 20},
    {0x1450, 19}, {0x1460, 18}, {0x1500, 17}, {0x2100, 16}, {0x1200, 15}, {0x1100, 14}, {0x1300, 13}, {0x1101, 12},
    {0x1201, 12}, {0x1301, 12}, {0x2200, 11}, {0x2302, 10}, {0x2300, 9},  {0x3000, 8},  {0x4000, 7},  {0xB008, 6},
    {0xB009, 5},  {0xB002, 4},  {0xB003, 4},  {0xB004, 4},  {0xB006, 4},  {0xB007, 4},  {0xB001, 3},  {0x4100, 2},
    {0x4600, 2},  {0x4700, 2},  {0x4010, 1},
};
}  // namespace

// Rank of a tag among its siblings, found by a linear search. The comparison is made in int, so a
// tag beyond 16 bits matches no entry and ranks 0.
int Ftk3dsChunkOrderRank(int32_t tag)
{
    for (const TagRank& entry : kOrderRanks)
        if (entry.tag == tag) return entry.rank;
    return 0;
}

// Stops at the first sibling of lower rank, so the result is ordered only if the siblings already
// were. With 0x0002 (31) and 0xB000 (29) present, 0x3D3D (30) lands between them; a second 0x3D3D
// goes after the first, because equal ranks are passed over.
void Ftk3dsInsertChildChunk(Ftk3dsChunk* parent, Ftk3dsChunk* child)
{
    if (!parent || !child)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    const int rank = Ftk3dsChunkOrderRank(child->tag);
    // Pointing at the link rather than at the chunk lets insertion at the head work like any
    // other.
    Ftk3dsChunk** link = &parent->children;
    while (*link && Ftk3dsChunkOrderRank((*link)->tag) >= rank) link = &(*link)->next;
    child->next = *link;
    *link = child;
}

// Depth-first search in file order that tests start itself and everything below it, but not the
// siblings of start. The result is null when nothing matches.
void Ftk3dsFindChunk(Ftk3dsChunk* start, int32_t tag, Ftk3dsChunk** chunk)
{
    if (!chunk)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    *chunk = nullptr;
    if (!start) return;
    if (start->tag == tag)
    {
        *chunk = start;
        return;
    }
    // Each entry is the next sibling to visit at its level.
    OzmHookVector<Ftk3dsChunk*> stack;
    stack.reserve(16);
    stack.push_back(start->children);
    while (!stack.empty())
    {
        Ftk3dsChunk* node = stack.back();
        if (!node)
        {
            stack.pop_back();
            continue;
        }
        // Advanced before going down, so that the level resumes at the next sibling once the
        // children are done.
        stack.back() = node->next;
        if (node->tag == tag)
        {
            *chunk = node;
            return;
        }
        if (node->children) stack.push_back(node->children);
    }
}

// Looks only along the sibling chain and tests start itself. To go on from a match, pass its next
// link; passing the match would return it again.
void Ftk3dsFindNextChunk(Ftk3dsChunk* start, int32_t tag, Ftk3dsChunk** chunk)
{
    if (!chunk)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsChunk* node = start;
    while (node && node->tag != tag) node = node->next;
    *chunk = node;
}

void Ftk3dsReadChildChunks(Ftk3dsChunk* chunk)
{
    ReadTree(chunk, false);
}

// Applies the extended data rules from the first level on, whereas Ftk3dsReadChildChunks takes
// them up only below an extended data entry.
void Ftk3dsReadXDataChunks(Ftk3dsChunk* chunk)
{
    ReadTree(chunk, true);
}

// Frees a decoded record only while its file is open, when it can be decoded again; otherwise the
// record may be the only copy and stays. Pointers into the record must not be used after this
// call, so callers copy what they need first.
void Ftk3dsReleaseLoadedData(Ftk3dsChunk* chunk)
{
    if (!chunk || !chunk->data || !Ftk3dsIsFileSlotValid(chunk->fileSlot)) return;
    Ftk3dsFile* file = Ftk3dsFileAtSlot(chunk->fileSlot);
    if (file->diskFile && file->diskFile->IsOpen()) Ftk3dsFreeChunkData(chunk);
}

// The source isn't left untouched: records decoded from a file move to the copy, so pointers
// previously taken into them now belong to the copy's lifetime.
void Ftk3dsCopyChunk(Ftk3dsChunk* source, Ftk3dsChunk** copy)
{
    if (!source || !copy)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    CopyInto(source, copy);
}

// Frees the chunk, everything below it and also its following siblings. A chunk to be freed alone
// must first have its next link cleared, and whatever else points at it must be unlinked by the
// caller.
void Ftk3dsFreeChunkTree(Ftk3dsChunk** chunk)
{
    if (!chunk || !*chunk) return;
    OzmHookVector<Ftk3dsChunk*> chains;
    chains.push_back(*chunk);
    while (!chains.empty())
    {
        Ftk3dsChunk* node = chains.back();
        chains.pop_back();
        while (node)
        {
            Ftk3dsChunk* next = node->next;
            // Saved before the node goes, since the link to its children is lost with it.
            if (node->children) chains.push_back(node->children);
            Ftk3dsFreeChunkData(node);
            Ftk3dsMemFree(node);
            node = next;
        }
    }
    *chunk = nullptr;
}

// --- Name lists ---------------------------------------------------------------------

void Ftk3dsInitNameList(Ftk3dsNameList** list, uint32_t count)
{
    if (!list)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // An existing structure is reused, but its old entries and name table are overwritten, not
    // freed, so a filled list goes through Ftk3dsFreeNameList first.
    if (!*list) *list = static_cast<Ftk3dsNameList*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsNameList)));
    (*list)->count = count;
    (*list)->cursorKey = 0;
    (*list)->byName = nullptr;
    (*list)->list = count ? static_cast<Ftk3dsNameEntry*>(FTK3DS_ALLOC(count, sizeof(Ftk3dsNameEntry))) : nullptr;
}

namespace {
// Keys are the tag's four bytes followed by the name.
using EntriesByName = std::unordered_map<std::string, uint32_t>;

// The tag always takes four bytes, zeros included, so tag and name cannot run into each other. On
// a little-endian machine tag 0x4000 with "Box" gives the seven bytes 00 40 00 00 42 6F 78.
std::string EntryKey(int32_t tag, const char* name)
{
    std::string key(reinterpret_cast<const char*>(&tag), sizeof tag);
    key += name;
    return key;
}
}  // namespace

// Looks up a tag and name together. The table is built on the first call and not updated
// afterwards, so entries changed later aren't found until the list is rebuilt. The returned
// pointer lives as long as the list.
Ftk3dsNameEntry* Ftk3dsFirstEntryNamed(Ftk3dsNameList* list, int32_t tag, const char* name)
{
    if (!list || !name) return nullptr;
    if (!list->byName)
    {
        // Built once, so that looking names up one by one costs one pass.
        auto* table = new EntriesByName();
        table->reserve(list->count);
        for (uint32_t i = 0; i < list->count; ++i)
        {
            const Ftk3dsNameEntry& entry = list->list[i];
            // emplace keeps the entry already present, so of several chunks with the same tag and
            // name the lowest index wins. Entries without a chunk or name are left out.
            if (entry.chunk && entry.name) table->emplace(EntryKey(entry.chunk->tag, entry.name), i);
        }
        list->byName = table;
    }
    const EntriesByName& table = *static_cast<EntriesByName*>(list->byName);
    auto found = table.find(EntryKey(tag, name));
    return found == table.end() ? nullptr : &list->list[found->second];
}

// The list owns its names and lookup table, while the chunks belong to the tree and are left
// alone.
void Ftk3dsFreeNameList(Ftk3dsNameList** list)
{
    if (!list || !*list) return;
    delete static_cast<EntriesByName*>((*list)->byName);
    for (uint32_t i = 0; i < (*list)->count; ++i) Ftk3dsMemFree((*list)->list[i].name);
    Ftk3dsMemFree((*list)->list);
    Ftk3dsMemFree(*list);
    *list = nullptr;
}

// The list starts with count slots already counted as used, so Ftk3dsAddToStringList appends after
// them. A count of 0 still reserves room for five strings.
void Ftk3dsInitStringList(Ftk3dsStringList** list, uint32_t count)
{
    if (!list)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*list) *list = static_cast<Ftk3dsStringList*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsStringList)));
    (*list)->count = count;
    (*list)->capacity = count ? count : 5;
    (*list)->list = static_cast<char**>(FTK3DS_ALLOC((*list)->capacity, sizeof(char*)));
}

// Stores its own copy of text, so the caller keeps the original. A full list grows by five slots:
// at count 5 and capacity 5 it moves to a block of 10.
void Ftk3dsAddToStringList(Ftk3dsStringList* list, const char* text)
{
    if (!list || !text)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (list->count >= list->capacity)
    {
        char** grown = static_cast<char**>(FTK3DS_ALLOC(list->capacity + 5, sizeof(char*)));
        // Only the pointers move; the strings stay where they are and now belong to the new block.
        if (list->count) std::memcpy(grown, list->list, list->count * sizeof(char*));
        Ftk3dsMemFree(list->list);
        list->list = grown;
        list->capacity += 5;
    }
    list->list[list->count++] = Ftk3dsStrdup(text);
}

void Ftk3dsFreeStringList(Ftk3dsStringList** list)
{
    if (!list || !*list) return;
    for (uint32_t i = 0; i < (*list)->count; ++i) Ftk3dsMemFree((*list)->list[i]);
    Ftk3dsMemFree((*list)->list);
    Ftk3dsMemFree(*list);
    *list = nullptr;
}
