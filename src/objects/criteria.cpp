/*
 * Builds immutable-looking conditions on properties as reference-counted nodes and shares equal
 * ones through a process-wide cache. The static functions of OzmCriteria look a node up or make it
 * under sCacheLock, and return a handle that owns one reference. OzmCriteriaFilter passes a
 * connection point's property to its node, which decides the match. The cache holds one reference
 * of its own to each node in its maps, so nodes outlive the handles until OzmCriteriaCacheDestroy.
 * Handles still held then keep their nodes alive, and the next request starts a new cache.
 */
#include "objects/criteria.h"

#include <cstring>
#include <functional>
#include <mutex>

#include "base/hook_new.h"
#include "base/red_black_tree.h"
#include "objects/object.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"

namespace {

// Id 0 stands for the object itself, so a reference with any other id, or with no table, has no
// root owner and yields null.
OzmObject* RootOwner(const OzmPropertyReference& property)
{
    if (!property.mTable || property.mId != 0) return nullptr;
    return property.mTable->GetOwner();
}

class ObjectTypeNode : public OzmCriteriaNode
{
public:
    ObjectTypeNode(const OzmClassId& classId, bool strict) : mClassId(classId), mStrict(strict) {}
    unsigned GetKindCode() const override { return mStrict ? eObjectTypeStrict : eObjectType; }
    bool Matches(const OzmPropertyReference& property) const override
    {
        OzmObject* owner = RootOwner(property);
        if (!owner) return false;
        // Strict accepts just the instance's own class id; otherwise InstanceIs decides.
        return mStrict ? owner->GetInstanceClassId() == mClassId : owner->InstanceIs(mClassId);
    }
    bool SameAs(const OzmCriteriaNode* node) const override
    {
        // The kind code is checked before the cast because it tells which node class this is. It
        // also separates strict from non-strict nodes, so mStrict needs no comparison of its own.
        return node && node->GetKindCode() == GetKindCode() &&
               static_cast<const ObjectTypeNode*>(node)->mClassId == mClassId;
    }
    bool SelectsByClass() const override { return true; }

private:
    OzmClassId mClassId;
    bool mStrict;
};

class IsPropertyNode : public OzmCriteriaNode
{
public:
    unsigned GetKindCode() const override { return eIsProperty; }
    // Tests the opposite of RootOwner's first check: id 5 in a table matches here, id 0 does not.
    bool Matches(const OzmPropertyReference& property) const override { return !property.mTable || property.mId != 0; }
    bool SameAs(const OzmCriteriaNode* node) const override { return node && node->GetKindCode() == eIsProperty; }
    bool SelectsByClass() const override { return true; }
};

class AndNode : public OzmCriteriaNode
{
public:
    // Takes its own reference to each operand, so both live at least as long as this node. Neither
    // may be null.
    AndNode(OzmCriteriaNode* left, OzmCriteriaNode* right) : mLeft(left), mRight(right)
    {
        mLeft->AddRef();
        mRight->AddRef();
    }
    ~AndNode() override
    {
        mLeft->Release();
        mRight->Release();
    }
    unsigned GetKindCode() const override { return eAnd; }
    bool Matches(const OzmPropertyReference& property) const override
    {
        return mLeft->Matches(property) && mRight->Matches(property);
    }
    bool SameAs(const OzmCriteriaNode* node) const override
    {
        if (!node || node->GetKindCode() != eAnd) return false;
        const AndNode* other = static_cast<const AndNode*>(node);
        // Operands are compared by position, so A and B is not the same as B and A, though both
        // match the same properties. The comparison goes by content, which keeps nodes from before
        // and after a cache rebuild equal.
        return other->mLeft->SameAs(mLeft) && other->mRight->SameAs(mRight);
    }
    bool SelectsByClass() const override { return mLeft->SelectsByClass() && mRight->SelectsByClass(); }

private:
    OzmCriteriaNode* mLeft;
    OzmCriteriaNode* mRight;
};

struct ClassIdLess
{
    bool operator()(const OzmClassId& a, const OzmClassId& b) const
    {
        // Ids are record pointers; their order only has to be consistent.
        return std::less<const void*>()(Key(a), Key(b));
    }
    static const void* Key(const OzmClassId& id)
    {
        // The copy below reads the id as one pointer, so the build must fail if the id ever grows
        // beyond that.
        static_assert(sizeof(OzmClassId) == sizeof(const void*));
        const void* key;
        std::memcpy(&key, &id, sizeof key);
        return key;
    }
};

typedef OzmMap<OzmClassId, OzmCriteriaNode*, ClassIdLess> TypeMap;
typedef OzmMap<OzmCriteriaNode*, OzmCriteriaNode*> RightMap;
// Left operand to right operand to and-node. The keys carry no reference of their own; the
// and-nodes hold both operands.
typedef OzmMap<OzmCriteriaNode*, RightMap*> AndMap;

struct Cache
{
    TypeMap mObjectType;
    TypeMap mObjectTypeStrict;
    OzmCriteriaNode* mIsProperty = nullptr;
    AndMap mAnd;
    // Object-type nodes by class slot, in front of the map: typed queries
    // ask for the same few classes again and again.
    struct Recent
    {
        OzmClassId mClassId;
        OzmCriteriaNode* mNode = nullptr;
    };
    static constexpr unsigned kRecent = 64;
    Recent mRecent[kRecent];
};

Cache* sCache = nullptr;
// The cache and the nodes' last-conjunction slots are shared by every
// thread: each entry point that reads or changes them holds this lock.
std::mutex sCacheLock;

// Call with sCacheLock held: creation on first use is not guarded here.
Cache& GetCache()
{
    if (!sCache) sCache = OzmHookNew<Cache>();
    return *sCache;
}

// Returns the node for key with one reference added for the caller, making it on first use. The
// caller must hold sCacheLock. A new node ends with a count of 2, one for the caller and one for
// the map; if Insert throws, the single reference is released and the node goes with it.
template <class Make>
OzmCriteriaNode* Memoised(OzmMap<OzmClassId, OzmCriteriaNode*, ClassIdLess>& map, const OzmClassId& key, Make make)
{
    if (auto* found = map.Find(key))
    {
        found->GetValue()->AddRef();
        return found->GetValue();
    }
    OzmCriteriaNode* node = make();  // one reference: the caller's
    try
    {
        map.Insert(key, node);
    }
    catch (...)
    {
        node->Release();
        throw;
    }
    node->AddRef();  // the map's
    return node;
}

void ReleaseAll(TypeMap& map)
{
    for (auto* record = map.Minimum(); record; record = record->Successor()) record->GetValue()->Release();
    map.Clear();
}

}  // namespace

// ---- OzmCriteriaFilter -------------------------------------------------------

OzmConnectionPointFilter* OzmCriteriaFilter::Ref()
{
    // The filter has no count of its own: its references are counted on the node.
    mNode->AddRef();
    return this;
}

void OzmCriteriaFilter::Unref()
{
    mNode->Release();
}

unsigned OzmCriteriaFilter::GetUniqueId() const
{
    return mNode->GetKindCode();
}

bool OzmCriteriaFilter::Accepts(OzmConnectionPoint* point)
{
    if (!point || !point->GetOwner()) return false;
    return mNode->Matches(point->GetOwner()->GetProperty());
}

bool OzmCriteriaFilter::SelectsByClass() const
{
    return mNode->SelectsByClass();
}

bool OzmCriteriaFilter::IsEqual(OzmConnectionPointFilter* other)
{
    if (!other || other->GetUniqueId() != GetUniqueId()) return false;
    // A filter of another kind may answer the same id; only criteria
    // filters have a node to compare.
    OzmCriteriaFilter* criteria = dynamic_cast<OzmCriteriaFilter*>(other);
    return criteria && criteria->mNode->SameAs(mNode);
}

// ---- OzmCriteriaNode -----------------------------------------------------------

void OzmCriteriaNode::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before the node is
    // deleted. No lock is taken, so handles may be released while sCacheLock is held.
    if (mReferences.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
    OzmHookDelete(this);
}

// ---- OzmCriteria -----------------------------------------------------------------

OzmCriteria::OzmCriteria(const OzmCriteria& other) : mNode(other.mNode)
{
    if (mNode) mNode->AddRef();
}

OzmCriteria& OzmCriteria::operator=(const OzmCriteria& other)
{
    // The new node is referenced before the old one is released. In a self-assignment with a count
    // of 1 the count goes to 2 and back; the other order would delete the node.
    if (other.mNode) other.mNode->AddRef();
    if (mNode) mNode->Release();
    mNode = other.mNode;
    return *this;
}

OzmCriteria::~OzmCriteria()
{
    if (mNode) mNode->Release();
}

OzmCriteria OzmCriteria::ObjectType(const OzmClassId& classId)
{
    std::lock_guard<std::mutex> lock(sCacheLock);
    Cache& cache = GetCache();
    // Keyed by the handle as the map is: a handle that went stale finds the
    // node the map would give.
    const unsigned slot = classId.GetHandleSlot();
    // Slots that differ by 64 share an entry: 6 and 70 both use index 6, and SameHandle tells them
    // apart. Slot 0 bypasses the array.
    Cache::Recent& recent = cache.mRecent[slot % Cache::kRecent];
    if (slot != 0 && recent.mNode && recent.mClassId.SameHandle(classId))
    {
        recent.mNode->AddRef();
        return OzmCriteria(recent.mNode);
    }
    OzmCriteriaNode* node =
        Memoised(cache.mObjectType, classId, [&classId] { return OzmHookNew<ObjectTypeNode>(classId, false); });
    if (slot != 0)
    {
        recent.mClassId = classId;
        // Overwriting an entry needs no Release, because the array holds no references.
        recent.mNode = node;  // the map holds it
    }
    return OzmCriteria(node);
}

OzmCriteria OzmCriteria::ObjectTypeStrict(const OzmClassId& classId)
{
    std::lock_guard<std::mutex> lock(sCacheLock);
    return OzmCriteria(Memoised(GetCache().mObjectTypeStrict, classId,
                                [&classId] { return OzmHookNew<ObjectTypeNode>(classId, true); }));
}

OzmCriteria OzmCriteria::IsProperty()
{
    std::lock_guard<std::mutex> lock(sCacheLock);
    Cache& cache = GetCache();
    // A new node's first reference stays with the cache; the AddRef below is the caller's.
    if (!cache.mIsProperty) cache.mIsProperty = OzmHookNew<IsPropertyNode>();
    cache.mIsProperty->AddRef();
    return OzmCriteria(cache.mIsProperty);
}

OzmCriteria OzmCriteria::And(const OzmCriteria& left, const OzmCriteria& right)
{
    // An empty side adds no condition.
    if (!left.mNode) return right;
    if (!right.mNode) return left;
    std::lock_guard<std::mutex> lock(sCacheLock);
    OzmCriteriaNode* leftNode = left.mNode;
    // Each left node remembers two conjunctions, which spares the two map lookups when a pair
    // repeats.
    for (int k = 0; k < 2; ++k)
        if (leftNode->mAndRight[k] == right.mNode)
        {
            leftNode->mAndNode[k]->AddRef();
            return OzmCriteria(leftNode->mAndNode[k]);
        }
    OzmCriteria made = MakeAnd(left, right);
    // The and-node holds both operands and the cache holds it, so neither
    // pointer can go stale before the cache is destroyed, which forgets them.
    leftNode->mAndRight[leftNode->mAndNext] = right.mNode;
    leftNode->mAndNode[leftNode->mAndNext] = made.mNode;
    // Alternates between slots 0 and 1, so a third right operand replaces the older of the two
    // entries.
    leftNode->mAndNext ^= 1;
    return made;
}

// Finds or makes the and-node for this ordered pair. The caller must hold sCacheLock, which is not
// recursive, and neither side may be empty.
OzmCriteria OzmCriteria::MakeAnd(const OzmCriteria& left, const OzmCriteria& right)
{
    Cache& cache = GetCache();
    auto* outer = cache.mAnd.Find(left.mNode);
    if (!outer)
    {
        RightMap* inner = OzmHookNew<RightMap>();
        try
        {
            outer = cache.mAnd.Insert(left.mNode, inner).mFirst;
        }
        catch (...)
        {
            OzmHookDelete(inner);
            throw;
        }
    }
    RightMap& inner = *outer->GetValue();
    if (auto* found = inner.Find(right.mNode))
    {
        found->GetValue()->AddRef();
        return OzmCriteria(found->GetValue());
    }
    OzmCriteriaNode* node = OzmHookNew<AndNode>(left.mNode, right.mNode);
    // The handle takes over the new node's first reference, so the node is released if Insert
    // throws. The map's reference is added only once the node is stored.
    OzmCriteria result(node);
    inner.Insert(right.mNode, node);
    node->AddRef();
    return result;
}

void OzmCriteriaCacheDestroy()
{
    std::lock_guard<std::mutex> lock(sCacheLock);
    if (!sCache) return;
    Cache* cache = sCache;
    // Detached first, so nothing can find the old cache while it is taken apart.
    sCache = nullptr;
    // And-nodes first: they hold references to the nodes they combine.
    for (auto* outer = cache->mAnd.Minimum(); outer; outer = outer->Successor())
    {
        // The left node is alive while its and-nodes are.
        OzmCriteriaNode* left = outer->GetKey();
        left->mAndRight[0] = left->mAndRight[1] = nullptr;
        left->mAndNode[0] = left->mAndNode[1] = nullptr;
        RightMap* inner = outer->GetValue();
        // This may free the last and-node holding the left node, and the left node with it. That
        // is why its slots are cleared before this loop.
        for (auto* record = inner->Minimum(); record; record = record->Successor()) record->GetValue()->Release();
        OzmHookDelete(inner);
    }
    cache->mAnd.Clear();
    ReleaseAll(cache->mObjectType);
    ReleaseAll(cache->mObjectTypeStrict);
    if (cache->mIsProperty) cache->mIsProperty->Release();
    OzmHookDelete(cache);
}

// Counts the nodes held by the maps, without creating a cache. Two object types and their
// conjunction give 3; the same pair in reverse order makes it 4. The recent entries repeat nodes
// of the map and are not added.
int OzmCriteriaCacheNodeCount()
{
    std::lock_guard<std::mutex> lock(sCacheLock);
    if (!sCache) return 0;
    int count = sCache->mObjectType.GetCount() + sCache->mObjectTypeStrict.GetCount() + (sCache->mIsProperty ? 1 : 0);
    for (auto* outer = sCache->mAnd.Minimum(); outer; outer = outer->Successor())
        count += outer->GetValue()->GetCount();
    return count;
}
