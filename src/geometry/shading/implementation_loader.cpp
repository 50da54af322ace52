/*
 * Turns an XML description into a shading implementation in one walk over the document. The entry
 * function parses the file, creates the implementation and passes Visit to the walk, which sorts
 * elements by their parent. Children of the root go to ReadTopLevel, which sets a property or
 * opens a container; children of the open container go to the table, operator or constant reader.
 * LoadState carries the open container from one call to the next, so a container's children must
 * be visited before the next child of the root. The filter is asked only after the walk, once the
 * texts it may compare have been read.
 */
#include "geometry/shading/implementation_loader.h"

#include "base/color.h"
#include "base/double_tuples.h"
#include "base/xml_attributes.h"
#include "base/xml_reader.h"
#include "geometry/shading/binding_operator.h"
#include "geometry/shading/binding_table.h"
#include "geometry/shading/entry_accessor.h"
#include "geometry/shading/implementation.h"
#include "objects/manager.h"
#include "objects/object_filter.h"
#include "objects/xref_manager.h"

namespace {
// Shared by all calls of one walk. At most one of mTable and mOperator is set; an open container
// with both null is the constants element.
struct LoadState
{
    // The root is recognised by its key, because its element name is free.
    const void* mRoot;
    OzmImplementation* mImplementation;
    // May be null; locations are then kept as written.
    OzmXRefManager* mXRef;
    // The element whose children are being read, and what they fill.
    const void* mContainer = nullptr;
    OzmBindingTable* mTable = nullptr;
    OzmBindingOperator* mOperator = nullptr;
};

// The eOzmString tag requires the address of an OzmString, which is why text is taken as one.
void SetText(OzmProperty& property, const OzmString& text)
{
    property.Set(&text, eOzmString);
}

// Each "|"-separated location resolved, joined again in the same order.
OzmString ResolvedLocations(const OzmString& list, OzmXRefManager* xref)
{
    // Empty pieces disappear: "|a||b|" is read as the two locations a and b, and their resolved
    // forms are joined with a single "|".
    OzmString joined;
    const char* p = list.Buffer();
    while (*p)
    {
        while (*p == '|') ++p;
        const char* start = p;
        while (*p && *p != '|') ++p;
        // Reached after a trailing separator: for "a|" the second round skips the "|" and stands
        // at the end. Without the break, an empty location would be resolved and appended.
        if (p == start) break;
        const OzmString location(start, size_t(p - start));
        OzmString resolved;
        if (xref)
            xref->ResolveFileName(location.Buffer(), resolved);
        else
            resolved = location;
        if (!joined.IsEmpty()) joined += '|';
        joined += resolved;
    }
    return joined;
}

// One mapping element: the destination names a shader parameter, the
// source is of the accessor's kind.
template <class SourceKind>
void AddMapping(OzmBindingTableBase* table, const OzmXmlElement& element)
{
    // One entry holds both sides of the mapping. The accessors are only views of it, told apart by
    // their second argument: false for the destination, true for the source.
    OzmBindingTableEntry& entry = table->AddNewEntry();
    OzmSemanticEntry destination(&entry, false, true);
    destination.SetSemantic(OzmXmlGetStringAttribute(element, "destination").Buffer());
    // Passing true for create stamps the kind on the new side. SetText names a side only while it
    // is of the accessor's kind, so without the stamp the source name would be dropped.
    SourceKind source(&entry, true, true);
    source.SetText(OzmXmlGetStringAttribute(element, "source").Buffer());
}

// Set receives the value as an untyped address, so type must describe T exactly, as eOzmDouble4
// does for an OzmDouble4. Nothing checks this at compile time.
template <class T>
void SetConstant(OzmImplementation* implementation, const OzmXmlElement& element, const OzmDataType& dataType,
                 const T& value, EOzmType type)
{
    const OzmString name = OzmXmlGetStringAttribute(element, "name");
    OzmProperty constant = OzmProperty::Create(implementation->GetConstants(), dataType, name.Buffer(), "", true);
    constant.Set(&value, type, true);
}

// The element name alone chooses the constant's type. A float named "gain" with val "0.5" becomes
// a float property "gain" holding 0.5; without val it holds 0. An unknown element creates nothing.
void ReadConstant(OzmImplementation* implementation, const OzmXmlElement& element)
{
    if (OzmXmlIsElement(element, "float"))
        SetConstant(implementation, element, OzmFloatDT, OzmXmlGetFloatAttribute(element, "val", 0.0f), eOzmFloat);
    else if (OzmXmlIsElement(element, "integer"))
        SetConstant(implementation, element, OzmIntDT, OzmXmlGetIntAttribute(element, "val", 0), eOzmInt);
    else if (OzmXmlIsElement(element, "boolean"))
        SetConstant(implementation, element, OzmBoolDT, OzmXmlGetBoolAttribute(element, "val", false), eOzmBool);
    else if (OzmXmlIsElement(element, "string"))
        SetConstant(implementation, element, OzmStringDT, OzmXmlGetStringAttribute(element, "val"), eOzmString);
    else if (OzmXmlIsElement(element, "color"))
    {
        // OzmColor keeps each component within 0..1.
        const OzmColor color(OzmXmlGetFloatAttribute(element, "valR", 0.0f),
                             OzmXmlGetFloatAttribute(element, "valG", 0.0f),
                             OzmXmlGetFloatAttribute(element, "valB", 0.0f), 1.0);
        // Stored as four doubles with alpha 1, although the declared data type is the
        // three-component colour. The values come from the limited colour, so a valR of 1.5 is
        // stored as 1.
        SetConstant(implementation, element, OzmColor3DT,
                    OzmDouble4(color.mRed, color.mGreen, color.mBlue, color.mAlpha), eOzmDouble4);
    }
}

// "desc" and "code": the locations into both properties, the tag into its
// own; an absent attribute changes nothing.
void ReadShaderFile(const LoadState& state, const OzmXmlElement& element, OzmProperty& relative, OzmProperty& absolute,
                    OzmProperty& tag)
{
    // Presence is tested, not content: a val that is present but empty clears both properties.
    // When the element is repeated, the later values replace the earlier ones.
    if (OzmXmlHasAttribute(element, "val"))
    {
        const OzmString locations = ResolvedLocations(OzmXmlGetStringAttribute(element, "val"), state.mXRef);
        SetText(relative, locations);
        SetText(absolute, locations);
    }
    if (OzmXmlHasAttribute(element, "tag")) SetText(tag, OzmXmlGetStringAttribute(element, "tag"));
}

// Called only while mTable is set. Each mapping element adds an entry and differs only in the kind
// of its source, while desc and code fill properties of the table itself. A map_constant is
// ignored here; only operators take it.
void ReadTableChild(const LoadState& state, const OzmXmlElement& element)
{
    OzmBindingTable* table = state.mTable;
    if (OzmXmlIsElement(element, "map_interface"))
        AddMapping<OzmPropertyEntry>(table, element);
    else if (OzmXmlIsElement(element, "map_bindings"))
        AddMapping<OzmBindingsEntry>(table, element);
    else if (OzmXmlIsElement(element, "map_operator"))
        AddMapping<OzmOperatorEntry>(table, element);
    else if (OzmXmlIsElement(element, "desc"))
        ReadShaderFile(state, element, table->DescRelativeURL, table->DescAbsoluteURL, table->DescTAG);
    else if (OzmXmlIsElement(element, "code"))
        ReadShaderFile(state, element, table->CodeRelativeURL, table->CodeAbsoluteURL, table->CodeTAG);
}

// Operators accept constants as sources but neither nested bindings nor shader files, so
// map_bindings, desc and code are passed over.
void ReadOperatorChild(const LoadState& state, const OzmXmlElement& element)
{
    if (OzmXmlIsElement(element, "map_interface"))
        AddMapping<OzmPropertyEntry>(state.mOperator, element);
    else if (OzmXmlIsElement(element, "map_operator"))
        AddMapping<OzmOperatorEntry>(state.mOperator, element);
    else if (OzmXmlIsElement(element, "map_constant"))
        AddMapping<OzmConstantEntry>(state.mOperator, element);
}

// A child of the root; answers whether its children are read too.
bool ReadTopLevel(LoadState& state, const OzmXmlElement& element)
{
    OzmImplementation* implementation = state.mImplementation;
    // All three are cleared for every child of the root. If mTable survived from an earlier
    // bindings element, the children of a following constants element would be sent to
    // ReadTableChild.
    state.mContainer = nullptr;
    state.mTable = nullptr;
    state.mOperator = nullptr;
    if (OzmXmlIsElement(element, "language"))
    {
        // Both texts are set whenever the element occurs, so an absent attribute also replaces the
        // class default. Without a language element the defaults stay.
        SetText(implementation->Language, OzmXmlGetStringAttribute(element, "name"));
        SetText(implementation->LanguageVersion, OzmXmlGetStringAttribute(element, "version"));
    }
    else if (OzmXmlIsElement(element, "api"))
    {
        SetText(implementation->RenderAPI, OzmXmlGetStringAttribute(element, "name"));
        SetText(implementation->RenderAPIVersion, OzmXmlGetStringAttribute(element, "version"));
    }
    else if (OzmXmlIsElement(element, "root_bindings"))
    {
        SetText(implementation->RootBindingName, OzmXmlGetStringAttribute(element, "name"));
    }
    else if (OzmXmlIsElement(element, "constants"))
    {
        // Leaving both pointers null is what makes Visit send the children to ReadConstant.
        state.mContainer = element.Key();
    }
    else if (OzmXmlIsElement(element, "bindings"))
    {
        // The "name" attribute becomes the table's target name, which root_bindings must repeat to
        // make it the root table. The "target" attribute becomes the target type, "default" when
        // absent.
        state.mTable = implementation->AddNewTable(OzmXmlGetStringAttribute(element, "name").Buffer(),
                                                   OzmXmlGetStringAttribute(element, "target", "default").Buffer());
        // If no table was made, the container stays closed and its children are skipped; opened
        // anyway, they would be read as constants.
        if (state.mTable) state.mContainer = element.Key();
    }
    else if (OzmXmlIsElement(element, "operator"))
    {
        state.mOperator = implementation->AddNewBindingOperator(OzmXmlGetStringAttribute(element, "name").Buffer(),
                                                                OzmXmlGetStringAttribute(element, "function").Buffer());
        if (state.mOperator) state.mContainer = element.Key();
    }
    // True only when this very element was opened as the container above.
    return state.mContainer == element.Key();
}

// The walk visits the root, its children, and the children of the
// containers it was let into; text, comments and entity references are
// passed over.
bool Visit(OzmXmlElement element, void* data)
{
    LoadState& state = *static_cast<LoadState*>(data);
    // Answering true lets the walk go on to the root's children.
    if (element.Key() == state.mRoot) return true;
    const void* parent = element.Parent().Key();
    if (parent == state.mRoot) return ReadTopLevel(state, element);
    if (parent != state.mContainer) return false;
    if (state.mTable)
        ReadTableChild(state, element);
    else if (state.mOperator)
        ReadOperatorChild(state, element);
    else
        ReadConstant(state.mImplementation, element);
    // Table, operator and constant children are leaves; whatever is nested inside them is not
    // visited.
    return false;
}
}  // namespace

OzmImplementation* OzmLoadShadingImplementation(const char* path, const OzmObjectFilter* filter, OzmObject* object)
{
    OzmManager* manager = object ? object->GetManager() : nullptr;
    // Checked before the file is touched, since the implementation is created in the object's
    // manager.
    if (!manager) return nullptr;
    OzmXmlReader document;
    document.ParseFile(path);
    const OzmXmlElement root = document.Root();
    // A missing root is the one sign of a failed parse used here, and it is tested before anything
    // is created.
    if (!root)
    {
        OzmXmlPrintError("Cannot read file %s", path);
        return nullptr;
    }
    const OzmString render = OzmXmlGetStringAttribute(root, "render");
    OzmImplementation* implementation = OzmImplementation::Create(manager, render.Buffer());
    if (!implementation) return nullptr;
    implementation->RenderName = render;
    LoadState state{root.Key(), implementation, manager->GetXRefManager()};
    document.Walk(root, &Visit, &state);
    // A file without language and api elements is judged by the class defaults "MentalRaySL" and
    // "MentalRay", so the "ImplementationMentalRay" filter accepts it.
    if (filter && !filter->Match(implementation)) return nullptr;
    object->ConnectSrcObject(implementation);
    return implementation;
}
