/*
 * Finds the implementation that serves an object for a technology named by a property.
 * GetImplementation turns the name into a filter, then visits the object and whatever it refers to
 * in turn, trying connected implementations, then source objects, then the file named by the
 * property. Resolve replaces a reference by the implementation behind it before it is answered.
 * Load depends on the loader to connect what it builds, which lets a later call find it among the
 * sources.
 */
#include "geometry/shading/implementation_lookup.h"

#include <cstring>

#include "base/path_utils.h"
#include "geometry/shading/implementation.h"
#include "geometry/shading/implementation_loader.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"

namespace {
const char* const kAny = "*";
const char* const kProject = "Implementation Path";

// The wildcard counts only as the whole wanted text: "HLSL*" is no pattern, and a property holding
// "*" is matched only by a wanted "*". Case matters, so "hlsl" does not match "HLSL".
bool Accepts(const OzmString& wanted, const OzmPropertyString& property)
{
    return wanted == kAny || std::strcmp(wanted.Buffer(), property.Get().Buffer()) == 0;
}

struct NamedFilter
{
    const char* mProperty;
    OzmImplementationFilter mFilter;
};

// Made on first use, shared by every thread, never changed.
const NamedFilter* Filters(int& count)
{
    // Each row gives render API, its version, language, its version, in the constructor's order.
    // The table lives until the program ends, so pointers into it may be kept but not deleted.
    static const NamedFilter sFilters[] = {
        {"ImplementationHLSL", {"DirectX", kAny, "HLSL", kAny}},
        {"ImplementationCGFX", {kAny, kAny, "CGFX", kAny}},
        {"ImplementationSFX", {kAny, kAny, "SFX", kAny}},
        {"ImplementationMentalRay", {"MentalRay", kAny, "MentalRaySL", kAny}},
        {"ImplementationSSSL", {kAny, kAny, "StandardSSL", kAny}},
        {"ImplementationPreview", {"PreviewColorAPI", kAny, kAny, kAny}},
    };
    count = int(sizeof sFilters / sizeof sFilters[0]);
    return sFilters;
}

// What an implementation refers to, as long as that is an implementation.
OzmImplementation* Resolve(OzmObject* found)
{
    // The cast is unchecked: callers must pass null or an implementation.
    auto* implementation = static_cast<OzmImplementation*>(found);
    // Follows the whole chain: if A refers to B and B to C, C is answered. If C is not an
    // implementation, the loop stops and B is answered.
    while (implementation && implementation->IsAReferenceTo())
    {
        OzmObject* referenced = implementation->GetReferenceTo();
        if (!referenced->Is(OzmImplementation::ClassId)) break;
        implementation = static_cast<OzmImplementation*>(referenced);
    }
    return implementation;
}

// The file's folder is a search folder while the file loads, so that the
// relative locations in it resolve beside it; gone on every way out.
class ProjectScope
{
public:
    ProjectScope(OzmXRefManager* xref, const char* folder) : mXRef(xref) { mXRef->AddProject(kProject, folder); }
    ~ProjectScope() { mXRef->RemoveProject(kProject); }
    // A copy would remove the project on its own destruction, while the first scope still needs
    // it.
    ProjectScope(const ProjectScope&) = delete;
    ProjectScope& operator=(const ProjectScope&) = delete;

private:
    OzmXRefManager* mXRef;
};

OzmImplementation* Load(OzmObject* object, const OzmProperty& property, const OzmImplementationFilter* filter)
{
    OzmXRefManager* xref = object->GetManager()->GetXRefManager();
    // ProjectScope uses the pointer unchecked, so without a reference manager no file is loaded.
    if (!xref) return nullptr;
    OzmString path;
    property.Get(&path, eOzmString);
    OzmString resolved;
    xref->ResolveFileName(path.Buffer(), resolved);
    // The folder comes from the resolved path, not from the text in the property. The scope needs
    // a name: an unnamed temporary would end with this statement, before the file is read.
    ProjectScope project(xref, OzmPathUtils::GetFolderName(resolved.Buffer()).Buffer());
    return OzmLoadShadingImplementation(resolved.Buffer(), filter, object);
}
}  // namespace

OzmImplementationFilter::OzmImplementationFilter(const char* renderAPI, const char* renderAPIVersion,
                                                 const char* language, const char* languageVersion)
    : mRenderAPI(renderAPI), mRenderAPIVersion(renderAPIVersion), mLanguage(language), mLanguageVersion(languageVersion)
{}

// The class test makes the cast below valid, and a null object is simply refused. All four texts
// must be accepted.
bool OzmImplementationFilter::Match(const OzmObject* object) const
{
    if (!object || !object->Is(OzmImplementation::ClassId)) return false;
    const auto* implementation = static_cast<const OzmImplementation*>(object);
    return Accepts(mLanguage, implementation->Language) && Accepts(mLanguageVersion, implementation->LanguageVersion) &&
           Accepts(mRenderAPI, implementation->RenderAPI) &&
           Accepts(mRenderAPIVersion, implementation->RenderAPIVersion);
}

const OzmImplementationFilter* OzmFindImplementationFilter(const char* propertyName)
{
    if (!propertyName) return nullptr;
    int count = 0;
    const NamedFilter* filters = Filters(count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(filters[i].mProperty, propertyName) == 0) return &filters[i].mFilter;
    return nullptr;
}

OzmImplementation* GetImplementation(OzmObject* object, const char* propertyName)
{
    const OzmImplementationFilter* filter = OzmFindImplementationFilter(propertyName);
    if (!filter) return nullptr;
    // Each continue below moves on to the object that the current one refers to.
    for (OzmObject* current = object; current; current = current->GetReferenceTo())
    {
        const int connected = current->GetImplementationCount(filter);
        if (connected > 0)
        {
            OzmImplementation* last = nullptr;
            // Counting and indexing use the same filter, so i runs over accepted implementations
            // only. With three of them, the one at index 2 is kept.
            for (int i = 0; i < connected; ++i) last = Resolve(current->GetImplementation(i, filter));
            if (last) return last;
            continue;
        }
        const OzmProperty property = current->RootProperty.Find(propertyName);
        // Without the property, this object's sources are not searched either.
        if (!property.IsValid() || !current->GetManager()) continue;
        const OzmCriteria implementations = OzmCriteria::ObjectType(OzmImplementation::ClassId);
        for (int i = 0, count = current->GetSrcObjectCount(implementations); i < count; ++i)
        {
            OzmObject* source = current->GetSrcObject(implementations, i);
            // Here the first match wins, unlike the connected implementations above. This also
            // finds what an earlier Load connected, so the file is not read again.
            if (filter->Match(source)) return Resolve(source);
        }
        // A file that cannot be read or that the filter rejects yields null, and the search goes
        // on with the referenced object.
        if (OzmImplementation* loaded = Resolve(Load(current, property, filter))) return loaded;
    }
    return nullptr;
}
