// The 3DS chunk toolkit: any bytes read as a .3ds file give a database or
// errors, never a read outside the file or the chunk. Every chunk read lies
// inside its parent after the one before it, and each decodes (or reports)
// on its own; the indexes, settings, background and node names are built
// over whatever tree came out.
//
// Input: the file's bytes.

#include <vector>

#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_database.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"

namespace {
void CheckAndDecode(Ftk3dsChunk* top)
{
    struct Item
    {
        Ftk3dsChunk* chunk;
        int depth;
    };
    std::vector<Item> stack{{top, 0}};
    while (!stack.empty())
    {
        const Item item = stack.back();
        stack.pop_back();
        Ftk3dsChunk* parent = item.chunk;
        OZM_FUZZ_CHECK(item.depth <= kFtk3dsMaxDepth, "past the depth limit");
        uint64_t after = uint64_t(parent->position) + 6;
        const uint64_t end = uint64_t(parent->position) + parent->size;
        for (Ftk3dsChunk* child = parent->children; child; child = child->next)
        {
            if (child->fileSlot == kFtk3dsNoSlot) continue;  // a parent name, made in memory
            OZM_FUZZ_CHECK(child->position >= after, "a chunk before the one it follows");
            const uint64_t span = child->size ? child->size : 6;
            OZM_FUZZ_CHECK(uint64_t(child->position) + span <= end, "a chunk outside its parent");
            // A chunk of tag 0 has no subtree: what it claims is read on as
            // its siblings.
            after = uint64_t(child->position) + (child->tag == 0 ? 6 : span);
            stack.push_back({child, item.depth + 1});
        }
        Ftk3dsReadChunkData(parent);
        Ftk3dsReleaseLoadedData(parent);
        Ftk3dsClearErrors();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const std::string path = scratch.Path() + "/in.3ds";
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        if (size) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    Ftk3dsLock lock;
    Ftk3dsClearErrors();
    Ftk3dsFile* file = Ftk3dsOpenFile(path.c_str(), "rb");
    OZM_FUZZ_CHECK(file != nullptr, "the file did not open");
    Ftk3dsDatabase* db = nullptr;
    Ftk3dsInitDatabase(&db);
    Ftk3dsCreateDatabase(file, db);
    Ftk3dsClearErrors();
    if (db->top) CheckAndDecode(db->top);

    Ftk3dsUpdateObjectList(db);
    Ftk3dsClearErrors();
    Ftk3dsMaterialCount(db);
    Ftk3dsClearErrors();
    Ftk3dsMeshSet* settings = nullptr;
    Ftk3dsGetMeshSet(db, &settings);
    Ftk3dsReleaseMeshSet(&settings);
    Ftk3dsClearErrors();
    Ftk3dsBackground* background = nullptr;
    Ftk3dsGetBackground(db, &background);
    Ftk3dsReleaseBackground(&background);
    Ftk3dsClearErrors();
    Ftk3dsStringList* names = nullptr;
    Ftk3dsNodeNamesByTag(db, 0xB002, &names);
    for (uint32_t i = 0; names && i < names->count; ++i) OZM_FUZZ_CHECK(names->list[i] != nullptr, "a null name");
    Ftk3dsFreeStringList(&names);

    Ftk3dsReleaseDatabase(&db);
    Ftk3dsCloseAllFiles();
    Ftk3dsClearErrors();
    return 0;
}
