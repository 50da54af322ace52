#pragma once
// Version-7 take records: what a reader learns of a file's takes before the
// import is the shared take list, its take files in the media folder.

#include "fileio/native/take_list.h"
