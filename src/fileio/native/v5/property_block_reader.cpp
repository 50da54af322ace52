#include "fileio/native/v5/property_block_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/color.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/model_records.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "objects/type_helpers.h"
#include "platform/text_case.h"
#include "scenegraph/node.h"

namespace {
// Set as OzmProperty::Set does it, asking the owner only when the value
// changes: a value equal to the inherited one (the value a table below the
// property's own holds, null when its own table may hold one) leaves the
// property inheriting without an event (answers true). Most of a block
// repeats the class's defaults.
bool SetBlockValue(OzmProperty& property, const void* value, EOzmType type, const OzmPropertyValue* inherited)
{
    if (inherited)
    {
        // A value stored as the type asked for compares in place.
        if (inherited->GetType() == type)
        {
            const void* data = inherited->GetData();
            if (data && OzmTypeCompare(type, data, value)) return true;
        }
        else
        {
            alignas(16) unsigned char held[sizeof(OzmDouble4x4)];
            if (inherited->Get(held, type) && OzmTypeCompare(type, held, value)) return true;
        }
    }
    property.Set(value, type);
    return false;
}

// OzmProperty::Set of a value: one equal to the value the property
// inherits is left out before the owner is asked (Set would leave it).
bool SameHeldValue(EOzmType type, const void* held, const void* value)
{
    switch (type)
    {
    case eOzmFloat:
    case eOzmDouble:
    case eOzmDouble2:
    case eOzmDouble3:
    case eOzmDouble4:
    case eOzmDouble4x4:
        return std::memcmp(held, value, OzmTypeSizeOf(type)) == 0;
    default:
        return OzmTypeCompare(type, held, value);
    }
}

// Whether the block holds a value for the object's user property of that
// name: an animatable one was left out, so a name the attribute also writes
// is the user property's only when it occurs twice.
// instances: the count of the block's fields of that name.
bool BlockHoldsUserValue(int instances, const char* name, const OzmObject* attribute)
{
    const OzmProperty shared = attribute ? attribute->RootProperty.Find(name) : OzmProperty();
    const bool attributeWrites = shared.IsValid() && !shared.GetFlag(OzmPropertyFlags::eAnimatable);
    return instances > (attributeWrites ? 1 : 0);
}

// True when the value read equalled the inherited one and nothing was set.
// Reader: the codec, or a record's values read in place.
template <class Reader>
bool ReadBlockValue(Reader& io, OzmProperty& property, EOzmType type, const OzmPropertyValue* inherited)
{
    switch (type)
    {
    case eOzmBool:
    {
        const bool value = io.ReadValueInt() != 0;
        return SetBlockValue(property, &value, eOzmBool, inherited);
    }
    case eOzmInt:
    case eOzmEnum:
    {
        const int value = io.ReadValueInt();
        return SetBlockValue(property, &value, eOzmInt, inherited);
    }
    case eOzmFloat:
    {
        const float value = io.ReadValueFloat();
        return SetBlockValue(property, &value, eOzmFloat, inherited);
    }
    case eOzmDouble:
    {
        const double value = io.ReadValueDouble();
        return SetBlockValue(property, &value, eOzmDouble, inherited);
    }
    case eOzmDouble3:
    case eOzmDouble4:
    {
        double values[4] = {};
        io.ReadValueDoubles(values, type == eOzmDouble3 ? 3 : 4);
        return SetBlockValue(property, values, type, inherited);
    }
    case eOzmDouble4x4:
    {
        OzmDouble4x4 matrix;
        io.ReadValueDoubles(matrix.Buffer(), 16);
        return SetBlockValue(property, &matrix, type, inherited);
    }
    case eOzmString:
    {
        const OzmString value(io.ReadValueString());
        property.Set(&value, eOzmString);
        break;
    }
    case eOzmTime:
    {
        const OzmTime value = io.ReadValueTime();
        property.Set(&value, eOzmTime);
        break;
    }
    case eOzmDistance:
    {
        const float value = io.ReadValueFloat();
        const OzmDistance distance(value, io.ReadValueString());
        property.Set(&distance, eOzmDistance);
        break;
    }
    default:
        break;
    }
    return false;
}

// The value type a "Properties" block reads for a property of that definition.
EOzmType BlockValueType(const OzmPropertyInfo* info)
{
    return info && info->GetDataTypeTable() ? info->GetType() : eOzmUndefined;
}
}  // namespace

void OzmSetUnlessInherited5(OzmProperty& property, const void* value, EOzmType type)
{
    OzmPropertyTable* table = property.GetTable();
    OzmPropertyTable* holder = nullptr;
    const OzmPropertyValue* current = table ? table->GetValue(property.GetId(), &holder) : nullptr;
    // A value the property holds itself already, stored as the type asked
    // for, is not written again: channels mostly repeat the block's values.
    // Numbers compare bit for bit, so a -0 from the file still replaces a 0.
    if (current && holder == table && current->GetType() == type)
    {
        const void* data = current->GetData();
        if (data && SameHeldValue(type, data, value)) return;
    }
    SetBlockValue(property, value, type, current && holder != table ? current : nullptr);
}

void OzmPropertyBlockReader5::KeepBlockProperty(int id, uint32_t flags, const OzmPropertyInfo* info, EOzmType type,
                                                const OzmPropertyValue* inherited, bool userOwner, bool classValue)
{
    // The "UserProperty" records make every user property animatable; one
    // the block holds was not when written.
    const bool user = userOwner && (flags & OzmPropertyFlags::eUserDefined);
    if ((flags & OzmPropertyFlags::eAnimatable) && !user) return;
    mBlockProperties.push_back({id, info, inherited, type, user, classValue && inherited && !user});
}

const OzmPropertyBlockReader5::ClassList& OzmPropertyBlockReader5::ClassProperties(const OzmPropertyTable& classTable)
{
    ClassList* list = nullptr;
    for (ClassList& known : mClassLists)
        if (known.mTable == &classTable) list = &known;
    if (!list)
    {
        mClassLists.push_back({&classTable, 0, {}, {}});
        list = &mClassLists.back();
    }
    else if (list->mChanges == classTable.GetChangeCount())
        return *list;
    list->mChanges = classTable.GetChangeCount();
    list->mItems.clear();
    ++mClassListsBuilt;
    for (OzmPropertyCursor cursor(&classTable); cursor.Next();)
        list->mItems.push_back({cursor.GetId(), cursor.GetMergedFlags(), cursor.GetInfo(),
                                BlockValueType(cursor.GetInfo()), cursor.GetValue()});
    // What the owners keep of them, made as they would keep it.
    std::vector<BlockProperty> held = std::move(mBlockProperties);
    for (int userOwner = 0; userOwner < 2; ++userOwner)
    {
        mBlockProperties.clear();
        for (const ClassProperty& item : list->mItems)
            KeepBlockProperty(item.mId, item.mFlags, item.mInfo, item.mType, item.mValue, userOwner != 0, true);
        list->mKept[userOwner] = mBlockProperties;
    }
    mBlockProperties = std::move(held);
    return *list;
}

void OzmPropertyBlockReader5::GatherBlockProperties(OzmPropertyTable& table, bool userOwner)
{
    // The properties the block may hold, in the order of their ids (as a
    // cursor walks them), gathered before any value changes the table. The
    // values of the ids the table holds itself may be its own: none is
    // passed as inherited.
    mBlockProperties.clear();
    mOwnIds.clear();
    for (int id = table.GetNextOwnId(-1); id >= 0; id = table.GetNextOwnId(id)) mOwnIds.push_back(id);
    const OzmPropertyTable* classTable = table.GetParent();
    if (!classTable || classTable->GetParent())
    {
        for (OzmPropertyCursor cursor(&table); cursor.Next();)
        {
            const int id = cursor.GetId();
            const bool own = std::binary_search(mOwnIds.begin(), mOwnIds.end(), id);
            KeepBlockProperty(id, cursor.GetMergedFlags(), cursor.GetInfo(), BlockValueType(cursor.GetInfo()),
                              own ? nullptr : cursor.GetValue(), userOwner);
        }
        return;
    }
    // An instance of a class table: the class's part, walked once per class
    // (and again when the class changes), merged with the instance's own
    // ids, which are looked up along the chain.
    const ClassList& list = ClassProperties(*classTable);
    const std::vector<ClassProperty>& shared = list.mItems;
    // The class items an owner keeps go over in runs between the own ids,
    // which take their places.
    const std::vector<BlockProperty>& kept = list.mKept[userOwner ? 1 : 0];
    size_t c = 0, k = 0;
    for (const int ownId : mOwnIds)
    {
        size_t run = k;
        while (run < kept.size() && kept[run].mId < ownId) ++run;
        mBlockProperties.insert(mBlockProperties.end(), kept.begin() + std::ptrdiff_t(k),
                                kept.begin() + std::ptrdiff_t(run));
        k = run;
        if (k < kept.size() && kept[k].mId == ownId) ++k;
        while (c < shared.size() && shared[c].mId < ownId) ++c;
        const bool inClass = c < shared.size() && shared[c].mId == ownId;
        if (inClass) ++c;
        // The root, and other roots of the table's own, are no properties
        // of the walk.
        if (ownId == 0) continue;
        if (!inClass)
        {
            const OzmPropertyTableEntry* entry = table.FindEntry(ownId);
            if (!entry || entry->GetParentId() == -1) continue;
        }
        const OzmPropertyInfo* info = table.GetInfo(ownId);
        KeepBlockProperty(ownId, table.GetMergedFlags(ownId), info, BlockValueType(info), nullptr, userOwner);
    }
    mBlockProperties.insert(mBlockProperties.end(), kept.begin() + std::ptrdiff_t(k), kept.end());
}

bool OzmPropertyBlockReader5::BeginBlockField(const char* name, int& next)
{
    // The writer keeps the properties' order: the name is mostly the next
    // one of the block, or the one after it ("Version" first). A name that
    // matches exactly is the field a lookup would find.
    const int count = int(mBlockNames.size());
    for (int at = next; at < count && at < next + 2; ++at)
        if (std::strcmp(mBlockNames[size_t(at)], name) == 0)
        {
            next = at + 1;
            return GetIO().BeginFieldReadIndex(at);
        }
    return GetIO().BeginFieldRead(name);
}

namespace {
// Names hash folded to lower case: a read by name takes them without
// regard to ASCII case.
uint32_t FoldedHash(const char* name, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

bool SameFolded(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The most records of a "Properties" block read in place.
constexpr int kMostBlockRecords = 1024;
}  // namespace

void OzmPropertyBlockReader5::AdoptBlockShape(int count)
{
    mShapeNames.clear();
    mShapeStarts.clear();
    for (int i = 0; i < count; ++i)
    {
        const OzmRecordView5& record = mBlockRecords[size_t(i)];
        // A name cut at a zero byte is not the record's.
        if (std::memchr(record.mName, 0, record.mNameLength))
        {
            mShapeCount = -1;
            return;
        }
        mShapeStarts.push_back(uint32_t(mShapeNames.size()));
        mShapeNames.append(record.mName, record.mNameLength);
        mShapeNames.push_back('\0');
    }
    // One start more: where the last name ends.
    mShapeStarts.push_back(uint32_t(mShapeNames.size()));
    size_t slots = 16;
    while (slots < size_t(count) * 2) slots *= 2;
    mShapeIndex.assign(slots, -1);
    for (int i = 0; i < count; ++i)
    {
        const char* name = mShapeNames.c_str() + mShapeStarts[size_t(i)];
        size_t slot = FoldedHash(name, mBlockRecords[size_t(i)].mNameLength) & (slots - 1);
        while (mShapeIndex[slot] >= 0) slot = (slot + 1) & (slots - 1);
        mShapeIndex[slot] = i;
    }
    mShapeCount = count;
    ++mShapeGeneration;
    mShapeVersion = FindShapeField("Version");
}

int OzmPropertyBlockReader5::FindShapeField(const char* name) const
{
    const size_t length = std::strlen(name);
    const size_t mask = mShapeIndex.size() - 1;
    for (size_t slot = FoldedHash(name, length) & mask; mShapeIndex[slot] >= 0; slot = (slot + 1) & mask)
    {
        const int index = mShapeIndex[slot];
        const char* held = mShapeNames.c_str() + mShapeStarts[size_t(index)];
        if (std::strlen(held) == length && SameFolded(held, name, length)) return index;
    }
    return -1;
}

int OzmPropertyBlockReader5::BeginShapeField(const char* name, int& next)
{
    // As BeginBlockField: each field of the shape has one record, read once.
    for (int at = next; at < mShapeCount && at < next + 2; ++at)
        if (std::strcmp(mShapeNames.c_str() + mShapeStarts[size_t(at)], name) == 0)
        {
            next = at + 1;
            if (mBlockTaken[size_t(at)]) return -1;
            mBlockTaken[size_t(at)] = 1;
            return at;
        }
    const int index = FindShapeField(name);
    if (index < 0 || mBlockTaken[size_t(index)]) return -1;
    mBlockTaken[size_t(index)] = 1;
    return index;
}

int OzmPropertyBlockReader5::ParsePropertyBlock()
{
    // The block of the current "Properties" field, when the codec holds it
    // in memory: -1 otherwise.
    if (mBlockRecords.empty()) mBlockRecords.resize(kMostBlockRecords);
    const OzmBlockView5 view(GetIO());
    int count = 0;
    return view.ParseCurrent(GetIO(), mBlockRecords.data(), kMostBlockRecords, count) ? count : -1;
}

bool OzmPropertyBlockReader5::DescribePlanOwner(const OzmObject* owner, PlanOwner& into)
{
    into.mClass = nullptr;
    into.mOwn.clear();
    const OzmPropertyTable* table = owner ? owner->RootProperty.GetTable() : nullptr;
    if (!table) return true;
    const OzmPropertyTable* classTable = table->GetParent();
    if (!classTable || classTable->GetParent()) return false;
    // Brings the class's list up to date first: a rebuilt one is another plan.
    ClassProperties(*classTable);
    into.mClass = classTable;
    into.mClassEnd = classTable->GetIdEnd();
    into.mOwnOnly.clear();
    const int end = into.mClassEnd;
    for (int id = table->GetNextOwnId(-1); id >= 0; id = table->GetNextOwnId(id))
    {
        OzmPropertyTable* holder = nullptr;
        const OzmPropertyTableEntry* entry = table->FindEntry(id, &holder);
        if (!entry || holder != table) return false;
        const OzmPropertyInfo* info = entry->GetInfo();
        const OzmPropertyFlags& flags = entry->GetFlags();
        int parent = entry->GetParentId();
        if (parent >= end) parent = INT_MIN + (id - parent);
        if (id >= end) into.mOwnOnly.push_back(id);
        into.mOwn.push_back({id < end ? id : -1, parent, flags.GetFlags(), flags.GetMask(),
                             info ? info->GetNameHandle() : nullptr, BlockValueType(info)});
    }
    return true;
}

void OzmPropertyBlockReader5::ReplayPlan(OzmObject& object, OzmObject* attribute, const OzmBlockView5& view,
                                         bool convertTime)
{
    OzmPropertyTable* tables[2] = {object.RootProperty.GetTable(),
                                   attribute ? attribute->RootProperty.GetTable() : nullptr};
    for (PlanStep& step : mPlan)
    {
        const OzmRecordView5& record = mBlockRecords[size_t(step.mField)];
        const uint32_t size = uint32_t(record.mLength);
        const bool comparable = step.mClassValue && record.mCount > 0 && record.mLength <= sizeof(PlanStep::mSeen);
        if (comparable && step.mSeenSize == size && OzmSameBytes5(step.mSeen, record.mList, size)) continue;
        const int id = step.mId >= 0 ? step.mId : mNextOwners[step.mOwner].mOwnOnly[size_t(~step.mId)];
        OzmProperty p(tables[step.mOwner], id);
        OzmValueCursor5 values(view, record, convertTime, mBlockText);
        if (ReadBlockValue(values, p, step.mType, step.mInherited) && comparable)
        {
            step.mSeenSize = size;
            std::memcpy(step.mSeen, record.mList, size);
        }
        if (step.mUser) p.ModifyFlag(OzmPropertyFlags::eAnimatable, false);
    }
}

bool OzmPropertyBlockReader5::ReadPropertiesInPlace(OzmObject& object, OzmObject* attribute, int count)
{
    // Only a block whose records have the names of the shape, in its order.
    if (count < 0 || count != mShapeCount) return false;
    for (int i = 0; i < count; ++i)
    {
        const OzmRecordView5& record = mBlockRecords[size_t(i)];
        // The kept name's length first: a longer record name is not read
        // against the names beyond it.
        const size_t start = mShapeStarts[size_t(i)];
        if (mShapeStarts[size_t(i) + 1] - start != record.mNameLength + 1 ||
            !OzmSameBytes5(mShapeNames.data() + start, record.mName, record.mNameLength))
            return false;
    }
    const OzmBlockView5 view(GetIO());
    const bool convertTime = GetIO().NeedsTimeConversion();
    int version = 0;
    if (mShapeVersion >= 0)
        version = OzmValueCursor5(view, mBlockRecords[size_t(mShapeVersion)], convertTime, mBlockText).ReadValueInt();
    if (version < 100) return true;
    // Owners like the last walk's replay it.
    bool planned = DescribePlanOwner(&object, mNextOwners[0]) && DescribePlanOwner(attribute, mNextOwners[1]);
    const uint64_t built = mClassListsBuilt;
    if (planned && mPlanShape == mShapeGeneration && mPlanBuilt == built &&
        mNextOwners[0].mClass == mPlanOwners[0].mClass && mNextOwners[1].mClass == mPlanOwners[1].mClass &&
        mNextOwners[0].mOwn == mPlanOwners[0].mOwn && mNextOwners[1].mOwn == mPlanOwners[1].mOwn)
    {
        ReplayPlan(object, attribute, view, convertTime);
        return true;
    }
    mPlan.clear();
    mBlockTaken.assign(size_t(count), 0);
    if (mShapeVersion >= 0) mBlockTaken[size_t(mShapeVersion)] = 1;
    // ReadProperties' walk over the records in place. Records of one
    // shape are mostly walked for the same properties in the same order:
    // while the walk repeats the last one's steps, each step's field is
    // the one that walk found.
    int nextName = 0;
    size_t place = 0;
    size_t step = 0;
    bool repeated = mWalkShape == mShapeGeneration;
    mWalkShape = mShapeGeneration;
    for (OzmObject* owner : {&object, attribute})
    {
        OzmPropertyTable* table = owner ? owner->RootProperty.GetTable() : nullptr;
        if (!table) continue;
        GatherBlockProperties(*table, owner == &object);
        for (const BlockProperty& wanted : mBlockProperties)
        {
            const OzmPropertyInfo* info = wanted.mInfo;
            const char* name = info ? info->GetName() : "";
            const size_t s = step++;
            repeated = repeated && s < mWalkLength && mWalk[s].mInfo == info && mWalk[s].mNextBefore == nextName;
            if (!repeated)
            {
                if (s >= mWalk.size()) mWalk.resize(s + 1);
                mWalk[s] = {info, nextName, FindShapeField(name) >= 0, false, -1, nextName};
            }
            WalkStep& known = mWalk[s];
            const bool read = !wanted.mUser || BlockHoldsUserValue(known.mInShape ? 1 : 0, name, attribute);
            if (repeated && read != known.mRead)
            {
                repeated = false;
                known.mField = -1;
                known.mNextAfter = nextName;
            }
            known.mRead = read;
            if (!read) continue;
            int field;
            if (repeated)
            {
                field = known.mField;
                nextName = known.mNextAfter;
                if (field >= 0) mBlockTaken[size_t(field)] = 1;
            }
            else
            {
                field = BeginShapeField(name, nextName);
                known.mField = field;
                known.mNextAfter = nextName;
            }
            if (field < 0) continue;
            const OzmRecordView5& record = mBlockRecords[size_t(field)];
            // Types ReadBlockValue leaves alone (but for a user property's
            // flag) need no step.
            if (planned && (wanted.mUser || OzmIsBlockValueType(wanted.mType)))
            {
                const int o = owner == &object ? 0 : 1;
                int id = wanted.mId;
                if (id >= mNextOwners[o].mClassEnd)
                {
                    const std::vector<int>& only = mNextOwners[o].mOwnOnly;
                    const auto it = std::find(only.begin(), only.end(), id);
                    planned = it != only.end();
                    id = ~int(it - only.begin());
                }
                mPlan.push_back(
                    {wanted.mInherited, o, id, field, wanted.mType, wanted.mUser, wanted.mClassValue, 0, {}});
            }
            const size_t at = place++;
            const size_t size = size_t(record.mLength);
            const unsigned char* bytes = wanted.mClassValue && record.mCount > 0 ? record.mList : nullptr;
            if (bytes && size <= sizeof(SeenValue::mBytes))
            {
                if (at >= mSeenValues.size()) mSeenValues.resize(at + 1);
                SeenValue& seen = mSeenValues[at];
                if (seen.mBuilt == mClassListsBuilt && seen.mInfo == info && seen.mInherited == wanted.mInherited &&
                    seen.mSize == size && OzmSameBytes5(seen.mBytes, bytes, size))
                    continue;
            }
            else
                bytes = nullptr;
            OzmProperty p(table, wanted.mId);
            OzmValueCursor5 values(view, record, convertTime, mBlockText);
            if (ReadBlockValue(values, p, wanted.mType, wanted.mInherited) && bytes)
            {
                SeenValue& seen = mSeenValues[at];
                seen.mInfo = info;
                seen.mInherited = wanted.mInherited;
                seen.mBuilt = mClassListsBuilt;
                seen.mSize = uint32_t(size);
                std::memcpy(seen.mBytes, bytes, size);
            }
            if (wanted.mUser) p.ModifyFlag(OzmPropertyFlags::eAnimatable, false);
        }
    }
    mWalkLength = step;
    // A class list rebuilt during the walk leaves no plan.
    if (planned && mClassListsBuilt == built)
    {
        mPlanShape = mShapeGeneration;
        mPlanBuilt = built;
        std::swap(mPlanOwners, mNextOwners);
    }
    else
        mPlanShape = ~uint64_t(0);
    return true;
}

void OzmPropertyBlockReader5::ReadProperties(OzmObject& object, OzmObject* attribute)
{
    // The 5.8 layout's blocks are passed over: their records read their
    // values elsewhere.
    if (!GetIO().IsLegacyLayout() || !GetIO().BeginFieldRead("Properties")) return;
    // Blocks of one shape after another are read in place; the codec
    // loads the others, and the shape of one whose names are its fields
    // is kept for the next.
    const int records = ParsePropertyBlock();
    if (!ReadPropertiesInPlace(object, attribute, records) && GetIO().BeginBlockRead())
    {
        if (records >= 0 && GetIO().GetFieldNameCount() == records)
            AdoptBlockShape(records);
        else
            mShapeCount = -1;
        if (GetIO().ReadFieldInt("Version", 0) >= 100)
        {
            int nextName = 0;
            size_t place = 0;
            mBlockNames.resize(size_t(GetIO().GetFieldNameCount()));
            for (size_t i = 0; i < mBlockNames.size(); ++i) mBlockNames[i] = GetIO().GetFieldName(int(i));
            for (OzmObject* owner : {&object, attribute})
            {
                OzmPropertyTable* table = owner ? owner->RootProperty.GetTable() : nullptr;
                if (!table) continue;
                GatherBlockProperties(*table, owner == &object);
                for (const BlockProperty& wanted : mBlockProperties)
                {
                    const OzmPropertyInfo* info = wanted.mInfo;
                    const char* name = info ? info->GetName() : "";
                    if (wanted.mUser && !BlockHoldsUserValue(GetIO().GetFieldInstanceCount(name), name, attribute))
                        continue;
                    // Each read of a name takes its next occurrence, so a
                    // name the node and its attribute share reaches both.
                    if (!BeginBlockField(name, nextName)) continue;
                    const size_t at = place++;
                    size_t size = 0;
                    int count = 0;
                    const unsigned char* bytes = wanted.mClassValue ? GetIO().PeekEncodedValues(size, count) : nullptr;
                    if (bytes && size <= sizeof(SeenValue::mBytes))
                    {
                        if (at >= mSeenValues.size()) mSeenValues.resize(at + 1);
                        SeenValue& seen = mSeenValues[at];
                        if (seen.mBuilt == mClassListsBuilt && seen.mInfo == info &&
                            seen.mInherited == wanted.mInherited && seen.mSize == size &&
                            std::memcmp(seen.mBytes, bytes, size) == 0)
                        {
                            GetIO().EndFieldRead();
                            continue;
                        }
                    }
                    else
                        bytes = nullptr;
                    OzmProperty p(table, wanted.mId);
                    if (ReadBlockValue(GetIO(), p, wanted.mType, wanted.mInherited) && bytes)
                    {
                        SeenValue& seen = mSeenValues[at];
                        seen.mInfo = info;
                        seen.mInherited = wanted.mInherited;
                        seen.mBuilt = mClassListsBuilt;
                        seen.mSize = uint32_t(size);
                        std::memcpy(seen.mBytes, bytes, size);
                    }
                    GetIO().EndFieldRead();
                    if (wanted.mUser) p.ModifyFlag(OzmPropertyFlags::eAnimatable, false);
                }
            }
        }
        GetIO().EndBlockRead();
    }
    GetIO().EndFieldRead();
}

OzmDataType OzmPropertyBlockReader5::UserDataType(const char* name)
{
    // Records repeat a few type names: their answers are kept for the read.
    for (const UserType& known : mUserTypes)
        if (known.mName == name) return known.mType;
    const OzmDataType type = GetManager().GetDataTypeFromName(name);
    if (mUserTypes.size() < kKeptUserTypes) mUserTypes.push_back({name, type});
    return type;
}

namespace {
// The "Value", "Min" and "Max" fields of a "UserProperty" block entered
// through the codec.
struct CodecUserFields
{
    OzmIO& mIO;
    bool Numbers(double* values) { return OzmReadFieldNumbers(mIO, "Value", values, 3); }
    int Int() { return mIO.ReadFieldInt("Value", 0); }
    double Double() { return mIO.ReadFieldDouble("Value", 0.0); }
    bool Limit(const char* name, double& value)
    {
        if (!mIO.BeginFieldRead(name)) return false;
        const bool held = mIO.GetRemainingValueCount() > 0;
        if (held) value = mIO.ReadValueDouble();
        mIO.EndFieldRead();
        return held;
    }
};

// The same fields of a block read in place: the first record of each name.
struct PlacedUserFields
{
    const OzmBlockView5& mView;
    const OzmRecordView5* mValue;
    const OzmRecordView5* mMin;
    const OzmRecordView5* mMax;
    std::string& mText;
    // Numbers are read through the codec: never asked here.
    bool Numbers(double*) { return false; }
    int Int() { return mValue ? OzmValueCursor5(mView, *mValue, false, mText).ReadValueInt() : 0; }
    double Double() { return mValue ? OzmValueCursor5(mView, *mValue, false, mText).ReadValueDouble() : 0.0; }
    bool Limit(const char* name, double& value)
    {
        const OzmRecordView5* record = name[1] == 'i' ? mMin : mMax;
        if (!record || record->mCount == 0) return false;
        value = OzmValueCursor5(mView, *record, false, mText).ReadValueDouble();
        return true;
    }
};

constexpr OzmBlockView5::Name kUserFieldNames[6] = {{"Name", 4},  {"Type", 4}, {"Label", 5},
                                                    {"Value", 5}, {"Min", 3},  {"Max", 3}};
}  // namespace

template <class Fields>
void OzmPropertyBlockReader5::MakeUserProperty(OzmObject& object, const char* type, const char* label,
                                               const OzmDataType& dataType, Fields& fields)
{
    if (OzmPlatformCompareNoCase(type, "Vector") != 0)
    {
        mUserName += " (";
        mUserName += type;
        mUserName += ")";
    }
    bool found = false;
    OzmProperty property = OzmProperty::Create(object.RootProperty, dataType, mUserName.c_str(), label, true, &found);
    if (!property.IsValid()) return;
    // A new property's entry is its table's own: the three flags go in at
    // once. One found may inherit some of them.
    if (!found)
    {
        property.GetTable()->ModifyFlag(
            property.GetId(),
            OzmPropertyFlags::eUserDefined | OzmPropertyFlags::eAnimatable | OzmPropertyFlags::eImported, true);
        mMadeUserProperties.push_back({&object, property, mMadeNames.size()});
        mMadeNames.append(mUserName.c_str(), mUserName.size() + 1);
    }
    else
    {
        property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        property.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
        property.ModifyFlag(OzmPropertyFlags::eImported, true);
    }
    double values[3];
    if (dataType == OzmColor3DT || dataType == OzmColor4DT)
    {
        if (fields.Numbers(values))
        {
            const OzmColor color(values[0], values[1], values[2], 1.0);
            const double rgba[4] = {color.mRed, color.mGreen, color.mBlue, color.mAlpha};
            property.Set(rgba, eOzmDouble4);
        }
    }
    else
    {
        switch (dataType.GetType())
        {
        case eOzmBool:
        {
            const bool value = fields.Int() != 0;
            property.Set(&value, eOzmBool);
            break;
        }
        case eOzmInt:
        {
            const int value = fields.Int();
            property.Set(&value, eOzmInt);
            break;
        }
        case eOzmFloat:
        case eOzmDouble:
        {
            const double value = fields.Double();
            property.Set(&value, eOzmDouble);
            break;
        }
        case eOzmDouble3:
        case eOzmDouble4:
            if (fields.Numbers(values)) property.Set(values, eOzmDouble3);
            break;
        default:
            break;
        }
    }
    double limit = 0.0;
    if (fields.Limit("Min", limit)) property.SetMinLimit(limit);
    if (fields.Limit("Max", limit)) property.SetMaxLimit(limit);
}

bool OzmPropertyBlockReader5::ReadUserPropertyInPlace(OzmObject& object)
{
    const OzmBlockView5 view(GetIO());
    OzmRecordView5 records[16];
    int count = 0;
    if (!view.ParseCurrent(GetIO(), records, 16, count)) return false;
    const OzmRecordView5* first[6] = {};
    for (int r = 0; r < count; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kUserFieldNames, 6);
        if (match == -2) return false;
        if (match >= 0 && !first[match]) first[match] = &records[r];
    }
    // Numbers of a colour or vector are read through the codec.
    const char* type = first[1] ? OzmValueCursor5(view, *first[1], false, mUserType).ReadValueString() : "";
    const OzmDataType dataType = UserDataType(type);
    const EOzmType kind = dataType.Valid() ? dataType.GetType() : eOzmUndefined;
    if (first[3] && (dataType == OzmColor3DT || dataType == OzmColor4DT || kind == eOzmDouble3 || kind == eOzmDouble4))
        return false;
    mUserName = first[0] ? OzmValueCursor5(view, *first[0], false, mUserText).ReadValueString() : "UserProp";
    const char* label = first[2] ? OzmValueCursor5(view, *first[2], false, mUserLabel).ReadValueString() : "";
    if (!dataType.Valid()) return true;
    PlacedUserFields fields{view, first[3], first[4], first[5], mUserText};
    MakeUserProperty(object, type, label, dataType, fields);
    return true;
}

void OzmPropertyBlockReader5::ReadUserProperties(OzmObject& object)
{
    if (!GetIO().IsLegacyLayout()) return;
    const int count = GetIO().GetFieldInstanceCount("UserProperty");
    for (int i = 0; i < count; ++i)
    {
        if (!GetIO().BeginFieldRead("UserProperty")) break;
        // Blocks the codec holds in memory are read where they lie.
        if (ReadUserPropertyInPlace(object))
        {
            GetIO().EndFieldRead();
            continue;
        }
        if (!GetIO().BeginBlockRead())
        {
            GetIO().EndFieldRead();
            continue;
        }
        // Each text stays valid while the block is entered: no copies but
        // the name, which grows in a buffer kept from record to record.
        mUserName = GetIO().ReadFieldString("Name", "UserProp");
        const char* type = GetIO().ReadFieldString("Type", "");
        const char* label = GetIO().ReadFieldString("Label", "");
        const OzmDataType dataType = UserDataType(type);
        // A type the manager does not know makes no property.
        if (dataType.Valid())
        {
            CodecUserFields fields{GetIO()};
            MakeUserProperty(object, type, label, dataType, fields);
        }
        GetIO().EndBlockRead();
        GetIO().EndFieldRead();
    }
}

OzmProperty OzmPropertyBlockReader5::FindChannelProperty(OzmNode& node, const char* name) const
{
    // A name the record's user properties took is theirs alone.
    for (const MadeUserProperty& made : mMadeUserProperties)
        if (made.mOwner == &node && std::strcmp(mMadeNames.c_str() + made.mName, name) == 0) return made.mProperty;
    return node.RootProperty.Find(name);
}
