/*
 * Checks OzmDateTime mainly through its text form: which field values it accepts, how numbers too
 * wide for a field are cut, and how setters and parsing treat bad input. The cases rest on one
 * rule: a value that fails the check is cleared as a whole, so it equals a default one and its
 * text is empty. A table of field sets drives the constructor, and separate tests cover the
 * setters, parsing and the current time.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "objects/date_time.h"
#include "support/param_names.h"

namespace {

// Copies the characters into a std::string, so comparisons go by content and do not depend on how
// long the result of toString lives.
std::string Text(const OzmDateTime& value)
{
    return value.toString().Buffer();
}

TEST(DateTimeTest, DefaultIsClearedAndInvalid)
{
    static_assert(sizeof(OzmDateTime) == 10);
    OzmDateTime value;
    EXPECT_FALSE(value.isValid());
    EXPECT_EQ(Text(value), "");
    EXPECT_TRUE(value == OzmDateTime());
}

struct Fields
{
    int day, month, year, hour, minute, second, millisecond;
    const char* text;  // empty: invalid, so cleared
};

void PrintTo(const Fields& f, std::ostream* os)
{
    *os << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":" << f.second << "."
        << f.millisecond;
}

class DateTimeFields : public ::testing::TestWithParam<Fields>
{};

TEST_P(DateTimeFields, ValidityAndText)
{
    const Fields& f = GetParam();
    OzmDateTime value(f.day, f.month, f.year, f.hour, f.minute, f.second, f.millisecond);
    // The expected text doubles as the expected validity: its first character is zero exactly when
    // the row stands for a refused value.
    EXPECT_EQ(value.isValid(), *f.text != 0);
    EXPECT_EQ(Text(value), f.text);
    if (!value.isValid())
    {
        EXPECT_TRUE(value == OzmDateTime());
    }
}

// Each refused row breaks one field by the smallest step past its range, such as hour 24 or month
// 0. In the cut rows 257 keeps 1 and 258 keeps 2 in eight bits, while 65536 + 2000 keeps 2000 in
// sixteen.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeFields,
    ::testing::Values(Fields{31, 12, 2024, 23, 59, 59, 999, "31/12/2024 23:59:59.999"},
                      Fields{1, 1, 0, 0, 0, 0, 0, "01/01/0000 00:00:00.000"},
                      Fields{31, 2, 2024, 0, 0, 0, 0, "31/02/2024 00:00:00.000"},  // month length not checked
                      Fields{5, 6, 32767, 1, 2, 3, 4, "05/06/32767 01:02:03.004"}, Fields{1, 13, 2024, 0, 0, 0, 0, ""},
                      Fields{0, 1, 2024, 0, 0, 0, 0, ""}, Fields{32, 1, 2024, 0, 0, 0, 0, ""},
                      Fields{1, 0, 2024, 0, 0, 0, 0, ""}, Fields{1, 1, -1, 0, 0, 0, 0, ""},
                      Fields{1, 1, 2024, 24, 0, 0, 0, ""}, Fields{1, 1, 2024, 0, 60, 0, 0, ""},
                      Fields{1, 1, 2024, 0, 0, 60, 0, ""}, Fields{1, 1, 2024, 0, 0, 0, 1000, ""},
                      // Numbers are cut to their fields' widths before the check.
                      Fields{257, 258, 2024, 0, 0, 0, 0, "01/02/2024 00:00:00.000"},
                      Fields{1, 1, 65536 + 2000, 256 + 3, 0, 0, 65536 + 7, "01/01/2000 03:00:00.007"}),
    OzmPrintedParamName());

TEST(DateTimeTest, SettersClearTheWholeValueWhenInvalid)
{
    OzmDateTime value;
    // The time cannot stand without a date: the check covers all fields, so 10:30 is dropped and
    // the later setDate starts from midnight.
    value.setTime(10, 30, 0);
    EXPECT_FALSE(value.isValid());  // month still 0
    EXPECT_TRUE(value == OzmDateTime());
    value.setDate(1, 1, 2000);
    EXPECT_EQ(Text(value), "01/01/2000 00:00:00.000");
    value.setTime(10, 30, 0);
    ASSERT_TRUE(value.isValid());
    EXPECT_EQ(Text(value), "01/01/2000 10:30:00.000");
    value.setTime(10, 61, 0);
    EXPECT_TRUE(value == OzmDateTime());  // the date is gone too
    value = OzmDateTime(1, 1, 2000, 10, 30, 0);
    value.setDate(1, 0, 2000);
    EXPECT_TRUE(value == OzmDateTime());
}

TEST(DateTimeTest, FromString)
{
    OzmDateTime value(2, 3, 2004, 5, 6, 7, 8);
    const OzmDateTime before = value;
    // A failed parse leaves the old value as it was, unlike a failed setter, which clears it. The
    // first text lacks only its milliseconds, so they are required.
    for (const char* bad : {"01/02/2003 04:05:06", "01/13/2003 04:05:06.007", "garbage", "", "1/2"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(value.fromString(bad));
        EXPECT_TRUE(value == before);
    }
    EXPECT_FALSE(value.fromString(nullptr));
    EXPECT_TRUE(value.fromString("01/02/2003 04:05:06.007"));
    EXPECT_EQ(Text(value), "01/02/2003 04:05:06.007");
    EXPECT_TRUE(value.fromString("31/02/2003 00:00:00.000"));
    EXPECT_EQ(Text(value), "31/02/2003 00:00:00.000");
}

TEST(DateTimeTest, CurrentDateTimeIsUtc)
{
    // Sampled with the clock the SDK reads: time() runs on a coarser clock
    // and may still show the previous second. The read may fall in any
    // second between the two samples on a slow machine.
    timespec before{}, after{};
    clock_gettime(CLOCK_REALTIME, &before);
    OzmDateTime now = OzmDateTime::currentDateTimeGMT();
    clock_gettime(CLOCK_REALTIME, &after);
    ASSERT_TRUE(now.isValid());
    std::string text = Text(now);
    // Zeroed because strptime fills only the fields it parses. It stops at the dot before the
    // milliseconds, so the result is a non-null pointer to that rest, and timegm then reads the
    // fields as UTC.
    tm fields{};
    const char* end = strptime(text.c_str(), "%d/%m/%Y %H:%M:%S", &fields);
    ASSERT_NE(end, nullptr) << text;
    time_t read = timegm(&fields);
    EXPECT_GE(read, before.tv_sec) << text;
    EXPECT_LE(read, after.tv_sec) << text;
}

}  // namespace
