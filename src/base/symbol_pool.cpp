/*
 * Interns texts so that equal ones share a single OzmString, and hands out integer ids for pairs
 * of name and realm. A pool lookup first tries the mRecent slot picked by the text's hash, then
 * searches the map and refills the slot with the key it found or added. Create must run before
 * Intern or Find, which answer null without a pool. The id table is separate and needs no Create.
 */
#include "base/symbol_pool.h"

#include <cstring>
#include <new>

#include "base/alloc.h"

namespace {
OzmSymbolPool* gSymbolPool = nullptr;

struct SymbolKey
{
    OzmString mName;
    OzmString mRealm;
};

// Realm first, then name.
struct SymbolKeyLess
{
    bool operator()(const SymbolKey& a, const SymbolKey& b) const
    {
        int realm = a.mRealm.Compare(b.mRealm.Buffer());
        if (realm != 0) return realm < 0;
        return a.mName.Compare(b.mName.Buffer()) < 0;
    }
};

struct SymbolTable
{
    OzmMap<SymbolKey, int, SymbolKeyLess> mMap;
    int mNextId = 1;
};

// Built on first use, so static initialisers elsewhere may already ask for
// ids; emptied by the static clean-up at exit.
SymbolTable& Table()
{
    static SymbolTable table;
    return table;
}
}  // namespace

void OzmSymbolPool::Create()
{
    if (gSymbolPool) return;
    gSymbolPool = new OzmSymbolPool();
}

// Pointers from Intern and Find refer to keys inside the pool's map, so they must not be used
// after this.
void OzmSymbolPool::Destroy()
{
    if (!gSymbolPool) return;
    delete gSymbolPool;
    gSymbolPool = nullptr;
}

OzmSymbolPool* OzmSymbolPool::Get()
{
    return gSymbolPool;
}

unsigned OzmSymbolPool::RecentSlot(const char* text)
{
    unsigned hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) hash = (hash ^ *c) * 16777619u;
    // Folds the high half into the low bits that the mask keeps. The mask reaches every slot only
    // if kRecent is a power of two.
    return (hash ^ (hash >> 16)) & (kRecent - 1);
}

const OzmString* OzmSymbolPool::Intern(const char* text)
{
    if (!gSymbolPool) return nullptr;
    if (!text) text = "";
    const OzmString*& recent = gSymbolPool->mRecent[RecentSlot(text)];
    // Different texts can share a slot, so the hash alone proves nothing and the texts are
    // compared.
    if (recent && std::strcmp(recent->Buffer(), text) == 0) return recent;
    recent = &gSymbolPool->FindOrInsert(text, 1).mFirst->GetKey();
    return recent;
}

const OzmString* OzmSymbolPool::InternOptional(const char* text)
{
    return text ? Intern(text) : nullptr;
}

const OzmString* OzmSymbolPool::Find(const char* text)
{
    if (!gSymbolPool) return nullptr;
    if (!text) text = "";
    const OzmString*& recent = gSymbolPool->mRecent[RecentSlot(text)];
    if (recent && std::strcmp(recent->Buffer(), text) == 0) return recent;
    RecordType* node = gSymbolPool->FindNode(text);
    // A miss leaves the slot as it was, still naming a key that is in the map.
    if (!node) return nullptr;
    recent = &node->GetKey();
    return recent;
}

OzmSymbolPool::RecordType* OzmSymbolPool::FindNode(const char* text) const
{
    if (!text) text = "";
    // Compare places the key relative to text; the negation turns that into text relative to the
    // key.
    return mMap.FindBy([text](const OzmString& key) { return -key.Compare(text); });
}

OzmSymbolPool::MapType::InsertResult OzmSymbolPool::FindOrInsert(const char* text, int value)
{
    // Only a new text costs an allocation.
    if (RecordType* existing = FindNode(text)) return MapType::InsertResult(existing, false);
    return mMap.Insert(OzmString(text), value);
}

int OzmGetSymbolId(const char* name, const char* realm)
{
    SymbolKey key{OzmString(name), OzmString(realm)};
    SymbolTable& table = Table();
    // Insert keeps the id of a known pair, and the counter moves only for a new one. In a fresh
    // table (a, r) gets 1, asking again gives 1, and (a, s) gets 2.
    auto result = table.mMap.Insert(key, table.mNextId);
    if (result.mSecond) ++table.mNextId;
    return result.mFirst->GetValue();
}
