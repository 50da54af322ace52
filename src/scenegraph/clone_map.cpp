/*
 * Turns each object into a key before touching the table, so entries are matched by unique id, not
 * by address.
 */
#include "scenegraph/clone_map.h"

OzmCloneRecord* OzmCloneMap::Find(const OzmObject* key) const
{
    Entry* entry = mTable.Find(KeyOf(key));
    return entry ? &entry->GetValue() : nullptr;
}

bool OzmCloneMap::Add(const OzmObject* key, const OzmCloneRecord& record)
{
    return mTable.Insert(KeyOf(key), record).mSecond;
}

bool OzmCloneMap::Remove(const OzmObject* key)
{
    return mTable.Remove(KeyOf(key));
}
