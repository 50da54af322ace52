#pragma once
// Property templates of native files and the creation of objects for
// records, shared by the readers of versions 6 and 7. A template object
// holds the default values and flags that a file gives every new object of
// its class; the class of a record comes from its type and sub-type names.

#include <cstdint>
#include <unordered_map>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "objects/class_id.h"

class OzmManager;
class OzmObject;
class OzmProperty;

// Class -> template object, one per class; owns its template objects.
class OzmTemplateMap : public OzmHookAllocated
{
public:
    OzmTemplateMap() = default;
    ~OzmTemplateMap() { Clear(); }
    OzmTemplateMap(const OzmTemplateMap&) = delete;
    OzmTemplateMap& operator=(const OzmTemplateMap&) = delete;

    // Takes the object; a class already present keeps its first template and
    // the new object is destroyed. False then, or for an invalid class or a
    // null object.
    bool Add(const OzmClassId& classId, OzmObject* object);
    // Null when the class has no template.
    OzmObject* Find(const OzmClassId& classId) const;
    // The ids of the template's own properties that can change an object of
    // the class: a value that differs from the class default, or flags the
    // template set itself. Worked out once per class and again after the
    // template or the class defaults change. Null when the class has no
    // template or the template is not a plain instance of its class.
    const OzmArray<int>* GetAppliedIds(const OzmClassId& classId) const;
    int GetCount() const { return int(mTemplates.size()); }
    // Destroys every template object.
    void Clear();

private:
    struct Entry
    {
        OzmClassId mClass;
        OzmObject* mObject;
        // GetAppliedIds' answer and the change counts it was made at.
        OzmArray<int>* mApplied = nullptr;
        uint64_t mTemplateChanges = 0;
        uint64_t mClassChanges = 0;
    };
    // Keyed by the class record's name, which is unique while the class is
    // registered; the entry keeps the id to tell a re-registered class apart.
    using Map = std::unordered_map<const void*, Entry, std::hash<const void*>, std::equal_to<const void*>,
                                   OzmHookAllocator<std::pair<const void* const, Entry>>>;
    // Entries change only in their cached ids.
    mutable Map mTemplates;
};

// A template object of the class: an object named by the class name and
// "_TemplateObject" that belongs to no document and that the manager does
// not list. Null when the class cannot make objects.
OzmObject* OzmCreateTemplateObject(OzmManager* manager, const OzmClassId& classId);

// Any of the 23 property flags was modified on the property itself.
bool OzmHasAnyPropertyFlag(const OzmProperty& property);
// The bits of the 23 property flags modified on the property itself.
uint32_t OzmModifiedPropertyFlags(const OzmProperty& property);

// Gives the object the values and flags of its instance class's template
// that the object has not set itself, and the template's properties it
// lacks. True when a template was applied.
bool OzmApplyPropertyTemplate(const OzmTemplateMap* templates, OzmObject* object);

// The class of a record that has no dedicated reader. The legacy type names
// and the names the file gives are taken only for a registered class that
// derives from parent and whose file type name is the record's type, so a
// file cannot make objects of classes its record does not allow. An unknown
// pair gets a class of its own (type "_" sub-type) under parent, registered
// once per pair; past a process-wide cap of such classes the parent itself
// is answered. Invalid only when parent is.
OzmClassId OzmResolveFileClass(OzmManager* manager, const char* type, const char* subType, const OzmClassId& parent);
// Classes registered by OzmResolveFileClass so far in the process, and the
// cap on them (1024 unless set; answers the previous cap).
int OzmGetFileRegisteredClassCount();
int OzmSetMaxFileRegisteredClasses(int cap);

// Find or create the object of a record of class classId: with a referenced
// object of the class, that object itself (when its content cannot be
// loaded) or a reference clone of it (cloned is then set); otherwise a new
// object of the class named className when the manager knows it and it
// derives from classId, else of classId. The template is applied. Null when
// nothing could be made.
OzmObject* OzmCreateFromTemplate(OzmManager* manager, const char* name, OzmObject* reference, const OzmClassId& classId,
                                 const OzmTemplateMap* templates, bool* cloned = nullptr,
                                 const char* className = nullptr);

template <class T>
T* OzmCreateFromTemplate(OzmManager* manager, const char* name, OzmObject* reference, const OzmTemplateMap* templates,
                         bool* cloned = nullptr, const char* className = nullptr)
{
    return static_cast<T*>(OzmCreateFromTemplate(manager, name, reference, T::ClassId, templates, cloned, className));
}
