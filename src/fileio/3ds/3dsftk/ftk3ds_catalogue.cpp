// The catalogue's table and what reads it: decoding a chunk's own data into
// its record, empty records, deep copies, freeing and own-data lengths.

#include "fileio/3ds/3dsftk/ftk3ds_catalogue.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/alloc.h"
#include "base/disk_file.h"
#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"
#include "fileio/read/byte_cursor.h"
#include "fileio/read/read_limits.h"
#include "objects/status.h"

namespace ftk3ds {
namespace {
// clang-format off
#define F(kind, count, record, member) Field{Kind::kind, count, uint16_t(offsetof(record, member))}
// clang-format on

constexpr Row kRows[] = {
    Row(0x0000, "NULL_CHUNK"),
    Row(0x0002, "M3D_VERSION", Own::Fields, sizeof(Ftk3dsDwordRecord), Value::None,
        F(U32, 1, Ftk3dsDwordRecord, value)),
    Row(0x0005, "M3D_KFVERSION"),
    Row(0x0010, "COLOR_F", Own::Fields, sizeof(Ftk3dsColorFRecord), Value::None, F(F32, 3, Ftk3dsColorFRecord, red)),
    Row(0x0011, "COLOR_24", Own::Fields, sizeof(Ftk3dsColor24Record), Value::None, F(U8, 3, Ftk3dsColor24Record, red)),
    Row(0x0012, "LIN_COLOR_24", Own::Rest, sizeof(Ftk3dsColor24Record), Value::None,
        F(U8, 3, Ftk3dsColor24Record, red)),
    Row(0x0013, "LIN_COLOR_F", Own::Rest, sizeof(Ftk3dsColorFRecord), Value::None, F(F32, 3, Ftk3dsColorFRecord, red)),
    Row(0x0030, "INT_PERCENTAGE", Own::Fields, sizeof(Ftk3dsShortRecord), Value::None,
        F(I16, 1, Ftk3dsShortRecord, value)),
    Row(0x0031, "FLOAT_PERCENTAGE", Own::Fields, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x0100, "MASTER_SCALE", Own::Fields, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x0995, "ChunkType"),
    Row(0x0996, "ChunkUnique"),
    Row(0x0997, "NotChunk"),
    Row(0x0998, "Container"),
    Row(0x0999, "IsChunk"),
    Row(0x0C3C, "C_SXP_SELFI_MASKDATA"),
    Row(0x1100, "BIT_MAP", Own::Name, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0x1101, "USE_BIT_MAP"),
    Row(0x1200, "SOLID_BGND", Own::Empty, 0, Value::None),
    Row(0x1201, "USE_SOLID_BGND"),
    Row(0x1300, "V_GRADIENT", Own::Fields, sizeof(Ftk3dsFloatRecord), Value::None, F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x1301, "USE_V_GRADIENT"),
    Row(0x1400, "LO_SHADOW_BIAS", Own::Fields, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x1410, "HI_SHADOW_BIAS", Own::Fields, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x1420, "SHADOW_MAP_SIZE", Own::Fields, sizeof(Ftk3dsWordRecord), Value::None,
        F(U16, 1, Ftk3dsWordRecord, value)),
    Row(0x1430, "SHADOW_SAMPLES", Own::Fields, sizeof(Ftk3dsWordRecord), Value::None,
        F(U16, 1, Ftk3dsWordRecord, value)),
    Row(0x1440, "SHADOW_RANGE", Own::Rest, sizeof(Ftk3dsDwordRecord), Value::None, F(U32, 1, Ftk3dsDwordRecord, value)),
    Row(0x1450, "SHADOW_FILTER", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x1460, "RAY_BIAS", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None, F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x1500, "O_CONSTS", Own::Fields, sizeof(Ftk3dsPointRecord), Value::None, F(F32, 3, Ftk3dsPointRecord, point)),
    Row(0x2100, "AMBIENT_LIGHT", Own::Empty, 0, Value::None),
    Row(0x2200, "FOG", Own::Fields, sizeof(Ftk3dsFloatsRecord), Value::None, F(F32, 4, Ftk3dsFloatsRecord, values)),
    Row(0x2201, "USE_FOG"),
    Row(0x2210, "FOG_BGND"),
    Row(0x2300, "DISTANCE_CUE", Own::Fields, sizeof(Ftk3dsFloatsRecord), Value::None,
        F(F32, 4, Ftk3dsFloatsRecord, values)),
    Row(0x2301, "USE_DISTANCE_CUE"),
    Row(0x2302, "LAYER_FOG", Own::Fields, sizeof(Ftk3dsLayerFogRecord), Value::None,
        F(F32, 3, Ftk3dsLayerFogRecord, values), F(U32, 1, Ftk3dsLayerFogRecord, flags)),
    Row(0x2303, "USE_LAYER_FOG"),
    Row(0x2310, "DCUE_BGND"),
    Row(0x2D2D, "SMAGIC", Own::RawEmpty, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0x2D3D, "LMAGIC", Own::RawEmpty, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0x3000, "DEFAULT_VIEW", Own::Empty, 0, Value::None),
    Row(0x3010, "VIEW_TOP", Own::Fields, sizeof(Ftk3dsViewRecord), Value::None, F(F32, 1, Ftk3dsViewRecord, width),
        F(F32, 3, Ftk3dsViewRecord, target)),
    Row(0x3020, "VIEW_BOTTOM", Own::Fields, sizeof(Ftk3dsViewRecord), Value::None, F(F32, 1, Ftk3dsViewRecord, width),
        F(F32, 3, Ftk3dsViewRecord, target)),
    Row(0x3030, "VIEW_LEFT", Own::Fields, sizeof(Ftk3dsViewRecord), Value::None, F(F32, 1, Ftk3dsViewRecord, width),
        F(F32, 3, Ftk3dsViewRecord, target)),
    Row(0x3040, "VIEW_RIGHT", Own::Fields, sizeof(Ftk3dsViewRecord), Value::None, F(F32, 1, Ftk3dsViewRecord, width),
        F(F32, 3, Ftk3dsViewRecord, target)),
    Row(0x3050, "VIEW_FRONT", Own::Fields, sizeof(Ftk3dsViewRecord), Value::None, F(F32, 1, Ftk3dsViewRecord, width),
        F(F32, 3, Ftk3dsViewRecord, target)),
    Row(0x3060, "VIEW_BACK", Own::Fields, sizeof(Ftk3dsViewRecord), Value::None, F(F32, 1, Ftk3dsViewRecord, width),
        F(F32, 3, Ftk3dsViewRecord, target)),
    Row(0x3070, "VIEW_USER", Own::Fields, sizeof(Ftk3dsViewUserRecord), Value::None,
        F(F32, 4, Ftk3dsViewUserRecord, values), F(F32, 3, Ftk3dsViewUserRecord, target)),
    Row(0x3080, "VIEW_CAMERA", Own::Name, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0x3090, "VIEW_WINDOW"),
    Row(0x3D3D, "MDATA", Own::Empty, 0, Value::None),
    Row(0x3D3E, "MESH_VERSION", Own::Fields, sizeof(Ftk3dsDwordRecord), Value::None,
        F(U32, 1, Ftk3dsDwordRecord, value)),
    Row(0x3DAA, "MLIBMAGIC", Own::Empty, 0, Value::None),
    Row(0x3DFF, "MATMAGIC", Own::RawEmpty, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0x4000, "NAMED_OBJECT", Own::Name, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0x4010, "OBJ_HIDDEN"),
    Row(0x4011, "OBJ_VIS_LOFTER"),
    Row(0x4012, "OBJ_DOESNT_CAST"),
    Row(0x4013, "OBJ_MATTE"),
    Row(0x4014, "OBJ_FAST"),
    Row(0x4015, "OBJ_PROCEDURAL"),
    Row(0x4016, "OBJ_FROZEN"),
    Row(0x4017, "OBJ_DONT_RCVSHADOW"),
    Row(0x4100, "N_TRI_OBJECT", Own::Empty, 0, Value::None),
    Row(0x4110, "POINT_ARRAY", Own::Rest, sizeof(Ftk3dsPointArrayRecord), Value::None,
        F(PointArray, 1, Ftk3dsPointArrayRecord, vertices)),
    Row(0x4111, "POINT_FLAG_ARRAY", Own::Rest, sizeof(Ftk3dsWordArrayRecord), Value::None,
        F(WordArray, 1, Ftk3dsWordArrayRecord, count)),
    Row(0x4120, "FACE_ARRAY", Own::Faces, sizeof(Ftk3dsFaceArrayRecord), Value::None,
        F(FaceArray, 1, Ftk3dsFaceArrayRecord, faces)),
    Row(0x4130, "MSH_MAT_GROUP", Own::Rest, sizeof(Ftk3dsMatGroupRecord), Value::None,
        F(Name, 1, Ftk3dsMatGroupRecord, matName), F(WordArray, 1, Ftk3dsMatGroupRecord, faces)),
    Row(0x4131, "OLD_MAT_GROUP"),
    Row(0x4140, "TEX_VERTS", Own::Rest, sizeof(Ftk3dsTexVertsRecord), Value::None,
        F(TexArray, 1, Ftk3dsTexVertsRecord, numCoords)),
    Row(0x4150, "SMOOTH_GROUP", Own::Rest, sizeof(Ftk3dsSmoothGroupRecord), Value::None,
        F(SmoothArray, 1, Ftk3dsSmoothGroupRecord, groups)),
    Row(0x4160, "MESH_MATRIX", Own::Fields, sizeof(Ftk3dsFloatsRecord), Value::None,
        F(F32, 12, Ftk3dsFloatsRecord, values)),
    Row(0x4165, "MESH_COLOR", Own::Rest, sizeof(Ftk3dsByteRecord), Value::None, F(U8, 1, Ftk3dsByteRecord, value)),
    Row(0x4170, "MESH_TEXTURE_INFO", Own::Rest, sizeof(Ftk3dsTextureInfoRecord), Value::None,
        F(U16, 1, Ftk3dsTextureInfoRecord, mapType), F(F32, 21, Ftk3dsTextureInfoRecord, xTiling)),
    Row(0x4181, "PROC_NAME", Own::Name, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0x4182, "PROC_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0x4190, "MSH_BOXMAP", Own::Rest, sizeof(Ftk3dsBoxMapRecord), Value::None,
        F(Name, 6, Ftk3dsBoxMapRecord, matNames)),
    Row(0x4400, "N_D_L_OLD"),
    Row(0x4500, "N_CAM_OLD"),
    Row(0x4600, "N_DIRECT_LIGHT", Own::Fields, sizeof(Ftk3dsDirectLightRecord), Value::None,
        F(F32, 3, Ftk3dsDirectLightRecord, lightPos)),
    Row(0x4610, "DL_SPOTLIGHT", Own::Fields, sizeof(Ftk3dsSpotlightRecord), Value::None,
        F(F32, 5, Ftk3dsSpotlightRecord, spotlightTarg)),
    Row(0x4620, "DL_OFF"),
    Row(0x4625, "DL_ATTENUATE"),
    Row(0x4627, "DL_RAYSHAD"),
    Row(0x4630, "DL_SHADOWED"),
    Row(0x4640, "DL_LOCAL_SHADOW"),
    Row(0x4641, "DL_LOCAL_SHADOW2", Own::Fields, sizeof(Ftk3dsLocalShadowRecord), Value::None,
        F(F32, 2, Ftk3dsLocalShadowRecord, localShadowLow), F(U16, 1, Ftk3dsLocalShadowRecord, localShadowMapSize)),
    Row(0x4650, "DL_SEE_CONE"),
    Row(0x4651, "DL_SPOT_RECTANGULAR"),
    Row(0x4652, "DL_SPOT_OVERSHOOT"),
    Row(0x4653, "DL_SPOT_PROJECTOR", Own::Rest, sizeof(Ftk3dsNameRecord), Value::None,
        F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0x4654, "DL_EXCLUDE", Own::Rest, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0x4655, "DL_RANGE"),
    Row(0x4656, "DL_SPOT_ROLL", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None, F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x4657, "DL_SPOT_ASPECT", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x4658, "DL_RAY_BIAS", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None, F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x4659, "DL_INNER_RANGE", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x465A, "DL_OUTER_RANGE", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x465B, "DL_MULTIPLIER", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0x4680, "N_AMBIENT_LIGHT"),
    Row(0x4700, "N_CAMERA", Own::Fields, sizeof(Ftk3dsCameraRecord), Value::None,
        F(F32, 8, Ftk3dsCameraRecord, cameraPos)),
    Row(0x4710, "CAM_SEE_CONE"),
    Row(0x4720, "CAM_RANGES", Own::Rest, sizeof(Ftk3dsFloatPairRecord), Value::None,
        F(F32, 2, Ftk3dsFloatPairRecord, first)),
    Row(0x4D4D, "M3DMAGIC", Own::Empty, 0, Value::None),
    Row(0x4F00, "HIERARCHY"),
    Row(0x4F10, "PARENT_OBJECT"),
    Row(0x4F20, "PIVOT_OBJECT"),
    Row(0x4F30, "PIVOT_LIMITS"),
    Row(0x4F40, "PIVOT_ORDER"),
    Row(0x4F50, "XLATE_RANGE"),
    Row(0x5000, "POLY_2D"),
    Row(0x5010, "SHAPE_OK"),
    Row(0x5011, "SHAPE_NOT_OK"),
    Row(0x5020, "SHAPE_HOOK"),
    Row(0x6000, "PATH_3D"),
    Row(0x6005, "PATH_MATRIX"),
    Row(0x6010, "SHAPE_2D"),
    Row(0x6020, "M_SCALE"),
    Row(0x6030, "M_TWIST"),
    Row(0x6040, "M_TEETER"),
    Row(0x6050, "M_FIT"),
    Row(0x6060, "M_BEVEL"),
    Row(0x6070, "XZ_CURVE"),
    Row(0x6080, "YZ_CURVE"),
    Row(0x6090, "INTERPCT"),
    Row(0x60A0, "DEFORM_LIMIT"),
    Row(0x6100, "USE_CONTOUR"),
    Row(0x6110, "USE_TWEEN"),
    Row(0x6120, "USE_SCALE"),
    Row(0x6130, "USE_TWIST"),
    Row(0x6140, "USE_TEETER"),
    Row(0x6150, "USE_FIT"),
    Row(0x6160, "USE_BEVEL"),
    Row(0x7000, "VIEWPORT_LAYOUT_OLD"),
    Row(0x7001, "VIEWPORT_LAYOUT", Own::Fields, sizeof(Ftk3dsWordsRecord), Value::None,
        F(U16, 7, Ftk3dsWordsRecord, values)),
    Row(0x7010, "VIEWPORT_DATA_OLD"),
    Row(0x7011, "VIEWPORT_DATA", Own::Rest, sizeof(Ftk3dsViewportDataRecord), Value::None,
        F(U16, 7, Ftk3dsViewportDataRecord, flags), F(F32, 6, Ftk3dsViewportDataRecord, zoomFactor),
        F(FixedName64, 1, Ftk3dsViewportDataRecord, camName)),
    Row(0x7012, "VIEWPORT_DATA_3", Own::Rest, sizeof(Ftk3dsViewportDataRecord), Value::None,
        F(U16, 7, Ftk3dsViewportDataRecord, flags), F(F32, 6, Ftk3dsViewportDataRecord, zoomFactor),
        F(FixedName64, 1, Ftk3dsViewportDataRecord, camName)),
    Row(0x7020, "VIEWPORT_SIZE", Own::Rest, sizeof(Ftk3dsWordsRecord), Value::None,
        F(U16, 4, Ftk3dsWordsRecord, values)),
    Row(0x7030, "NETWORK_VIEW"),
    Row(0x8000, "XDATA_SECTION", Own::Empty, 0, Value::None),
    Row(0x8001, "XDATA_ENTRY", Own::RawEmpty, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0x8002, "XDATA_APPNAME", Own::Rest, sizeof(Ftk3dsNameRecord), Value::None,
        F(XString, 1, Ftk3dsNameRecord, name)),
    Row(0x8003, "XDATA_STRING", Own::Rest, sizeof(Ftk3dsNameRecord), Value::None,
        F(XString, 1, Ftk3dsNameRecord, name)),
    Row(0x8004, "XDATA_FLOAT"),
    Row(0x8005, "XDATA_DOUBLE"),
    Row(0x8006, "XDATA_SHORT"),
    Row(0x8007, "XDATA_LONG"),
    Row(0x8008, "XDATA_VOID"),
    Row(0x8009, "XDATA_GROUP", Own::Empty, 0, Value::None),
    Row(0x800A, "XDATA_RFU6"),
    Row(0x800B, "XDATA_RFU5"),
    Row(0x800C, "XDATA_RFU4"),
    Row(0x800D, "XDATA_RFU3"),
    Row(0x800E, "XDATA_RFU2"),
    Row(0x800F, "XDATA_RFU1"),
    Row(0x80F0, "PARENT_NAME", Own::ParentName, sizeof(Ftk3dsNameRecord), Value::None,
        F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0xA000, "MAT_NAME", Own::Name, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0xA010, "MAT_AMBIENT", Own::Empty, 0, Value::None),
    Row(0xA020, "MAT_DIFFUSE", Own::Empty, 0, Value::None),
    Row(0xA030, "MAT_SPECULAR", Own::Empty, 0, Value::None),
    Row(0xA040, "MAT_SHININESS", Own::Empty, 0, Value::None),
    Row(0xA041, "MAT_SHIN2PCT", Own::Empty, 0, Value::None),
    Row(0xA042, "MAT_SHIN3PCT", Own::Empty, 0, Value::None),
    Row(0xA050, "MAT_TRANSPARENCY", Own::Empty, 0, Value::None),
    Row(0xA052, "MAT_XPFALL", Own::Empty, 0, Value::None),
    Row(0xA053, "MAT_REFBLUR", Own::Empty, 0, Value::None),
    Row(0xA080, "MAT_SELF_ILLUM"),
    Row(0xA081, "MAT_TWO_SIDE"),
    Row(0xA082, "MAT_DECAL"),
    Row(0xA083, "MAT_ADDITIVE"),
    Row(0xA084, "MAT_SELF_ILPCT", Own::Empty, 0, Value::None),
    Row(0xA085, "MAT_WIRE"),
    Row(0xA086, "MAT_SUPERSMP"),
    Row(0xA087, "MAT_WIRESIZE", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None, F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xA088, "MAT_FACEMAP"),
    Row(0xA08A, "MAT_XPFALLIN"),
    Row(0xA08C, "MAT_PHONGSOFT"),
    Row(0xA08E, "MAT_WIREABS"),
    Row(0xA100, "MAT_SHADING", Own::Rest, sizeof(Ftk3dsShortRecord), Value::None, F(I16, 1, Ftk3dsShortRecord, value)),
    Row(0xA200, "MAT_TEXMAP", Own::Empty, 0, Value::None),
    Row(0xA204, "MAT_SPECMAP", Own::Empty, 0, Value::None),
    Row(0xA210, "MAT_OPACMAP", Own::Empty, 0, Value::None),
    Row(0xA220, "MAT_REFLMAP", Own::Empty, 0, Value::None),
    Row(0xA230, "MAT_BUMPMAP", Own::Empty, 0, Value::None),
    Row(0xA240, "MAT_USE_XPFALL"),
    Row(0xA250, "MAT_USE_REFBLUR"),
    Row(0xA252, "MAT_BUMP_PERCENT", Own::Rest, sizeof(Ftk3dsShortRecord), Value::None,
        F(I16, 1, Ftk3dsShortRecord, value)),
    Row(0xA300, "MAT_MAPNAME", Own::Name, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0xA310, "MAT_ACUBIC", Own::Fields, sizeof(Ftk3dsAcubicRecord), Value::None,
        F(U8, 2, Ftk3dsAcubicRecord, shadeLevel), F(U16, 1, Ftk3dsAcubicRecord, flags),
        F(U32, 2, Ftk3dsAcubicRecord, mapSize)),
    Row(0xA320, "MAT_SXP_TEXT_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA321, "MAT_SXP_TEXT2_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA322, "MAT_SXP_OPAC_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA324, "MAT_SXP_BUMP_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA325, "MAT_SXP_SPEC_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA326, "MAT_SXP_SHIN_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA328, "MAT_SXP_SELFI_DATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA32A, "MAT_SXP_TEXT_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA32C, "MAT_SXP_TEXT2_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA32E, "MAT_SXP_OPAC_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA330, "MAT_SXP_BUMP_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA332, "MAT_SXP_SPEC_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA334, "MAT_SXP_SHIN_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA336, "MAT_SXP_SELFI_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA338, "MAT_SXP_REFL_MASKDATA", Own::Rest, sizeof(Ftk3dsRawRecord), Value::None,
        F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xA33A, "MAT_TEX2MAP", Own::Empty, 0, Value::None),
    Row(0xA33C, "MAT_SHINMAP", Own::Empty, 0, Value::None),
    Row(0xA33D, "MAT_SELFIMAP", Own::Empty, 0, Value::None),
    Row(0xA33E, "MAT_TEXMASK", Own::Empty, 0, Value::None),
    Row(0xA340, "MAT_TEX2MASK", Own::Empty, 0, Value::None),
    Row(0xA342, "MAT_OPACMASK", Own::Empty, 0, Value::None),
    Row(0xA344, "MAT_BUMPMASK", Own::Empty, 0, Value::None),
    Row(0xA346, "MAT_SHINMASK", Own::Empty, 0, Value::None),
    Row(0xA348, "MAT_SPECMASK", Own::Empty, 0, Value::None),
    Row(0xA34A, "MAT_SELFIMASK", Own::Empty, 0, Value::None),
    Row(0xA34C, "MAT_REFLMASK", Own::Empty, 0, Value::None),
    Row(0xA350, "MAT_MAP_TILINGOLD"),
    Row(0xA351, "MAT_MAP_TILING", Own::Rest, sizeof(Ftk3dsWordRecord), Value::None, F(U16, 1, Ftk3dsWordRecord, value)),
    Row(0xA352, "MAT_MAP_TEXBLUR_OLD"),
    Row(0xA353, "MAT_MAP_TEXBLUR", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xA354, "MAT_MAP_USCALE", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xA356, "MAT_MAP_VSCALE", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xA358, "MAT_MAP_UOFFSET", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xA35A, "MAT_MAP_VOFFSET", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xA35C, "MAT_MAP_ANG", Own::Rest, sizeof(Ftk3dsFloatRecord), Value::None, F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xA360, "MAT_MAP_COL1", Own::Rest, sizeof(Ftk3dsColor24Record), Value::None,
        F(U8, 3, Ftk3dsColor24Record, red)),
    Row(0xA362, "MAT_MAP_COL2", Own::Rest, sizeof(Ftk3dsColor24Record), Value::None,
        F(U8, 3, Ftk3dsColor24Record, red)),
    Row(0xA364, "MAT_MAP_RCOL", Own::Rest, sizeof(Ftk3dsColor24Record), Value::None,
        F(U8, 3, Ftk3dsColor24Record, red)),
    Row(0xA366, "MAT_MAP_GCOL", Own::Rest, sizeof(Ftk3dsColor24Record), Value::None,
        F(U8, 3, Ftk3dsColor24Record, red)),
    Row(0xA368, "MAT_MAP_BCOL", Own::Rest, sizeof(Ftk3dsColor24Record), Value::None,
        F(U8, 3, Ftk3dsColor24Record, red)),
    Row(0xAFFF, "MAT_ENTRY", Own::Empty, 0, Value::None),
    Row(0xB000, "KFDATA", Own::Empty, 0, Value::None),
    Row(0xB001, "AMBIENT_NODE_TAG", Own::Empty, 0, Value::None),
    Row(0xB002, "OBJECT_NODE_TAG", Own::Empty, 0, Value::None),
    Row(0xB003, "CAMERA_NODE_TAG", Own::Empty, 0, Value::None),
    Row(0xB004, "TARGET_NODE_TAG", Own::Empty, 0, Value::None),
    Row(0xB005, "LIGHT_NODE_TAG", Own::Empty, 0, Value::None),
    Row(0xB006, "L_TARGET_NODE_TAG", Own::Empty, 0, Value::None),
    Row(0xB007, "SPOTLIGHT_NODE_TAG", Own::Empty, 0, Value::None),
    Row(0xB008, "KFSEG", Own::Fields, sizeof(Ftk3dsKfSegRecord), Value::None, F(U32, 2, Ftk3dsKfSegRecord, first)),
    Row(0xB009, "KFCURTIME", Own::Fields, sizeof(Ftk3dsDwordRecord), Value::None, F(U32, 1, Ftk3dsDwordRecord, value)),
    Row(0xB00A, "KFHDR", Own::Lead, sizeof(Ftk3dsKfHdrRecord), Value::None, F(U16, 1, Ftk3dsKfHdrRecord, revision),
        F(LongName, 1, Ftk3dsKfHdrRecord, filename), F(U32, 1, Ftk3dsKfHdrRecord, animlength)),
    Row(0xB010, "NODE_HDR", Own::Lead, sizeof(Ftk3dsNodeHdrRecord), Value::None,
        F(Name, 1, Ftk3dsNodeHdrRecord, objName), F(U16, 2, Ftk3dsNodeHdrRecord, flags1),
        F(I16, 1, Ftk3dsNodeHdrRecord, parentIndex)),
    Row(0xB011, "INSTANCE_NAME", Own::Name, sizeof(Ftk3dsNameRecord), Value::None, F(Name, 1, Ftk3dsNameRecord, name)),
    Row(0xB012, "PRESCALE"),
    Row(0xB013, "PIVOT", Own::Fields, sizeof(Ftk3dsPointRecord), Value::None, F(F32, 3, Ftk3dsPointRecord, point)),
    Row(0xB014, "BOUNDBOX", Own::Fields, sizeof(Ftk3dsBoundBoxRecord), Value::None,
        F(F32, 6, Ftk3dsBoundBoxRecord, min)),
    Row(0xB015, "MORPH_SMOOTH", Own::Fields, sizeof(Ftk3dsFloatRecord), Value::None,
        F(F32, 1, Ftk3dsFloatRecord, value)),
    Row(0xB020, "POS_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Point,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB021, "ROT_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Rotation,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB022, "SCL_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Point,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB023, "FOV_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Float,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB024, "ROLL_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Float,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB025, "COL_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Rgb,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB026, "MORPH_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Morph,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB027, "HOT_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Float,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB028, "FALL_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::Float,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB029, "HIDE_TRACK_TAG", Own::Rest, sizeof(Ftk3dsTrackRecord), Value::None,
        F(Track, 1, Ftk3dsTrackRecord, trackHdr)),
    Row(0xB030, "NODE_ID", Own::Fields, sizeof(Ftk3dsWordRecord), Value::None, F(U16, 1, Ftk3dsWordRecord, value)),
    Row(0xC010, "C_MDRAWER"),
    Row(0xC020, "C_TDRAWER"),
    Row(0xC030, "C_SHPDRAWER"),
    Row(0xC040, "C_MODDRAWER"),
    Row(0xC050, "C_RIPDRAWER"),
    Row(0xC060, "C_TXDRAWER"),
    Row(0xC062, "C_PDRAWER"),
    Row(0xC064, "C_MTLDRAWER"),
    Row(0xC066, "C_FLIDRAWER"),
    Row(0xC067, "C_CUBDRAWER"),
    Row(0xC070, "C_MFILE"),
    Row(0xC080, "C_SHPFILE"),
    Row(0xC090, "C_MODFILE"),
    Row(0xC0A0, "C_RIPFILE"),
    Row(0xC0B0, "C_TXFILE"),
    Row(0xC0B2, "C_PFILE"),
    Row(0xC0B4, "C_MTLFILE"),
    Row(0xC0B6, "C_FLIFILE"),
    Row(0xC0B8, "C_PALFILE"),
    Row(0xC0C0, "C_TX_STRING"),
    Row(0xC0D0, "C_CONSTS"),
    Row(0xC0E0, "C_SNAPS"),
    Row(0xC0F0, "C_GRIDS"),
    Row(0xC100, "C_ASNAPS"),
    Row(0xC110, "C_GRID_RANGE"),
    Row(0xC120, "C_RENDTYPE"),
    Row(0xC130, "C_PROGMODE"),
    Row(0xC140, "C_PREVMODE"),
    Row(0xC150, "C_MODWMODE"),
    Row(0xC160, "C_MODMODEL"),
    Row(0xC170, "C_ALL_LINES"),
    Row(0xC180, "C_BACK_TYPE"),
    Row(0xC190, "C_MD_CS"),
    Row(0xC1A0, "C_MD_CE"),
    Row(0xC1B0, "C_MD_SML"),
    Row(0xC1C0, "C_MD_SMW"),
    Row(0xC1C3, "C_LOFT_WITH_TEXTURE"),
    Row(0xC1C4, "C_LOFT_L_REPEAT"),
    Row(0xC1C5, "C_LOFT_W_REPEAT"),
    Row(0xC1C6, "C_LOFT_UV_NORMALIZE"),
    Row(0xC1C7, "C_WELD_LOFT"),
    Row(0xC1D0, "C_MD_PDET"),
    Row(0xC1E0, "C_MD_SDET"),
    Row(0xC1F0, "C_RGB_RMODE"),
    Row(0xC200, "C_RGB_HIDE"),
    Row(0xC202, "C_RGB_MAPSW"),
    Row(0xC204, "C_RGB_TWOSIDE"),
    Row(0xC208, "C_RGB_SHADOW"),
    Row(0xC210, "C_RGB_AA"),
    Row(0xC220, "C_RGB_OVW"),
    Row(0xC230, "C_RGB_OVH"),
    Row(0xC23D, "CMAGIC", Own::Empty, 0, Value::None),
    Row(0xC240, "C_RGB_PICTYPE"),
    Row(0xC250, "C_RGB_OUTPUT"),
    Row(0xC253, "C_RGB_TODISK"),
    Row(0xC254, "C_RGB_COMPRESS"),
    Row(0xC255, "C_JPEG_COMPRESSION"),
    Row(0xC256, "C_RGB_DISPDEV"),
    Row(0xC259, "C_RGB_HARDDEV"),
    Row(0xC25A, "C_RGB_PATH"),
    Row(0xC25B, "C_BITMAP_DRAWER"),
    Row(0xC260, "C_RGB_FILE"),
    Row(0xC270, "C_RGB_OVASPECT"),
    Row(0xC271, "C_RGB_ANIMTYPE"),
    Row(0xC272, "C_RENDER_ALL"),
    Row(0xC273, "C_REND_FROM"),
    Row(0xC274, "C_REND_TO"),
    Row(0xC275, "C_REND_NTH"),
    Row(0xC276, "C_PAL_TYPE"),
    Row(0xC277, "C_RND_TURBO"),
    Row(0xC278, "C_RND_MIP"),
    Row(0xC279, "C_BGND_METHOD"),
    Row(0xC27A, "C_AUTO_REFLECT"),
    Row(0xC27B, "C_VP_FROM"),
    Row(0xC27C, "C_VP_TO"),
    Row(0xC27D, "C_VP_NTH"),
    Row(0xC27E, "C_REND_TSTEP"),
    Row(0xC27F, "C_VP_TSTEP"),
    Row(0xC280, "C_SRDIAM"),
    Row(0xC290, "C_SRDEG"),
    Row(0xC2A0, "C_SRSEG"),
    Row(0xC2B0, "C_SRDIR"),
    Row(0xC2C0, "C_HETOP"),
    Row(0xC2D0, "C_HEBOT"),
    Row(0xC2E0, "C_HEHT"),
    Row(0xC2F0, "C_HETURNS"),
    Row(0xC300, "C_HEDEG"),
    Row(0xC310, "C_HESEG"),
    Row(0xC320, "C_HEDIR"),
    Row(0xC330, "C_QUIKSTUFF"),
    Row(0xC340, "C_SEE_LIGHTS"),
    Row(0xC350, "C_SEE_CAMERAS"),
    Row(0xC360, "C_SEE_3D"),
    Row(0xC370, "C_MESHSEL"),
    Row(0xC380, "C_MESHUNSEL"),
    Row(0xC390, "C_POLYSEL"),
    Row(0xC3A0, "C_POLYUNSEL"),
    Row(0xC3A2, "C_SHPLOCAL"),
    Row(0xC3A4, "C_MSHLOCAL"),
    Row(0xC3B0, "C_NUM_FORMAT"),
    Row(0xC3C0, "C_ARCH_DENOM"),
    Row(0xC3D0, "C_IN_DEVICE"),
    Row(0xC3E0, "C_MSCALE"),
    Row(0xC3F0, "C_COMM_PORT"),
    Row(0xC400, "C_TAB_BASES"),
    Row(0xC410, "C_TAB_DIVS"),
    Row(0xC420, "C_MASTER_SCALES"),
    Row(0xC430, "C_SHOW_1STVERT"),
    Row(0xC440, "C_SHAPER_OK"),
    Row(0xC450, "C_LOFTER_OK"),
    Row(0xC460, "C_EDITOR_OK"),
    Row(0xC470, "C_KEYFRAMER_OK"),
    Row(0xC480, "C_PICKSIZE"),
    Row(0xC490, "C_MAPTYPE"),
    Row(0xC4A0, "C_MAP_DISPLAY"),
    Row(0xC4B0, "C_TILE_XY"),
    Row(0xC4C0, "C_MAP_XYZ"),
    Row(0xC4D0, "C_MAP_SCALE"),
    Row(0xC4E0, "C_MAP_MATRIX_OLD"),
    Row(0xC4E1, "C_MAP_MATRIX"),
    Row(0xC4F0, "C_MAP_WID_HT"),
    Row(0xC500, "C_OBNAME"),
    Row(0xC510, "C_CAMNAME"),
    Row(0xC520, "C_LTNAME"),
    Row(0xC525, "C_CUR_MNAME"),
    Row(0xC526, "C_CURMTL_FROM_MESH"),
    Row(0xC527, "C_GET_SHAPE_MAKE_FACES"),
    Row(0xC530, "C_DETAIL"),
    Row(0xC540, "C_VERTMARK"),
    Row(0xC550, "C_MSHAX"),
    Row(0xC560, "C_MSHCP"),
    Row(0xC570, "C_USERAX"),
    Row(0xC580, "C_SHOOK"),
    Row(0xC590, "C_RAX"),
    Row(0xC5A0, "C_STAPE"),
    Row(0xC5B0, "C_LTAPE"),
    Row(0xC5C0, "C_ETAPE"),
    Row(0xC5C8, "C_KTAPE"),
    Row(0xC5D0, "C_SPHSEGS"),
    Row(0xC5E0, "C_GEOSMOOTH"),
    Row(0xC5F0, "C_HEMISEGS"),
    Row(0xC600, "C_PRISMSEGS"),
    Row(0xC610, "C_PRISMSIDES"),
    Row(0xC620, "C_TUBESEGS"),
    Row(0xC630, "C_TUBESIDES"),
    Row(0xC640, "C_TORSEGS"),
    Row(0xC650, "C_TORSIDES"),
    Row(0xC660, "C_CONESIDES"),
    Row(0xC661, "C_CONESEGS"),
    Row(0xC670, "C_NGPARMS"),
    Row(0xC680, "C_PTHLEVEL"),
    Row(0xC690, "C_MSCSYM"),
    Row(0xC6A0, "C_MFTSYM"),
    Row(0xC6B0, "C_MTTSYM"),
    Row(0xC6C0, "C_SMOOTHING"),
    Row(0xC6D0, "C_MODICOUNT"),
    Row(0xC6E0, "C_FONTSEL"),
    Row(0xC6F0, "C_TESS_TYPE"),
    Row(0xC6F1, "C_TESS_TENSION"),
    Row(0xC700, "C_SEG_START"),
    Row(0xC705, "C_SEG_END"),
    Row(0xC710, "C_CURTIME"),
    Row(0xC715, "C_ANIMLENGTH"),
    Row(0xC720, "C_PV_FROM"),
    Row(0xC725, "C_PV_TO"),
    Row(0xC730, "C_PV_DOFNUM"),
    Row(0xC735, "C_PV_RNG"),
    Row(0xC740, "C_PV_NTH"),
    Row(0xC745, "C_PV_TYPE"),
    Row(0xC750, "C_PV_METHOD"),
    Row(0xC755, "C_PV_FPS"),
    Row(0xC765, "C_VTR_FRAMES"),
    Row(0xC770, "C_VTR_HDTL"),
    Row(0xC771, "C_VTR_HD"),
    Row(0xC772, "C_VTR_TL"),
    Row(0xC775, "C_VTR_IN"),
    Row(0xC780, "C_VTR_PK"),
    Row(0xC785, "C_VTR_SH"),
    Row(0xC790, "C_WORK_MTLS"),
    Row(0xC792, "C_WORK_MTLS_2"),
    Row(0xC793, "C_WORK_MTLS_3"),
    Row(0xC794, "C_WORK_MTLS_4"),
    Row(0xC7A1, "C_BGTYPE"),
    Row(0xC7B0, "C_MEDTILE"),
    Row(0xC7D0, "C_LO_CONTRAST"),
    Row(0xC7D1, "C_HI_CONTRAST"),
    Row(0xC7E0, "C_FROZ_DISPLAY"),
    Row(0xC7F0, "C_BOOLWELD"),
    Row(0xC7F1, "C_BOOLTYPE"),
    Row(0xC900, "C_ANG_THRESH"),
    Row(0xC901, "C_SS_THRESH"),
    Row(0xC903, "C_TEXTURE_BLUR_DEFAULT"),
    Row(0xCA00, "C_MAPDRAWER"),
    Row(0xCA01, "C_MAPDRAWER1"),
    Row(0xCA02, "C_MAPDRAWER2"),
    Row(0xCA03, "C_MAPDRAWER3"),
    Row(0xCA04, "C_MAPDRAWER4"),
    Row(0xCA05, "C_MAPDRAWER5"),
    Row(0xCA06, "C_MAPDRAWER6"),
    Row(0xCA07, "C_MAPDRAWER7"),
    Row(0xCA08, "C_MAPDRAWER8"),
    Row(0xCA09, "C_MAPDRAWER9"),
    Row(0xCA10, "C_MAPDRAWER_ENTRY"),
    Row(0xCA20, "C_BACKUP_FILE"),
    Row(0xCA21, "C_DITHER_256"),
    Row(0xCA22, "C_SAVE_LAST"),
    Row(0xCA23, "C_USE_ALPHA"),
    Row(0xCA24, "C_TGA_DEPTH"),
    Row(0xCA25, "C_REND_FIELDS"),
    Row(0xCA26, "C_REFLIP"),
    Row(0xCA27, "C_SEL_ITEMTOG"),
    Row(0xCA28, "C_SEL_RESET"),
    Row(0xCA29, "C_STICKY_KEYINF"),
    Row(0xCA2A, "C_WELD_THRESHOLD"),
    Row(0xCA2B, "C_ZCLIP_POINT"),
    Row(0xCA2C, "C_ALPHA_SPLIT"),
    Row(0xCA30, "C_KF_SHOW_BACKFACE"),
    Row(0xCA40, "C_OPTIMIZE_LOFT"),
    Row(0xCA42, "C_TENS_DEFAULT"),
    Row(0xCA44, "C_CONT_DEFAULT"),
    Row(0xCA46, "C_BIAS_DEFAULT"),
    Row(0xCA50, "C_DXFNAME_SRC "),
    Row(0xCA60, "C_AUTO_WELD "),
    Row(0xCA70, "C_AUTO_UNIFY "),
    Row(0xCA80, "C_AUTO_SMOOTH "),
    Row(0xCA90, "C_DXF_SMOOTH_ANG "),
    Row(0xCAA0, "C_SMOOTH_ANG "),
    Row(0xCB00, "C_WORK_MTLS_5"),
    Row(0xCB01, "C_WORK_MTLS_6"),
    Row(0xCB02, "C_WORK_MTLS_7"),
    Row(0xCB03, "C_WORK_MTLS_8"),
    Row(0xCB04, "C_WORKMTL"),
    Row(0xCB10, "C_SXP_TEXT_DATA"),
    Row(0xCB11, "C_SXP_OPAC_DATA"),
    Row(0xCB12, "C_SXP_BUMP_DATA"),
    Row(0xCB13, "C_SXP_SHIN_DATA"),
    Row(0xCB20, "C_SXP_TEXT2_DATA"),
    Row(0xCB24, "C_SXP_SPEC_DATA"),
    Row(0xCB28, "C_SXP_SELFI_DATA"),
    Row(0xCB30, "C_SXP_TEXT_MASKDATA"),
    Row(0xCB32, "C_SXP_TEXT2_MASKDATA"),
    Row(0xCB34, "C_SXP_OPAC_MASKDATA"),
    Row(0xCB36, "C_SXP_BUMP_MASKDATA"),
    Row(0xCB38, "C_SXP_SPEC_MASKDATA"),
    Row(0xCB3A, "C_SXP_SHIN_MASKDATA"),
    Row(0xCB3E, "C_SXP_REFL_MASKDATA"),
    Row(0xCC00, "C_NET_USE_VPOST"),
    Row(0xCC10, "C_NET_USE_GAMMA"),
    Row(0xCC20, "C_NET_FIELD_ORDER"),
    Row(0xCD00, "C_BLUR_FRAMES"),
    Row(0xCD10, "C_BLUR_SAMPLES"),
    Row(0xCD20, "C_BLUR_DUR"),
    Row(0xCD30, "C_HOT_METHOD"),
    Row(0xCD40, "C_HOT_CHECK"),
    Row(0xCD50, "C_PIXEL_SIZE"),
    Row(0xCD60, "C_DISP_GAMMA"),
    Row(0xCD70, "C_FBUF_GAMMA"),
    Row(0xCD80, "C_FILE_OUT_GAMMA"),
    Row(0xCD82, "C_FILE_IN_GAMMA"),
    Row(0xCD84, "C_GAMMA_CORRECT"),
    Row(0xCD90, "C_APPLY_DISP_GAMMA"),
    Row(0xCDA0, "C_APPLY_FBUF_GAMMA"),
    Row(0xCDB0, "C_APPLY_FILE_GAMMA"),
    Row(0xCDC0, "C_FORCE_WIRE"),
    Row(0xCDD0, "C_RAY_SHADOWS"),
    Row(0xCDE0, "C_MASTER_AMBIENT"),
    Row(0xCDF0, "C_SUPER_SAMPLE"),
    Row(0xCE00, "C_OBJECT_MBLUR"),
    Row(0xCE10, "C_MBLUR_DITHER"),
    Row(0xCE20, "C_DITHER_24"),
    Row(0xCE30, "C_SUPER_BLACK"),
    Row(0xCE40, "C_SAFE_FRAME"),
    Row(0xCE50, "C_VIEW_PRES_RATIO"),
    Row(0xCE60, "C_BGND_PRES_RATIO"),
    Row(0xCE70, "C_NTH_SERIAL_NUM"),
    Row(0xD000, "VPDATA", Own::RawFour, sizeof(Ftk3dsRawRecord), Value::None, F(Raw, 1, Ftk3dsRawRecord, size)),
    Row(0xD100, "P_QUEUE_ENTRY"),
    Row(0xD110, "P_QUEUE_IMAGE"),
    Row(0xD114, "P_QUEUE_USEIGAMMA"),
    Row(0xD120, "P_QUEUE_PROC"),
    Row(0xD130, "P_QUEUE_SOLID"),
    Row(0xD140, "P_QUEUE_GRADIENT"),
    Row(0xD150, "P_QUEUE_KF"),
    Row(0xD152, "P_QUEUE_MOTBLUR"),
    Row(0xD153, "P_QUEUE_MB_REPEAT"),
    Row(0xD160, "P_QUEUE_NONE"),
    Row(0xD180, "P_QUEUE_RESIZE"),
    Row(0xD185, "P_QUEUE_OFFSET"),
    Row(0xD190, "P_QUEUE_ALIGN"),
    Row(0xD1A0, "P_CUSTOM_SIZE"),
    Row(0xD210, "P_ALPH_NONE"),
    Row(0xD220, "P_ALPH_PSEUDO"),
    Row(0xD221, "P_ALPH_OP_PSEUDO"),
    Row(0xD222, "P_ALPH_BLUR"),
    Row(0xD225, "P_ALPH_PCOL"),
    Row(0xD230, "P_ALPH_C0"),
    Row(0xD231, "P_ALPH_OP_KEY"),
    Row(0xD235, "P_ALPH_KCOL"),
    Row(0xD238, "P_ALPH_OP_NOCONV"),
    Row(0xD240, "P_ALPH_IMAGE"),
    Row(0xD250, "P_ALPH_ALPHA"),
    Row(0xD260, "P_ALPH_QUES"),
    Row(0xD265, "P_ALPH_QUEIMG"),
    Row(0xD270, "P_ALPH_CUTOFF"),
    Row(0xD280, "P_ALPHANEG"),
    Row(0xD300, "P_TRAN_NONE"),
    Row(0xD310, "P_TRAN_IMAGE"),
    Row(0xD312, "P_TRAN_FRAMES"),
    Row(0xD320, "P_TRAN_FADEIN"),
    Row(0xD330, "P_TRAN_FADEOUT"),
    Row(0xD340, "P_TRANNEG"),
    Row(0xD400, "P_RANGES"),
    Row(0xD500, "P_PROC_DATA"),
    Row(0xF020, "POS_TRACK_TAG_KEY"),
    Row(0xF021, "ROT_TRACK_TAG_KEY"),
    Row(0xF022, "SCL_TRACK_TAG_KEY"),
    Row(0xF023, "FOV_TRACK_TAG_KEY"),
    Row(0xF024, "ROLL_TRACK_TAG_KEY"),
    Row(0xF025, "COL_TRACK_TAG_KEY"),
    Row(0xF026, "MORPH_TRACK_TAG_KEY"),
    Row(0xF027, "HOT_TRACK_TAG_KEY"),
    Row(0xF028, "FALL_TRACK_TAG_KEY"),
    Row(0xF110, "POINT_ARRAY_ENTRY"),
    Row(0xF111, "POINT_FLAG_ARRAY_ENTRY"),
    Row(0xF120, "FACE_ARRAY_ENTRY"),
    Row(0xF130, "MSH_MAT_GROUP_ENTRY"),
    Row(0xF140, "TEX_VERTS_ENTRY"),
    Row(0xF150, "SMOOTH_GROUP_ENTRY"),
    Row(0xFFFF, "DUMMY"),
};

#undef F

// Compares each row with the one before it at compile time, so a misplaced row stops the build
// instead of making lookups miss. The comparison is strict: two rows with the same tag fail as
// well, which is what lets FindRow treat its first match as the only one.
constexpr bool RowsAscend()
{
    // Starts at 1 because row 0 has no predecessor to compare with.
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].tag >= kRows[i].tag) return false;
    return true;
}
static_assert(RowsAscend(), "rows must ascend by tag: lookups search them");
// A deliberate tripwire for accidental edits: adding or removing a row means changing this number
// in the same edit.
static_assert(std::size(kRows) == 589);
// ListAt finds an array's list by adding the size of one pointer to the offset of its count, and
// never asks the record type. With 8-byte pointers, a count at offset 0 has its list at offset 8.
// Any record given an array field must keep that spacing, or decoding, copying and freeing would
// all treat other bytes as the list pointer.
static_assert(offsetof(Ftk3dsPointArrayRecord, pointList) == sizeof(void*) &&
                  offsetof(Ftk3dsMatGroupRecord, faceList) == offsetof(Ftk3dsMatGroupRecord, faces) + sizeof(void*) &&
                  offsetof(Ftk3dsRawRecord, data) == sizeof(void*),
              "an array's list lies one pointer after its count");
}  // namespace

// Binary search of the table by tag. Null means that the tag has no row, and callers must be ready
// for it: a chunk with such a tag is handled as raw bytes, not as an error.
const Row* FindRow(int32_t tag)
{
    const Row* end = kRows + std::size(kRows);
    // lower_bound gives the first row whose tag is not below the one asked for, which need not be
    // a match. Tag 0x0003, for instance, lands on the row for 0x0005, so the tag is compared again
    // before the row is returned.
    const Row* at = std::lower_bound(kRows, end, tag, [](const Row& row, int32_t t) { return row.tag < t; });
    return at != end && at->tag == tag ? at : nullptr;
}

// Gives the whole table, in ascending tag order, to code that wants to walk it. The rows are
// constants that last as long as the program, so the caller frees nothing; count may be null when
// the length is not wanted.
const Row* Rows(size_t* count)
{
    if (count) *count = std::size(kRows);
    return kRows;
}

// Bytes that one key's value takes in a track's value list. DecodeTrack also uses it as the size
// in the file, except for morph names, which vary in length there. Zero means that the track's
// keys carry no value, and both DecodeTrack and CopyBlock then leave the value list null.
size_t ValueSize(Value value)
{
    switch (value)
    {
    // A colour key is three floats just as a point is, so both take 12 bytes and share one layout.
    case Value::Point:
    case Value::Rgb:
        return sizeof(Ftk3dsPoint);
    case Value::Rotation:
        return sizeof(Ftk3dsRotation);
    case Value::Float:
        return sizeof(float);
    case Value::Morph:
        return sizeof(Ftk3dsMorphName);
    // HIDE_TRACK_TAG is the track whose row has this value: its keys are headers alone.
    case Value::None:
        break;
    }
    return 0;
}
}  // namespace ftk3ds

using namespace ftk3ds;

namespace {
// Bytes of one scalar, the same in the file and in the record, since DecodeFields copies scalars
// across unchanged. Kinds that are not plain scalars give 0, so a sum over a row's fields gets
// nothing from unused field slots; strings have to be added separately.
size_t ScalarWidth(Kind kind)
{
    switch (kind)
    {
    case Kind::U8:
        return 1;
    case Kind::U16:
    case Kind::I16:
        return 2;
    case Kind::U32:
    case Kind::F32:
        return 4;
    default:
        return 0;
    }
}

// Bytes of one array element, the same in the file and in memory because lists are filled by one
// block copy. A face, for example, is four 16-bit words, 8 bytes. IsArray uses a nonzero answer as
// its test, so a new array kind becomes an array for copying and freeing once it has a size here.
size_t ElementSize(Kind kind)
{
    switch (kind)
    {
    case Kind::PointArray:
        return sizeof(Ftk3dsPoint);
    case Kind::WordArray:
        return 2;
    case Kind::FaceArray:
        return sizeof(Ftk3dsFace);
    case Kind::TexArray:
        return sizeof(Ftk3dsTexVert);
    case Kind::SmoothArray:
        return 4;
    default:
        return 0;
    }
}

// Longest name in characters, without its terminating zero; callers add one for that byte. The
// name buffer in Ftk3dsChunkOwnDataLength is 513 bytes to hold the larger limit of 512 and its
// zero, so raising the limit means enlarging that buffer too.
size_t NameLimit(Kind kind)
{
    return kind == Kind::LongName ? 512 : 63;
}

bool IsArray(Kind kind)
{
    return ElementSize(kind) != 0;
}

// The kinds whose record member is one or more char pointers owned by the record. Copying and
// freeing rely on this test to find them, so a string kind left out here would be shared between
// copies and not released.
bool IsString(Kind kind)
{
    return kind == Kind::Name || kind == Kind::LongName || kind == Kind::FixedName64 || kind == Kind::XString;
}

// The count is 16 bits wide in the record, so an array holds at most 65535 elements whatever its
// source.
uint16_t* CountAt(unsigned char* record, const Field& field)
{
    return reinterpret_cast<uint16_t*>(record + field.offset);
}
// Computes the address of the list pointer from the offset of the count, relying on the spacing
// asserted below the table.
void** ListAt(unsigned char* record, const Field& field)
{
    return reinterpret_cast<void**>(record + field.offset + sizeof(void*));
}
// Address of the i-th of several consecutive char pointers. MSH_BOXMAP uses i from 0 to 5 for its
// six material names; other string fields pass 0 alone.
char** StringAt(unsigned char* record, const Field& field, int i)
{
    return reinterpret_cast<char**>(record + field.offset) + i;
}

// Tells whether a chunk of this size gets a record. For a tag without a row, or one marked
// Unlisted, the chunk must hold at least one byte after its 6-byte header, hence 7. A size of 6
// then means no record, which is not an error.
bool HasRecord(const Row* row, uint32_t size)
{
    if (!row) return size >= 7;
    switch (row->own)
    {
    case Own::Empty:
    // Loading a parent name from a file yields no record; Ftk3dsInitChunkData and
    // Ftk3dsCopyChunkData handle this case themselves before or instead of asking here.
    case Own::ParentName:
        return false;
    case Own::Unlisted:
        return size >= 7;
    default:
        return true;
    }
}

// Tells whether the whole record is one Ftk3dsRawRecord, in which case the row's fields are not
// walked. Decoding, creating, copying, freeing and RecordSize all ask this same question and must
// agree on the answer. It also guards against a null row, so it has to be asked before row is
// dereferenced. Rows of kind Rest with a Raw field, such as PROC_DATA, are not raw in this sense
// and go through their fields.
bool IsRaw(const Row* row)
{
    return !row || row->own == Own::Unlisted || row->own == Own::RawEmpty || row->own == Own::RawFour;
}

// Makes a zero-terminated copy owned by the caller from text that need not be terminated. A length
// of 0 gives an empty string rather than null, so a name that is present but empty can be told
// from one that was not read.
char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(FTK3DS_ALLOC(length + 1, 1));
    if (length) std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// A zero-terminated name of at most limit characters; error 13 when none
// ends within limit + 1 bytes of what is left.
bool TakeName(OzmByteCursor& cursor, size_t limit, char** out)
{
    // The extra byte leaves room for the terminator: with a limit of 63, a name of 63 characters
    // is found within 64 bytes, while one of 64 characters has no zero in the span and fails.
    const size_t span = std::min(cursor.Remaining(), limit + 1);
    // A cursor that has already failed gives a null address, which skips the search and ends in
    // the same failure path as a missing terminator.
    const unsigned char* at = cursor.Ok() ? cursor.Data() + cursor.Position() : nullptr;
    const void* zero = at ? std::memchr(at, 0, span) : nullptr;
    if (!zero)
    {
        cursor.Fail();
        return false;
    }
    const size_t length = size_t(static_cast<const unsigned char*>(zero) - at);
    *out = CopyText(reinterpret_cast<const char*>(at), length);
    // Steps over the terminator as well, so that the next field starts at the right byte. For
    // "Box01" the zero is at index 5, and the cursor moves 6.
    cursor.Skip(length + 1);
    return true;
}

// Decodes the track header and then the keys one after the other, since a key's length depends on
// its flags and, for morph tracks, on its name. False means that the data ended early; keys
// decoded up to then stay in the record, whose lists remain owned by it.
bool DecodeTrack(const Row* row, Ftk3dsTrackRecord* track, OzmByteCursor& cursor)
{
    // No keys when even the header is cut: the lists stay empty.
    track->trackHdr = Ftk3dsTrackHeader{0, 0, 0, 0};
    // The header is 14 bytes: 16-bit flags, two 32-bit values and the 32-bit key count.
    if (!cursor.Has(14)) return false;
    track->trackHdr.flags = cursor.U16();
    track->trackHdr.nu1 = cursor.U32();
    track->trackHdr.nu2 = cursor.U32();
    // Held in a local until it has been checked, so the record does not carry a key count that its
    // lists cannot back.
    const uint32_t keys = cursor.U32();
    const size_t valueSize = ValueSize(row->value);
    // The fewest bytes a key takes in the file: a key header without
    // spline values and the value (a morph name is at least its NUL).
    const size_t fileValue = row->value == Value::Morph ? 1 : valueSize;
    // The 6 bytes are a key's frame number (4) and flags (2). A position key thus takes at least 6
    // + 12 = 18 bytes, a morph key 7 and a hide key 6. With 40 bytes left, two position keys (36)
    // are accepted and three (54) are refused before any list is allocated, which keeps a corrupt
    // count from asking for a huge block.
    if (!OzmReadCountFits(keys, 6 + fileValue, cursor.Remaining()))
    {
        track->trackHdr.keyCount = 0;
        return false;
    }
    track->trackHdr.keyCount = keys;
    // A track without keys is valid: it succeeds with both lists left unallocated.
    if (keys == 0) return true;
    track->keyHdrList = static_cast<Ftk3dsKeyHeader*>(FTK3DS_ALLOC(keys, sizeof(Ftk3dsKeyHeader)));
    // Stays null for a track whose keys have no value, and the loop below then computes no slot
    // for them.
    unsigned char* values = nullptr;
    if (valueSize) values = static_cast<unsigned char*>(FTK3DS_ALLOC(keys, valueSize));
    // Both lists are attached to the record before the first key is read, so that a return from
    // the middle of the loop leaves nothing without an owner.
    track->valueList = values;
    for (uint32_t k = 0; k < keys; ++k)
    {
        Ftk3dsKeyHeader& key = track->keyHdrList[k];
        key.frame = cursor.U32();
        key.flags = cursor.U16();
        // The order of these pointers is both the order of the flag bits and the order of the
        // values in the file, so it must not be rearranged.
        float* splines[] = {&key.tension, &key.continuity, &key.bias, &key.easeTo, &key.easeFrom};
        // A spline value is in the file just when its bit is set. Flags of 0x05 mean that tension
        // and bias follow, 8 bytes in all, and the other three members are left as allocated.
        for (int bit = 0; bit < 5; ++bit)
            if (key.flags & (1u << bit)) *splines[bit] = cursor.F32();
        // Value slots are all of one size, even for morph names, so key k's value lies at k *
        // valueSize.
        unsigned char* value = values ? values + k * valueSize : nullptr;
        if (row->value == Value::Morph)
        {
            // The slot holds 12 characters; a longer name is cut there.
            const size_t span = std::min<size_t>(cursor.Remaining(), 64);
            const unsigned char* at = cursor.Ok() ? cursor.Data() + cursor.Position() : nullptr;
            const void* zero = at ? std::memchr(at, 0, span) : nullptr;
            // Without a terminator the start of the next key cannot be found, so decoding ends
            // here.
            if (!zero) return false;
            const size_t length = size_t(static_cast<const unsigned char*>(zero) - at);
            std::memcpy(value, at, std::min<size_t>(length, 12));
            // Moves by the full length in the file, not by what was kept: a name of 15 characters
            // stores 12 and skips 16. Skipping the stored length would put every later key out of
            // step.
            cursor.Skip(length + 1);
        }
        else
        {
            // The other value types are read as a run of floats: three for a point or colour, one
            // for a field of view or roll. With no value the size is 0 and the loop does not run,
            // so the null slot is not touched.
            for (size_t f = 0; f < valueSize / 4; ++f)
            {
                const float v = cursor.F32();
                // The slot is addressed as bytes, so the float is copied in rather than stored
                // through a cast pointer.
                std::memcpy(value + 4 * f, &v, 4);
            }
        }
        // Checked once per key, after its value, because the reads above do not test for the end
        // themselves. The count in the header is not reduced on failure, so keys after the cut
        // stay as allocated.
        if (!cursor.Ok()) return false;
    }
    return true;
}

// Fills record from the own data in cursor; false at the first value the
// data does not hold.
bool DecodeFields(const Row* row, unsigned char* record, OzmByteCursor& cursor, uint32_t chunkSize)
{
    // Fields are decoded in table order, which must therefore be their order in the file. Each one
    // starts where the one before it stopped.
    for (const Field& field : row->fields)
    {
        switch (field.kind)
        {
        // The first unused slot ends the list of fields, so a row's fields have to be contiguous
        // from the first slot.
        case Kind::None:
            return true;
        case Kind::U8:
        case Kind::U16:
        case Kind::I16:
        case Kind::U32:
        case Kind::F32:
        {
            // The table names the member where a run of scalars begins, and the whole run is
            // copied in one block. COLOR_F names red and copies 3 * 4 = 12 bytes, so the record
            // must lay out the values after red in file order with no gaps. A run is copied in
            // full or not at all.
            const size_t width = ScalarWidth(field.kind);
            if (!cursor.Has(width * field.count)) return false;
            cursor.Copy(record + field.offset, width * field.count);
            break;
        }
        case Kind::Name:
        case Kind::LongName:
            // MSH_BOXMAP reads six names here. If the fourth is missing, the first three stay in
            // the record and are freed with it.
            for (int i = 0; i < field.count; ++i)
                if (!TakeName(cursor, NameLimit(field.kind), StringAt(record, field, i))) return false;
            break;
        case Kind::FixedName64:
        {
            // The slot takes 64 bytes of the file however short the name is. Searching inside a
            // cursor of just those bytes keeps an unterminated name from running on into what
            // follows.
            if (!cursor.Has(64)) return false;
            OzmByteCursor slot = cursor.Sub(64);
            if (!TakeName(slot, 63, StringAt(record, field, 0))) return false;
            break;
        }
        case Kind::XString:
        {
            // Unlike the other strings, this one has no length limit and needs no terminator:
            // without a zero, the text is everything left in the data. The bytes "abc" give a
            // length of 3 either way; the cursor then moves 3 without a zero and 4 with one.
            const unsigned char* at = cursor.Data() + cursor.Position();
            const size_t left = cursor.Remaining();
            const void* zero = std::memchr(at, 0, left);
            const size_t length = zero ? size_t(static_cast<const unsigned char*>(zero) - at) : left;
            *StringAt(record, field, 0) = CopyText(reinterpret_cast<const char*>(at), length);
            cursor.Skip(zero ? length + 1 : length);
            break;
        }
        case Kind::Raw:
        {
            // Takes everything that is left, so no field can usefully follow a raw one. The size
            // recorded is what the data held, which is less than the chunk claims when the file
            // was cut.
            Ftk3dsRawRecord* raw = reinterpret_cast<Ftk3dsRawRecord*>(record + field.offset);
            raw->size = uint32_t(cursor.Remaining());
            raw->data = FTK3DS_ALLOC(raw->size, 1);
            cursor.Copy(raw->data, raw->size);
            break;
        }
        case Kind::PointArray:
        case Kind::WordArray:
        case Kind::FaceArray:
        case Kind::TexArray:
        case Kind::SmoothArray:
        {
            const size_t element = ElementSize(field.kind);
            uint32_t count;
            // Smoothing groups have no count in the file: there is one 32-bit value per face, and
            // their number comes from the chunk's size. A size of 406 gives (406 - 6) / 4 = 100.
            // The cap at 0xFFFF is there because the record's count is 16 bits; the remaining
            // groups are then ignored.
            if (field.kind == Kind::SmoothArray)
                count = std::min<uint32_t>(chunkSize >= 6 ? (chunkSize - 6) / 4 : 0, 0xFFFF);
            else
            {
                // The other array kinds begin with a 16-bit count. MSH_MAT_GROUP gets here after
                // its name, so the count is read at the cursor's position, not at the start of the
                // chunk.
                if (!cursor.Has(2)) return false;
                count = cursor.U16();
            }
            // A count is believed only when the chunk holds its elements.
            if (!OzmReadCountFits(count, element, cursor.Remaining())) return false;
            *CountAt(record, field) = uint16_t(count);
            // An empty array is valid and leaves the list as allocated, so readers must go by the
            // count before they look at the list.
            if (count)
            {
                void* list = FTK3DS_ALLOC(count, element);
                cursor.Copy(list, count * element);
                *ListAt(record, field) = list;
            }
            break;
        }
        case Kind::Track:
            // Returns at once: a track takes up the rest of its chunk, and its row has no further
            // field.
            return DecodeTrack(row, reinterpret_cast<Ftk3dsTrackRecord*>(record + field.offset), cursor);
        }
    }
    return true;
}

// The bytes of own data that decoding may look at: a chunk holding a large
// subtree after a short value reads only the value.
uint64_t DecodeSpan(const Row* row, uint64_t payload)
{
    // With no row there is no way to tell own data from sub-chunks, so all of it is kept as raw
    // bytes.
    if (!row) return payload;
    switch (row->own)
    {
    // For these rows the value comes first and other chunks may follow, so the most the fields can
    // take is added up: scalars at their exact size, names at their limit plus the zero. NODE_HDR
    // gives 64 + 4 + 2 = 70 and KFHDR 2 + 513 + 4 = 519. Rows of these kinds must hold scalars and
    // strings alone, because an array, raw or track field would add 0 here.
    case Own::Fields:
    case Own::Name:
    case Own::Lead:
    {
        uint64_t span = 0;
        for (const Field& field : row->fields)
        {
            if (IsString(field.kind))
                span += (NameLimit(field.kind) + 1) * field.count;
            else
                span += ScalarWidth(field.kind) * field.count;
        }
        // A short chunk ends the span sooner, which keeps a name from being searched for in the
        // next chunk's bytes.
        return std::min(span, payload);
    }
    default:
        return payload;
    }
}

// Frees what the record points to but not the record itself, which Ftk3dsFreeChunkData does next.
// The row must be the one the record was made with, since it alone tells which members are
// pointers. It also runs on records whose decoding stopped part way.
void FreeRecordMembers(const Row* row, unsigned char* record)
{
    // Has to come first, because the row may be null from here up.
    if (IsRaw(row))
    {
        Ftk3dsMemFree(reinterpret_cast<Ftk3dsRawRecord*>(record)->data);
        return;
    }
    if (row->own == Own::ParentName)
    {
        Ftk3dsMemFree(reinterpret_cast<Ftk3dsNameRecord*>(record)->name);
        return;
    }
    // No stop at an unused slot is needed, as its kind matches none of the branches. A new kind
    // that owns memory needs a branch here and a matching one in Ftk3dsCopyChunkData.
    for (const Field& field : row->fields)
    {
        if (IsString(field.kind))
            for (int i = 0; i < field.count; ++i) Ftk3dsMemFree(*StringAt(record, field, i));
        else if (IsArray(field.kind))
            Ftk3dsMemFree(*ListAt(record, field));
        else if (field.kind == Kind::Raw)
            Ftk3dsMemFree(reinterpret_cast<Ftk3dsRawRecord*>(record + field.offset)->data);
        else if (field.kind == Kind::Track)
        {
            // A track owns two separate lists, and the value list can be null while the key
            // headers are not, as in a hide track.
            Ftk3dsTrackRecord* track = reinterpret_cast<Ftk3dsTrackRecord*>(record + field.offset);
            Ftk3dsMemFree(track->keyHdrList);
            Ftk3dsMemFree(track->valueList);
        }
    }
}

// Duplicates a list for a copied record, or gives null when there is nothing to duplicate. Null
// matters here: the caller overwrites a pointer that still refers to the source's memory, and an
// empty list must not keep that address.
void* CopyBlock(const void* source, size_t count, size_t size)
{
    if (!source || count == 0 || size == 0) return nullptr;
    void* copy = FTK3DS_ALLOC(count, size);
    std::memcpy(copy, source, count * size);
    return copy;
}

// A record that is one counted array (points, faces, texture vertices):
// the elements go from the file straight into the array, with no copy on
// the way.
void* ReadLoneArray(Ftk3dsChunk* chunk, const Row* row, Ftk3dsFile* file, uint64_t start, uint64_t payload)
{
    // The caller has made sure that the row has a single field and that it is an array with a
    // count in the file.
    const Field& field = row->fields[0];
    unsigned char* record = static_cast<unsigned char*>(FTK3DS_ALLOC(1, row->recordSize));
    // Attached before anything is read, so a failure below still leaves an empty record on the
    // chunk. A later Ftk3dsReadChunkData returns that record instead of trying the file again.
    chunk->data = record;
    Ftk3dsSeek(uint32_t(start));
    unsigned char bytes[2];
    // The size is tested first, so that a chunk too short for a count does not take its two bytes
    // from the chunk after it.
    if (payload < 2 || Ftk3dsReadRaw(bytes, 2) != 2)
    {
        Ftk3dsPushError(kFtk3dsErrReadingFile);
        return record;
    }
    const uint32_t count = OzmLoad<uint16_t>(bytes, false);
    const size_t element = ElementSize(field.kind);
    // Bytes of the file after the count, or 0 when the chunk starts at or past the end; without
    // the comparison the unsigned subtraction would wrap to a huge number. The limit used below is
    // the smaller of this and the payload less 2. A point array with a payload of 26 can hold 24 /
    // 12 = 2 points, and a count of 3 is refused.
    const uint64_t inFile = file->fileSize > int64_t(start + 2) ? uint64_t(file->fileSize) - start - 2 : 0;
    // A count is believed only when the chunk, and the file, hold its
    // elements.
    if (!OzmReadCountFits(count, element, std::min(payload - 2, inFile)))
    {
        Ftk3dsPushError(kFtk3dsErrReadingFile);
        return record;
    }
    // An array of no elements is complete at this point and is not an error.
    if (count == 0) return record;
    // Every byte is read over at once: no need to zero the block first.
    void* list = OzmMemAlloc(count * element);
    // The list is attached to the record after it has been read in full. On a short read it is
    // freed here and the record keeps no count for it, so a count and its list appear together or
    // not at all.
    if (Ftk3dsReadRaw(list, count * element) != count * element)
    {
        OzmMemFree(list);
        Ftk3dsPushError(kFtk3dsErrReadingFile);
        return record;
    }
    *CountAt(record, field) = uint16_t(count);
    *ListAt(record, field) = list;
    return record;
}

// Raw records are sized without looking at the row, which may be null for an unlisted tag.
// Creating, decoding and copying all take the size from here, so that a record is copied at the
// size it was allocated with.
size_t RecordSize(const Row* row)
{
    return IsRaw(row) ? sizeof(Ftk3dsRawRecord) : row->recordSize;
}
}  // namespace

// The result is a constant string that the caller must not free. Unlisted tags share one text, so
// it cannot be used to tell them apart.
const char* Ftk3dsChunkTagName(int32_t tag)
{
    const Row* row = FindRow(tag);
    return row ? row->name : "UNKNOWN_CHUNK";
}

// Computes how many bytes after the header belong to the chunk itself and leaves the file position
// just behind them, where its first sub-chunk would begin. It reads from whichever file is current
// and does not select the chunk's own, so the caller must have done that, unlike with
// Ftk3dsReadChunkData.
uint32_t Ftk3dsChunkOwnDataLength(Ftk3dsChunk* chunk)
{
    if (!chunk)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return 0;
    }
    const Row* row = FindRow(chunk->tag);
    // A chunk's size includes its own 6-byte header. A size below 6 counts as no data, which
    // avoids a wrap in the subtraction.
    const uint32_t whole = chunk->size >= 6 ? chunk->size - 6 : 0;
    // Own data fills the chunk unless a case below says otherwise, so a tag without a row is
    // passed over whole and none of its content is taken for sub-chunks.
    uint64_t length = whole;
    const uint32_t start = chunk->position + 6;
    if (row)
    {
        switch (row->own)
        {
        // Sub-chunks start right after the header. For RawEmpty this holds even though the record
        // made by Ftk3dsReadChunkData keeps the whole payload as raw bytes.
        case Own::Empty:
        case Own::RawEmpty:
            length = 0;
            break;
        // Four bytes come before the sub-chunks, which therefore start 10 bytes after the chunk's
        // position.
        case Own::RawFour:
            length = 4;
            break;
        // Fixed layouts are added up from the table without reading the file: FOG gives 4 * 4 =
        // 16, LAYER_FOG 12 + 4 = 16. The result does not depend on chunk->size.
        case Own::Fields:
            length = 0;
            for (const Field& field : row->fields) length += ScalarWidth(field.kind) * field.count;
            break;
        case Own::Name:
        case Own::Lead:
        {
            // A name's length is known only by reading it, so these rows are measured by walking
            // the file field by field.
            Ftk3dsSeek(start);
            length = 0;
            for (const Field& field : row->fields)
            {
                if (field.kind == Kind::None) break;
                if (IsString(field.kind))
                {
                    // Big enough for the longest name kind, 512 characters and the zero. The text
                    // itself is thrown away; just its length counts.
                    char name[513];
                    const uint32_t limit = uint32_t(NameLimit(field.kind)) + 1;
                    for (int i = 0; i < field.count && !Ftk3dsErrorPending(); ++i)
                    {
                        Ftk3dsReadStringInto(name, limit);
                        // Counts the terminator too. For NODE_HDR with the name "Box01" the length
                        // becomes 6, and the scalars behind it bring it to 12.
                        length += std::strlen(name) + 1;
                    }
                    // On a read error, gives the length measured so far and leaves without the
                    // final seek.
                    if (Ftk3dsErrorPending()) return uint32_t(length);
                }
                else
                {
                    length += ScalarWidth(field.kind) * field.count;
                    // Scalars are measured without being read, so the position has to be moved
                    // past them by hand. KFHDR needs this: its file name starts 2 bytes in, after
                    // the revision.
                    Ftk3dsSeek(uint32_t(start + length));
                }
            }
            break;
        }
        // Material groups and smoothing groups may follow the faces as sub-chunks, so the end of
        // the face list is worked out from its count: 2 bytes for the count and 8 per face. Twelve
        // faces give 98.
        case Own::Faces:
            Ftk3dsSeek(start);
            length = 2 + 8 * uint64_t(Ftk3dsReadWord());
            // A count that could not be read says nothing about the length, so the answer is 0 and
            // no seek is made.
            if (Ftk3dsErrorPending()) return 0;
            break;
        case Own::Unlisted:
        case Own::Rest:
        case Own::ParentName:
            break;
        }
    }
    // File positions are 32 bits wide. Limiting the length keeps the seek target below from
    // wrapping round to the start of the file, where a reader would find the same chunks again.
    if (length > 0xFFFFFFFFu - start) length = 0xFFFFFFFFu - start;
    Ftk3dsSeek(uint32_t(start + length));
    return uint32_t(length);
}

// Decodes the chunk's own data on first use and keeps the record on the chunk, which owns it. Null
// is not always a failure: it is also the answer for a tag that carries no data. In the other
// direction, a record may come back only partly filled, with an error pending, so a caller that
// needs complete data must check Ftk3dsErrorPending as well.
void* Ftk3dsReadChunkData(Ftk3dsChunk* chunk)
{
    if (!chunk)
    {
        // A null chunk is reported straight to the registered status, if there is one, and not
        // added to the error list. Later operations are therefore not stopped by it.
        if (OzmStatus* status = Ftk3dsGetStatus())
            status->SetCode(OzmStatus::eInvalidParameter, Ftk3dsErrorText(kFtk3dsErrInvalidChunk));
        return nullptr;
    }
    // Comes before the check for a pending error, so data that is already loaded stays readable
    // after something else has failed.
    if (chunk->data) return chunk->data;
    if (Ftk3dsErrorPending()) return nullptr;
    const Row* row = FindRow(chunk->tag);
    if (!HasRecord(row, chunk->size)) return nullptr;
    // A chunk built in memory has nothing to decode from.
    if (!Ftk3dsIsFileSlotValid(chunk->fileSlot)) return nullptr;
    // Makes the chunk's file the current one, and it stays current after the return. Code that
    // goes on reading from another file must select that file again.
    Ftk3dsSetCurrentSlot(chunk->fileSlot);
    Ftk3dsFile* file = Ftk3dsCurrentFile();

    // Computed in 64 bits, so that a position close to the 32-bit limit does not wrap when the
    // header is added.
    const uint64_t start = uint64_t(chunk->position) + 6;
    const uint64_t payload = chunk->size >= 6 ? chunk->size - 6 : 0;
    // Picks out POINT_ARRAY, POINT_FLAG_ARRAY, FACE_ARRAY and TEX_VERTS, the large lists that are
    // worth reading without the scratch buffer. Smoothing groups are left out because they have no
    // count in the file, and material groups because a name comes first.
    if (row && IsArray(row->fields[0].kind) && row->fields[0].kind != Kind::SmoothArray &&
        row->fields[1].kind == Kind::None)
        return ReadLoneArray(chunk, row, file, start, payload);
    uint64_t span = DecodeSpan(row, payload);
    if (row && row->own == Own::Faces)
    {
        Ftk3dsSeek(uint32_t(start));
        unsigned char count[2] = {0, 0};
        if (Ftk3dsReadRaw(count, 2) == 2)
            span = std::min<uint64_t>(payload, 2 + 8 * uint64_t(OzmLoad<uint16_t>(count, false)));
    }
    // Limits the read to what the file holds, so that a chunk claiming far more than the file's
    // length does not cause a buffer of that size. With a file of 1000 bytes, a start of 900 and a
    // span of 300, 100 bytes are read and the decoder then finds the data short.
    const uint64_t inFile = file->fileSize > int64_t(start) ? uint64_t(file->fileSize) - start : 0;
    const size_t want = size_t(std::min(span, inFile));
    // The buffer belongs to the open file and just grows, so most small chunks decode without an
    // allocation. Its old content is of no use, so it is freed rather than resized. Pointer and
    // size are cleared before the new allocation so that, if that does not complete, the file is
    // not left pointing at freed memory.
    if (want > file->scratchSize)
    {
        Ftk3dsMemFree(file->scratch);
        file->scratch = nullptr;
        file->scratchSize = 0;
        file->scratch = static_cast<unsigned char*>(FTK3DS_ALLOC(want, 1));
        file->scratchSize = want;
    }
    Ftk3dsSeek(uint32_t(start));
    // Fewer bytes than asked for are not an error at this point. The cursor covers just what
    // arrived, and the decoding below fails at the first value that is not there.
    const size_t got = Ftk3dsReadRaw(file->scratch, want);
    OzmByteCursor cursor(file->scratch, got, false, start);

    unsigned char* record = static_cast<unsigned char*>(FTK3DS_ALLOC(1, RecordSize(row)));
    // Attached before decoding, so that whatever gets allocated on the way belongs to the chunk
    // and goes with Ftk3dsFreeChunkData even when decoding stops early.
    chunk->data = record;
    if (IsRaw(row))
    {
        Ftk3dsRawRecord* raw = reinterpret_cast<Ftk3dsRawRecord*>(record);
        // The record gives the number of bytes really read. If that is less than the payload, the
        // bytes are kept and error 13 is recorded, so the caller has the partial data but later
        // operations stop.
        raw->size = uint32_t(got);
        raw->data = FTK3DS_ALLOC(got, 1);
        cursor.Copy(raw->data, got);
        if (got < payload) Ftk3dsPushError(kFtk3dsErrReadingFile);
        return record;
    }
    // The values decoded before the failure stay in the record, which is returned all the same.
    if (!DecodeFields(row, record, cursor, chunk->size)) Ftk3dsPushError(kFtk3dsErrReadingFile);
    return record;
}

// Makes the record for a chunk that is built in memory instead of being read. The caller fills it
// in afterwards, and the chunk owns it from here on. Set the chunk's tag before the call, because
// it selects the layout, and its size too, because raw data is sized from it.
void* Ftk3dsInitChunkData(Ftk3dsChunk* chunk)
{
    if (!chunk)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return nullptr;
    }
    const Row* row = FindRow(chunk->tag);
    // A parent name does get a record when built in memory, although loading one from a file gives
    // none. It has to be handled before HasRecord, which would turn it away.
    if (row && row->own == Own::ParentName)
    {
        chunk->data = FTK3DS_ALLOC(1, sizeof(Ftk3dsNameRecord));
        return chunk->data;
    }
    // No record is due here, and chunk->data is left as it was.
    if (!HasRecord(row, chunk->size)) return nullptr;
    unsigned char* record = static_cast<unsigned char*>(FTK3DS_ALLOC(1, RecordSize(row)));
    if (IsRaw(row))
    {
        Ftk3dsRawRecord* raw = reinterpret_cast<Ftk3dsRawRecord*>(record);
        // The buffer matches the payload the chunk's size announces: a size of 10 gives 4 bytes to
        // fill. Changing the chunk's size later does not resize it.
        raw->size = chunk->size >= 6 ? chunk->size - 6 : 0;
        raw->data = FTK3DS_ALLOC(raw->size, 1);
    }
    chunk->data = record;
    return record;
}

// Gives copy its own record with the content of source's, down to the names and lists, so that
// either chunk can be freed without touching the other. The layout follows source's tag. Both
// chunks should have the same tag, because freeing goes by the tag of the chunk that holds the
// record.
void Ftk3dsCopyChunkData(Ftk3dsChunk* source, Ftk3dsChunk* copy)
{
    if (!source || !copy)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // Data that has not been loaded is not fetched from the file here, so call Ftk3dsReadChunkData
    // on the source first if its data is wanted. A record already on copy is kept as it is.
    if (!source->data || copy->data) return;
    const Row* row = FindRow(source->tag);
    if (row && row->own == Own::ParentName)
    {
        Ftk3dsNameRecord* to = static_cast<Ftk3dsNameRecord*>(FTK3DS_ALLOC(1, sizeof(Ftk3dsNameRecord)));
        to->name = Ftk3dsStrdup(static_cast<Ftk3dsNameRecord*>(source->data)->name);
        copy->data = to;
        return;
    }
    const size_t size = RecordSize(row);
    unsigned char* to = static_cast<unsigned char*>(FTK3DS_ALLOC(1, size));
    const unsigned char* from = static_cast<const unsigned char*>(source->data);
    // Copies scalars and counts in one go, but also the source's pointers. Every pointer must be
    // replaced below before either chunk is freed; one left as it is would be released twice.
    std::memcpy(to, from, size);
    copy->data = to;
    if (IsRaw(row))
    {
        Ftk3dsRawRecord* raw = reinterpret_cast<Ftk3dsRawRecord*>(to);
        // The right-hand side still reads the source's pointer, which is then replaced by that of
        // the new block. Raw data of size 0 becomes null.
        raw->data = CopyBlock(raw->data, raw->size, 1);
        return;
    }
    for (const Field& field : row->fields)
    {
        if (IsString(field.kind))
            for (int i = 0; i < field.count; ++i)
            {
                // The pointer read here is the source's text; the duplicate takes its place in the
                // new record.
                char** text = StringAt(to, field, i);
                *text = Ftk3dsStrdup(*text);
            }
        else if (IsArray(field.kind))
        {
            // The count was copied with the record, so it gives the length of the source's list as
            // well.
            void** list = ListAt(to, field);
            *list = CopyBlock(*list, *CountAt(to, field), ElementSize(field.kind));
        }
        else if (field.kind == Kind::Raw)
        {
            Ftk3dsRawRecord* raw = reinterpret_cast<Ftk3dsRawRecord*>(to + field.offset);
            raw->data = CopyBlock(raw->data, raw->size, 1);
        }
        else if (field.kind == Kind::Track)
        {
            Ftk3dsTrackRecord* track = reinterpret_cast<Ftk3dsTrackRecord*>(to + field.offset);
            // One key count governs both lists, just as when they were decoded.
            const uint32_t keys = track->trackHdr.keyCount;
            track->keyHdrList =
                static_cast<Ftk3dsKeyHeader*>(CopyBlock(track->keyHdrList, keys, sizeof(Ftk3dsKeyHeader)));
            // A hide track has a value size of 0, so its value list stays null in the copy.
            track->valueList = CopyBlock(track->valueList, keys, ValueSize(row->value));
        }
    }
}

// Releases the record and nothing else: the chunk, its children and its place in the tree remain.
// Calling it on a chunk without a record does nothing, so it can be repeated.
void Ftk3dsFreeChunkData(Ftk3dsChunk* chunk)
{
    if (!chunk || !chunk->data) return;
    // The members go first, as their addresses are kept in the record freed next. The tag must
    // still be the one the record was made under, because it is looked up again to find the
    // pointers.
    FreeRecordMembers(FindRow(chunk->tag), static_cast<unsigned char*>(chunk->data));
    Ftk3dsMemFree(chunk->data);
    // With the pointer cleared, a chunk whose file is still open can be decoded afresh by the next
    // Ftk3dsReadChunkData, so freeing data early costs a second read, not the data.
    chunk->data = nullptr;
}
