/*
 * Loads material libraries as whole texts, finds a material in them by name and builds a surface
 * material from its values. Load only indexes where each "newmtl" line starts; Find hands the text
 * from that offset to the block parser, so a material's values are read when it is asked for. The
 * parsed block then goes to OzmMtlMakeMaterial. Load and the parser set up their line readers
 * alike, so both split continued lines the same way.
 */
#include "fileio/obj/mtl_library.h"

#include <cstdio>

#include "base/file_utils.h"
#include "base/number_text.h"
#include "base/path_utils.h"
#include "fileio/obj/obj_records.h"
#include "fileio/read/line_reader.h"
#include "geometry/surface_material.h"

namespace {
// Libraries are small; anything larger is not one.
constexpr OzmInt64 kMaxLibraryBytes = OzmInt64(256) << 20;

// "%lf%lf%lf": all three or the value is not given.
bool ReadColor(std::string_view text, double* color)
{
    // Reading into a local array leaves the caller's colour untouched when fewer than three
    // numbers are found, as in "Kd 1 0.5".
    double values[3];
    if (OzmObjReadReals(text, values, 3) != 3) return false;
    for (int i = 0; i < 3; ++i) color[i] = values[i];
    return true;
}

void SetColor(OzmProperty& property, const double* color)
{
    OzmDouble3 value(color[0], color[1], color[2]);
    property.Set(&value, eOzmDouble3);
}

void SetReal(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

const double kWhite[3] = {1, 1, 1};

bool ReadReal(std::string_view text, double& value)
{
    return OzmObjReadReals(text, &value, 1) == 1;
}
}  // namespace

void OzmMtlParseBlock(std::string_view text, OzmMtlBlock& block)
{
    OzmLineOptions options;
    options.mContinuation = '\\';
    options.mSkipBlankLines = true;
    OzmLineReader lines(options);
    lines.Open(text.data(), text.size());
    std::string_view line;
    bool first = true;
    while (lines.Next(line))
    {
        std::string_view keyword, rest;
        OzmObjSplitRecord(line, keyword, rest);
        if (keyword == "newmtl")
        {
            // The text may run on to the library's end, so the first "newmtl" is stepped over and
            // the second ends the block.
            if (!first) break;
            first = false;
            continue;
        }
        // Each line sets its flag afresh, so the last one counts: a good "Kd" followed by a
        // malformed one leaves mHasDiffuse false.
        if (keyword == "Ka")
            block.mHasAmbient = ReadColor(rest, block.mAmbient);
        else if (keyword == "Kd")
            block.mHasDiffuse = ReadColor(rest, block.mDiffuse);
        else if (keyword == "Ks")
            block.mHasSpecular = ReadColor(rest, block.mSpecular);
        else if (keyword == "Tf")
            block.mHasFilter = ReadColor(rest, block.mFilter);
        else if (keyword == "Ns")
            block.mHasShininess = ReadReal(rest, block.mShininess);
        else if (keyword == "Tr")
            block.mHasTransparency = ReadReal(rest, block.mTransparency);
        else if (keyword == "d")
            block.mHasDissolve = ReadReal(rest, block.mDissolve);
        else if (keyword == "illum")
        {
            OzmDecimal number;
            // Clamping comes before the cast so that an oversized number still fits an int; an
            // unreadable one leaves the earlier value.
            if (OzmNumberReadDecimal(rest.data(), rest.data() + rest.size(), number))
                block.mIllumination = int(OzmNumberClamp(number, INT32_MIN, INT32_MAX));
        }
        else if (keyword == "map_Kd")
            block.mDiffuseMap.assign(rest.data(), rest.size());
    }
}

OzmSurfaceLambert* OzmMtlMakeMaterial(OzmObject* container, const char* name, const OzmMtlBlock& block)
{
    OzmSurfacePhong* phong = nullptr;
    OzmSurfaceLambert* material = nullptr;
    // Models 0 and 1, and negative numbers, give a Lambert material; 2 and up give a Phong. With a
    // Lambert, phong stays null and the specular and shininess values are dropped.
    if (block.mIllumination < 2)
        material = OzmSurfaceLambert::Create(container, name);
    else
        material = phong = OzmSurfacePhong::Create(container, name);
    if (!material) return nullptr;
    if (block.mHasAmbient)
    {
        SetColor(material->Ambient, block.mAmbient);
        SetReal(material->AmbientFactor, 1.0);
    }
    if (block.mHasDiffuse)
    {
        SetColor(material->Diffuse, block.mDiffuse);
        SetReal(material->DiffuseFactor, 1.0);
    }
    if (phong)
    {
        if (block.mHasSpecular)
        {
            SetColor(phong->Specular, block.mSpecular);
            SetReal(phong->SpecularFactor, 1.0);
        }
        if (block.mHasShininess) SetReal(phong->Shininess, block.mShininess);
    }
    // Dissolve rules over the other two; a transparency takes the filter
    // colour as its colour, which is how the writer spells a transparent
    // colour and its factor.
    if (block.mHasDissolve)
    {
        // Dissolve counts the opposite way to transparency: "d 0.25" gives a factor of 0.75, while
        // "Tr 0.25" is stored as 0.25.
        SetColor(material->TransparentColor, kWhite);
        SetReal(material->TransparencyFactor, 1.0 - block.mDissolve);
    }
    else if (block.mHasTransparency)
    {
        SetColor(material->TransparentColor, block.mHasFilter ? block.mFilter : kWhite);
        SetReal(material->TransparencyFactor, block.mTransparency);
    }
    else if (block.mHasFilter)
    {
        SetColor(material->TransparentColor, block.mFilter);
        SetReal(material->TransparencyFactor, 1.0);
    }
    return material;
}

// An absolute name is returned without looking for the file. A relative one is tried beside the
// OBJ file first and otherwise comes back as given, so a result does not mean that the file
// exists.
OzmString OzmObjResolvePath(const char* objFolder, const char* name)
{
    if (!name || !*name) return OzmString();
    if (!OzmPathUtils::IsRelative(name)) return OzmString(name);
    if (objFolder && *objFolder)
    {
        OzmString beside = OzmPathUtils::Bind(objFolder, name, true);
        if (OzmFileOrFolderExists(beside.Buffer())) return beside;
    }
    return OzmString(name);
}

// The library joins the list only after a complete read, so a failed load leaves those loaded
// earlier as they were.
bool OzmMtlLibraries::Load(const char* path)
{
    OzmPlatformFileInfo info;
    FILE* file = OzmFileOpenRegular(path, info);
    if (!file) return false;
    Library library;
    char buffer[64 * 1024];
    bool ok = true;
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
    {
        if (OzmInt64(library.mText.size() + got) > kMaxLibraryBytes)
        {
            ok = false;
            break;
        }
        library.mText.append(buffer, got);
    }
    // A zero count from fread means either the end or an error, and ferror must tell them apart
    // before the file is closed.
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) return false;

    OzmLineOptions options;
    options.mContinuation = '\\';
    options.mSkipBlankLines = true;
    OzmLineReader lines(options);
    lines.Open(library.mText.data(), library.mText.size());
    std::string_view line;
    while (lines.Next(line))
    {
        std::string_view keyword, rest;
        OzmObjSplitRecord(line, keyword, rest);
        if (keyword != "newmtl") continue;
        const std::string_view name = OzmObjFirstWord(rest);
        if (name.empty()) continue;
        // emplace keeps the first of two materials with the same name. An offset is stored because
        // moving the library into the list may move its text in memory.
        library.mBlocks.emplace(std::string(name), size_t(lines.LineOffset()));
    }
    mLibraries.push_back(std::move(library));
    return true;
}

bool OzmMtlLibraries::Find(std::string_view name, OzmMtlBlock& block) const
{
    const std::string key(name);
    // Libraries are searched in loading order and the first match wins. The block is not reset, so
    // values the material lacks stay as the caller passed them.
    for (const Library& library : mLibraries)
    {
        auto found = library.mBlocks.find(key);
        if (found == library.mBlocks.end()) continue;
        const std::string_view text(library.mText);
        OzmMtlParseBlock(text.substr(found->second), block);
        return true;
    }
    return false;
}
