/*
 * Answers the name-clash visitor's questions about layers, materials, textures and videos through
 * a table of plain functions. The attribute functions share one path: an attribute is first
 * narrowed to a layer container, then to one of its layers, then to a layer element, and a missing
 * step gives zero, false or null. The scene functions instead pick a list by kind. Nothing is
 * reached until the table is installed, and removing it puts a null pointer in its place.
 */
#include "geometry/name_clash_hooks.h"

#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "scenegraph/name_clash_visitor.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The class test is what makes the downcast valid; other attributes give null, which the callers
// below read as having no layers.
const OzmLayerContainer* Container(const OzmNodeAttribute& attribute)
{
    return attribute.Is(OzmLayerContainer::ClassId) ? static_cast<const OzmLayerContainer*>(&attribute) : nullptr;
}

const OzmLayer* LayerOf(const OzmNodeAttribute& attribute, int index)
{
    const OzmLayerContainer* container = Container(attribute);
    return container ? container->GetLayer(index) : nullptr;
}

int LayerCount(const OzmNodeAttribute& attribute)
{
    const OzmLayerContainer* container = Container(attribute);
    return container ? container->GetLayerCount() : 0;
}

// A material element that only indexes into a shared list does not count.
bool HasMaterialElement(const OzmNodeAttribute& attribute, int index)
{
    const OzmLayer* layer = LayerOf(attribute, index);
    const OzmLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    return materials && materials->GetReferenceMode() != OzmLayerElement::eIndex;
}

// True means the channel has a usable texture element, even one with no textures. Entries are
// passed on unfiltered in array order, so a texture listed twice is visited twice.
bool VisitTextures(const OzmNodeAttribute& attribute, int index, int channel, void* context,
                   void (*visit)(void* context, OzmObject* texture))
{
    const OzmLayer* layer = LayerOf(attribute, index);
    // Channels count from 0 at the first texture type, so the range is checked before the sum is
    // turned into an EType.
    if (!layer || channel < 0 || channel >= OzmLayerElement::sTypeTextureCount) return false;
    const auto type = OzmLayerElement::EType(OzmLayerElement::sTypeTextureStartIndex + channel);
    const OzmLayerElementTexture* textures = layer->GetTextures(type);
    if (!textures || textures->GetReferenceMode() == OzmLayerElement::eIndex) return false;
    const OzmLayerElementArrayTemplate<OzmTexture*>& direct = textures->GetDirectArray();
    for (int i = 0, count = direct.GetCount(); i < count; ++i) visit(context, direct.GetAt(i));
    return true;
}

int MaterialCount(const OzmNode& node)
{
    return node.GetMaterialCount();
}

OzmObject* Material(const OzmNode& node, int index)
{
    return node.GetMaterial(index);
}

OzmObject* Video(const OzmObject& texture)
{
    return texture.GetSrcObject(OzmCriteria::ObjectType(OzmVideo::ClassId), 0);
}

// An unknown kind counts 0 here and gives null in SceneItem, so the two switches must cover the
// same kinds.
int SceneItemCount(const OzmScene& scene, int kind)
{
    switch (kind)
    {
    case OzmNameClashHooks::eMaterial:
        return scene.GetMaterialCount();
    case OzmNameClashHooks::eTexture:
        return scene.GetTextureCount();
    case OzmNameClashHooks::eVideo:
        return scene.GetVideoCount();
    default:
        return 0;
    }
}

OzmObject* SceneItem(const OzmScene& scene, int kind, int index)
{
    switch (kind)
    {
    case OzmNameClashHooks::eMaterial:
        return scene.GetMaterial(index);
    case OzmNameClashHooks::eTexture:
        return scene.GetTexture(index);
    case OzmNameClashHooks::eVideo:
        return scene.GetVideo(index);
    default:
        return nullptr;
    }
}

// The entries are matched by position, so their order must follow the fields of OzmNameClashHooks.
// The table is static because its address is handed out.
const OzmNameClashHooks kHooks = {&LayerCount, &HasMaterialElement, &VisitTextures, &MaterialCount, &Material,
                                  &Video,      &SceneItemCount,     &SceneItem};
}  // namespace

void OzmInstallNameClashHooks()
{
    OzmSetNameClashHooks(&kHooks);
}

void OzmRemoveNameClashHooks()
{
    OzmSetNameClashHooks(nullptr);
}
