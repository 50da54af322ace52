#pragma once
// The version-6 record families: the rows of record_families.h that
// version 6 reads and writes. The records of this frame (documents,
// plug-in parameters, generic nodes, scene information, global settings,
// animation stacks and layers, generic objects) have their bodies here;
// the kinds whose records come with their own families have rows that
// read nothing yet and make the writer refuse their objects.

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
