#pragma once
// MTL material libraries as the OBJ reader uses them: each library is read
// once, whole, and indexed by its "newmtl" names, so a material named by a
// "usemtl" record is found without scanning the libraries again. The first
// library, in the order they were named, that defines a name wins; within
// one library the first block of that name wins. Names compare whole and
// case-sensitively.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ozm_string.h"

class OzmObject;
class OzmSurfaceLambert;

// The records of one material block, each with whether it was given.
struct OzmMtlBlock
{
    double mAmbient[3] = {0, 0, 0};
    double mDiffuse[3] = {0, 0, 0};
    double mSpecular[3] = {0, 0, 0};
    double mFilter[3] = {0, 0, 0};
    double mShininess = 0;
    double mTransparency = 0;
    double mDissolve = 1;
    int mIllumination = 2;
    bool mHasAmbient = false;
    bool mHasDiffuse = false;
    bool mHasSpecular = false;
    bool mHasFilter = false;
    bool mHasShininess = false;
    bool mHasTransparency = false;
    bool mHasDissolve = false;
    // The last "map_Kd" record's text (options included), blanks trimmed.
    std::string mDiffuseMap;
};

// Reads the block whose "newmtl" record starts text; it ends before the
// next "newmtl" record or with the text.
void OzmMtlParseBlock(std::string_view text, OzmMtlBlock& block);

// The surface material a block describes, created in container: a Lambert
// for an illumination model below 2, else a Phong.
OzmSurfaceLambert* OzmMtlMakeMaterial(OzmObject* container, const char* name, const OzmMtlBlock& block);

// Where a name a file gives (a library, a texture) is looked for: an
// absolute name as it is; a relative one beside the .obj file first
// (objFolder), then in the working folder.
OzmString OzmObjResolvePath(const char* objFolder, const char* name);

class OzmMtlLibraries
{
public:
    // Reads the library at path (resolved by the caller): false when it is
    // not a regular file that can be read whole.
    bool Load(const char* path);
    // The first block defining name, read into block: false when no
    // library defines it.
    bool Find(std::string_view name, OzmMtlBlock& block) const;
    int GetCount() const { return int(mLibraries.size()); }
    void Clear() { mLibraries.clear(); }

private:
    struct Library
    {
        std::string mText;
        // newmtl name → offset of its record in mText.
        std::unordered_map<std::string, size_t> mBlocks;
    };
    std::vector<Library> mLibraries;
};
