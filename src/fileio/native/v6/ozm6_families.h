#pragma once
// The version-6 record families: the rows of record_families.h where
// version 6 reads or writes a record otherwise than version 7 does. The
// version-7 rows that cover version 6 serve it too, through the shared
// bodies (shared_records.h); a kind without a record of its own has a row
// that makes the writer refuse its objects.

#include "fileio/native/v7/ozm7_families.h"

// The version-6 rows, in the reader's order of matching; the view below
// adds the rows of the version-7 table that cover version 6.
const OzmRecordFamily* OzmGetVersion6Families(int* count);

// The view of the version-6 rows as the manager knows them.
class OzmVersion6Families : public OzmOlderVersionFamilies
{
public:
    explicit OzmVersion6Families(const OzmManager& manager);
};
