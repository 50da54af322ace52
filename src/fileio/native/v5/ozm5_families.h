#pragma once
// The version-5 record families: the rows of record_families.h that the
// 5.8 layout's "Objects" read through. Records of any other kind are passed
// over; version 5 writes no "Objects", so the rows have no writing.

#include "fileio/native/v7/ozm7_families.h"

// The version-5 rows, in the reader's order of matching; the view below
// adds the rows of the version-7 table that cover version 5.
const OzmRecordFamily* OzmGetVersion5Families(int* count);

class OzmVersion5Families : public OzmOlderVersionFamilies
{
public:
    explicit OzmVersion5Families(const OzmManager& manager);
};
