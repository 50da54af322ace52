// The XML reader: walking a document through its own views, and the safe
// parse (no entity expanded, no file or network reached, a DOCTYPE refused
// where large text is allowed).

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/xml_reader.h"
#include "fileio/read/read_report.h"
#include "support/temp_folder.h"

namespace {
const char kScene[] = R"(<?xml version="1.0"?>
<scene version="2">
  <!-- a comment -->
  <mesh name="box" id="m1">
    <points count="3">1 2 3</points>
    <points count="2">4 5</points>
    <note>a<![CDATA[<b>]]>c</note>
  </mesh>
  <light name="sun &amp; moon"/>
</scene>
)";

bool Parse(OzmXmlReader& reader, const std::string& text, const OzmXmlReadOptions& options = OzmXmlReadOptions())
{
    return reader.ParseMemory(text.data(), text.size(), options);
}

TEST(OzmXmlReader, WalksElementsAttributesAndText)
{
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, kScene)) << reader.ErrorText();
    OzmXmlElement scene = reader.Root();
    ASSERT_TRUE(scene.Is("scene"));
    EXPECT_STREQ(scene.Attribute("version"), "2");
    EXPECT_EQ(scene.Attribute("missing"), nullptr);

    OzmXmlElement mesh = scene.FirstChild();
    ASSERT_TRUE(mesh.Is("mesh"));
    EXPECT_EQ(mesh.Line(), 4);
    OzmXmlElement points = mesh.FirstChild("points");
    EXPECT_EQ(points.Text(), "1 2 3");
    points = points.Next("points");
    EXPECT_STREQ(points.Attribute("count"), "2");
    EXPECT_EQ(points.Text(), "4 5");
    EXPECT_FALSE(points.Next("points"));
    // Text in pieces (CDATA among it) comes joined.
    EXPECT_EQ(mesh.FirstChild("note").Text(), "a<b>c");
    EXPECT_TRUE(points.Parent().Is("mesh"));
    EXPECT_FALSE(scene.Parent());

    OzmXmlElement light = mesh.Next();
    ASSERT_TRUE(light.Is("light"));
    EXPECT_STREQ(light.Attribute("name"), "sun & moon");
    EXPECT_EQ(light.Text(), "");
    EXPECT_FALSE(light.Next());
}

TEST(OzmXmlReader, WalkGoesDownWhereAsked)
{
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, kScene));
    std::vector<std::string> names;
    reader.Walk(
        reader.Root(),
        [](OzmXmlElement element, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(element.Name());
            return !element.Is("mesh");
        },
        &names);
    EXPECT_EQ(names, (std::vector<std::string>{"scene", "mesh", "light"}));
}

std::vector<std::string> WalkedNames(const OzmXmlReader& reader, OzmXmlElement from)
{
    std::vector<std::string> names;
    reader.Walk(
        from,
        [](OzmXmlElement element, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(element.Name());
            return true;
        },
        &names);
    return names;
}

// A walk stays inside the element it starts from, and an entity's
// declared elements are not the document's: they are never walked.
TEST(OzmXmlReader, WalkStaysInsideItsStartAndOutOfEntities)
{
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, "<!DOCTYPE r [<!ENTITY x \"<i>in</i>\"><!ENTITY y \"&x;&x;\">]>"
                              "<r><a><b>t</b>&y;<c/></a><d>&x;u</d><e/></r>"))
        << reader.ErrorText();
    EXPECT_EQ(WalkedNames(reader, reader.Root()), (std::vector<std::string>{"r", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(WalkedNames(reader, reader.Root().FirstChild("a")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(WalkedNames(reader, reader.Root().FirstChild("e")), (std::vector<std::string>{"e"}));
    EXPECT_TRUE(WalkedNames(reader, OzmXmlElement()).empty());
    // The elements of an entity's text are no elements of the document.
    EXPECT_EQ(reader.ElementCount(), 6);
    EXPECT_EQ(reader.Depth(), 3);
}

TEST(OzmXmlReader, WalkReachesTheDeepestElementTheParserTakes)
{
    const int depth = 2000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<n>";
    for (int i = 0; i < depth; ++i) text += "</n>";
    OzmXmlReadOptions options;
    options.mLargeText = true;
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, text, options)) << reader.ErrorText();
    EXPECT_EQ(WalkedNames(reader, reader.Root()).size(), size_t(depth));
    EXPECT_EQ(reader.ElementCount(), depth);
    EXPECT_EQ(reader.Depth(), depth);
    // A failed parse holds no document, and counts none.
    EXPECT_FALSE(Parse(reader, "<a><b/></a><c/>", options));
    EXPECT_EQ(reader.ElementCount(), 0);
    EXPECT_EQ(reader.Depth(), 0);
}

// Texts and attribute values short enough to be kept inside their node,
// and just too long, whole or in pieces, read alike from a file and memory.
TEST(OzmXmlReader, ShortAndLongTextsReadWhole)
{
    TempFolder folder;
    const std::string path = folder / "short.xml";
    for (const size_t length : {size_t(1), size_t(7), size_t(8), size_t(14), size_t(15), size_t(16), size_t(40)})
    {
        const std::string plain(length, 'x');
        // An entity reference splits a text into pieces: first piece short.
        const std::string split[2] = {plain + "&amp;" + plain, plain + "&amp;"};
        const std::string document = "<r v=\"" + plain + "\" w=\"" + split[0] + "\"><a>" + plain + "</a><b>" +
                                     split[0] + "</b><c>" + split[1] + "<d/>" + plain + "</c></r>";
        ASSERT_TRUE(WriteBytes(path, document));
        OzmXmlReader fromFile, fromMemory;
        ASSERT_TRUE(fromFile.ParseFile(path.c_str())) << fromFile.ErrorText();
        ASSERT_TRUE(Parse(fromMemory, document)) << fromMemory.ErrorText();
        for (OzmXmlReader* reader : {&fromFile, &fromMemory})
        {
            const OzmXmlElement root = reader->Root();
            EXPECT_STREQ(root.Attribute("v"), plain.c_str()) << length;
            EXPECT_EQ(std::string(root.Attribute("w")), plain + "&" + plain) << length;
            EXPECT_EQ(root.FirstChild("a").Text(), plain) << length;
            EXPECT_STREQ(root.FirstChild("a").LeadingText(), plain.c_str()) << length;
            EXPECT_EQ(root.FirstChild("b").Text(), plain + "&" + plain) << length;
            EXPECT_EQ(root.FirstChild("c").Text(), plain + "&" + plain) << length;
            EXPECT_EQ(reader->ElementCount(), 5);
            EXPECT_EQ(reader->Depth(), 3);
        }
    }
}

// Attributes one by one, the value a DOCTYPE declares, and the leading
// text, as the readers of settings, translations and shading descriptions
// ask for them.
TEST(OzmXmlReader, AttributesAsViewsAndAsDeclared)
{
    const std::string text = "<!DOCTYPE r [<!ENTITY e \"ENT\"><!ATTLIST u d CDATA \"fallback\">]>\n"
                             "<r xmlns:p=\"urn:p\"><u p:v=\"in p\" v=\"a&e;b\" xml:lang=\"fr\">lead<x/>tail</u>"
                             "<w><![CDATA[cdata]]></w></r>";
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, text)) << reader.ErrorText();
    const OzmXmlElement u = reader.Root().FirstChild("u");
    ASSERT_TRUE(u);
    std::vector<std::string> seen;
    for (OzmXmlAttribute attribute = u.FirstAttribute(); attribute; attribute = attribute.Next())
        seen.push_back(std::string(attribute.InNamespace() ? "ns:" : "") + attribute.Name() + "=" + attribute.Value());
    // An entity reference adds nothing; a DOCTYPE's default is not one of
    // the element's own attributes.
    EXPECT_EQ(seen, (std::vector<std::string>{"ns:v=in p", "v=ab", "ns:lang=fr"}));
    EXPECT_STREQ(u.DeclaredAttribute("v").Buffer(), "in p");  // the first of that name, in any namespace
    EXPECT_STREQ(u.DeclaredAttribute("v", "urn:p").Buffer(), "in p");
    EXPECT_STREQ(u.DeclaredAttribute("lang", OzmXmlReader::kXmlNamespace).Buffer(), "fr");
    EXPECT_STREQ(u.DeclaredAttribute("lang").Buffer(), "fr");
    EXPECT_STREQ(u.DeclaredAttribute("d").Buffer(), "fallback");
    EXPECT_STREQ(u.DeclaredAttribute("none").Buffer(), "");
    EXPECT_STREQ(u.LeadingText(), "lead");
    EXPECT_EQ(reader.Root().FirstChild("w").LeadingText(), nullptr);  // CDATA is not text here
    EXPECT_EQ(u.FirstChild("x").LeadingText(), nullptr);
}

// Every element, and every name among those of the document and some it
// lacks: a declared name finds what its text finds.
TEST(OzmXmlReader, DeclaredNamesFindWhatTheirTextFinds)
{
    static const char* const kTexts[] = {"a", "b", "q:b", "v", "w", "q:w", "e", "x", "missing", ""};
    static const OzmXmlName kNames[] = {OzmXmlName("a"),       OzmXmlName("b"),   OzmXmlName("q:b"), OzmXmlName("v"),
                                        OzmXmlName("w"),       OzmXmlName("q:w"), OzmXmlName("e"),   OzmXmlName("x"),
                                        OzmXmlName("missing"), OzmXmlName("")};
    struct Seen
    {
        std::vector<std::string> mFound;
    };
    const auto look = [](OzmXmlElement element, void* data) {
        auto& seen = static_cast<Seen*>(data)->mFound;
        const auto key = [](OzmXmlElement found) { return found ? std::to_string(found.Line()) + found.Name() : "-"; };
        for (size_t n = 0; n < std::size(kTexts); ++n)
        {
            const char* byText = element.Attribute(kTexts[n]);
            const std::string value = byText ? byText : "(none)";
            const char* byName = element.Attribute(kNames[n]);
            EXPECT_EQ(byName ? byName : "(none)", value) << element.Name() << " " << kTexts[n];
            EXPECT_EQ(element.Is(kNames[n]), element.Is(kTexts[n])) << element.Name() << " " << kTexts[n];
            EXPECT_EQ(key(element.FirstChild(kNames[n])), key(element.FirstChild(kTexts[n])));
            EXPECT_EQ(key(element.Next(kNames[n])), key(element.Next(kTexts[n])));
            seen.push_back(std::string(element.Name()) + "/" + kTexts[n] + "=" + value + " " +
                           key(element.FirstChild(kTexts[n])));
        }
        return true;
    };
    // Prefixed names (bound or not), an attribute of one local name in two
    // namespaces, values in pieces, empty and missing ones.
    const std::string first = "<!DOCTYPE r [<!ENTITY e \"E\">]>\n"
                              "<r xmlns:p=\"urn:p\">\n<a v=\"1\" p:v=\"2\" w=\"\"/>\n<p:a p:v=\"3\" v=\"4&e;5\"/>\n"
                              "<q:b q:w=\"6\" w=\"7&#38;\"><x/>\n<b/>\n<x v=\"\"/></q:b>\n<b w=\"8\"><e/></b>\n</r>";
    // A second document in the same reader has names the first lacked.
    const std::string second = "<missing missing=\"9\">\n<e x=\"10\"/>\n<missing/></missing>";
    OzmXmlReader reader;
    Seen seen;
    ASSERT_TRUE(Parse(reader, first)) << reader.ErrorText();
    reader.Walk(reader.Root(), look, &seen);
    EXPECT_EQ(seen.mFound.size(), 9 * std::size(kTexts));
    // What the texts find, for the record: the first of a local name in
    // any namespace, nothing for a name the document lacks.
    EXPECT_EQ(seen.mFound[0 * std::size(kTexts) + 0], "r/a=(none) 3a");
    EXPECT_EQ(seen.mFound[1 * std::size(kTexts) + 3], "a/v=1 -");
    EXPECT_EQ(seen.mFound[2 * std::size(kTexts) + 3], "a/v=3 -");
    EXPECT_EQ(seen.mFound[3 * std::size(kTexts) + 2], "q:b/q:b=(none) -");
    EXPECT_EQ(seen.mFound[3 * std::size(kTexts) + 4], "q:b/w=7& -");
    seen.mFound.clear();
    ASSERT_TRUE(Parse(reader, second)) << reader.ErrorText();
    reader.Walk(reader.Root(), look, &seen);
    EXPECT_EQ(seen.mFound[8], "missing/missing=9 3missing");
}

TEST(OzmXmlReader, SaysWhyAndWhereADocumentFails)
{
    OzmXmlReader reader;
    EXPECT_FALSE(Parse(reader, "<a>\n<b>\n</a>"));
    EXPECT_FALSE(reader.Root());
    EXPECT_EQ(reader.ErrorLine(), 3);
    EXPECT_NE(std::string(reader.ErrorText()), "");
    OzmStatus status;
    OzmReadReport report(status, "broken.dae");
    reader.ReportFailure(report);
    EXPECT_EQ(std::string(status.GetErrorString()).rfind("broken.dae:3: ", 0), 0u) << status.GetErrorString();

    // A failed parse drops the document before it.
    ASSERT_TRUE(Parse(reader, "<ok/>"));
    EXPECT_FALSE(Parse(reader, ""));
    EXPECT_FALSE(reader.Root());
}

// Entities, external ones included, are never expanded: their text does
// not appear and no file is read.
TEST(OzmXmlReader, NoEntityIsExpanded)
{
    TempFolder folder;
    const std::string secret = folder / "secret.txt";
    WriteBytes(secret, "SECRET");
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ENTITY inner \"INNER\">\n"
                             "<!ENTITY outer SYSTEM \"file://" +
                             secret + "\">\n]>\n<a>x&inner;&outer;y</a>";
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, text)) << reader.ErrorText();
    EXPECT_EQ(reader.Root().Text(), "xy");
}

TEST(OzmXmlReader, LargeTextRefusesADoctype)
{
    const std::string declared = "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY a \"x\">\n]>\n<l>&a;</l>";
    // Entities that grow by a thousand: libxml2 refuses them itself.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY a \"aaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "]>\n<l>&c;</l>";
    const struct
    {
        const char* mName;
        const std::string& mText;
        OzmXmlReadOptions mOptions;
        bool mParses, mRefused;
    } cases[] = {
        {"declared, default", declared, {false, false}, true, false},
        {"declared, large text", declared, {true, false}, false, true},
        {"declared, refused by choice", declared, {false, true}, false, true},
        {"laughs, default", laughs, {false, false}, false, false},
        {"laughs, large text", laughs, {true, false}, false, true},
    };
    for (const auto& c : cases)
    {
        OzmXmlReader reader;
        EXPECT_EQ(Parse(reader, c.mText, c.mOptions), c.mParses) << c.mName;
        EXPECT_EQ(reader.RefusedDoctype(), c.mRefused) << c.mName;
        if (c.mRefused)
        {
            EXPECT_EQ(reader.ErrorLine(), 2) << c.mName;
        }
    }
    // Without a DOCTYPE large text is read.
    OzmXmlReader reader;
    EXPECT_TRUE(Parse(reader, kScene, {true, false}));
}

// A fault before the DOCTYPE (here in the XML declaration) ends the parse
// there: libxml2 would otherwise read on with the refusal switched off and
// decode a billion laughs named in an attribute.
TEST(OzmXmlReader, NothingIsParsedPastTheFirstFault)
{
    std::string laughs =
        "<?xml version=\x01\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n";
    for (char level = 'b'; level <= 'h'; ++level)
    {
        laughs += std::string("<!ENTITY ") + level + " \"";
        for (int i = 0; i < 20; ++i) laughs += std::string("&") + char(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<l name=\"&h;\">&h;</l>";
    for (const bool large : {false, true})
    {
        OzmXmlReader reader;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Parse(reader, laughs, {large, false}));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << large;
        EXPECT_EQ(reader.ErrorLine(), 1) << reader.ErrorText();
    }
}

// Values and nesting past libxml2's usual limits need large text.
// Entities nesting ten to a level, referenced in the content: each is
// checked once, not again at every reference, and none is expanded.
TEST(OzmXmlReader, NestedEntitiesInContentAreCheckedOnce)
{
    std::string text = "<!DOCTYPE l [\n<!ENTITY a0 \"lollollollollol\">\n";
    for (int level = 1; level <= 9; ++level)
    {
        text += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) text += "&a" + std::to_string(level - 1) + ";";
        text += "\">\n";
    }
    text += "]>\n<l>x&a9;y<m>&a9;</m></l>";
    OzmXmlReader reader;
    const auto start = std::chrono::steady_clock::now();
    const bool parsed = Parse(reader, text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (parsed)
    {
        EXPECT_EQ(reader.Root().Text(), "xy");
    }
}

// A reference in an attribute value adds no text either, in the value as
// declared too: libxml2's own getters would expand it again at every call
// (here eight times the entity's text each time), past the limits the
// parse holds to. Character references are read.
TEST(OzmXmlReader, EntitiesInAttributeValuesAreNotExpanded)
{
    const std::string text = "<!DOCTYPE l [\n<!ENTITY a \"" + std::string(20000, 'l') +
                             "\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                             "<!ATTLIST m d CDATA \"p&b;q&#38;\">\n]>\n"
                             "<l xmlns:n=\"urn:n\" v=\"x&b;y\" n:w=\"&b;z&amp;&#65;\"><m/><m d=\"&b;\"/></l>";
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, text)) << reader.ErrorText();
    const OzmXmlElement l = reader.Root();
    const OzmXmlElement declared = l.FirstChild("m"), own = declared.Next("m");
    const struct
    {
        OzmXmlElement mElement;
        const char* mName;
        const char* mSpace;
        const char* mValue;
    } cases[] = {
        {l, "v", nullptr, "xy"},  {l, "w", nullptr, "z&A"},
        {l, "w", "urn:n", "z&A"}, {declared, "d", nullptr, "pq&"},  // the DOCTYPE's default
        {own, "d", nullptr, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.mElement.DeclaredAttribute(c.mName, c.mSpace).Buffer(), c.mValue)
            << c.mName << (c.mSpace ? " in a namespace" : "");
    }
    EXPECT_STREQ(l.Attribute("v"), "xy");
}

TEST(OzmXmlReader, LargeTextHoldsLongArrays)
{
    std::string value = "<a v=\"";
    while (value.size() < 10'500'000) value += "0.5 1.5 2.5 3.5 4.5 5.5 6.5 7.5 ";
    value += "\"/>";
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    for (const std::string* text : {&value, &deep})
    {
        OzmXmlReader reader;
        EXPECT_FALSE(Parse(reader, *text));
        EXPECT_NE(std::string(reader.ErrorText()), "");
        ASSERT_TRUE(Parse(reader, *text, {true, false})) << reader.ErrorText();
    }
    OzmXmlReader reader;
    ASSERT_TRUE(Parse(reader, value, {true, false}));
    EXPECT_EQ(std::strlen(reader.Root().Attribute("v")), value.size() - 9);
}

TEST(OzmXmlReader, ReadsOnlyRegularFiles)
{
    TempFolder folder;
    const std::string path = folder / "scene.xml";
    WriteBytes(path, kScene);
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseFile(path.c_str())) << reader.ErrorText();
    EXPECT_TRUE(reader.Root().Is("scene"));
    EXPECT_FALSE(reader.ParseFile(folder.Path().c_str()));
    EXPECT_FALSE(reader.ParseFile((folder / "missing.xml").c_str()));
    EXPECT_FALSE(reader.ParseFile(nullptr));
    EXPECT_FALSE(reader.Root());
}
// Read from a file, text stays in the mapped file where libxml2 passes it
// through unchanged: every text, line and fault must come out as from
// memory, whatever libxml2 rewrites (line ends, references, encodings).
TEST(OzmXmlReader, AFileReadsAsItsBytesInMemory)
{
    std::string longText;
    while (longText.size() < 200'000) longText += "0.125 -2.5e3 17 ";
    std::string manyLines = "<a>";
    for (int i = 0; i < 70'000; ++i) manyLines += "<b>1 2</b>\n";
    manyLines += "<c>last</c>tail</a>";
    std::string huge = "<a>";
    while (huge.size() < 10'100'000) huge += "0.5 1.5 2.5 3.5 ";
    huge += "</a>";
    const std::string cases[] = {
        kScene,
        "<a>one\r\ntwo\rthree\n<b>x</b>after\r\n</a>",
        "<a>1 &lt; 2 &#65;&#x42; &amp;end<b/>more&gt;</a>",
        "<a>before<![CDATA[ <raw> ]]>after<b>in</b><![CDATA[c]]></a>",
        "\xEF\xBB\xBF<a>caf\xC3\xA9 na\xC3\xAFve <b>\xE2\x82\xAC 5</b></a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>caf\xE9 <b>plain</b> text</a>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\n  <b>" + longText + "</b>\r\n  <c>" + longText + "\r\n" +
            longText + "</c>\n</a>",
        manyLines,
        huge,
        "<a>text <b>unclosed</a>",
        "<a>text",
    };
    TempFolder folder;
    const std::string path = folder / "doc.xml";
    for (const std::string& text : cases)
    {
        const std::string what = text.substr(0, 48);
        ASSERT_TRUE(WriteBytes(path, text));
        for (const bool large : {false, true})
        {
            // Without large text libxml2 refuses such a document read from
            // a file and not from memory, whoever keeps the text.
            if (!large && text.size() > 10'000'000) continue;
            OzmXmlReader fromFile, fromMemory;
            const OzmXmlReadOptions options{large, false};
            const bool parsed = fromFile.ParseFile(path.c_str(), options);
            ASSERT_EQ(parsed, Parse(fromMemory, text, options)) << what;
            EXPECT_STREQ(fromFile.ErrorText(), fromMemory.ErrorText()) << what;
            EXPECT_EQ(fromFile.ErrorLine(), fromMemory.ErrorLine()) << what;
            if (!parsed) continue;
            struct Elements
            {
                std::vector<OzmXmlElement> mAll;
                static bool Add(OzmXmlElement element, void* data)
                {
                    static_cast<Elements*>(data)->mAll.push_back(element);
                    return true;
                }
            } a, b;
            fromFile.Walk(fromFile.Root(), Elements::Add, &a);
            fromMemory.Walk(fromMemory.Root(), Elements::Add, &b);
            ASSERT_EQ(a.mAll.size(), b.mAll.size()) << what;
            EXPECT_EQ(fromFile.ElementCount(), OzmInt64(a.mAll.size())) << what;
            EXPECT_EQ(fromMemory.ElementCount(), OzmInt64(b.mAll.size())) << what;
            EXPECT_EQ(fromFile.Depth(), fromMemory.Depth()) << what;
            for (size_t i = 0; i < a.mAll.size(); ++i)
            {
                EXPECT_EQ(a.mAll[i].Text(), b.mAll[i].Text()) << what << " element " << i;
                EXPECT_EQ(a.mAll[i].Line(), b.mAll[i].Line()) << what << " element " << i;
                const char* leadA = a.mAll[i].LeadingText();
                const char* leadB = b.mAll[i].LeadingText();
                ASSERT_EQ(leadA == nullptr, leadB == nullptr) << what << " element " << i;
                if (leadA)
                {
                    EXPECT_STREQ(leadA, leadB) << what << " element " << i;
                }
            }
        }
    }
}

}  // namespace
