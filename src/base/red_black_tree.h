#pragma once
// OzmRedBlackTree: the ordered container behind the SDK's maps and sets
// (class and property tables, name tables, look-up tables). Keys are unique.
// Each entry is one node allocated through the hooks: the data (the key, then
// the value for a map), the parent, left and right links, and a colour word
// whose two low bits hold the colour.
//
// OzmMap and OzmSet are the tree over (key, value) and key-only data;
// OzmStringMap has an OzmString key, OzmStringValueMap an OzmString value.
//
// Nodes come from a node source: the allocation hooks unless a tree names
// another (a block allocator for trees that hold many small nodes).

#include <cstdint>
#include <functional>
#include <new>

#include "base/alloc.h"
#include "base/ozm_string.h"

template <class First, class Second>
struct OzmPair
{
    OzmPair() : mFirst(), mSecond() {}
    OzmPair(const First& first, const Second& second) : mFirst(first), mSecond(second) {}
    First mFirst;
    Second mSecond;
};

// The key of a set entry is the entry itself; a map entry's key is its first.
template <class Key>
struct OzmKeyOfSelf
{
    const Key& operator()(const Key& data) const { return data; }
};

template <class Key, class Value>
struct OzmKeyOfPair
{
    const Key& operator()(const OzmPair<Key, Value>& data) const { return data.mFirst; }
};

// Default node source: one hook allocation per node.
struct OzmHookTreeNodes
{
    explicit OzmHookTreeNodes(size_t) {}
    void* AllocateNode(size_t size) { return OzmMemAlloc(size); }
    void FreeNode(void* node) { OzmMemFree(node); }
};

template <class Key, class Data, class KeyOf, class Less, class NodeSource = OzmHookTreeNodes>
class OzmRedBlackTree
{
public:
    enum EColor
    {
        eRed = 0,
        eBlack = 1
    };

    class RecordType
    {
    public:
        const Key& GetKey() const { return KeyOf()(mData); }
        Data& GetData() { return mData; }
        const Data& GetData() const { return mData; }
        // Map entries only.
        auto& GetValue() { return mData.mSecond; }
        const auto& GetValue() const { return mData.mSecond; }
        template <class V>
        void SetValue(const V& value)
        {
            mData.mSecond = value;
        }

        RecordType* GetParent() const { return mParent; }
        RecordType* GetLeft() const { return mLeft; }
        RecordType* GetRight() const { return mRight; }
        // 0 red, 1 black.
        int GetColor() const { return int(mFlags & 3u); }
        unsigned GetFlags() const { return mFlags; }

        // In-order neighbours; null past either end.
        RecordType* Successor() const
        {
            if (mRight) return Leftmost(mRight);
            const RecordType* node = this;
            RecordType* parent = mParent;
            while (parent && node == parent->mRight)
            {
                node = parent;
                parent = parent->mParent;
            }
            return parent;
        }

        RecordType* Predecessor() const
        {
            if (mLeft) return Rightmost(mLeft);
            const RecordType* node = this;
            RecordType* parent = mParent;
            while (parent && node == parent->mLeft)
            {
                node = parent;
                parent = parent->mParent;
            }
            return parent;
        }

    private:
        friend class OzmRedBlackTree;
        explicit RecordType(const Data& data)
            : mData(data), mParent(nullptr), mLeft(nullptr), mRight(nullptr), mFlags(eRed)
        {}

        Data mData;
        RecordType* mParent;
        RecordType* mLeft;
        RecordType* mRight;
        unsigned mFlags;
    };

    typedef OzmPair<RecordType*, bool> InsertResult;

    OzmRedBlackTree() : mRoot(nullptr), mNodeSize(sizeof(RecordType)), mCount(0), mNodes(sizeof(RecordType)) {}

    OzmRedBlackTree(const OzmRedBlackTree& other)
        : mRoot(nullptr), mNodeSize(sizeof(RecordType)), mCount(0), mNodes(sizeof(RecordType))
    {
        CopyFrom(other);
    }

    OzmRedBlackTree& operator=(const OzmRedBlackTree& other)
    {
        if (this != &other)
        {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }

    ~OzmRedBlackTree() { Clear(); }

    int GetCount() const { return mCount; }
    bool Empty() const { return mRoot == nullptr; }
    RecordType* GetRoot() const { return mRoot; }
    uint64_t GetNodeSize() const { return mNodeSize; }
    NodeSource& GetNodeSource() { return mNodes; }

    RecordType* Minimum() const { return mRoot ? Leftmost(mRoot) : nullptr; }
    RecordType* Maximum() const { return mRoot ? Rightmost(mRoot) : nullptr; }

    RecordType* Find(const Key& key) const
    {
        Less less;
        RecordType* node = mRoot;
        while (node)
        {
            if (less(key, node->GetKey()))
                node = node->mLeft;
            else if (less(node->GetKey(), key))
                node = node->mRight;
            else
                return node;
        }
        return nullptr;
    }

    // Finds by a probe that need not be a Key (a text for string keys, say),
    // so a lookup makes no temporary key. order(key) answers how the probe
    // sorts against key: negative before, positive after, 0 equal.
    template <class Order>
    RecordType* FindBy(Order order) const
    {
        RecordType* node = mRoot;
        while (node)
        {
            int sign = order(node->GetKey());
            if (sign < 0)
                node = node->mLeft;
            else if (sign > 0)
                node = node->mRight;
            else
                return node;
        }
        return nullptr;
    }

    // Inserts data unless its key is present. Returns the node holding the
    // key and whether it was inserted; an existing entry is left unchanged.
    InsertResult Insert(const Data& data)
    {
        Less less;
        const Key& key = KeyOf()(data);
        RecordType* parent = nullptr;
        bool left = false;
        for (RecordType* node = mRoot; node;)
        {
            parent = node;
            if (less(key, node->GetKey()))
            {
                left = true;
                node = node->mLeft;
            }
            else if (less(node->GetKey(), key))
            {
                left = false;
                node = node->mRight;
            }
            else
            {
                return InsertResult(node, false);
            }
        }

        RecordType* created = NewNode(data);
        created->mParent = parent;
        if (!parent)
            mRoot = created;
        else if (left)
            parent->mLeft = created;
        else
            parent->mRight = created;
        ++mCount;
        FixAfterInsert(created);
        return InsertResult(created, true);
    }

    bool Remove(const Key& key)
    {
        RecordType* node = Find(key);
        if (!node) return false;
        RemoveNode(node);
        return true;
    }

    // Unlinks node (which must belong to this tree), re-balances and frees it.
    void RemoveNode(RecordType* z)
    {
        if (!z->mLeft || !z->mRight)
        {
            Unlink(z);
        }
        else
        {
            // The successor leaves its own place first (with its own
            // re-balance), then takes z's place, colour and links.
            RecordType* s = Leftmost(z->mRight);
            Unlink(s);
            s->mFlags = z->mFlags;
            s->mParent = z->mParent;
            s->mLeft = z->mLeft;
            s->mRight = z->mRight;
            if (s->mLeft) s->mLeft->mParent = s;
            if (s->mRight) s->mRight->mParent = s;
            ReplaceChild(z->mParent, z, s);
        }
        z->mParent = z->mLeft = z->mRight = nullptr;
        --mCount;
        DeleteNode(z);
    }

    // Fills an empty tree from count entries in strictly ascending key
    // order in linear time: a balanced tree built from the middle out, black
    // down to its last full level and red below. False, adding nothing,
    // when the tree is not empty.
    bool BuildFromSorted(const Data* data, int count)
    {
        if (mRoot) return false;
        if (count <= 0) return true;
        int fullLevels = 0;
        while ((int64_t(2) << fullLevels) - 1 <= int64_t(count)) ++fullLevels;
        mRoot = BuildSubtree(data, 0, count, nullptr, 0, fullLevels);
        mCount = count;
        return true;
    }

    // Frees every node, children first.
    void Clear()
    {
        FreeSubtree(mRoot);
        mRoot = nullptr;
        mCount = 0;
    }

private:
    static RecordType* Leftmost(RecordType* node)
    {
        while (node->mLeft) node = node->mLeft;
        return node;
    }

    static RecordType* Rightmost(RecordType* node)
    {
        while (node->mRight) node = node->mRight;
        return node;
    }

    static bool IsRed(const RecordType* node) { return node && (node->mFlags & 3u) == eRed; }
    static bool IsBlack(const RecordType* node) { return !IsRed(node); }
    static void SetColor(RecordType* node, EColor color) { node->mFlags = (node->mFlags & ~3u) | unsigned(color); }
    static void CopyColor(RecordType* node, const RecordType* from)
    {
        node->mFlags = (node->mFlags & ~3u) | (from->mFlags & 3u);
    }

    RecordType* NewNode(const Data& data)
    {
        void* block = mNodes.AllocateNode(size_t(mNodeSize));
        try
        {
            return new (block) RecordType(data);
        }
        catch (...)
        {
            mNodes.FreeNode(block);
            throw;
        }
    }

    void DeleteNode(RecordType* node)
    {
        node->~RecordType();
        mNodes.FreeNode(node);
    }

    void FreeSubtree(RecordType* node)
    {
        if (!node) return;
        FreeSubtree(node->mLeft);
        FreeSubtree(node->mRight);
        DeleteNode(node);
    }

    void ReplaceChild(RecordType* parent, RecordType* old, RecordType* replacement)
    {
        if (!parent)
            mRoot = replacement;
        else if (parent->mLeft == old)
            parent->mLeft = replacement;
        else
            parent->mRight = replacement;
    }

    void RotateLeft(RecordType* node)
    {
        RecordType* pivot = node->mRight;
        node->mRight = pivot->mLeft;
        if (pivot->mLeft) pivot->mLeft->mParent = node;
        pivot->mParent = node->mParent;
        ReplaceChild(node->mParent, node, pivot);
        pivot->mLeft = node;
        node->mParent = pivot;
    }

    void RotateRight(RecordType* node)
    {
        RecordType* pivot = node->mLeft;
        node->mLeft = pivot->mRight;
        if (pivot->mRight) pivot->mRight->mParent = node;
        pivot->mParent = node->mParent;
        ReplaceChild(node->mParent, node, pivot);
        pivot->mRight = node;
        node->mParent = pivot;
    }

    void FixAfterInsert(RecordType* n)
    {
        while (n->mParent && IsRed(n->mParent))
        {
            RecordType* p = n->mParent;
            RecordType* g = p->mParent;
            if (!g) break;
            bool parentIsLeft = p == g->mLeft;
            RecordType* u = parentIsLeft ? g->mRight : g->mLeft;
            if (IsRed(u))
            {
                SetColor(p, eBlack);
                SetColor(u, eBlack);
                SetColor(g, eRed);
                n = g;
                continue;
            }
            if (parentIsLeft)
            {
                if (n == p->mRight)
                {
                    RotateLeft(p);
                    n = p;
                }
                SetColor(n->mParent, eBlack);
                SetColor(g, eRed);
                RotateRight(g);
            }
            else
            {
                if (n == p->mLeft)
                {
                    RotateRight(p);
                    n = p;
                }
                SetColor(n->mParent, eBlack);
                SetColor(g, eRed);
                RotateLeft(g);
            }
            break;
        }
        SetColor(mRoot, eBlack);
    }

    // Takes out a node with at most one child; that child takes its place.
    void Unlink(RecordType* z)
    {
        RecordType* child = z->mLeft ? z->mLeft : z->mRight;
        RecordType* parent = z->mParent;
        if (child) child->mParent = parent;
        ReplaceChild(parent, z, child);
        if (IsBlack(z)) FixAfterRemove(parent, child);
    }

    // x took the place of a removed black node (x may be null); p is its parent.
    void FixAfterRemove(RecordType* p, RecordType* x)
    {
        while (IsBlack(x) && p)
        {
            if (x == p->mLeft)
            {
                RecordType* w = p->mRight;
                if (IsRed(w))
                {
                    SetColor(w, eBlack);
                    SetColor(p, eRed);
                    RotateLeft(p);
                    w = p->mRight;
                }
                if (IsBlack(w->mLeft) && IsBlack(w->mRight))
                {
                    SetColor(w, eRed);
                    x = p;
                    p = x->mParent;
                    continue;
                }
                if (IsBlack(w->mRight))
                {
                    SetColor(w->mLeft, eBlack);
                    SetColor(w, eRed);
                    RotateRight(w);
                    w = p->mRight;
                }
                CopyColor(w, p);
                SetColor(p, eBlack);
                SetColor(w->mRight, eBlack);
                RotateLeft(p);
            }
            else
            {
                RecordType* w = p->mLeft;
                if (IsRed(w))
                {
                    SetColor(w, eBlack);
                    SetColor(p, eRed);
                    RotateRight(p);
                    w = p->mLeft;
                }
                if (IsBlack(w->mLeft) && IsBlack(w->mRight))
                {
                    SetColor(w, eRed);
                    x = p;
                    p = x->mParent;
                    continue;
                }
                if (IsBlack(w->mLeft))
                {
                    SetColor(w->mRight, eBlack);
                    SetColor(w, eRed);
                    RotateLeft(w);
                    w = p->mLeft;
                }
                CopyColor(w, p);
                SetColor(p, eBlack);
                SetColor(w->mLeft, eBlack);
                RotateRight(p);
            }
            x = mRoot;
            break;
        }
        if (x) SetColor(x, eBlack);
        if (mRoot) SetColor(mRoot, eBlack);
    }

    // Copies the structure and colours of other node by node.
    void CopyFrom(const OzmRedBlackTree& other)
    {
        mRoot = CopySubtree(other.mRoot, nullptr);
        mCount = other.mCount;
    }

    RecordType* CopySubtree(const RecordType* source, RecordType* parent)
    {
        if (!source) return nullptr;
        RecordType* node = NewNode(source->mData);
        node->mFlags = source->mFlags;
        node->mParent = parent;
        try
        {
            node->mLeft = CopySubtree(source->mLeft, node);
            node->mRight = CopySubtree(source->mRight, node);
        }
        catch (...)
        {
            FreeSubtree(node);
            throw;
        }
        return node;
    }

    // Entries [begin, end) under parent; every path to a leaf passes
    // fullLevels or fullLevels + 1 nodes, so those below the full levels
    // have no children and may be red.
    RecordType* BuildSubtree(const Data* data, int begin, int end, RecordType* parent, int depth, int fullLevels)
    {
        if (begin >= end) return nullptr;
        const int middle = begin + (end - begin) / 2;
        RecordType* node = NewNode(data[middle]);
        SetColor(node, depth < fullLevels ? eBlack : eRed);
        node->mParent = parent;
        try
        {
            node->mLeft = BuildSubtree(data, begin, middle, node, depth + 1, fullLevels);
            node->mRight = BuildSubtree(data, middle + 1, end, node, depth + 1, fullLevels);
        }
        catch (...)
        {
            FreeSubtree(node);
            throw;
        }
        return node;
    }

    RecordType* mRoot;
    uint64_t mNodeSize;
    int mCount;
    NodeSource mNodes;
};

// Ordered map with unique keys.
template <class Key, class Value, class Less = std::less<Key>, class NodeSource = OzmHookTreeNodes>
class OzmMap : public OzmRedBlackTree<Key, OzmPair<Key, Value>, OzmKeyOfPair<Key, Value>, Less, NodeSource>
{
    typedef OzmRedBlackTree<Key, OzmPair<Key, Value>, OzmKeyOfPair<Key, Value>, Less, NodeSource> Base;

public:
    typedef typename Base::RecordType RecordType;
    typedef typename Base::InsertResult InsertResult;
    typedef Key KeyType;
    typedef Value ValueType;

    using Base::Insert;
    InsertResult Insert(const Key& key, const Value& value) { return Base::Insert(OzmPair<Key, Value>(key, value)); }
};

// Ordered set with unique keys.
template <class Key, class Less = std::less<Key>, class NodeSource = OzmHookTreeNodes>
class OzmSet : public OzmRedBlackTree<Key, Key, OzmKeyOfSelf<Key>, Less, NodeSource>
{
public:
    typedef Key KeyType;
};

template <class Value>
using OzmStringMap = OzmMap<OzmString, Value>;

template <class Key>
using OzmStringValueMap = OzmMap<Key, OzmString>;
