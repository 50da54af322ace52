// MergeMeshes and RecenterSceneToWorldCenter: one world-space mesh from the
// meshes of several nodes, and a scene moved so that its box is centred.
#include <climits>
#include <cmath>

#include "base/color.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

using Element = OzmLayerElement;

// One input of the merge, filled completely by MergeMeshes before the new node exists; the merge
// steps then only read it. The position in the sources array fixes the order in which points,
// polygons, corners and edges are laid out.
struct Source
{
    OzmNode* mNode = nullptr;
    OzmMesh* mMesh = nullptr;
    OzmAMatrix mMatrix;
    // The inverse transpose of mMatrix. Under a scale of 2 along x, the edge direction (1,-1,0)
    // becomes (2,-1,0), and the normal (1,1,0) must become (0.5,1,0) to stay perpendicular to it;
    // mMatrix itself would give (2,1,0).
    OzmAMatrix mNormalMatrix;
    // False when the matrix has no inverse: normals stay as they are.
    bool mNormalsTransform = false;
    // Control points of all sources before this one: meshes of 8, 4 and 6 points get the offsets
    // 0, 8 and 12.
    int mPointOffset = 0;
};

// Holds an array's items under a lock for the length of a merge step.
template <class T>
class Locked
{
public:
    // An empty array is not locked at all, and a lock that fails sets the count to 0. Code that
    // tests an index against Count() therefore never reaches through a null Data().
    Locked(OzmLayerElementArrayTemplate<T>& array, OzmLayerElementArray::ELockMode mode) : mArray(array)
    {
        mCount = array.GetCount();
        if (mCount > 0) mData = array.GetLocked(mode);
        if (!mData) mCount = 0;
    }
    ~Locked()
    {
        // Only a lock that was obtained is given back.
        if (mData) mArray.Release(&mData);
    }
    // A copy would release the same lock a second time.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    T* Data() const { return static_cast<T*>(mData); }
    int Count() const { return mCount; }

private:
    // Held by reference, so the array must outlive this object.
    OzmLayerElementArrayTemplate<T>& mArray;
    void* mData = nullptr;
    int mCount = 0;
};

// One bit per mode, so that a set of mappings fits in one unsigned and can be tested with a single
// AND.
constexpr unsigned Bit(Element::EMappingMode mode)
{
    return 1u << unsigned(mode);
}

// The items a mapping runs over in one mesh; 0 for the modes with none.
int ItemCount(const OzmMesh& mesh, Element::EMappingMode mode)
{
    switch (mode)
    {
    case Element::eByControlPoint:
        return mesh.GetControlPointsCount();
    case Element::eByPolygonVertex:
        return mesh.GetPolygonVertexCount();
    case Element::eByPolygon:
        return mesh.GetPolygonCount();
    case Element::eByEdge:
        return mesh.GetMeshEdgeCount();
    // Modes without a per-item count end here; MergeKind then finds a total of 0 and copies no
    // values.
    default:
        return 0;
    }
}

// The geometry-to-world matrix: the global transform with the geometric
// transform applied first.
OzmAMatrix GeometryToWorld(OzmNode& node)
{
    const OzmAMatrix geometric(node.GetGeometricTranslation(OzmNode::eSourcePivot),
                               node.GetGeometricRotation(OzmNode::eSourcePivot),
                               node.GetGeometricScaling(OzmNode::eSourcePivot));
    // The order of the factors matters: with the geometric matrix on the right, a point gets the
    // geometric offset before the node's own rotation and scale act on it.
    return node.EvaluateGlobalTransform(OZMSDK_TIME_INFINITE, OzmNode::eSourcePivot) * geometric;
}

bool Finite(const OzmAMatrix& matrix)
{
    // A determinant that is tiny but not zero can still give an inverse with infinite or NaN
    // entries, and one of them would spoil each normal it touches.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(matrix.Get(r, c))) return false;
    return true;
}

// How one kind of element is merged.
struct KindRule
{
    // With false, a single source lacking the element cancels the whole kind. With true, that
    // source's items are filled with the fallback.
    bool mPresent;         // sources without the element give defaults
    // Zero switches the test off; it does not mean that nothing is accepted.
    unsigned mAccepted;    // mappings allowed (all kinds: any when 0)
    // A mapping that is accepted but not listed here yields an element with its mapping set and no
    // values copied.
    unsigned mWithValues;  // mappings whose values are copied
    bool mDirect;          // the new element is set to eDirect
};

// Merges element 0 of one kind. get reads a source's element, make creates
// the new one, value transforms a source value.
template <class E, class T, class Get, class Make, class Value>
void MergeKind(const OzmArray<Source>& sources, const KindRule& rule, Get get, Make make, Value value, T fallback)
{
    // The first pass only compares the sources, before make() is called, so a kind that cannot be
    // merged leaves no half-built element on the target.
    int mode = -1;
    bool any = false;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        E* element = get(*sources.GetAt(i).mMesh);
        if (!element)
        {
            if (!rule.mPresent) return;
            continue;
        }
        const int own = int(element->GetMappingMode());
        // The new element can have one mapping only: a by-corner source next to a by-polygon one
        // ends the merge of this kind. Until any is set, mode holds no real value to compare with.
        if (any && own != mode) return;
        mode = own;
        any = true;
    }
    // No source has the element, which can only get this far when mPresent is true.
    if (!any) return;
    const auto mapping = Element::EMappingMode(mode);
    if (rule.mAccepted && !(rule.mAccepted & Bit(mapping))) return;
    E* target = make();
    if (!target) return;
    target->SetMappingMode(mapping);
    if (rule.mDirect) target->SetReferenceMode(Element::eDirect);
    if (!(rule.mWithValues & Bit(mapping))) return;

    int total = 0;
    for (int i = 0; i < sources.GetCount(); ++i) total += ItemCount(*sources.GetAt(i).mMesh, mapping);
    OzmLayerElementArrayTemplate<T>& direct = target->GetDirectArray();
    direct.Clear();
    // The items are left unset by the resize. That is enough because the loops below write
    // ItemCount items for each source, and these add up to total.
    if (total == 0 || !direct.Resize(total, true)) return;
    // The write lock lasts until the function returns, so nothing below may resize the array.
    Locked<T> out(direct, OzmLayerElementArray::eWriteLock);
    T* values = out.Data();
    if (!values) return;
    // Runs on across the sources without a reset, which puts each source's values in the same
    // order as its polygons and corners in the merged mesh.
    int at = 0;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const Source& source = sources.GetAt(i);
        const int count = ItemCount(*source.mMesh, mapping);
        E* element = get(*source.mMesh);
        if (!element)
        {
            // The source still takes up its full share of items, or the values of later sources
            // would slide forward. With meshes of 3 and 5 polygons where only the second has
            // holes, items 0 to 2 are the fallback and 3 to 7 come from the second.
            for (int j = 0; j < count; ++j) values[at++] = fallback;
            continue;
        }
        Locked<T> from(element->GetDirectArray(), OzmLayerElementArray::eReadLock);
        Locked<int> index(element->GetIndexArray(), OzmLayerElementArray::eReadLock);
        // Indexed elements are flattened here: with indices {2,0} and values {a,b,c} the items
        // written are c, a.
        const bool viaIndex = element->GetReferenceMode() != Element::eDirect;
        for (int j = 0; j < count; ++j)
        {
            int k = j;
            // An item with no index gets -1, which the range test on the next line turns into the
            // fallback.
            if (viaIndex) k = j < index.Count() ? index.Data()[j] : -1;
            values[at++] = k >= 0 && k < from.Count() ? value(source, from.Data()[k]) : fallback;
        }
    }
}

template <class T>
T Same(const Source&, const T& value)
{
    // For values that moving a mesh does not change, such as smoothing groups, colours and
    // creases.
    return value;
}

OzmVector4 Normal(const Source& source, const OzmVector4& value)
{
    return source.mNormalsTransform ? source.mNormalMatrix.MultT(value) : value;
}

// The UV sets: direct arrays one after another, indices shifted by the
// values before them. Every source must index its UVs.
void MergeUVs(const OzmArray<Source>& sources, OzmMesh& target)
{
    // All sources are checked first and any mismatch returns before the element is created, so the
    // target has either a UV set built for all sources or none.
    int mode = -1;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const OzmLayerElementUV* element = sources.GetAt(i).mMesh->GetElementUV(0);
        if (!element || element->GetReferenceMode() != Element::eIndexToDirect) return;
        const int own = int(element->GetMappingMode());
        // The first source sets the mode and the others must repeat it. MergeMeshes passes at
        // least one source, so mode is a real mapping after the loop.
        if (i > 0 && own != mode) return;
        mode = own;
    }
    const auto mapping = Element::EMappingMode(mode);
    if (mapping != Element::eByControlPoint && mapping != Element::eByPolygonVertex) return;
    OzmLayerElementUV* merged = target.CreateElementUV("MergedUVSet0", Element::eTextureDiffuse);
    if (!merged) return;
    merged->SetMappingMode(mapping);
    merged->SetReferenceMode(Element::eIndexToDirect);

    int values = 0;
    int indices = 0;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        // The two totals differ in kind: values count the stored UVs, however often each is used,
        // while indices count the mesh's points or corners.
        values += sources.GetAt(i).mMesh->GetElementUV(0)->GetDirectArray().GetCount();
        indices += ItemCount(*sources.GetAt(i).mMesh, mapping);
    }
    // A total of 0 skips the resize, so an empty UV array does not count as a failure.
    if (values > 0 && !merged->GetDirectArray().Resize(values, true)) return;
    if (indices > 0 && !merged->GetIndexArray().Resize(indices, true)) return;
    Locked<OzmVector2> outValues(merged->GetDirectArray(), OzmLayerElementArray::eWriteLock);
    Locked<int> outIndices(merged->GetIndexArray(), OzmLayerElementArray::eWriteLock);
    int valueAt = 0;
    int indexAt = 0;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const OzmMesh& mesh = *sources.GetAt(i).mMesh;
        OzmLayerElementUV* element = mesh.GetElementUV(0);
        Locked<OzmVector2> from(element->GetDirectArray(), OzmLayerElementArray::eReadLock);
        Locked<int> index(element->GetIndexArray(), OzmLayerElementArray::eReadLock);
        // UVs are copied whole, without merging equal ones, so one shift per source is enough. If
        // the first source has 4 UVs, index 2 of the second becomes 6.
        for (int j = 0; j < from.Count(); ++j) outValues.Data()[valueAt + j] = from.Data()[j];
        const int count = ItemCount(mesh, mapping);
        for (int j = 0; j < count; ++j)
        {
            // A source with too few indices is padded with -1, which keeps the indices of the next
            // source in step with its corners.
            const int k = j < index.Count() ? index.Data()[j] : -1;
            // An index naming no value of its own source would name another
            // source's UV once shifted.
            outIndices.Data()[indexAt + j] = k >= 0 && k < from.Count() ? k + valueAt : -1;
        }
        // Must advance by the same count that the copy loop above used, since it is the shift for
        // the next source's indices.
        valueAt += from.Count();
        indexAt += count;
    }
}

// User data: the sources holding an element 0 must agree on mapping and
// columns (count, types, names); the new element is made like the first
// and takes every column's values in source order.
void MergeUserData(const OzmArray<Source>& sources, OzmMesh& target)
{
    // Positions in sources of the meshes that hold the element; the others add nothing to the
    // columns.
    OzmArray<int> taking;
    const OzmLayerElementUserData* first = nullptr;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const OzmLayerElementUserData* element = sources.GetAt(i).mMesh->GetElementUserData(0);
        if (!element) continue;
        if (first)
        {
            // The column counts are compared before the loop below, which reads both elements by
            // the first one's column numbers.
            if (element->GetMappingMode() != first->GetMappingMode() ||
                element->GetDirectArrayCount() != first->GetDirectArrayCount())
                return;
            // The types must agree because values are read and added below under a single type per
            // column. Names are compared as text, not as pointers.
            for (int c = 0; c < first->GetDirectArrayCount(); ++c)
                if (element->GetDataType(c) != first->GetDataType(c) ||
                    OzmString(element->GetDataName(c)) != OzmString(first->GetDataName(c)))
                    return;
        }
        else
            first = element;
        taking.Add(i);
    }
    if (!first) return;
    OzmLayerElementUserData* merged = OzmLayerElementUserData::Create(&target, *first);
    if (!merged) return;
    const Element::EMappingMode mode = first->GetMappingMode();
    merged->SetMappingMode(mode);
    // The new columns are direct because indices are resolved while copying.
    merged->SetReferenceMode(Element::eDirect);
    int layerIndex = -1;
    // Takes the first layer whose user data slot is free, so an element already there is not
    // replaced; a new layer is made only when all slots are taken.
    for (int l = 0; l < target.GetLayerCount() && layerIndex < 0; ++l)
        if (!target.GetLayer(l)->GetUserData()) layerIndex = l;
    if (layerIndex < 0) layerIndex = target.CreateLayer();
    if (OzmLayer* layer = target.GetLayer(layerIndex)) layer->SetUserData(merged);

    alignas(8) char value[16];
    for (int c = 0; c < merged->GetDirectArrayCount(); ++c)
    {
        OzmLayerElementArray* out = merged->GetDirectArrayVoid(c);
        if (!out) continue;
        // Drops whatever values the column got when the element was made like the first; otherwise
        // the first source's values could appear twice.
        out->Clear();
        const EOzmType type = out->GetDataType();
        for (int t = 0; t < taking.GetCount(); ++t)
        {
            const OzmMesh& mesh = *sources.GetAt(taking.GetAt(t)).mMesh;
            const OzmLayerElementUserData* element = mesh.GetElementUserData(0);
            const OzmLayerElementArray* from = element->GetDirectArrayVoid(c);
            if (!from) continue;
            const bool byIndex = element->GetReferenceMode() != Element::eDirect;
            const OzmLayerElementArrayTemplate<int>* index = element->GetIndexArrayPointer();
            // Per corner, polygon or edge; the other mappings take the
            // whole column.
            const bool perItem =
                mode == Element::eByPolygonVertex || mode == Element::eByPolygon || mode == Element::eByEdge;
            // Per-item mappings take one value per corner, polygon or edge, since several items
            // may share a value through the index. For the other mappings the stored column is
            // copied entry by entry and its indices are not consulted.
            const int count = perItem ? ItemCount(mesh, mode) : from->GetCount();
            for (int j = 0; j < count; ++j)
            {
                int k = j;
                if (perItem && byIndex) k = index && j < index->GetCount() ? index->GetAt(j) : -1;
                if (k < 0 || k >= from->GetCount() || !from->GetAt(k, value, type)) continue;
                out->Add(value, type);
            }
        }
    }
}

void MergeSkin(const Source& source, OzmMesh& target, OzmScene* scene)
{
    // Called once per source in source order. The first call creates the target's skin and later
    // calls find it again, so all sources share one skin; only a source's first skin is read.
    auto* skin = source.mMesh->GetDeformer(0, OzmDeformer::eSkin);
    // The class is tested before the static_cast, which does no check of its own.
    if (!skin || !skin->Is(OzmSkin::ClassId)) return;
    auto* from = static_cast<OzmSkin*>(skin);
    OzmDeformer* existing = target.GetDeformer(0, OzmDeformer::eSkin);
    OzmSkin* to = existing && existing->Is(OzmSkin::ClassId) ? static_cast<OzmSkin*>(existing) : nullptr;
    if (!to)
    {
        to = OzmSkin::Create(scene, "");
        if (!to) return;
        target.AddDeformer(to);
    }
    const int offset = source.mPointOffset;
    const int points = source.mMesh->GetControlPointsCount();
    for (int c = 0; c < from->GetClusterCount(); ++c)
    {
        OzmCluster* cluster = from->GetCluster(c);
        if (!cluster) continue;
        OzmCluster* found = nullptr;
        // Clusters are matched by the node they link to, so a bone that moves several sources ends
        // up with one cluster holding the points of all of them.
        for (int t = 0; t < to->GetClusterCount() && !found; ++t)
            if (OzmCluster* candidate = to->GetCluster(t); candidate && candidate->GetLink() == cluster->GetLink())
                found = candidate;
        const OzmArray<int>& indices = cluster->GetControlPointIndices();
        const OzmArray<double>& weights = cluster->GetControlPointWeights();
        // Indices and weights are separate arrays; the shorter one limits the loop, so no index is
        // read without its weight.
        const int count = indices.GetCount() < weights.GetCount() ? indices.GetCount() : weights.GetCount();
        if (!found)
        {
            found = OzmCluster::Create(scene, "");
            if (!found) continue;
            found->CopyFrom(*cluster);
            // The merged points are already in world space, so the mesh's matrix for this cluster
            // is the identity, not the source mesh's matrix.
            found->SetTransformMatrix(OzmAMatrix());
            // Removes the points that came with the copy, which use the source's own numbering.
            // The loop below adds them again, shifted.
            found->SetControlPointIWCount(0);
            to->AddCluster(found);
        }
        // An index outside its own mesh would land on another source's
        // point once shifted.
        for (int k = 0; k < count; ++k)
        {
            const int index = indices.GetAt(k);
            // With an offset of 8, point 3 of this source is added as point 11.
            if (index >= 0 && index < points) found->AddControlPointIndex(index + offset, weights.GetAt(k));
        }
    }
}

// The materials of all nodes in one list, each polygon's index mapped into
// it. Nothing when a node has none.
void MergeMaterials(const OzmArray<Source>& sources, OzmMesh& target, OzmNode& node)
{
    // Each material once, in the order first met. Nodes with {red, blue} and {blue, green} give
    // {red, blue, green}, so the second node's indices 0 and 1 become 1 and 2.
    OzmArray<OzmSurfaceMaterial*> materials;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        OzmNode* from = sources.GetAt(i).mNode;
        // Returns before the element is made, so the new node gets no materials even if other
        // sources have some.
        if (from->GetMaterialCount() == 0) return;
        for (int m = 0; m < from->GetMaterialCount(); ++m)
            if (OzmSurfaceMaterial* material = from->GetMaterial(m); material && materials.Find(material) < 0)
                materials.Add(material);
    }
    OzmLayerElementMaterial* element = target.CreateElementMaterial();
    if (!element) return;
    element->SetMappingMode(Element::eByPolygon);
    element->SetReferenceMode(Element::eIndexToDirect);
    OzmLayerElementArrayTemplate<int>& out = element->GetIndexArray();
    out.Clear();
    OzmArray<int> mapped;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const Source& source = sources.GetAt(i);
        mapped.Clear();
        // Rebuilt for each source: mapped[m] is the place of the node's material m in the common
        // list. A null material was not listed, so it maps to -1.
        for (int m = 0; m < source.mNode->GetMaterialCount(); ++m)
            mapped.Add(materials.Find(source.mNode->GetMaterial(m)));
        // An index outside the node's list names no material.
        auto map = [&](int index) { return index >= 0 && index < mapped.GetCount() ? mapped.GetAt(index) : -1; };
        const int polygons = source.mMesh->GetPolygonCount();
        OzmLayer* layer = source.mMesh->GetLayer(0);
        OzmLayerElementMaterial* from = layer ? layer->GetMaterials() : nullptr;
        // A mesh without a material element is handled as if one material covered it all.
        const Element::EMappingMode mode = from ? from->GetMappingMode() : Element::eAllSame;
        if (mode == Element::eByPolygon)
        {
            Locked<int> index(from->GetIndexArray(), OzmLayerElementArray::eReadLock);
            // Exactly one entry is added per polygon, even when the source's indices run short; a
            // missing entry would shift the materials of all polygons after it.
            for (int p = 0; p < polygons; ++p) out.Add(map(p < index.Count() ? index.Data()[p] : -1));
        }
        else
        {
            // One material for the whole mesh: its first index, or the
            // node's first material when the mesh assigns none, so the
            // polygons after it keep their own.
            int first = 0;
            if (from && mode == Element::eAllSame && from->GetIndexArray().GetCount() > 0)
                first = from->GetIndexArray().GetAt(0);
            const int value = map(first);
            for (int p = 0; p < polygons; ++p) out.Add(value);
        }
    }
    // The indices written above are positions in this list, so the materials must be added to the
    // new node in the same order.
    for (int m = 0; m < materials.GetCount(); ++m) node.AddMaterial(materials.GetAt(m));
}

}  // namespace

// Returns the new node, which is not put under a parent here, or null. After null, mError tells
// the reason, except for an empty list, which leaves it empty. The source nodes and meshes are
// only read. Points come first, then polygons, then edges, and the later steps build on that
// source order.
OzmNode* OzmGeometryConverter::MergeMeshes(const OzmArray<OzmNode*>& nodes, const char* name, OzmScene* scene)
{
    mError.Clear();
    if (nodes.GetCount() == 0) return nullptr;
    if (!scene)
    {
        mError = "MergeMeshes needs a scene";
        return nullptr;
    }
    // Every source is checked before anything is made.
    OzmArray<Source> sources;
    // Wider than int, so that a sum beyond the int range is seen by the test below and does not
    // overflow.
    long long total = 0;
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        Source source;
        source.mNode = nodes.GetAt(i);
        source.mMesh = source.mNode ? source.mNode->GetMesh() : nullptr;
        if (!source.mMesh)
        {
            mError = OzmString("MergeMeshes: node ") + OzmString(i) + " has no mesh";
            return nullptr;
        }
        // The cast cannot lose anything: the previous round already refused a total above the int
        // range.
        source.mPointOffset = int(total);
        total += source.mMesh->GetControlPointsCount();
        if (total > 0x7FFFFFFF)
        {
            mError = "MergeMeshes: too many control points";
            return nullptr;
        }
        source.mMatrix = GeometryToWorld(*source.mNode);
        source.mNormalMatrix = source.mMatrix.Inverse().Transpose();
        // The absolute value lets mirrored nodes through, whose determinant is negative. A scale
        // of (1,1,0) has determinant 0, so its normals are copied unchanged.
        source.mNormalsTransform = std::fabs(source.mMatrix.Determinant3x3()) > 0.0 && Finite(source.mNormalMatrix);
        sources.Add(source);
    }

    OzmNode* node = OzmNode::Create(scene, name ? name : "");
    OzmMesh* mesh = node ? OzmMesh::Create(scene, "") : nullptr;
    if (!mesh)
    {
        // When only the mesh fails, the node made just before is destroyed, so a failed call
        // leaves nothing behind in the scene.
        if (node) node->Destroy();
        mError = "MergeMeshes: the node or mesh could not be made";
        return nullptr;
    }
    node->AddNodeAttribute(mesh);
    mesh->InitControlPoints(int(total));

    // Fetched after InitControlPoints has given the array its final size; the loop below writes
    // through it for all sources.
    OzmVector4* points = mesh->GetControlPoints();
    OzmArray<int> corners;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const Source& source = sources.GetAt(i);
        const OzmMesh& from = *source.mMesh;
        const OzmVector4* own = from.GetControlPoints();
        // The points are baked into world space, so the new node needs no transform of its own to
        // show the meshes in place.
        for (int k = 0, count = from.GetControlPointsCount(); k < count; ++k)
            points[source.mPointOffset + k] = source.mMatrix.MultT(own[k]);

        // The polygon list with each polygon's last corner complemented.
        corners.Clear();
        const int* vertices = from.GetPolygonVertices();
        for (int p = 0, polygons = from.GetPolygonCount(); p < polygons; ++p)
        {
            const int start = from.GetPolygonVertexIndex(p);
            const int size = from.GetPolygonSize(p);
            for (int c = 0; c < size; ++c)
            {
                // A complemented value marks the end of a polygon. With an offset of 8, the
                // triangle 0,1,2 is written as 8, 9, -11. The complement is used because a plain
                // minus could not mark point 0, while ~0 is -1.
                const int corner = vertices[start + c] + source.mPointOffset;
                corners.Add(c + 1 == size ? ~corner : corner);
            }
        }
        // Appending source by source fixes the polygon and corner order that the element steps
        // below repeat.
        mesh->AppendPolygonList(corners.GetArray(), corners.GetCount());
    }

    // Edges: each source's edge names a polygon vertex, shifted by the
    // corners before it.
    // The array is sized once for every source's edges (one resize per
    // source would copy it again each time) and cut to the edges kept.
    long long edgeTotal = 0;
    for (int i = 0; i < sources.GetCount(); ++i) edgeTotal += sources.GetAt(i).mMesh->GetMeshEdgeCount();
    if (edgeTotal > INT_MAX) throw std::bad_alloc();
    mesh->SetMeshEdgeCount(int(edgeTotal));
    int pvOffset = 0;
    int kept = 0;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        const OzmMesh& from = *sources.GetAt(i).mMesh;
        const int edges = from.GetMeshEdgeCount();
        const int cornerCount = from.GetPolygonVertexCount();
        const OzmArray<int>& own = from.GetMeshEdgeArray();
        for (int e = 0; e < edges; ++e)
        {
            const int start = own.GetAt(e);
            // Tested against the source's own corners before shifting; otherwise a bad edge would
            // name a corner of another mesh.
            if (start < 0 || start >= cornerCount) continue;
            // kept runs across all sources, so the edges stay without gaps. If the first mesh has
            // 24 corners, an edge at corner 5 of the second is stored as 29.
            mesh->SetMeshEdge(kept++, start + pvOffset);
        }
        // Advances for sources without edges too, since their corners also precede those of the
        // next source.
        pvOffset += cornerCount;
    }
    if (kept < edgeTotal) mesh->SetMeshEdgeCount(kept);

    for (int i = 0; i < sources.GetCount(); ++i)
        if (sources.GetAt(i).mMesh->GetDeformerCount(OzmDeformer::eSkin) > 0) MergeSkin(sources.GetAt(i), *mesh, scene);

    // Needs both results: the element goes on the mesh, while the materials it indexes go on the
    // node.
    MergeMaterials(sources, *mesh, *node);

    constexpr unsigned kPoint = Bit(Element::eByControlPoint);
    constexpr unsigned kCorner = Bit(Element::eByPolygonVertex);
    constexpr unsigned kPolygon = Bit(Element::eByPolygon);
    constexpr unsigned kEdge = Bit(Element::eByEdge);
    OzmMesh& target = *mesh;
    // Normals are merged only if all sources have them with one mapping, since a default could not
    // stand in for a missing normal.
    MergeKind<OzmLayerElementNormal, OzmVector4>(
        sources, {false, kPoint | kCorner | kPolygon, kPoint | kCorner | kPolygon, true},
        [](OzmMesh& m) { return m.GetElementNormal(0); }, [&] { return target.CreateElementNormal(); }, Normal,
        OzmVector4());
    // Not set to direct here: the element keeps the reference mode it was created with.
    MergeKind<OzmLayerElementSmoothing, int>(
        sources, {false, kPolygon | kEdge, kPolygon | kEdge, false},
        [](OzmMesh& m) { return m.GetElementSmoothing(0); }, [&] { return target.CreateElementSmoothing(); }, Same<int>,
        0);
    MergeUVs(sources, target);
    // Colours by point or by corner are both copied.
    MergeKind<OzmLayerElementVertexColor, OzmColor>(
        sources, {false, kPoint | kCorner, kPoint | kCorner, true},
        [](OzmMesh& m) { return m.GetElementVertexColor(0); }, [&] { return target.CreateElementVertexColor(); },
        Same<OzmColor>, OzmColor());
    MergeKind<OzmLayerElementTangent, OzmVector4>(
        sources, {false, kCorner | kPolygon, kCorner | kPolygon, true},
        [](OzmMesh& m) { return m.GetElementTangent(0); }, [&] { return target.CreateElementTangent(); }, Normal,
        OzmVector4());
    MergeKind<OzmLayerElementBinormal, OzmVector4>(
        sources, {false, kCorner | kPolygon, kCorner | kPolygon, true},
        [](OzmMesh& m) { return m.GetElementBinormal(0); }, [&] { return target.CreateElementBinormal(); }, Normal,
        OzmVector4());
    MergeKind<OzmLayerElementPolygonGroup, int>(
        sources, {false, kCorner | kPolygon, kCorner | kPolygon, true},
        [](OzmMesh& m) { return m.GetElementPolygonGroup(0); }, [&] { return target.CreateElementPolygonGroup(); },
        Same<int>, 0);
    // Creases may be missing in some sources, whose edges then get 0.0. Any shared mapping is
    // accepted, but only by-edge values are copied.
    MergeKind<OzmLayerElementCrease, double>(
        sources, {true, 0, kEdge, false}, [](OzmMesh& m) { return m.GetElementEdgeCrease(0); },
        [&] { return target.CreateElementEdgeCrease(); }, Same<double>, 0.0);
    MergeKind<OzmLayerElementHole, bool>(
        sources, {true, 0, kPolygon, false}, [](OzmMesh& m) { return m.GetElementHole(0); },
        [&] { return target.CreateElementHole(); }, Same<bool>, false);
    // The fallback is true, so the parts of a source without this element stay visible.
    MergeKind<OzmLayerElementVisibility, bool>(
        sources, {true, 0, kCorner | kPolygon | kEdge, true}, [](OzmMesh& m) { return m.GetElementVisibility(0); },
        [&] { return target.CreateElementVisibility(); }, Same<bool>, true);
    MergeUserData(sources, target);
    return node;
}

// Puts a new node between the root and its children and translates it by the negated centre; the
// children's own transforms are not touched. A centre of (10,0,-4) gives a translation of
// (-10,0,4). False means that the scene was left as it was.
bool OzmGeometryConverter::RecenterSceneToWorldCenter(OzmScene* scene, double threshold)
{
    if (!scene) return false;
    OzmNode* root = scene->GetRootNode();
    if (!root || root->GetChildCount() == 0) return false;
    OzmVector4 min;
    OzmVector4 max;
    OzmVector4 center;
    if (!scene->ComputeBoundingBoxMinMaxCenter(min, max, center, false, OzmTime(OzmTime::kInfinite))) return false;
    // A box of infinite or undefined extent has no centre to move to.
    if (!std::isfinite(center[0]) || !std::isfinite(center[1]) || !std::isfinite(center[2])) return false;
    const double length = std::sqrt(center[0] * center[0] + center[1] * center[1] + center[2] * center[2]);
    // The length can be infinite though each coordinate is finite, as the square of 1e200
    // overflows. A centre of (3,4,0) has length 5: a threshold of 5 still moves the scene, 6 does
    // not.
    if (!std::isfinite(length) || threshold > length) return false;

    OzmNode* recenter = OzmNode::Create(scene, "Re-center Root Node");
    // The last point of failure, reached before any connection is changed.
    if (!recenter) return false;
    const OzmDouble3 translation(-center[0], -center[1], -center[2]);
    recenter->LclTranslation.Set(&translation, eOzmDouble3);

    OzmArray<OzmNode*> children;
    // The list is taken before any child is moved. Disconnecting while walking the root by index
    // would shift the remaining children down and skip every second one.
    for (int i = 0, count = root->GetChildCount(); i < count; ++i) children.Add(root->GetChild(i));
    for (int i = 0; i < children.GetCount(); ++i)
    {
        OzmNode* child = children.GetAt(i);
        // Removed from the root first, so the child does not hang under two parents.
        root->RootProperty.DisconnectSrcObject(child);
        recenter->RootProperty.ConnectSrcObject(child);
    }
    // Connected only after the children were listed and moved; had it been a child of the root
    // earlier, it would have been connected to itself.
    root->RootProperty.ConnectSrcObject(recenter);
    return true;
}
