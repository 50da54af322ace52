/*
 * Implements two manager-created object types: a template that reads an XML description and
 * collects the names of the templates it extends, and a container that makes its own template when
 * it is initialised. Create asks the manager for an object by class id, while Allocate constructs
 * the instance. Both types define their string properties through one shared helper. The template
 * owns its parsed tree and its copies of the names, and TearDown releases both before the base
 * class tears down.
 */
#include "objects/container.h"

#include "base/hook_new.h"
#include "objects/object_manager_link.h"

OzmClassId OzmContainerTemplate::ClassId;
OzmClassId OzmContainer::ClassId;

namespace {
// Declares the string properties, default "", in the order given.
void DefineStrings(OzmProperty& root, OzmPropertyString* const* properties, const char* const* names, int count,
                   bool force)
{
    // Properties and names are paired by index, so both arrays need the same order and at least
    // count entries.
    for (int i = 0; i < count; ++i)
    {
        bool found = false;
        *properties[i] = OzmProperty::Create(root, OzmStringDT, names[i], "", true, &found);
        properties[i]->ModifyFlag(OzmPropertyFlags::eStatic, true);
        // A property that was already found keeps its value unless force is set; a new one is set
        // to the empty string.
        if (force || !found)
        {
            OzmString empty;
            properties[i]->Set(&empty, eOzmString);
        }
    }
}
}  // namespace

// ---- OzmContainerTemplate ---------------------------------------------------------

OzmContainerTemplate* OzmContainerTemplate::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    // The cast is unchecked, so ClassId must stay tied to this type.
    return static_cast<OzmContainerTemplate*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmObject* OzmContainerTemplate::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmContainerTemplate(manager, name), source);
}

void OzmContainerTemplate::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // Nothing of the source's tree or names is copied here. The null check keeps a Document that
    // already exists, which a second initialisation would otherwise leak.
    if (!mDocument) mDocument = OzmHookNew<Document>();
}

void OzmContainerTemplate::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    OzmPropertyString* const properties[] = {&ContainerTemplateName, &ContainerTemplatePath,
                                             &ContainerTemplatePackageName, &ContainerTemplateVersion};
    const char* const names[] = {"containerTemplateName", "containerTemplatePath", "containerTemplatePackageName",
                                 "containerTemplateVersion"};
    DefineStrings(RootProperty, properties, names, 4, force);
}

void OzmContainerTemplate::FreeDocument()
{
    // Empties the tree but keeps the Document, so the next parse can reuse it.
    if (mDocument) mDocument->mTree.Clear();
}

void OzmContainerTemplate::ClearExtendTemplates()
{
    while (mExtendTemplates.GetCount() > 0) OzmHookDelete(mExtendTemplates.RemoveLast());
    mExtendTemplates.Clear();
}

void OzmContainerTemplate::TearDown(bool recursive)
{
    FreeDocument();
    OzmHookDelete(mDocument);
    mDocument = nullptr;
    ClearExtendTemplates();
    OzmObject::TearDown(recursive);
}

void OzmContainerTemplate::ParseTemplateFile(const char* fileName, OzmArray<OzmString*>& names)
{
    FreeDocument();
    if (!mDocument) mDocument = OzmHookNew<Document>();
    OzmXmlReader& tree = mDocument->mTree;
    tree.ParseFile(fileName);
    OzmXmlElement root = tree.Root();
    // A root of another name also ends here: no names are added, yet the tree stays, so
    // HasParsedDocument still answers true.
    if (!root || !root.Is("templates")) return;
    for (OzmXmlElement entry = root.FirstChild("template"); entry; entry = entry.Next("template"))
    {
        for (OzmXmlElement extends = entry.FirstChild("extends"); extends; extends = extends.Next("extends"))
        {
            const OzmString value = extends.DeclaredAttribute("template");
            OzmString* forCaller = nullptr;
            OzmString* kept = nullptr;
            try
            {
                forCaller = OzmHookNew<OzmString>(value);
                names.Add(forCaller);
                // The string now sits in the caller's array, so the catch block must not delete
                // it.
                forCaller = nullptr;
                kept = OzmHookNew<OzmString>(value);
                mExtendTemplates.Add(kept);
            }
            catch (...)
            {
                OzmHookDelete(forCaller);
                // Add may throw before or after storing the pointer. A negative index means it was
                // not stored, so it is deleted here; a stored one is left for
                // ClearExtendTemplates.
                if (kept && mExtendTemplates.Find(kept) < 0) OzmHookDelete(kept);
                throw;
            }
        }
    }
}

// ---- OzmContainer -------------------------------------------------------------------------

OzmContainer* OzmContainer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmContainer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmObject* OzmContainer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmContainer(manager, name), source);
}

void OzmContainer::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // Runs even when there is a source, so a copy gets its own template instead of sharing the
    // source's.
    mContainerTemplate = OzmContainerTemplate::Create(GetManager(), GetName());
}

void OzmContainer::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    OzmPropertyString* const properties[] = {&TemplateName, &TemplatePath, &TemplateVersion, &ViewName};
    const char* const names[] = {"templateName", "templatePath", "templateVersion", "viewName"};
    DefineStrings(RootProperty, properties, names, 4, force);
}
