/*
 * Exercises OzmStatus, which holds a code, a current text and an optional list of collected texts.
 * Most tests drive one status through a run of SetCode calls and check code, text and list along
 * the way, so the statements of a test depend on those before them. History turns the list into
 * plain strings for comparison. One test swaps the memory hooks to make a copy fail at successive
 * allocations, and another copies a guarded status while a second thread rewrites it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/alloc.h"
#include "base/ozm_mutex.h"
#include "objects/status.h"
#include "support/param_names.h"

namespace {

std::vector<std::string> History(const OzmStatus& status)
{
    std::vector<std::string> texts;
    const OzmArray<OzmString*>& history = status.GetHistory();
    for (int i = 0; i < history.GetCount(); ++i) texts.push_back(history.GetAt(i)->Buffer());
    return texts;
}

using Texts = std::vector<std::string>;

TEST(StatusTest, ConstructionAndCopies)
{
    OzmStatus status;
    EXPECT_FALSE(status.Error());
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    EXPECT_STREQ(status.GetErrorString(), "");

    OzmStatus failed(OzmStatus::eFailure);
    EXPECT_TRUE(failed.Error());
    EXPECT_STREQ(failed.GetErrorString(), "");  // no fixed text from the constructor

    status.KeepHistory(true);
    status.SetCode(OzmStatus::eInvalidFile, "first");
    status.SetCode(OzmStatus::eFailure, "second");
    OzmStatus copy(status);
    EXPECT_EQ(copy.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(copy.GetErrorString(), "second");
    EXPECT_EQ(History(copy), (Texts{"first", "second"}));
    EXPECT_NE(copy.GetHistory().GetAt(0), status.GetHistory().GetAt(0));  // deep copy

    OzmStatus assigned;
    // The target starts with an entry and a text of its own, which the assignment must replace
    // rather than extend: "old" is absent afterwards.
    assigned.KeepHistory(true);
    assigned.SetCode(OzmStatus::eFailure, "old");
    assigned = status;
    EXPECT_EQ(History(assigned), (Texts{"first", "second"}));
    assigned = assigned;
    EXPECT_EQ(History(assigned), (Texts{"first", "second"}));
    // The flag is copied too: further texts are collected.
    assigned.SetCode(OzmStatus::eFailure, "third");
    EXPECT_EQ(History(assigned), (Texts{"first", "second", "third"}));
}

struct FixedText
{
    int code;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FixedText.
void PrintTo(const FixedText& c, std::ostream* os)
{
    *os << "code " << c.code;
}

class StatusFixedText : public ::testing::TestWithParam<FixedText>
{};

TEST_P(StatusFixedText, CodeOnlySetsTheFixedText)
{
    OzmStatus status;
    // Sets a failure with a text first, so that a leftover from it would show up in the checks for
    // codes that have no fixed text.
    status.SetCode(OzmStatus::eFailure, "previous");
    status.SetCode(OzmStatus::EStatusCode(GetParam().code));
    EXPECT_STREQ(status.GetErrorString(), GetParam().text);
    // Codes without a text leave the cleared status.
    int expected = *GetParam().text ? GetParam().code : 0;
    EXPECT_EQ(int(status.GetCode()), expected);
    EXPECT_EQ(status.Error(), expected != 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, StatusFixedText,
                         ::testing::Values(FixedText{0, ""}, FixedText{1, "Unknown error"},
                                           FixedText{2, "Insufficient memory"}, FixedText{3, "Invalid parameter"},
                                           FixedText{4, "Index out of range"}, FixedText{5, "Invalid password"},
                                           FixedText{6, "Unsupported file version"}, FixedText{7, "Invalid file"},
                                           FixedText{8, "Malformed scene"}, FixedText{9, ""}, FixedText{-1, ""}),
                         OzmPrintedParamName());

TEST(StatusTest, TextIsNeverAFormat)
{
    OzmStatus status;
    // With no further arguments the text is stored as it is: even "%%" stays two characters, where
    // a formatting pass would make it one and would read missing arguments for the rest.
    status.SetCode(OzmStatus::EStatusCode(9), "100%% of %s %n %d");
    EXPECT_EQ(int(status.GetCode()), 9);
    EXPECT_STREQ(status.GetErrorString(), "100%% of %s %n %d");
    const char* outside = "%s%s%s%s";
    status.SetCode(OzmStatus::eFailure, outside);
    EXPECT_STREQ(status.GetErrorString(), "%s%s%s%s");
}

TEST(StatusTest, FormattedText)
{
    OzmStatus status;
    status.SetCode(OzmStatus::eInvalidFile, "Cannot open %s (%d%%)", "a.ozm", 42);
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFile);
    EXPECT_STREQ(status.GetErrorString(), "Cannot open a.ozm (42%)");
    status.SetCode(OzmStatus::EStatusCode(9), "%s", "nine");
    EXPECT_EQ(int(status.GetCode()), 9);
    EXPECT_STREQ(status.GetErrorString(), "nine");
}

TEST(StatusTest, EmptyOrNullTextActsAsCodeOnly)
{
    OzmStatus status;
    status.SetCode(OzmStatus::eIndexOutOfRange, "");
    EXPECT_STREQ(status.GetErrorString(), "Index out of range");
    status.SetCode(OzmStatus::eInvalidParameter, static_cast<const char*>(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid parameter");
    // Code 9 has no fixed text to fall back on, so the call ends as a plain success, unlike the
    // same code with a text of its own.
    status.SetCode(OzmStatus::EStatusCode(9), "");
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    EXPECT_STREQ(status.GetErrorString(), "");
}

TEST(StatusTest, LongTextsAreCut)
{
    std::string text(5000, 'x');
    // Marks both sides of the limit: 'y' at index 4095 is the last character kept, 'z' at 4096 the
    // first one cut, so a limit off by one in either direction fails.
    text[4095] = 'y';
    text[4096] = 'z';
    OzmStatus status;
    status.SetCode(OzmStatus::eFailure, text.c_str());
    EXPECT_EQ(std::string(status.GetErrorString()), text.substr(0, 4096));
    // The formatted result would be 5001 characters long; it is cut at the same limit, so the "!"
    // is lost.
    status.SetCode(OzmStatus::eFailure, "%s!", text.c_str());
    EXPECT_EQ(std::string(status.GetErrorString()), text.substr(0, 4096));
    status.KeepHistory(true);
    status.SetCode(OzmStatus::eFailure, text.c_str());
    ASSERT_EQ(History(status).size(), 1u);
    EXPECT_EQ(History(status)[0].size(), 4096u);
}

TEST(StatusTest, HistoryKeepsDistinctTextsInOrder)
{
    OzmStatus status;
    status.SetCode(OzmStatus::eFailure, "not kept");
    // KeepHistory returns the previous setting. Switching it on does not pull in the current text,
    // so "not kept" stays out of the list.
    EXPECT_FALSE(status.KeepHistory(true));
    EXPECT_TRUE(History(status).empty());

    status.SetCode(OzmStatus::eFailure, "a");
    status.SetCode(OzmStatus::eInvalidFile, "b");
    status.SetCode(OzmStatus::eFailure, "a");
    status.SetCode(OzmStatus::eInvalidFile);  // fixed texts are collected too
    status.SetCode(OzmStatus::eFailure, "%s", "b");
    EXPECT_EQ(History(status), (Texts{"a", "b", "Invalid file"}));
    EXPECT_STREQ(status.GetErrorString(), "b");

    // With history keeping on, a code-only call does not clear first.
    status.SetCode(OzmStatus::EStatusCode(9));
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "b");
    // Even eSuccess does not reset the status in this mode, as it has no fixed text; Clear is what
    // resets it.
    status.SetCode(OzmStatus::eSuccess);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);

    // Clear drops the entries but keeps the flag.
    status.Clear();
    EXPECT_TRUE(History(status).empty());
    EXPECT_FALSE(status.Error());
    status.SetCode(OzmStatus::eFailure, "c");
    EXPECT_EQ(History(status), (Texts{"c"}));

    EXPECT_TRUE(status.KeepHistory(false));
    EXPECT_TRUE(History(status).empty());
    EXPECT_STREQ(status.GetErrorString(), "c");
    EXPECT_FALSE(status.SetHistoryKeeping(true));
}

TEST(StatusTest, Merge)
{
    OzmStatus other;
    other.KeepHistory(true);
    other.SetCode(OzmStatus::eInvalidFile, "x");
    other.SetCode(OzmStatus::ePasswordError, "y");

    OzmStatus clean;
    clean.Merge(other);
    EXPECT_EQ(clean.GetCode(), OzmStatus::ePasswordError);
    EXPECT_STREQ(clean.GetErrorString(), "y");
    EXPECT_EQ(History(clean), (Texts{"x", "y"}));
    // History keeping was switched on.
    clean.SetCode(OzmStatus::eFailure, "z");
    EXPECT_EQ(History(clean), (Texts{"x", "y", "z"}));

    OzmStatus failed;
    failed.KeepHistory(true);
    failed.SetCode(OzmStatus::eFailure, "x");
    // An existing failure keeps its own code and text; from the other status it gains just the
    // entries.
    failed.Merge(other);
    EXPECT_EQ(failed.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(failed.GetErrorString(), "x");
    EXPECT_EQ(History(failed), (Texts{"x", "x", "y"}));  // appended without a duplicate check

    // Without history on the other side the flag is not touched.
    OzmStatus plain;
    OzmStatus noHistory(OzmStatus::eInvalidParameter);
    plain.Merge(noHistory);
    EXPECT_EQ(plain.GetCode(), OzmStatus::eInvalidParameter);
    // Used as a probe: the returned previous setting is false, so the merge left it off.
    EXPECT_FALSE(plain.KeepHistory(false));

    // A status merged into itself doubles its entries.
    other.Merge(other);
    // Two entries become four and no more: a loop that ran to the live count of the list it
    // appends to would not end.
    EXPECT_EQ(History(other), (Texts{"x", "y", "x", "y"}));
}

// Hooks that refuse every allocation after the first `budget` ones and
// count the blocks still alive.
class FailingHooks
{
public:
    // Counters are reset before the hooks go live, because the hook functions use them from the
    // first call on. The previous hooks are saved for the destructor to restore.
    explicit FailingHooks(int budget)
    {
        sBudget = budget;
        sLive = 0;
        mSaved = OzmGetMemoryHooks();
        OzmSetMemoryHooks({&Free, &Malloc, &Calloc, &Realloc});
    }
    ~FailingHooks() { OzmSetMemoryHooks(mSaved); }
    static int Live() { return sLive; }

private:
    // Post-decrement compares the old value: with a budget of 2 the first two calls see 2 and 1
    // and pass, the third sees 0 and is refused, and so are those after it.
    static bool Take() { return sBudget-- > 0; }
    static void* Count(void* block)
    {
        if (block) ++sLive;
        return block;
    }
    static void* Malloc(size_t size) { return Take() ? Count(std::malloc(size)) : nullptr; }
    static void* Calloc(size_t n, size_t size) { return Take() ? Count(std::calloc(n, size)) : nullptr; }
    // Resizing a live block uses up budget but leaves the count alone, as one block replaces
    // another; a null block makes it an allocation, which is counted.
    static void* Realloc(void* block, size_t size)
    {
        if (!Take()) return nullptr;
        return block ? std::realloc(block, size) : Count(std::realloc(nullptr, size));
    }
    static void Free(void* block)
    {
        if (block) --sLive;
        std::free(block);
    }

    // Static because the hooks are plain functions with no object to reach, so two instances at
    // once would share these counters.
    static inline int sBudget, sLive;
    OzmMemoryHooks mSaved;
};

TEST(StatusTest, CopyThatRunsOutOfMemoryLeaksNothing)
{
    OzmStatus status;
    status.KeepHistory(true);
    status.SetCode(OzmStatus::eFailure, "first");
    status.SetCode(OzmStatus::eFailure, "second");
    status.SetCode(OzmStatus::eFailure, "third");
    // Each round allows one allocation more than the last, so the failure moves through the copy
    // step by step. The loop ends with the first budget that lets the copy finish.
    for (int budget = 0;; ++budget)
    {
        SCOPED_TRACE(budget);
        FailingHooks hooks(budget);
        bool copied = false;
        try
        {
            // The inner scope destroys a finished copy before the count is read; after a throw the
            // count shows whether the half-built copy gave its blocks back.
            OzmStatus copy(status);
            copied = true;
            EXPECT_EQ(History(copy), (Texts{"first", "second", "third"}));
        }
        catch (const std::bad_alloc&)
        {}
        EXPECT_EQ(hooks.Live(), 0);
        if (copied) break;
    }
}

// The status of an import that runs on a worker is written there while the
// caller copies it or is refused into it.
TEST(StatusTest, GuardedStatusIsCopiedWholeWhileAnotherThreadWritesIt)
{
    // Declared before the status that points to it, so it is destroyed after it.
    OzmMutex guard;
    OzmStatus shared;
    shared.SetGuard(&guard);
    // Clearing frees the text, so that every change makes it anew.
    const std::string shortText = "short";
    const std::string longText(3000, 'l');
    std::atomic<bool> started{false}, done{false};
    std::thread writer([&] {
        while (!started) std::this_thread::yield();
        for (int i = 0; i < 20000; ++i)
        {
            // Clearing and setting are two calls, so a copy may rightly fall between them and see
            // success with an empty text.
            shared.Clear();
            if (i % 2)
                shared.SetCode(OzmStatus::eInvalidFile, longText.c_str());
            else
                shared.SetCode(OzmStatus::eFailure, shortText.c_str());
        }
        done = true;
    });
    int torn = 0;
    started = true;
    while (!done)
    {
        OzmStatus copy(shared);
        OzmStatus assigned;
        assigned = shared;
        for (const OzmStatus* seen : {&copy, &assigned})
        {
            const std::string text = seen->GetErrorString();
            // A copy counts as whole if code and text belong to the same write: a new code beside
            // the older text would be torn.
            const bool whole = (seen->GetCode() == OzmStatus::eSuccess && text.empty()) ||
                               (seen->GetCode() == OzmStatus::eFailure && text == shortText) ||
                               (seen->GetCode() == OzmStatus::eInvalidFile && text == longText);
            if (!whole) ++torn;
        }
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace

// Warnings keep the success code and gather in the text, in order, each
// once; a failure wins over them.
TEST(StatusTest, WarningsJoinAndNeverHideAFailure)
{
    OzmStatus status;
    status.AddWarning("first");
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    EXPECT_FALSE(status.Error());
    EXPECT_STREQ(status.GetErrorString(), "first");
    status.AddWarning("second");
    status.AddWarning("first");
    // "sec" is part of "second" but still joins, so the duplicate test compares whole entries and
    // does not search the joined text.
    status.AddWarning("sec");
    status.AddWarning(nullptr);
    status.AddWarning("");
    EXPECT_STREQ(status.GetErrorString(), "first; second; sec");

    status.SetCode(OzmStatus::eFailure, "broken");
    status.AddWarning("third");
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "broken");

    // Text from outside is never a format.
    status.Clear();
    status.AddWarning("%s%n");
    EXPECT_STREQ(status.GetErrorString(), "%s%n");
}
