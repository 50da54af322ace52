#pragma once
// Where a writer that copies the texture files of a scene may read them
// from. A file named by a file that was read is taken only from inside
// the folder of that file or the scene's media folder, only when it is a
// regular file, and never through a link that leads elsewhere: a scene
// from outside cannot make a writer hand back whatever the process can
// read. A file the program named is the program's choice.

#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "base/ozm_string.h"
#include "platform/file_system.h"

class OzmDocument;
class OzmFileTexture;

// Marks the file textures a read makes with the folder of the file read.
class OzmTextureSourceMarks
{
public:
    // Notes the file textures document holds before the read.
    explicit OzmTextureSourceMarks(OzmDocument* document);
    // The file textures of the document made since and not marked by a
    // read inside this one are marked named by a read, with the folder of
    // fileName (none for a stream: null or empty).
    void Mark(const char* fileName);

private:
    OzmDocument* mDocument;
    std::unordered_set<int64_t> mBefore;  // unique ids
};

// The texture's file open for binary reading, or null with why (a text
// to follow the file's name, such as "lies outside ...") in refusal; an
// empty refusal with null means the file cannot be read at all.
FILE* OzmOpenTextureSource(const OzmFileTexture& texture, OzmPlatformFileInfo& info, OzmString& refusal);
