#pragma once
// The IFF library's shared pieces: its error codes, the per-thread error
// state, the two process-wide switches for special names, and search lists.

#include <cstdint>
#include <string>
#include <vector>

#include "base/alloc.h"

enum ENublCode
{
    eNublOk = 0,
    eNublEnd = 1,               // end of the current group or of the file (header reads)
    eNublNegativeType = 3,      // group type negative
    eNublTruncatedGroup = 5,    // fewer bytes than a header before the group's end
    eNublShortPipeRead = 7,     // short read on a stream without seeking, or an empty copy of one
    eNublEndOfFile = 8,         // end of file before any byte of a read
    eNublShortRead = 9,         // short read on a file
    eNublPathChunk = 10,        // "PATH" met
    eNublNotAFile = 11,         // neither a regular file nor an allowed pipe or device
    eNublOutsideGroup = 12,     // chunk outside any group, or a tag that may not stand at the top
    eNublBeyondChunk = 13,      // beyond a chunk's declared size or its group
    eNublPropOutsideList = 14,  // property group not directly inside a list group
    eNublNoEndMarker = 15,      // EOVC marker not found
    eNublBadSize = 16,          // bad, too large or mismatching size; nesting too deep
    eNublGendMismatch = 19,     // GEND contradicts the group's size
    eNublBackwardSeek = 20,     // backward seek on a stream without seeking
    eNublEmptyName = 21,
    eNublBadArgument = 24,    // missing name or mode, bad mode, operation needing a memory stream
    eNublTopLevelRead = 25,   // whole-chunk read at the top level
    eNublUnskippable = 27,    // an unknown size that cannot be skipped
    eNublUnknownLength = 28,  // seek from the end while the length is unknown
    eNublChunkOpen = 29,      // chunk prepared in place while another is open
    eNublGroup = 31,          // (header reads) the header opens a group
    eNublNotGroup = 32,       // (group reads) the next chunk is a data chunk
    eNublNoMemory = 33,
    eNublBadAlignment = 34,     // group tag with a digit other than 4 or 8
    eNublLongSearchEntry = 38,  // search-list entry longer than 260 characters
    eNublIo = 40                // the C runtime or the system failed
};

// The library's error code and the C error number it saved are kept per
// thread, so streams used on different threads do not disturb each other.
int NublGetError();
void NublClearError();
void NublSetError(int code);
// The C error number saved by the last failing system call of this thread.
int NublGetSavedErrno();

// Special names are off unless the program turns them on: names come from
// cache file names inside scene files, so while a switch is off the names
// it governs are plain paths taken whole. Neither is ever set from a file.
//
// Command pipes: "pipe:" and "|" names, driver programs ("prefix:rest"),
// and the "zcat" and "compress" filters of compressed files. While off, no
// name starts a process and a compressed file is refused with 40.
void NublEnableCommandPipes(bool on);
bool NublCommandPipesEnabled();
// Special streams: "fd:" descriptors, "stdin"/"stdout"/"stderr", "mem:"
// memory, "mmap:" names, and FIFOs and devices. While off only regular
// files open; any other kind of file gives 11 without blocking.
void NublEnableSpecialStreams(bool on);
bool NublSpecialStreamsEnabled();

using NublText = std::basic_string<char, std::char_traits<char>, OzmHookAllocator<char>>;
// A search list: folder entries, each ending in "/".
using NublSearchList = std::vector<NublText, OzmHookAllocator<NublText>>;
// Appends the entries of text (cut at tabs and semicolons) to list; an
// entry longer than 260 characters records 38 and is skipped.
void NublSplitPathList(NublSearchList& list, const char* text);
// Sets the list NublFindInSearchList uses on this thread (null: none);
// not owned. NublGetSearchList gives the one set.
void NublSetSearchList(const NublSearchList* list);
const NublSearchList* NublGetSearchList();
// The folder prefix under which name is accessible with mode ("r" or "r+")
// and is not a folder: an entry of the current list, or "" when the name is
// taken as it stands. False when nothing fits (21 empty name, 24 bad mode).
bool NublFindInSearchList(const char* name, const char* mode, NublText& prefix);
