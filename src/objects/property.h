#pragma once
// OzmProperty: the handle of one typed, named property in a property table.
// It is a plain (table, id) value that owns nothing; two handles to the same
// table and id denote the same property.

class OzmPropertyTable;

class OzmProperty
{
public:
    OzmProperty() : mTable(nullptr), mId(-1) {}

    bool IsValid() const { return mTable != nullptr && mId != -1; }
    bool IsRoot() const { return mTable != nullptr && mId == 0; }

    bool operator==(const OzmProperty& other) const { return mTable == other.mTable && mId == other.mId; }
    bool operator!=(const OzmProperty& other) const { return !(*this == other); }

private:
    OzmPropertyTable* mTable;
    int mId;
};
