#include "objects/source_walk.h"

#include "base/ozm_array.h"
#include "objects/object.h"

namespace {
constexpr int kMaxLevel = 255;
}

int CollectSourceObjects(void*, OzmObjectSet& set, OzmObject* object, OzmCriteria criteria, int level)
{
    if (!object || level < 1 || level > kMaxLevel) return 0;
    const int before = set.GetCount();

    // Objects to enter, ring after ring; ringEnd marks the end of the ring
    // being entered. An object is queued when this walk first adds it to
    // the set, which in breadth-first order is by its nearest path.
    OzmArray<OzmObject*> queue;
    queue.Add(object);
    int ringEnd = 1;
    for (int next = 0; next < queue.GetCount() && level > 0; ++next)
    {
        if (next == ringEnd)
        {
            ringEnd = queue.GetCount();
            --level;
            if (level == 0) break;
        }
        const bool enterFound = level > 1;
        auto found = [&](OzmObject* source)
        {
            if (set.Insert(source).mSecond && enterFound && source != object) queue.Add(source);
        };

        auto visit = [&](const OzmProperty& property)
        {
            const int objects = property.GetSrcObjectCount(criteria);
            for (int i = 0; i < objects; ++i)
                if (OzmObject* source = property.GetSrcObject(criteria, i)) found(source);
            const int properties = property.GetSrcPropertyCount();
            for (int i = 0; i < properties; ++i)
            {
                OzmObject* owner = property.GetSrcProperty(i).GetOzmObject();
                if (owner && criteria.Matches(owner->RootProperty.GetReference())) found(owner);
            }
        };
        const OzmProperty root = queue.GetAt(next)->RootProperty;
        visit(root);
        for (OzmProperty property = root.GetFirstDescendent(); property.IsValid();
             property = root.GetNextDescendent(property))
            visit(property);
    }
    return set.GetCount() - before;
}
