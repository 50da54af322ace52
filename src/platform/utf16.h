#pragma once
// UTF-8 <-> UTF-16 transcoding, standing in for the platform's code-page
// conversion. Malformed input becomes U+FFFD; output is always terminated
// when the destination has room for at least one unit.

#include <cstddef>

// Writes at most capacity units (terminator included); returns units written
// without the terminator.
size_t OzmUtf8ToUtf16(const char* text, char16_t* out, size_t capacity);
// Writes at most capacity bytes (terminator included); returns bytes written
// without the terminator. Never splits a character.
size_t OzmUtf16ToUtf8(const char16_t* wide, char* out, size_t capacity);
size_t OzmUtf16Length(const char16_t* wide);
