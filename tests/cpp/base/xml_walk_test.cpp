/*
 * Checks OzmXmlWalkElements on libxml2 trees by passing it a callback that logs node names and
 * comparing the log with the expected order. The callback's return value steers the walk: true
 * lets it go on to the node's children, false passes them over. The tests free the documents
 * themselves, since the walk is given bare node pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "base/xml_walk.h"

namespace {
struct Visits
{
    std::vector<std::string> mNames;
    std::string mSkip;  // element whose children are skipped
};

bool Record(xmlNode* node, void* userData)
{
    // The walk hands userData through untouched, so it must point to a Visits. Text nodes are
    // logged by content with a leading "#", which turns "t" into "#t" and keeps it apart from an
    // element t.
    Visits& visits = *static_cast<Visits*>(userData);
    std::string name = node->type == XML_TEXT_NODE ? "#" + std::string(reinterpret_cast<const char*>(node->content))
                                                   : reinterpret_cast<const char*>(node->name);
    visits.mNames.push_back(name);
    return name != visits.mSkip;
}

xmlDoc* Parse(const std::string& text)
{
    return xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET);
}
}  // namespace

TEST(OzmXmlWalkElements, VisitsInDocumentOrderAndSkipsWhereAsked)
{
    xmlDoc* doc = Parse("<r><a><b>t</b><c/></a><d>u</d><e/></r>");
    ASSERT_NE(doc, nullptr);
    xmlNode* root = xmlDocGetRootElement(doc);

    Visits all;
    OzmXmlWalkElements(root, &Record, &all);
    EXPECT_EQ(all.mNames, (std::vector<std::string>{"r", "a", "b", "#t", "c", "d", "#u", "e"}));

    // Refusing "a" drops b, its text and c, but the walk still moves on to the sibling d.
    Visits skipA{{}, "a"};
    OzmXmlWalkElements(root, &Record, &skipA);
    EXPECT_EQ(skipA.mNames, (std::vector<std::string>{"r", "a", "d", "#u", "e"}));

    // A walk from an inner node stays inside it; a refused root ends it.
    Visits inner;
    OzmXmlWalkElements(root->children, &Record, &inner);
    EXPECT_EQ(inner.mNames, (std::vector<std::string>{"a", "b", "#t", "c"}));
    Visits none{{}, "r"};
    OzmXmlWalkElements(root, &Record, &none);
    EXPECT_EQ(none.mNames, (std::vector<std::string>{"r"}));
    OzmXmlWalkElements(nullptr, &Record, &none);
    EXPECT_EQ(none.mNames.size(), 1u);
    xmlFreeDoc(doc);
}

TEST(OzmXmlWalkElements, EntityReferencesAreNotEntered)
{
    // Without XML_PARSE_NOENT libxml2 keeps &y; and &x; as reference nodes, whose children lead
    // into the entity's declaration. Following them would log i or repeat x.
    xmlDoc* doc = Parse("<!DOCTYPE r [<!ENTITY x \"<i>in</i>\"><!ENTITY y \"&x;&x;\">]><r>&y;<z/>&x;</r>");
    ASSERT_NE(doc, nullptr);
    Visits visits;
    OzmXmlWalkElements(xmlDocGetRootElement(doc), &Record, &visits);
    EXPECT_EQ(visits.mNames, (std::vector<std::string>{"r", "y", "z", "x"}));
    xmlFreeDoc(doc);
}

TEST(OzmXmlWalkElements, DeepTreesNeedNoStack)
{
    xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("n"));
    xmlDocSetRootElement(doc, root);
    xmlNode* node = root;
    const int depth = 200000;
    // The tree is built by hand because the parser limits nesting. The root is the first of the
    // 200000 nodes, so the loop starts at 1.
    for (int i = 1; i < depth; ++i) node = xmlNewChild(node, nullptr, reinterpret_cast<const xmlChar*>("n"), nullptr);
    int count = 0;
    OzmXmlWalkElements(
        root,
        [](xmlNode*, void* data) {
            ++*static_cast<int*>(data);
            return true;
        },
        &count);
    EXPECT_EQ(count, depth);
    xmlFreeDoc(doc);
}
