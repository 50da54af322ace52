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
}  // namespace
