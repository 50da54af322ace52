/*
 * Keeps one flat table of library elements by id and parses an element only when a Read method
 * asks for it. Index walks the libraries kind by kind, and Register gives each new id the next
 * index, going down into nested elements. Callers turn an id into an index with Find and pass it
 * to a Read method, which hands the stored element to the parser for its kind. The Read methods do
 * not check the kind, so the index should come from the Find that takes one. ReadMesh also keeps a
 * cursor between calls, which makes it stateful although it is const.
 */
#include "fileio/collada/collada_library_data.h"

#include "base/hook_new.h"
#include "fileio/collada/collada_visual_scene_data.h"

struct OzmColladaLibraries::Entry : public OzmHookAllocated
{
    OzmXmlElement mElement;
    EKind mKind = eEffect;
    int mIndex = 0;
};

namespace {
// Library and element names, in the order of the kinds.
struct Library
{
    OzmXmlName mLibrary, mElement;
};
// The row number is the EKind value: Index casts it to a kind and ElementName looks a kind up by
// it. A row moved without its enumerator would file elements under the wrong kind.
const Library kLibraries[] = {{OzmXmlName("library_effects"), OzmXmlName("effect")},
                              {OzmXmlName("library_materials"), OzmXmlName("material")},
                              {OzmXmlName("library_images"), OzmXmlName("image")},
                              {OzmXmlName("library_geometries"), OzmXmlName("geometry")},
                              {OzmXmlName("library_controllers"), OzmXmlName("controller")},
                              {OzmXmlName("library_lights"), OzmXmlName("light")},
                              {OzmXmlName("library_cameras"), OzmXmlName("camera")},
                              {OzmXmlName("library_nodes"), OzmXmlName("node")},
                              {OzmXmlName("library_animations"), OzmXmlName("animation")}};
}  // namespace

OzmColladaLibraries::~OzmColladaLibraries()
{
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries.GetAt(i);
}

void OzmColladaLibraries::Register(OzmXmlElement parent, const OzmXmlName& name, EKind kind, int depth, int maxDepth)
{
    // Direct children of a library have depth 1, so a maxDepth of 2 keeps a node and its child
    // nodes but not their children. The test also bounds the recursion.
    if (depth > maxDepth) return;
    for (OzmXmlElement child = parent.FirstChild(name); child; child = child.Next(name))
    {
        const char* id = OzmColladaAttr(child, OzmColladaXmlNames::kId);
        const int* known = mIds.Find(id);
        Entry* entry = known ? mEntries.GetAt(*known) : nullptr;
        if (!entry)
        {
            entry = new Entry;
            entry->mIndex = mEntries.GetCount();
            mEntries.Add(entry);
            mIds.Set(id, entry->mIndex);
        }
        // Done for a known id too: its index stays valid while element and kind change. A nested
        // element with the id of its parent wins, as it is registered after it.
        entry->mElement = child;
        entry->mKind = kind;
        Register(child, name, kind, depth + 1, maxDepth);
    }
}

void OzmColladaLibraries::Index(OzmXmlElement root, int maxDepth)
{
    // Ids are shared by all kinds, and a clash between kinds is settled by this order, not by
    // place in the document. A material and an image both called "wood" leave one entry, the
    // image, and Find("wood", eMaterial) then gives -1.
    for (int kind = 0; kind < int(sizeof(kLibraries) / sizeof(kLibraries[0])); ++kind)
    {
        const Library& library = kLibraries[kind];
        for (OzmXmlElement element = root.FirstChild(library.mLibrary); element;
             element = element.Next(library.mLibrary))
            Register(element, library.mElement, EKind(kind), 1, maxDepth);
    }
}

int OzmColladaLibraries::Find(const char* id) const
{
    const int* index = mIds.Find(id ? id : "");
    return index ? *index : -1;
}

int OzmColladaLibraries::Find(const char* id, EKind kind) const
{
    const int index = Find(id);
    return index >= 0 && GetKind(index) == kind ? index : -1;
}

OzmColladaLibraries::EKind OzmColladaLibraries::GetKind(int index) const
{
    return mEntries.GetAt(index)->mKind;
}

long OzmColladaLibraries::GetLine(int index) const
{
    return Element(index).Line();
}

const char* OzmColladaLibraries::ElementName(EKind kind)
{
    return kLibraries[kind].mElement.Text();
}

OzmXmlElement OzmColladaLibraries::Element(int index) const
{
    return mEntries.GetAt(index)->mElement;
}

void OzmColladaLibraries::ReadCamera(int index, OzmColladaCameraData& out) const
{
    OzmColladaParseCamera(Element(index), out);
}

void OzmColladaLibraries::ReadLight(int index, OzmColladaLightData& out) const
{
    OzmColladaParseLight(Element(index), out);
}

void OzmColladaLibraries::ReadNode(int index, OzmColladaNodeData& out, int maxDepth) const
{
    OzmColladaParseNode(Element(index), out, maxDepth);
}

void OzmColladaLibraries::ReadMaterial(int index, OzmColladaMaterialData& out) const
{
    // There are three outcomes for the caller to tell apart: no instance, an instance whose id
    // names no effect (mHasEffect stays false), and an effect read with the parameters of the
    // instance.
    const OzmXmlElement instance = OzmColladaParseMaterial(Element(index), out);
    if (!instance) return;
    const int effect = Find(out.mEffectId.Buffer(), eEffect);
    if (effect < 0) return;
    out.mHasEffect = true;
    OzmColladaParseEffect(instance, Element(effect), out.mEffect);
}

void OzmColladaLibraries::ReadImage(int index, OzmColladaImageData& out) const
{
    OzmColladaParseImage(Element(index), out);
}

void OzmColladaLibraries::ReadController(int index, OzmColladaControllerData& out) const
{
    OzmColladaParseController(Element(index), out);
}

void OzmColladaLibraries::ReadSkin(int index, OzmColladaSkinData& out) const
{
    OzmColladaParseSkin(Element(index).FirstChild("skin"), out);
}

void OzmColladaLibraries::ReadGeometry(int index, OzmColladaGeometryData& out) const
{
    using Item = OzmColladaGeometryData::Item;
    const OzmXmlElement geometry = Element(index);
    out.mId = OzmColladaAttr(geometry, "id");
    out.mName = OzmColladaAttr(geometry, "name");
    out.mItems.clear();
    int meshes = 0;
    for (OzmXmlElement child = geometry.FirstChild(); child; child = child.Next())
    {
        Item item;
        if (child.Is("mesh"))
        {
            item.mKind = Item::eMesh;
            // Meshes have a count of their own, apart from the position in mItems: for asset,
            // mesh, extra, mesh the items at 1 and 3 get mMesh 0 and 1. This is the number
            // ReadMesh expects.
            item.mMesh = meshes++;
        }
        else if (child.Is("asset"))
        {
            item.mKind = Item::eAsset;
            if (const OzmXmlElement unit = child.FirstChild("unit"))
            {
                item.mHasUnit = true;
                item.mUnit = OzmColladaUnit(unit);
            }
        }
        else if (child.Is("extra"))
            item.mKind = Item::eExtra;
        else
            item.mName = child.Name();
        out.mItems.push_back(item);
    }
}

bool OzmColladaLibraries::ReadMesh(int index, int mesh, const OzmArray<const char*>& symbols, OzmColladaMeshData& out,
                                   OzmColladaMessages& messages) const
{
    const OzmXmlElement geometry = Element(index);
    OzmXmlElement element;
    int at = 0;
    // The cursor helps only when moving forward in the same geometry. Asking for the same mesh
    // again, or an earlier one, starts from the first <mesh>.
    if (index == mLastGeometry && mLastMesh >= 0 && mLastMesh < mesh)
    {
        element = mLastMeshElement;
        at = mLastMesh;
    }
    else
        element = geometry.FirstChild("mesh");
    // With mesh 2 read last, a request for mesh 3 takes one step from it instead of three from the
    // start.
    for (; at < mesh && element; ++at) element = element.Next("mesh");
    // Leaves before the cursor is stored, so a request past the last mesh does not disturb it.
    if (!element) return false;
    mLastGeometry = index;
    mLastMesh = mesh;
    mLastMeshElement = element;
    const OzmString id(OzmColladaAttr(geometry, "id"));
    return OzmColladaParseMesh(element, id.Buffer(), symbols, out, messages);
}
