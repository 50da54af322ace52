#pragma once
// The look at a native file's header that picks the reader of its version.

class OzmHeldNativeFile;
class OzmUserStream;

// The major version whose reader takes the file (by name, or the stream):
// 5 for versions 2000 to 5999, 6, and 7 for 7 and 8 (the version-7 reader
// refuses 8 at open and then tells that version); 0 when no reader takes
// it (no such file, no native header, a damaged one, version 9 and above).
// The header is read once, in both record widths when needed; held, when
// given, is the file by that name, lent rather than opened again, and a
// stream held by the caller (OzmHeldNativeStream) keeps what is read for
// the reader picked. Nothing the look meets is reported.
int OzmProbeNativeReaderVersion(const char* fileName, OzmUserStream* stream, void* streamData,
                                const OzmHeldNativeFile* held);
