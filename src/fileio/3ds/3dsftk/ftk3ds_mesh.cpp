// Mesh, light and camera records of the named objects.

#include <cstring>

#include "fileio/3ds/3dsftk/ftk3ds_objects.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"
#include "fileio/3ds/3dsftk/ftk3ds_shared.h"

// Turns the named objects of a 3DS chunk tree into mesh, light and camera structs for the caller,
// and counts or finds them by kind. A get-by-index call checks its arguments, finds the nth object
// of a kind in the object list and passes its chunk to the matching read function. That function
// resets the struct, decodes the child chunks one by one and copies or takes over their data. It
// ends by releasing the decoded records of the subtree, so arrays the caller keeps have to be
// detached with Take first. A pending error makes the readers return early and stops their loops.
void ftk3ds::ReleaseTree(Ftk3dsChunk* chunk)
{
    if (!chunk) return;
    Ftk3dsReleaseLoadedData(chunk);
    // Siblings iteratively, children by recursion: the tree is at most
    // kFtk3dsMaxDepth deep.
    for (Ftk3dsChunk* c = chunk->children; c; c = c->next) ReleaseTree(c);
}

namespace {
bool IsSceneTop(Ftk3dsChunk* top)
{
    return top && (top->tag == kFtk3dsM3dMagic || top->tag == kFtk3dsCMagic);
}

// Error 2, 5 or 6 for a database that holds no scene; true when it does.
bool CheckSceneDatabase(Ftk3dsDatabase* database)
{
    // The order matters: the top chunk may be looked at only once the database is known to exist,
    // and its tag only once there is a top. Each failure pushes one error and stops, so the caller
    // just returns.
    if (!database)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return false;
    }
    if (!database->top)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidDatabase);
        return false;
    }
    if (!IsSceneTop(database->top))
    {
        Ftk3dsPushError(kFtk3dsErrWrongDatabase);
        return false;
    }
    return true;
}

enum class ObjectKind
{
    Mesh,
    Omni,
    Spot,
    Camera
};

// An object has no kind field, so its kind follows from the chunks below it. The list may hold
// objects of other kinds, for which this returns false.
bool IsKind(Ftk3dsChunk* object, ObjectKind kind)
{
    switch (kind)
    {
    case ObjectKind::Mesh:
        return ftk3ds::FindBelow(object, kFtk3dsNTriObject) != nullptr;
    case ObjectKind::Omni:
    case ObjectKind::Spot:
    {
        Ftk3dsChunk* light = ftk3ds::FindBelow(object, kFtk3dsNDirectLight);
        if (!light) return false;
        const bool spot = ftk3ds::FindBelow(light, kFtk3dsDlSpotlight) != nullptr;
        // Omni and spot lights share the direct light chunk and differ by the spotlight chunk
        // below it. Without that chunk spot is false, which equals (kind == Spot) just when Omni
        // was asked for.
        return spot == (kind == ObjectKind::Spot);
    }
    case ObjectKind::Camera:
        return ftk3ds::FindBelow(object, kFtk3dsNCamera) != nullptr;
    }
    return false;
}

// Brings the object list up to date, then tests every entry, so the cost grows with the number of
// objects. A result of 0 can also mean a null database or a pending error, so callers that care
// have to check for errors.
uint32_t CountKind(Ftk3dsDatabase* database, ObjectKind kind)
{
    Ftk3dsUpdateObjectList(database);
    if (!database || !database->objects || Ftk3dsErrorPending()) return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < database->objects->count; ++i)
        if (IsKind(database->objects->list[i].chunk, kind)) ++count;
    return count;
}

// Returns the chunk of the index-th object of this kind, counted from 0 in list order, or null
// when there are too few. Running past the end pushes no error here. The database is dereferenced
// without a test, so the callers check it for null first.
Ftk3dsChunk* NthOfKind(Ftk3dsDatabase* database, uint32_t index, ObjectKind kind)
{
    Ftk3dsUpdateObjectList(database);
    if (!database->objects || Ftk3dsErrorPending()) return nullptr;
    Ftk3dsNameList* objects = database->objects;
    // Readers ask for index 0, 1, 2 ... in turn: each starts where the
    // last one was found.
    const uint32_t key = uint32_t(kind) + 1;
    // The one cursor in the list is shared by all kinds, and the key tells whose position it
    // holds. The added 1 keeps key 0 from matching a kind. Asking for another kind in between
    // replaces the cursor and costs a scan from the start.
    uint32_t start = 0, left = index;
    // Only a higher index can resume; the same or a lower one scans again from entry 0. Say index
    // 2 was found at entry 5: index 3 then starts at entry 6 with left 0 and takes the first
    // match, while index 5 starts there with left 2 and skips two matches.
    if (objects->cursorKey == key && index > objects->cursorIndex)
    {
        start = objects->cursorAt + 1;
        left = index - objects->cursorIndex - 1;
    }
    for (uint32_t i = start; i < objects->count; ++i)
    {
        Ftk3dsChunk* chunk = objects->list[i].chunk;
        // The kind is tested first so that left drops only on a match; objects of other kinds do
        // not use up the index.
        if (IsKind(chunk, kind) && left-- == 0)
        {
            objects->cursorKey = key;
            objects->cursorIndex = index;
            objects->cursorAt = i;
            return chunk;
        }
    }
    return nullptr;
}

// The name sits in the record of the named object itself, not in its mesh, light or camera child,
// so the outer chunk is what gets decoded. When decoding yields nothing, CopyName receives a null
// name.
void ObjectName(Ftk3dsChunk* object, char* buffer, size_t size)
{
    const auto* record = static_cast<const Ftk3dsNameRecord*>(ftk3ds::Decode(object));
    ftk3ds::CopyName(buffer, size, record ? record->name : nullptr);
}

// Moves ownership of an array out of a record or struct. The source is set to null so that
// releasing it later does not free an array that now belongs to someone else.
template <class T>
T* Take(T** from)
{
    T* taken = *from;
    *from = nullptr;
    return taken;
}

// A count of 0 gives null rather than an empty allocation, so users have to check their count
// before they touch the result.
void* AllocArray(size_t count, size_t size)
{
    return count ? FTK3DS_ALLOC(count, size) : nullptr;
}
}  // namespace

// --- Meshes -------------------------------------------------------------------------

void Ftk3dsFreeMeshArrays(Ftk3dsMesh* mesh, uint32_t flags)
{
    if (!mesh)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    auto drop = [](void* pointer) { Ftk3dsMemFree(pointer); };
    if (flags & kFtk3dsMeshVertices) drop(Take(&mesh->vertexArray));
    if (flags & kFtk3dsMeshTexVerts) drop(Take(&mesh->texArray));
    if (flags & kFtk3dsMeshFaces) drop(Take(&mesh->faceArray));
    if (flags & kFtk3dsMeshSmoothing) drop(Take(&mesh->smoothArray));
    if (flags & kFtk3dsMeshProcedure) drop(Take(&mesh->procData));
    if (flags & kFtk3dsMeshVertexFlags) drop(Take(&mesh->vertexFlagArray));
    if ((flags & kFtk3dsMeshGroups) && mesh->matArray)
    {
        // Each material group owns its own face index list, so those go before the table that
        // points to them. The loop relies on materials still being the number of entries in the
        // table.
        for (uint16_t i = 0; i < mesh->materials; ++i) drop(mesh->matArray[i].faceIndex);
        drop(Take(&mesh->matArray));
    }
}

// Fits the arrays picked by flags to the counts already stored in the mesh, so a caller sets
// vertices, faces, procSize or materials first. Texture vertices and vertex flags have no size of
// their own here: their counts are set to the vertex count.
void Ftk3dsAllocMeshArrays(Ftk3dsMesh* mesh, uint32_t flags)
{
    if (!mesh)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // Released when its count is 0, kept (resized) or new and cleared.
    auto size = [](void** array, size_t count, size_t element) {
        if (count == 0)
        {
            Ftk3dsMemFree(*array);
            *array = nullptr;
            return false;
        }
        if (*array)
        {
            *array = Ftk3dsMemRealloc(__FILE__, __LINE__, *array, count * element);
            return false;
        }
        *array = FTK3DS_ALLOC(count, element);
        return true;
    };
    if (flags & kFtk3dsMeshVertices)
        size(reinterpret_cast<void**>(&mesh->vertexArray), mesh->vertices, sizeof(Ftk3dsPoint));
    if (flags & kFtk3dsMeshTexVerts)
    {
        mesh->texVertices = mesh->vertices;
        size(reinterpret_cast<void**>(&mesh->texArray), mesh->texVertices, sizeof(Ftk3dsTexVert));
    }
    // New faces start as corners 0, 1, 2 with flags 0. With a count of 0 size returns false, so
    // the loop never runs on a null array.
    if (flags & kFtk3dsMeshFaces)
        if (size(reinterpret_cast<void**>(&mesh->faceArray), mesh->faces, sizeof(Ftk3dsFace)))
            for (uint16_t f = 0; f < mesh->faces; ++f) mesh->faceArray[f] = Ftk3dsFace{0, 1, 2, 0};
    if (flags & kFtk3dsMeshSmoothing) size(reinterpret_cast<void**>(&mesh->smoothArray), mesh->faces, sizeof(uint32_t));
    if (flags & kFtk3dsMeshVertexFlags)
    {
        mesh->vertexFlags = mesh->vertices;
        size(reinterpret_cast<void**>(&mesh->vertexFlagArray), mesh->vertexFlags, sizeof(uint16_t));
    }
    if (flags & kFtk3dsMeshProcedure) size(&mesh->procData, mesh->procSize, 1);
    // A material table is made only if there is none yet; unlike the other arrays, one that exists
    // keeps its size.
    if ((flags & kFtk3dsMeshGroups) && mesh->materials == 0)
        Ftk3dsFreeMeshArrays(mesh, kFtk3dsMeshGroups);
    else if ((flags & kFtk3dsMeshGroups) && !mesh->matArray)
        mesh->matArray = static_cast<Ftk3dsFaceMaterial*>(FTK3DS_ALLOC(mesh->materials, sizeof(Ftk3dsFaceMaterial)));
}

// Makes a mesh when *mesh is null, otherwise reuses the struct it points to. A caller's pointer
// therefore has to be either null or a mesh made here, not uninitialised.
void Ftk3dsInitMesh(Ftk3dsMesh** mesh, uint16_t vertices, uint16_t faces, uint32_t flags)
{
    if (!mesh)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*mesh)
        *mesh = static_cast<Ftk3dsMesh*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsMesh)));
    else
        Ftk3dsFreeMeshArrays(*mesh, 0x7F);
    Ftk3dsMesh* m = *mesh;
    *m = Ftk3dsMesh{};
    m->vertices = vertices;
    m->faces = faces;
    m->tileX = m->tileY = 1.0f;
    m->iconScaling = 1.0f;
    m->mapMatrix[0] = m->mapMatrix[4] = 1.0f;
    m->iconWidth = m->iconHeight = m->cylHeight = 1.0f;
    // Vertices and faces are handled whatever the flags say. With counts of 0, as Ftk3dsReadMesh
    // passes them, no array is allocated and both pointers stay null.
    Ftk3dsAllocMeshArrays(m, kFtk3dsMeshVertices | kFtk3dsMeshFaces | flags);
}

void Ftk3dsReleaseMesh(Ftk3dsMesh** mesh)
{
    if (!mesh || !*mesh) return;
    Ftk3dsFreeMeshArrays(*mesh, 0x7F);
    Ftk3dsMemFree(*mesh);
    *mesh = nullptr;
}

uint32_t Ftk3dsMeshCount(Ftk3dsDatabase* database)
{
    return CountKind(database, ObjectKind::Mesh);
}

// Finds the first material group below the chunk and counts along its siblings. Other chunk types
// can sit between the groups, so every sibling's tag is tested. No group at all gives 0.
uint32_t Ftk3dsFaceMaterialCount(Ftk3dsChunk* chunk)
{
    uint32_t count = 0;
    for (Ftk3dsChunk* at = ftk3ds::FindBelow(chunk, kFtk3dsMshMatGroup); at; at = at->next)
        if (at->tag == kFtk3dsMshMatGroup) ++count;
    return count;
}

namespace {
// Takes the face list from the decoded record, then reads the chunks nested in the face array:
// material groups, smoothing masks and box map. Faces come first because the length of the
// smoothing array depends on their count.
void ReadFaces(Ftk3dsChunk* faceChunk, Ftk3dsMesh* m)
{
    auto* faces = static_cast<Ftk3dsFaceArrayRecord*>(ftk3ds::Decode(faceChunk));
    if (!faces) return;
    Ftk3dsMemFree(m->faceArray);
    m->faces = faces->faces;
    m->faceArray = Take(&faces->faceList);
    if (!faceChunk->children) return;

    const uint32_t groups = Ftk3dsFaceMaterialCount(faceChunk);
    if (groups)
    {
        m->matArray = static_cast<Ftk3dsFaceMaterial*>(FTK3DS_ALLOC(groups, sizeof(Ftk3dsFaceMaterial)));
        // The count is a 16-bit field, so it is capped: 70000 groups would give 65535, and the
        // loop below stops at that number.
        m->materials = uint16_t(groups > 0xFFFF ? 0xFFFF : groups);
        uint32_t i = 0;
        for (Ftk3dsChunk* at = ftk3ds::FindBelow(faceChunk, kFtk3dsMshMatGroup);
             at && i < m->materials && !Ftk3dsErrorPending(); at = at->next)
        {
            if (at->tag != kFtk3dsMshMatGroup) continue;
            // The slot is used up before decoding, so a group that cannot be decoded leaves an
            // entry unfilled instead of shifting the later ones.
            Ftk3dsFaceMaterial& group = m->matArray[i++];
            if (auto* record = static_cast<Ftk3dsMatGroupRecord*>(ftk3ds::Decode(at)))
            {
                ftk3ds::CopyName(group.name, sizeof group.name, record->matName);
                group.faces = record->faces;
                group.faceIndex = Take(&record->faceList);
            }
        }
    }
    if (Ftk3dsChunk* smooth = ftk3ds::FindChild(faceChunk, kFtk3dsSmoothGroup))
        if (auto* record = static_cast<Ftk3dsSmoothGroupRecord*>(ftk3ds::Decode(smooth)))
        {
            // One mask per face: faces past a short list get mask 0, and
            // masks past the faces are not kept.
            m->smoothArray = static_cast<uint32_t*>(AllocArray(m->faces, sizeof(uint32_t)));
            // With 5 faces and 3 masks, 3 are copied and the last 2 faces keep 0; with 5 faces and
            // 8 masks, 5 are copied. When either count is 0 the copy is skipped, as memcpy may not
            // be given a null pointer even for no bytes.
            const size_t given = record->groups < m->faces ? record->groups : m->faces;
            if (given) std::memcpy(m->smoothArray, record->groupList, given * sizeof(uint32_t));
        }
    if (Ftk3dsChunk* box = ftk3ds::FindChild(faceChunk, kFtk3dsMshBoxmap))
        if (auto* record = static_cast<Ftk3dsBoxMapRecord*>(ftk3ds::Decode(box)))
        {
            m->useBoxMap = true;
            for (int i = 0; i < 6; ++i) ftk3ds::CopyName(m->boxMap[i], sizeof m->boxMap[i], record->matNames[i]);
        }
}
}  // namespace

// Fills *mesh from a named object, creating it if null and discarding its former content if not.
// Bad arguments, an error already pending or an object without a mesh chunk all return before
// *mesh is touched. An error raised during the loop leaves the mesh partly filled.
void Ftk3dsReadMesh(Ftk3dsChunk* chunk, Ftk3dsMesh** mesh)
{
    if (!chunk || !mesh)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    Ftk3dsChunk* tri = ftk3ds::FindChild(chunk, kFtk3dsNTriObject);
    if (!tri)
    {
        Ftk3dsPushError(kFtk3dsErrWrongObject);
        return;
    }
    Ftk3dsInitMesh(mesh, 0, 0, 0);
    Ftk3dsMesh* m = *mesh;
    ObjectName(chunk, m->name, sizeof m->name);
    // Chunks may come in any order, since each case sets only its own fields and counts. A
    // repeated vertex, flag or texture chunk replaces the earlier one, whose array is freed before
    // the new one is taken.
    for (Ftk3dsChunk* c = tri->children; c && !Ftk3dsErrorPending(); c = c->next)
    {
        switch (c->tag)
        {
        case kFtk3dsPointArray:
            if (auto* r = static_cast<Ftk3dsPointArrayRecord*>(ftk3ds::Decode(c)))
            {
                Ftk3dsMemFree(m->vertexArray);
                m->vertices = r->vertices;
                m->vertexArray = Take(&r->pointList);
            }
            break;
        case kFtk3dsPointFlagArray:
            if (auto* r = static_cast<Ftk3dsWordArrayRecord*>(ftk3ds::Decode(c)))
            {
                Ftk3dsMemFree(m->vertexFlagArray);
                m->vertexFlags = r->count;
                m->vertexFlagArray = Take(&r->list);
            }
            break;
        case kFtk3dsFaceArray:
            // The first face array that has faces wins and later ones are ignored, so its groups
            // and smoothing masks stay matched to its faces.
            if (!m->faceArray || m->faces == 0) ReadFaces(c, m);
            break;
        case kFtk3dsTexVerts:
            if (auto* r = static_cast<Ftk3dsTexVertsRecord*>(ftk3ds::Decode(c)))
            {
                Ftk3dsMemFree(m->texArray);
                m->texVertices = r->numCoords;
                m->texArray = Take(&r->textVertList);
            }
            break;
        case kFtk3dsMeshMatrix:
            if (auto* r = static_cast<Ftk3dsFloatsRecord*>(ftk3ds::Decode(c)))
                std::memcpy(m->locMatrix, r->values, sizeof m->locMatrix);
            break;
        case kFtk3dsMeshColor:
            if (auto* r = static_cast<Ftk3dsByteRecord*>(ftk3ds::Decode(c))) m->meshColor = r->value;
            break;
        case kFtk3dsMeshTextureInfo:
            if (auto* r = static_cast<Ftk3dsTextureInfoRecord*>(ftk3ds::Decode(c)))
            {
                m->useMapInfo = true;
                m->mapType = r->mapType;
                m->tileX = r->xTiling;
                m->tileY = r->yTiling;
                m->iconPos = r->iconPos;
                m->iconScaling = r->iconScaling;
                std::memcpy(m->mapMatrix, r->xMatrix, sizeof m->mapMatrix);
                m->iconWidth = r->iconWidth;
                m->iconHeight = r->iconHeight;
                m->cylHeight = r->cylIconHeight;
            }
            break;
        case kFtk3dsProcName:
            if (auto* r = static_cast<Ftk3dsNameRecord*>(ftk3ds::Decode(c)))
                ftk3ds::CopyName(m->procName, sizeof m->procName, r->name);
            break;
        case kFtk3dsProcData:
            if (auto* r = static_cast<Ftk3dsRawRecord*>(ftk3ds::Decode(c)))
            {
                Ftk3dsMemFree(m->procData);
                m->procSize = r->size;
                m->procData = Take(&r->data);
                // The data now belongs to the mesh, so the record's size is cleared along with its
                // pointer to keep the two in step.
                r->size = 0;
            }
            break;
        default:
            break;
        }
    }
    // Flags come from the named object's own children only.
    m->hidden = ftk3ds::FindChild(chunk, kFtk3dsObjHidden) != nullptr;
    m->visLofter = ftk3ds::FindChild(chunk, kFtk3dsObjVisLofter) != nullptr;
    m->noCast = ftk3ds::FindChild(chunk, kFtk3dsObjDoesntCast) != nullptr;
    m->matte = ftk3ds::FindChild(chunk, kFtk3dsObjMatte) != nullptr;
    m->fast = ftk3ds::FindChild(chunk, kFtk3dsObjFast) != nullptr;
    m->frozen = ftk3ds::FindChild(chunk, kFtk3dsObjFrozen) != nullptr;
    m->noReceive = ftk3ds::FindChild(chunk, kFtk3dsObjDontRcvShadow) != nullptr;
    m->procedural = ftk3ds::FindChild(chunk, kFtk3dsObjProcedural) != nullptr;
    // The tree keeps no decoded mesh data: reading again decodes again.
    ftk3ds::ReleaseTree(tri);
}

// If there is no mesh with this index, *mesh is left as it was and no error is pushed for it here;
// the caller has to tell the two cases apart.
void Ftk3dsGetMeshByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsMesh** mesh)
{
    if (!mesh)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!CheckSceneDatabase(database)) return;
    if (Ftk3dsChunk* chunk = NthOfKind(database, index, ObjectKind::Mesh)) Ftk3dsReadMesh(chunk, mesh);
}

// --- Lights -------------------------------------------------------------------------

namespace {
// The projector name belongs to the spot data and is freed first, while the struct holding its
// pointer still exists.
void FreeSpot(Ftk3dsLight* light)
{
    if (!light->spot) return;
    Ftk3dsMemFree(light->spot->projectorName);
    Ftk3dsMemFree(light->spot);
    light->spot = nullptr;
}
}  // namespace

// Resets a light to its defaults, making one if *light is null. The exclude list is freed before
// the reset and set up empty after it.
void Ftk3dsInitLight(Ftk3dsLight** light)
{
    if (!light)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*light) *light = static_cast<Ftk3dsLight*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsLight)));
    Ftk3dsLight* l = *light;
    Ftk3dsFreeStringList(&l->exclude);
    // The spot pointer is carried across the reset, so spot data outlives this call. The caller
    // then decides: Ftk3dsInitSpotLight replaces it, and Ftk3dsReadLight frees it for an omni
    // light.
    Ftk3dsSpot* spot = l->spot;
    *l = Ftk3dsLight{};
    l->spot = spot;
    // 0x3F357753, as the file format's own default.
    const uint32_t bits = 0x3F357753u;
    float grey;
    // Copying the bits gives exactly this pattern, about 0.709, with no rounding from a decimal
    // literal.
    std::memcpy(&grey, &bits, 4);
    l->color = Ftk3dsColor{grey, grey, grey};
    l->multiplier = 1.0f;
    l->innerRange = 10.0f;
    l->outerRange = 100.0f;
    Ftk3dsInitStringList(&l->exclude, 0);
}

// Runs the common reset first, then swaps any earlier spot data for a new block of defaults. A
// null argument has already been reported by Ftk3dsInitLight, so the check after it only returns.
void Ftk3dsInitSpotLight(Ftk3dsLight** light)
{
    Ftk3dsInitLight(light);
    if (!light || !*light) return;
    FreeSpot(*light);
    Ftk3dsSpot* s = static_cast<Ftk3dsSpot*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsSpot)));
    *s = Ftk3dsSpot{};
    s->target = Ftk3dsPoint{1, 1, 1};
    s->hotspot = 44.0f;
    s->falloff = 45.0f;
    s->aspect = 1.0f;
    s->shadowBias = 1.0f;
    s->shadowFilter = 3.0f;
    s->shadowMapSize = 512;
    s->rayBias = 1.0f;
    (*light)->spot = s;
}

void Ftk3dsReleaseLight(Ftk3dsLight** light)
{
    if (!light || !*light) return;
    Ftk3dsFreeStringList(&(*light)->exclude);
    FreeSpot(*light);
    Ftk3dsMemFree(*light);
    *light = nullptr;
}

uint32_t Ftk3dsOmniCount(Ftk3dsDatabase* database)
{
    return CountKind(database, ObjectKind::Omni);
}

uint32_t Ftk3dsSpotCount(Ftk3dsDatabase* database)
{
    return CountKind(database, ObjectKind::Spot);
}

// Reads both kinds of light; the presence of a spotlight chunk decides which. Afterwards a null
// spot pointer means an omni light, also when the struct held a spot before.
void Ftk3dsReadLight(Ftk3dsChunk* chunk, Ftk3dsLight** light)
{
    if (!chunk || !light)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    Ftk3dsChunk* dl = ftk3ds::FindChild(chunk, kFtk3dsNDirectLight);
    if (!dl)
    {
        Ftk3dsPushError(kFtk3dsErrWrongObject);
        return;
    }
    Ftk3dsChunk* spotChunk = ftk3ds::FindBelow(dl, kFtk3dsDlSpotlight);
    if (spotChunk)
        Ftk3dsInitSpotLight(light);
    else
    {
        Ftk3dsInitLight(light);
        FreeSpot(*light);
    }
    Ftk3dsLight* l = *light;
    ObjectName(chunk, l->name, sizeof l->name);
    if (auto* r = static_cast<Ftk3dsDirectLightRecord*>(ftk3ds::Decode(dl))) l->position = r->lightPos;
    // Off and attenuate carry their meaning by being there and are not decoded. If both colour
    // forms occur, the later one in the file order stands.
    for (Ftk3dsChunk* c = dl->children; c && !Ftk3dsErrorPending(); c = c->next)
    {
        void* data = nullptr;
        switch (c->tag)
        {
        case kFtk3dsColorF:
            if ((data = ftk3ds::Decode(c)))
            {
                const auto* r = static_cast<Ftk3dsColorFRecord*>(data);
                l->color = Ftk3dsColor{r->red, r->green, r->blue};
            }
            break;
        case kFtk3dsColor24:
            if ((data = ftk3ds::Decode(c)))
            {
                const auto* r = static_cast<Ftk3dsColor24Record*>(data);
                // Byte colours are scaled to the 0 to 1 range of the float form: 255 becomes 1.0
                // and 51 becomes 0.2.
                l->color = Ftk3dsColor{r->red / 255.0f, r->green / 255.0f, r->blue / 255.0f};
            }
            break;
        case kFtk3dsDlOff:
            l->off = true;
            break;
        case kFtk3dsDlAttenuate:
            l->attenuated = true;
            break;
        case kFtk3dsDlExclude:
            // An exclude chunk holds one name, so a light that excludes several objects has
            // several such chunks, each adding to the list.
            if (auto* r = static_cast<Ftk3dsNameRecord*>(ftk3ds::Decode(c)))
                if (r->name) Ftk3dsAddToStringList(l->exclude, r->name);
            break;
        case kFtk3dsDlInnerRange:
        case kFtk3dsDlOuterRange:
        case kFtk3dsDlMultiplier:
            // The three chunks share one record layout, and the tag picks the field to write. The
            // last branch stands for the multiplier, so a tag added to these case labels needs a
            // branch of its own.
            if (auto* r = static_cast<Ftk3dsFloatRecord*>(ftk3ds::Decode(c)))
                *(c->tag == kFtk3dsDlInnerRange   ? &l->innerRange
                  : c->tag == kFtk3dsDlOuterRange ? &l->outerRange
                                                  : &l->multiplier) = r->value;
            break;
        default:
            break;
        }
    }
    // Spot settings have their own chunk level: the angles and target come from the spotlight
    // record, the switches and extras from its children. What has no chunk keeps the default from
    // Ftk3dsInitSpotLight.
    if (spotChunk && l->spot && !Ftk3dsErrorPending())
    {
        Ftk3dsSpot* s = l->spot;
        if (auto* r = static_cast<Ftk3dsSpotlightRecord*>(ftk3ds::Decode(spotChunk)))
        {
            s->target = r->spotlightTarg;
            s->hotspot = r->hotspotAngle;
            s->falloff = r->falloffAngle;
        }
        for (Ftk3dsChunk* c = spotChunk->children; c && !Ftk3dsErrorPending(); c = c->next)
        {
            switch (c->tag)
            {
            case kFtk3dsDlRayshad:
                s->rayShadows = 1;
                break;
            case kFtk3dsDlShadowed:
            case kFtk3dsDlLocalShadow:
                s->castShadows = true;
                break;
            case kFtk3dsDlLocalShadow2:
                if (auto* r = static_cast<Ftk3dsLocalShadowRecord*>(ftk3ds::Decode(c)))
                {
                    s->localShadow = true;
                    s->shadowBias = r->localShadowLow;
                    s->shadowFilter = r->localShadowFilter;
                    s->shadowMapSize = int16_t(r->localShadowMapSize);
                }
                break;
            case kFtk3dsDlSeeCone:
                s->seeCone = true;
                break;
            case kFtk3dsDlSpotRectangular:
                s->rectangular = 1;
                break;
            case kFtk3dsDlSpotOvershoot:
                s->overshoot = true;
                break;
            case kFtk3dsDlSpotProjector:
                if (auto* r = static_cast<Ftk3dsNameRecord*>(ftk3ds::Decode(c)))
                {
                    s->projector = true;
                    // A repeated projector chunk would otherwise lose the earlier name, so that
                    // one is freed before the new name is taken over.
                    Ftk3dsMemFree(s->projectorName);
                    s->projectorName = Take(&r->name);
                }
                break;
            case kFtk3dsDlSpotRoll:
            case kFtk3dsDlSpotAspect:
            case kFtk3dsDlRayBias:
                if (auto* r = static_cast<Ftk3dsFloatRecord*>(ftk3ds::Decode(c)))
                    *(c->tag == kFtk3dsDlSpotRoll     ? &s->roll
                      : c->tag == kFtk3dsDlSpotAspect ? &s->aspect
                                                      : &s->rayBias) = r->value;
                break;
            default:
                break;
            }
        }
    }
    // Reached after a decoding error too, so no decoded record of this light stays behind in the
    // tree. The projector name was detached by Take and survives.
    ftk3ds::ReleaseTree(dl);
}

void Ftk3dsGetOmniByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsLight** light)
{
    if (!light)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!CheckSceneDatabase(database)) return;
    if (Ftk3dsChunk* chunk = NthOfKind(database, index, ObjectKind::Omni)) Ftk3dsReadLight(chunk, light);
}

void Ftk3dsGetSpotByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsLight** light)
{
    if (!light)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!CheckSceneDatabase(database)) return;
    if (Ftk3dsChunk* chunk = NthOfKind(database, index, ObjectKind::Spot)) Ftk3dsReadLight(chunk, light);
}

// --- Cameras ------------------------------------------------------------------------

void Ftk3dsInitCamera(Ftk3dsCamera** camera)
{
    if (!camera)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*camera) *camera = static_cast<Ftk3dsCamera*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsCamera)));
    Ftk3dsCamera* c = *camera;
    *c = Ftk3dsCamera{};
    c->target = Ftk3dsPoint{1, 1, 1};
    c->fov = 45.0f;
    c->nearRange = 10.0f;
    c->farRange = 1000.0f;
}

void Ftk3dsReleaseCamera(Ftk3dsCamera** camera)
{
    if (!camera || !*camera) return;
    Ftk3dsMemFree(*camera);
    *camera = nullptr;
}

uint32_t Ftk3dsCameraCount(Ftk3dsDatabase* database)
{
    return CountKind(database, ObjectKind::Camera);
}

void Ftk3dsReadCamera(Ftk3dsChunk* chunk, Ftk3dsCamera** camera)
{
    if (!chunk || !camera)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    // Only a named object is accepted, so handing over the camera chunk itself gives the
    // wrong-object error.
    Ftk3dsChunk* cam = chunk->tag == kFtk3dsNamedObject ? ftk3ds::FindChild(chunk, kFtk3dsNCamera) : nullptr;
    if (!cam)
    {
        Ftk3dsPushError(kFtk3dsErrWrongObject);
        return;
    }
    Ftk3dsInitCamera(camera);
    Ftk3dsCamera* c = *camera;
    ObjectName(chunk, c->name, sizeof c->name);
    if (auto* r = static_cast<Ftk3dsCameraRecord*>(ftk3ds::Decode(cam)))
    {
        c->position = r->cameraPos;
        c->target = r->targetPos;
        c->roll = r->cameraBank;
        // A lens of 0 (or nonsense) keeps the default view angle rather
        // than an infinite one.
        if (r->cameraFocalLength > 0.0f && 2400.0f / r->cameraFocalLength < 1e30f)
        {
            c->focalLength = r->cameraFocalLength;
            c->fov = 2400.0f / r->cameraFocalLength;
        }
    }
    // The ranges are optional: without a ranges chunk the camera keeps near 10 and far 1000.
    for (Ftk3dsChunk* at = cam->children; at && !Ftk3dsErrorPending(); at = at->next)
    {
        if (at->tag == kFtk3dsCamSeeCone)
            c->seeCone = true;
        else if (at->tag == kFtk3dsCamRanges)
            if (auto* r = static_cast<Ftk3dsFloatPairRecord*>(ftk3ds::Decode(at)))
            {
                c->nearRange = r->first;
                c->farRange = r->second;
            }
    }
    ftk3ds::ReleaseTree(cam);
}

void Ftk3dsGetCameraByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsCamera** camera)
{
    // Null arguments are refused here because NthOfKind dereferences the database. An index past
    // the last camera leaves *camera unchanged.
    if (!database || !camera)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsChunk* chunk = NthOfKind(database, index, ObjectKind::Camera)) Ftk3dsReadCamera(chunk, camera);
}
