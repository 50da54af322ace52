/*
 * Finishes what the records of a version-5 read leave open: it links clusters to nodes, connects
 * background textures to cameras, applies older parent offsets and folds repeated materials and
 * textures into one. While records are read, KeepParentOffset only stores its input. The passes
 * resolve names against the whole scene, so they need the records read first.
 * MergeDuplicateShading is a free function that works on the scene and the connection map alone,
 * and it destroys the objects it replaces, so pointers to them held elsewhere must not be used
 * afterwards.
 */
#include "fileio/native/v5/scene_passes.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/ptr_pair_set.h"
#include "fileio/io_settings.h"
#include "fileio/native/records/constraint_fields.h"
#include "fileio/native/v5/character_records.h"
#include "geometry/cluster.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "scenegraph/node_name_index.h"
#include "scenegraph/scene.h"

void OzmScenePasses5::KeepParentOffset(OzmConstraintParent& constraint, const double* offset)
{
    // The two arrays run in step: the constraint at index i owns the kOzmParentOffsetCount values
    // that start at i * kOzmParentOffsetCount. With six values each, constraint 2 has values 12 to
    // 17. Adding to one array without the other would shift the offsets of later constraints.
    mOffsetParents.Add(&constraint);
    for (int i = 0; i < kOzmParentOffsetCount; ++i) mParentOffsets.Add(offset[i]);
}

void OzmScenePasses5::ResolveClusterLinks(const OzmArray<OzmNode*>& models, OzmNode& root,
                                          const OzmIOSettings* settings) const
{
    // Without a mesh among the records there is no skin to search, so the walk over the models is
    // saved.
    if (!mReadMeshes) return;
    // Null settings count as the option being on.
    if (settings && !settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Link", true)) return;
    // The names are indexed once a cluster needs them: most scenes have none.
    std::optional<OzmNodeNameIndex> nodes;
    for (int i = 0; i < models.GetCount(); ++i)
    {
        OzmMesh* mesh = models.GetAt(i)->GetMesh();
        // Only the first skin of a mesh is searched. A model without a mesh or skin leaves this
        // null, and the loop condition below then skips it.
        OzmSkin* skin = mesh ? static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin)) : nullptr;
        for (int c = 0; skin && c < skin->GetClusterCount(); ++c)
        {
            OzmCluster* cluster = skin->GetCluster(c);
            if (!cluster) continue;
            if (!nodes) nodes.emplace(root);
            // A name that finds no node leaves the cluster's link as it was; the same holds for
            // the associate model below.
            if (OzmNode* link = nodes->Find(OzmString(cluster->GetLinkName()).Buffer())) cluster->SetLink(link);
            const OzmString associate(cluster->GetAssociateModelName());
            if (!associate.IsEmpty())
                if (OzmNode* node = nodes->Find(associate.Buffer())) cluster->SetAssociateModel(node);
        }
    }
}

void OzmScenePasses5::ConnectCameraBackgroundTextures(OzmScene& scene) const
{
    for (int i = 0; i < mBackgrounds.GetCount(); ++i)
    {
        const char* name = nullptr;
        // The set stores untyped pointers; the cast holds because KeepCameraBackground adds
        // nothing but cameras.
        auto* camera = static_cast<OzmCamera*>(mBackgrounds.GetFromIndex(i, &name));
        for (int t = 0; t < scene.GetTextureCount(); ++t)
        {
            OzmFileTexture* texture = OzmCast<OzmFileTexture>(scene.GetTexture(t));
            // The scan goes on after a match, so of several file textures with this name the last
            // in scene order stays connected.
            if (!texture || std::strcmp(texture->GetName(), name) != 0) continue;
            // A texture that is already the first source is left alone, which spares a disconnect
            // and reconnect of the same object.
            if (camera->BackgroundTexture.GetSrcObject(0) == texture) continue;
            camera->BackgroundTexture.DisconnectAllSrcObject();
            camera->BackgroundTexture.ConnectSrcObject(texture);
        }
    }
}

void OzmScenePasses5::ApplyParentOffsets()
{
    for (int i = 0; i < mOffsetParents.GetCount(); ++i)
    {
        double offset[kOzmParentOffsetCount];
        for (int v = 0; v < kOzmParentOffsetCount; ++v) offset[v] = mParentOffsets.GetAt(i * kOzmParentOffsetCount + v);
        OzmApplyFirstSourceOffset5(*mOffsetParents.GetAt(i), offset);
    }
    // Both arrays are emptied together, so a second call applies no offset twice and the index
    // rule of KeepParentOffset holds for a new start.
    mOffsetParents.Clear();
    mParentOffsets.Clear();
}

namespace {
using Element = OzmLayerElement;

// Of objects of one name, each that compares equal to an earlier kept one
// goes into duplicates with its kept one; objects are sorted by name
// first, so only objects of one name are ever compared.
template <class T, class Equal>
void FindDuplicates(OzmArray<T*>& objects, Equal equal, OzmPtrPairSet& duplicates)
{
    // The sort must be stable: within one name the scene's order survives, so the object kept is
    // the first in the scene. It reorders the caller's array, not the scene.
    std::stable_sort(objects.GetArray(), objects.GetArray() + objects.GetCount(),
                     [](T* a, T* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
    for (int run = 0; run < objects.GetCount();)
    {
        // The objects from run up to, but not including, end share one name.
        int end = run + 1;
        while (end < objects.GetCount() &&
               std::strcmp(objects.GetAt(end)->GetName(), objects.GetAt(run)->GetName()) == 0)
            ++end;
        for (int i = run + 1; i < end; ++i)
            for (int k = run; k < i; ++k)
            {
                T* kept = objects.GetAt(k);
                // An object that is itself a duplicate can't be kept, as it will be destroyed.
                // With A, B and C of one name and B equal to A, C is compared with A only; mapping
                // C to B would leave a dangling pointer.
                if (!duplicates.Find(kept) && equal(*objects.GetAt(i), *kept))
                {
                    duplicates.Add(objects.GetAt(i), kept);
                    break;
                }
            }
        run = end;
    }
}
}  // namespace

void OzmVersion5Records::MergeDuplicateShading(OzmScene& scene, OzmNameSet& objects)
{
    OzmArray<OzmSurfaceMaterial*> materials;
    // The pointers are copied first because the last loop removes objects from the scene, which
    // would upset a walk by index over it.
    for (int i = 0; i < scene.GetMaterialCount(); ++i) materials.Add(scene.GetMaterial(i));
    OzmArray<OzmFileTexture*> textures;
    for (int i = 0; i < scene.GetTextureCount(); ++i)
        if (OzmFileTexture* texture = OzmCast<OzmFileTexture>(scene.GetTexture(i))) textures.Add(texture);
    OzmPtrPairSet duplicates(20);
    FindDuplicates(
        materials, [](const OzmSurfaceMaterial& a, const OzmSurfaceMaterial& b) { return a == b; }, duplicates);
    FindDuplicates(
        textures, [](const OzmFileTexture& a, const OzmFileTexture& b) { return a == b; }, duplicates);
    if (duplicates.GetCount() == 0) return;
    // Gives the object itself when it is no duplicate, and null for null, so the callers can
    // compare the result with the slot to see whether it changes.
    auto keptOf = [&duplicates](OzmObject* object) {
        void* kept = object ? duplicates.Find(object) : nullptr;
        return kept ? static_cast<OzmObject*>(kept) : object;
    };
    OzmArray<OzmObject*> geometries;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmGeometry::ClassId), geometries);
    for (int g = 0; g < geometries.GetCount(); ++g)
    {
        auto* geometry = static_cast<OzmGeometry*>(geometries.GetAt(g));
        for (int l = 0; l < geometry->GetLayerCount(); ++l)
        {
            OzmLayer* layer = geometry->GetLayer(l);
            // Slots are replaced in place, so the array keeps its length and indices into it still
            // name the same slot, even when two slots now hold the same material.
            if (OzmLayerElementMaterial* element = layer->GetMaterials())
                for (int i = 0; i < element->GetDirectArray().GetCount(); ++i)
                    if (OzmObject* kept = keptOf(element->GetDirectArray().GetAt(i));
                        kept != element->GetDirectArray().GetAt(i))
                        element->GetDirectArray().SetAt(i, static_cast<OzmSurfaceMaterial*>(kept));
            if (OzmLayerElementTexture* element = layer->GetTextures(Element::eTextureDiffuse))
                for (int i = 0; i < element->GetDirectArray().GetCount(); ++i)
                    if (OzmObject* kept = keptOf(element->GetDirectArray().GetAt(i));
                        kept != element->GetDirectArray().GetAt(i))
                        element->GetDirectArray().SetAt(i, static_cast<OzmTexture*>(kept));
        }
    }
    // By now the layers hold the kept objects. The map is redirected next, and removal and
    // destruction come last, so that neither is left pointing at a destroyed object.
    for (int i = 0; i < duplicates.GetCount(); ++i)
    {
        void* key = nullptr;
        auto* kept = static_cast<OzmObject*>(duplicates.GetFromIndex(i, &key));
        auto* duplicate = static_cast<OzmObject*>(key);
        // The connections of the 5.8 layout that name the duplicate reach
        // the kept one.
        OzmString mapKey(duplicate->Is(OzmSurfaceMaterial::ClassId) ? "Material::" : "Texture::");
        mapKey += duplicate->GetName();
        int index = -1;
        // Several entries can have the same key, so the run of equal keys is walked from the index
        // found, and only entries that hold this very duplicate are changed.
        if (objects.Find(mapKey.Buffer(), &index))
            for (const char* name = nullptr; objects.GetFromIndex(index, &name) && mapKey == name; ++index)
                if (objects.DataAt(index) == duplicate) objects.DataAt(index) = kept;
        if (auto* material = OzmCast<OzmSurfaceMaterial>(duplicate)) scene.RemoveMaterial(material);
        if (auto* texture = OzmCast<OzmTexture>(duplicate)) scene.RemoveTexture(texture);
        duplicate->Destroy();
    }
}
