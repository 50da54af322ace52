// The database: reading a whole file's header tree, the lazy indexes, the
// mesh settings and the background.

#include "fileio/3ds/3dsftk/ftk3ds_database.h"

#include <cstring>

#include "fileio/3ds/3dsftk/ftk3ds_records.h"

namespace {
// Dividing by 256 is exact in float, but full intensity stays just short of one: 255 becomes
// 0.99609375 and 128 becomes 0.5.
constexpr float kByteToUnit = 1.0f / 256.0f;

// Top tags whose contents are read. Ftk3dsCreateDatabase and Ftk3dsGetMaterialChunk must agree on
// them, so both ask here.
bool IsKnownTop(int32_t tag)
{
    return tag == kFtk3dsM3dMagic || tag == kFtk3dsMLibMagic || tag == kFtk3dsCMagic;
}

// Searches start and everything below it, at any depth, and returns the first match in file order.
Ftk3dsChunk* Find(Ftk3dsChunk* start, int32_t tag)
{
    Ftk3dsChunk* found = nullptr;
    Ftk3dsFindChunk(start, tag, &found);
    return found;
}

// Looks at direct children only, so a chunk of the same tag nested deeper isn't mistaken for the
// parent's own setting.
Ftk3dsChunk* FindChild(Ftk3dsChunk* parent, int32_t tag)
{
    Ftk3dsChunk* found = nullptr;
    if (parent) Ftk3dsFindNextChunk(parent->children, tag, &found);
    return found;
}

// The name a name record of chunk holds, copied; null when it has none.
char* CopyDecodedName(Ftk3dsChunk* chunk)
{
    const Ftk3dsNameRecord* record = static_cast<const Ftk3dsNameRecord*>(Ftk3dsReadChunkData(chunk));
    return record && record->name ? Ftk3dsStrdup(record->name) : nullptr;
}

// Counts the chunks of a tag: the first found below section, then those
// among its following siblings.
uint32_t CountSection(Ftk3dsChunk* section, int32_t tag, Ftk3dsChunk** first)
{
    *first = section ? Find(section, tag) : nullptr;
    uint32_t count = 0;
    for (Ftk3dsChunk* at = *first; at; at = at->next)
        if (at->tag == tag) ++count;
    return count;
}

// Copies the colour out before the record is released. When the chunk can't be decoded, *color
// keeps its value, which lets callers fill in defaults beforehand.
bool ReadColorF(Ftk3dsChunk* chunk, Ftk3dsColor* color)
{
    const Ftk3dsColorFRecord* record = static_cast<const Ftk3dsColorFRecord*>(Ftk3dsReadChunkData(chunk));
    if (!record) return false;
    *color = Ftk3dsColor{record->red, record->green, record->blue};
    Ftk3dsReleaseLoadedData(chunk);
    return true;
}

// Same contract as ReadColorF, with bytes scaled to fractions: 100 becomes 0.390625.
bool ReadColor24(Ftk3dsChunk* chunk, Ftk3dsColor* color)
{
    const Ftk3dsColor24Record* record = static_cast<const Ftk3dsColor24Record*>(Ftk3dsReadChunkData(chunk));
    if (!record) return false;
    *color = Ftk3dsColor{record->red * kByteToUnit, record->green * kByteToUnit, record->blue * kByteToUnit};
    Ftk3dsReleaseLoadedData(chunk);
    return true;
}

// Overwrites *out only when section has a direct child of that tag and it decodes, so a default
// set earlier survives. Value is deduced from out, and the record's value is converted to it.
template <class Record, class Value>
void TakeValue(Ftk3dsChunk* section, int32_t tag, Value* out)
{
    Ftk3dsChunk* chunk = FindChild(section, tag);
    if (!chunk) return;
    if (const Record* record = static_cast<const Record*>(Ftk3dsReadChunkData(chunk))) *out = Value(record->value);
    Ftk3dsReleaseLoadedData(chunk);
}
}  // namespace

// A structure passed in is reused, but its tree and lists are overwritten, not freed, so a filled
// database goes through Ftk3dsReleaseDatabase first. All indexes start stale and get built on
// first use.
void Ftk3dsInitDatabase(Ftk3dsDatabase** database)
{
    if (!database)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*database) *database = static_cast<Ftk3dsDatabase*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsDatabase)));
    Ftk3dsDatabase* db = *database;
    db->top = nullptr;
    db->objectsStale = db->materialsStale = db->nodesStale = true;
    db->objects = db->materials = db->nodes = nullptr;
}

// Reads the header tree of the whole file, then resolves the keyframer hierarchy over it. A file
// opened for writing only has nothing to read, so the database stays as it was.
void Ftk3dsCreateDatabase(Ftk3dsFile* file, Ftk3dsDatabase* database)
{
    if (!file || !database)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (file->access == kFtk3dsWriteAccess) return;
    // Checks for a pending error and, if there is one, adds that creating the database failed.
    // Each step below must be followed by it, because the steps report through the error state and
    // not through a result.
    auto failed = [] {
        if (!Ftk3dsErrorPending()) return false;
        Ftk3dsPushError(kFtk3dsErrCreatingDatabase);
        return true;
    };
    Ftk3dsChunk* top = nullptr;
    Ftk3dsInitChunk(&top);
    if (failed()) return;
    // ReadTree refuses a chunk whose slot differs from the current file's, so this must be set
    // before the children are read.
    top->fileSlot = file->fileSlot;
    // Attached before anything is read, so a tree left half built by an error is still freed with
    // the database.
    database->top = top;
    Ftk3dsSetCurrentFile(file);
    Ftk3dsSeek(0);
    uint32_t size = 0;
    Ftk3dsReadHeader(top, &size);
    if (failed()) return;
    top->size = size;
    // Not an error here: the database keeps the lone top chunk, and Ftk3dsGetMaterialChunk reports
    // the wrong kind later.
    if (!IsKnownTop(top->tag)) return;
    // Relies on the file standing just past the top header, where Ftk3dsReadHeader left it.
    Ftk3dsReadChildChunks(top);
    if (failed()) return;
    // Needs the complete tree, hence last.
    Ftk3dsResolveHierarchy(&database->top);
    // Called only to add the error if resolving failed; nothing is left to skip.
    failed();
}

// Frees the tree and the three indexes, so chunk pointers handed out by the queries end here. The
// file itself isn't closed.
void Ftk3dsReleaseDatabase(Ftk3dsDatabase** database)
{
    if (!database || !*database) return;
    Ftk3dsDatabase* db = *database;
    Ftk3dsFreeChunkTree(&db->top);
    Ftk3dsFreeNameList(&db->objects);
    Ftk3dsFreeNameList(&db->materials);
    Ftk3dsFreeNameList(&db->nodes);
    Ftk3dsMemFree(db);
    *database = nullptr;
}

// Rebuilds the object index when stale. Without a mesh section the result is a list of zero
// entries, not a null one.
void Ftk3dsUpdateObjectList(Ftk3dsDatabase* database)
{
    if (!database)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!database->objectsStale) return;
    // Cleared before the build, so a build stopped by an error isn't repeated until the flag is
    // set again.
    database->objectsStale = false;
    Ftk3dsFreeNameList(&database->objects);
    Ftk3dsChunk* first = nullptr;
    const uint32_t count = CountSection(Find(database->top, kFtk3dsMData), kFtk3dsNamedObject, &first);
    Ftk3dsInitNameList(&database->objects, count);
    uint32_t i = 0;
    // Walks the same siblings with the same filter as CountSection, so the entries filled match
    // the slots allocated.
    for (Ftk3dsChunk* at = first; at && i < count && !Ftk3dsErrorPending(); at = at->next)
    {
        if (at->tag != kFtk3dsNamedObject) continue;
        database->objects->list[i].name = CopyDecodedName(at);
        database->objects->list[i].chunk = at;
        ++i;
    }
}

// Rebuilds the material index when stale, from the mesh section or, if there is none, from a
// material library's top chunk.
void Ftk3dsUpdateMaterialList(Ftk3dsDatabase* database)
{
    if (!database)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!database->materialsStale) return;
    database->materialsStale = false;
    Ftk3dsFreeNameList(&database->materials);
    Ftk3dsChunk* section = Find(database->top, kFtk3dsMData);
    if (!section) section = Find(database->top, kFtk3dsMLibMagic);
    Ftk3dsChunk* first = nullptr;
    const uint32_t count = CountSection(section, kFtk3dsMatEntry, &first);
    Ftk3dsInitNameList(&database->materials, count);
    uint32_t i = 0;
    for (Ftk3dsChunk* at = first; at && i < count && !Ftk3dsErrorPending(); at = at->next)
    {
        if (at->tag != kFtk3dsMatEntry) continue;
        // A material must have a name chunk somewhere below it. One without stops the build with
        // an error, and entries already filled remain in the list.
        Ftk3dsChunk* name = Find(at, kFtk3dsMatName);
        if (!name)
        {
            Ftk3dsPushError(kFtk3dsErrInvalidArg);
            return;
        }
        database->materials->list[i].name = CopyDecodedName(name);
        database->materials->list[i].chunk = at;
        ++i;
    }
}

// Rebuilds the index of keyframer nodes when stale. Only direct children of the keyframer section
// count, and only tags from the ambient to the spotlight node, both included.
void Ftk3dsUpdateNodeList(Ftk3dsDatabase* database)
{
    if (!database)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!database->nodesStale) return;
    Ftk3dsFreeNameList(&database->nodes);
    Ftk3dsChunk* keyframer = Find(database->top, kFtk3dsKfData);
    uint32_t count = 0;
    if (keyframer)
        for (Ftk3dsChunk* at = keyframer->children; at; at = at->next)
            if (at->tag >= kFtk3dsAmbientNodeTag && at->tag <= kFtk3dsSpotlightNodeTag) ++count;
    // Without nodes the index stays null and stale, so callers must test for null and the next
    // call searches again.
    if (count == 0) return;
    Ftk3dsInitNameList(&database->nodes, count);
    uint32_t i = 0;
    for (Ftk3dsChunk* at = keyframer->children; at && !Ftk3dsErrorPending(); at = at->next)
    {
        if (at->tag < kFtk3dsAmbientNodeTag || at->tag > kFtk3dsSpotlightNodeTag) continue;
        // The slot is taken before the name is known, so a node without a usable header leaves its
        // entry unfilled while still counting. That is why lookups test an entry's chunk before
        // using it.
        Ftk3dsNameEntry& entry = database->nodes->list[i++];
        Ftk3dsChunk* header = FindChild(at, kFtk3dsNodeHdr);
        if (!header) continue;
        const Ftk3dsNodeHdrRecord* record = static_cast<const Ftk3dsNodeHdrRecord*>(Ftk3dsReadChunkData(header));
        if (!record || !record->objName) continue;
        // Only object nodes are asked for an instance name; other nodes go by the header's name
        // alone.
        Ftk3dsChunk* instance = at->tag == kFtk3dsObjectNodeTag ? FindChild(at, kFtk3dsInstanceName) : nullptr;
        const Ftk3dsNameRecord* instanceRecord =
            instance ? static_cast<const Ftk3dsNameRecord*>(Ftk3dsReadChunkData(instance)) : nullptr;
        if (instanceRecord && instanceRecord->name)
        {
            const size_t a = std::strlen(record->objName), b = std::strlen(instanceRecord->name);
            // Room for both names, the dot and the terminator: "Box" and "left" need 3 + 4 + 2 = 9
            // bytes for "Box.left".
            char* name = static_cast<char*>(FTK3DS_ALLOC(a + b + 2, 1));
            std::memcpy(name, record->objName, a);
            name[a] = '.';
            // The extra byte brings the terminator along.
            std::memcpy(name + a + 1, instanceRecord->name, b + 1);
            entry.name = name;
        }
        else
            entry.name = Ftk3dsStrdup(record->objName);
        entry.chunk = at;
        // Both names have been copied by now, so the records they came from can go.
        Ftk3dsReleaseLoadedData(header);
        if (instance) Ftk3dsReleaseLoadedData(instance);
    }
    database->nodesStale = false;
}

// Refreshes the index first. While any error is pending the answer is 0, even if a list exists, so
// 0 alone doesn't prove that there are no materials.
uint32_t Ftk3dsMaterialCount(Ftk3dsDatabase* database)
{
    Ftk3dsUpdateMaterialList(database);
    return database && database->materials && !Ftk3dsErrorPending() ? database->materials->count : 0;
}

// A missing or unsuitable tree raises an error, but an index past the end just returns null. The
// chunk still belongs to the tree.
Ftk3dsChunk* Ftk3dsGetMaterialChunk(Ftk3dsDatabase* database, uint32_t index)
{
    if (!database)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return nullptr;
    }
    if (!database->top)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidDatabase);
        return nullptr;
    }
    if (!IsKnownTop(database->top->tag))
    {
        Ftk3dsPushError(kFtk3dsErrWrongDatabase);
        return nullptr;
    }
    const uint32_t count = Ftk3dsMaterialCount(database);
    return index < count ? database->materials->list[index].chunk : nullptr;
}

// Finds the n-th node of one tag, counting from 0 over that tag alone. The cursor sits in the list
// itself, so rebuilding the list also forgets the position.
Ftk3dsChunk* Ftk3dsGetNodeChunkByIndex(Ftk3dsDatabase* database, uint32_t n, int32_t tag)
{
    Ftk3dsUpdateNodeList(database);
    if (!database || !database->nodes || Ftk3dsErrorPending()) return nullptr;
    Ftk3dsNameList* nodes = database->nodes;
    // Motions are read for index 0, 1, 2 ... in turn: each starts where the
    // last one was found.
    const uint32_t key = uint32_t(tag);
    uint32_t start = 0, left = n;
    // Resumes only for the same tag and a higher index. If index 2 was found at entry 7, asking
    // for 5 starts at entry 8 and passes over 5 - 2 - 1 = 2 matches; asking for 2 again starts
    // from the front.
    if (nodes->cursorKey == key && n > nodes->cursorIndex)
    {
        start = nodes->cursorAt + 1;
        left = n - nodes->cursorIndex - 1;
    }
    for (uint32_t i = start; i < nodes->count; ++i)
    {
        Ftk3dsChunk* chunk = nodes->list[i].chunk;
        // The countdown comes last in the condition, so it drops only for entries of the right
        // tag. A search that fails leaves the cursor where it was.
        if (chunk && chunk->tag == tag && left-- == 0)
        {
            nodes->cursorKey = key;
            nodes->cursorIndex = n;
            nodes->cursorAt = i;
            return chunk;
        }
    }
    return nullptr;
}

// --- Mesh settings ------------------------------------------------------------------

void Ftk3dsInitMeshSet(Ftk3dsMeshSet** settings)
{
    if (!settings)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*settings) *settings = static_cast<Ftk3dsMeshSet*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsMeshSet)));
    Ftk3dsMeshSet* s = *settings;
    // These values stand for whatever Ftk3dsGetMeshSet doesn't find in the file.
    s->masterScale = 1.0f;
    s->loShadowBias = 1.0f;
    s->rayBias = 1.0f;
    s->shadowMapSize = 512;
    s->shadowFilter = 3.0f;
    s->ambientLight = Ftk3dsColor{0.39216f, 0.39216f, 0.39216f};
    s->oConsts = Ftk3dsPoint{0, 0, 0};
}

// Resets the settings to their defaults, then overlays what the mesh section holds. Without such a
// section it returns without an error and leaves *settings alone, which may still be null.
void Ftk3dsGetMeshSet(Ftk3dsDatabase* database, Ftk3dsMeshSet** settings)
{
    if (!database || !settings)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsChunk* mdata = Find(database->top, kFtk3dsMData);
    if (!mdata) return;
    Ftk3dsInitMeshSet(settings);
    Ftk3dsMeshSet* s = *settings;
    TakeValue<Ftk3dsFloatRecord>(mdata, kFtk3dsMasterScale, &s->masterScale);
    TakeValue<Ftk3dsFloatRecord>(mdata, kFtk3dsLoShadowBias, &s->loShadowBias);
    TakeValue<Ftk3dsFloatRecord>(mdata, kFtk3dsRayBias, &s->rayBias);
    TakeValue<Ftk3dsWordRecord>(mdata, kFtk3dsShadowMapSize, &s->shadowMapSize);
    TakeValue<Ftk3dsFloatRecord>(mdata, kFtk3dsShadowFilter, &s->shadowFilter);
    if (Ftk3dsChunk* ambient = FindChild(mdata, kFtk3dsAmbientLight))
    {
        // A float colour is preferred to a byte one.
        if (Ftk3dsChunk* color = FindChild(ambient, kFtk3dsColorF))
            ReadColorF(color, &s->ambientLight);
        else if (Ftk3dsChunk* color24 = FindChild(ambient, kFtk3dsColor24))
            ReadColor24(color24, &s->ambientLight);
        // Read after the plain colour and into the same field, so a linear colour wins when both
        // are present.
        if (Ftk3dsChunk* linear = FindChild(ambient, kFtk3dsLinColorF))
            ReadColorF(linear, &s->ambientLight);
        else if (Ftk3dsChunk* linear24 = FindChild(ambient, kFtk3dsLinColor24))
            ReadColor24(linear24, &s->ambientLight);
    }
    if (Ftk3dsChunk* consts = FindChild(mdata, kFtk3dsOConsts))
    {
        if (const Ftk3dsPointRecord* record = static_cast<const Ftk3dsPointRecord*>(Ftk3dsReadChunkData(consts)))
            s->oConsts = record->point;
        Ftk3dsReleaseLoadedData(consts);
    }
}

void Ftk3dsReleaseMeshSet(Ftk3dsMeshSet** settings)
{
    if (!settings || !*settings) return;
    Ftk3dsMemFree(*settings);
    *settings = nullptr;
}

// --- Background ---------------------------------------------------------------------

void Ftk3dsInitBackground(Ftk3dsBackground** background)
{
    if (!background)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*background) *background = static_cast<Ftk3dsBackground*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsBackground)));
    Ftk3dsBackground* b = *background;
    b->bitmap = nullptr;
    b->solid = b->gradTop = b->gradMid = b->gradBottom = Ftk3dsColor{0, 0, 0};
    b->gradPercent = 0.5f;
    b->type = kFtk3dsNoBackground;
}

// Resets the background, then fills in every kind the mesh section describes, whichever is in use;
// type alone tells which one applies. Without a mesh section *background stays as it was, possibly
// null.
void Ftk3dsGetBackground(Ftk3dsDatabase* database, Ftk3dsBackground** background)
{
    if (!database || !background)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsChunk* mdata = Find(database->top, kFtk3dsMData);
    if (!mdata) return;
    // The previous name would be lost by the reset.
    if (*background) Ftk3dsMemFree((*background)->bitmap);
    Ftk3dsInitBackground(background);
    Ftk3dsBackground* b = *background;
    if (Ftk3dsChunk* bitmap = Find(mdata, kFtk3dsBitMap))
    {
        char* name = CopyDecodedName(bitmap);
        b->bitmap = name ? name : Ftk3dsStrdup("");
        Ftk3dsReleaseLoadedData(bitmap);
    }
    if (Ftk3dsChunk* solid = Find(mdata, kFtk3dsSolidBgnd))
    {
        // The linear colour is read second and so replaces the plain one.
        if (Ftk3dsChunk* color = Find(solid, kFtk3dsColorF)) ReadColorF(color, &b->solid);
        if (Ftk3dsChunk* linear = Find(solid, kFtk3dsLinColorF)) ReadColorF(linear, &b->solid);
    }
    if (Ftk3dsChunk* gradient = Find(mdata, kFtk3dsVGradient))
    {
        if (const Ftk3dsFloatRecord* record = static_cast<const Ftk3dsFloatRecord*>(Ftk3dsReadChunkData(gradient)))
            b->gradPercent = record->value;
        Ftk3dsReleaseLoadedData(gradient);
        // The order in which the gradient's colour chunks are expected: top, middle, bottom.
        Ftk3dsColor* colors[] = {&b->gradTop, &b->gradMid, &b->gradBottom};
        // One pass per colour kind. The linear pass comes second and replaces, position by
        // position, what the plain one stored.
        for (int32_t tag : {kFtk3dsColorF, kFtk3dsLinColorF})
        {
            Ftk3dsChunk* color = Find(gradient, tag);
            // With fewer than three chunks the search yields null and the loop ends, leaving the
            // remaining colours as they were.
            for (int i = 0; i < 3 && color; ++i)
            {
                ReadColorF(color, colors[i]);
                // Starts behind the current chunk, because Ftk3dsFindNextChunk tests its start and
                // would return the same one again.
                Ftk3dsFindNextChunk(color->next, tag, &color);
            }
        }
    }
    // If several use markers are present, bitmap goes before solid and solid before gradient. With
    // none the type stays at no background, though colours may have been loaded.
    if (Find(mdata, kFtk3dsUseBitMap))
        b->type = kFtk3dsBitmapBackground;
    else if (Find(mdata, kFtk3dsUseSolidBgnd))
        b->type = kFtk3dsSolidBackground;
    else if (Find(mdata, kFtk3dsUseVGradient))
        b->type = kFtk3dsGradientBackground;
}

void Ftk3dsReleaseBackground(Ftk3dsBackground** background)
{
    if (!background || !*background) return;
    Ftk3dsMemFree((*background)->bitmap);
    Ftk3dsMemFree(*background);
    *background = nullptr;
}
