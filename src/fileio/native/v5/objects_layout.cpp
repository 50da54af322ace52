/*
 * Turns the "Definitions", "Objects" and "Connections" of a 5.8 file into linked objects, with
 * OzmModelRegistry5 carrying the state between the steps. OzmReadObjects5 runs first: it hands
 * each listed record to its family's body and then builds the map from keys to objects.
 * OzmReadConnections5 looks both ends of a connection up in that map, so it finds nothing before
 * the map is filled, and finishes clusters and texture elements once the links exist.
 * OzmTakeOverCameraModels5 works from the registry's model names, and ForgetModel keeps the
 * registry free of nodes that were handed over.
 */
#include "fileio/native/v5/objects_layout.h"

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/older_file_repairs.h"
#include "fileio/native/v5/model_registry.h"
#include "fileio/native/v5/ozm5_families.h"
#include "geometry/cluster.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/skin.h"
#include "geometry/texture.h"
#include "objects/criteria.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
using Element = OzmLayerElement;

// A deformer connected to a node deforms the node's geometry; false when
// source is no deformer or destination no node with geometry.
bool ConnectDeformer(OzmObject& source, OzmObject& destination)
{
    auto* deformer = OzmCast<OzmDeformer>(&source);
    auto* node = OzmCast<OzmNode>(&destination);
    // These files keep the geometry in its node's record, so deformers name the node.
    auto* geometry = node ? OzmCast<OzmGeometry>(node->GetNodeAttribute()) : nullptr;
    // False leaves the pair to OzmReadConnections5, which then makes a plain object connection, as
    // for a deformer whose destination is no node.
    if (!deformer || !geometry) return false;
    // A repeated connection counts as done, so the geometry does not get the same deformer twice.
    for (int i = 0; i < geometry->GetDeformerCount(); ++i)
        if (geometry->GetDeformer(i) == deformer) return true;
    geometry->AddDeformer(deformer);
    return true;
}

// Once connected: clusters of object records whose indices name no point
// of their geometry are dropped (eIndexOutOfRange), and texture elements
// without textures take their node's.
void FinishObjects(OzmStatus& status, OzmModelRegistry5& registry)
{
    // The geometry is reached from the cluster through its skin, links that the connections make,
    // so this check cannot run earlier. A cluster without skin or geometry is kept unchecked.
    for (int c = 0; c < registry.mObjectClusters.GetCount(); ++c)
    {
        OzmCluster* cluster = registry.mObjectClusters.GetAt(c);
        auto* skin = static_cast<OzmSkin*>(cluster->GetDstObject(OzmCriteria::ObjectType(OzmSkin::ClassId), 0));
        const OzmGeometry* geometry = skin ? skin->GetGeometry() : nullptr;
        if (!geometry) continue;
        const int points = geometry->GetControlPointsCount();
        const OzmArray<int>& indices = cluster->GetControlPointIndices();
        const int count = cluster->GetControlPointIndicesCount();
        bool fits = true;
        // Valid indices run from 0 to points - 1: with 8 points, both -1 and 8 fail. The loop
        // stops at the first bad one.
        for (int i = 0; fits && i < count; ++i) fits = indices.GetAt(i) >= 0 && indices.GetAt(i) < points;
        if (fits) continue;
        // The status alone reports this; the loop goes on with the next cluster and the result of
        // OzmReadConnections5 does not change.
        status.SetCode(OzmStatus::eIndexOutOfRange, "%s",
                       "Bad value in array (Indexes) would cause an out of bounds access");
        // The array keeps the destroyed pointer until the Clear after the loop, so earlier entries
        // must not be read again here.
        cluster->Destroy();
    }
    registry.mObjectClusters.Clear();
    // Texture elements index the textures connected to their node.
    const OzmCriteria textures = OzmCriteria::ObjectType(OzmTexture::ClassId);
    for (int m = 0; m < registry.mModels.GetCount(); ++m)
    {
        OzmNode* node = registry.mModels.GetAt(m);
        auto* geometry = OzmCast<OzmGeometry>(node->GetNodeAttribute());
        // Zero for a node without geometry, which also keeps the layer loop below from touching a
        // null geometry.
        const int connected = geometry ? node->GetSrcObjectCount(textures) : 0;
        for (int l = 0; connected > 0 && l < geometry->GetLayerCount(); ++l)
            for (int type = Element::sTypeTextureStartIndex; type <= Element::sTypeTextureEndIndex; ++type)
            {
                OzmLayerElementTexture* element = geometry->GetLayer(l)->GetTextures(Element::EType(type));
                // An element that already has textures of its own keeps them; filling it again
                // would shift what its indices mean.
                if (!element || element->GetReferenceMode() != Element::eIndexToDirect ||
                    element->GetDirectArray().GetCount() > 0)
                    continue;
                // The order of connection must be kept, as the element's indices count in it:
                // index 1 picks the second texture connected to the node.
                for (int t = 0; t < connected; ++t)
                    element->GetDirectArray().Add(static_cast<OzmTexture*>(node->GetSrcObject(textures, t)));
            }
    }
}

// A model handed to the camera settings goes from the registry.
void ForgetModel(void* context, const OzmObject* object)
{
    // The context is the registry that OzmTakeOverCameraModels5 passes along with this callback;
    // the cast relies on that.
    OzmModelRegistry5& registry = *static_cast<OzmModelRegistry5*>(context);
    if (!object->Is(OzmNode::ClassId)) return;
    OzmNode* node = static_cast<OzmNode*>(const_cast<OzmObject*>(object));
    const int at = registry.mModels.Find(node);
    if (at >= 0) registry.mModels.RemoveAt(at);
    int index = -1;
    // With repeated names the entry may belong to another model, so it goes only if it holds this
    // very node.
    if (registry.mModelNames.Find(node->GetName(), &index) == node) registry.mModelNames.RemoveFromIndex(index);
    // The key is rebuilt from the name, "Camera" giving "Model::Camera", and its entry is likewise
    // removed only when it leads to this node.
    OzmString key("Model::");
    key += node->GetName();
    if (registry.mObjects.Find(key.Buffer(), &index) == node) registry.mObjects.RemoveFromIndex(index);
}
}  // namespace

void OzmReadObjects5(OzmRecordReader& reader, OzmModelRegistry5& registry, OzmScene& scene, OzmNode& root)
{
    OzmIO& io = reader.GetIO();
    // The type names of "Definitions", each once.
    OzmArray<OzmString*> types;
    if (io.BeginFieldRead("Definitions"))
    {
        if (io.BeginBlockRead())
        {
            while (io.BeginFieldRead("ObjectType"))
            {
                const char* type = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
                bool known = false;
                // The loop over "Objects" goes through the records of a type once per list entry,
                // so a type listed twice must be kept once. The strings are owned by this function
                // and deleted after that loop.
                for (int i = 0; i < types.GetCount() && !known; ++i) known = *types.GetAt(i) == type;
                if (!known) types.Add(new OzmString(type));
                io.EndFieldRead();
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("Objects"))
    {
        if (io.BeginBlockRead())
        {
            const OzmVersion5Families families(reader.GetManager());
            for (int t = 0; t < types.GetCount(); ++t)
            {
                const char* type = types.GetAt(t)->Buffer();
                const int count = io.GetFieldInstanceCount(type);
                for (int i = 0; i < count; ++i)
                {
                    if (!io.BeginFieldRead(type)) break;
                    // Both values are copied because their buffers are handed to the registry and
                    // the record head, and must last until the body returns. A missing value
                    // becomes an empty string.
                    const OzmString key(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
                    const OzmString subType(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
                    const OzmRecordFamily& family = families.Find(type, subType.Buffer());
                    // The block is opened last, once a body is sure to read it, so that
                    // EndBlockRead below always has its match. Records of other rows are passed
                    // over with their field closed.
                    if (family.mRead.mMake == OzmRecordMake::eByBody && family.mRead.mBody && io.BeginBlockRead())
                    {
                        // The name is what follows the first "::", so "Model::Cube" gives "Cube";
                        // a key without it serves whole as the name.
                        const char* separator = std::strstr(key.Buffer(), "::");
                        const OzmRecordHead head{type, subType.Buffer(), separator ? separator + 2 : key.Buffer(),
                                                 0,    &scene,           nullptr};
                        // Set just for the length of the body call, since OzmKeepObject5 takes the
                        // key from here.
                        registry.mKey = key.Buffer();
                        family.mRead.mBody(reader, nullptr, head);
                        registry.mKey = "";
                        io.EndBlockRead();
                    }
                    io.EndFieldRead();
                }
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    for (int i = 0; i < types.GetCount(); ++i) delete types.GetAt(i);
    // The first object of a key keeps it: added last to first, as for names.
    registry.mObjects.Clear();
    // mKeys and mModels run in parallel, entry i of one naming entry i of the other, so the two
    // must grow together. The same holds for mObjectKeys and mObjectsRead below.
    for (int i = registry.mKeys.GetCount() - 1; i >= 0; --i)
        registry.mObjects.Add(registry.mKeys.GetAt(i)->Buffer(), registry.mModels.GetAt(i));
    for (int i = registry.mObjectKeys.GetCount() - 1; i >= 0; --i)
        registry.mObjects.Add(registry.mObjectKeys.GetAt(i)->Buffer(), registry.mObjectsRead.GetAt(i));
    for (int i = 0; i < registry.mObjectKeys.GetCount(); ++i) delete registry.mObjectKeys.GetAt(i);
    registry.mObjectKeys.Clear();
    // The key strings go once the map is built, but mModels stays filled: FinishObjects and
    // ForgetModel still work from it.
    for (int i = 0; i < registry.mKeys.GetCount(); ++i) delete registry.mKeys.GetAt(i);
    registry.mKeys.Clear();
    OzmNameModels5(registry);
    int index = -1;
    // Done after the records' own keys are in, so that this key leads to root even if a record
    // used it too.
    if (registry.mObjects.Find("Model::Scene", &index))
        registry.mObjects.DataAt(index) = &root;
    else
        registry.mObjects.Add("Model::Scene", &root);
}

void OzmKeepObject5(OzmModelRegistry5& registry, OzmObject* object)
{
    // Must be called while a body runs, as OzmReadObjects5 resets the key afterwards; hence the
    // copy. That function also deletes the copies when the map is built.
    registry.mObjectKeys.Add(new OzmString(registry.mKey));
    registry.mObjectsRead.Add(object);
}

bool OzmReadConnections5(OzmIO& io, OzmStatus& status, OzmModelRegistry5& registry)
{
    // A file without the field is no failure; FinishObjects does not run for it.
    if (!io.BeginFieldRead("Connections")) return true;
    bool acyclic = true;
    if (io.BeginBlockRead())
    {
        while (acyclic && io.BeginFieldRead("Connect"))
        {
            // Values the record lacks stay empty, such as the fourth of an "OO" record. The texts
            // are copied so that the field can be closed before they are used, which lets the
            // later continue statements leave without closing anything.
            const char* values[4] = {"", "", "", ""};
            OzmString texts[4];
            for (int v = 0; v < 4 && io.GetRemainingValueCount() > 0; ++v)
            {
                texts[v] = io.ReadValueString();
                values[v] = texts[v].Buffer();
            }
            io.EndFieldRead();
            const bool oo = std::strcmp(values[0], "OO") == 0;
            const bool op = std::strcmp(values[0], "OP") == 0;
            const bool po = std::strcmp(values[0], "PO") == 0;
            if (!oo && !op && !po) continue;
            OzmObject* source = static_cast<OzmObject*>(registry.mObjects.Find(values[1]));
            // The destination's place depends on the kind: "OP" gives source, destination,
            // property, while "PO" gives source, property, destination. So for "PO" the property
            // is value 2 and the destination value 3.
            OzmObject* destination = static_cast<OzmObject*>(registry.mObjects.Find(values[po ? 3 : 2]));
            // A key without an object, for instance of a record that was passed over, drops the
            // connection and not the file.
            if (!source || !destination) continue;
            if (po)
            {
                const OzmProperty property = source->FindProperty(values[2]);
                if (property.IsValid() && !destination->RootProperty.IsConnectedSrcProperty(property))
                    destination->RootProperty.ConnectSrcProperty(property);
                continue;
            }
            // Tried before the plain connection, because a deformer belongs on the node's geometry
            // and not on the node that the record names.
            if (oo && ConnectDeformer(*source, *destination)) continue;
            OzmProperty target = oo ? destination->RootProperty : destination->FindProperty(values[3]);
            if (!target.IsValid() || target.IsConnectedSrcObject(source)) continue;
            // The walk goes from the destination up through its parents. If A is already under B,
            // connecting B to A visits A, then B, which is the source, and so finds the cycle.
            if (oo && source->Is(OzmNode::ClassId) && destination->Is(OzmNode::ClassId))
            {
                // A child that is the node or one of its ancestors closes a cycle.
                for (OzmNode* up = static_cast<OzmNode*>(destination); up && acyclic; up = up->GetParent())
                    acyclic = up != source;
                if (!acyclic)
                {
                    // The closing link is never made, so the nodes stay a tree. The break still
                    // passes through the closing of block and field below.
                    status.SetCode(OzmStatus::eInvalidFile, "Malformed scene graph");
                    break;
                }
            }
            target.ConnectSrcObject(source);
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
    // Runs after a cycle too, on the links made until then.
    FinishObjects(status, registry);
    return acyclic;
}

void OzmTakeOverCameraModels5(OzmScene& scene, OzmModelRegistry5& registry)
{
    // The name set's order; a model of a repeated name is no candidate.
    OzmArray<OzmNode*> candidates;
    // Gathered into an array first, because ForgetModel removes names from the set during the
    // hand-over and would upset a walk over it.
    for (int i = 0; i < registry.mModelNames.GetCount(); ++i)
        candidates.Add(static_cast<OzmNode*>(registry.mModelNames.GetFromIndex(i)));
    OzmTakeOverCameraNodes(scene, candidates, false, &ForgetModel, &registry);
}
