#pragma once
// The version-7 record families (the rows of record_families.h that
// version 7 reads and writes) and the generic flags of the "Definitions"
// entries they decide.

#include "fileio/native/record_families.h"

class OzmObjectTypeTable;

// The version-7 table, in the reader's order of matching.
const OzmRecordFamily* OzmGetRecordFamilies(int* count);

// The view of the version-7 rows as the manager knows them.
class OzmVersion7Families : public OzmRecordFamilies
{
public:
    explicit OzmVersion7Families(const OzmManager& manager);
};

// Sets the generic and template flags of every entry of the table; the
// generic flag is the one of the family of the entry's class.
void OzmMarkGenericDefinitions(OzmObjectTypeTable& table, const OzmRecordFamilies& families);
// The same with the version-7 families as the manager knows them.
void OzmMarkGenericDefinitions(OzmObjectTypeTable& table, const OzmManager& manager);
