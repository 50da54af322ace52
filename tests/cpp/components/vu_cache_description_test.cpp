/*
 * Checks that vuCacheDescription reads and writes the XML description of a cache: its type,
 * format, time range, version, extras and channels. The reading tests put XML text into a
 * temporary folder through a shared fixture, call Read and inspect the resulting object. A table
 * of small documents, each with one fault, pins down what makes Read fail. The writing tests fill
 * a description with setters, call Write, and then look at the raw text or read it back with a
 * second object.
 */
#include <gtest/gtest.h>

#include <string>

#include "components/vu/vuCache/vu_cache_channel.h"
#include "components/vu/vuCache/vu_cache_description.h"
#include "support/temp_folder.h"
#include "vu_test_support.h"

namespace {

// The element is called foo on purpose: channels are taken from the children of Channels whatever
// their element name, and the channel's own name comes from ChannelName.
const char* const kChannel =
    "<Channels><foo ChannelName=\"pts\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"Points\" "
    "SamplingType=\"Regular\" SamplingRate=\"250\" StartTime=\"250\" EndTime=\"1000\"/></Channels>";

// The body is inserted as it stands, so callers must pass well-formed XML with special characters
// already escaped.
std::string Document(const std::string& root, const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<" + root + ">" + body + "</" + root + ">\n";
}

// Holds the folder and the description under test. Members are destroyed in reverse order, so the
// description goes before the folder its path points into.
class VuCacheDescriptionFile : public ::testing::Test
{
protected:
    // Sets out before calling Read, so the object can be inspected even when reading fails. The
    // fixture owns it, and the next call destroys it, which leaves pointers from earlier calls
    // dangling.
    bool ReadText(const std::string& text, vuCacheDescription*& out)
    {
        WriteBytes(mTemp / "cache.xml", text);
        mDescription = std::make_unique<vuCacheDescription>(Vu((mTemp / "cache.xml").c_str()));
        out = mDescription.get();
        return mDescription->Read();
    }

    TempFolder mTemp;
    std::unique_ptr<vuCacheDescription> mDescription;
};

TEST_F(VuCacheDescriptionFile, ReadsEitherRootWithDefaults)
{
    // Both root names must give the same result. The document leaves out Format and
    // cacheTimePerFrame to show their defaults, mcc and 250, and includes an unknown element that
    // must be skipped without failing the read.
    for (const char* root : {"Plumaret_Cache_File", "Tolva_Cache_File"})
    {
        vuCacheDescription* d = nullptr;
        ASSERT_TRUE(ReadText(Document(root, std::string("<cacheType Type=\"OneFile\"/>"
                                                        "<time Range=\"-250-1000\"/>"
                                                        "<cacheVersion Version=\"2.0\"/>"
                                                        "<extra>one &amp; two</extra><extra/>"
                                                        "<unknown/>") +
                                                kChannel),
                             d))
            << root;
        EXPECT_EQ(d->GetCacheType(), kVuCacheOneFile);
        EXPECT_EQ(Utf8(d->GetFormat()), "mcc");
        EXPECT_EQ(d->GetTimePerFrame(), 250);
        EXPECT_TRUE(d->HasTimeRange());
        // In the text -250-1000 the first minus is a sign and the second one the separator, so
        // splitting at the first minus would lose the start.
        EXPECT_EQ(d->GetStartTime(), -250);
        EXPECT_EQ(d->GetEndTime(), 1000);
        EXPECT_EQ(Utf8(d->GetVersion()), "2.0");
        // The empty extra element counts as an entry of its own, and entities in the text are
        // already resolved.
        ASSERT_EQ(d->GetExtras().size(), 2u);
        EXPECT_EQ(Utf8(d->GetExtras()[0]), "one & two");
        EXPECT_EQ(Utf8(d->GetExtras()[1]), "");
        ASSERT_EQ(d->GetChannelCount(), 1u);
        const vuCacheChannelEntry* c = d->GetChannel(0);
        EXPECT_EQ(Utf8(c->name), "pts");
        EXPECT_EQ(c->dataType, kVuFloatVectorArray);
        EXPECT_EQ(Utf8(c->interpretation), "Points");
        EXPECT_EQ(c->samplingType, kVuSamplingRegular);
        EXPECT_EQ(c->samplingRate, 250);
        EXPECT_EQ(c->startTime, 250);
        EXPECT_EQ(c->endTime, 1000);
        // An index past the last channel gives null rather than an error.
        EXPECT_EQ(d->GetChannel(1), nullptr);
    }
}

TEST_F(VuCacheDescriptionFile, SamplingWordsAndMissingSteps)
{
    vuCacheDescription* d = nullptr;
    // The blank before 200 is deliberate: leading white space in a number is accepted, while
    // trailing junk is not, as the failure table shows.
    ASSERT_TRUE(ReadText(
        Document("Plumaret_Cache_File",
                 "<cacheType Type=\"OneFilePerFrame\" Format=\"mcx\"/><cacheTimePerFrame TimePerFrame=\" 200\"/>"
                 "<Channels>"
                 "<a ChannelName=\"lower\" ChannelType=\"Double\" ChannelInterpretation=\"\" SamplingType=\"regular\" "
                 "SamplingRate=\"250\" StartTime=\"0\" EndTime=\"500\"/>"
                 "<b ChannelName=\"nostep\" ChannelType=\"Bogus\" ChannelInterpretation=\"x\" SamplingType=\"Regular\" "
                 "SamplingRate=\"0\" StartTime=\"0\" EndTime=\"1000\"/>"
                 "<c ChannelName=\"single\" ChannelType=\"Int32Array\" ChannelInterpretation=\"x\" "
                 "SamplingType=\"Regular\" SamplingRate=\"0\" StartTime=\"40\" EndTime=\"40\"/>"
                 "</Channels>"),
        d));
    EXPECT_EQ(d->GetCacheType(), kVuCacheOneFilePerFrame);
    EXPECT_EQ(Utf8(d->GetFormat()), "mcx");
    EXPECT_EQ(d->GetTimePerFrame(), 200);
    EXPECT_FALSE(d->HasTimeRange());
    ASSERT_EQ(d->GetChannelCount(), 3u);
    // The sampling word is case-sensitive: lower-case regular reads as irregular, even though this
    // channel has a usable step of 250.
    EXPECT_EQ(d->GetChannel(0)->samplingType, kVuSamplingIrregular);
    // No step between different start and end: the times come from the data files.
    EXPECT_EQ(d->GetChannel(1)->samplingType, kVuSamplingIrregular);
    // An unknown channel type does not fail the read; the channel is kept and marked as unknown
    // data.
    EXPECT_EQ(d->GetChannel(1)->dataType, kVuUnknownData);
    // With start and end both 40 there is one time and no step is needed, so a rate of 0 leaves
    // the channel regular.
    EXPECT_EQ(d->GetChannel(2)->samplingType, kVuSamplingRegular);
}

// One document that Read must refuse, given as root element name and body. The name becomes part
// of the test's name, so it must be unique and hold just letters, digits and underscores.
struct FailureCase
{
    const char* name;
    const char* root;
    const char* body;
};

std::ostream& operator<<(std::ostream& o, const FailureCase& c)
{
    return o << c.name;
}

// Adds the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class VuCacheDescriptionFailures : public VuCacheDescriptionFile, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(VuCacheDescriptionFailures, ReadFails)
{
    vuCacheDescription* d = nullptr;
    EXPECT_FALSE(ReadText(Document(GetParam().root, GetParam().body), d));
}

// Builds a channel whose names, type and sampling word are valid, so a failure comes from the
// attributes passed in. The argument must be a string literal, since it is joined to its
// neighbours by literal concatenation.
#define CHANNEL_WITH(attrs)                                                                                            \
    "<Channels><channel0 ChannelName=\"n\" ChannelType=\"Double\" ChannelInterpretation=\"i\" "                        \
    "SamplingType=\"Regular\" " attrs "/></Channels>"

// The numeric cases sit just outside int32: 2147483648 is one above the maximum and -2147483649
// one below the minimum. 4294967296 is 2^32, which would turn into a harmless-looking 0 if it were
// narrowed without a range check. The junk cases, 0x10 and 10frames, start with valid digits, so a
// parser that stops at the first bad character without checking for the end would accept them.
INSTANTIATE_TEST_SUITE_P(
    Table, VuCacheDescriptionFailures,
    ::testing::Values(FailureCase{"other_root", "Cache_File", "<cacheType Type=\"OneFile\"/>"},
                      FailureCase{"unknown_cache_type", "Tolva_Cache_File", "<cacheType Type=\"TwoFiles\"/>"},
                      FailureCase{"cache_type_without_type", "Tolva_Cache_File", "<cacheType Format=\"mcc\"/>"},
                      FailureCase{"version_missing", "Tolva_Cache_File", "<cacheVersion/>"},
                      FailureCase{"channel_without_end", "Tolva_Cache_File",
                                  CHANNEL_WITH("SamplingRate=\"1\" StartTime=\"0\"")},
                      FailureCase{"rate_past_int32", "Tolva_Cache_File",
                                  CHANNEL_WITH("SamplingRate=\"2147483648\" StartTime=\"0\" EndTime=\"0\"")},
                      FailureCase{"start_trailing_junk", "Tolva_Cache_File",
                                  CHANNEL_WITH("SamplingRate=\"1\" StartTime=\"0x10\" EndTime=\"0\"")},
                      FailureCase{"end_not_a_number", "Tolva_Cache_File",
                                  CHANNEL_WITH("SamplingRate=\"1\" StartTime=\"0\" EndTime=\"\"")},
                      FailureCase{"range_without_end", "Tolva_Cache_File", "<time Range=\"100\"/>"},
                      FailureCase{"range_past_int32", "Tolva_Cache_File", "<time Range=\"0-4294967296\"/>"},
                      FailureCase{"range_trailing_junk", "Tolva_Cache_File", "<time Range=\"0-10frames\"/>"},
                      FailureCase{"time_per_frame_past_int32", "Tolva_Cache_File",
                                  "<cacheTimePerFrame TimePerFrame=\"-2147483649\"/>"},
                      FailureCase{"time_per_frame_missing", "Tolva_Cache_File", "<cacheTimePerFrame/>"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// Covers a file that does not exist and one that breaks off inside a tag.
TEST_F(VuCacheDescriptionFile, MissingAndMalformedFilesFail)
{
    vuCacheDescription missing(Vu((mTemp / "none.xml").c_str()));
    EXPECT_FALSE(missing.Read());
    vuCacheDescription* d = nullptr;
    EXPECT_FALSE(ReadText("<Tolva_Cache_File><cacheType", d));
}

// An external entity is never fetched, nor an external DTD loaded.
TEST_F(VuCacheDescriptionFile, ExternalEntitiesAreNotFetched)
{
    // The entity's target really exists, so if it were fetched its text would show up in the
    // results; the DTD, in contrast, names a file that was never created.
    WriteBytes(mTemp / "secret.txt", "SECRET");
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Tolva_Cache_File SYSTEM \"" + (mTemp / "missing.dtd") +
                       "\" [<!ENTITY leak SYSTEM \"file://" + (mTemp / "secret.txt") +
                       "\">]>\n<Tolva_Cache_File><extra>a&leak;b</extra>"
                       "<cacheVersion Version=\"v&leak;\"/></Tolva_Cache_File>\n";
    vuCacheDescription* d = nullptr;
    // The result is ignored because the test does not settle whether such a document reads or
    // fails. Either way d is set, and the text must not appear in an element's content or in an
    // attribute.
    ReadText(text, d);
    for (const vuString& extra : d->GetExtras()) EXPECT_EQ(Utf8(extra).find("SECRET"), std::string::npos);
    EXPECT_EQ(Utf8(d->GetVersion()).find("SECRET"), std::string::npos);
}

TEST_F(VuCacheDescriptionFile, WrittenFileReadsBackEqual)
{
    std::string path = mTemp / "written.xml";
    vuCacheDescription out(Vu(path.c_str()));
    out.SetCacheType(kVuCacheOneFile);
    out.SetFormat(Vu("mcx"));
    out.SetTimePerFrame(125);
    out.SetVersion(Vu("2.0"));
    out.SetTimeRange(-250, 1000);
    // Markup characters, a quote and a two-byte UTF-8 character have to be escaped or encoded on
    // writing to come back unchanged.
    out.AddExtra(Vu("<b>&\"\xC3\xA9"));
    out.AddChannel(Vu("pts \xC3\xA9"), kVuFloatVectorArray, Vu("Points"), kVuSamplingRegular, 250, -250, 1000);
    // An irregular channel with rate 0 beside a regular one, so both sampling words make the round
    // trip.
    out.AddChannel(Vu("ids"), kVuInt32Array, Vu("Ids"), kVuSamplingIrregular, 0, 0, 40);
    ASSERT_TRUE(out.Write());
    std::string written = ReadBytes(path);
    // Reading accepts two root names, but writing uses this one. Channel elements are numbered
    // from 0 in the order they were added.
    EXPECT_NE(written.find("<Plumaret_Cache_File>"), std::string::npos);
    EXPECT_NE(written.find("<channel0 "), std::string::npos);
    EXPECT_NE(written.find("<channel1 "), std::string::npos);
    EXPECT_NE(written.find("Range=\"-250-1000\""), std::string::npos);

    vuCacheDescription in(Vu(path.c_str()));
    ASSERT_TRUE(in.Read());
    EXPECT_EQ(in.GetCacheType(), out.GetCacheType());
    EXPECT_EQ(Utf8(in.GetFormat()), "mcx");
    EXPECT_EQ(in.GetTimePerFrame(), 125);
    EXPECT_EQ(Utf8(in.GetVersion()), "2.0");
    EXPECT_TRUE(in.HasTimeRange());
    EXPECT_EQ(in.GetStartTime(), -250);
    EXPECT_EQ(in.GetEndTime(), 1000);
    ASSERT_EQ(in.GetExtras().size(), 1u);
    EXPECT_EQ(Utf8(in.GetExtras()[0]), "<b>&\"\xC3\xA9");
    ASSERT_EQ(in.GetChannelCount(), 2u);
    // Compares by position, so the order of the channels has to survive as well as their fields.
    for (size_t i = 0; i < 2; ++i)
    {
        const vuCacheChannelEntry* a = out.GetChannel(i);
        const vuCacheChannelEntry* b = in.GetChannel(i);
        EXPECT_EQ(Utf8(a->name), Utf8(b->name));
        EXPECT_EQ(a->dataType, b->dataType);
        EXPECT_EQ(Utf8(a->interpretation), Utf8(b->interpretation));
        EXPECT_EQ(a->samplingType, b->samplingType);
        EXPECT_EQ(a->samplingRate, b->samplingRate);
        EXPECT_EQ(a->startTime, b->startTime);
        EXPECT_EQ(a->endTime, b->endTime);
    }
}

TEST_F(VuCacheDescriptionFile, WritesNoTimeWithoutRangeAndRefusesUnknownTypes)
{
    std::string path = mTemp / "plain.xml";
    vuCacheDescription out(Vu(path.c_str()));
    // No setter has been called, so the file shows the defaults: one file per frame, 250 per
    // frame, no time element and an empty Channels element.
    ASSERT_TRUE(out.Write());
    std::string written = ReadBytes(path);
    EXPECT_EQ(written.find("<time"), std::string::npos);
    EXPECT_NE(written.find("<Channels/>"), std::string::npos);
    EXPECT_NE(written.find("Type=\"OneFilePerFrame\""), std::string::npos);
    EXPECT_NE(written.find("TimePerFrame=\"250\""), std::string::npos);

    vuCacheDescription badType(Vu((mTemp / "bad1.xml").c_str()));
    // Neither 3 as a cache type nor 2 as a sampling type can be written. Write must refuse them
    // without leaving a file behind, which the exists checks below confirm.
    badType.SetCacheType(3);
    EXPECT_FALSE(badType.Write());
    vuCacheDescription badSampling(Vu((mTemp / "bad2.xml").c_str()));
    badSampling.AddChannel(Vu("n"), kVuDouble, Vu("i"), 2, 0, 0, 0);
    EXPECT_FALSE(badSampling.Write());
    EXPECT_FALSE(std::filesystem::exists(mTemp / "bad1.xml"));
    EXPECT_FALSE(std::filesystem::exists(mTemp / "bad2.xml"));
    // Write does not create a missing parent folder; it fails.
    vuCacheDescription noFolder(Vu((mTemp / "none/x.xml").c_str()));
    EXPECT_FALSE(noFolder.Write());

    // A number without a known type still gets a printable name instead of null. The lower-case
    // type name in the last check is not matched to a type and gives 0.
    EXPECT_STREQ(vuCacheDescription::DataTypeName(7), "UnknownData");
    EXPECT_STREQ(vuCacheDescription::DataTypeName(3), "DoubleVectorArray");
    EXPECT_EQ(vuCacheDescription::DataTypeFromName("floatarray"), 0);
}

}  // namespace
