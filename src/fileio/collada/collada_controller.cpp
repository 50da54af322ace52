// Controllers of a Collada document: a <morph> becomes a blend shape on its
// base geometry at once; a <skin> is only registered while the nodes are
// read and built after them, when its joints can be found.

#include <cstdint>

#include "base/amatrix.h"
#include "fileio/collada/collada_controller_data.h"
#include "fileio/collada/collada_scene.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

// ---- Controllers -----------------------------------------------------------------------------

OzmGeometry* OzmColladaSceneBuilder::ReadController(const char* id, const OzmArray<const char*>& symbols)
{
    // Only controllers are looked up. Null for any other id is what lets ReadMorph and the skin
    // branch below try the same id as a geometry next.
    Entry* entry = FindEntry(id, OzmColladaLibraries::eController);
    if (!entry) return nullptr;
    // A controller already read gives the same geometry again, so its deformers are not added
    // twice. The class check is what makes the cast valid.
    if (entry->mObject)
        return entry->mObject->GetClassId().Is(OzmGeometry::ClassId) ? static_cast<OzmGeometry*>(entry->mObject)
                                                                     : nullptr;
    // A controller naming itself through its sources is read once.
    if (entry->mRead) return nullptr;
    // Set only while this read is running. If skin "a" names "a" as its source, the inner call
    // finds the flag and returns null, which ends the recursion.
    entry->mRead = true;
    OzmGeometry* result = nullptr;
    const OzmColladaLineScope lineScope(mMessages, mLibraries.GetLine(entry->mIndex));
    OzmColladaControllerData data;
    mLibraries.ReadController(entry->mIndex, data);
    if (data.mKind == OzmColladaControllerData::eMorph)
        result = ReadMorph(data.mMorph, symbols);
    else if (data.mKind == OzmColladaControllerData::eSkin)
    {
        // The source may be another controller, for example a skin over a morph, so that is tried
        // first; the geometry it returns already carries its blend shape.
        const OzmString& source = data.mSkinSource;
        result = ReadController(source.Buffer(), symbols);
        if (!result) result = ReadGeometry(source.Buffer(), symbols);
        // Registered only when there is a geometry to deform, and once per id. BuildSkins later
        // walks this table and reads the skin again from the entry's index.
        if (result && !mSkins.Find(data.mId.Buffer())) mSkins.Add(data.mId.Buffer(), entry);
    }
    entry->mRead = false;
    // A failed read stores null, which looks the same as an entry not read yet, so the next
    // request tries again.
    entry->mObject = result;
    return result;
}

OzmGeometry* OzmColladaSceneBuilder::ReadMorph(const OzmColladaMorphData& morph, const OzmArray<const char*>& symbols)
{
    const OzmString& source = morph.mSource;
    if (OzmGeometry* controlled = ReadController(source.Buffer(), symbols)) return controlled;
    OzmGeometry* base = ReadGeometry(source.Buffer(), symbols);
    if (!base) return nullptr;
    OzmBlendShape* blendShape = OzmBlendShape::Create(mScene, "");
    base->AddDeformer(blendShape);

    // Broken weights cost only the channels: the base is still returned, with an empty blend
    // shape, so that its nodes keep their geometry.
    if (morph.mWeightsBroken)
    {
        OzmString text("Morph weights of ");
        text += OzmColladaQuoted(source.Buffer());
        text += " cannot be read: ";
        text += morph.mWhy;
        mMessages.Error(text.Buffer());
        return base;
    }
    const int pairs = morph.PairCount();
    const int points = base->GetControlPointsCount();
    for (int i = 0; i < pairs; ++i)
    {
        // The name is a view with its own length, while ReadGeometry takes a C string, so it is
        // copied first.
        const OzmString targetId(morph.mTargets.GetAt(i).data(), morph.mTargets.GetAt(i).size());
        OzmGeometry* target = ReadGeometry(targetId.Buffer(), OzmArray<const char*>());
        if (!target) continue;
        // Shape points are matched to base points purely by index, so the counts must be equal. A
        // mismatch drops this target only; the others are still used.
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
            // The shape stores the target's full positions, not differences from the base.
            for (int p = 0; p < points; ++p) shape->SetControlPointAt(from[p], p);
            OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mScene, "");
            blendShape->AddBlendShapeChannel(channel);
            channel->AddTargetShape(shape, 100.0);
            // Weights in the document are fractions and the channel counts in percent: 0.25
            // becomes 25, where 100 is the full target shape added above.
            double percent = 0.0;
            morph.mWeights.Read(i, 1, 1, 0.0, &percent);
            percent *= 100.0;
            channel->DeformPercent.Set(&percent, eOzmDouble);
            // Weights are animated by their index in the weights source.
            if (morph.mHasWeights)
            {
                // The index is that of the target in the document, also when earlier targets were
                // skipped. With weights source "w", the third target is looked up as "w(2)", and
                // its curves are given the same factor of 100 as the fixed value.
                OzmString weightTarget(morph.mWeightsId);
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

// Destroys every geometry made for the id and resets the entry, so that a later ReadGeometry
// starts over. Pointers obtained earlier for this id are dead afterwards; ReadMorph therefore
// calls this last for a target.
void OzmColladaSceneBuilder::DropGeometry(const char* id)
{
    Entry* entry = FindEntry(id);
    if (!entry) return;
    for (int i = 0; i < entry->mGeometries.GetCount(); ++i) entry->mGeometries.GetAt(i)->Destroy();
    entry->mGeometries.Clear();
    // Must be cleared along with the list, since BuildSkin takes its geometry from this pointer.
    entry->mObject = nullptr;
    entry->mRead = false;
}

// ---- Skins -------------------------------------------------------------------------------------

void OzmColladaSceneBuilder::BuildSkins()
{
    // Works through the skins in the table's order. The result of BuildSkin is not used: a skin
    // that is refused has reported why and does not hold up the next.
    for (int i = 0; i < mSkins.GetCount(); ++i)
    {
        const Entry* entry = static_cast<const Entry*>(mSkins.GetFromIndex(i));
        const OzmColladaLineScope lineScope(mMessages, mLibraries.GetLine(entry->mIndex));
        // Local to one round, so the weights of a skin are released before the next skin is read.
        OzmColladaSkinData skin;
        mLibraries.ReadSkin(entry->mIndex, skin);
        BuildSkin(skin);
    }
}

bool OzmColladaSceneBuilder::BuildSkin(const OzmColladaSkinData& data)
{
    const char* controllerId = data.mControllerId.Buffer();
    // The source may name a geometry or another controller; for a controller, the entry holds the
    // geometry that ReadController resolved it to. Without one, the skin is left out with no
    // message.
    Entry* sourceEntry = FindEntry(data.mSource.Buffer());
    OzmObject* object = sourceEntry ? sourceEntry->mObject : nullptr;
    if (!object || !object->GetClassId().Is(OzmGeometry::ClassId)) return false;
    OzmGeometry* geometry = static_cast<OzmGeometry*>(object);
    const int points = geometry->GetControlPointsCount();

    // Reports the reason and returns false, so a check can refuse the skin in a single return.
    auto refuse = [&](const OzmString& why) {
        OzmString text("Skin ");
        text += OzmColladaQuoted(controllerId);
        text += " is not built: ";
        text += why;
        mMessages.Error(text.Buffer());
        return false;
    };

    // Weights first: nothing is made for a skin whose weights are broken.
    if (data.mBroken) return refuse(data.mWhy);
    const int vertexCount = data.mVertexCount;
    // Fewer vertices than control points is accepted, and the remaining points simply get no
    // weight. More would give clusters indices past the end of the geometry.
    if (vertexCount > points)
    {
        OzmString text("it weighs ");
        text += vertexCount;
        text += " vertices of a geometry of ";
        text += points;
        text += " control points";
        return refuse(text);
    }
    // Held back until the vertex count has been checked, so a skin with both faults reports the
    // count.
    if (data.mLateBroken) return refuse(data.mLateWhy);

    // Joints: a cluster per name, linked to its node when found, so that a
    // cluster's position is its joint index.
    OzmSkin* skin = OzmSkin::Create(mScene, "");
    OzmColladaSetObjectName(*skin, data.mControllerName.Buffer(), controllerId);
    const OzmColladaNames& names = data.mJoints;
    // Joint names are either sids or ids, and the flag selects both the node table to search and
    // the wording of the error.
    const bool bySid = data.mJointsBySid;
    OzmArray<OzmCluster*> clusters;
    for (int j = 0; j < names.GetCount(); ++j)
    {
        const OzmString name(names.GetAt(j).data(), names.GetAt(j).size());
        OzmNode* link = (bySid ? mNodesBySid : mNodesById).Find(name.Buffer());
        if (!link)
        {
            OzmString text(bySid ? "There is no joint element with SID " : "There is no joint element with ID ");
            text += OzmColladaQuoted(name.Buffer());
            mMessages.Error(text.Buffer());
        }
        // Made even when no node was found, to keep the positions aligned: with joints a, b and c
        // where b is missing, c must still be cluster 2.
        OzmCluster* cluster = OzmCluster::Create(mScene, name.Buffer());
        cluster->SetLinkMode(OzmCluster::eNormalize);
        if (link) cluster->SetLink(link);
        clusters.Add(cluster);
        skin->AddCluster(cluster);
    }

    const OzmArray<int>& vcount = data.mVCount;
    const int width = data.mWidth, jointOffset = data.mJointOffset, weightOffset = data.mWeightOffset;
    const OzmColladaSource& weights = data.mWeights;
    // Influences lie end to end, width integers each, with the vertex counts saying how many
    // belong to each vertex. With counts 2 and 1, vertex 0 takes tuples 0 and 1, and vertex 1
    // takes tuple 2. The pointer moves in the loop header, so a skipped influence does not shift
    // those after it. The array must hold the sum of the counts times width.
    const int* tuple = data.mV.GetArray();
    int badJoints = 0, badWeights = 0;
    for (int i = 0; i < vertexCount; ++i)
        for (int k = 0; k < vcount.GetAt(i); ++k, tuple += width)
        {
            const int joint = tuple[jointOffset];
            const int weight = tuple[weightOffset];
            // Checked before the joint, so an influence with both indices bad is counted once, as
            // a bad weight.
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
    // Counted in the loop and reported once per skin, instead of one message per influence.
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
    const OzmAMatrix& bindShape = data.mBindShape;
    // The skin is already attached with its weights, so lacking joints or inverse bind matrices
    // still counts as success; only the bind matrices and poses are left out.
    if (clusters.GetCount() == 0 || !data.mHasInverseBinds) return true;
    OzmArray<OzmAMatrix> links;
    // The document stores the inverse of each joint's bind matrix, so inverting it gives back the
    // joint's own transform at bind time. Matrix j belongs to cluster j, so there must not be more
    // matrices than joints.
    for (int j = 0; j < data.mInverseBinds.GetCount(); ++j) links.Add(data.mInverseBinds.GetAt(j).Inverse());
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
        // A cluster whose joint was not found has no node to pose and is skipped; its matrices
        // were still set above.
        for (int j = 0; j < links.GetCount(); ++j)
            if (OzmNode* link = clusters.GetAt(j)->GetLink()) pose->Add(link, OzmMatrix(links.GetAt(j)), false, true);
        mScene->ConnectSrcObject(pose);
    }
    return true;
}
