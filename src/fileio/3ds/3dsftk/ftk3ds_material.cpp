// Material records: a MAT_ENTRY's colours, percentages, flags and sixteen
// maps.

#include <cstring>

#include "fileio/3ds/3dsftk/ftk3ds_objects.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"
#include "fileio/3ds/3dsftk/ftk3ds_shared.h"

namespace {
// Maps a byte from 0 to 255 onto 0 to 1; 128 becomes about 0.502.
constexpr float kByteScale = 1.0f / 255.0f;

Ftk3dsColor FromBytes(const Ftk3dsColor24Record& c)
{
    return Ftk3dsColor{c.red * kByteScale, c.green * kByteScale, c.blue * kByteScale};
}

// The colour chunk below a colour container: COLOR_24, else COLOR_F, then
// LIN_COLOR_24 over either. False when neither of the first two is there.
bool ReadColor(Ftk3dsChunk* container, Ftk3dsColor* color)
{
    bool found = false;
    if (Ftk3dsChunk* c24 = ftk3ds::FindBelow(container, kFtk3dsColor24))
    {
        // If COLOR_24 is present but its data cannot be read, COLOR_F is not tried and found stays
        // false.
        if (const auto* r = static_cast<const Ftk3dsColor24Record*>(Ftk3dsReadChunkData(c24)))
        {
            *color = FromBytes(*r);
            found = true;
        }
    }
    else if (Ftk3dsChunk* cf = ftk3ds::FindBelow(container, kFtk3dsColorF))
    {
        if (const auto* r = static_cast<const Ftk3dsColorFRecord*>(Ftk3dsReadChunkData(cf)))
        {
            *color = Ftk3dsColor{r->red, r->green, r->blue};
            found = true;
        }
    }
    // Replaces the colour read above but does not set found: a container with LIN_COLOR_24 alone
    // fills the colour and still returns false.
    if (Ftk3dsChunk* lin = ftk3ds::FindBelow(container, kFtk3dsLinColor24))
        if (const auto* r = static_cast<const Ftk3dsColor24Record*>(Ftk3dsReadChunkData(lin))) *color = FromBytes(*r);
    return found;
}

// Ties the two chunk kinds that feed one map. A row's position in the table below is also its
// index in the material's maps, so the rows must follow that order.
struct MapTags
{
    int32_t container;
    int32_t procedural;  // 0: none
};

// In record order.
constexpr MapTags kMapTags[kFtk3dsMapCount] = {
    {kFtk3dsMatTexMap, 0xA320},   {kFtk3dsMatTexMask, 0xA32A},   {kFtk3dsMatTex2Map, 0xA321},
    {kFtk3dsMatTex2Mask, 0xA32C}, {kFtk3dsMatOpacMap, 0xA322},   {kFtk3dsMatOpacMask, 0xA32E},
    {kFtk3dsMatBumpMap, 0xA324},  {kFtk3dsMatBumpMask, 0xA330},  {kFtk3dsMatSpecMap, 0xA325},
    {kFtk3dsMatSpecMask, 0xA332}, {kFtk3dsMatShinMap, 0xA326},   {kFtk3dsMatShinMask, 0xA334},
    {kFtk3dsMatSelfIMap, 0xA328}, {kFtk3dsMatSelfIMask, 0xA336}, {kFtk3dsMatReflMap, 0},
    {kFtk3dsMatReflMask, 0xA338},
};

// Returns the map's index, or -1 if the tag does not open a map. Ftk3dsReadMaterial uses the -1 to
// fall through to its other cases.
int MapOfContainer(int32_t tag)
{
    for (int m = 0; m < kFtk3dsMapCount; ++m)
        if (kMapTags[m].container == tag) return m;
    return -1;
}

int MapOfProcedural(int32_t tag)
{
    // The first test skips the row without a procedural chunk, so a tag of 0 does not match it.
    for (int m = 0; m < kFtk3dsMapCount; ++m)
        if (kMapTags[m].procedural && kMapTags[m].procedural == tag) return m;
    return -1;
}

// Clears pointer and size after freeing, so running it twice on one material frees nothing twice.
void FreeMapData(Ftk3dsMaterial* material)
{
    for (Ftk3dsMap& map : material->maps)
    {
        Ftk3dsMemFree(map.procData);
        map.procData = nullptr;
        map.procSize = 0;
    }
}

// Spreads one word of flag bits over several fields. Where bits compete, the order of the tests
// decides: with 0x11, bit 0x10 wins and tiling is 2.
void ApplyTiling(uint16_t f, Ftk3dsMap* map)
{
    if (f & 0x10)
        map->tiling = 2;
    else if (f & 0x01)
        map->tiling = 3;
    else
        map->tiling = 1;
    map->ignoreAlpha = (f & 0x100) != 0;
    map->filter = (f & 0x20) ? 1 : 0;
    map->mirror = (f & 0x02) != 0;
    map->negative = (f & 0x08) != 0;
    // Both bits together have a meaning of their own, so this test must precede those for 0x80 and
    // 0x40, or 0xC0 would come out as 2. Likewise 0x200 comes before 0x40, so 0x240 gives 4.
    if ((f & 0xC0) == 0xC0)
        map->tint = 3;
    else if (f & 0x80)
        map->tint = 2;
    else if (f & 0x200)
        map->tint = 4;
    else if (f & 0x40)
        map->tint = 1;
    else
        map->tint = 0;
}
}  // namespace

void Ftk3dsInitMap(Ftk3dsMap* map)
{
    if (!map)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // Procedural bytes belong to the material: Ftk3dsInitMaterial frees them.
    *map = Ftk3dsMap{};
    // The same value ApplyTiling gives for a word of 0, so a map with no tiling chunk matches one
    // whose flags are all clear.
    map->tiling = 1;
    map->uScale = map->vScale = 1.0f;
    map->tint2 = Ftk3dsColor{1, 1, 1};
    map->redTint = Ftk3dsColor{1, 0, 0};
    map->greenTint = Ftk3dsColor{0, 1, 0};
    map->blueTint = Ftk3dsColor{0, 0, 1};
}

// Allocates a material if *material is null, otherwise resets the one given. In the second case
// the procedural bytes are freed first, because the assignment below overwrites the pointers to
// them.
void Ftk3dsInitMaterial(Ftk3dsMaterial** material)
{
    if (!material)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!*material)
        *material = static_cast<Ftk3dsMaterial*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsMaterial)));
    else
        FreeMapData(*material);
    Ftk3dsMaterial* m = *material;
    *m = Ftk3dsMaterial{};
    m->wireSize = 1.0f;
    m->shading = 3;
    for (Ftk3dsMap& map : m->maps) Ftk3dsInitMap(&map);
    m->autoReflectionSize = 100;
    m->autoReflectionFrames = 1;
}

// Sets the caller's pointer to null, so a repeated call returns at the first test.
void Ftk3dsReleaseMaterial(Ftk3dsMaterial** material)
{
    if (!material || !*material) return;
    FreeMapData(*material);
    Ftk3dsMemFree(*material);
    *material = nullptr;
}

// Brings both storage forms to a fraction: an integer 50 becomes 0.5, a float is taken as it
// stands. If both are there the integer wins. With neither the result is 0 and no error is
// recorded.
float Ftk3dsReadPercentage(Ftk3dsChunk* chunk)
{
    if (!chunk)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return 0;
    }
    if (Ftk3dsChunk* i = ftk3ds::FindBelow(chunk, kFtk3dsIntPercentage))
    {
        const auto* r = static_cast<const Ftk3dsShortRecord*>(Ftk3dsReadChunkData(i));
        return r ? float(r->value) / 100.0f : 0.0f;
    }
    if (Ftk3dsChunk* f = ftk3ds::FindBelow(chunk, kFtk3dsFloatPercentage))
    {
        const auto* r = static_cast<const Ftk3dsFloatRecord*>(Ftk3dsReadChunkData(f));
        return r ? r->value : 0.0f;
    }
    return 0;
}

// Overwrites only the fields whose chunks are present, so the map must have been through
// Ftk3dsInitMap for the rest to hold defaults. Children are taken in file order and a later one of
// the same kind replaces the earlier.
void Ftk3dsReadMap(Ftk3dsChunk* chunk, Ftk3dsMap* map)
{
    if (!chunk || !map)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    for (Ftk3dsChunk* c = chunk->children; c && !Ftk3dsErrorPending(); c = c->next)
    {
        // Null data leaves the field alone, which is why each case tests it before use.
        void* data = ftk3ds::Decode(c);
        switch (c->tag)
        {
        case kFtk3dsIntPercentage:
            if (data) map->percent = float(static_cast<Ftk3dsShortRecord*>(data)->value) / 100.0f;
            break;
        case kFtk3dsFloatPercentage:
            if (data) map->percent = static_cast<Ftk3dsFloatRecord*>(data)->value;
            break;
        case kFtk3dsMatMapName:
            if (data) ftk3ds::CopyName(map->name, sizeof map->name, static_cast<Ftk3dsNameRecord*>(data)->name);
            break;
        case kFtk3dsMatMapTiling:
            if (data) ApplyTiling(static_cast<Ftk3dsWordRecord*>(data)->value, map);
            break;
        case kFtk3dsMatMapTexBlur:
        case kFtk3dsMatMapUScale:
        case kFtk3dsMatMapVScale:
        case kFtk3dsMatMapUOffset:
        case kFtk3dsMatMapVOffset:
        case kFtk3dsMatMapAng:
        {
            if (!data) break;
            const float v = static_cast<Ftk3dsFloatRecord*>(data)->value;
            // fields and tags are matched by position, so an addition has to go to the same place
            // in both and into the loop's limit.
            float* fields[] = {&map->blur, &map->uScale, &map->vScale, &map->uOffset, &map->vOffset, &map->rotation};
            const int32_t tags[] = {kFtk3dsMatMapTexBlur, kFtk3dsMatMapUScale,  kFtk3dsMatMapVScale,
                                    kFtk3dsMatMapUOffset, kFtk3dsMatMapVOffset, kFtk3dsMatMapAng};
            for (int i = 0; i < 6; ++i)
                if (tags[i] == c->tag) *fields[i] = v;
            break;
        }
        case kFtk3dsMatMapCol1:
        case kFtk3dsMatMapCol2:
        case kFtk3dsMatMapRCol:
        case kFtk3dsMatMapGCol:
        case kFtk3dsMatMapBCol:
        {
            if (!data) break;
            const Ftk3dsColor color = FromBytes(*static_cast<Ftk3dsColor24Record*>(data));
            // Paired by position with the tags below, as for the floats above.
            Ftk3dsColor* fields[] = {&map->tint1, &map->tint2, &map->redTint, &map->greenTint, &map->blueTint};
            const int32_t tags[] = {kFtk3dsMatMapCol1, kFtk3dsMatMapCol2, kFtk3dsMatMapRCol, kFtk3dsMatMapGCol,
                                    kFtk3dsMatMapBCol};
            for (int i = 0; i < 5; ++i)
                if (tags[i] == c->tag) *fields[i] = color;
            break;
        }
        default:
            break;
        }
        // By now every value has been copied into the map, the name included, so the decoded data
        // can go.
        ftk3ds::ReleaseTree(c);
    }
}

// Walks the children of a MAT_ENTRY once, in file order, and sorts each into a map, a procedural
// block or a plain field. On an error the walk ends and *material holds what was read until then;
// callers judge by the error list.
void Ftk3dsReadMaterial(Ftk3dsChunk* chunk, Ftk3dsMaterial** material)
{
    if (!chunk || !material)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // With an error already pending, *material is not touched and may still be null.
    if (Ftk3dsErrorPending()) return;
    if (chunk->tag != kFtk3dsMatEntry)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidChunk);
        return;
    }
    // Clears values of a material used before, so chunks missing from this entry leave defaults
    // and not old data.
    Ftk3dsInitMaterial(material);
    Ftk3dsMaterial* m = *material;
    for (Ftk3dsChunk* c = chunk->children; c && !Ftk3dsErrorPending(); c = c->next)
    {
        // This tag range is passed over without being decoded, so it does not reach the default
        // case and stop the read.
        if (c->tag >= 0x8000 && c->tag <= 0x80FF) continue;
        bool stop = false;
        const int map = MapOfContainer(c->tag);
        const int procedural = MapOfProcedural(c->tag);
        if (map >= 0)
        {
            Ftk3dsReadMap(c, &m->maps[map]);
            // Runs after Ftk3dsReadMap, so a bump percentage replaces the general one just stored.
            // A value of 30 becomes 0.3.
            if (c->tag == kFtk3dsMatBumpMap)
                if (Ftk3dsChunk* bump = ftk3ds::FindBelow(c, kFtk3dsMatBumpPercent))
                    if (const auto* r = static_cast<const Ftk3dsShortRecord*>(Ftk3dsReadChunkData(bump)))
                        m->maps[map].percent = float(r->value) / 100.0f;
        }
        else if (procedural >= 0)
        {
            if (auto* raw = static_cast<Ftk3dsRawRecord*>(Ftk3dsReadChunkData(c)))
            {
                Ftk3dsMap& into = m->maps[procedural];
                // A second procedural chunk for the same map replaces the first, whose bytes would
                // otherwise be lost.
                Ftk3dsMemFree(into.procData);
                into.procSize = raw->size;
                into.procData = raw->data;
                // The material now owns the bytes. Without this, the release of the chunk's data
                // at the end of the loop would still hold a pointer to them.
                raw->data = nullptr;
                raw->size = 0;
            }
        }
        else
            switch (c->tag)
            {
            case kFtk3dsMatName:
                if (const auto* r = static_cast<const Ftk3dsNameRecord*>(Ftk3dsReadChunkData(c)))
                    ftk3ds::CopyName(m->name, sizeof m->name, r->name);
                break;
            case kFtk3dsMatAmbient:
                // The result is ignored: an ambient container without a colour keeps the default,
                // whereas diffuse and specular below treat it as an error.
                ReadColor(c, &m->ambient);
                break;
            case kFtk3dsMatDiffuse:
            case kFtk3dsMatSpecular:
                // Reports the missing colour only if nothing else went wrong, so a read error is
                // not followed by a misleading second one.
                if (!ReadColor(c, c->tag == kFtk3dsMatDiffuse ? &m->diffuse : &m->specular) && !Ftk3dsErrorPending())
                {
                    Ftk3dsPushError(kFtk3dsErrUnfoundChunk);
                    stop = true;
                }
                break;
            case kFtk3dsMatShininess:
                m->shininess = Ftk3dsReadPercentage(c);
                break;
            case kFtk3dsMatShin2Pct:
                m->shinStrength = Ftk3dsReadPercentage(c);
                break;
            // Accepted and dropped; without this case the tag would reach default and end the
            // read.
            case kFtk3dsMatShin3Pct:
                break;
            case kFtk3dsMatTransparency:
                m->transparency = Ftk3dsReadPercentage(c);
                break;
            case kFtk3dsMatXpFall:
                m->transFalloff = Ftk3dsReadPercentage(c);
                break;
            case kFtk3dsMatRefBlur:
                m->reflectBlur = Ftk3dsReadPercentage(c);
                break;
            case kFtk3dsMatSelfIlPct:
                m->selfIllumPct = Ftk3dsReadPercentage(c);
                break;
            case kFtk3dsMatXpFallIn:
                // The flag is kept as the sign of transparency, so 0.4 becomes -0.4. It negates
                // the value read so far and therefore counts on the transparency chunk coming
                // first.
                m->transparency = -m->transparency;
                break;
            case kFtk3dsMatShading:
                if (const auto* r = static_cast<const Ftk3dsShortRecord*>(Ftk3dsReadChunkData(c)))
                    m->shading = r->value;
                break;
            case kFtk3dsMatWire:
                // Shares the field with MAT_SHADING, so whichever of the two chunks comes later
                // decides.
                m->shading = 0;
                break;
            case kFtk3dsMatWireSize:
                if (const auto* r = static_cast<const Ftk3dsFloatRecord*>(Ftk3dsReadChunkData(c)))
                    m->wireSize = r->value;
                break;
            case kFtk3dsMatSelfIllum:
                m->selfIllum = true;
                break;
            case kFtk3dsMatTwoSide:
                m->twoSided = true;
                break;
            case kFtk3dsMatAdditive:
                m->additive = true;
                break;
            case kFtk3dsMatFaceMap:
                m->faceMap = true;
                break;
            case kFtk3dsMatPhongSoft:
                m->soften = true;
                break;
            case kFtk3dsMatWireAbs:
                m->wireAbs = true;
                break;
            case kFtk3dsMatUseXpFall:
                m->useFall = true;
                break;
            case kFtk3dsMatUseRefBlur:
                m->useBlur = true;
                break;
            case kFtk3dsMatAcubic:
                if (const auto* r = static_cast<const Ftk3dsAcubicRecord*>(Ftk3dsReadChunkData(c)))
                {
                    m->autoReflection = true;
                    // Both bits of each mask must be set: flags of 0x08 give false, 0x09 sets A,
                    // and 0x19 sets A and B.
                    m->autoReflectionA = (r->flags & 0x09) == 0x09;
                    m->autoReflectionB = (r->flags & 0x11) == 0x11;
                    m->autoReflectionSize = r->mapSize;
                    m->autoReflectionFrames = r->frameInterval;
                }
                break;
            default:
                // MAT_DECAL, MAT_SUPERSMP and anything unknown here.
                Ftk3dsPushError(kFtk3dsErrInvalidChunk);
                stop = true;
                break;
            }
        // Placed before the test of stop so that the chunk that ended the walk is released as
        // well.
        ftk3ds::ReleaseTree(c);
        if (stop) break;
    }
}

void Ftk3dsGetMaterialByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsMaterial** material)
{
    if (!database || !material)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // If no chunk comes back for the index, nothing is read and *material stays as the caller
    // passed it.
    if (Ftk3dsChunk* chunk = Ftk3dsGetMaterialChunk(database, index)) Ftk3dsReadMaterial(chunk, material);
}
