#pragma once
// Fix-ups of constraint records read from older version-7 files (files of
// version 7400 or lower link constrained objects the other way round).

#include "fileio/native/older_file_repairs.h"
