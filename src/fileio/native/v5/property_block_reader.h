#pragma once
// OzmPropertyBlockReader5: the "Properties" and "UserProperty" blocks of
// the legacy layout's records. Blocks of one shape after another are read
// in place, and the walk over the owners' properties is kept to be
// replayed for the next owner alike; what it keeps lives from record to
// record of one read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/native/v5/block_view.h"
#include "objects/data_type.h"
#include "objects/property.h"

class OzmIO;
class OzmManager;
class OzmNode;
class OzmObject;
class OzmPropertyInfo;
class OzmPropertyTable;
class OzmPropertyValue;
class OzmString;

// Sets property as OzmProperty::Set does, but leaves out a value equal to
// the one it holds itself (numbers bit for bit) or inherits, before the
// owner is asked.
void OzmSetUnlessInherited5(OzmProperty& property, const void* value, EOzmType type);

class OzmPropertyBlockReader5
{
public:
    OzmPropertyBlockReader5(OzmIO& io, OzmManager& manager) : mIO(io), mManager(manager) {}
    OzmPropertyBlockReader5(const OzmPropertyBlockReader5&) = delete;
    OzmPropertyBlockReader5& operator=(const OzmPropertyBlockReader5&) = delete;

    // The "Properties" block that WriteProperties makes, for object and
    // then the attribute its record holds; the legacy layout only, and only
    // from "Version" 100 on.
    void ReadProperties(OzmObject& object, OzmObject* attribute);
    // The current record's "UserProperty" fields into user properties of
    // object; the legacy layout only.
    void ReadUserProperties(OzmObject& object);
    // The property of node that its channel of that name sets: one of the
    // user properties the record made, else the node's of that name.
    OzmProperty FindChannelProperty(OzmNode& node, const char* name) const;
    // Once the record's channels are read, the user properties it made are
    // no longer looked up.
    void ForgetMadeUserProperties()
    {
        mMadeUserProperties.clear();
        mMadeNames.clear();
    }

private:
    OzmIO& GetIO() const { return mIO; }
    OzmManager& GetManager() const { return mManager; }
    // BeginFieldRead of name in a "Properties" block, trying the names at
    // next first (the order the writer keeps) and moving next past a match.
    bool BeginBlockField(const char* name, int& next);
    // The records of the current "Properties" field's block into
    // mBlockRecords, when the codec holds them in memory; their count, or
    // -1 (the block is then read through the codec).
    int ParsePropertyBlock();
    // ReadProperties on the parsed records, when their names are those of
    // the shape kept; false (nothing read) otherwise.
    bool ReadPropertiesInPlace(OzmObject& object, OzmObject* attribute, int count);
    // Keeps the names of the first count parsed records as the shape.
    void AdoptBlockShape(int count);
    // The shape's field of that name without regard to ASCII case, -1 for none.
    int FindShapeField(const char* name) const;
    // BeginBlockField on the shape: the field's index, taken, or -1.
    int BeginShapeField(const char* name, int& next);
    // The current "UserProperty" record's block read where the codec holds
    // it; false (nothing made) when it is to be read through the codec.
    bool ReadUserPropertyInPlace(OzmObject& object);
    // The property of a "UserProperty" record whose name (mUserName), type
    // and label were read; fields reads its value and limits.
    template <class Fields>
    void MakeUserProperty(OzmObject& object, const char* type, const char* label, const OzmDataType& dataType,
                          Fields& fields);
    // The manager's data type of that name, as GetDataTypeFromName answers.
    OzmDataType UserDataType(const char* name);

    OzmIO& mIO;
    OzmManager& mManager;
    // The properties one owner's "Properties" block may set, kept from
    // record to record.
    // mInherited: the value the chain gives when the owner's own table
    // holds no entry for the property; null when it does.
    // mClassValue: mInherited is the class table's value, which stays while
    // mClassLists do.
    struct BlockProperty
    {
        int mId;
        const OzmPropertyInfo* mInfo;
        const OzmPropertyValue* mInherited;
        EOzmType mType;
        bool mUser;
        bool mClassValue;
    };
    std::vector<BlockProperty> mBlockProperties;
    std::vector<int> mOwnIds;
    // What a class table's cursor gives for each of its properties, kept
    // per class while the class table's change count stays.
    struct ClassProperty
    {
        int mId;
        uint32_t mFlags;
        const OzmPropertyInfo* mInfo;
        EOzmType mType;
        const OzmPropertyValue* mValue;
    };
    // mKept: what KeepBlockProperty keeps of the items, for an owner
    // that is not the record's node ([0]) and for the node ([1]).
    struct ClassList
    {
        const OzmPropertyTable* mTable;
        uint64_t mChanges;
        std::vector<ClassProperty> mItems;
        std::vector<BlockProperty> mKept[2];
    };
    std::vector<ClassList> mClassLists;
    // Fills mBlockProperties with the properties of table that a
    // "Properties" block may set; userOwner: the table of the record's node.
    void GatherBlockProperties(OzmPropertyTable& table, bool userOwner);
    void KeepBlockProperty(int id, uint32_t flags, const OzmPropertyInfo* info, EOzmType type,
                           const OzmPropertyValue* inherited, bool userOwner, bool classValue = false);
    // The encoded values of the fields that matched the class value of the
    // property at each place of the walk, the last time one did: records
    // repeat the class's defaults, and the same bytes against the same
    // value match again without a decode. mClassLists being rebuilt
    // (mClassListsBuilt counts it) forgets them all.
    struct SeenValue
    {
        const OzmPropertyInfo* mInfo = nullptr;
        const OzmPropertyValue* mInherited = nullptr;
        uint64_t mBuilt = 0;
        uint32_t mSize = 0;
        unsigned char mBytes[40];
    };
    std::vector<SeenValue> mSeenValues;
    uint64_t mClassListsBuilt = 0;
    const ClassList& ClassProperties(const OzmPropertyTable& classTable);
    // The field names of the "Properties" block being read, in their order.
    std::vector<const char*> mBlockNames;
    // A "Properties" block read in place: its records, which of them were
    // read, and the text of its last string value. The shape: the record
    // names (each NUL-ended in mShapeNames) of the last block the codec
    // loaded whose records were each a field of its own, and their index
    // by folded name; mShapeCount -1 when none is kept.
    std::vector<OzmRecordView5> mBlockRecords;
    std::vector<unsigned char> mBlockTaken;
    std::string mBlockText;
    std::string mShapeNames;
    std::vector<uint32_t> mShapeStarts;  // one more than the names: the end of the last
    std::vector<int> mShapeIndex;
    int mShapeCount = -1;
    // The steps of the last walk over a block of the shape of generation
    // mWalkShape: the property asked for with the place the walk stood at
    // (nextName), whether the shape has its field, whether it was read,
    // and the field it found (-1 none) with the place after.
    struct WalkStep
    {
        const OzmPropertyInfo* mInfo;
        int mNextBefore;
        bool mInShape;
        bool mRead;
        int mField;
        int mNextAfter;
    };
    std::vector<WalkStep> mWalk;
    size_t mWalkLength = 0;
    uint64_t mShapeGeneration = 0;
    uint64_t mWalkShape = ~uint64_t(0);
    // The whole walk over a block of the shape, kept to be replayed: the
    // records it read with the properties they set. It holds while each
    // owner's table is an instance of the same class table, no class list
    // was rebuilt, and the owner holds entries of the same ids, flags,
    // names and types (mPlanOwners): the walk then finds the same fields.
    // Each step keeps the bytes of the last value that matched the class's.
    struct PlanStep
    {
        const OzmPropertyValue* mInherited;
        int mOwner;
        int mId;
        int mField;
        EOzmType mType;
        bool mUser;
        bool mClassValue;
        uint32_t mSeenSize;
        unsigned char mSeen[40];
    };
    struct PlanEntry
    {
        int mId;
        int mParentId;
        uint32_t mFlags;
        uint32_t mMask;
        const OzmString* mName;
        EOzmType mType;
        bool operator==(const PlanEntry&) const = default;
    };
    // Ids past the class's (user properties) differ from owner to owner:
    // the key and the steps name them by their place among them
    // (mOwnOnly, the owner's ids), parents by their distance.
    struct PlanOwner
    {
        const OzmPropertyTable* mClass = nullptr;
        int mClassEnd = 0;
        std::vector<PlanEntry> mOwn;
        std::vector<int> mOwnOnly;
    };
    std::vector<PlanStep> mPlan;
    PlanOwner mPlanOwners[2];
    PlanOwner mNextOwners[2];
    uint64_t mPlanShape = ~uint64_t(0);
    uint64_t mPlanBuilt = 0;
    // The index of the shape's "Version" field, -1 for none.
    int mShapeVersion = -1;
    // What the plan's key holds of owner; false when its table is no
    // instance of a class table (the walk is then not kept).
    bool DescribePlanOwner(const OzmObject* owner, PlanOwner& into);
    // ReadPropertiesInPlace's walk by the plan.
    void ReplayPlan(OzmObject& object, OzmObject* attribute, const OzmBlockView5& view, bool convertTime);
    // The name of the user property being read, and the data types of the
    // first type names met.
    std::string mUserName;
    // The type, label and other texts of a "UserProperty" block read in place.
    std::string mUserType;
    std::string mUserLabel;
    std::string mUserText;
    struct UserType
    {
        std::string mName;
        OzmDataType mType;
    };
    static constexpr size_t kKeptUserTypes = 8;
    std::vector<UserType> mUserTypes;
    // The user properties the current record made anew (each the only
    // one of its name on its owner): its channels find them here.
    struct MadeUserProperty
    {
        const OzmObject* mOwner;
        OzmProperty mProperty;
        size_t mName;  // where its name starts in mMadeNames
    };
    std::vector<MadeUserProperty> mMadeUserProperties;
    // Their names, each NUL-ended, copied as they are made: a channel's
    // name is compared without asking the table for each.
    std::string mMadeNames;
};
