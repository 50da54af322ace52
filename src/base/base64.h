#pragma once
// Base64 of RFC 4648: the standard alphabet with "=" padding. Counts and
// sizes are signed 32-bit; a negative answer means the call was refused.

#include <cstdint>

#include "base/ozm_string.h"

// Encodes count bytes into out and answers the number of characters. Null
// data with a count of 0 empties out and answers 0; null data with another
// count answers -1. out is emptied whenever the answer is not positive.
int32_t OzmBase64Encode(const void* data, int32_t count, OzmString& out);

// Encodes count bytes into destination without a terminating NUL and answers
// the number of characters written: 0 for no bytes, -1 when the data is null
// with a count, or the destination is null or holds fewer than 4 and fewer
// than (4 * count + 8) / 3 characters.
int32_t OzmBase64EncodeBuffer(const void* data, int32_t count, char* destination, int32_t destinationSize);

// Decodes length characters up to the first "=" and answers the number of
// bytes written. 0 for a length of 0 or less; -1 for a length that is not a
// multiple of 4, a destination smaller than length * 3 / 4 bytes, a null
// text or destination, or a character outside the alphabet (bytes written
// before it stay).
int32_t OzmBase64Decode(const char* text, int32_t length, void* destination, int32_t destinationSize);
// OzmBase64Decode over the whole NUL-terminated text (null counts as empty).
int32_t OzmBase64DecodeString(const char* text, void* destination, int32_t destinationSize);

OzmString OzmBase64Alphabet();
