// The read report: where a fault lies, the first failure kept, text from
// the input never taken as a format, repeated warnings held back and
// counted, and notices told once with their place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/read/read_report.h"
#include "objects/user_notification.h"

namespace {
TEST(OzmReadReport, SaysWhereTheFaultLies)
{
    const struct
    {
        const char* mName;
        void (*mReport)(OzmReadReport&);
        const char* mText;
    } cases[] = {
        {"scene.obj", [](OzmReadReport& r) { r.ErrorAtLine(12, "bad face"); }, "scene.obj:12: bad face"},
        {"scene.3ds", [](OzmReadReport& r) { r.ErrorAtOffset(4096, "chunk too long"); },
         "scene.3ds: byte 4096: chunk too long"},
        {"scene.bvh", [](OzmReadReport& r) { r.Error("no motion"); }, "scene.bvh: no motion"},
        {"", [](OzmReadReport& r) { r.ErrorAtLine(3, "cut"); }, "line 3: cut"},
        {nullptr, [](OzmReadReport& r) { r.ErrorAtOffset(9, "cut"); }, "byte 9: cut"},
        // Input text is shown as it is, never read as a format.
        {"%s%n.obj", [](OzmReadReport& r) { r.ErrorAtLine(1, "unknown '%d%s'"); }, "%s%n.obj:1: unknown '%d%s'"},
    };
    for (const auto& c : cases)
    {
        OzmStatus status;
        OzmReadReport report(status, c.mName);
        c.mReport(report);
        EXPECT_TRUE(report.Failed());
        EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFile);
        EXPECT_STREQ(status.GetErrorString(), c.mText);
    }
}

TEST(OzmReadReport, KeepsTheFirstFailure)
{
    OzmStatus status;
    OzmReadReport report(status, "a.dxf");
    report.ErrorAtLine(5, "first", OzmStatus::eFailure);
    report.ErrorAtLine(9, "second");
    report.WarningAtLine(10, "ignored once failed");
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "a.dxf:5: first");

    OzmStatus failed(OzmStatus::ePasswordError);
    OzmReadReport late(failed, "b.dxf");
    late.Error("after the caller's own failure");
    EXPECT_EQ(failed.GetCode(), OzmStatus::ePasswordError);
}

TEST(OzmReadReport, HoldsBackRepeatedWarnings)
{
    OzmStatus status;
    {
        OzmReadReport report(status, "m.obj", 2);
        for (int line = 1; line <= 5; ++line) report.WarningAtLine(line, "unknown keyword");
        report.WarningAtOffset(40, "odd chunk");
        EXPECT_EQ(report.Warnings(), 6);
        EXPECT_EQ(report.HeldBack(), 3);
    }  // finished when it ends
    EXPECT_FALSE(status.Error());
    EXPECT_STREQ(status.GetErrorString(), "unknown keyword: m.obj:1; unknown keyword: m.obj:2; odd chunk: m.obj: byte "
                                          "40; unknown keyword (3 more like it): m.obj");
}

// Warnings that differ on every line are bounded too: past the kinds the
// report tells apart, they share one count.
TEST(OzmReadReport, BoundsWarningsOfManyKinds)
{
    OzmStatus status;
    OzmReadReport report(status, "n.obj", 1);
    for (int i = 0; i < OzmReadReport::kKinds + 5; ++i)
        report.WarningAtLine(i + 1, ("token " + std::to_string(i)).c_str());
    report.Finish();
    const std::string text = status.GetErrorString();
    EXPECT_NE(text.find("token 15: n.obj:16"), std::string::npos);
    EXPECT_EQ(text.find("token 16"), std::string::npos);
    EXPECT_NE(text.find("5 more warnings: n.obj"), std::string::npos);
    EXPECT_EQ(report.HeldBack(), 5);
}
// Warnings and notices keep the reader's text first, as callers compare
// its start; the file and the place follow its first line, and a reason
// the place.
TEST(OzmReadReport, PutsThePlaceAfterTheReadersText)
{
    const struct
    {
        const char* mId;
        const char* mName;
        void (*mTell)(OzmReadReport&);
        const char* mText;
    } cases[] = {
        {"line", "/d/a.obj", [](OzmReadReport& r) { r.WarningAtLine(12, "Odd record"); }, "Odd record: /d/a.obj:12"},
        {"offset", "/d/a.3ds", [](OzmReadReport& r) { r.WarningAtOffset(80, "Odd chunk"); },
         "Odd chunk: /d/a.3ds: byte 80"},
        {"nowhere", "/d/a.trc", [](OzmReadReport& r) { r.Warning("Odd"); }, "Odd: /d/a.trc"},
        {"why", "/d/a.amc", [](OzmReadReport& r) { r.WarningAtLine(7, "Values missing", "bone \"x\" has 2"); },
         "Values missing: /d/a.amc:7: bone \"x\" has 2"},
        {"line 0 is no place", "/d/a.obj", [](OzmReadReport& r) { r.WarningAtLine(0, "Odd"); }, "Odd: /d/a.obj"},
        {"no name", "", [](OzmReadReport& r) { r.WarningAtLine(3, "Odd"); }, "Odd: line 3"},
        {"no name, offset", nullptr, [](OzmReadReport& r) { r.WarningAtOffset(9, "Odd"); }, "Odd: byte 9"},
        {"no name, nowhere", "", [](OzmReadReport& r) { r.Warning("Odd", "why"); }, "Odd: why"},
        // The place goes before the line end of a notice's text, and after
        // its first line; a first line ending in a colon leads in already.
        {"line end", "/d/a.obj", [](OzmReadReport& r) { r.NoticeAtLine(4, "Object not supported : l\n"); },
         "Object not supported : l: /d/a.obj:4\n"},
        {"lines after", "/d/m.trc", [](OzmReadReport& r) { r.Notice("Renamed:\na  -->  a1\n\n"); },
         "Renamed: /d/m.trc\na  -->  a1\n\n"},
        {"percent", "/d/%s.obj", [](OzmReadReport& r) { r.NoticeAtOffset(5, "token '%d%n'"); },
         "token '%d%n': /d/%s.obj: byte 5"},
    };
    for (const auto& c : cases)
    {
        OzmUserNotification notification;
        notification.InitAccumulator();
        OzmStatus status;
        {
            OzmReadReport report(status, c.mName, &notification);
            c.mTell(report);
        }
        const OzmAccumulatorEntry* entry = notification.GetEntry(OzmUserNotification::eFileIONotify);
        ASSERT_NE(entry, nullptr);
        const std::string told = entry->GetDetailCount() ? entry->GetDetail(0).Buffer() : status.GetErrorString();
        EXPECT_EQ(told, c.mText) << c.mId;
        EXPECT_FALSE(status.Error()) << c.mId;
        EXPECT_EQ(entry->GetDetailCount() + (*status.GetErrorString() ? 1 : 0), 1) << c.mId;
    }
}

// Each distinct notice is told once, at the place first met; its repeats
// stay details without a text, so that a notice on every line of a large
// file costs no text per line. Without a notification notices go nowhere.
TEST(OzmReadReport, TellsEachNoticeOnceAndCountsItsRepeats)
{
    OzmUserNotification notification;
    notification.InitAccumulator();
    OzmStatus status;
    OzmReadReport report(status, "u.obj", &notification);
    for (int line = 1; line <= 50; ++line) report.NoticeAtLine(line, "Object not supported : l\n");
    report.NoticeAtLine(60, "Object not supported : p\n");
    report.Notice("");
    EXPECT_EQ(report.Notices(), 52);
    EXPECT_EQ(report.Warnings(), 0);
    EXPECT_FALSE(status.Error());
    EXPECT_STREQ(status.GetErrorString(), "");
    const OzmAccumulatorEntry* entry = notification.GetEntry(OzmUserNotification::eFileIONotify);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDetailCount(), 2);
    EXPECT_STREQ(entry->GetDetail(0).Buffer(), "Object not supported : l: u.obj:1\n");
    EXPECT_STREQ(entry->GetDetail(1).Buffer(), "Object not supported : p: u.obj:60\n");
    // One detail per notice, as the notification counts them.
    ASSERT_EQ(notification.GetNbDetails(), 52);
    EXPECT_EQ(notification.GetDetail(1).mDetailIndex, -1);
    EXPECT_EQ(notification.GetDetail(50).mDetailIndex, 1);

    OzmReadReport silent(status, "u.obj");
    silent.Notice("dropped");
    EXPECT_EQ(notification.GetNbDetails(), 52);
    EXPECT_STREQ(status.GetErrorString(), "");
}

// "Here" asks the finder for the place only when it is told: a warning
// held back or a notice repeated never counts lines.
TEST(OzmReadReport, AsksWhereItIsOnlyWhenItTellsThePlace)
{
    struct Reader
    {
        OzmUInt64 mAt = 0;
        int mAsked = 0;
    } reader;
    const OzmReadReport::FindPlace find = [](const void* context) {
        Reader& self = *static_cast<Reader*>(const_cast<void*>(context));
        ++self.mAsked;
        return self.mAt;
    };
    OzmUserNotification notification;
    notification.InitAccumulator();
    OzmStatus status;
    {
        OzmReadReport report(status, "h.dxf", &notification, 2);
        report.NoticeHere("no finder yet");
        report.FindPlaceWith(OzmReadStop::eLine, find, &reader);
        for (reader.mAt = 10; reader.mAt < 20; ++reader.mAt)
        {
            report.WarningHere("Odd entity");
            report.NoticeHere("Insert skipped: A\n");
        }
        EXPECT_EQ(reader.mAsked, 3);
        report.FindPlaceWith(OzmReadStop::eOffset, find, &reader);
        report.WarningHere("Odd chunk");
        EXPECT_EQ(reader.mAsked, 4);
    }
    EXPECT_STREQ(status.GetErrorString(),
                 "Odd entity: h.dxf:10; Odd entity: h.dxf:11; Odd chunk: h.dxf: byte 20; Odd entity (8 more like it): "
                 "h.dxf");
    const OzmAccumulatorEntry* entry = notification.GetEntry(OzmUserNotification::eFileIONotify);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDetailCount(), 2);
    EXPECT_STREQ(entry->GetDetail(0).Buffer(), "no finder yet: h.dxf");
    EXPECT_STREQ(entry->GetDetail(1).Buffer(), "Insert skipped: A: h.dxf:10\n");
}

// A failed open or read keeps the reader's own text at the start, as
// callers compare it, and names the file and the stop after it.
TEST(OzmReadReport, NamesTheFileAfterTheReadersText)
{
    struct Stop
    {
        OzmReadStop::EPlace mPlace;
        OzmUInt64 mAt;
        const char* mWhy;
    };
    const struct
    {
        const char* mId;
        const char* mText;
        const char* mName;
        Stop mStop;
        const char* mExpected;
    } cases[] = {
        {"line",
         "File is corrupted (or invalid)",
         "/d/cut.bvh",
         {OzmReadStop::eLine, 12, ""},
         "File is corrupted (or invalid): /d/cut.bvh:12"},
        {"line and why",
         "File is corrupted (or invalid)",
         "/d/a.obj",
         {OzmReadStop::eLine, 3, "a vertex needs three"},
         "File is corrupted (or invalid): /d/a.obj:3: a vertex needs three"},
        {"offset",
         "3DS-ERR_CREATING_DATABASE",
         "/d/e.3ds",
         {OzmReadStop::eOffset, 0, "the file ends there"},
         "3DS-ERR_CREATING_DATABASE: /d/e.3ds: byte 0: the file ends there"},
        {"system reason",
         "File not opened",
         "/d/none.bvh",
         {OzmReadStop::eNowhere, 0, "No such file or directory"},
         "File not opened: /d/none.bvh: No such file or directory"},
        {"nothing known", "Unknown error", "/d/x.htr", {OzmReadStop::eNowhere, 0, ""}, "Unknown error: /d/x.htr"},
        // A text naming the whole path already gets the stop alone.
        {"named already",
         "File is corrupted: '/d/h.ozm'",
         "/d/h.ozm",
         {OzmReadStop::eLine, 7, "cut"},
         "File is corrupted: '/d/h.ozm': line 7: cut"},
        // Naming the file in part is no naming: the path follows.
        {"name part",
         "File is corrupted: 'h.ozm'",
         "/d/h.ozm",
         {OzmReadStop::eNowhere, 0, ""},
         "File is corrupted: 'h.ozm': /d/h.ozm"},
        // The text's first line is followed; the lines after it stay.
        {"lines after",
         "File is corrupted (or invalid)\nDuplicates:\n    a",
         "/d/m.trc",
         {OzmReadStop::eLine, 4, ""},
         "File is corrupted (or invalid): /d/m.trc:4\nDuplicates:\n    a"},
        // A reason the text gives already is not repeated.
        {"reason given",
         "Cannot open: Permission denied",
         "/d/p.dae",
         {OzmReadStop::eNowhere, 0, "Permission denied"},
         "Cannot open: Permission denied: /d/p.dae"},
        {"no name",
         "File is corrupted (or invalid)",
         "",
         {OzmReadStop::eLine, 2, ""},
         "File is corrupted (or invalid): line 2"},
        // Text from the file is never a format.
        {"percent",
         "File is corrupted (or invalid)",
         "/d/%s%n.obj",
         {OzmReadStop::eLine, 1, "token '%d'"},
         "File is corrupted (or invalid): /d/%s%n.obj:1: token '%d'"},
    };
    for (const auto& c : cases)
    {
        OzmStatus status;
        status.SetCode(OzmStatus::eInvalidFile, c.mText);
        OzmReadStop stop;
        stop.mPlace = c.mStop.mPlace;
        stop.mAt = c.mStop.mAt;
        stop.mWhy = c.mStop.mWhy;
        OzmReadReport::NameFile(status, c.mName, stop);
        EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFile) << c.mId;
        EXPECT_STREQ(status.GetErrorString(), c.mExpected) << c.mId;
    }

    // A warning is no failure: its text stays as it is.
    OzmStatus warned;
    warned.AddWarning("kept");
    OzmReadStop stop;
    stop.AtLine(4, "why");
    OzmReadReport::NameFile(warned, "/d/w.obj", stop);
    EXPECT_STREQ(warned.GetErrorString(), "kept");
}

TEST(OzmReadStop, LinesBeforeTheFirstAreNoPlace)
{
    OzmReadStop stop;
    stop.AtLine(0, "empty");
    EXPECT_EQ(stop.mPlace, OzmReadStop::eNowhere);
    EXPECT_TRUE(stop.Known());
    stop.Clear();
    EXPECT_FALSE(stop.Known());
    stop.AtOffset(0);
    EXPECT_EQ(stop.mPlace, OzmReadStop::eOffset);
}
}  // namespace
