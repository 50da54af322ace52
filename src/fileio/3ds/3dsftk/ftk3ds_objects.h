/*
 * Declares plain structs that each hold one item of a scene, and the functions that make, fill,
 * count and free them. Records are passed as a pointer to the caller's pointer, so that for
 * motions the initialiser or reader can create the record and the release call can null it. A
 * motion's path runs from a get-by-index call, which finds its node in the database, to the
 * reader, which fills the record from that node. Because the structs hold raw pointers, assigning
 * one to another shares the arrays, and then only one of the two may be released.
 */
#pragma once
// Flat records of a database's things: materials with their maps, meshes,
// lights, cameras and the keyframer motions of objects, omni lights, spot
// lights and cameras. Each record owns its arrays; a reader fills one from
// the chunk tree and takes the decoded arrays over instead of copying them.
//
// Names are kept whole as the file gives them (the catalogue decodes at
// most 63 characters), so two long names never end up equal.

#include <cstddef>
#include <cstdint>

#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_database.h"

// Tags the records read beyond those of the chunk tree.
enum : int32_t
{
    // This enum and the one in ftk3ds_records.h are both unscoped and get included together, so a
    // name may stand in only one of them. Look there before adding a tag.
    kFtk3dsObjVisLofter = 0x4011,
    kFtk3dsObjDoesntCast = 0x4012,
    kFtk3dsObjMatte = 0x4013,
    kFtk3dsObjFast = 0x4014,
    kFtk3dsObjProcedural = 0x4015,
    kFtk3dsObjFrozen = 0x4016,
    kFtk3dsObjDontRcvShadow = 0x4017,
    kFtk3dsMeshColor = 0x4165,
    kFtk3dsMeshTextureInfo = 0x4170,
    kFtk3dsProcName = 0x4181,
    kFtk3dsProcData = 0x4182,
    kFtk3dsDlSpotlight = 0x4610,
    kFtk3dsDlOff = 0x4620,
    kFtk3dsDlAttenuate = 0x4625,
    kFtk3dsDlRayshad = 0x4627,
    kFtk3dsDlShadowed = 0x4630,
    kFtk3dsDlLocalShadow = 0x4640,
    kFtk3dsDlLocalShadow2 = 0x4641,
    kFtk3dsDlSeeCone = 0x4650,
    kFtk3dsDlSpotRectangular = 0x4651,
    kFtk3dsDlSpotOvershoot = 0x4652,
    kFtk3dsDlSpotProjector = 0x4653,
    kFtk3dsDlExclude = 0x4654,
    kFtk3dsDlSpotRoll = 0x4656,
    kFtk3dsDlSpotAspect = 0x4657,
    kFtk3dsDlRayBias = 0x4658,
    kFtk3dsDlInnerRange = 0x4659,
    kFtk3dsDlOuterRange = 0x465A,
    kFtk3dsDlMultiplier = 0x465B,
    kFtk3dsCamSeeCone = 0x4710,
    kFtk3dsCamRanges = 0x4720,
    // From here on the tags exceed 0x7FFF. The int32_t base keeps them positive; held in an
    // int16_t, 0xA010 would become -24560 and match nothing.
    kFtk3dsMatAmbient = 0xA010,
    kFtk3dsMatDiffuse = 0xA020,
    kFtk3dsMatSpecular = 0xA030,
    kFtk3dsMatShininess = 0xA040,
    kFtk3dsMatShin2Pct = 0xA041,
    kFtk3dsMatShin3Pct = 0xA042,
    kFtk3dsMatTransparency = 0xA050,
    kFtk3dsMatXpFall = 0xA052,
    kFtk3dsMatRefBlur = 0xA053,
    kFtk3dsMatSelfIllum = 0xA080,
    kFtk3dsMatTwoSide = 0xA081,
    kFtk3dsMatDecal = 0xA082,
    kFtk3dsMatAdditive = 0xA083,
    kFtk3dsMatSelfIlPct = 0xA084,
    kFtk3dsMatWire = 0xA085,
    kFtk3dsMatSuperSmp = 0xA086,
    kFtk3dsMatWireSize = 0xA087,
    kFtk3dsMatFaceMap = 0xA088,
    kFtk3dsMatXpFallIn = 0xA08A,
    kFtk3dsMatPhongSoft = 0xA08C,
    kFtk3dsMatWireAbs = 0xA08E,
    kFtk3dsMatShading = 0xA100,
    kFtk3dsMatTexMap = 0xA200,
    kFtk3dsMatSpecMap = 0xA204,
    kFtk3dsMatOpacMap = 0xA210,
    kFtk3dsMatReflMap = 0xA220,
    kFtk3dsMatBumpMap = 0xA230,
    kFtk3dsMatUseXpFall = 0xA240,
    kFtk3dsMatUseRefBlur = 0xA250,
    kFtk3dsMatBumpPercent = 0xA252,
    kFtk3dsMatMapName = 0xA300,
    kFtk3dsMatAcubic = 0xA310,
    kFtk3dsMatTex2Map = 0xA33A,
    kFtk3dsMatShinMap = 0xA33C,
    kFtk3dsMatSelfIMap = 0xA33D,
    kFtk3dsMatTexMask = 0xA33E,
    kFtk3dsMatTex2Mask = 0xA340,
    kFtk3dsMatOpacMask = 0xA342,
    kFtk3dsMatBumpMask = 0xA344,
    kFtk3dsMatShinMask = 0xA346,
    kFtk3dsMatSpecMask = 0xA348,
    kFtk3dsMatSelfIMask = 0xA34A,
    kFtk3dsMatReflMask = 0xA34C,
    kFtk3dsMatMapTiling = 0xA351,
    kFtk3dsMatMapTexBlur = 0xA353,
    kFtk3dsMatMapUScale = 0xA354,
    kFtk3dsMatMapVScale = 0xA356,
    kFtk3dsMatMapUOffset = 0xA358,
    kFtk3dsMatMapVOffset = 0xA35A,
    kFtk3dsMatMapAng = 0xA35C,
    kFtk3dsMatMapCol1 = 0xA360,
    kFtk3dsMatMapCol2 = 0xA362,
    kFtk3dsMatMapRCol = 0xA364,
    kFtk3dsMatMapGCol = 0xA366,
    kFtk3dsMatMapBCol = 0xA368,
    // This tag and the next two are optional children of an object node. Ftk3dsReadObjectMotion
    // leaves zeros in the record for each one that is missing.
    kFtk3dsPivot = 0xB013,
    kFtk3dsBoundBox = 0xB014,
    kFtk3dsMorphSmooth = 0xB015,
    // The track tags are split between two headers: position, rotation, morph and hide (0xB020,
    // 0xB021, 0xB026, 0xB029) are in ftk3ds_records.h, hence the gaps in the numbers here.
    kFtk3dsSclTrackTag = 0xB022,
    kFtk3dsFovTrackTag = 0xB023,
    kFtk3dsRollTrackTag = 0xB024,
    kFtk3dsColTrackTag = 0xB025,
    kFtk3dsHotTrackTag = 0xB027,
    kFtk3dsFallTrackTag = 0xB028
};

// Room for any name the catalogue decodes, and its NUL.
constexpr size_t kFtk3dsNameSize = 64;

// --- Materials ----------------------------------------------------------------------

struct Ftk3dsMap
{
    char name[kFtk3dsNameSize];
    float percent;
    int tiling;  // 1 tile, 2 decal, 3 both
    bool ignoreAlpha;
    int filter;
    float blur;
    bool mirror;
    bool negative;
    float uScale, vScale, uOffset, vOffset, rotation;
    int tint;  // 0 none, 1 one colour, 2 two colours, 3 RGB, 4 alpha
    Ftk3dsColor tint1, tint2, redTint, greenTint, blueTint;
    uint32_t procSize;
    void* procData;
};

// Indexes into Ftk3dsMaterial::maps. Each map is followed directly by its mask, so maps have even
// numbers and a mask is its map plus 1: bump is 6 and its mask 7. New entries must come in such
// pairs to keep this.
enum
{
    kFtk3dsMapTexture,
    kFtk3dsMapTextureMask,
    kFtk3dsMapTexture2,
    kFtk3dsMapTexture2Mask,
    kFtk3dsMapOpacity,
    kFtk3dsMapOpacityMask,
    kFtk3dsMapBump,
    kFtk3dsMapBumpMask,
    kFtk3dsMapSpecular,
    kFtk3dsMapSpecularMask,
    kFtk3dsMapShininess,
    kFtk3dsMapShininessMask,
    kFtk3dsMapSelfIllum,
    kFtk3dsMapSelfIllumMask,
    kFtk3dsMapReflection,
    kFtk3dsMapReflectionMask,
    // Must stay last, since it sizes the maps array; with the 16 entries above it is 16.
    kFtk3dsMapCount
};

struct Ftk3dsMaterial
{
    char name[kFtk3dsNameSize];
    Ftk3dsColor ambient, diffuse, specular;
    float shininess, shinStrength, reflectBlur, transparency, transFalloff, selfIllumPct, wireSize;
    int shading;
    bool useBlur, useFall, twoSided, selfIllum, additive, wireAbs, faceMap, soften;
    // The slots lie inside the material and need no allocation of their own, which makes the
    // struct large: their names alone take 16 * 64 = 1024 bytes.
    Ftk3dsMap maps[kFtk3dsMapCount];
    bool autoReflection, autoReflectionA, autoReflectionB;
    uint32_t autoReflectionSize, autoReflectionFrames;
};

void Ftk3dsInitMap(Ftk3dsMap* map);
void Ftk3dsInitMaterial(Ftk3dsMaterial** material);
void Ftk3dsReleaseMaterial(Ftk3dsMaterial** material);
float Ftk3dsReadPercentage(Ftk3dsChunk* chunk);
void Ftk3dsReadMap(Ftk3dsChunk* chunk, Ftk3dsMap* map);
void Ftk3dsReadMaterial(Ftk3dsChunk* chunk, Ftk3dsMaterial** material);
void Ftk3dsGetMaterialByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsMaterial** material);

// --- Meshes -------------------------------------------------------------------------

struct Ftk3dsFaceMaterial
{
    // Held inline, where Ftk3dsMatGroupRecord has a pointer, so the name does not depend on the
    // decoded record.
    char name[kFtk3dsNameSize];
    uint16_t faces;
    // Has as many entries as faces says; the 16-bit count limits a group to 65535.
    uint16_t* faceIndex;
};

// One bit each, so that several arrays can be named in one flags argument: vertices with faces is
// 0x1 | 0x4 = 0x5, and all seven together are 0x7F.
enum
{
    kFtk3dsMeshVertices = 0x1,
    kFtk3dsMeshTexVerts = 0x2,
    kFtk3dsMeshFaces = 0x4,
    kFtk3dsMeshGroups = 0x8,
    kFtk3dsMeshSmoothing = 0x10,
    kFtk3dsMeshProcedure = 0x20,
    kFtk3dsMeshVertexFlags = 0x40
};

struct Ftk3dsMesh
{
    char name[kFtk3dsNameSize];
    bool hidden, visLofter, matte, noCast, fast, noReceive, frozen;
    // Each count belongs to the array declared right after it and must change along with it. Being
    // 16 bits wide, it holds at most 65535.
    uint16_t vertices;
    Ftk3dsPoint* vertexArray;
    // A count and not a set of bits: the length of vertexFlagArray, kept apart from vertices.
    uint16_t vertexFlags;
    uint16_t* vertexFlagArray;
    uint16_t texVertices;
    Ftk3dsTexVert* texArray;
    bool useMapInfo;
    uint16_t mapType;
    float tileX, tileY;
    Ftk3dsPoint iconPos;
    float iconScaling;
    // Twelve floats, as many as xMatrix in Ftk3dsTextureInfoRecord; locMatrix below has the length
    // of a MESH_MATRIX.
    float mapMatrix[12];
    float iconWidth, iconHeight, cylHeight;
    float locMatrix[12];
    uint16_t faces;
    Ftk3dsFace* faceArray;
    // One per face when present: a short SMOOTH_GROUP leaves the last faces
    // at mask 0.
    uint32_t* smoothArray;
    bool useBoxMap;
    // One row for each of the six name pointers of Ftk3dsBoxMapRecord, stored inline.
    char boxMap[6][kFtk3dsNameSize];
    uint8_t meshColor;
    uint16_t materials;
    // Ownership is nested here: every element has a faceIndex array of its own, which has to be
    // freed before matArray itself.
    Ftk3dsFaceMaterial* matArray;
    bool procedural;
    uint32_t procSize;
    char procName[kFtk3dsNameSize];
    void* procData;
};

void Ftk3dsInitMesh(Ftk3dsMesh** mesh, uint16_t vertices, uint16_t faces, uint32_t flags);
// Takes no counts, so the mesh must already hold those of the arrays that flags names.
void Ftk3dsAllocMeshArrays(Ftk3dsMesh* mesh, uint32_t flags);
void Ftk3dsFreeMeshArrays(Ftk3dsMesh* mesh, uint32_t flags);
void Ftk3dsReleaseMesh(Ftk3dsMesh** mesh);
uint32_t Ftk3dsMeshCount(Ftk3dsDatabase* database);
uint32_t Ftk3dsFaceMaterialCount(Ftk3dsChunk* chunk);
void Ftk3dsReadMesh(Ftk3dsChunk* chunk, Ftk3dsMesh** mesh);
void Ftk3dsGetMeshByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsMesh** mesh);

// --- Lights and cameras -------------------------------------------------------------

struct Ftk3dsSpot
{
    Ftk3dsPoint target;
    float hotspot, falloff, roll, aspect;
    bool castShadows;
    int rayShadows;
    bool localShadow;
    float shadowBias, shadowFilter;
    int16_t shadowMapSize;
    float rayBias;
    int rectangular;
    bool seeCone, overshoot, projector;
    // A pointer, unlike the fixed name arrays, so it is one more allocation that goes with the
    // spot.
    char* projectorName;
};

struct Ftk3dsLight
{
    char name[kFtk3dsNameSize];
    Ftk3dsPoint position;
    Ftk3dsColor color;
    float multiplier;
    bool off, attenuated;
    float innerRange, outerRange;
    Ftk3dsStringList* exclude;
    // The values only a spotlight has sit behind this pointer, which lets omni lights and spots
    // share one record type and one reader.
    Ftk3dsSpot* spot;
};

struct Ftk3dsCamera
{
    char name[kFtk3dsNameSize];
    // Both points stand in a single camera chunk, see Ftk3dsCameraRecord. In the keyframer the
    // target is a node of its own, which is why Ftk3dsCameraMotion has separate target fields.
    Ftk3dsPoint position, target;
    float roll, fov;
    float focalLength;  // 0 when the file gave none usable (fov stays 45)
    bool seeCone;
    float nearRange, farRange;
};

void Ftk3dsInitLight(Ftk3dsLight** light);
void Ftk3dsInitSpotLight(Ftk3dsLight** light);
void Ftk3dsReleaseLight(Ftk3dsLight** light);
uint32_t Ftk3dsOmniCount(Ftk3dsDatabase* database);
uint32_t Ftk3dsSpotCount(Ftk3dsDatabase* database);
void Ftk3dsReadLight(Ftk3dsChunk* chunk, Ftk3dsLight** light);
void Ftk3dsGetOmniByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsLight** light);
void Ftk3dsGetSpotByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsLight** light);

void Ftk3dsInitCamera(Ftk3dsCamera** camera);
void Ftk3dsReleaseCamera(Ftk3dsCamera** camera);
uint32_t Ftk3dsCameraCount(Ftk3dsDatabase* database);
void Ftk3dsReadCamera(Ftk3dsChunk* chunk, Ftk3dsCamera** camera);
void Ftk3dsGetCameraByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsCamera** camera);

// --- Motions ------------------------------------------------------------------------

// One keyframer track: key headers and one value per key, of the track's
// kind (points, rotations, floats or colours).
struct Ftk3dsTrack
{
    // The length of both arrays: entry k of keyHeaders and entry k of values describe the same
    // key. With 0 keys both pointers are normally null.
    uint32_t keys;
    uint16_t flags;
    Ftk3dsKeyHeader* keyHeaders;
    // Untyped, so the code that reads it must know the element type from the owning field, as
    // noted beside each track below. A rotation is four floats, 16 bytes, so key 2 starts at byte
    // 32. Null for the hide track.
    void* values;
};

struct Ftk3dsObjectMotion
{
    char name[kFtk3dsNameSize];
    // Double size because a parent may be given as "name.instance": 63 characters, a dot, 63 more
    // and the NUL make exactly 128.
    char parent[kFtk3dsNameSize * 2];
    uint16_t flags1, flags2;
    Ftk3dsPoint pivot;
    char instance[kFtk3dsNameSize];
    // Both corners are (0, 0, 0) after reading a node without a box, which looks the same as a box
    // of no size at the origin.
    Ftk3dsPoint boundMin, boundMax;
    Ftk3dsTrack position;  // Ftk3dsPoint
    Ftk3dsTrack rotation;  // Ftk3dsRotation
    Ftk3dsTrack scale;     // Ftk3dsPoint
    Ftk3dsTrack morph;     // Ftk3dsMorphName
    Ftk3dsTrack hide;      // no values
    float morphSmooth;
};

struct Ftk3dsOmniMotion
{
    char name[kFtk3dsNameSize];
    char parent[kFtk3dsNameSize * 2];
    uint16_t flags1, flags2;
    Ftk3dsTrack position;  // Ftk3dsPoint
    // The three colour parts use the fields of a point, so colour keys share the point's size and
    // its fill values.
    Ftk3dsTrack color;     // Ftk3dsPoint (red, green, blue)
};

// Joins two nodes of the tree, the spotlight and its target. There is no name for the target
// because it is found by the spotlight's own name.
struct Ftk3dsSpotMotion
{
    char name[kFtk3dsNameSize];
    char parent[kFtk3dsNameSize * 2];
    uint16_t flags1, flags2;
    Ftk3dsTrack position;  // Ftk3dsPoint
    Ftk3dsTrack color;     // Ftk3dsPoint
    Ftk3dsTrack hotspot;   // float
    Ftk3dsTrack falloff;   // float
    Ftk3dsTrack roll;      // float
    // The target has a header of its own, so it can hang from another parent than the light does.
    char targetParent[kFtk3dsNameSize * 2];
    Ftk3dsTrack target;  // Ftk3dsPoint
    uint16_t targetFlags1, targetFlags2;
};

// The target fields are filled only when a target node is passed to the reader; in a new record
// they otherwise stay empty.
struct Ftk3dsCameraMotion
{
    char name[kFtk3dsNameSize];
    char parent[kFtk3dsNameSize * 2];
    uint16_t flags1, flags2;
    Ftk3dsTrack position;  // Ftk3dsPoint
    Ftk3dsTrack fov;       // float
    Ftk3dsTrack roll;      // float
    char targetParent[kFtk3dsNameSize * 2];
    Ftk3dsTrack target;  // Ftk3dsPoint
    uint16_t targetFlags1, targetFlags2;
};

// A count of 0 means "leave this track alone" and not "empty it"; to drop the tracks, release the
// record. The same holds for the other three motion initialisers.
void Ftk3dsInitObjectMotion(Ftk3dsObjectMotion** motion, uint32_t positions, uint32_t rotations, uint32_t scales,
                            uint32_t morphs, uint32_t hides);
void Ftk3dsInitOmniMotion(Ftk3dsOmniMotion** motion, uint32_t positions, uint32_t colors);
void Ftk3dsInitSpotMotion(Ftk3dsSpotMotion** motion, uint32_t positions, uint32_t colors, uint32_t hotspots,
                          uint32_t falloffs, uint32_t rolls, uint32_t targets);
void Ftk3dsInitCameraMotion(Ftk3dsCameraMotion** motion, uint32_t positions, uint32_t fovs, uint32_t rolls,
                            uint32_t targets);
// The pointer must be null or point to a record these functions made, since the record itself is
// freed along with its tracks.
void Ftk3dsReleaseObjectMotion(Ftk3dsObjectMotion** motion);
void Ftk3dsReleaseOmniMotion(Ftk3dsOmniMotion** motion);
void Ftk3dsReleaseSpotMotion(Ftk3dsSpotMotion** motion);
void Ftk3dsReleaseCameraMotion(Ftk3dsCameraMotion** motion);

uint32_t Ftk3dsObjectMotionCount(Ftk3dsDatabase* database);
uint32_t Ftk3dsOmniMotionCount(Ftk3dsDatabase* database);
uint32_t Ftk3dsSpotMotionCount(Ftk3dsDatabase* database);
uint32_t Ftk3dsCameraMotionCount(Ftk3dsDatabase* database);
// Moves the track arrays out of the decoded node into the record, so the motion stays valid after
// the node's data is released.
void Ftk3dsReadObjectMotion(Ftk3dsChunk* node, Ftk3dsObjectMotion** motion);
void Ftk3dsReadOmniMotion(Ftk3dsChunk* node, Ftk3dsOmniMotion** motion);
// The caller pairs the two nodes; the reader does not compare their names.
// Ftk3dsGetSpotMotionByIndex does the pairing by name.
void Ftk3dsReadSpotMotion(Ftk3dsChunk* node, Ftk3dsChunk* target, Ftk3dsSpotMotion** motion);
void Ftk3dsReadCameraMotion(Ftk3dsChunk* node, Ftk3dsChunk* target, Ftk3dsCameraMotion** motion);
// Start with a null *motion: it stays null if nothing was read, which is how a caller can tell a
// missing node. A record passed in again is reused, and tracks the new node lacks keep their
// earlier keys.
void Ftk3dsGetObjectMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsObjectMotion** motion);
void Ftk3dsGetOmniMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsOmniMotion** motion);
void Ftk3dsGetSpotMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsSpotMotion** motion);
void Ftk3dsGetCameraMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsCameraMotion** motion);
