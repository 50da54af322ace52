/*
 * Places each record in one of three homes and undoes that same placement when its count drops to
 * zero. Create picks the home and the record keeps it in mPlace, which DecRef reads to choose
 * between delete, ReleaseShared and freeing the table's root room. Outside kOwnBlock, records are
 * built by placement new, so their destructor is called by hand.
 */
#include "objects/property_connection_point.h"

#include <bit>
#include <cstddef>
#include <new>

#include "base/hook_new.h"
#include "objects/property_table.h"

// Records of one table's properties: the slots in use are the set bits of
// mUsed. The table points at the block it fills; one it moved on from
// (full) is freed by its last record.
struct OzmPropertyConnectionPoint::SharedBlock
{
    static constexpr int kSlots = 3;
    static constexpr unsigned kFull = (1u << kSlots) - 1;
    unsigned mUsed;
    alignas(OzmPropertyConnectionPoint) unsigned char mSlots[kSlots][sizeof(OzmPropertyConnectionPoint)];
};

OzmPropertyConnectionPoint* OzmPropertyConnectionPoint::Create(OzmPropertyTable* table, int id)
{
    if (!table) return new OzmPropertyConnectionPoint(table, id, kOwnBlock);
    // A second root record, made while the first still occupies the room, goes to a shared block.
    if (id != 0 || table->mRootRecordUsed) return CreateShared(table, id);
    OzmPropertyConnectionPoint* record =
        ::new (static_cast<void*>(table->mRootRecord)) OzmPropertyConnectionPoint(table, id, kInTable);
    table->mRootRecordUsed = true;
    return record;
}

OzmPropertyConnectionPoint* OzmPropertyConnectionPoint::CreateShared(OzmPropertyTable* table, int id)
{
    SharedBlock* block = static_cast<SharedBlock*>(table->mSharedRecords);
    if (!block || block->mUsed == SharedBlock::kFull)
    {
        block = static_cast<SharedBlock*>(OzmMemAlloc(sizeof(SharedBlock)));
        block->mUsed = 0;
        table->mSharedRecords = block;
    }
    // Picks the lowest free slot: mUsed 0b101 gives slot 1 and then becomes 0b111, which is kFull.
    // The check above ensures a free bit.
    const int slot = std::countr_one(block->mUsed);
    block->mUsed |= 1u << slot;
    return ::new (static_cast<void*>(block->mSlots[slot]))
        OzmPropertyConnectionPoint(table, id, uint8_t(kInShared + slot));
}

void OzmPropertyConnectionPoint::ReleaseShared()
{
    const int slot = mPlace - kInShared;
    // Steps back from the record to its block: slot 2 lies two records past the start of mSlots.
    SharedBlock* block = reinterpret_cast<SharedBlock*>(reinterpret_cast<unsigned char*>(this) -
                                                        offsetof(SharedBlock, mSlots) - size_t(slot) * sizeof(*this));
    // Read first, because mProperty dies with the record.
    OzmPropertyTable* table = mProperty.mTable;
    this->~OzmPropertyConnectionPoint();
    block->mUsed &= ~(1u << slot);
    if (block->mUsed != 0) return;
    // The table may already fill a newer block, whose pointer must survive this one's release.
    if (table->mSharedRecords == block) table->mSharedRecords = nullptr;
    OzmMemFree(block);
}

void OzmPropertyConnectionPoint::DecRef()
{
    if (--mRefCount > 0) return;
    if (mPlace == kOwnBlock)
    {
        delete this;
        return;
    }
    if (mPlace >= kInShared)
    {
        ReleaseShared();
        return;
    }
    OzmPropertyTable* table = mProperty.mTable;
    this->~OzmPropertyConnectionPoint();
    // Cleared only after the destructor, so Create cannot reuse the room while a record still
    // stands in it.
    table->mRootRecordUsed = false;
}

OzmConnectionPoint* OzmOwnConnectionPoint(const OzmPropertyReference& property)
{
    if (!property.IsValid()) return nullptr;
    // A record further up the chain belongs to another table: only the
    // property's own entry is asked.
    OzmPropertyConnectionPoint* record = property.mTable->GetOwnConnectionRecord(property.mId);
    return record ? record->GetConnectionPoint() : nullptr;
}

OzmObject* OzmRootObjectOf(const OzmConnectionPoint* point)
{
    const OzmPropertyConnectionPoint* owner = point ? point->GetOwner() : nullptr;
    if (!owner) return nullptr;
    const OzmPropertyReference& property = owner->GetProperty();
    return property.mTable && property.mId == 0 ? property.mTable->GetOwner() : nullptr;
}
