/*
 * Keeps one template object per class and fills the properties an object has not set itself from
 * the template of its instance class. The map owns the templates and caches, for a template
 * directly below its class root, the ids worth copying, rebuilt when a change count moves.
 * Creating an object from a file record ends by applying that template, so the instance class has
 * to be settled first. Type and subtype words are resolved to a class separately, which may
 * register a new class and draws on a process-wide count and cap.
 */
#include "fileio/native/records/property_template.h"

#include <atomic>
#include <cstring>

#include "base/ozm_string.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_table.h"
#include "platform/text_case.h"
#include "scenegraph/node_attribute.h"

// Takes ownership of object even when it refuses it: on false a non-null object has already been
// destroyed and the caller must not touch it. The first template added for a class stays.
bool OzmTemplateMap::Add(const OzmClassId& classId, OzmObject* object)
{
    if (!object) return false;
    if (!classId.IsValid() || Find(classId))
    {
        object->Destroy();
        return false;
    }
    mTemplates[classId.GetName()] = Entry{classId, object};
    return true;
}

// The list belongs to the map entry and is refilled in place, so a returned pointer sees later
// rebuilds and dies with Clear. Null means that no list can be given, while an empty list means
// that the template has nothing to add.
const OzmArray<int>* OzmTemplateMap::GetAppliedIds(const OzmClassId& classId) const
{
    if (!classId.IsValid()) return nullptr;
    // The map is keyed by class name, so the stored class id is compared as well before an entry
    // counts as a match.
    auto found = mTemplates.find(classId.GetName());
    if (found == mTemplates.end() || found->second.mClass != classId) return nullptr;
    Entry& entry = found->second;
    OzmPropertyTable* table = entry.mObject->RootProperty.GetTable();
    OzmPropertyTable* classTable = table ? table->GetParent() : nullptr;
    // The list compares against one level of defaults only, so the template's parent table must
    // exist and be the top of its chain.
    if (!classTable || classTable->GetParent()) return nullptr;
    // Both counts must match, since a change to the class defaults can alter which template values
    // differ just as a change to the template can.
    if (entry.mApplied && entry.mTemplateChanges == table->GetChangeCount() &&
        entry.mClassChanges == classTable->GetChangeCount())
        return entry.mApplied;

    if (!entry.mApplied) entry.mApplied = OzmHookNew<OzmArray<int>>();
    entry.mApplied->Clear();
    for (int id = table->GetNextOwnId(0); id != -1; id = table->GetNextOwnId(id))
    {
        OzmPropertyTableEntry* own = table->FindEntry(id);
        if (!own || own->GetParentId() == -1) continue;
        OzmProperty from(table, id);
        // A modified flag alone makes the id useful, and the value comparison below is then
        // skipped.
        bool useful = OzmModifiedPropertyFlags(from) != 0;
        if (!useful && own->GetValue())
        {
            // A value equal to the class default leaves an object as it is.
            OzmProperty classDefault(classTable, id);
            // A property the class table has no entry for has no default to compare with, so its
            // value is kept.
            useful = !classTable->FindEntry(id) || !from.CompareValue(classDefault);
        }
        if (useful) entry.mApplied->Add(id);
    }
    // Comparing values reads them, which changes nothing.
    entry.mTemplateChanges = table->GetChangeCount();
    entry.mClassChanges = classTable->GetChangeCount();
    return entry.mApplied;
}

OzmObject* OzmTemplateMap::Find(const OzmClassId& classId) const
{
    if (!classId.IsValid()) return nullptr;
    auto found = mTemplates.find(classId.GetName());
    if (found == mTemplates.end() || found->second.mClass != classId) return nullptr;
    return found->second.mObject;
}

// Pointers handed out by Find and GetAppliedIds are dead after this.
void OzmTemplateMap::Clear()
{
    for (auto& entry : mTemplates)
    {
        entry.second.mObject->Destroy();
        OzmHookDelete(entry.second.mApplied);
    }
    mTemplates.clear();
}

// The caller receives the object detached from the manager and has to destroy it or hand it to a
// map.
OzmObject* OzmCreateTemplateObject(OzmManager* manager, const OzmClassId& classId)
{
    if (!manager || !classId.IsValid()) return nullptr;
    OzmString name(classId.GetName());
    name += "_TemplateObject";
    OzmObject* object = manager->CreateNewObjectFromClassId(classId, name.Buffer());
    if (!object) return nullptr;
    // Never written, never found through the manager.
    manager->RemoveObject(object);
    if (object->GetClassId() != classId) object->SetInstanceClassId(classId);
    return object;
}

bool OzmHasAnyPropertyFlag(const OzmProperty& property)
{
    return OzmModifiedPropertyFlags(property) != 0;
}

uint32_t OzmModifiedPropertyFlags(const OzmProperty& property)
{
    if (!property.IsValid()) return 0;
    // Masks the word to the low eFlagCount bits; with a count of 5, for instance, it would be 31.
    const uint32_t all = (1u << OzmPropertyFlags::eFlagCount) - 1;
    return property.GetTable()->GetModifiedFlags(property.GetId()) & all;
}

namespace {
// The property of to that is from's: the same id when both tables share the
// definition (instances of one class), else found by its path, else made
// under the counterpart of from's parent. Invalid when there is none.
OzmProperty Counterpart(const OzmProperty& root, const OzmProperty& from, bool& created)
{
    created = false;
    OzmPropertyTable* table = root.GetTable();
    OzmPropertyInfo* info = from.GetTable()->GetInfo(from.GetId());
    // Sharing the same definition pointer proves that the id means the same property in both
    // tables, which saves the search by path.
    if (info && table->GetInfo(from.GetId()) == info) return OzmProperty(table, from.GetId());
    OzmString path = from.GetHierarchicalName();
    OzmProperty to = root.FindHierarchical(path.Buffer());
    if (to.IsValid()) return to;
    OzmProperty parent = from.GetParent();
    if (!parent.IsValid()) return OzmProperty();
    // A top-level property goes straight under root. A deeper one needs its parent on the target
    // already, because missing parents are not made here.
    OzmProperty counterpart = parent.IsRoot() ? root : root.FindHierarchical(parent.GetHierarchicalName().Buffer());
    if (!counterpart.IsValid()) return OzmProperty();
    // Set before the creation is tried, so the caller tests the returned property for validity
    // before it looks at created.
    created = true;
    return OzmProperty::CreateFrom(counterpart, from, false);
}
}  // namespace

// False means there was no template or no usable table; true does not say that something was
// copied. Values and flags the object has modified itself are left alone.
bool OzmApplyPropertyTemplate(const OzmTemplateMap* templates, OzmObject* object)
{
    if (!templates || !object) return false;
    OzmClassId classId = object->GetInstanceClassId();
    OzmObject* source = templates->Find(classId);
    if (!source) return false;

    OzmProperty root = object->RootProperty;
    const OzmProperty& sourceRoot = source->RootProperty;
    OzmPropertyTable* sourceTable = sourceRoot.GetTable();
    if (!root.IsValid() || !sourceTable) return false;
    // An object that inherits from the template's class root needs only the
    // template properties that differ from that root.
    const OzmArray<int>* applied = nullptr;
    // Sharing the parent table means the object already inherits the defaults the id list was
    // compared with, so leaving out equal values loses nothing.
    if (root.GetTable()->GetParent() && root.GetTable()->GetParent() == sourceTable->GetParent())
        applied = templates->GetAppliedIds(classId);
    if (applied && applied->GetCount() == 0) return true;
    int appliedAt = 0;
    // Otherwise a value or flag the template set itself is held in the
    // template's own entries, unless its chain is longer than the class root
    // above it: then every property is asked.
    const bool ownOnly = !sourceTable->GetParent() || !sourceTable->GetParent()->GetParent();
    // Steps through the source in one of three ways: the cached id list, which ignores at and
    // advances appliedAt, the full descendant walk, or the template's own entries. An invalid
    // property ends the loop in each case.
    auto next = [&](const OzmProperty& at) {
        if (applied)
            return appliedAt < applied->GetCount() ? OzmProperty(sourceTable, applied->GetAt(appliedAt++))
                                                   : OzmProperty();
        if (!ownOnly) return at.IsValid() ? sourceRoot.GetNextDescendent(at) : sourceRoot.GetFirstDescendent();
        for (int id = sourceTable->GetNextOwnId(at.IsValid() ? at.GetId() : 0); id != -1;
             id = sourceTable->GetNextOwnId(id))
        {
            OzmPropertyTableEntry* entry = sourceTable->FindEntry(id);
            if (entry && entry->GetParentId() != -1) return OzmProperty(sourceTable, id);
        }
        return OzmProperty();
    };

    // Paired with the End call below; the loop skips with continue and never returns, so the pair
    // stays balanced.
    root.BeginCreateOrFindProperty();
    for (OzmProperty from = next(OzmProperty()); from.IsValid(); from = next(from))
    {
        bool valueSet = from.GetValueInheritType() == OzmPropertyFlags::eOverride;
        uint32_t flagsSet = OzmModifiedPropertyFlags(from);
        if (!valueSet && !flagsSet) continue;
        bool created = false;
        OzmProperty to = Counterpart(root, from, created);
        if (!to.IsValid()) continue;
        // A property just made has no setting of the object's own to protect, so the value is
        // copied without the Modified test.
        if (created)
        {
            to.CopyValue(from);
            continue;
        }
        if (valueSet && !to.Modified()) to.CopyValue(from);
        // Leaves only flags the template modified and the object did not: template bits 0110 and
        // object bits 0010 give 0100, so one flag is copied.
        if (uint32_t bits = flagsSet & ~OzmModifiedPropertyFlags(to))
            for (int bit = 0; bit < OzmPropertyFlags::eFlagCount; ++bit)
            {
                auto flag = OzmPropertyFlags::EFlags(1 << bit);
                // Copies the flag's state, not just its presence, so a flag the template
                // explicitly turned off is turned off here too.
                if (bits & uint32_t(flag)) to.ModifyFlag(flag, from.GetFlag(flag));
            }
    }
    root.EndCreateOrFindProperty();
    return true;
}

namespace {
std::atomic<int> sFileRegisteredClasses{0};
std::atomic<int> sMaxFileRegisteredClasses{1024};

bool SameText(const char* a, const char* b)
{
    // Null counts as empty text, so a null and an empty name match.
    return OzmPlatformCompareNoCase(a ? a : "", b ? b : "") == 0;
}

// A class found by a name the file gives: it must be of the record's kind.
bool Allowed(const OzmClassId& found, const OzmClassId& parent, const char* type)
{
    return found.IsValid() && found.Is(parent) && SameText(found.GetOzmFileTypeName(true), type);
}

// The allocate function of the parents that generic records are read under.
OzmObjectAllocateFunc ParentAllocator(const OzmClassId& parent)
{
    // Compares for the exact parent, not for derived classes; other parents get no allocate
    // function.
    if (parent == OzmNodeAttribute::ClassId) return &OzmNodeAttribute::Allocate;
    if (parent == OzmObject::ClassId) return &OzmObject::Allocate;
    return nullptr;
}
}  // namespace

int OzmGetFileRegisteredClassCount()
{
    return sFileRegisteredClasses.load();
}

// Returns the previous cap, so a caller can restore it. Lowering it unregisters nothing, and a cap
// of 0 stops new registrations.
int OzmSetMaxFileRegisteredClasses(int cap)
{
    return sMaxFileRegisteredClasses.exchange(cap);
}

// Tries the legacy names, the manager's file type lookup, the subtype and type as class names,
// then the joined name, and registers a class last. When nothing fits, the answer is parent
// itself, so a valid parent always gives a valid class.
OzmClassId OzmResolveFileClass(OzmManager* manager, const char* type, const char* subType, const OzmClassId& parent)
{
    if (!parent.IsValid() || !manager) return parent;
    type = type ? type : "";
    subType = subType ? subType : "";

    static const char* const kLegacy[][2] = {{"VOzmProceduralGeometry", "QURNProceduralGeometryDefinition"},
                                             {"VOzmEnvironment", "QURNEnvironmentDefinition"},
                                             {"VOzmSwatchScene", "QURNSwatchSceneDefinition"}};
    for (const auto& legacy : kLegacy)
        if (std::strcmp(type, legacy[0]) == 0)
        {
            OzmClassId found = manager->FindClass(legacy[1]);
            // A legacy name whose class is absent or of another kind falls through to the general
            // lookups.
            if (found.IsValid() && found.Is(parent)) return found;
        }

    OzmClassId found = manager->FindOzmFileClass(type, subType);
    if (found.IsValid() && found.Is(parent)) return found;
    if (*subType && Allowed(found = manager->FindClass(subType), parent, type)) return found;
    if (*type && Allowed(found = manager->FindClass(type), parent, type)) return found;

    // Type "Foo" with subtype "Bar" gives "Foo_Bar". A later record with the same words finds the
    // class registered under that name, so it does not use up the cap again.
    OzmString name(type);
    name += "_";
    name += subType;
    found = manager->FindClass(name.Buffer());
    // The name is already taken, so a class of another kind leads to parent and not to a second
    // registration.
    if (found.IsValid()) return found.Is(parent) ? found : parent;
    if (sFileRegisteredClasses.load() >= sMaxFileRegisteredClasses.load()) return parent;
    found = manager->RegisterClass(name.Buffer(), parent, ParentAllocator(parent), type, subType);
    if (!found.IsValid()) return parent;
    ++sFileRegisteredClasses;
    return found;
}

// Yields the reference itself, a clone of it or a new object, and sets cloned to true only for the
// clone. Null when the named class is of another kind or nothing can be made.
OzmObject* OzmCreateFromTemplate(OzmManager* manager, const char* name, OzmObject* reference, const OzmClassId& classId,
                                 const OzmTemplateMap* templates, bool* cloned, const char* className)
{
    if (cloned) *cloned = false;
    if (!manager || !classId.IsValid()) return nullptr;
    if (reference && reference->Is(classId))
    {
        // A reference whose content is not loaded and whose ContentLoad gives 0 is reused in
        // place: it keeps its name and no clone is made.
        if (!reference->ContentIsLoaded() && reference->ContentLoad() == 0)
        {
            OzmApplyPropertyTemplate(templates, reference);
            return reference;
        }
        OzmObject* clone = reference->Clone(OzmObject::eReferenceClone);
        // A clone that is not of the requested class is destroyed, and the call then returns null
        // without trying to build a new object.
        if (clone && !clone->Is(classId))
        {
            clone->Destroy();
            clone = nullptr;
        }
        if (!clone) return nullptr;
        clone->SetInitialName(name);
        clone->SetName(name);
        if (cloned) *cloned = true;
        OzmApplyPropertyTemplate(templates, clone);
        return clone;
    }

    OzmClassId make = classId;
    if (className && *className)
    {
        OzmClassId named = manager->FindClass(className);
        // A class the record names is taken only when it is of the record's kind.
        if (named.IsValid())
        {
            if (!named.Is(classId)) return nullptr;
            make = named;
        }
    }
    OzmObject* object = manager->CreateNewObjectFromClassId(make, name);
    if (!object)
    {
        // A class registered for a file record builds through its nearest
        // ancestor that can, and keeps its own name as the instance class.
        for (OzmClassId up = make.GetParent(); !object && up.IsValid(); up = up.GetParent())
            object = manager->CreateNewObjectFromClassId(up, name);
    }
    if (!object) return nullptr;
    // Must come before the template is applied, since the template is looked up by the instance
    // class; an object built through an ancestor would otherwise be matched under the wrong class.
    if (object->GetClassId() != make) object->SetInstanceClassId(make);
    OzmApplyPropertyTemplate(templates, object);
    return object;
}
