#pragma once
// The version-7 record families (the rows of record_families.h that
// version 7 reads and writes) and the generic flags of the "Definitions"
// entries they decide.

#include "fileio/native/records/record_families.h"

class OzmObjectTypeTable;

// The version-7 table, in the reader's order of matching.
const OzmRecordFamily* OzmGetRecordFamilies(int* count);

// The view of the version-7 rows as the manager knows them.
class OzmVersion7Families : public OzmRecordFamilies
{
public:
    explicit OzmVersion7Families(const OzmManager& manager);
};

// The view of an older version's own rows (its overrides and additions),
// then of the version-7 rows that cover that version.
class OzmOlderVersionFamilies : public OzmRecordFamilies
{
public:
    OzmOlderVersionFamilies(const OzmRecordFamily* own, int ownCount, unsigned version, const OzmManager& manager);
};

// Sets the generic and template flags of every entry of the table; the
// generic flag is the one of the family of the entry's class.
void OzmMarkGenericDefinitions(OzmObjectTypeTable& table, const OzmRecordFamilies& families);
// The same with the version-7 families as the manager knows them.
void OzmMarkGenericDefinitions(OzmObjectTypeTable& table, const OzmManager& manager);
