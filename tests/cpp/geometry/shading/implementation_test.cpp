/*
 * Checks how an implementation creates, numbers and finds its binding tables and operators. Each
 * test builds objects in the fixture's manager, adds tables or operators through the
 * implementation, and reads them back by index, target name or target type. An object name is a
 * prefix and a number, which the two helpers take apart, while lookups compare the target
 * properties. The numbers come from state that outlives a test, so the tests compare them only
 * with each other.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cpp/geometry/shading/shading_fixture.h"
#include "objects/document.h"

namespace {
// The number after the last blank of an object name.
int NumberOf(const OzmObject* object)
{
    // A name such as "default 7" gives 7. A name without a blank gives -1, so a missing number
    // shows up as a failed comparison and not as a null pointer read.
    const char* blank = std::strrchr(object->GetName(), ' ');
    return blank ? std::atoi(blank + 1) : -1;
}

std::string Prefix(const OzmObject* object)
{
    // Without a blank, rfind returns npos and substr keeps the whole name.
    const std::string name = object->GetName();
    return name.substr(0, name.rfind(' '));
}

using ImplementationTest = ShadingTest;

TEST_F(ImplementationTest, DefaultsAndConstants)
{
    OzmImplementation* implementation = OzmImplementation::Create(mManager, "impl");
    EXPECT_EQ(Text(implementation->Language), "MentalRaySL");
    EXPECT_EQ(Text(implementation->RenderAPI), "MentalRay");
    EXPECT_EQ(Text(implementation->LanguageVersion), "");
    EXPECT_EQ(Text(implementation->RenderAPIVersion), "");
    EXPECT_EQ(Text(implementation->RootBindingName), "");
    EXPECT_STREQ(implementation->RenderName.Buffer(), "");
    OzmProperty constants = implementation->GetConstants();
    ASSERT_TRUE(constants.IsValid());
    EXPECT_EQ(constants.GetPropertyDataType(), OzmCompoundDT);
    EXPECT_STREQ(OzmImplementation::ClassId.GetObjectTypePrefix(), "Implementation::");
}

TEST_F(ImplementationTest, TablesAndOperatorsAreNumberedByTwoCounters)
{
    OzmImplementation* implementation = OzmImplementation::Create(mManager, "impl");
    OzmBindingTable* first = implementation->AddNewTable("default", "shader");
    OzmBindingOperator* op = implementation->AddNewBindingOperator("angle", "AssignOp");
    OzmBindingTable* second = implementation->AddNewTable("root", "");
    OzmBindingOperator* nextOp = implementation->AddNewBindingOperator("angle", "AddOp");
    // Everything below dereferences these four pointers, so a failed creation has to end the test
    // here.
    ASSERT_TRUE(first && second && op && nextOp);
    EXPECT_EQ(Prefix(first), "default");
    // The operator made between the two tables takes no table number, which is what shows that the
    // counters are separate. The start value depends on what ran earlier in the process, so only
    // the step of one is checked.
    EXPECT_EQ(NumberOf(second), NumberOf(first) + 1);
    EXPECT_EQ(Prefix(op), "angle");
    EXPECT_EQ(NumberOf(nextOp), NumberOf(op) + 1);
    // Counters live as long as the process, whatever manager asks.
    OzmManager* other = OzmManager::Create();
    OzmImplementation* elsewhere = OzmImplementation::Create(other, "elsewhere");
    // The last table made anywhere was "second", so this one follows it directly although its
    // manager is new.
    EXPECT_EQ(NumberOf(elsewhere->AddNewTable("x", "")), NumberOf(second) + 1);
    // The fixture destroys only its own manager, so this one has to go here, after the last use of
    // its objects.
    other->Destroy();

    EXPECT_EQ(Text(first->TargetName), "default");
    EXPECT_EQ(Text(first->TargetType), "shader");
    EXPECT_EQ(Text(op->TargetName), "angle");
    EXPECT_EQ(Text(op->FunctionName), "AssignOp");
    EXPECT_EQ(op->GetOwnerImplementation(), implementation);
    EXPECT_EQ(implementation->GetTableCount(), 2);
    EXPECT_EQ(implementation->GetTable(1), second);
    // With two tables the valid indices are 0 and 1. One past the end and a negative index both
    // give null.
    EXPECT_EQ(implementation->GetTable(2), nullptr);
    EXPECT_EQ(implementation->GetTable(-1), nullptr);
    EXPECT_EQ(implementation->GetBindingOperatorCount(), 2);
}

TEST_F(ImplementationTest, TablesJoinTheImplementationsDocument)
{
    OzmDocument* document = OzmDocument::Create(mManager, "document");
    OzmImplementation* implementation = OzmImplementation::Create(document, "impl");
    OzmBindingTable* table = implementation->AddNewTable("t", "");
    EXPECT_EQ(table->GetDocument(), document);
    EXPECT_TRUE(document->IsConnectedSrcObject(table));
}

TEST_F(ImplementationTest, TheFirstConnectedTableWins)
{
    OzmImplementation* implementation = OzmImplementation::Create(mManager, "impl");
    OzmBindingTable* first = implementation->AddNewTable("same", "a");
    OzmBindingTable* second = implementation->AddNewTable("same", "a");
    OzmBindingTable* unnamed = implementation->AddNewTable(nullptr, nullptr);
    EXPECT_EQ(implementation->GetTableByTargetName("same"), first);
    EXPECT_EQ(implementation->GetTableByTargetType("a"), first);
    EXPECT_EQ(implementation->GetTableByTargetName("Same"), nullptr);
    // A null name finds the table that was made with null names, even though two named tables were
    // connected before it.
    EXPECT_EQ(implementation->GetTableByTargetName(nullptr), unnamed);
    // Disconnecting takes the count from three to two and makes the second table the first match.
    implementation->DisconnectSrcObject(first);
    EXPECT_EQ(implementation->GetTableByTargetName("same"), second);
    EXPECT_EQ(implementation->GetTableCount(), 2);
}

TEST_F(ImplementationTest, RootTableIsFoundByTargetNameNotObjectName)
{
    OzmImplementation* implementation = OzmImplementation::Create(mManager, "impl");
    OzmBindingTable* named = implementation->AddNewTable("root", "shader");
    // With no root name, the first table without a target name.
    EXPECT_EQ(implementation->GetRootTable(), nullptr);
    OzmBindingTable* unnamed = implementation->AddNewTable("", "shader");
    EXPECT_EQ(implementation->GetRootTable(), unnamed);
    // The object name carries a number after "root", so as a root name it equals no table's target
    // name.
    const OzmString byObjectName(named->GetName());
    implementation->RootBindingName.Set(&byObjectName, eOzmString);
    EXPECT_EQ(implementation->GetRootTable(), nullptr);
    const OzmString root("root");
    implementation->RootBindingName.Set(&root, eOzmString);
    EXPECT_EQ(implementation->GetRootTable(), named);
}

TEST_F(ImplementationTest, LookupsChangeNothing)
{
    OzmImplementation* implementation = OzmImplementation::Create(mManager, "impl");
    OzmBindingTable* table = implementation->AddNewTable("t", "kind");
    OzmBindingOperator* op = implementation->AddNewBindingOperator("o", "AssignOp");
    // Read before the lookups, so that the comparison at the end would show a lookup that writes
    // to the property it compares.
    const bool typeModified = table->TargetType.Modified();
    EXPECT_EQ(implementation->GetTableByTargetType("unknown"), nullptr);
    EXPECT_EQ(implementation->GetTableByTargetName("unknown"), nullptr);
    EXPECT_EQ(implementation->GetOperatorByTargetName("unknown"), nullptr);
    EXPECT_EQ(implementation->GetOperatorByTargetName("o"), op);
    // The root name is still empty and the only table has the target name "t", so there is no root
    // to find.
    EXPECT_EQ(implementation->GetRootTable(), nullptr);
    EXPECT_EQ(Text(table->TargetType), "kind");
    EXPECT_EQ(Text(table->TargetName), "t");
    EXPECT_EQ(table->TargetType.Modified(), typeModified);
    EXPECT_EQ(implementation->GetTableCount(), 1);
}
}  // namespace
