// The catalogue: names, and each decoded tag read from hand-packed bytes.

#include <cmath>
#include <cstring>
#include <functional>

#include "cpp/fileio/3ds/ftk3ds_fixture.h"
#include "fileio/3ds/3dsftk/ftk3ds_catalogue.h"

using Ftk3dsCatalogueTest = Ftk3dsTest;

// Names are looked up by tag, and a tag that has no row gets a fixed text rather than a null
// pointer, so callers can print the result directly.
TEST_F(Ftk3dsCatalogueTest, TagNames)
{
    size_t count = 0;
    ftk3ds::Rows(&count);
    // The size of the table is pinned on purpose: adding or dropping a row has to be matched here.
    EXPECT_EQ(count, 589u);
    EXPECT_STREQ(Ftk3dsChunkTagName(0x4D4D), "M3DMAGIC");
    EXPECT_STREQ(Ftk3dsChunkTagName(0x0995), "ChunkType");
    EXPECT_STREQ(Ftk3dsChunkTagName(0xFFFF), "DUMMY");
    EXPECT_STREQ(Ftk3dsChunkTagName(0x4001), "UNKNOWN_CHUNK");
    // The lookup takes a wider integer than a tag needs. Cut to 16 bits, -1 would become 0xFFFF
    // and wrongly answer "DUMMY".
    EXPECT_STREQ(Ftk3dsChunkTagName(-1), "UNKNOWN_CHUNK");
    // These names end in a blank that belongs to them, so trimming the table would break the
    // comparison.
    const std::pair<int32_t, const char*> blanks[] = {{0xCA50, "C_DXFNAME_SRC "},    {0xCA60, "C_AUTO_WELD "},
                                                      {0xCA70, "C_AUTO_UNIFY "},     {0xCA80, "C_AUTO_SMOOTH "},
                                                      {0xCA90, "C_DXF_SMOOTH_ANG "}, {0xCAA0, "C_SMOOTH_ANG "}};
    for (const auto& [tag, name] : blanks) EXPECT_STREQ(Ftk3dsChunkTagName(tag), name);
}

struct DecodeCase
{
    const char* id;
    uint16_t tag;
    // Writes only what follows the chunk header; the test opens and closes the chunk around it.
    std::function<void(ChunkBuilder3ds&)> pack;  // the own data
    std::function<void(const void*)> check;      // null: no record
    // The exact list of error codes expected from decoding, in order. Cases that leave it out
    // expect none.
    std::vector<int> errors = {};
};

class Ftk3dsDecodeTest : public Ftk3dsTest, public ::testing::WithParamInterface<DecodeCase>
{};

// Packs one chunk inside a root chunk, reads the tree, decodes the record and checks it, then
// checks a deep copy with the same function. A case therefore describes its values once and covers
// both decoding and copying.
TEST_P(Ftk3dsDecodeTest, FromPackedBytes)
{
    const DecodeCase& c = GetParam();
    ChunkBuilder3ds b;
    b.Begin(0xC23D).Begin(c.tag);
    c.pack(b);
    b.End().End();
    Ftk3dsDatabase* db = Read(b.Take());
    // Reading the tree does not look into the records, so even the cases with impossible counts
    // have to pass here. Their errors appear only once the data is decoded below.
    ASSERT_TRUE(Errors().empty()) << Ftk3dsLastErrorText();
    Ftk3dsChunk* chunk = db->top->children;
    ASSERT_NE(chunk, nullptr);
    void* record = Ftk3dsReadChunkData(chunk);
    EXPECT_EQ(Errors(), c.errors);
    if (!c.check)
    {
        EXPECT_EQ(record, nullptr);
        return;
    }
    ASSERT_NE(record, nullptr);
    c.check(record);
    // A deep copy holds the same values and owns its own strings and arrays.
    Ftk3dsChunk* copy = nullptr;
    Ftk3dsInitChunk(&copy);
    copy->tag = chunk->tag;
    Ftk3dsCopyChunkData(chunk, copy);
    // The source record is freed before the copy is checked. A copy that merely shared a string or
    // array with it would now point at freed memory.
    Ftk3dsFreeChunkData(chunk);
    ASSERT_NE(copy->data, nullptr);
    c.check(copy->data);
    Ftk3dsFreeChunkTree(&copy);
}

// Turns a check on a typed record into one on the untyped pointer that the decoder returns. The
// cast is not verified, so R has to be the record type that belongs to the tag of the case.
template <class R>
std::function<void(const void*)> Check(std::function<void(const R&)> f)
{
    return [f](const void* record) { f(*static_cast<const R*>(record)); };
}

// Exact comparison is right here, because the cases use small whole numbers that a float holds
// without rounding.
void ExpectPoint(const Ftk3dsPoint& p, float x, float y, float z)
{
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, z);
}

// Key headers: frame 10 with no spline values, then frame 20 with flags
// 0x0005 (tension and bias).
void PackTwoKeys(ChunkBuilder3ds& b, const std::function<void(ChunkBuilder3ds&, int)>& value)
{
    // The track header takes 14 bytes: a word, two double words and the key count of 2.
    b.U16(0).U32(0).U32(0).U32(2);
    b.U32(10).U16(0);
    value(b, 0);
    // Bits 0 and 2 are set, so just two floats follow, tension before bias. The value comes after
    // them, since header and value alternate key by key.
    b.U32(20).U16(0x0005).F32(0.25f).F32(0.75f);
    value(b, 1);
}

void ExpectTwoKeys(const Ftk3dsTrackRecord& t)
{
    ASSERT_EQ(t.trackHdr.keyCount, 2u);
    EXPECT_EQ(t.keyHdrList[0].frame, 10u);
    EXPECT_EQ(t.keyHdrList[1].frame, 20u);
    EXPECT_EQ(t.keyHdrList[1].flags, 0x0005);
    EXPECT_EQ(t.keyHdrList[1].tension, 0.25f);
    // A spline value whose flag bit is clear is not in the file and must read as zero. If the
    // reader consumed a float for it, the bias of 0.75 would land here.
    EXPECT_EQ(t.keyHdrList[1].continuity, 0.0f);
    EXPECT_EQ(t.keyHdrList[1].bias, 0.75f);
    EXPECT_EQ(t.keyHdrList[1].easeTo, 0.0f);
    EXPECT_EQ(t.keyHdrList[1].easeFrom, 0.0f);
}

// The checks mostly look at the last field or the last element, because a wrong width or order
// earlier in the data would shift it.
const DecodeCase kDecodeCases[] = {
    {"m3d_version", 0x0002, [](auto& b) { b.U32(3); },
     Check<Ftk3dsDwordRecord>([](auto& r) { EXPECT_EQ(r.value, 3u); })},
    {"color_f", 0x0010, [](auto& b) { b.F32(0.5f).F32(0.25f).F32(1); },
     Check<Ftk3dsColorFRecord>([](auto& r) { EXPECT_EQ(r.green, 0.25f); })},
    {"color_24", 0x0011, [](auto& b) { b.U8(255).U8(128).U8(0); }, Check<Ftk3dsColor24Record>([](auto& r) {
         EXPECT_EQ(r.red, 255);
         EXPECT_EQ(r.green, 128);
     })},
    {"int_percentage_is_signed", 0x0030, [](auto& b) { b.U16(0xFFFF); },
     Check<Ftk3dsShortRecord>([](auto& r) { EXPECT_EQ(r.value, -1); })},
    {"bit_map", 0x1100, [](auto& b) { b.Str("sky.tga"); },
     Check<Ftk3dsNameRecord>([](auto& r) { EXPECT_STREQ(r.name, "sky.tga"); })},
    {"shadow_map_size", 0x1420, [](auto& b) { b.U16(1024); },
     Check<Ftk3dsWordRecord>([](auto& r) { EXPECT_EQ(r.value, 1024); })},
    {"o_consts", 0x1500, [](auto& b) { b.Point(1, 2, 3); },
     Check<Ftk3dsPointRecord>([](auto& r) { ExpectPoint(r.point, 1, 2, 3); })},
    {"layer_fog", 0x2302, [](auto& b) { b.F32(1).F32(2).F32(3).U32(7); }, Check<Ftk3dsLayerFogRecord>([](auto& r) {
         EXPECT_EQ(r.values[2], 3.0f);
         EXPECT_EQ(r.flags, 7u);
     })},
    {"view_top_point_first_in_the_record", 0x3010, [](auto& b) { b.F32(5).Point(1, 2, 3); },
     Check<Ftk3dsViewRecord>([](auto& r) {
         // In the file the width comes before the point, while the record holds the target first,
         // so the fields cannot be filled in file order.
         ExpectPoint(r.target, 1, 2, 3);
         EXPECT_EQ(r.width, 5.0f);
     })},
    {"view_user", 0x3070, [](auto& b) { b.F32(1).F32(2).F32(3).F32(4).Point(7, 8, 9); },
     Check<Ftk3dsViewUserRecord>([](auto& r) {
         ExpectPoint(r.target, 7, 8, 9);
         EXPECT_EQ(r.values[3], 4.0f);
     })},
    {"point_array", 0x4110, [](auto& b) { b.U16(2).Point(1, 2, 3).Point(4, 5, 6); },
     Check<Ftk3dsPointArrayRecord>([](auto& r) {
         // The count is asserted first, so the list is not indexed when it is shorter than
         // expected. The second point shows that the step from one element to the next is right.
         ASSERT_EQ(r.vertices, 2);
         ExpectPoint(r.pointList[1], 4, 5, 6);
     })},
    {"point_flag_array", 0x4111, [](auto& b) { b.U16(2).U16(7).U16(9); }, Check<Ftk3dsWordArrayRecord>([](auto& r) {
         ASSERT_EQ(r.count, 2);
         EXPECT_EQ(r.list[1], 9);
     })},
    {"face_array", 0x4120, [](auto& b) { b.U16(1).U16(0).U16(1).U16(2).U16(7); },
     Check<Ftk3dsFaceArrayRecord>([](auto& r) {
         // A face is four words, three corners and a flag, so 0, 1, 2 and 7 end up with 2 in v3
         // and 7 in flag.
         ASSERT_EQ(r.faces, 1);
         EXPECT_EQ(r.faceList[0].v3, 2);
         EXPECT_EQ(r.faceList[0].flag, 7);
     })},
    {"msh_mat_group", 0x4130, [](auto& b) { b.Str("red").U16(2).U16(4).U16(5); },
     Check<Ftk3dsMatGroupRecord>([](auto& r) {
         EXPECT_STREQ(r.matName, "red");
         ASSERT_EQ(r.faces, 2);
         EXPECT_EQ(r.faceList[1], 5);
     })},
    {"msh_mat_group_without_faces", 0x4130, [](auto& b) { b.Str("red").U16(0); },
     Check<Ftk3dsMatGroupRecord>([](auto& r) {
         // A count of zero keeps the name but leaves the list null, so code that uses the list has
         // to go by the count.
         EXPECT_STREQ(r.matName, "red");
         EXPECT_EQ(r.faces, 0);
         EXPECT_EQ(r.faceList, nullptr);
     })},
    {"tex_verts", 0x4140, [](auto& b) { b.U16(1).F32(0.5f).F32(0.75f); }, Check<Ftk3dsTexVertsRecord>([](auto& r) {
         ASSERT_EQ(r.numCoords, 1);
         EXPECT_EQ(r.textVertList[0].v, 0.75f);
     })},
    {"smooth_group_size_6", 0x4150, [](auto&) {},
     Check<Ftk3dsSmoothGroupRecord>([](auto& r) { EXPECT_EQ(r.groups, 0); })},
    {"smooth_group_size_10", 0x4150, [](auto& b) { b.U32(0x80000001u); }, Check<Ftk3dsSmoothGroupRecord>([](auto& r) {
         // This chunk stores no count; it follows from the size. Ten bytes less the six of the
         // header leave four, which is one group. The value has its top bit set, so it must be
         // kept unsigned.
         ASSERT_EQ(r.groups, 1);
         EXPECT_EQ(r.groupList[0], 0x80000001u);
     })},
    {"smooth_group_size_13_ignores_the_tail", 0x4150, [](auto& b) { b.U32(6).U8(1).U8(2).U8(3); },
     Check<Ftk3dsSmoothGroupRecord>([](auto& r) {
         // Seven bytes follow the header. They hold one whole group of four, and the three left
         // over are dropped without an error.
         ASSERT_EQ(r.groups, 1);
         EXPECT_EQ(r.groupList[0], 6u);
     })},
    {"mesh_matrix", 0x4160,
     [](auto& b) {
         for (int i = 0; i < 12; ++i) b.F32(float(i));
     },
     Check<Ftk3dsFloatsRecord>([](auto& r) { EXPECT_EQ(r.values[11], 11.0f); })},
    {"mesh_texture_info", 0x4170,
     [](auto& b) {
         // After the word come floats numbered from 0, so each value tells its place: the icon
         // position is made of floats 2, 3 and 4, and the last field is float 20.
         b.U16(3);
         for (int i = 0; i < 21; ++i) b.F32(float(i));
     },
     Check<Ftk3dsTextureInfoRecord>([](auto& r) {
         EXPECT_EQ(r.mapType, 3);
         ExpectPoint(r.iconPos, 2, 3, 4);
         EXPECT_EQ(r.cylIconHeight, 20.0f);
     })},
    {"proc_data", 0x4182, [](auto& b) { b.Bytes("xyz"); }, Check<Ftk3dsRawRecord>([](auto& r) {
         ASSERT_EQ(r.size, 3u);
         // Raw data has no terminator, so it is compared by its length and not as a string.
         EXPECT_EQ(std::memcmp(r.data, "xyz", 3), 0);
     })},
    {"msh_boxmap", 0x4190,
     [](auto& b) {
         for (const char* n : {"a", "b", "c", "d", "e", "f"}) b.Str(n);
     },
     Check<Ftk3dsBoxMapRecord>([](auto& r) { EXPECT_STREQ(r.matNames[5], "f"); })},
    {"dl_spotlight", 0x4610, [](auto& b) { b.Point(1, 2, 3).F32(30).F32(45); },
     Check<Ftk3dsSpotlightRecord>([](auto& r) { EXPECT_EQ(r.falloffAngle, 45.0f); })},
    {"dl_local_shadow2", 0x4641, [](auto& b) { b.F32(1).F32(2).U16(256); },
     Check<Ftk3dsLocalShadowRecord>([](auto& r) { EXPECT_EQ(r.localShadowMapSize, 256); })},
    {"n_camera", 0x4700, [](auto& b) { b.Point(1, 2, 3).Point(4, 5, 6).F32(7).F32(35); },
     Check<Ftk3dsCameraRecord>([](auto& r) {
         ExpectPoint(r.targetPos, 4, 5, 6);
         EXPECT_EQ(r.cameraFocalLength, 35.0f);
     })},
    {"viewport_data", 0x7011,
     [](auto& b) {
         for (int i = 0; i < 7; ++i) b.U16(uint16_t(i));
         b.F32(2).Point(1, 2, 3).F32(4).F32(5);
         std::string slot = "cam";
         // The camera name lies in a fixed slot of 64 bytes. Padding with zeros fills the slot,
         // and the name still ends after "cam".
         slot.resize(64, '\0');
         b.Bytes(slot);
     },
     Check<Ftk3dsViewportDataRecord>([](auto& r) {
         EXPECT_EQ(r.flags[6], 6);
         EXPECT_EQ(r.vertAng, 5.0f);
         EXPECT_STREQ(r.camName, "cam");
     })},
    {"xdata_string_to_the_end", 0x8003, [](auto& b) { b.Bytes("abc"); },
     Check<Ftk3dsNameRecord>([](auto& r) { EXPECT_STREQ(r.name, "abc"); })},
    {"mat_acubic", 0xA310, [](auto& b) { b.U8(1).U8(2).U16(3).U32(4).U32(5); }, Check<Ftk3dsAcubicRecord>([](auto& r) {
         EXPECT_EQ(r.flags, 3);
         EXPECT_EQ(r.frameInterval, 5u);
     })},
    {"kfhdr", 0xB00A, [](auto& b) { b.U16(5).Str(std::string(512, 'f')).U32(100); },
     Check<Ftk3dsKfHdrRecord>([](auto& r) {
         // A file name of 512 characters has to come through whole, in contrast to the morph names
         // below, which are cut.
         EXPECT_EQ(std::strlen(r.filename), 512u);
         EXPECT_EQ(r.animlength, 100u);
     })},
    {"node_hdr", 0xB010, [](auto& b) { b.Str("Box01").U16(1).U16(2).I16(-1); }, Check<Ftk3dsNodeHdrRecord>([](auto& r) {
         EXPECT_STREQ(r.objName, "Box01");
         EXPECT_EQ(r.flags2, 2);
         // The parent index is signed, and -1 must not turn into 65535.
         EXPECT_EQ(r.parentIndex, -1);
     })},
    {"pos_track", 0xB020, [](auto& b) { PackTwoKeys(b, [](ChunkBuilder3ds& k, int i) { k.Point(float(i), 0, 0); }); },
     Check<Ftk3dsTrackRecord>([](auto& r) {
         ExpectTwoKeys(r);
         // The value list is untyped and its element type depends on the tag: points here,
         // rotations and morph names in the cases that follow.
         ExpectPoint(static_cast<const Ftk3dsPoint*>(r.valueList)[1], 1, 0, 0);
     })},
    {"rot_track", 0xB021,
     [](auto& b) { PackTwoKeys(b, [](ChunkBuilder3ds& k, int i) { k.F32(float(i)).Point(0, 0, 1); }); },
     Check<Ftk3dsTrackRecord>([](auto& r) {
         ExpectTwoKeys(r);
         // The angle is stored before the axis. With the two swapped, the 1 expected here would be
         // the 0 of the axis.
         EXPECT_EQ(static_cast<const Ftk3dsRotation*>(r.valueList)[1].angle, 1.0f);
         EXPECT_EQ(static_cast<const Ftk3dsRotation*>(r.valueList)[1].z, 1.0f);
     })},
    {"morph_track_cuts_long_names", 0xB026,
     [](auto& b) { PackTwoKeys(b, [](ChunkBuilder3ds& k, int i) { k.Str(i ? "abcdefghijklmnopqrst" : "short"); }); },
     Check<Ftk3dsTrackRecord>([](auto& r) {
         ExpectTwoKeys(r);
         const Ftk3dsMorphName* names = static_cast<const Ftk3dsMorphName*>(r.valueList);
         EXPECT_STREQ(names[0].name, "short");
         // A morph name keeps at most 12 characters, so the 20 letters packed above end at "l".
         EXPECT_STREQ(names[1].name, "abcdefghijkl");
     })},
    {"hide_track", 0xB029, [](auto& b) { PackTwoKeys(b, [](ChunkBuilder3ds&, int) {}); },
     Check<Ftk3dsTrackRecord>([](auto& r) {
         ExpectTwoKeys(r);
         // The keys of this track carry no values, so their headers are all there is and the list
         // stays null.
         EXPECT_EQ(r.valueList, nullptr);
     })},
    {"node_id", 0xB030, [](auto& b) { b.U16(7); }, Check<Ftk3dsWordRecord>([](auto& r) { EXPECT_EQ(r.value, 7); })},
    {"unlisted_size_10_is_raw", 0x4001, [](auto& b) { b.U32(0x01020304); },
     Check<Ftk3dsRawRecord>([](auto& r) { EXPECT_EQ(r.size, 4u); })},
    {"unlisted_size_6_has_none", 0x4001, [](auto&) {}, nullptr},
    {"vpdata_is_raw", 0xD000, [](auto& b) { b.U32(1); },
     Check<Ftk3dsRawRecord>([](auto& r) { EXPECT_EQ(r.size, 4u); })},
    {"parent_name_from_a_file_has_none", 0x80F0, [](auto& b) { b.Str("p"); }, nullptr},
    // Counts the chunk cannot hold: error 13, nothing allocated, count 0.
    {"huge_point_count",
     0x4110,
     [](auto& b) { b.U16(0xFFFF).Bytes(std::string(90, '\0')); },
     Check<Ftk3dsPointArrayRecord>([](auto& r) {
         // 65535 points of 12 bytes would need 786420 bytes, but the chunk has only 90 left. The
         // record is still returned, and its count goes back to 0 so that a loop over the missing
         // list does nothing.
         EXPECT_EQ(r.vertices, 0);
         EXPECT_EQ(r.pointList, nullptr);
     }),
     {13}},
    {"huge_face_count",
     0x4130,
     [](auto& b) { b.Str("m").U16(0xFFFF).Bytes(std::string(90, '\0')); },
     Check<Ftk3dsMatGroupRecord>([](auto& r) { EXPECT_EQ(r.faces, 0); }),
     {13}},
    {"huge_key_count",
     0xB020,
     [](auto& b) { b.U16(0).U32(0).U32(0).U32(0xFFFFFFFFu).Bytes(std::string(80, '\0')); },
     Check<Ftk3dsTrackRecord>([](auto& r) {
         // A key needs at least six bytes for its frame and flags, so this count asks for about 24
         // GiB from a chunk with 80 bytes left. It has to be refused before anything is allocated.
         EXPECT_EQ(r.trackHdr.keyCount, 0u);
         EXPECT_EQ(r.keyHdrList, nullptr);
     }),
     {13}},
    {"name_without_end",
     0x4654,
     [](auto& b) { b.Bytes(std::string(70, 'n')); },
     Check<Ftk3dsNameRecord>([](auto& r) { EXPECT_EQ(r.name, nullptr); }),
     {13}},
};

INSTANTIATE_TEST_SUITE_P(Tags, Ftk3dsDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& param) { return std::string(param.param.id); });

TEST_F(Ftk3dsCatalogueTest, EveryRowDecodesCopiesAndFreesZeroBytes)
{
    // Zero bytes make empty names, empty arrays and tracks without keys:
    // decoding, copying and freeing must agree on every record. What lies
    // past a value's own data is read as chunks of size 0 (six bytes each).
    auto zeroOwn = [](const ftk3ds::Row& row) {
        // Answers how many bytes a row's own data takes when all of them are zero. Only three
        // kinds of row are added up field by field; of the others, the raw kind has four fixed
        // bytes and the rest count as none.
        if (row.own != ftk3ds::Own::Fields && row.own != ftk3ds::Own::Name && row.own != ftk3ds::Own::Lead)
            return row.own == ftk3ds::Own::RawFour ? size_t(4) : size_t(0);
        size_t own = 0;
        // An empty name is just its terminator, one byte. A name followed by three words thus
        // gives 1 + 6 = 7. Field kinds not matched below, such as arrays, add nothing, because a
        // zero count leaves them empty.
        for (const ftk3ds::Field& f : row.fields)
        {
            if (f.kind == ftk3ds::Kind::U8) own += f.count;
            if (f.kind == ftk3ds::Kind::U16 || f.kind == ftk3ds::Kind::I16) own += 2u * f.count;
            if (f.kind == ftk3ds::Kind::U32 || f.kind == ftk3ds::Kind::F32) own += 4u * f.count;
            if (f.kind == ftk3ds::Kind::Name || f.kind == ftk3ds::Kind::LongName) own += f.count;
        }
        return own;
    };
    size_t count = 0;
    const ftk3ds::Row* rows = ftk3ds::Rows(&count);
    ChunkBuilder3ds b;
    b.Begin(0xC23D);
    // Each chunk gets its own data plus 600 zero bytes, which split evenly into 100 empty chunks
    // of six. Rows with tag 0 or 0x8001 and rows that hold faces are left out.
    for (size_t i = 0; i < count; ++i)
        if (rows[i].tag != 0 && rows[i].tag != 0x8001 && rows[i].own != ftk3ds::Own::Faces)
            b.Begin(rows[i].tag).Bytes(std::string(600 + zeroOwn(rows[i]), '\0')).End();
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    ASSERT_TRUE(Errors().empty()) << Ftk3dsLastErrorText();
    for (Ftk3dsChunk* c = db->top->children; c; c = c->next)
    {
        const ftk3ds::Row* row = ftk3ds::FindRow(c->tag);
        ASSERT_NE(row, nullptr);
        void* record = Ftk3dsReadChunkData(c);
        EXPECT_TRUE(Errors().empty()) << row->name;
        // These two kinds of row hold no record when read from a file, so null is right for them
        // and a mistake for every other row.
        const bool container = row->own == ftk3ds::Own::Empty || row->own == ftk3ds::Own::ParentName;
        EXPECT_EQ(record == nullptr, container) << row->name;
        Ftk3dsChunk* copy = nullptr;
        Ftk3dsInitChunk(&copy);
        copy->tag = c->tag;
        // The copy is made and freed while the source still has its record, the reverse of the
        // order in the test above. An array shared between them would be freed twice.
        Ftk3dsCopyChunkData(c, copy);
        Ftk3dsFreeChunkTree(&copy);
        Ftk3dsFreeChunkData(c);

        // An empty record of the same row frees cleanly too.
        Ftk3dsChunk* made = nullptr;
        Ftk3dsInitChunk(&made);
        made->tag = c->tag;
        // This chunk does not come from a file, so its size is set by hand; 20 leaves 14 bytes
        // after the six-byte header.
        made->size = 20;
        Ftk3dsInitChunkData(made);
        Ftk3dsFreeChunkTree(&made);
    }
    EXPECT_TRUE(Errors().empty());
}

// The children of a chunk start where its own data ends. Each chunk packed here carries one child,
// and finding its tag proves that the length was worked out correctly, since a wrong one would
// read the child's header from the wrong place.
TEST_F(Ftk3dsCatalogueTest, OwnDataLengths)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D);
    b.Begin(0x4000).Str("box").Begin(0x4100).End().End();                                 // the name
    // One face makes 2 + 8 = 10 bytes, after which the smoothing groups follow as a child.
    b.Begin(0x4120).U16(1).U16(0).U16(1).U16(2).U16(0).Begin(0x4150).U32(1).End().End();  // 2 + 8 n
    b.Begin(0xB010).Str("n").U16(0).U16(0).I16(-1).Begin(0x80F0).End().End();             // the three fields
    b.Begin(0xD000).U32(1).Begin(0x1234).End().End();                                     // four bytes
    // A point array owns everything up to the end of its chunk, so the chunk packed inside it is
    // not found and the last expected list is empty.
    b.Begin(0x4110).U16(0).Begin(0x1234).End().End();                                     // the whole chunk
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    ASSERT_TRUE(Errors().empty()) << Ftk3dsLastErrorText();
    std::vector<std::vector<int32_t>> children;
    for (Ftk3dsChunk* c = db->top->children; c; c = c->next) children.push_back(ChildTags(c));
    EXPECT_EQ(children, (std::vector<std::vector<int32_t>>{{0x4100}, {0x4150}, {0x80F0}, {0x1234}, {}}));
}
