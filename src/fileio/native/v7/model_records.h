#pragma once
// Version-7 model and node-attribute records: what the reader and the
// writer put beside a node's or an attribute's properties, and the fix-ups
// that older files need after they are read.

#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/attribute_fields.h"

class OzmObject;
