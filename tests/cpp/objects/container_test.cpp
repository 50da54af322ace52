/*
 * Checks that a container makes its own template, and that parsing a template file yields the
 * names its templates extend. The fixture writes XML into a temporary folder, has one template
 * object parse it and returns the names as plain strings, while that object also keeps a list of
 * its own that grows from parse to parse. Both results are compared for files that give names,
 * files that give none and files that refer to external entities.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <libxml/parser.h>

#include "base/hook_new.h"
#include "objects/container.h"
#include "objects/manager.h"
#include "support/temp_folder.h"

namespace {

struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};

struct ContainerTest : ::testing::Test
{
    // Parses text as a template file; the names the caller receives.
    std::vector<std::string> Parse(const std::string& text)
    {
        std::string path = mFolder / "t.xml";
        WriteBytes(path, text);
        return ParsePath(path);
    }
    std::vector<std::string> ParsePath(const std::string& path)
    {
        // The parser fills this array with strings the caller has to free, so each is copied into
        // the result before the loop deletes it.
        OzmArray<OzmString*> names;
        mTemplate->ParseTemplateFile(path.c_str(), names);
        std::vector<std::string> result;
        for (int i = 0; i < names.GetCount(); ++i)
        {
            result.push_back(names.GetAt(i)->Buffer());
            OzmHookDelete(names.GetAt(i));
        }
        return result;
    }

    TempFolder mFolder;
    std::unique_ptr<OzmManager, ManagerDeleter> mManager{OzmManager::Create()};
    // Declared after the manager because members are initialised in order of declaration and this
    // initialiser needs the live manager. Each test gets a new template, so its list starts empty.
    OzmContainerTemplate* mTemplate = OzmContainerTemplate::Create(mManager.get(), "tpl");
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(ContainerTest, ContainerMakesItsTemplateAndDeclaresItsProperties)
{
    OzmContainer* container = OzmContainer::Create(mManager.get(), "crate");
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->mContainerTemplate, nullptr);
    EXPECT_STREQ(container->mContainerTemplate->GetName(), "crate");
    EXPECT_STREQ(container->GetTypeName(), "Container");
    EXPECT_STREQ(container->mContainerTemplate->GetTypeName(), "ContainerTemplate");

    for (const char* name : {"templateName", "templatePath", "templateVersion", "viewName"})
    {
        OzmProperty property = container->FindProperty(name);
        ASSERT_TRUE(property.IsValid()) << name;
        EXPECT_EQ(property.GetPropertyDataType().GetType(), eOzmString) << name;
        EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic)) << name;
        EXPECT_STREQ(OzmPropertyString(property).Get().Buffer(), "") << name;
    }
    for (const char* name :
         {"containerTemplateName", "containerTemplatePath", "containerTemplatePackageName", "containerTemplateVersion"})
        EXPECT_TRUE(mTemplate->FindProperty(name).IsValid()) << name;
}

TEST_F(ContainerTest, ExtendedTemplatesInDocumentOrder)
{
    Names names = Parse(R"(<?xml version="1.0"?>
<templates>
  <template name="a"><extends template="base"/><other/><extends template="mid"/></template>
  <note><extends template="ignored"/></note>
  <template name="b"><extends/><group><extends template="nested"/></group></template>
</templates>)");
    // The first template gives base and mid. The second gives an empty name for the extends
    // without an attribute, while the one inside group is passed over because it is no direct
    // child, and the one under note because note is no template.
    EXPECT_EQ(names, (Names{"base", "mid", ""}));
    ASSERT_EQ(mTemplate->GetExtendTemplateCount(), 3);
    EXPECT_STREQ(mTemplate->GetExtendTemplateName(1), "mid");
    EXPECT_TRUE(mTemplate->HasParsedDocument());

    // The template's list grows with each parse; the caller's array is not
    // emptied either (here a fresh one each time).
    EXPECT_EQ(Parse("<templates><template><extends template='x'/></template></templates>"), Names{"x"});
    EXPECT_EQ(mTemplate->GetExtendTemplateCount(), 4);
}

TEST_F(ContainerTest, FilesThatAddNothing)
{
    // A wrong root element, a root in the wrong case and a file that breaks off early each give no
    // names, even though the last one breaks off after a complete extends element.
    EXPECT_EQ(Parse("<template><extends template='x'/></template>"), Names{});
    EXPECT_EQ(Parse("<Templates><template><extends template='x'/></template></Templates>"), Names{});
    EXPECT_EQ(Parse("<templates><template><extends template='x'/>"), Names{});  // malformed
    EXPECT_FALSE(mTemplate->HasParsedDocument());
    EXPECT_EQ(ParsePath(mFolder / "missing.xml"), Names{});
    EXPECT_EQ(ParsePath(mFolder.Path()), Names{});  // a folder
    std::string pipe = mFolder / "pipe";
    // Opening a pipe for reading normally waits for a writer, so a parser that tried it would hang
    // the test, not merely fail it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ParsePath(pipe), Names{});  // would block a reader
    EXPECT_EQ(mTemplate->GetExtendTemplateCount(), 0);
}

TEST_F(ContainerTest, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    std::vector<std::string> requests;
    // A lambda turned into a C function pointer cannot capture, so it reaches the local vector
    // through this static pointer.
    static std::vector<std::string>* sRequests;
    sRequests = &requests;
    xmlExternalEntityLoader saved = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader([](const char* url, const char* id, xmlParserCtxtPtr) -> xmlParserInputPtr {
        sRequests->push_back(url ? url : id ? id : "?");
        return nullptr;
    });
    WriteBytes(mFolder / "secret.txt", "leaked");
    Names names = Parse("<?xml version='1.0'?>\n<!DOCTYPE templates SYSTEM 'outer.dtd' [\n"
                        "<!ENTITY secret SYSTEM 'secret.txt'>\n<!ENTITY % parameter SYSTEM 'p.dtd'>\n%parameter;\n]>\n"
                        "<templates><template>&secret;<extends template='kept'/></template></templates>");
    // The loader is global to libxml2. Left in place, it would let a later parse write to a vector
    // that no longer exists.
    xmlSetExternalEntityLoader(saved);
    EXPECT_EQ(names, Names{"kept"});
    EXPECT_TRUE(requests.empty()) << requests.front();
}
