#pragma once
// OzmCriteria: which connected elements a connection query returns. A
// criteria is a handle to an immutable, counted query node. Nodes are
// memoised process-wide, so equal criteria are one node and a connection
// point keeps one cached view per criteria; asking for a criteria that was
// made before costs one map lookup and no allocation.
//
// Managers in other threads share the memo: making criteria takes its lock,
// and node counts are atomic.

#include <atomic>

#include "base/ozm_array.h"
#include "objects/class_id.h"
#include "objects/connection_point.h"
#include "objects/property_reference.h"

class OzmCriteriaNode;
class OzmObject;
class OzmProperty;

// A node seen as the filter of a connection point's cached view.
class OzmCriteriaFilter : public OzmConnectionPointFilter
{
public:
    explicit OzmCriteriaFilter(OzmCriteriaNode* node) : mNode(node) {}

    OzmConnectionPointFilter* Ref() override;
    void Unref() override;
    unsigned GetUniqueId() const override;
    // False for a point that is a view (it has no property).
    bool Accepts(OzmConnectionPoint* point) override;
    bool IsEqual(OzmConnectionPointFilter* other) override;
    bool SelectsByClass() const override;

    OzmCriteriaNode* GetNode() const { return mNode; }

private:
    OzmCriteriaNode* mNode;
};

class OzmCriteriaNode
{
public:
    enum EKind : unsigned
    {
        eBase = 0x14000000,
        eAnd = 0x14000001,
        eObjectType = 0x14000003,
        eObjectTypeStrict = 0x14000004,
        eIsProperty = 0x14000005
    };

    virtual unsigned GetKindCode() const { return eBase; }
    virtual bool Matches(const OzmPropertyReference&) const { return true; }
    virtual bool SameAs(const OzmCriteriaNode*) const { return false; }
    virtual ~OzmCriteriaNode() {}
    // True when Matches depends only on whether the property is a root
    // property with an object, and on that object's runtime class.
    virtual bool SelectsByClass() const { return false; }

    void AddRef() { mReferences.fetch_add(1, std::memory_order_relaxed); }
    // Destroys and frees the node at 0.
    void Release();
    int GetReferences() const { return mReferences.load(std::memory_order_relaxed); }
    OzmCriteriaFilter* GetFilter() { return &mFilter; }

protected:
    OzmCriteriaNode() : mFilter(this), mReferences(1) {}

private:
    friend class OzmCriteria;
    friend void OzmCriteriaCacheDestroy();

    OzmCriteriaFilter mFilter;
    // Criteria are shared by every manager and thread of the process.
    std::atomic<int> mReferences;
    // The last two conjunctions made with this node on the left (right
    // operand and the cached and-node, which the cache holds), so a query
    // that combines its criteria the same way again looks nothing up.
    OzmCriteriaNode* mAndRight[2] = {nullptr, nullptr};
    OzmCriteriaNode* mAndNode[2] = {nullptr, nullptr};
    int mAndNext = 0;
};

class OzmCriteria
{
public:
    // Holds no node: queries given it apply no filter of their own.
    OzmCriteria() : mNode(nullptr) {}
    OzmCriteria(const OzmCriteria& other);
    OzmCriteria& operator=(const OzmCriteria& other);
    ~OzmCriteria();

    // Root properties of objects of the class or a subclass.
    static OzmCriteria ObjectType(const OzmClassId& classId);
    // Root properties of objects of exactly the class.
    static OzmCriteria ObjectTypeStrict(const OzmClassId& classId);
    // Properties that are not root properties.
    static OzmCriteria IsProperty();
    // Both, left tested first.
    static OzmCriteria And(const OzmCriteria& left, const OzmCriteria& right);

    OzmCriteriaNode* GetNode() const { return mNode; }
    // The node's filter; null for an empty criteria.
    OzmConnectionPointFilter* GetFilter() const { return mNode ? mNode->GetFilter() : nullptr; }
    bool Matches(const OzmPropertyReference& property) const { return !mNode || mNode->Matches(property); }

private:
    // Takes over one reference.
    explicit OzmCriteria(OzmCriteriaNode* node) : mNode(node) {}
    static OzmCriteria MakeAnd(const OzmCriteria& left, const OzmCriteria& right);

    OzmCriteriaNode* mNode;
};

// The source objects of property that criteria selects (every source
// object for an empty criteria), in connection order, appended to objects:
// what GetSrcObject(criteria, i) gives for each i, in one pass over the
// connections, and without leaving a cached view behind.
void OzmCollectSrcObjects(const OzmProperty& property, const OzmCriteria& criteria, OzmArray<OzmObject*>& objects);

// GetSrcObjectCount(criteria) > 0, without making a view of a property
// that has no sources at all.
bool OzmHasSrcObjects(const OzmProperty& property, const OzmCriteria& criteria);

// GetSrcObject(criteria, 0): the first source object criteria selects, null
// when none; read from the cached view when there is one, else found along
// the connections without making one.
OzmObject* OzmFirstSrcObject(const OzmProperty& property, const OzmCriteria& criteria);

// GetSrcObjectCount(criteria): read from the cached view when there is one;
// a few sources (a node's attribute beside no children) are counted along
// the connections without making one, more get their view made as
// GetSrcObjectCount makes it, for the queries that follow.
int OzmCountSrcObjects(const OzmProperty& property, const OzmCriteria& criteria);

// Drops the cache's references; nodes still held elsewhere live on. The
// next request builds a new cache.
void OzmCriteriaCacheDestroy();
// Nodes the cache lists (for checks).
int OzmCriteriaCacheNodeCount();
