#pragma once
// Tags the toolkit itself names, and the records Ftk3dsReadChunkData
// decodes. Each record holds the tag's values in the order the catalogue's
// row gives; strings and arrays in a record belong to it.

#include <cstdint>

#include "fileio/3ds/3dsftk/ftk3ds.h"

enum : int32_t
{
    kFtk3dsNullChunk = 0x0000,
    kFtk3dsM3dVersion = 0x0002,
    kFtk3dsColorF = 0x0010,
    kFtk3dsColor24 = 0x0011,
    kFtk3dsLinColor24 = 0x0012,
    kFtk3dsLinColorF = 0x0013,
    kFtk3dsIntPercentage = 0x0030,
    kFtk3dsFloatPercentage = 0x0031,
    kFtk3dsMasterScale = 0x0100,
    kFtk3dsBitMap = 0x1100,
    kFtk3dsUseBitMap = 0x1101,
    kFtk3dsSolidBgnd = 0x1200,
    kFtk3dsUseSolidBgnd = 0x1201,
    kFtk3dsVGradient = 0x1300,
    kFtk3dsUseVGradient = 0x1301,
    kFtk3dsLoShadowBias = 0x1400,
    kFtk3dsShadowMapSize = 0x1420,
    kFtk3dsShadowFilter = 0x1450,
    kFtk3dsRayBias = 0x1460,
    kFtk3dsOConsts = 0x1500,
    kFtk3dsAmbientLight = 0x2100,
    kFtk3dsViewTop = 0x3010,
    kFtk3dsViewUser = 0x3070,
    kFtk3dsMData = 0x3D3D,
    kFtk3dsMLibMagic = 0x3DAA,
    kFtk3dsNamedObject = 0x4000,
    kFtk3dsObjHidden = 0x4010,
    kFtk3dsNTriObject = 0x4100,
    kFtk3dsPointArray = 0x4110,
    kFtk3dsPointFlagArray = 0x4111,
    kFtk3dsFaceArray = 0x4120,
    kFtk3dsMshMatGroup = 0x4130,
    kFtk3dsTexVerts = 0x4140,
    kFtk3dsSmoothGroup = 0x4150,
    kFtk3dsMeshMatrix = 0x4160,
    kFtk3dsMshBoxmap = 0x4190,
    kFtk3dsNDirectLight = 0x4600,
    kFtk3dsNCamera = 0x4700,
    kFtk3dsM3dMagic = 0x4D4D,
    kFtk3dsXDataEntry = 0x8001,
    kFtk3dsXDataAppName = 0x8002,
    kFtk3dsXDataRfu1 = 0x800F,
    kFtk3dsParentName = 0x80F0,
    kFtk3dsMatName = 0xA000,
    kFtk3dsMatEntry = 0xAFFF,
    kFtk3dsKfData = 0xB000,
    kFtk3dsAmbientNodeTag = 0xB001,
    kFtk3dsObjectNodeTag = 0xB002,
    kFtk3dsCameraNodeTag = 0xB003,
    kFtk3dsTargetNodeTag = 0xB004,
    kFtk3dsLightNodeTag = 0xB005,
    kFtk3dsLTargetNodeTag = 0xB006,
    kFtk3dsSpotlightNodeTag = 0xB007,
    kFtk3dsKfHdr = 0xB00A,
    kFtk3dsNodeHdr = 0xB010,
    kFtk3dsInstanceName = 0xB011,
    kFtk3dsPosTrackTag = 0xB020,
    kFtk3dsRotTrackTag = 0xB021,
    kFtk3dsMorphTrackTag = 0xB026,
    kFtk3dsHideTrackTag = 0xB029,
    kFtk3dsNodeId = 0xB030,
    kFtk3dsCMagic = 0xC23D,
    kFtk3dsVpData = 0xD000
};

// One value: M3D_VERSION, MESH_VERSION, KFCURTIME (uint32); SHADOW_MAP_SIZE,
// SHADOW_SAMPLES, MAT_MAP_TILING, NODE_ID (uint16); INT_PERCENTAGE,
// MAT_SHADING, MAT_BUMP_PERCENT (int16); MESH_COLOR (uint8); and the float
// values.
struct Ftk3dsDwordRecord
{
    uint32_t value;
};
struct Ftk3dsWordRecord
{
    uint16_t value;
};
struct Ftk3dsShortRecord
{
    int16_t value;
};
struct Ftk3dsByteRecord
{
    uint8_t value;
};
struct Ftk3dsFloatRecord
{
    float value;
};
struct Ftk3dsColorFRecord
{
    float red, green, blue;
};
struct Ftk3dsColor24Record
{
    uint8_t red, green, blue;
};
// Names (BIT_MAP, NAMED_OBJECT, MAT_NAME, ...) and PARENT_NAME made in
// memory.
struct Ftk3dsNameRecord
{
    char* name;
};
// The whole own data, as it lies.
struct Ftk3dsRawRecord
{
    uint32_t size;
    void* data;
};
// FOG, DISTANCE_CUE (4 floats), LAYER_FOG (3 floats and a uint32 in the
// fourth word), MESH_MATRIX (12 floats).
struct Ftk3dsFloatsRecord
{
    float values[12];
};
struct Ftk3dsLayerFogRecord
{
    float values[3];
    uint32_t flags;
};
struct Ftk3dsViewRecord
{
    Ftk3dsPoint target;
    float width;
};
struct Ftk3dsViewUserRecord
{
    Ftk3dsPoint target;
    float values[4];
};
struct Ftk3dsPointArrayRecord
{
    uint16_t vertices;
    Ftk3dsPoint* pointList;
};
struct Ftk3dsWordArrayRecord
{
    uint16_t count;
    uint16_t* list;
};
struct Ftk3dsFaceArrayRecord
{
    uint16_t faces;
    Ftk3dsFace* faceList;
};
struct Ftk3dsMatGroupRecord
{
    char* matName;
    uint16_t faces;
    uint16_t* faceList;
};
struct Ftk3dsTexVertsRecord
{
    uint16_t numCoords;
    Ftk3dsTexVert* textVertList;
};
struct Ftk3dsSmoothGroupRecord
{
    uint16_t groups;
    uint32_t* groupList;
};
struct Ftk3dsTextureInfoRecord
{
    uint16_t mapType;
    float xTiling, yTiling;
    Ftk3dsPoint iconPos;
    float iconScaling;
    float xMatrix[12];
    float iconWidth, iconHeight, cylIconHeight;
};
struct Ftk3dsBoxMapRecord
{
    char* matNames[6];
};
// O_CONSTS, PIVOT.
struct Ftk3dsPointRecord
{
    Ftk3dsPoint point;
};
struct Ftk3dsDirectLightRecord
{
    Ftk3dsPoint lightPos;
};
struct Ftk3dsSpotlightRecord
{
    Ftk3dsPoint spotlightTarg;
    float hotspotAngle, falloffAngle;
};
struct Ftk3dsLocalShadowRecord
{
    float localShadowLow, localShadowFilter;
    uint16_t localShadowMapSize;
};
struct Ftk3dsCameraRecord
{
    Ftk3dsPoint cameraPos, targetPos;
    float cameraBank, cameraFocalLength;
};
struct Ftk3dsFloatPairRecord
{
    float first, second;
};
struct Ftk3dsWordsRecord
{
    uint16_t values[7];
};
struct Ftk3dsViewportDataRecord
{
    uint16_t flags[7];
    float zoomFactor;
    Ftk3dsPoint center;
    float horizAng, vertAng;
    char* camName;
};
struct Ftk3dsAcubicRecord
{
    uint8_t shadeLevel, antiAlias;
    uint16_t flags;
    uint32_t mapSize, frameInterval;
};
struct Ftk3dsKfSegRecord
{
    uint32_t first, last;
};
struct Ftk3dsKfHdrRecord
{
    uint16_t revision;
    char* filename;
    uint32_t animlength;
};
struct Ftk3dsNodeHdrRecord
{
    char* objName;
    uint16_t flags1, flags2;
    int16_t parentIndex;
};
struct Ftk3dsBoundBoxRecord
{
    Ftk3dsPoint min, max;
};
// A morph key's object, cut to 12 characters.
struct Ftk3dsMorphName
{
    char name[13];
};
struct Ftk3dsRotation
{
    float angle, x, y, z;
};
// Every keyframer track: its header, a key header per key and a value per
// key (points, rotations, floats, colours or morph names by tag; none for
// HIDE_TRACK_TAG).
struct Ftk3dsTrackRecord
{
    Ftk3dsTrackHeader trackHdr;
    Ftk3dsKeyHeader* keyHdrList;
    void* valueList;
};
