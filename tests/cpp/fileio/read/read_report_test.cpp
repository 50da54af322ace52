// The read report: where a fault lies, the first failure kept, text from
// the input never taken as a format, and repeated warnings held back and
// counted.

#include <gtest/gtest.h>

#include <string>

#include "fileio/read/read_report.h"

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
    EXPECT_STREQ(status.GetErrorString(), "m.obj:1: unknown keyword; m.obj:2: unknown keyword; m.obj: byte 40: odd "
                                          "chunk; m.obj: unknown keyword (3 more like it)");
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
    EXPECT_NE(text.find("n.obj:16: token 15"), std::string::npos);
    EXPECT_EQ(text.find("token 16"), std::string::npos);
    EXPECT_NE(text.find("n.obj: 5 more warnings"), std::string::npos);
    EXPECT_EQ(report.HeldBack(), 5);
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
