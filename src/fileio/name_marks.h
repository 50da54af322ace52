#pragma once
// The marks names carry between applications: the duplicate mark
// ("_ncl1_" n), the case mark ("_ncl2_" with "ul"/"lu" position masks), the
// name-space clash mark ("_NSclash" n) and the byte ("OZMASC" + three
// decimal digits) and wide ("OZMCHR" + five hex digits) character encodings.

#include <cstdint>

#include "base/ozm_string.h"

namespace OzmNameMarks {
inline constexpr const char* kDuplicateMark = "_ncl1_";
inline constexpr const char* kCaseMark = "_ncl2_";
inline constexpr const char* kNameSpaceClashMark = "_NSclash";
inline constexpr const char* kByteEncoding = "OZMASC";
inline constexpr const char* kWideEncoding = "OZMCHR";
}  // namespace OzmNameMarks

// Replaces every byte the target does not allow by its byte encoding. With
// checkFirst the first byte must also be a letter or one of allowed. True
// when anything was encoded.
bool EncodeNameBytes(OzmString& name, bool checkFirst, const char* allowed);

// Decodes byte encodings, or (when the name holds none) wide encodings. A
// mark that is not followed by a valid value (1..255 in three decimal
// digits, 1..0xFFFF in five hex digits) stays as text, so no decoding ever
// reads past the end or puts a NUL into the name. A wide surrogate pair
// decodes to one character; a lone surrogate stays as text. True when
// anything was decoded.
bool DecodeNameCharacters(OzmString& name);

// Removes "_ncl1_" n (keeping a case mark after it) or a trailing "(digits)".
bool RemoveDuplicateMark(OzmString& name);
// Restores the case a case mark records and cuts the mark. A mask below 1 or
// reaching past the name is ignored and makes the answer false.
bool DecodeCaseMark(OzmString& name);
bool AppendDuplicateMark(OzmString& name, int n);
bool IsMaskWithinLength(uint32_t mask, int length);

// The text after the first "::", or the whole name.
OzmString StripTypePrefix(const OzmString& name);
const char* StripTypePrefix(const char* name);
