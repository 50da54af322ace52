/*
 * Checks that event type ids are handed out by name, in order of first request and starting from
 * 2. Ids belong to the process, so the exact numbers for the six event classes depend on nothing
 * having asked before. That check therefore sits in a disabled test, which another test runs by
 * starting this same program again as a child and reading its exit status.
 */
#include "objects/event_base.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <set>
#include <string>

#include "objects/emitter.h"
#include "objects/import_export_events.h"
#include "objects/referenced_document_event.h"

extern char** environ;

namespace {
TEST(EventTypeIds, OneNameTwiceGivesOneIdAndTakesOneNumber)
{
    const int first = OzmEventBase::TypeIdForName("EventTypeIdsTest.First");
    EXPECT_EQ(OzmEventBase::TypeIdForName("EventTypeIdsTest.First"), first);
    // The number right after first shows that the repeated request took none.
    EXPECT_EQ(OzmEventBase::TypeIdForName("EventTypeIdsTest.Second"), first + 1);
    EXPECT_GE(first, 2);
}

// The six event classes in a process that has asked for no id yet; run
// by the test below in a child process of its own.
TEST(EventTypeIdsFreshProcess, DISABLED_SixEventClassesTakeTwoToSeven)
{
    const int ids[] = {OzmObjectPropertyChanged::StaticTypeId(), OzmEventPreImport::StaticTypeId(),
                       OzmEventPostImport::StaticTypeId(),       OzmEventPreExport::StaticTypeId(),
                       OzmEventPostExport::StaticTypeId(),       OzmEventReferencedDocument::StaticTypeId()};
    const std::set<int> distinct(std::begin(ids), std::end(ids));
    EXPECT_EQ(distinct, (std::set<int>{2, 3, 4, 5, 6, 7}));
    // A braced list is evaluated left to right, so ids[0] is the first request of the process.
    EXPECT_EQ(ids[0], 2);
    // Asked again, each class keeps its id.
    EXPECT_EQ(OzmEventPreImport::StaticTypeId(), ids[1]);
    EXPECT_EQ(OzmEventBase::TypeIdForName("OzmEventPreImport"), ids[1]);
}

TEST(EventTypeIds, SixEventClassesTakeTwoToSevenInAFreshProcess)
{
    const std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=EventTypeIdsFreshProcess.DISABLED_SixEventClassesTakeTwoToSeven";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit; a child killed by a signal stops here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
