/*
 * Checks the curve data types, which fix how one curve value lies in memory and how it is written
 * to and read from text. The first tests look types up by name in a registry shared by the whole
 * process, and types added there stay for later tests. The others call one type at a time on plain
 * buffers, whose size must match the type, such as three doubles for a vector. Several buffers
 * start with filler, so a write that is missing or too long shows up.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "animation/legacy/vf_curve_data_type.h"
#include "base/ozm_time.h"

namespace {

// Names are compared whole and with case, so "trigger" and "Triggers" both miss. "Trigger" and
// "Action" lead to the same object, so the name used to find a type need not be the one it
// reports.
TEST(VFCurveDataTypeRegistry, FindsByExactNameAndTriggerForAction)
{
    struct Case
    {
        const char* mName;
        const VFCurveDataType* mExpected;
    } cases[] = {
        {"Trigger", VFCurveDataTypeAction},
        {"trigger", nullptr},
        {"Triggers", nullptr},
        {"Action", VFCurveDataTypeAction},
        {"Lcl Rotation", VFCurveDataTypeLclRotation},
        {"lcl rotation", nullptr},
        {"Matrix", VFCurveDataTypeMatrix},
        {"Matrix Rotation", VFCurveDataTypeMatrixRotation},
        {"HSB", VFCurveDataTypeHSB},
        {"", nullptr},
        {"Zzz", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(VFCurveDataTypeRegistry::Find(c.mName), c.mExpected) << c.mName;
    EXPECT_EQ(VFCurveDataTypeRegistry::Find(nullptr), nullptr);
    // A derived type points to a shared basic type, while a basic type is its own base. Code that
    // walks up the bases must stop when a type returns itself, not at null.
    EXPECT_EQ(VFCurveDataTypeLclRotation->GetBaseType(), VFCurveDataTypeVector);
    EXPECT_EQ(VFCurveDataTypeVector->GetBaseType(), VFCurveDataTypeVector);
    EXPECT_EQ(VFCurveDataTypeColorAndAlpha->GetBaseType(), VFCurveDataTypeVector4);
    EXPECT_EQ(VFCurveDataTypeTime->GetBaseType(), VFCurveDataTypeTime);
    EXPECT_EQ(VFCurveDataTypeIKReachRotation->GetBaseType(), VFCurveDataTypeNumber);
}

TEST(VFCurveDataTypeRegistry, EveryBuiltInIsFoundAndTheTableIsInByteOrder)
{
    const VFCurveDataType* builtIns[] = {VFCurveDataTypeNumber,
                                         VFCurveDataTypeVector,
                                         VFCurveDataTypeVector4,
                                         VFCurveDataTypeTime,
                                         VFCurveDataTypeMatrix,
                                         VFCurveDataTypeReal,
                                         VFCurveDataTypeInteger,
                                         VFCurveDataTypeAction,
                                         VFCurveDataTypeIntensity,
                                         VFCurveDataTypeConeAngle,
                                         VFCurveDataTypeFog,
                                         VFCurveDataTypeShape,
                                         VFCurveDataTypeFieldOfView,
                                         VFCurveDataTypeFieldOfViewX,
                                         VFCurveDataTypeFieldOfViewY,
                                         VFCurveDataTypeOpticalCenterX,
                                         VFCurveDataTypeOpticalCenterY,
                                         VFCurveDataTypeRoll,
                                         VFCurveDataTypeCameraIndex,
                                         VFCurveDataTypeTimeWarp,
                                         VFCurveDataTypeVisibility,
                                         VFCurveDataTypeBool,
                                         VFCurveDataTypeFloat,
                                         VFCurveDataTypeEnum,
                                         VFCurveDataTypeColor,
                                         VFCurveDataTypeColorAndAlpha,
                                         VFCurveDataTypeTranslationUV,
                                         VFCurveDataTypeScalingUV,
                                         VFCurveDataTypeHSB,
                                         VFCurveDataTypeTranslation,
                                         VFCurveDataTypeRotation,
                                         VFCurveDataTypeScaling,
                                         VFCurveDataTypeLclTranslation,
                                         VFCurveDataTypeLclRotation,
                                         VFCurveDataTypeLclScaling,
                                         VFCurveDataTypeMatrixTranslation,
                                         VFCurveDataTypeMatrixScaling,
                                         VFCurveDataTypeMatrixRotation,
                                         VFCurveDataTypeMatrixTransformation,
                                         VFCurveDataTypeOrientation,
                                         VFCurveDataTypeLookAt,
                                         VFCurveDataTypeQuaternion,
                                         VFCurveDataTypeLclQuaternion,
                                         VFCurveDataTypeOcclusion,
                                         VFCurveDataTypeWeight,
                                         VFCurveDataTypeIKReachTranslation,
                                         VFCurveDataTypeIKReachRotation};
    ASSERT_EQ(sizeof builtIns / sizeof builtIns[0], 47u);
    for (const VFCurveDataType* type : builtIns)
        EXPECT_EQ(VFCurveDataTypeRegistry::Find(type->GetName()), type) << type->GetName();
    // At least 47, not exactly: the capacity test adds types to the same registry, and gtest can
    // run the tests in another order.
    ASSERT_GE(VFCurveDataTypeRegistry::GetCount(), 47);
    for (int i = 1; i < VFCurveDataTypeRegistry::GetCount(); ++i)
    {
        const char* a = VFCurveDataTypeRegistry::GetAt(i - 1)->GetName();
        const char* b = VFCurveDataTypeRegistry::GetAt(i)->GetName();
        EXPECT_LE(std::strcmp(a, b), 0) << a << " / " << b;
    }
    // Byte order puts upper case first: "Lcl ..." before "Look at".
    EXPECT_LT(std::strcmp("Lcl Scaling", "Look at"), 0);
}

TEST(VFCurveDataTypeRegistry, RefusesTypesBeyondItsCapacity)
{
    // Static, because the registry hands out the pointers it was given and outlives this function.
    // The tilde sorts after the ASCII letters, so these names belong behind the built-in ones.
    static VFCurveNumberDataType extra[] = {
        {"~extra 0", false}, {"~extra 1", false}, {"~extra 2", false}, {"~extra 3", false}};
    // The four entries cover at most three free places plus the type to be refused. With 47 types
    // and a capacity of 50, for instance, room would be 3 and extra[3] the refused one; a larger
    // gap needs a longer array.
    int room = VFCurveDataTypeRegistry::kCapacity - VFCurveDataTypeRegistry::GetCount();
    int i = 0;
    for (; i < room; ++i) EXPECT_TRUE(VFCurveDataTypeRegistry::Register(&extra[i]));
    EXPECT_FALSE(VFCurveDataTypeRegistry::Register(&extra[i]));
    EXPECT_EQ(VFCurveDataTypeRegistry::GetCount(), VFCurveDataTypeRegistry::kCapacity);
    EXPECT_EQ(VFCurveDataTypeRegistry::Find(extra[i].GetName()), nullptr);
    EXPECT_FALSE(VFCurveDataTypeRegistry::Register(nullptr));
}

// A vector's text needs its braces, exactly three components, and a comma or brace directly after
// each number. Blanks may stand after a comma but not before one or before the closing brace, and
// text behind that brace is ignored.
TEST(VFCurveDataType, ReadsComponentsOnlyInTheBraceForm)
{
    struct Case
    {
        const char* mText;
        bool mOk;
    } cases[] = {
        {"{1,2,3}", true},     {"{1, 2, 3}", true},   {"{1,2}", false},    {"{1,2,3,4}", false},
        {"1,2,3}", false},     {"{1,2,3 }", false},   {"{1 ,2,3}", false}, {"{,2,3}", false},
        {"{+1,-2,3e1}", true}, {"{1,2,3}tail", true}, {"", false},
    };
    for (const Case& c : cases)
    {
        // Started at 9, so a read that reports success without storing anything fails on v[0].
        // After a refused read the contents are not checked.
        double v[3] = {9, 9, 9};
        EXPECT_EQ(VFCurveDataTypeVector->FromString(c.mText, v), c.mOk) << c.mText;
        if (c.mOk)
        {
            EXPECT_EQ(v[0], 1.0) << c.mText;
        }
    }
    double v[3];
    ASSERT_TRUE(VFCurveDataTypeVector->FromString("{1, 2, 3}", v));
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(v[2], 3.0);
    double q[4];
    EXPECT_TRUE(VFCurveDataTypeQuaternion->FromString("{0,0,0,1}", q));
    EXPECT_EQ(q[3], 1.0);
    double m[16];
    EXPECT_TRUE(VFCurveDataTypeMatrix->FromString("{1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1}", m));
    EXPECT_EQ(m[13], 5.0);
    EXPECT_FALSE(VFCurveDataTypeMatrix->FromString("{1,0,0,0}", m));
    // A number never fails: text that is not one reads as 0.
    double x = 5;
    EXPECT_TRUE(VFCurveDataTypeNumber->FromString("  2.5abc", &x));
    EXPECT_EQ(x, 2.5);
    EXPECT_TRUE(VFCurveDataTypeNumber->FromString("abc", &x));
    EXPECT_EQ(x, 0.0);
}

TEST(VFCurveDataType, WritesTwoDecimalsCutToTheBuffer)
{
    double v[3] = {1, 2.5, -3};
    char text[64];
    ASSERT_TRUE(VFCurveDataTypeVector->ToString(text, sizeof text, v));
    EXPECT_STREQ(text, "{1.00,2.50,-3.00}");
    double w[3] = {1, 2, 3};
    std::memset(text, 'x', sizeof text);
    // The size includes the terminating zero: of the 8 bytes, 7 hold "{1.00,2" and text[7] ends
    // the string. Cut text still counts as success, so the return value does not tell whether the
    // whole value fitted.
    ASSERT_TRUE(VFCurveDataTypeVector->ToString(text, 8, w));
    EXPECT_STREQ(text, "{1.00,2");
    EXPECT_EQ(text[8], 'x');
    double n = 1.5;
    ASSERT_TRUE(VFCurveDataTypeNumber->ToString(text, sizeof text, &n));
    EXPECT_STREQ(text, "1.50");
    // One byte has room for the terminator alone, which gives an empty string and success. With
    // zero bytes not even that fits, so the call fails.
    ASSERT_TRUE(VFCurveDataTypeNumber->ToString(text, 1, &n));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(VFCurveDataTypeNumber->ToString(text, 0, &n));

    // The largest doubles fit and read back.
    double big[4] = {DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX};
    std::string wide(4 * 320, 'x');
    ASSERT_TRUE(VFCurveDataTypeVector4->ToString(wide.data(), int(wide.size()), big));
    std::string written = wide.c_str();
    // DBL_MAX has 309 digits before the point; the point and two decimals make 312. Four of them
    // with two minus signs, three commas and two braces give 1255 characters.
    EXPECT_EQ(written.size(), 4 * 312u + 1 * 2 + 3 + 2);
    double back[4];
    ASSERT_TRUE(VFCurveDataTypeVector4->FromString(written.c_str(), back));
    EXPECT_EQ(back[1], -DBL_MAX);
    // A matrix written reads back.
    double m[16], r[16];
    // The values run from -7.25 to 7.75 in steps of 1, so two decimals hold them exactly and the
    // comparison below can demand equality.
    for (int i = 0; i < 16; ++i) m[i] = i - 7.25;
    char mt[400];
    ASSERT_TRUE(VFCurveDataTypeMatrix->ToString(mt, sizeof mt, m));
    ASSERT_TRUE(VFCurveDataTypeMatrix->FromString(mt, r));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r[i], m[i]);
}

// Numbers beyond the range of a double read as infinity or zero on their
// side, however far beyond.
TEST(VFCurveDataType, TextBeyondTheRangeReadsOnItsSide)
{
    // The three exponents overflow upwards, overflow downwards and underflow. None of them may
    // fail the read, and a 7 left over would show a component that was not stored.
    double v[3] = {7, 7, 7};
    ASSERT_TRUE(VFCurveDataTypeVector->FromString("{1e5000,-1e99999,1e-5000}", v));
    EXPECT_EQ(v[0], HUGE_VAL);
    EXPECT_EQ(v[1], -HUGE_VAL);
    EXPECT_EQ(v[2], 0.0);
}

// The C library's printf and strtod follow LC_NUMERIC. Under a German or French locale 1.50 would
// become 1,50, and its comma could not be told from the one between components.
TEST(VFCurveDataType, TextFormsIgnoreTheProcessLocale)
{
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name))
        {
            comma = name;
            break;
        }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    double v[3] = {1.5, 2, 3}, back[3];
    char text[64];
    ASSERT_TRUE(VFCurveDataTypeVector->ToString(text, sizeof text, v));
    // The read has to happen under the comma locale, so its result is kept and checked after the
    // switch back to "C", which applies to the whole process.
    bool read = VFCurveDataTypeVector->FromString("{1.5,2.25,3}", back);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(text, "{1.50,2.00,3.00}");
    EXPECT_TRUE(read);
    EXPECT_EQ(back[1], 2.25);
}

// Null and "?" are different answers. Numbers and matrices return null at each index tried, while
// the other types return "?" for an index they have no name for. The UV type shows this inside its
// value: it has three components in 24 bytes, but index 2 gives "?".
TEST(VFCurveDataType, LayoutsDefaultsAndComponentNames)
{
    struct Case
    {
        const VFCurveDataType* mType;
        int mSize, mCount;
        const char* mNames[5];  // indices 0 to 3 and 99
    } cases[] = {
        {VFCurveDataTypeNumber, 8, 1, {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {VFCurveDataTypeLclTranslation, 24, 3, {"x", "y", "z", "?", "?"}},
        {VFCurveDataTypeColor, 24, 3, {"r", "g", "b", "?", "?"}},
        {VFCurveDataTypeHSB, 24, 3, {"H", "S", "B", "?", "?"}},
        {VFCurveDataTypeTranslationUV, 24, 3, {"U", "V", "?", "?", "?"}},
        {VFCurveDataTypeQuaternion, 32, 4, {"x", "y", "z", "w", "?"}},
        {VFCurveDataTypeColorAndAlpha, 32, 4, {"r", "g", "b", "a", "?"}},
        {VFCurveDataTypeMatrixTransformation, 128, 16, {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {VFCurveDataTypeTime, 8, 0, {"?", "?", "?", "?", "?"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType->GetName());
        EXPECT_EQ(c.mType->GetSize(), c.mSize);
        EXPECT_EQ(c.mType->GetComponentCount(), c.mCount);
        int indices[5] = {0, 1, 2, 3, 99};
        for (int i = 0; i < 5; ++i)
        {
            const char* name = c.mType->GetComponentName(indices[i]);
            if (!c.mNames[i])
                EXPECT_EQ(name, nullptr);
            else
                EXPECT_STREQ(name, c.mNames[i]);
        }
        unsigned char value[128];
        std::memset(value, 0xAB, sizeof value);
        EXPECT_TRUE(c.mType->SetDefault(value));
        for (int b = 0; b < c.mSize; ++b) EXPECT_EQ(value[b], 0) << b;
        // Looks at the byte just behind the value: for 24 bytes, value[24] must still be 0xAB. A
        // 128 byte value fills the buffer, so its last byte is checked for 0 instead.
        EXPECT_EQ(value[c.mSize < 128 ? c.mSize : 127], c.mSize < 128 ? 0xAB : 0);
    }
    // The base type does nothing.
    VFCurveDataType bare("bare", false);
    double x = 0;
    char text[8];
    EXPECT_FALSE(bare.SetDefault(&x));
    EXPECT_FALSE(bare.FromString("1", &x));
    EXPECT_FALSE(bare.ToString(text, 8, &x));
    EXPECT_EQ(bare.GetComponentName(0), nullptr);
    EXPECT_EQ(bare.GetSize(), 0);
    EXPECT_EQ(bare.GetBaseType(), &bare);
}

TEST(VFCurveDataType, TimesRoundTripThroughText)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; being whole seconds, they have no fraction
    // that a text form could lose.
    OzmInt64 ticks = OzmTime::kTicksPerSecond * 3725, back = 0;
    char text[64];
    ASSERT_TRUE(VFCurveDataTypeTime->ToString(text, sizeof text, &ticks));
    ASSERT_TRUE(VFCurveDataTypeTime->FromString(text, &back)) << text;
    EXPECT_EQ(back, ticks) << text;
    char small[4];
    ASSERT_TRUE(VFCurveDataTypeTime->ToString(small, sizeof small, &ticks));
    EXPECT_LE(std::strlen(small), 3u);
}

}  // namespace
