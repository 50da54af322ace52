/*
 * Stores one influence of a skin as two parallel arrays, where entry k of the indices belongs to
 * entry k of the weights, along with bind matrices and connections to the nodes involved. The link
 * is an ordinary source object, while the associate model hangs on a property whose changes pass
 * through property events once the object is initialized. Reset brings all of this back to
 * defaults, and both InitializeFrom and CopyFrom rely on it before anything new is filled in.
 */
#include "geometry/cluster.h"

#include "objects/object_manager_link.h"
#include "scenegraph/node.h"

OzmClassId OzmCluster::ClassId;

namespace {
OzmCriteria Nodes()
{
    return OzmCriteria::ObjectType(OzmNode::ClassId);
}

// Growing from 2 to 5 entries writes zeros to entries 2, 3 and 4; when shrinking, the loop does
// not run.
template <class T>
void SetExactCount(OzmArray<T>& array, int count)
{
    const int old = array.GetCount();
    array.Resize(count);
    for (int i = old; i < count; ++i) array.SetAt(i, T());
}

// Shared by the four matrix getters. The stored matrix is left as it was set, so only the caller's
// result is limited to translation, rotation and scaling.
OzmAMatrix& Rebuilt(const OzmAMatrix& stored, OzmAMatrix& matrix)
{
    const OzmVector4 t = stored.GetT();
    const OzmVector4 r = stored.GetR();
    const OzmVector4 s = stored.GetS();
    matrix.SetTRS(t, r, s);
    return matrix;
}
}  // namespace

OzmCluster* OzmCluster::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCluster*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmCluster* OzmCluster::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCluster*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCluster::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCluster(manager, name), source);
}

void OzmCluster::InitializeFrom(const OzmObject* source)
{
    OzmSubDeformer::InitializeFrom(source);
    // The source is not read here: a new cluster starts from defaults, and another cluster's data
    // arrives through CopyFrom.
    Reset();
}

void OzmCluster::DefineProperties(bool force)
{
    OzmSubDeformer::DefineProperties(force);
    bool found = false;
    SrcModelReference = OzmProperty::Create(RootProperty, OzmReferenceObjectDT, "SrcModelReference", "", true, &found);
    // A property that already existed keeps its associate model unless force is set.
    if (force || !found) SrcModelReference.DisconnectAllSrcObject();
    SrcModelReference.ModifyFlag(OzmPropertyFlags::eStatic, true);
}

OzmStringList OzmCluster::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("SubDeformer");
    return flags;
}

bool OzmCluster::AssociateModelMayChange()
{
    // Until the object is initialized no event is raised and the change is allowed; afterwards the
    // eBeforeSetValue event can refuse it.
    if (!SrcModelReference.IsValid()) return false;
    return !GetObjectFlags(eInitialized) || OnPropertyEvent(eBeforeSetValue, SrcModelReference);
}

void OzmCluster::SetLink(const OzmNode* node)
{
    if (!node) return;
    // Connecting changes the node's connection list, not the node itself.
    ConnectSrcObject(const_cast<OzmNode*>(node));
    mLinkName = node->GetName();
}

OzmNode* OzmCluster::GetLink() const
{
    return static_cast<OzmNode*>(GetSrcObject(Nodes(), 0));
}

void OzmCluster::SetAssociateModel(OzmNode* node)
{
    if (AssociateModelMayChange())
    {
        // The old model goes first because GetAssociateModel reads source 0, where an earlier one
        // would otherwise remain. For a null node the work on the property ends here, with no
        // eAfterSetValue event.
        SrcModelReference.DisconnectAllSrcObject();
        if (node && SrcModelReference.ConnectSrcObject(node))
        {
            SrcModelReference.SetValueInheritType(OzmPropertyFlags::eOverride);
            if (GetObjectFlags(eInitialized)) OnPropertyEvent(eAfterSetValue, SrcModelReference);
        }
    }
    mAssociateModelName = node ? node->GetName() : "";
}

OzmNode* OzmCluster::GetAssociateModel() const
{
    if (!SrcModelReference.IsValid()) return nullptr;
    if (GetObjectFlags(eInitialized))
        const_cast<OzmCluster*>(this)->OnPropertyEvent(eBeforeGetValue, const_cast<OzmProperty&>(SrcModelReference));
    OzmObject* source = SrcModelReference.GetSrcObject(0);
    return OzmCast<OzmNode>(source);
}

void OzmCluster::AddControlPointIndex(int index, double weight)
{
    // Returns before either array is touched, so a rejected index cannot shift later weights
    // against their indices.
    if (index < 0) return;
    mIndices.Add(index);
    mWeights.Add(weight);
}

void OzmCluster::AddControlPoints(const int* indices, const double* weights, int count)
{
    if (!indices || !weights || count <= 0) return;
    // Usually no index is negative: one pass over the sign bits tells, and
    // the whole run goes in.
    int bits = 0;
    // The OR of all indices is negative as soon as one of them is. For 3, -1, 5 kept becomes 1:
    // the run takes 3, then the last loop skips -1 and adds 5.
    for (int k = 0; k < count; ++k) bits |= indices[k];
    int kept = count;
    if (bits < 0)
    {
        kept = 0;
        while (kept < count && indices[kept] >= 0) ++kept;
    }
    mIndices.AddRun(indices, kept);
    mWeights.AddRun(weights, kept);
    // A negative index is skipped with its weight, as one at a time.
    for (int k = kept; k < count; ++k) AddControlPointIndex(indices[k], weights[k]);
}

bool OzmCluster::ExtendControlPoints(int count, int*& indices, double*& weights)
{
    // Indices and weights that do not pair up cannot be extended in step.
    if (count <= 0 || mIndices.GetCount() != mWeights.GetCount()) return false;
    // Both pointers lead into the arrays' own storage, so they must be used before anything else
    // grows or resizes these arrays.
    indices = mIndices.Extend(count);
    weights = mWeights.Extend(count);
    return true;
}

void OzmCluster::SetControlPointIWCount(int count)
{
    if (count < 0) return;
    // Cutting both arrays to one count also drops unused room from ExtendControlPoints: with 10
    // pairs held, 8 added and 5 written, a count of 15 removes the last 3.
    SetExactCount(mIndices, count);
    SetExactCount(mWeights, count);
}

void OzmCluster::SetTransformParentMatrix(const OzmAMatrix& matrix)
{
    mTransformParent = matrix;
    // Tells a parent matrix that was set from the identity Reset leaves, even if the one set is
    // itself an identity.
    mTransformParentSet = true;
}

OzmAMatrix& OzmCluster::GetTransformMatrix(OzmAMatrix& matrix) const
{
    return Rebuilt(mTransform, matrix);
}

OzmAMatrix& OzmCluster::GetTransformLinkMatrix(OzmAMatrix& matrix) const
{
    return Rebuilt(mTransformLink, matrix);
}

OzmAMatrix& OzmCluster::GetTransformAssociateModelMatrix(OzmAMatrix& matrix) const
{
    return Rebuilt(mTransformAssociateModel, matrix);
}

OzmAMatrix& OzmCluster::GetTransformParentMatrix(OzmAMatrix& matrix) const
{
    return Rebuilt(mTransformParent, matrix);
}

void OzmCluster::SetUserData(const char* id, const char* value)
{
    mUserDataId = id ? id : "";
    mUserDataValue = value ? value : "";
}

void OzmCluster::Reset()
{
    mLinkName = "";
    mAssociateModelName = "";
    mUserDataId = "";
    mUserDataValue = "";
    mLinkMode = eAdditive;
    mTransform.SetIdentity();
    mTransformLink.SetIdentity();
    mTransformAssociateModel.SetIdentity();
    mTransformParent.SetIdentity();
    mTransformParentSet = false;
    mIndices.Clear();
    mWeights.Clear();
    if (OzmNode* link = GetLink()) DisconnectSrcObject(link);
    // The check also covers a Reset that runs before DefineProperties has made the property, since
    // it answers false for an invalid one.
    if (AssociateModelMayChange()) SrcModelReference.DisconnectAllSrcObject();
}

OzmObject& OzmCluster::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmCluster&>(source);
    // Must come before SetLink below: with the old link still connected, the new node would be
    // second and GetLink would keep answering the old one.
    Reset();
    OzmSubDeformer::CopyFrom(source);
    if (OzmNode* link = other.GetLink()) SetLink(link);
    SetAssociateModel(other.GetAssociateModel());
    SetUserData(other.GetUserDataId(), other.GetUserDataValue());
    mLinkMode = other.mLinkMode;
    // The matrices are copied as members, not through the getters, which would lose any shear. The
    // parent's flag therefore needs its own copy, and an unset parent stays unset.
    mTransform = other.mTransform;
    mTransformLink = other.mTransformLink;
    mTransformAssociateModel = other.mTransformAssociateModel;
    mTransformParent = other.mTransformParent;
    mTransformParentSet = other.mTransformParentSet;
    mIndices = other.mIndices;
    mWeights = other.mWeights;
    return *this;
}
