/*
 * Packs four byte-sized characters into a single uint32_t and gives the result its own type, so
 * that two chunk names are compared with one integer comparison instead of a string compare. The
 * class holds that number and nothing else, and its constructors and accessors are constexpr, so
 * tags can be built at compile time. Below the class, one macro list holds a row per tag, and the
 * expansion at the end turns each row into a constant through the four-character constructor.
 * Adding a tag means adding one row; nothing checks its name against its characters.
 */
#pragma once
// A four-character IFF tag held as one 32-bit value, first character in the
// most significant byte (so its big-endian bytes read in order).

#include <cstdint>

// A plain value type: no member function alters mValue once it is constructed, though assigning a
// whole tag still works through the implicit copy operations. It owns nothing, so tags can be
// copied and passed by value. There is no ordering, no hash and no implicit conversion to an
// integer, so a switch or a lookup keyed on the number has to go through Value().
class vuIffTag
{
public:
    // Leaves mValue at its initializer, so a default tag is never indeterminate and compares equal
    // to kIffTagNONE, whose four characters are all 0.
    constexpr vuIffTag() = default;
    // Stores an already packed number unchanged, so the caller is responsible for the byte order.
    // On a little-endian machine the bytes 'F', 'O', 'R', 'M' loaded straight into an integer give
    // 0x4D524F46, which has to be swapped to 0x464F524D before it matches kIffTagFORM. It is
    // explicit so that an ordinary integer, such as a chunk size, cannot turn into a tag silently
    // in a call or a comparison.
    constexpr explicit vuIffTag(uint32_t value) : mValue(value) {}
    // The arguments are ints, so character literals and plain numbers such as 0 or 0xFF both work.
    // Each is masked to eight bits before shifting: where char is signed, a character above 0x7F
    // arrives negative, and its sign bits would otherwise overwrite the bytes above it. The
    // conversion to uint32_t comes before the shift so that a first byte of 0x80 or more does not
    // shift into the sign bit of an int. For example 'F', 'O', 'R', 'M' gives 0x46000000 |
    // 0x4F0000 | 0x5200 | 0x4D = 0x464F524D.
    constexpr vuIffTag(int c0, int c1, int c2, int c3)
        : mValue(uint32_t(c0 & 0xFF) << 24 | uint32_t(c1 & 0xFF) << 16 | uint32_t(c2 & 0xFF) << 8 | uint32_t(c3 & 0xFF))
    {}
    // Gives the bits to code that has to mask or serialize them. Masking reduces a tag to its
    // first three characters: kIffTagFOR4 is 0x464F5234, and combined by bitwise AND with
    // kIffTagFAMILY_MASK (0xFFFFFF00) it becomes 0x464F5200, which is the value of kIffTagFOR0.
    // FOR8 and FORM reduce to the same number. To write the tag in reading order, emit the byte at
    // bits 24 to 31 first.
    constexpr uint32_t Value() const { return mValue; }
    // All 32 bits take part, so letter case and the fourth byte count. CAT, which ends in a space
    // (0x43415420), differs from CAT0, which ends in a zero byte (0x43415400), and FOR4 differs
    // from FORM. A test for a whole family therefore has to mask both values first and compare the
    // results.
    constexpr bool operator==(const vuIffTag& other) const { return mValue == other.mValue; }
    // Compares the numbers itself instead of calling operator==, so the two must be changed
    // together to remain exact opposites.
    constexpr bool operator!=(const vuIffTag& other) const { return mValue != other.mValue; }

private:
    // The initializer supplies the zero of the default constructor and also lets that constructor
    // be constexpr under standards before C++20, which require every member to be initialized. The
    // number is in host order: copying this object's raw memory to a file on a little-endian
    // machine would write the characters backwards.
    uint32_t mValue = 0;
};

// The tag constants callers name; the container itself treats only the
// group tags, GEND, EOVC, PATH, INCL and FRAM/GRUP/SHAP specially.
#define OZM_IFF_TAGS(X)                                                                                                \
    X(ABUF, 'A', 'B', 'U', 'F')                                                                                        \
    X(AIFC, 'A', 'I', 'F', 'C')                                                                                        \
    X(AIFF, 'A', 'I', 'F', 'F')                                                                                        \
    X(ANNO, 'A', 'N', 'N', 'O')                                                                                        \
    X(APBM, 'A', 'P', 'B', 'M')                                                                                        \
    X(ASDG, 'A', 'S', 'D', 'G')                                                                                        \
    X(AUTH, 'A', 'U', 'T', 'H')                                                                                        \
    X(BODY, 'B', 'O', 'D', 'Y')                                                                                        \
    X(BPBM, 'B', 'P', 'B', 'M')                                                                                        \
    X(CARC, 'C', 'A', 'R', 'C')                                                                                        \
    X(CAT4, 'C', 'A', 'T', '4')                                                                                        \
    X(CAT8, 'C', 'A', 'T', '8')                                                                                        \
    X(CAT, 'C', 'A', 'T', ' ')                                                                                         \
    X(CAT0, 'C', 'A', 'T', 0)                                                                                          \
    X(CIMG, 'C', 'I', 'M', 'G')                                                                                        \
    X(CIRC, 'C', 'I', 'R', 'C')                                                                                        \
    X(CMAP, 'C', 'M', 'A', 'P')                                                                                        \
    X(COLR, 'C', 'O', 'L', 'R')                                                                                        \
    X(COMM, 'C', 'O', 'M', 'M')                                                                                        \
    X(COMT, 'C', 'O', 'M', 'T')                                                                                        \
    X(COPYRIGHT, '(', 'c', ')', ' ')                                                                                   \
    X(CURV, 'C', 'U', 'R', 'V')                                                                                        \
    X(DATA, 'D', 'A', 'T', 'A')                                                                                        \
    X(DATE, 'D', 'A', 'T', 'E')                                                                                        \
    X(EDGE, 'E', 'D', 'G', 'E')                                                                                        \
    X(EOVC, 'E', 'O', 'V', 'C')                                                                                        \
    X(FCHR, 'F', 'C', 'H', 'R')                                                                                        \
    X(FHDR, 'F', 'H', 'D', 'R')                                                                                        \
    X(FILE, 'F', 'I', 'L', 'E')                                                                                        \
    X(FLDS, 'F', 'L', 'D', 'S')                                                                                        \
    X(FONT, 'F', 'O', 'N', 'T')                                                                                        \
    X(FOR4, 'F', 'O', 'R', '4')                                                                                        \
    X(FOR8, 'F', 'O', 'R', '8')                                                                                        \
    X(FORM, 'F', 'O', 'R', 'M')                                                                                        \
    X(FOR0, 'F', 'O', 'R', 0)                                                                                          \
    X(FRAM, 'F', 'R', 'A', 'M')                                                                                        \
    X(FTXT, 'F', 'T', 'X', 'T')                                                                                        \
    X(FVER, 'F', 'V', 'E', 'R')                                                                                        \
    X(GEND, 'G', 'E', 'N', 'D')                                                                                        \
    X(FAMILY_MASK, 0xFF, 0xFF, 0xFF, 0)                                                                                \
    X(GPBM, 'G', 'P', 'B', 'M')                                                                                        \
    X(GRUP, 'G', 'R', 'U', 'P')                                                                                        \
    X(GUIO, 'G', 'U', 'I', 'O')                                                                                        \
    X(HTXT, 'H', 'T', 'X', 'T')                                                                                        \
    X(ICON, 'I', 'C', 'O', 'N')                                                                                        \
    X(INCL, 'I', 'N', 'C', 'L')                                                                                        \
    X(LINK, 'L', 'I', 'N', 'K')                                                                                        \
    X(LIS4, 'L', 'I', 'S', '4')                                                                                        \
    X(LIS8, 'L', 'I', 'S', '8')                                                                                        \
    X(LIST, 'L', 'I', 'S', 'T')                                                                                        \
    X(LIS0, 'L', 'I', 'S', 0)                                                                                          \
    X(MANY, 'M', 'A', 'N', 'Y')                                                                                        \
    X(MDLF, 'M', 'D', 'L', 'F')                                                                                        \
    X(MHDR, 'M', 'H', 'D', 'R')                                                                                        \
    X(MRPH, 'M', 'R', 'P', 'H')                                                                                        \
    X(NAME, 'N', 'A', 'M', 'E')                                                                                        \
    X(OUTP, 'O', 'U', 'T', 'P')                                                                                        \
    X(PAGE, 'P', 'A', 'G', 'E')                                                                                        \
    X(PATH, 'P', 'A', 'T', 'H')                                                                                        \
    X(PATN, 'P', 'A', 'T', 'N')                                                                                        \
    X(PBGD, 'P', 'B', 'G', 'D')                                                                                        \
    X(PDEF, 'P', 'D', 'E', 'F')                                                                                        \
    X(PGSH, 'P', 'G', 'S', 'H')                                                                                        \
    X(POLY, 'P', 'O', 'L', 'Y')                                                                                        \
    X(PREV, 'P', 'R', 'E', 'V')                                                                                        \
    X(PRO4, 'P', 'R', 'O', '4')                                                                                        \
    X(PRO8, 'P', 'R', 'O', '8')                                                                                        \
    X(PROJ, 'P', 'R', 'O', 'J')                                                                                        \
    X(PROP, 'P', 'R', 'O', 'P')                                                                                        \
    X(PRO0, 'P', 'R', 'O', 0)                                                                                          \
    X(RAYT, 'R', 'A', 'Y', 'T')                                                                                        \
    X(RCRV, 'R', 'C', 'R', 'V')                                                                                        \
    X(RECT, 'R', 'E', 'C', 'T')                                                                                        \
    X(RGB2, 'R', 'G', 'B', '2')                                                                                        \
    X(RGBA, 'R', 'G', 'B', 'A')                                                                                        \
    X(RPBM, 'R', 'P', 'B', 'M')                                                                                        \
    X(SGRP, 'S', 'G', 'R', 'P')                                                                                        \
    X(SHAP, 'S', 'H', 'A', 'P')                                                                                        \
    X(SHDR, 'S', 'H', 'D', 'R')                                                                                        \
    X(SHEL, 'S', 'H', 'E', 'L')                                                                                        \
    X(SHOW, 'S', 'H', 'O', 'W')                                                                                        \
    X(SIMG, 'S', 'I', 'M', 'G')                                                                                        \
    X(SSND, 'S', 'S', 'N', 'D')                                                                                        \
    X(STYL, 'S', 'T', 'Y', 'L')                                                                                        \
    X(SURF, 'S', 'U', 'R', 'F')                                                                                        \
    X(TBHD, 'T', 'B', 'H', 'D')                                                                                        \
    X(TBMP, 'T', 'B', 'M', 'P')                                                                                        \
    X(TBUF, 'T', 'B', 'U', 'F')                                                                                        \
    X(USER, 'U', 'S', 'E', 'R')                                                                                        \
    X(VRTX, 'V', 'R', 'T', 'X')                                                                                        \
    X(WDGT, 'W', 'D', 'G', 'T')                                                                                        \
    X(ZBUF, 'Z', 'B', 'U', 'F')                                                                                        \
    X(NONE, 0, 0, 0, 0)

#define OZM_IFF_TAG_CONSTANT(name, a, b, c, d) inline constexpr vuIffTag kIffTag##name(a, b, c, d);
// Defines the constants, one per row. Two rows with the same name fail to compile as a
// redefinition, but two rows with the same characters compile and give tags that compare equal.
// Only the helper macro is undefined afterwards; the list itself remains available to includers,
// which can expand it with a five-argument macro of their own, for example to build a table of
// names.
OZM_IFF_TAGS(OZM_IFF_TAG_CONSTANT)
#undef OZM_IFF_TAG_CONSTANT
