// Controllers of a Collada document: a <morph> becomes a blend shape on its
// base geometry at once; a <skin> is only registered while the nodes are
// read and built after them, when its joints can be found.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/amatrix.h"
#include "fileio/collada/collada_scene.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

namespace {
// The <input> of a semantic among parent's children.
OzmXmlElement Input(OzmXmlElement parent, const char* semantic)
{
    for (OzmXmlElement input = parent ? parent.FirstChild("input") : OzmXmlElement(); input;
         input = input.Next("input"))
        if (std::strcmp(OzmColladaAttr(input, "semantic"), semantic) == 0) return input;
    return OzmXmlElement();
}

// The <source> child of owner that an input's "source" names.
OzmXmlElement SourceOf(OzmXmlElement owner, OzmXmlElement input)
{
    if (!input) return OzmXmlElement();
    const OzmString id = OzmColladaUrlId(OzmColladaAttr(input, "source"));
    for (OzmXmlElement source = owner.FirstChild("source"); source; source = source.Next("source"))
        if (id == OzmColladaAttr(source, "id")) return source;
    return OzmXmlElement();
}

// The whitespace-separated tokens of a name list, as views into the document.
void Tokens(OzmXmlElement list, OzmArray<std::string_view>& tokens)
{
    tokens.Clear();
    if (!list) return;
    std::string_view text = list.Text();
    while (!text.empty())
    {
        const std::string_view token = OzmColladaFirstToken(text);
        if (token.empty()) break;
        tokens.Add(token);
        text.remove_prefix(size_t(token.data() + token.size() - text.data()));
    }
}

// The names of a source: its Name_array, else its IDREF_array.
bool NamesOf(OzmXmlElement source, OzmArray<std::string_view>& tokens)
{
    OzmXmlElement list = source ? source.FirstChild("Name_array") : OzmXmlElement();
    const bool byName = bool(list);
    if (!list && source) list = source.FirstChild("IDREF_array");
    Tokens(list, tokens);
    return byName;
}

// A matrix of 16 numbers, rows first with the translation last: stored
// transposed. p moves past them; false when fewer than 16 remain.
bool NextMatrix(const char*& p, const char* end, OzmAMatrix& matrix)
{
    double values[16];
    for (double& value : values)
    {
        const char* next = OzmColladaReadReal(p, end, value);
        if (!next || !std::isfinite(value)) return false;
        p = next;
    }
    for (int k = 0; k < 16; ++k) matrix[k % 4][k / 4] = values[k];
    return true;
}
}  // namespace

// ---- Controllers -----------------------------------------------------------------------------

OzmGeometry* OzmColladaSceneBuilder::ReadController(const char* id, const OzmArray<const char*>& symbols)
{
    Entry* entry = FindEntry(id);
    if (!entry || !entry->mElement.Is("controller")) return nullptr;
    if (entry->mObject)
        return entry->mObject->GetClassId().Is(OzmGeometry::ClassId) ? static_cast<OzmGeometry*>(entry->mObject)
                                                                     : nullptr;
    // A controller naming itself through its sources is read once.
    if (entry->mRead) return nullptr;
    entry->mRead = true;
    OzmGeometry* result = nullptr;
    const OzmXmlElement element = entry->mElement;
    if (const OzmXmlElement morph = element.FirstChild("morph"))
        result = ReadMorph(morph, symbols);
    else if (const OzmXmlElement skin = element.FirstChild("skin"))
    {
        const OzmString source = OzmColladaUrlId(OzmColladaAttr(skin, "source"));
        result = ReadController(source.Buffer(), symbols);
        if (!result) result = ReadGeometry(source.Buffer(), symbols);
        if (result && !mSkins.Find(OzmColladaAttr(element, "id"))) mSkins.Add(OzmColladaAttr(element, "id"), entry);
    }
    entry->mRead = false;
    entry->mObject = result;
    return result;
}

OzmGeometry* OzmColladaSceneBuilder::ReadMorph(OzmXmlElement morph, const OzmArray<const char*>& symbols)
{
    const OzmString source = OzmColladaUrlId(OzmColladaAttr(morph, "source"));
    if (OzmGeometry* controlled = ReadController(source.Buffer(), symbols)) return controlled;
    OzmGeometry* base = ReadGeometry(source.Buffer(), symbols);
    if (!base) return nullptr;
    OzmBlendShape* blendShape = OzmBlendShape::Create(mScene, "");
    base->AddDeformer(blendShape);

    const OzmXmlElement targets = morph.FirstChild("targets");
    OzmArray<std::string_view> ids;
    NamesOf(SourceOf(morph, Input(targets, "MORPH_TARGET")), ids);
    OzmColladaSource weights;
    const OzmXmlElement weightSource = SourceOf(morph, Input(targets, "MORPH_WEIGHT"));
    OzmString why;
    if (weightSource && !OzmColladaReadSource(weightSource, weights, why))
    {
        OzmString text("Morph weights of ");
        text += OzmColladaQuoted(source.Buffer());
        text += " cannot be read: ";
        text += why;
        mMessages.Error(text.Buffer());
        return base;
    }
    const int pairs = ids.GetCount() < weights.mCount ? ids.GetCount() : weights.mCount;
    const int points = base->GetControlPointsCount();
    for (int i = 0; i < pairs; ++i)
    {
        const OzmString targetId(ids.GetAt(i).data(), ids.GetAt(i).size());
        OzmGeometry* target = ReadGeometry(targetId.Buffer(), OzmArray<const char*>());
        if (!target) continue;
        if (target->GetControlPointsCount() != points)
        {
            OzmString text("Morph target ");
            text += OzmColladaQuoted(targetId.Buffer());
            text += " has ";
            text += target->GetControlPointsCount();
            text += " control points where its base has ";
            text += points;
            text += ": it is not used";
            mMessages.Error(text.Buffer());
        }
        else
        {
            OzmShape* shape = OzmShape::Create(mScene, target->GetName());
            shape->InitControlPoints(points);
            const OzmVector4* from = target->GetControlPoints();
            for (int p = 0; p < points; ++p) shape->SetControlPointAt(from[p], p);
            OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mScene, "");
            blendShape->AddBlendShapeChannel(channel);
            channel->AddTargetShape(shape, 100.0);
            double percent = 0.0;
            weights.Read(i, 1, 1, 0.0, &percent);
            percent *= 100.0;
            channel->DeformPercent.Set(&percent, eOzmDouble);
            // Weights are animated by their index in the weights source.
            if (weightSource)
            {
                OzmString weightTarget(OzmColladaAttr(weightSource, "id"));
                weightTarget += "(";
                weightTarget += i;
                weightTarget += ")";
                ImportAnimatedValue(channel->DeformPercent, weightTarget.Buffer(), nullptr, false, 100.0);
            }
        }
        // The target lives on in its shape; a node instancing the target
        // id later reads it again.
        // Not the base, nor a geometry something else already uses.
        if (target != base && target->GetNodeCount() == 0 && target->GetDeformerCount() == 0)
            DropGeometry(targetId.Buffer());
    }
    return base;
}

void OzmColladaSceneBuilder::DropGeometry(const char* id)
{
    Entry* entry = FindEntry(id);
    if (!entry) return;
    for (int i = 0; i < entry->mGeometries.GetCount(); ++i) entry->mGeometries.GetAt(i)->Destroy();
    entry->mGeometries.Clear();
    entry->mObject = nullptr;
    entry->mRead = false;
}

// ---- Skins -------------------------------------------------------------------------------------

void OzmColladaSceneBuilder::BuildSkins()
{
    for (int i = 0; i < mSkins.GetCount(); ++i)
    {
        const Entry* entry = static_cast<const Entry*>(mSkins.GetFromIndex(i));
        BuildSkin(entry->mElement, entry->mElement.FirstChild("skin"));
    }
}

bool OzmColladaSceneBuilder::BuildSkin(OzmXmlElement controller, OzmXmlElement skinElement)
{
    const char* controllerId = OzmColladaAttr(controller, "id");
    Entry* sourceEntry = FindEntry(OzmColladaUrlId(OzmColladaAttr(skinElement, "source")).Buffer());
    OzmObject* object = sourceEntry ? sourceEntry->mObject : nullptr;
    if (!object || !object->GetClassId().Is(OzmGeometry::ClassId)) return false;
    OzmGeometry* geometry = static_cast<OzmGeometry*>(object);
    const int points = geometry->GetControlPointsCount();

    auto refuse = [&](const OzmString& why) {
        OzmString text("Skin ");
        text += OzmColladaQuoted(controllerId);
        text += " is not built: ";
        text += why;
        mMessages.Error(text.Buffer());
        return false;
    };

    // Weights first: nothing is made for a skin whose weights are broken.
    const OzmXmlElement weightsElement = skinElement.FirstChild("vertex_weights");
    const OzmXmlElement jointInput = Input(weightsElement, "JOINT");
    const OzmXmlElement weightInput = Input(weightsElement, "WEIGHT");
    int vertexCount = 0, jointOffset = 0, weightOffset = 0;
    bool bad = false;
    if (weightsElement) OzmColladaAttributeInt(weightsElement, "count", vertexCount, &bad);
    if (bad || vertexCount < 0) return refuse("its <vertex_weights> count is not a count");
    if (weightsElement && vertexCount > 0 && (!jointInput || !weightInput))
        return refuse("its <vertex_weights> lack a JOINT or WEIGHT input");
    if ((jointInput && !OzmColladaAttributeInt(jointInput, "offset", jointOffset)) ||
        (weightInput && !OzmColladaAttributeInt(weightInput, "offset", weightOffset)) || jointOffset < 0 ||
        weightOffset < 0 || jointOffset > 255 || weightOffset > 255)
        return refuse("an input of its <vertex_weights> has no valid offset");
    int width = 1;
    for (OzmXmlElement input = weightsElement ? weightsElement.FirstChild("input") : OzmXmlElement(); input;
         input = input.Next("input"))
    {
        int offset = 0;
        if (OzmColladaAttributeInt(input, "offset", offset) && offset >= 0 && offset < 256 && offset + 1 > width)
            width = offset + 1;
    }
    OzmColladaSource weights;
    OzmString why;
    if (const OzmXmlElement source = SourceOf(skinElement, weightInput))
    {
        if (!OzmColladaReadSource(source, weights, why)) return refuse(why);
    }
    else if (vertexCount > 0)
        return refuse("its WEIGHT source is missing");
    OzmArray<int> vcount, v;
    if (vertexCount > 0)
    {
        const OzmXmlElement vcountElement = weightsElement.FirstChild("vcount");
        const OzmXmlElement vElement = weightsElement.FirstChild("v");
        if (!OzmColladaReadInts(vcountElement ? vcountElement.Text() : std::string_view(), vcount, why) ||
            !OzmColladaReadInts(vElement ? vElement.Text() : std::string_view(), v, why))
            return refuse(why);
    }
    if (vertexCount > vcount.GetCount())
    {
        OzmString text("its <vertex_weights> count ");
        text += vertexCount;
        text += " is above the ";
        text += vcount.GetCount();
        text += " <vcount> entries";
        return refuse(text);
    }
    if (vertexCount > points)
    {
        OzmString text("it weighs ");
        text += vertexCount;
        text += " vertices of a geometry of ";
        text += points;
        text += " control points";
        return refuse(text);
    }
    OzmInt64 influences = 0;
    for (int i = 0; i < vertexCount; ++i)
    {
        if (vcount.GetAt(i) < 0) return refuse("a <vcount> entry is negative");
        influences += vcount.GetAt(i);
    }
    if (influences * width > v.GetCount())
    {
        OzmString text("its <v> holds ");
        text += v.GetCount();
        text += " integers where <vcount> asks for ";
        text += influences * width > INT32_MAX ? INT32_MAX : int(influences * width);
        return refuse(text);
    }

    // Joints: a cluster per name, linked to its node when found, so that a
    // cluster's position is its joint index.
    OzmSkin* skin = OzmSkin::Create(mScene, "");
    OzmColladaSetObjectName(*skin, OzmColladaAttr(controller, "name"), controllerId);
    const OzmXmlElement joints = skinElement.FirstChild("joints");
    OzmArray<std::string_view> names;
    const bool bySid = NamesOf(SourceOf(skinElement, Input(joints, "JOINT")), names);
    OzmArray<OzmCluster*> clusters;
    for (int j = 0; j < names.GetCount(); ++j)
    {
        const OzmString name(names.GetAt(j).data(), names.GetAt(j).size());
        OzmNode* link = static_cast<OzmNode*>((bySid ? mNodesBySid : mNodesById).Find(name.Buffer()));
        if (!link)
        {
            OzmString text(bySid ? "There is no joint element with SID " : "There is no joint element with ID ");
            text += OzmColladaQuoted(name.Buffer());
            mMessages.Error(text.Buffer());
        }
        OzmCluster* cluster = OzmCluster::Create(mScene, name.Buffer());
        cluster->SetLinkMode(OzmCluster::eNormalize);
        if (link) cluster->SetLink(link);
        clusters.Add(cluster);
        skin->AddCluster(cluster);
    }

    const int* tuple = v.GetArray();
    int badJoints = 0, badWeights = 0;
    for (int i = 0; i < vertexCount; ++i)
        for (int k = 0; k < vcount.GetAt(i); ++k, tuple += width)
        {
            const int joint = tuple[jointOffset];
            const int weight = tuple[weightOffset];
            if (weight < 0 || weight >= weights.mCount)
            {
                ++badWeights;
                continue;
            }
            if (joint < -1 || joint >= clusters.GetCount())
            {
                ++badJoints;
                continue;
            }
            // -1 stands for the bind shape: no cluster.
            if (joint >= 0)
            {
                double value = 0.0;
                weights.Read(weight, 1, 1, 0.0, &value);
                clusters.GetAt(joint)->AddControlPointIndex(i, value);
            }
        }
    if (badWeights > 0)
    {
        OzmString text("Bad weight index detected: ");
        text += badWeights;
        text += " influences of skin ";
        text += OzmColladaQuoted(controllerId);
        text += " name no weight and are not kept";
        mMessages.Error(text.Buffer());
    }
    if (badJoints > 0)
    {
        OzmString text("Bad joint index detected: ");
        text += badJoints;
        text += " influences of skin ";
        text += OzmColladaQuoted(controllerId);
        text += " name no joint and are not kept";
        mMessages.Error(text.Buffer());
    }
    geometry->AddDeformer(skin);

    // A bind pose per node carrying the geometry.
    OzmAMatrix bindShape;
    if (const OzmXmlElement matrix = skinElement.FirstChild("bind_shape_matrix"))
    {
        const std::string_view text = matrix.Text();
        const char* p = text.data();
        OzmAMatrix read;
        if (NextMatrix(p, p + text.size(), read)) bindShape = read;
    }
    const OzmXmlElement inverses = SourceOf(skinElement, Input(joints, "INV_BIND_MATRIX"));
    const OzmXmlElement inverseArray = inverses ? inverses.FirstChild("float_array") : OzmXmlElement();
    if (clusters.GetCount() == 0 || !inverseArray) return true;
    OzmArray<OzmAMatrix> links;
    {
        const std::string_view text = inverseArray.Text();
        const char* p = text.data();
        OzmAMatrix matrix;
        while (links.GetCount() < clusters.GetCount() && NextMatrix(p, text.data() + text.size(), matrix))
            links.Add(matrix.Inverse());
    }
    for (int j = 0; j < links.GetCount(); ++j)
    {
        clusters.GetAt(j)->SetTransformMatrix(bindShape);
        clusters.GetAt(j)->SetTransformLinkMatrix(links.GetAt(j));
    }
    for (int n = 0; n < geometry->GetNodeCount(); ++n)
    {
        OzmNode* node = geometry->GetNode(n);
        OzmPose* pose = OzmPose::Create(mScene, node->GetName());
        pose->SetIsBindPose(true);
        pose->Add(node, OzmMatrix(bindShape * node->EvaluateGlobalTransform()), false, true);
        for (int j = 0; j < links.GetCount(); ++j)
            if (OzmNode* link = clusters.GetAt(j)->GetLink()) pose->Add(link, OzmMatrix(links.GetAt(j)), false, true);
        mScene->ConnectSrcObject(pose);
    }
    return true;
}
