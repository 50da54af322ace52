// The block read of a face corner against the byte read it stands in for:
// whatever it takes, it must read as that does, and it must take the
// usual spellings.

#include <gtest/gtest.h>

#include <string>

#include "fileio/obj/obj_records.h"

namespace {

struct Read
{
    bool ok = false;
    long used = 0;
    OzmObjCorner corner;
};

template <OzmObjForm Form, bool Wide>
Read ReadOne(const std::string& line, size_t size)
{
    // The line's bytes, then what follows it in the text: the block read
    // may look at 32 bytes whatever the line's length.
    const std::string text = line + std::string(40, '7');
    const char* at = text.data();
    Read read;
    read.ok = Wide ? OzmObjReadCornerWide<Form>(at, text.data() + size, read.corner)
                   : OzmObjReadCornerOf<Form>(at, text.data() + size, read.corner);
    read.used = long(at - text.data());
    return read;
}

template <OzmObjForm Form>
void Check(const std::string& token, bool common)
{
    // After the token: a blank, a line end, a comment, another byte, or
    // the line's end at the token's.
    for (const char* after : {" 2/2/2", "\t", "\n", "\r\n", "#c", "x", "/", "1", ""})
    {
        const std::string line = token + after;
        const bool endsHere = *after == '\n' || *after == '\0';
        const size_t size = endsHere ? token.size() : line.size();
        const Read bytes = ReadOne<Form, false>(line, size);
        const Read block = ReadOne<Form, true>(line, size);
        SCOPED_TRACE("\"" + token + "\" then \"" + after + "\" form " + std::to_string(int(Form)));
        if (block.ok)
        {
            ASSERT_TRUE(bytes.ok);
            EXPECT_EQ(block.used, bytes.used);
            EXPECT_EQ(block.corner.mVertex, bytes.corner.mVertex);
            EXPECT_EQ(block.corner.mUV, bytes.corner.mUV);
            EXPECT_EQ(block.corner.mNormal, bytes.corner.mNormal);
        }
        else
            EXPECT_EQ(block.used, 0);
        // The usual spellings before a blank or the line's end go the
        // block way.
        const bool ends = endsHere || *after == ' ' || *after == '\t' || *after == '\r';
        if (common && ends && bytes.ok)
        {
            EXPECT_TRUE(block.ok);
        }
    }
}

void CheckEveryForm(const std::string& token, bool common)
{
    Check<OzmObjForm::eV>(token, common);
    Check<OzmObjForm::eVT>(token, common);
    Check<OzmObjForm::eVTN>(token, common);
    Check<OzmObjForm::eVN>(token, common);
}

TEST(ObjCornerRead, BlocksReadAsBytes)
{
    // Parts of one to eight digits, unsigned, in each form.
    for (const char* token : {"1", "7", "12345678", "00000001", "42/17", "12345678/87654321", "3/4/5", "1/22/333",
                              "12345678/12345678/12345678", "9//8", "12345678//1", "0010/0020/0030"})
        CheckEveryForm(token, true);
    // What the block read leaves to the bytes: signs, nine digits and
    // more, a vertex 0, empty or extra parts, tokens past its 32 bytes.
    for (const char* token : {"-1",
                              "+1",
                              "1/-2/3",
                              "-1//-1",
                              "123456789",
                              "1/123456789/1",
                              "12345678901",
                              "0",
                              "0/1/1",
                              "0//1",
                              "00",
                              "1/",
                              "/1",
                              "1//",
                              "1/2/",
                              "1/2/3/4",
                              "1///2",
                              "//",
                              "/",
                              "1/2//3",
                              "123456781234567812345678123456781",
                              "00000000000000000000000000000001",
                              "1/2/3x",
                              "1a/2/3"})
        CheckEveryForm(token, false);
}

}  // namespace
