// The animation library without a manager: animations, channels by target
// and the sources their samplers name, and samplers read and checked whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/collada/collada_animation_data.h"

namespace {
// Nothing compares values with count: the text goes in as it stands, so the caller has to supply
// count * stride numbers. With count 3 and stride 6 the array declares 18 numbers and the accessor
// 3 items of 6.
std::string FloatSource(const std::string& id, const char* values, int count, int stride = 1)
{
    return "<source id=\"" + id + "\"><float_array count=\"" + std::to_string(count * stride) + "\">" + values +
           "</float_array><technique_common><accessor count=\"" + std::to_string(count) + "\" stride=\"" +
           std::to_string(stride) + "\"/></technique_common></source>";
}

// Holds a reader and the library parsed from its tree. Load has to succeed before Read or the
// library is asked anything. The reader is declared first, so it is destroyed after the library.
struct Document
{
    OzmXmlReader mReader;
    OzmColladaAnimationLibrary mLibrary;

    // A document of the given libraries, parsed.
    ::testing::AssertionResult Load(const std::string& libraries, int maxDepth = 64)
    {
        const std::string xml = "<COLLADA>" + libraries + "</COLLADA>";
        // The reader's own error text travels in the result, so a failing ASSERT_TRUE prints why
        // the XML was refused. The library is left unparsed then.
        if (!mReader.ParseMemory(xml.data(), xml.size())) return ::testing::AssertionFailure() << mReader.ErrorText();
        // The depth limit is handed over at parse time, so a test that varies it needs a new
        // Document for each limit.
        mLibrary.Parse(mReader.Root(), maxDepth);
        return ::testing::AssertionSuccess();
    }
    // The sampler of the first channel of target.
    EOzmColladaSamplerRead Read(const char* target, OzmColladaSampler& sampler, OzmString& why)
    {
        // FindChannels answers with a half-open range of channel indices, first up to but not
        // including last; an equal pair means the target has no channel.
        int first = 0, last = 0;
        mLibrary.FindChannels(target, first, last);
        if (first == last)
        {
            // This text is the helper's own and tells a target without channels from a sampler the
            // library found broken, since both come back as eOzmColladaSamplerBroken. The depth
            // test compares it.
            why = "no channel";
            return eOzmColladaSamplerBroken;
        }
        // Only the first channel of the range is read. A test about several channels on one target
        // walks the range and calls the library itself.
        return mLibrary.ReadSampler(first, sampler, why);
    }
};

// An animation "a" with three times, the outputs given (three unless
// told) and a sampler of the given inputs after INPUT and OUTPUT.
std::string Animation(const char* outputs, int stride, const std::string& sources, const std::string& inputs,
                      const char* times = "0 1 2", int outputCount = 3)
{
    // The ids are fixed: sources a-in and a-out, sampler a-s, and one channel on n/translate.
    // Sources passed in must carry other ids, and inputs name them by '#'. The time source always
    // declares 3 keys while outputCount can differ, which is how a count mismatch is made: outputs
    // "0 1" with outputCount 2 against times "0 1 2".
    return "<library_animations><animation id=\"a\">" + FloatSource("a-in", times, 3) +
           FloatSource("a-out", outputs, outputCount, stride) + sources +
           R"(<sampler id="a-s"><input semantic="INPUT" source="#a-in"/><input semantic="OUTPUT" source="#a-out"/>)" +
           inputs + R"(</sampler><channel source="#a-s" target="n/translate"/></animation></library_animations>)";
}
}  // namespace

// Channels are grouped by target whatever animation they sit in, and within one target they keep
// document order. The document names n/b, n/a, #n/b and n/a in turn, so n/a yields inner then
// second, and n/b yields outer then inner.
TEST(ColladaAnimationLibrary, AnimationsAndChannelsByTarget)
{
    Document document;
    ASSERT_TRUE(document.Load(
        R"(<library_animations>
             <animation id="outer"><channel target="n/b" source="#s"/>
               <animation id="inner"><asset><unit meter="0.0254"/></asset>
                 <channel target="n/a" source="#s"/><channel target="#n/b" source="#s"/></animation>
             </animation>
             <animation id="second"><asset><contributor/></asset><channel target="n/a" source="#s"/></animation>
           </library_animations>)"));
    const OzmColladaAnimationLibrary& library = document.mLibrary;
    // Parents before children, and a '#' before the target dropped.
    const struct
    {
        const char* mTarget;
        std::vector<std::string> mAnimations;
    } cases[] = {{"n/a", {"inner", "second"}}, {"n/b", {"outer", "inner"}}, {"n/c", {}}, {"n", {}}};
    // The target "n" is a prefix of the others and still has to find nothing, so the look-up
    // compares whole targets. Both it and "n/c" expect an empty range.
    for (const auto& c : cases)
    {
        int first = -1, last = -1;
        library.FindChannels(c.mTarget, first, last);
        std::vector<std::string> got;
        for (int i = first; i < last; ++i)
        {
            // The stored target is compared without its '#', so the channel written as "#n/b" has
            // to read "n/b" here as well.
            EXPECT_STREQ(library.GetChannel(i).mTarget.Buffer(), c.mTarget);
            // A channel holds the index of the animation it was written in, which for a nested
            // animation is the inner one and not its parent.
            got.push_back(library.GetAnimation(library.GetChannel(i).mAnimation).mId.Buffer());
        }
        EXPECT_EQ(got, c.mAnimations) << c.mTarget;
    }
    // One channel in outer, two in inner and one in second: nesting neither drops a channel nor
    // counts it twice.
    EXPECT_EQ(library.GetChannelCount(), 4);

    // Each animation with where it starts and its own unit, if any.
    const struct
    {
        const char* mId;
        long mLine;
        bool mHasUnit;
        // The unit is given in metres and expected in centimetres: 0.0254 * 100 = 2.54 for inner.
        // The animation "second" has an <asset> without a <unit>, so the asset alone must not set
        // mHasUnit, and outer must not take over the unit of its child.
        double mCentimetres;
    } animations[] = {{"outer", 2, false, 1.0}, {"inner", 3, true, 2.54}, {"second", 6, false, 1.0}};
    // The count is asserted before the loop because GetAnimation is then called with the indices 0
    // to 2.
    ASSERT_EQ(library.GetAnimationCount(), 3);
    for (int a = 0; a < 3; ++a)
    {
        const OzmColladaAnimationLibrary::Animation& got = library.GetAnimation(a);
        EXPECT_STREQ(got.mId.Buffer(), animations[a].mId);
        EXPECT_EQ(got.mLine, animations[a].mLine) << animations[a].mId;
        EXPECT_EQ(got.mHasUnit, animations[a].mHasUnit) << animations[a].mId;
        // The 1.0 in the rows without a unit is never compared; mUnit is looked at only where
        // mHasUnit is set.
        if (got.mHasUnit)
        {
            EXPECT_DOUBLE_EQ(got.mUnit.GetScaleFactor(), animations[a].mCentimetres);
        }
    }
}

// The id "dup" stands for 1 in the geometry and 2 in the animation, and "skin-only" for 7 in the
// controller, so each number read tells which source was taken. These sources have no accessor and
// are read as plain lists of one number per key.
TEST(ColladaAnimationLibrary, SamplersReadTheLastIndexedSourceOfAnIdOnce)
{
    Document document;
    ASSERT_TRUE(document.Load(
        R"(<library_geometries><geometry><mesh><source id="dup"><float_array count="1">1</float_array></source></mesh></geometry></library_geometries>
           <library_animations>
             <animation id="a"><source id="dup"><float_array count="1">2</float_array></source>
               <sampler id="s"><input semantic="INPUT" source="#dup"/><input semantic="OUTPUT" source="#skin-only"/></sampler>
               <sampler id="s2"><input semantic="INPUT" source="#dup"/><input semantic="OUTPUT" source="#dup"/></sampler>
               <channel target="n/a" source="#s"/><channel target="n/b" source="#s2"/>
             </animation>
           </library_animations>
           <library_controllers><controller><skin><source id="skin-only"><float_array count="1">7</float_array></source></skin></controller></library_controllers>)"));
    // A found source gives an index from 0 up and a missing one a negative number, so callers test
    // the sign.
    EXPECT_GE(document.mLibrary.FindSource("skin-only"), 0);
    EXPECT_LT(document.mLibrary.FindSource("missing"), 0);
    OzmColladaSampler a, b;
    OzmString why;
    ASSERT_EQ(document.Read("n/a", a, why), eOzmColladaSamplerRead) << why.Buffer();
    // Animation sources are indexed before those of the geometries and
    // controllers: of equal ids the geometry's, indexed later, wins.
    ASSERT_EQ(a.mKeys, 1);
    // 1 is the geometry's number. The animation's own "dup" would give 2, although it sits right
    // beside the sampler.
    EXPECT_EQ(a.Time(0), 1.0);
    // The sampler's OUTPUT names a source that stands in a later library, so all libraries have to
    // be indexed before a sampler is read.
    EXPECT_EQ(a.Value(0, 0), 7.0);
    // The address is kept, not the number, because equal numbers could also come from a second
    // copy. Sampler a stays in scope while the address is compared.
    const double* dup = a.mInput.mValues;
    // A source named by several channels is read once for them all.
    ASSERT_EQ(document.Read("n/b", b, why), eOzmColladaSamplerRead) << why.Buffer();
    // The id "dup" is named three times over the two samplers: as INPUT of s, and as both INPUT
    // and OUTPUT of s2. All three must point at the same numbers.
    EXPECT_EQ(b.mInput.mValues, dup);
    EXPECT_EQ(b.mOutput.mValues, dup);
    // Read again after its last channel, a source is read anew, alike.
    for (const char* target : {"n/a", "n/b", "n/a"})
    {
        // Only numbers are compared in this loop, not addresses, since a source read anew may lie
        // elsewhere. The output is 7 for n/a and 1 for n/b, whose OUTPUT is "dup" itself.
        OzmColladaSampler again;
        ASSERT_EQ(document.Read(target, again, why), eOzmColladaSamplerRead) << target;
        EXPECT_EQ(again.Time(0), 1.0) << target;
        EXPECT_EQ(again.Value(0, 0), std::string(target) == "n/a" ? 7.0 : 1.0) << target;
    }
}

// Samplers read one after another, longer and shorter, each hold exactly
// their own numbers: the storage a dropped source leaves is filled anew.
TEST(ColladaAnimationLibrary, SamplersReadInTurnHoldOnlyTheirOwnNumbers)
{
    struct Case
    {
        // The third character of the target serves as the id prefix, so it must differ from case
        // to case: "n/a" gives a-in, a-out and a-s.
        const char* target;
        // Both lists of a case need the same length, because the one key count is used for the
        // time source and the output source alike.
        std::vector<double> times, values;
    };
    const std::vector<Case> cases = {{"n/a", {0, 1, 2, 3}, {10, 11, 12, 13}},
                                     {"n/b", {5, 6}, {-1, -2}},
                                     {"n/c", {0.5, 1.5, 2.5, 3.5, 4.5}, {7, 8, 9, 10, 11}}};
    // std::to_string writes six decimals, which is exact for the whole and half numbers used here
    // (0.5 becomes "0.500000"). That is why the checks below can ask for equality and not for
    // closeness.
    auto text = [](const std::vector<double>& numbers) {
        std::string out;
        for (double number : numbers) out += std::to_string(number) + " ";
        return out;
    };
    std::string animations = "<library_animations>";
    for (const Case& c : cases)
    {
        const std::string id = std::string(1, c.target[2]);
        const int keys = int(c.times.size());
        // The c_str() pointers belong to temporary strings that live until the end of this whole
        // statement, and FloatSource copies the text into its result before that.
        animations += "<animation id=\"" + id + "\">" + FloatSource(id + "-in", text(c.times).c_str(), keys) +
                      FloatSource(id + "-out", text(c.values).c_str(), keys) + "<sampler id=\"" + id +
                      "-s\"><input semantic=\"INPUT\" source=\"#" + id +
                      "-in\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-out\"/></sampler><channel source=\"#" +
                      id + "-s\" target=\"" + c.target + "\"/></animation>";
    }
    Document document;
    ASSERT_TRUE(document.Load(animations + "</library_animations>"));
    // The key counts run 4, 2, 5 and then 4, 2, 5 again, so a short read follows a longer one, a
    // long one follows a shorter, and in the second round each target is read after the others
    // have been.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
        {
            // A new sampler for each read, so that no field can still hold what the previous
            // target left in it.
            OzmColladaSampler sampler;
            OzmString why;
            ASSERT_EQ(document.Read(c.target, sampler, why), eOzmColladaSamplerRead) << c.target << why.Buffer();
            // Both lengths are asserted before the keys are compared. Numbers left over from a
            // longer read would show here as a count too high, and the loop below would not reach
            // them.
            ASSERT_EQ(sampler.mKeys, int(c.times.size())) << c.target;
            ASSERT_EQ(sampler.mOutput.mCount, int(c.values.size())) << c.target;
            for (int k = 0; k < sampler.mKeys; ++k)
            {
                EXPECT_EQ(sampler.Time(k), c.times[size_t(k)]) << c.target << " key " << k;
                EXPECT_EQ(sampler.Value(k, 0), c.values[size_t(k)]) << c.target << " key " << k;
            }
        }
}

// Animations and sources are found inside one another down to the depth
// limit (an element of the library at depth 1); of equal ids the last in
// document order wins.
TEST(ColladaAnimationLibrary, AnimationsAndSourcesAtAnyDepthUpToTheLimit)
{
    // The three sources called "dup" hold different numbers: 3 in the inner animation at depth 3,
    // 1 in the outer one at depth 2, and 2 nested in that source at depth 3. The only sampler and
    // channel belong to inner, so without inner there is nothing to read.
    const std::string libraries = R"(<library_animations><animation id="outer">
          <animation id="inner"><source id="dup"><float_array count="1">3</float_array></source>
            <sampler id="s"><input semantic="INPUT" source="#dup"/><input semantic="OUTPUT" source="#dup"/></sampler>
            <channel target="n/a" source="#s"/></animation>
          <source id="dup"><float_array count="1">1</float_array>
            <source id="dup"><float_array count="1">2</float_array></source></source>
        </animation></library_animations>)";
    const struct
    {
        int mMaxDepth;
        int mAnimations;
        // Expected as time and as value alike, since the sampler names "dup" for both INPUT and
        // OUTPUT.
        double mValue;  // 0: no channel
    } cases[] = {{64, 2, 2.0}, {3, 2, 2.0}, {2, 2, 1.0}, {1, 1, 0.0}};
    // At limits 64 and 3 the nested source is the last "dup", giving 2. At limit 2 it is out of
    // reach and the outer animation's 1 is the last. At limit 1 the inner animation itself is not
    // found, so one animation and no channel remain.
    for (const auto& c : cases)
    {
        Document document;
        ASSERT_TRUE(document.Load(libraries, c.mMaxDepth));
        EXPECT_EQ(document.mLibrary.GetAnimationCount(), c.mAnimations) << c.mMaxDepth;
        OzmColladaSampler sampler;
        OzmString why;
        const EOzmColladaSamplerRead read = document.Read("n/a", sampler, why);
        // 0 can mark the row without a channel because none of the sources holds a 0.
        if (c.mValue == 0.0)
        {
            // Comparing the text proves that the channel itself was not found; a sampler failing
            // for another reason returns the same enum value.
            EXPECT_STREQ(why.Buffer(), "no channel") << c.mMaxDepth;
            continue;
        }
        ASSERT_EQ(read, eOzmColladaSamplerRead) << c.mMaxDepth << " " << why.Buffer();
        EXPECT_EQ(sampler.Time(0), c.mValue) << c.mMaxDepth;
        EXPECT_EQ(sampler.Value(0, 0), c.mValue) << c.mMaxDepth;
    }
}

// Two channels in animation "a" aim at n/x, the first through s1 and the second through s2. Both
// stay in the range, but either one reads s1. The channel on n/y stands between them and must not
// be counted in.
TEST(ColladaAnimationLibrary, ChannelsOfOneTargetInAnAnimationReadTheFirstSampler)
{
    Document document;
    ASSERT_TRUE(document.Load(
        "<library_animations><animation id=\"a\">" + FloatSource("t", "0 1", 2) + FloatSource("one", "1 1", 2) +
        FloatSource("two", "2 2", 2) +
        R"(<sampler id="s1"><input semantic="INPUT" source="#t"/><input semantic="OUTPUT" source="#one"/></sampler>
           <sampler id="s2"><input semantic="INPUT" source="#t"/><input semantic="OUTPUT" source="#two"/></sampler>
           <channel target="n/x" source="#s1"/><channel target="n/y" source="#s2"/><channel target="n/x" source="#s2"/>
           </animation></library_animations>)"));
    int first = 0, last = 0;
    document.mLibrary.FindChannels("n/x", first, last);
    ASSERT_EQ(last - first, 2);
    // Every channel of the range is read directly, because the Read helper stops at the first and
    // would miss what the second one does.
    for (int c = first; c < last; ++c)
    {
        OzmColladaSampler sampler;
        OzmString why;
        ASSERT_EQ(document.mLibrary.ReadSampler(c, sampler, why), eOzmColladaSamplerRead) << why.Buffer();
        // Output "one" holds only 1s and "two" only 2s, so a 2 from the second channel would mean
        // it had followed its own source attribute.
        EXPECT_EQ(sampler.Value(1, 0), 1.0);
    }
}

// Every source has its own stride here: 1 for times, 3 for outputs, 2 for names and 6 for
// tangents. Each must be stepped by its own accessor and still give the same three keys.
TEST(ColladaSampler, KeysNamesAndTangentsByStride)
{
    Document document;
    ASSERT_TRUE(document.Load(
        Animation("0 0 0 1 2 3 2 4 6", 3,
                  R"(<source id="a-i"><Name_array count="6">BEZIER x LINEAR y STEP z</Name_array>
             <technique_common><accessor count="3" stride="2"/></technique_common></source>)" +
                      FloatSource("a-it", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", 3, 6),
                  R"(<input semantic="INTERPOLATION" source="#a-i"/><input semantic="IN_TANGENT" source="#a-it"/>)")));
    OzmColladaSampler sampler;
    OzmString why;
    ASSERT_EQ(document.Read("n/translate", sampler, why), eOzmColladaSamplerRead) << why.Buffer();
    ASSERT_EQ(sampler.mKeys, 3);
    EXPECT_EQ(sampler.Time(2), 2.0);
    // Key 1, component 2 is number 1 * 3 + 2 = 5 of the outputs, counted from 0, which is 3.
    EXPECT_EQ(sampler.Value(1, 2), 3.0);
    EXPECT_EQ(sampler.Name(0), "BEZIER");
    // With stride 2 the name of key 1 is word 2 of the array. The words x, y and z fill the second
    // place of each item and must not turn up as names.
    EXPECT_EQ(sampler.Name(1), "LINEAR");
    EXPECT_EQ(sampler.Name(2), "STEP");
    EXPECT_TRUE(sampler.mHasIn);
    // Only IN_TANGENT was given. The two flags are separate, so one tangent input does not imply
    // the other.
    EXPECT_FALSE(sampler.mHasOut);
    EXPECT_EQ(sampler.mIn.mStride, 6);  // a (time, value) pair a component
    // At takes a flat index into the numbers, not a key. The tangents count up from 0, so index 7,
    // the second number of key 1 (1 * 6 + 1), holds 7.
    EXPECT_EQ(OzmColladaSampler::At(sampler.mIn, 7), 7.0);

    // Without INTERPOLATION every key is linear.
    Document plain;
    ASSERT_TRUE(plain.Load(Animation("0 5 10", 1, "", "")));
    OzmColladaSampler linear;
    ASSERT_EQ(plain.Read("n/translate", linear, why), eOzmColladaSamplerRead);
    EXPECT_EQ(linear.Name(2), "LINEAR");
}

// The documents are all well-formed XML, so each fault lies in how sources, samplers and channels
// fit together and has to be found by ReadSampler.
TEST(ColladaSampler, FaultsEndTheReadWithWhy)
{
    // Without an accessor the three words are taken one per key, which is correct for three keys.
    // The tangent cases use it so that only their tangent is at fault.
    const std::string names3 = R"(<source id="a-i"><Name_array count="3">LINEAR LINEAR LINEAR</Name_array></source>)";
    const std::string interpolation = R"(<input semantic="INTERPOLATION" source="#a-i"/>)";
    struct Case
    {
        const char* mId;
        std::string mLibraries;
        EOzmColladaSamplerRead mRead;
        // Compared as the whole text. It is empty for times out of order, where the enum value
        // alone tells what happened.
        const char* mWhy;
    };
    // Times must strictly rise, so "0 1 1" is unordered because of its repeated 1. In the short
    // cases the accessor asks for 3 * 3 = 9 outputs where 7 are held, and for 3 * 2 = 6 tangent
    // numbers where 5 are held; the last items start at 6 and 4. A tangent stride of 3 does not
    // fit an OUTPUT stride of 1.
    const Case cases[] = {
        {"no_sampler",
         R"(<library_animations><animation id="a"><channel source="#s" target="n/translate"/></animation></library_animations>)",
         eOzmColladaSamplerBroken, "there is no sampler \"s\""},
        {"channel_source_names_a_source",
         R"(<library_animations><animation id="a"><source id="s"/><channel source="#s" target="n/translate"/></animation></library_animations>)",
         eOzmColladaSamplerBroken, "there is no sampler \"s\""},
        {"missing_input_source", Animation("0 1 2", 1, "", R"(<input semantic="IN_TANGENT" source="#gone"/>)"),
         eOzmColladaSamplerBroken, "it names the missing source \"gone\""},
        {"no_output",
         "<library_animations><animation id=\"a\">" + FloatSource("a-in", "0 1 2", 3) +
             R"(<sampler id="a-s"><input semantic="INPUT" source="#a-in"/></sampler>
                <channel source="#a-s" target="n/translate"/></animation></library_animations>)",
         eOzmColladaSamplerBroken, "its sampler lacks an INPUT or OUTPUT"},
        {"broken_output_source",
         R"(<library_animations><animation id="a"><source id="a-in"><float_array count="1">0</float_array></source>
              <source id="a-out"><float_array count="9">0</float_array></source>
              <sampler id="a-s"><input semantic="INPUT" source="#a-in"/><input semantic="OUTPUT" source="#a-out"/></sampler>
              <channel source="#a-s" target="n/translate"/></animation></library_animations>)",
         eOzmColladaSamplerBroken, "an array count above the numbers it holds"},
        {"output_count_differs", Animation("0 1", 1, "", "", "0 1 2", 2), eOzmColladaSamplerBroken,
         "its OUTPUT count differs from its INPUT count"},
        {"times_not_increasing", Animation("0 1 2", 1, "", "", "0 1 1"), eOzmColladaSamplerUnordered, ""},
        {"interpolation_stride_zero",
         Animation("0 1 2", 1,
                   R"(<source id="a-i"><Name_array count="3">LINEAR LINEAR LINEAR</Name_array>
                       <technique_common><accessor count="3" stride="0"/></technique_common></source>)",
                   interpolation),
         eOzmColladaSamplerBroken, "its INTERPOLATION stride is below 1"},
        {"more_names_than_keys",
         Animation("0 1 2", 1,
                   R"(<source id="a-i"><Name_array count="4">LINEAR LINEAR LINEAR STEP</Name_array></source>)",
                   interpolation),
         eOzmColladaSamplerBroken, "its INTERPOLATION source holds more names than keys"},
        {"fewer_names_than_keys",
         Animation("0 1 2", 1, R"(<source id="a-i"><Name_array count="2">LINEAR LINEAR</Name_array></source>)",
                   interpolation),
         eOzmColladaSamplerBroken, "its INTERPOLATION source holds fewer names than keys"},
        {"tangent_count_differs",
         Animation("0 1 2", 1, names3 + FloatSource("a-ot", "0 1", 2),
                   interpolation + R"(<input semantic="OUT_TANGENT" source="#a-ot"/>)"),
         eOzmColladaSamplerBroken, "OUT_TANGENT count differs from its INPUT count"},
        // Each source's last item starts inside its numbers but ends past them.
        {"output_short_of_its_last_item",
         "<library_animations><animation id=\"a\">" + FloatSource("a-in", "0 1 2", 3) +
             R"(<source id="a-out"><float_array count="7">0 0 0 1 1 1 2</float_array>
                  <technique_common><accessor count="3" stride="3"/></technique_common></source>
                <sampler id="a-s"><input semantic="INPUT" source="#a-in"/><input semantic="OUTPUT" source="#a-out"/></sampler>
                <channel source="#a-s" target="n/translate"/></animation></library_animations>)",
         eOzmColladaSamplerBroken, "an accessor reaching past the numbers of its array"},
        {"tangent_short_of_its_last_item",
         Animation("0 1 2", 1, names3 + R"(<source id="a-ot"><float_array count="5">0 1 2 3 4</float_array>
                                 <technique_common><accessor count="3" stride="2"/></technique_common></source>)",
                   interpolation + R"(<input semantic="OUT_TANGENT" source="#a-ot"/>)"),
         eOzmColladaSamplerBroken, "an accessor reaching past the numbers of its array"},
        {"tangent_stride_mismatch",
         Animation("0 1 2", 1, names3 + FloatSource("a-it", "0 1 2 3 4 5 6 7 8", 3, 3),
                   interpolation + R"(<input semantic="IN_TANGENT" source="#a-it"/>)"),
         eOzmColladaSamplerBroken, "IN_TANGENT stride does not match the OUTPUT stride"},
    };
    for (const Case& c : cases)
    {
        Document document;
        // Asserted, because a document that did not parse would give "no channel" below and hide
        // the fault the case is about.
        ASSERT_TRUE(document.Load(c.mLibraries)) << c.mId;
        OzmColladaSampler sampler;
        OzmString why;
        // EXPECT and not ASSERT, so that the text is still compared after a wrong result and the
        // remaining cases still run.
        EXPECT_EQ(document.Read("n/translate", sampler, why), c.mRead) << c.mId;
        EXPECT_STREQ(why.Buffer(), c.mWhy) << c.mId;
    }
}
