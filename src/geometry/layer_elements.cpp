/*
 * Builds the typed layer elements and gives three of them behaviour beyond plain value arrays.
 * Creation runs in a fixed order: name and data type first, then the arrays, which read that type,
 * and the owner last. The material element puts its own storage under the direct array, so locking
 * the list pulls materials from a node and ending a write pushes their order back. The user-data
 * element uses its direct array as a table of pointers to column arrays, which it must free
 * itself. Index remapping works for any element type and reads the polygon sizes from the owning
 * mesh.
 */
#include "geometry/layer_elements.h"

#include <cstring>

#include "geometry/layer_container.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"

// Turns one index per polygon into one index per polygon vertex by repeating it; the direct array
// is not touched. With indices 5, 7 and polygons of 3 and 4 vertices the result is 5, 5, 5, 7, 7,
// 7, 7.
template <class T>
int OzmLayerElementTemplate<T>::RemapIndexTo(EMappingMode mode)
{
    // An eDirect element gets -1 even when it already has the requested mode, because this test
    // comes first.
    if (!HasArrays() || mReferenceMode == eDirect) return -1;
    if (mMappingMode == mode) return 1;
    // Only a polygon mapping spreads to polygon vertices, and only a mesh
    // knows its polygons.
    if (mMappingMode != eByPolygon) return -1;
    // The owner is tested before the target mode, so a by-polygon element without a mesh returns 0
    // for any other mode, even one that is not supported.
    if (!mOwner || !mOwner->Is(OzmMesh::ClassId)) return 0;
    if (mode != eByPolygonVertex) return -1;
    const auto* mesh = static_cast<const OzmMesh*>(static_cast<const OzmObject*>(mOwner));
    const OzmArray<OzmPolygonRecord>& polygons = mesh->GetPolygonRecords();
    // The rebuilt list goes into the same array, so the old indices must be copied out before
    // Clear.
    OzmArray<int> old;
    const int count = mIndexArray->GetCount();
    old.Resize(count);
    for (int j = 0; j < count; ++j) old.SetAt(j, mIndexArray->GetAt(j));
    mIndexArray->Clear();
    // Stops at the shorter of the two lists: indices beyond the last polygon are dropped, and
    // polygons without an index add nothing.
    for (int j = 0; j < count && j < polygons.GetCount(); ++j)
        for (int k = 0; k < polygons.GetAt(j).mSize; ++k) mIndexArray->Add(old.GetAt(j));
    mMappingMode = eByPolygonVertex;
    return 1;
}

// RemapIndexTo is defined in this source file, so other files can link to it only for the value
// types instantiated here. An element with a new value type needs its own line.
template class OzmLayerElementTemplate<OzmVector4>;
template class OzmLayerElementTemplate<OzmVector2>;
template class OzmLayerElementTemplate<OzmColor>;
template class OzmLayerElementTemplate<OzmSurfaceMaterial*>;
template class OzmLayerElementTemplate<OzmTexture*>;
template class OzmLayerElementTemplate<int>;
template class OzmLayerElementTemplate<double>;
template class OzmLayerElementTemplate<bool>;
template class OzmLayerElementTemplate<void*>;

template <class E>
E* OzmCreateLayerElement(OzmLayerContainer* owner, const char* name, const OzmDataType& dataType,
                         OzmLayerElement::EReferenceMode referenceMode)
{
    // Arrays come after the data type because AllocateArrays takes their value type from it. On
    // failure the element is let go through its use count and the exception passes on, before any
    // owner has been set.
    E* element = new E();
    try
    {
        element->SetName(name);
        element->SetDataType(dataType);
        element->AllocateArrays();
    }
    catch (...)
    {
        element->ReleaseUse();
        throw;
    }
    // The call goes through E, so a class that hides SetReferenceMode with an empty setter keeps
    // its own mode.
    element->SetReferenceMode(referenceMode);
    // Must follow AllocateArrays: the material element passes the owner on to its storage, which
    // does not exist earlier.
    element->SetOwner(owner);
    return element;
}

#define OZM_DEFINE_CREATE(Class, DataType, Mode)                                                                       \
    Class* Class::Create(OzmLayerContainer* owner, const char* name)                                                   \
    {                                                                                                                  \
        return OzmCreateLayerElement<Class>(owner, name, DataType, OzmLayerElement::Mode);                             \
    }

OZM_DEFINE_CREATE(OzmLayerElementNormal, OzmLayerElementNormalDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementBinormal, OzmLayerElementBinormalDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementTangent, OzmLayerElementTangentDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementUV, OzmLayerElementUVDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementVertexColor, OzmLayerElementVertexColorDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementPolygonGroup, OzmLayerElementPolygonGroupDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementSmoothing, OzmLayerElementSmoothingDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementCrease, OzmLayerElementCreaseDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementHole, OzmLayerElementHoleDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementVisibility, OzmLayerElementVisibilityDT, eDirect)
OZM_DEFINE_CREATE(OzmLayerElementTexture, OzmLayerElementTextureDT, eIndexToDirect)
OZM_DEFINE_CREATE(OzmLayerElementMaterial, OzmLayerElementMaterialDT, eDirect)

#undef OZM_DEFINE_CREATE

// ---- Texture ---------------------------------------------------------------

void OzmLayerElementTexture::SetAlpha(double alpha)
{
    // Out-of-range values are clamped, not refused: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    if (alpha > 1.0) alpha = 1.0;
    if (alpha < 0.0) alpha = 0.0;
    mAlpha = alpha;
}

// ---- Material ----------------------------------------------------------------

class OzmLayerElementMaterial::NodeStorage : public OzmLayerElementArrayStorage
{
public:
    NodeStorage() : OzmLayerElementArrayStorage(sizeof(void*), true) {}

    void Bind(OzmLayerContainer* owner, int nodeIndex)
    {
        mOwner = owner;
        mNodeIndex = nodeIndex;
    }
    int GetNodeIndex() const { return mNodeIndex; }

    void OnLock() override
    {
        // Only an empty list is filled. Once it has items, later changes to the node's connections
        // are not picked up here.
        if (GetCount() > 0) return;
        OzmNode* node = Node();
        if (!node) return;
        const OzmCriteria materials = OzmCriteria::ObjectType(OzmSurfaceMaterial::ClassId);
        const int count = node->GetSrcObjectCount(materials);
        if (count <= 0) return;
        Reserve(count, false);
        for (int i = 0; i < count; ++i)
        {
            // The slot receives the bytes of an OzmObject pointer, and OnWriteUnlock reads it back
            // as the same type. The count is set only after all slots are filled.
            OzmObject* material = node->GetSrcObject(materials, i);
            std::memcpy(ItemAt(i), &material, sizeof(material));
        }
        SetCountField(count);
    }

    // Rebuilds the node's material connections in list order. If the node has A, B, C and the list
    // holds C, A, the node ends with C, A, B: leaving a material out of the list moves it back but
    // does not disconnect it.
    void OnWriteUnlock() override
    {
        OzmNode* node = Node();
        if (!node) return;
        const OzmCriteria materials = OzmCriteria::ObjectType(OzmSurfaceMaterial::ClassId);
        // A snapshot is taken first, because disconnecting while walking the node by index would
        // shift the remaining entries. It also remembers the materials to reconnect at the end.
        OzmArray<OzmObject*> noted;
        const int connected = node->GetSrcObjectCount(materials);
        for (int i = 0; i < connected; ++i) noted.Add(node->GetSrcObject(materials, i));
        for (int i = 0; i < noted.GetCount(); ++i) node->DisconnectSrcObject(noted.GetAt(i));
        const int count = GetCount();
        for (int i = 0; i < count; ++i)
        {
            OzmObject* material = nullptr;
            std::memcpy(&material, ItemAt(i), sizeof(material));
            // Null items are skipped, and a material listed twice is connected once, at its first
            // position.
            if (material && !node->IsConnectedSrcObject(material)) node->ConnectSrcObject(material);
        }
        for (int i = 0; i < noted.GetCount(); ++i)
            if (!node->IsConnectedSrcObject(noted.GetAt(i))) node->ConnectSrcObject(noted.GetAt(i));
    }

private:
    OzmNode* Node() const
    {
        // Until Bind supplies an owner there is no node, and both hooks leave list and connections
        // alone. The node is looked up on each call, so no node pointer is kept.
        if (!mOwner || mNodeIndex < 0) return nullptr;
        return static_cast<OzmNode*>(mOwner->GetDstObject(OzmCriteria::ObjectType(OzmNode::ClassId), mNodeIndex));
    }

    OzmLayerContainer* mOwner = nullptr;
    int mNodeIndex = 0;
};

void OzmLayerElementMaterial::AllocateArrays()
{
    mStorage = OzmHookNew<NodeStorage>();
    try
    {
        // Until this constructor succeeds the storage belongs to this method, which must free it
        // on failure. The pointer is then reset because SetOwner and GetNodeIndex test it.
        mDirectArray = new OzmLayerElementArrayTemplate<OzmSurfaceMaterial*>(mDataType.GetType(), mStorage);
    }
    catch (...)
    {
        OzmHookDelete(mStorage);
        mStorage = nullptr;
        throw;
    }
    mIndexArray = new OzmLayerElementArrayTemplate<int>(eOzmInt);
}

void OzmLayerElementMaterial::SetOwner(OzmLayerContainer* owner, int nodeIndex)
{
    OzmLayerElement::SetOwner(owner, nodeIndex);
    // Copies made by the copy constructor have no node storage, so for them only the base owner
    // changes.
    if (mStorage) mStorage->Bind(owner, nodeIndex);
}

int OzmLayerElementMaterial::GetNodeIndex() const
{
    return mStorage ? mStorage->GetNodeIndex() : 0;
}

// ---- User data -----------------------------------------------------------------

namespace {
bool HasColumnArray(EOzmType type)
{
    return type == eOzmBool || type == eOzmInt || type == eOzmFloat || type == eOzmDouble;
}
}  // namespace

OzmLayerElementUserData* OzmLayerElementUserData::Create(OzmLayerContainer* owner, const char* name, int id,
                                                         const OzmArray<OzmDataType>& dataTypes,
                                                         const OzmArray<const char*>& dataNames)
{
    // Type i and name i describe the same column, so unequal lists are refused before anything is
    // allocated.
    if (dataTypes.GetCount() != dataNames.GetCount()) return nullptr;
    OzmLayerElementUserData* element = new OzmLayerElementUserData();
    try
    {
        element->mId = id;
        // The column types must be in place before AllocateArrays, which takes the number and kind
        // of columns from them.
        element->mDataTypes = dataTypes;
        for (int i = 0; i < dataNames.GetCount(); ++i)
            element->mDataNames.Add(OzmHookNew<OzmString>(dataNames.GetAt(i)));
        element->SetName(name);
        element->SetDataType(OzmLayerElementUserDataDT);
        element->AllocateArrays();
    }
    catch (...)
    {
        element->ReleaseUse();
        throw;
    }
    element->SetOwner(owner);
    return element;
}

OzmLayerElementUserData* OzmLayerElementUserData::Create(OzmLayerContainer* owner, const OzmLayerElementUserData& other)
{
    OzmArray<const char*> names;
    // These pointers borrow the source's strings; Create makes its own copies of them.
    for (int i = 0; i < other.mDataNames.GetCount(); ++i) names.Add(other.mDataNames.GetAt(i)->Buffer());
    OzmLayerElementUserData* element = Create(owner, other.GetName(), other.mId, other.mDataTypes, names);
    for (int i = 0; i < element->GetDirectArrayCount(); ++i)
    {
        OzmLayerElementArray* to = element->GetDirectArrayVoid(i);
        OzmLayerElementArray* from = other.GetDirectArrayVoid(i);
        if (!to || !from) continue;
        const int count = from->GetCount();
        if (count <= 0) continue;
        // The target is sized before it is locked, so the block copy has room. Both columns come
        // from the same data type, so ten doubles copy as 10 * 8 = 80 bytes.
        to->SetCount(count, true);
        void* source = from->GetLocked(OzmLayerElementArray::eReadLock);
        void* target = source ? to->GetLocked(OzmLayerElementArray::eReadWriteLock) : nullptr;
        if (source && target) std::memcpy(target, source, size_t(count) * to->GetItemSize());
        if (target) to->Release(&target);
        if (source) from->Release(&source);
    }
    return element;
}

void OzmLayerElementUserData::AllocateArrays()
{
    OzmLayerElementTemplate::AllocateArrays();
    const int columns = mDataTypes.GetCount();
    mDirectArray->Resize(columns);
    for (int i = 0; i < columns; ++i)
    {
        const EOzmType type = mDataTypes.GetAt(i).GetType();
        // The slot stays in the table without an array, so column numbers still match the type and
        // name lists. Types bool, string, int give arrays in columns 0 and 2 only.
        if (!HasColumnArray(type)) continue;
        void** items = static_cast<void**>(mDirectArray->GetLocked(OzmLayerElementArray::eReadWriteLock));
        if (!items) continue;
        try
        {
            items[i] = new OzmLayerElementArray(type);
        }
        catch (...)
        {
            void* data = items;
            // The write lock must be released before the exception leaves, or the table would stay
            // locked.
            mDirectArray->Release(&data);
            throw;
        }
        void* data = items;
        mDirectArray->Release(&data);
    }
}

OzmLayerElementArray* OzmLayerElementUserData::GetDirectArrayVoid(int column) const
{
    // Uses the stored count, which takes no lock. The direct array must already exist.
    if (column < 0 || column >= StoredCount(*mDirectArray)) return nullptr;
    void* item = nullptr;
    mDirectArray->OzmLayerElementArray::GetAt(column, &item, eOzmUndefined);
    return static_cast<OzmLayerElementArray*>(item);
}

OzmDataType OzmLayerElementUserData::GetDataType(int column) const
{
    return column >= 0 && column < mDataTypes.GetCount() ? mDataTypes.GetAt(column) : OzmDataType();
}

const char* OzmLayerElementUserData::GetDataName(int column) const
{
    // The text belongs to the element's own string and is valid only until Clear or destruction
    // frees it.
    return column >= 0 && column < mDataNames.GetCount() ? mDataNames.GetAt(column)->Buffer() : nullptr;
}

void OzmLayerElementUserData::FreeColumns()
{
    // The destructor can also run on an element whose arrays were never allocated. Deleting a null
    // column is harmless.
    if (mDirectArray)
    {
        const int count = StoredCount(*mDirectArray);
        for (int i = 0; i < count; ++i) delete GetDirectArrayVoid(i);
    }
    for (int i = 0; i < mDataNames.GetCount(); ++i) OzmHookDelete(mDataNames.GetAt(i));
    mDataNames.Clear();
    mDataTypes.Clear();
}

bool OzmLayerElementUserData::Clear()
{
    // Columns go first, since they are found through the direct array; clearing that first would
    // lose their pointers. Afterwards the element has no columns at all, not just empty ones.
    FreeColumns();
    mDirectArray->Clear();
    mIndexArray->Clear();
    return true;
}

OzmLayerElementUserData::~OzmLayerElementUserData()
{
    // Runs before the base destructor deletes the direct array, while the column pointers can
    // still be read.
    FreeColumns();
}

unsigned int OzmLayerElementUserData::MemorySize() const
{
    // Counts the tables, not the values inside the columns or the text of the names. Two columns
    // with an empty index array give 16 + 0 + 4 + 32 + 16 = 68.
    return unsigned(StoredCount(*mDirectArray)) * 8u + unsigned(StoredCount(*mIndexArray)) * 4u + 4u +
           16u * unsigned(mDataTypes.GetCount()) + 8u * unsigned(mDataNames.GetCount());
}
