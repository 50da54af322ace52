/*
 * Checks messages, the emitter that spreads them and the log file that writes them. A message
 * holds values by key, its class among them, and a log message also expands its raw text through
 * Format, with a translation table if one is given. The emitter passes a message to its listeners,
 * and the log file, itself a listener, turns log messages into stamped lines. The labels in those
 * lines come from a registry shared by the whole process, so tests that fill it must empty it
 * again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "base/log_file.h"
#include "base/message.h"
#include "base/message_emitter.h"
#include "base/xliff_catalog.h"
#include "base/xliff_table.h"
#include "support/counting_hooks.h"
#include "support/param_names.h"
#include "support/temp_folder.h"

namespace {
std::string Value(const OzmMessage& message, const char* key)
{
    // A key that is not found yields "untouched", which lets a test tell a missing value from an
    // empty one.
    OzmString value("untouched");
    message.GetValue(key, value);
    return value.Buffer();
}

// Registers the built-in kinds for one test and removes them after.
struct BuiltInKinds
{
    // Tied to the object's lifetime so that the kinds go away even when an ASSERT leaves the test
    // early; other tests expect the plain "LOG" label.
    BuiltInKinds() { OzmRegisterBuiltInLogMsgTypes(); }
    ~BuiltInKinds() { OzmUnregisterBuiltInLogMsgTypes(); }
};

TEST(Message, FirstValueOfAKeyWins)
{
    OzmMessage message("Test");
    // SetValue returns the message, which allows the chain. A null value is stored as an empty
    // text, so the key exists afterwards.
    message.SetValue("k", "first").SetValue("k", "second").SetValue("empty", nullptr);
    EXPECT_EQ(Value(message, "k"), "first");
    EXPECT_EQ(Value(message, "empty"), "");
    EXPECT_EQ(Value(message, "OzmMessageClass"), "Test");
    // The class is a value like any other: it cannot be replaced.
    message.SetValue("OzmMessageClass", "Other");
    EXPECT_TRUE(message.IsOfClass("Test"));
}

TEST(Message, MissingKeyLeavesTheOutputAlone)
{
    OzmMessage message("Test");
    OzmString value("untouched");
    EXPECT_FALSE(message.GetValue("absent", value));
    EXPECT_STREQ(value.Buffer(), "untouched");
    EXPECT_FALSE(message.GetValue(nullptr, value));
}

TEST(Message, ValuesReadBackUpToTheFirstNul)
{
    OzmMessage message("Test");
    const char bytes[] = "ab\0cd";
    // The array holds five bytes and a closing NUL, but it is passed as a C string, so the value
    // ends at the inner NUL.
    message.SetValue("k", bytes);
    EXPECT_EQ(Value(message, "k"), "ab");
    // Texts of every byte value survive the encoding.
    std::string all;
    // Starts at 1 because a 0 byte would end the text.
    for (int c = 1; c < 256; ++c) all += char(c);
    message.SetValue("all", all.c_str());
    EXPECT_EQ(Value(message, "all"), all);
}

TEST(Message, ClassMatchesWholeOrByPart)
{
    // The parts are what stands between the colons, and a part has to match in full and in the
    // same case: "Warning" fits, "Warn" and "OzmLogMsg:W" do not.
    OzmMessage message("OzmLogMsg:Warning");
    EXPECT_TRUE(message.IsOfClass("OzmLogMsg:Warning"));
    EXPECT_TRUE(message.IsOfClass("OzmLogMsg"));
    EXPECT_TRUE(message.IsOfClass("Warning"));
    EXPECT_FALSE(message.IsOfClass("OzmLogMsg:W"));
    EXPECT_FALSE(message.IsOfClass("Warn"));
    EXPECT_FALSE(message.IsOfClass("warning"));
    EXPECT_FALSE(message.IsOfClass(nullptr));
    EXPECT_STREQ(message.GetTypeName(), "OzmMessage");
}

TEST(Message, ComesFromTheHooksAndIsDestroyedThroughThem)
{
    OzmCountingHooks hooks;
    // Blocks minus frees is the number of blocks still held, so the test compares against this
    // starting value and not against zero.
    const long long before = hooks.Blocks() - hooks.Frees();
    OzmLogMsg* message = OzmLogMsg::CreateError("abc", "id");
    EXPECT_GT(hooks.Blocks() - hooks.Frees(), before);
    EXPECT_TRUE(message->IsOfClass("Error"));
    EXPECT_EQ(Value(*message, "OzmLogMsgRawMessage"), "abc");
    EXPECT_EQ(Value(*message, "OzmLogMsgID"), "id");
    EXPECT_STREQ(message->GetTypeName(), "OzmLogMsg");
    // Messages from the Create functions are given back through Destroy, after which the count of
    // held blocks is back where it began.
    message->Destroy();
    EXPECT_EQ(hooks.Blocks() - hooks.Frees(), before);

    // Null text and null id are accepted, and the raw text then reads as empty.
    OzmLogMsg* info = OzmLogMsg::CreateInfo(nullptr, nullptr);
    EXPECT_TRUE(info->IsOfClass("OzmLogMsg:Info"));
    EXPECT_EQ(Value(*info, "OzmLogMsgRawMessage"), "");
    info->Destroy();
}

// One expansion: the raw text, the value for its placeholder and the text Format should produce.
struct FormatCase
{
    const char* mText;
    const char* mX;  // value of "x", null for none
    const char* mExpected;
};

// gtest finds this overload by its name and uses it to print a row; a row without a value shows as
// "none".
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << '"' << c.mText << "\" x " << (c.mX ? c.mX : "none");
}

class LogMsgFormat : public testing::TestWithParam<FormatCase>
{};

TEST_P(LogMsgFormat, ExpandsPlaceholders)
{
    const FormatCase& c = GetParam();
    OzmLogMsg message("OzmLogMsg:Info");
    message.SetValue("OzmLogMsgRawMessage", c.mText).SetValue("OzmLogMsgID", "");
    // With no value set, the placeholder has to stay in the output as written, which differs from
    // an empty value.
    if (c.mX) message.SetValue("x", c.mX);
    char out[64];
    EXPECT_TRUE(message.Format(out, sizeof(out), nullptr));
    EXPECT_STREQ(out, c.mExpected);
}

// A backslash before the brace keeps the placeholder as text and is itself dropped, while the one
// in "c:\dir" stays. An unclosed brace, a lone closing brace and empty braces are copied
// unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, LogMsgFormat,
                         testing::Values(FormatCase{"a {x} b", "1", "a 1 b"}, FormatCase{"a {x} b", nullptr, "a {x} b"},
                                         FormatCase{"a \\{x} b", "1", "a {x} b"}, FormatCase{"a {x b", "1", "a {x b"},
                                         FormatCase{"{x}{x}", "12", "1212"}, FormatCase{"{}", "1", "{}"},
                                         FormatCase{"c:\\dir {x}", "%s%n", "c:\\dir %s%n"},  // values are never formats
                                         FormatCase{"{x}", "{x}", "{x}"},  // values are not expanded again
                                         FormatCase{"a } b", "1", "a } b"}),
                         OzmPrintedParamName());

TEST(LogMsg, FormatCutsToTheBuffer)
{
    OzmLogMsg message("OzmLogMsg");
    message.SetValue("OzmLogMsgRawMessage", "abcd {x}").SetValue("x", "123");
    char out[16];
    std::memset(out, '#', sizeof(out));
    // "abcd 123" is 8 bytes: 8 bytes of room cut the last one.
    EXPECT_FALSE(message.Format(out, 8, nullptr));
    EXPECT_STREQ(out, "abcd 12");
    // The byte right after the given room must keep its fill, which shows that the closing NUL was
    // counted within the 8.
    EXPECT_EQ(out[8], '#');
    EXPECT_TRUE(message.Format(out, 9, nullptr));
    EXPECT_STREQ(out, "abcd 123");
    // A placeholder without a value is cut as well.
    OzmLogMsg bare("OzmLogMsg");
    bare.SetValue("OzmLogMsgRawMessage", "ab{missing}");
    // Five bytes of room hold four characters and the NUL, so the cut falls inside the
    // placeholder's name. With one byte, only the NUL fits.
    EXPECT_FALSE(bare.Format(out, 5, nullptr));
    EXPECT_STREQ(out, "ab{m");
    EXPECT_FALSE(bare.Format(out, 1, nullptr));
    EXPECT_STREQ(out, "");
}

TEST(LogMsg, FormatRefusesWithoutRoomOrText)
{
    OzmLogMsg message("OzmLogMsg");
    // The preset text shows that a refused call leaves the buffer alone, unlike a cut one, which
    // still writes what fits.
    char out[8] = "keep";
    EXPECT_FALSE(message.Format(out, sizeof(out), nullptr));  // no raw text
    EXPECT_STREQ(out, "keep");
    // An empty raw text is refused in the same way as a missing one.
    message.SetValue("OzmLogMsgRawMessage", "");
    EXPECT_FALSE(message.Format(out, sizeof(out), nullptr));
    EXPECT_STREQ(out, "keep");

    OzmLogMsg text("OzmLogMsg");
    text.SetValue("OzmLogMsgRawMessage", "t");
    EXPECT_FALSE(text.Format(nullptr, 8, nullptr));
    EXPECT_FALSE(text.Format(out, 0, nullptr));
    EXPECT_FALSE(text.Format(out, -1, nullptr));
    EXPECT_STREQ(out, "keep");
}

TEST(LogMsg, FormatTranslatesThroughATable)
{
    // Each entry gives an id, a source text and a translation; the first and third are found by
    // id, the second by its source text.
    OzmXliffTable table("fr");
    table.Add("greet", "", "bonjour {who}");
    table.Add("", "hello {who}", "salut {who}");
    table.Add("world", "", "monde");

    char out[64];
    OzmLogMsg byId("OzmLogMsg");
    // The id "greet" selects "bonjour {who}" ahead of the entry that matches the raw text. The
    // value "world" is looked up too and becomes "monde", giving "bonjour monde".
    byId.SetValue("OzmLogMsgRawMessage", "hello {who}").SetValue("OzmLogMsgID", "greet").SetValue("who", "world");
    EXPECT_TRUE(byId.Format(out, sizeof(out), &table));
    EXPECT_STREQ(out, "bonjour monde");
    // Without a table the raw text and values are used as they are.
    EXPECT_TRUE(byId.Format(out, sizeof(out), nullptr));
    EXPECT_STREQ(out, "hello world");

    OzmLogMsg byText("OzmLogMsg");
    // The id is not in the table, so the raw text serves as the key and finds "salut {who}". The
    // value "you" has no entry and goes in unchanged.
    byText.SetValue("OzmLogMsgRawMessage", "hello {who}").SetValue("OzmLogMsgID", "unknown").SetValue("who", "you");
    EXPECT_TRUE(byText.Format(out, sizeof(out), &table));
    EXPECT_STREQ(out, "salut you");

    OzmLogMsg untranslated("OzmLogMsg");
    untranslated.SetValue("OzmLogMsgRawMessage", "plain {who}").SetValue("who", "you");
    EXPECT_TRUE(untranslated.Format(out, sizeof(out), &table));
    EXPECT_STREQ(out, "plain you");
}

TEST(LogMsg, KindLabelsComeFromTheRegistry)
{
    // Both messages exist before any kind is registered, yet their labels follow the registry
    // later on, because GetKindLabel looks the label up when called.
    OzmLogMsg error("OzmLogMsg:Error");
    OzmLogMsg custom("OzmLogMsg:Custom");
    EXPECT_STREQ(error.GetKindLabel().Buffer(), "LOG");
    {
        BuiltInKinds kinds;
        const char* const expected[][2] = {{"OzmLogMsg", "LOG"},
                                           {"OzmLogMsg:Debug", "DEBUG"},
                                           {"OzmLogMsg:Info", "INFO"},
                                           {"OzmLogMsg:Warning", "WARNING"},
                                           {"OzmLogMsg:Fatal", "FATAL"},
                                           {"OzmLogMsg:Error", "ERROR"},
                                           {"OzmLogMsg:Progress", "PROGRESS"},
                                           {"OzmLogMsg:BeginOp", "BEGIN-OP"},
                                           {"OzmLogMsg:EndOp", "END-OP"},
                                           {"OzmLogMsg:Journal", "JOURNAL"}};
        for (const auto& kind : expected) EXPECT_STREQ(OzmLogMsg(kind[0]).GetKindLabel().Buffer(), kind[1]) << kind[0];
        EXPECT_STREQ(custom.GetKindLabel().Buffer(), "LOG");

        OzmRegisterLogMsgType("OzmLogMsg:Custom", "CUSTOM");
        EXPECT_STREQ(custom.GetKindLabel().Buffer(), "CUSTOM");
        // Registering a class again replaces its label, and removing it a second time does
        // nothing.
        OzmRegisterLogMsgType("OzmLogMsg:Custom", "OTHER");
        EXPECT_STREQ(custom.GetKindLabel().Buffer(), "OTHER");
        OzmUnregisterLogMsgType("OzmLogMsg:Custom");
        OzmUnregisterLogMsgType("OzmLogMsg:Custom");
        EXPECT_STREQ(custom.GetKindLabel().Buffer(), "LOG");
    }
    EXPECT_STREQ(error.GetKindLabel().Buffer(), "LOG");
}

// Records what it hears; optionally removes itself on the first message.
class Recorder : public OzmMessageListener
{
public:
    Recorder(std::vector<std::string>& heard, const char* name) : mHeard(heard), mName(name) {}
    void Receive(const OzmMessage* message) override
    {
        // The entry is recorded before any removal, so a listener that removes itself still shows
        // up for the message it was hearing.
        mHeard.push_back(mName + ":" + (message ? Value(*message, "OzmMessageClass") : "null"));
        if (mRemoveFrom)
        {
            mRemoveFrom->RemoveListener(this);
            mRemoveFrom = nullptr;
        }
    }
    // When set, the next Receive takes this listener out of that emitter and clears the pointer,
    // so it happens once.
    OzmMessageEmitter* mRemoveFrom = nullptr;

private:
    // Shared by several recorders, which is what makes the order between listeners visible; the
    // vector has to outlive them.
    std::vector<std::string>& mHeard;
    std::string mName;
};

// A message that tells when it is destroyed.
class Tracked : public OzmMessage
{
public:
    // Counts into the caller's variable because the message itself is gone by the time the test
    // looks.
    Tracked(int& destroyed) : OzmMessage("Tracked"), mDestroyed(destroyed) {}
    ~Tracked() override { ++mDestroyed; }

private:
    int& mDestroyed;
};

TEST(MessageEmitter, BroadcastsInOrderOfAddition)
{
    std::vector<std::string> heard;
    Recorder a(heard, "a"), b(heard, "b"), c(heard, "c");
    OzmMessageEmitter emitter;
    emitter.AddListener(&a);
    emitter.AddListener(&b);
    // The same listener may be added twice and counts twice. Removing it once turns a, b, a, c
    // into b, a, c.
    emitter.AddListener(&a);
    emitter.AddListener(&c);
    EXPECT_EQ(emitter.GetListenerCount(), 4);

    emitter.RemoveListener(&a);       // the first occurrence only
    emitter.RemoveListener(nullptr);  // absent: nothing
    ASSERT_EQ(emitter.GetListenerCount(), 3);
    EXPECT_EQ(emitter.GetListener(0), &b);
    EXPECT_EQ(emitter.GetListener(1), &a);
    EXPECT_EQ(emitter.GetListener(2), &c);

    OzmMessage message("M");
    emitter.Broadcast(&message);
    // A null message is not filtered out; every listener receives it and must cope with it.
    emitter.Broadcast(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"b:M", "a:M", "c:M", "b:null", "a:null", "c:null"}));
}

TEST(MessageEmitter, ListenerMayRemoveItselfWhileHearing)
{
    std::vector<std::string> heard;
    Recorder a(heard, "a"), b(heard, "b");
    OzmMessageEmitter emitter;
    emitter.AddListener(&a);
    emitter.AddListener(&b);
    // During the first broadcast a, at index 0, removes itself. b moves to index 0 and the count
    // drops to 1, so the loop, now at index 1, ends.
    a.mRemoveFrom = &emitter;
    OzmMessage message("M");
    emitter.Broadcast(&message);
    // The count is read anew: b moved to a's place and is not heard this time.
    EXPECT_EQ(heard, (std::vector<std::string>{"a:M"}));
    emitter.Broadcast(&message);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:M", "b:M"}));
}

TEST(MessageEmitter, EmitOwnsAndDestroysTheMessage)
{
    std::vector<std::string> heard;
    Recorder a(heard, "a");
    OzmMessageEmitter emitter;
    int destroyed = 0;
    // Created with new because Emit takes ownership and destroys the message once the listeners
    // have heard it.
    emitter.Emit(new Tracked(destroyed));
    EXPECT_EQ(destroyed, 1);  // with no listener too
    emitter.AddListener(&a);
    emitter.Emit(new Tracked(destroyed));
    EXPECT_EQ(destroyed, 2);
    emitter.Emit(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:Tracked", "a:null"}));
}

std::string ReadAll(const std::string& path)
{
    return ReadBytes(path);
}

// Seconds since the epoch of a local "%Y-%m-%d %H:%M:%S" stamp.
std::time_t ParseStamp(const std::string& stamp)
{
    std::tm parts{};
    // A stamp that cannot be parsed gives -1, which lies before the first clock reading and so
    // fails the comparison in the test.
    if (!strptime(stamp.c_str(), "%Y-%m-%d %H:%M:%S", &parts)) return -1;
    // Lets mktime work out whether daylight saving time applies, since the stamp does not say.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

TEST(LogFile, WritesStampedLinesWithCrLf)
{
    TempFolder folder;
    const std::string path = folder / "log.txt";
    BuiltInKinds kinds;
    OzmLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    EXPECT_STREQ(log.GetPath().Buffer(), path.c_str());

    // The clock the stamp is read from: time() reads a coarser one that can
    // lag a second behind it.
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    OzmLogMsg* error = OzmLogMsg::CreateError("abc", "");
    log.Receive(error);
    error->Destroy();
    const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());

    // Read while the log is still open, so the line must have reached the file by the time Receive
    // returned.
    const std::string text = ReadAll(path);
    std::smatch match;
    // regex_match has to cover the whole file, so anything before or after this single line would
    // fail too.
    ASSERT_TRUE(std::regex_match(text, match, std::regex(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d): ERROR: abc\r\n)")))
        << text;
    const std::time_t stamped = ParseStamp(match[1]);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

TEST(LogFile, FillsPlaceholdersAndTurnsLineBreaksIntoCrLf)
{
    TempFolder folder;
    const std::string path = folder / "log.txt";
    BuiltInKinds kinds;
    OzmLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));

    // The text holds a backslash followed by the letter n, and further on a real line feed. The
    // first comes out as CR CR LF, the second as CR LF, and the percent signs pass through as
    // plain text.
    OzmLogMsg* message = OzmLogMsg::CreateInfo("one\\ntwo\nthree {n} %s%n", "");
    message->SetValue("n", "3");
    log.Receive(message);
    message->Destroy();

    const std::string text = ReadAll(path);
    // The stamp takes 19 characters, as in "2000-01-02 03:04:05". The size is checked first
    // because substr throws when its start lies beyond the end.
    ASSERT_GT(text.size(), 21u);
    EXPECT_EQ(text.substr(19), ": INFO: one\r\r\ntwo\r\nthree 3 %s%n\r\n");
}

TEST(LogFile, LogsOnlyLogMessagesWhileOpen)
{
    TempFolder folder;
    const std::string path = folder / "log.txt";
    OzmLogFile log;
    OzmLogMsg* message = OzmLogMsg::CreateError("x", "");
    log.Receive(message);  // not open: nothing happens
    ASSERT_TRUE(log.Open(path.c_str(), true));
    OzmMessage other("Other");
    // Given a raw text on purpose, so that its not being a log message is the one reason left for
    // skipping it.
    other.SetValue("OzmLogMsgRawMessage", "y");
    log.Receive(&other);
    log.Receive(nullptr);
    // A plain message that only carries a log class has no log operations.
    OzmMessage pretender("OzmLogMsg:Error");
    pretender.SetValue("OzmLogMsgRawMessage", "z");
    log.Receive(&pretender);
    EXPECT_EQ(ReadAll(path), "");

    // Without a registered kind the label is "LOG".
    log.Receive(message);
    message->Destroy();
    log.Close();
    // Closing a second time is allowed and does nothing.
    log.Close();
    const std::string text = ReadAll(path);
    ASSERT_GT(text.size(), 19u);
    EXPECT_EQ(text.substr(19), ": LOG: x\r\n");
}

TEST(LogFile, AppendsOrOverwritesAndCutsLongTexts)
{
    TempFolder folder;
    const std::string path = folder / "log.txt";
    WriteBytes(path, "old\n");
    OzmLogFile log;
    // With false the old content is kept and new lines go after it; with true, further down, the
    // file is emptied on opening.
    ASSERT_TRUE(log.Open(path.c_str(), false));
    const std::string longText(2000, 'a');
    OzmLogMsg* message = OzmLogMsg::CreateError(longText.c_str(), "");
    log.Receive(message);
    std::string text = ReadAll(path);
    // The expected line is found after the 4 old bytes and the 19 of the stamp.
    ASSERT_EQ(text.substr(0, 4), "old\n");
    // The text is cut to 1023 bytes.
    EXPECT_EQ(text.substr(4 + 19), ": LOG: " + std::string(1023, 'a') + "\r\n");

    // Opened again without a Close in between; the log switches over by itself.
    ASSERT_TRUE(log.Open(path.c_str(), true));
    EXPECT_EQ(ReadAll(path), "");
    message->Destroy();
}

TEST(LogFile, FailedOpenDropsEveryMessage)
{
    TempFolder folder;
    // The folder "missing" does not exist and Open does not create it.
    const std::string path = folder / "missing/log.txt";
    OzmLogFile log;
    EXPECT_FALSE(log.Open(path.c_str(), true));
    // The path is remembered even though opening failed.
    EXPECT_STREQ(log.GetPath().Buffer(), path.c_str());
    EXPECT_FALSE(log.Open(nullptr, true));
    OzmLogMsg* message = OzmLogMsg::CreateError("x", "");
    log.Receive(message);
    message->Destroy();
}

TEST(LogFile, ListensThroughAnEmitter)
{
    TempFolder folder;
    const std::string path = folder / "log.txt";
    // Kept on the heap so that the test can destroy it, and thereby close the file, before reading
    // the result.
    OzmLogFile* log = new OzmLogFile;
    ASSERT_TRUE(log->Open(path.c_str(), true));
    OzmMessageEmitter emitter;
    emitter.AddListener(log);
    emitter.Emit(OzmLogMsg::CreateInfo("one", ""));
    emitter.Emit(OzmLogMsg::CreateInfo("two", ""));
    // The emitter outlives the log and holds a plain pointer to it, so the log has to be taken out
    // before it is deleted.
    emitter.RemoveListener(log);
    emitter.Emit(OzmLogMsg::CreateInfo("three", ""));
    delete log;  // closes the file
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("one\r\n"), std::string::npos);
    EXPECT_NE(text.find("two\r\n"), std::string::npos);
    EXPECT_EQ(text.find("three"), std::string::npos);
}

// A log listener that shows its catalogue.
class CatalogueShower : public OzmLogListener
{
public:
    void Receive(const OzmMessage*) override {}
    using OzmLogListener::GetCatalog;
};

TEST(LogListener, OwnsTheLogCatalogue)
{
    OzmCountingHooks hooks;
    const long long before = hooks.Blocks() - hooks.Frees();
    {
        CatalogueShower listener;
        ASSERT_NE(listener.GetCatalog(), nullptr);
        EXPECT_STREQ(listener.GetCatalog()->GetPrefix().Buffer(), "OZMLOG");
    }
    // Compared after the listener's block has ended, which shows that its destructor gave back the
    // catalogue it had created.
    EXPECT_EQ(hooks.Blocks() - hooks.Frees(), before);
}

TEST(LogTimestamp, FitsTwentyBytes)
{
    // The 19 characters of the stamp and the closing NUL fill this exactly.
    char stamp[20];
    OzmLogTimestamp(stamp, sizeof(stamp));
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << stamp;
    // Ten bytes cannot hold the stamp, and the result is then an empty text and not a cut stamp;
    // the preset "keep" shows that the buffer was written.
    char small[10] = "keep";
    OzmLogTimestamp(small, sizeof(small));
    EXPECT_STREQ(small, "");
}
}  // namespace
