// Material objects: the ".material" compound holds ".nodes", one compound
// per network node with its ".type" (string), its ".params" compound and
// its ".connections" (string pairs: input name, "node.output").

#include <cmath>
#include <string>
#include <vector>

#include "fileio/alembic/alembic_archive.h"
#include "fileio/read/byte_cursor.h"
#include "geometry/file_texture.h"
#include "geometry/surface_material.h"
#include "objects/document.h"

namespace {
// Splits sample 0 of a string property at its NULs. The list is cleared before any check, so a
// missing property, another type or unreadable data leaves it empty; Convert relies on this when
// it ignores the result for ".type".
bool ReadStrings(const OzmAbcFile& file, int property, std::vector<std::string>& out)
{
    out.clear();
    OzmAbcSample sample;
    if (property < 0 || file.Properties()[property].mPod != eOzmAbcString) return false;
    if (!file.ReadSample(property, 0, sample) || !sample.mData) return false;
    OzmByteCursor cursor(sample.mData, size_t(sample.mBytes));
    while (!cursor.AtEnd())
    {
        // Each value ends at a NUL; a last one without ends with the sample.
        OzmByteCursor rest = cursor;
        const std::string_view value = cursor.TextToNul();
        // Empty values keep their place, which the pairing of connections needs: the bytes of
        // "ab", NUL, NUL, "c" give "ab", "" and "c", the last one through the copy taken before
        // the failed read.
        out.emplace_back(cursor.Ok() ? value : rest.Text(rest.Remaining()));
        if (!cursor.Ok()) break;
    }
    return true;
}

// A UTF-32 text (wide strings are stored 4 bytes a character) as UTF-8.
bool ReadWide(const OzmAbcFile& file, int property, std::string& out)
{
    out.clear();
    OzmAbcSample sample;
    // Neither the index nor the type is checked here, unlike in ReadStrings; the caller must do
    // both first.
    if (!file.ReadSample(property, 0, sample) || !sample.mData) return false;
    OzmByteCursor cursor(sample.mData, size_t(sample.mBytes));
    // One to three bytes left over at the end are ignored.
    while (cursor.Has(4))
    {
        uint32_t c = cursor.U32();
        // Only the first text is read, even when the sample holds several.
        if (c == 0) break;
        // Surrogates and values past the Unicode range have no valid UTF-8 form, so each becomes
        // U+FFFD.
        if (c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) c = 0xfffd;
        // One to four bytes by size: 0xe9 takes the second branch and gives 0xc3 0xa9.
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
            out += char(0xc0 | (c >> 6)), out += char(0x80 | (c & 0x3f));
        else if (c < 0x10000)
            out += char(0xe0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3f)), out += char(0x80 | (c & 0x3f));
        else
            out += char(0xf0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3f)),
                out += char(0x80 | ((c >> 6) & 0x3f)), out += char(0x80 | (c & 0x3f));
    }
    return true;
}

// A material without the property is left as it is. The type tag passed to Set must match the
// value behind the pointer.
void SetColor(OzmSurfaceMaterial& material, const char* property, const double* v)
{
    OzmProperty p = material.FindProperty(property);
    const OzmDouble3 value(v[0], v[1], v[2]);
    if (p.IsValid()) p.Set(&value, eOzmDouble3);
}

void SetScalar(OzmSurfaceMaterial& material, const char* property, double v)
{
    OzmProperty p = material.FindProperty(property);
    if (p.IsValid()) p.Set(&v, eOzmDouble);
}

// Copies the first sample of the float32 scalars directly under params; a parameter of another
// type, extent or name leaves the material untouched. The specular ones count only with phong set.
// cosinePower and eccentricity write the same property, so the later in the list wins.
void SetParameters(OzmSurfaceMaterial& material, bool phong, const OzmAbcFile& file, int params)
{
    if (params < 0) return;
    for (int at : file.Properties()[params].mProperties)
    {
        const OzmAbcProperty& p = file.Properties()[at];
        if (p.mKind != OzmAbcProperty::eScalar || p.mPod != eOzmAbcFloat32) continue;
        double v[3] = {};
        if (p.mExtent == 3 && file.ReadScalarDoubles(at, 0, v, 3))
        {
            if (p.mName == "ambientColor")
                SetColor(material, "AmbientColor", v);
            else if (p.mName == "color")
                SetColor(material, "DiffuseColor", v);
            else if (p.mName == "transparency")
                SetColor(material, "TransparentColor", v);
            else if (p.mName == "incandescence")
                SetColor(material, "EmissiveColor", v);
            else if (p.mName == "specularColor" && phong)
                SetColor(material, "SpecularColor", v);
        }
        else if (p.mExtent == 1 && file.ReadScalarDoubles(at, 0, v, 1))
        {
            if (p.mName == "diffuse")
                SetScalar(material, "DiffuseFactor", v[0]);
            else if (p.mName == "cosinePower" && phong)
                SetScalar(material, "ShininessExponent", v[0]);
            else if (p.mName == "eccentricity" && phong)
            {
                // Eccentricity to a specular exponent, in the precisions the
                // converters agree on.
                const float base = float(std::fmin(0.5, v[0]));
                // Below 0.05 the power would grow without bound, so the exponent is fixed at 300;
                // 0.05 itself gives about 275, 0.3 about 6.3, and from 0.5 upwards it stays near
                // 2.15 through the cap on base.
                const double exponent = v[0] < 0.05 ? 300.0 : 0.5 * double(std::pow(base, -2.106f));
                SetScalar(material, "ShininessExponent", double(float(exponent)));
            }
        }
    }
}

// The same pairs of names as in SetParameters, here for inputs driven by a texture; keep the two
// in step. Null means the input has no counterpart on this kind of material.
const char* TargetProperty(const std::string& input, bool phong)
{
    if (input == "ambientColor") return "AmbientColor";
    if (input == "color") return "DiffuseColor";
    if (input == "transparency") return "TransparentColor";
    if (input == "diffuse") return "DiffuseFactor";
    if (input == "incandescence") return "EmissiveColor";
    if (!phong) return nullptr;
    if (input == "specularColor") return "SpecularColor";
    if (input == "cosinePower" || input == "eccentricity") return "ShininessExponent";
    return nullptr;
}
}  // namespace

OzmSurfaceMaterial* OzmAlembicMaterialConverter::Find(const std::string& fullName) const
{
    for (const auto& entry : mMaterials)
        if (entry.first == fullName) return entry.second;
    return nullptr;
}

// Goes through the network nodes once, in stored order: file nodes are collected, a surface node
// becomes the current material, and connections are matched against the file nodes collected so
// far. The order of the nodes therefore affects the result.
OzmSurfaceMaterial* OzmAlembicMaterialConverter::Convert(const OzmAbcFile& file, int object, OzmDocument* document)
{
    if (!document || object <= 0 || size_t(object) >= file.Objects().size()) return nullptr;
    const OzmAbcObject& o = file.Objects()[object];
    if (OzmAlembicSchemaKind(o) != OzmAlembicSchemaReader::eMaterial) return nullptr;
    // A second call for the same object returns the material already made instead of adding
    // another to the document.
    if (OzmSurfaceMaterial* known = Find(o.mFullName)) return known;
    const int nodes = file.FindProperty(file.FindProperty(o.mProperties, ".material"), ".nodes");
    if (nodes < 0) return nullptr;
    // Several shader nodes each make a material; the first is the one the
    // name keeps, and the one returned, so that import and assignment agree.
    OzmSurfaceMaterial* first = nullptr;
    OzmSurfaceMaterial* current = nullptr;
    bool phong = false;
    std::vector<int> fileNodes;
    std::vector<std::string> type, connections;
    for (int node : file.Properties()[nodes].mProperties)
    {
        if (file.Properties()[node].mKind != OzmAbcProperty::eCompound) continue;
        ReadStrings(file, file.FindProperty(node, ".type"), type);
        const std::string kind = type.empty() ? std::string() : type[0];
        const int params = file.FindProperty(node, ".params");
        if (kind == "file")
            fileNodes.push_back(node);
        else if (kind == "lambert" || kind == "phong" || kind == "blinn")
        {
            // Both phong and blinn become a phong material; blinn's eccentricity is turned into an
            // exponent by SetParameters.
            phong = kind != "lambert";
            current = phong ? static_cast<OzmSurfaceMaterial*>(OzmSurfacePhong::Create(document, o.mName.c_str()))
                            : static_cast<OzmSurfaceMaterial*>(OzmSurfaceLambert::Create(document, o.mName.c_str()));
            if (current) SetParameters(*current, phong, file, params);
        }
        // Until a surface node has given a material there is nothing to connect to.
        if (!current) continue;
        if (!first)
        {
            first = current;
            mMaterials.emplace_back(o.mFullName, first);
        }
        if (fileNodes.empty() || !ReadStrings(file, file.FindProperty(node, ".connections"), connections)) continue;
        // Strings are taken in twos; an odd one at the end is dropped.
        for (size_t c = 0; c + 1 < connections.size(); c += 2)
        {
            const std::string& input = connections[c];
            // "file1.outColor" gives "file1"; without a dot the whole string is the node name.
            const std::string target = connections[c + 1].substr(0, connections[c + 1].find('.'));
            for (int fileNode : fileNodes)
            {
                if (file.Properties()[fileNode].mName != target) continue;
                // Made per connection, so a file node that feeds two inputs yields two textures.
                OzmFileTexture* texture = OzmFileTexture::Create(document, "");
                if (!texture) break;
                const int fileParams = file.FindProperty(fileNode, ".params");
                const int name = file.FindProperty(fileParams, "fileTextureName");
                std::string path;
                std::vector<std::string> strings;
                // ReadWide is reached only after the index and type are checked; ReadStrings
                // checks its own and may be given -1. If neither yields a path, the texture is
                // still connected, without a file name.
                if (name >= 0 && file.Properties()[name].mPod == eOzmAbcWstring && ReadWide(file, name, path))
                    texture->SetFileName(path.c_str());
                else if (ReadStrings(file, name, strings) && !strings.empty())
                    texture->SetFileName(strings[0].c_str());
                if (const char* property = TargetProperty(input, phong))
                {
                    OzmProperty p = current->FindProperty(property);
                    const OzmDouble3 white(1.0, 1.0, 1.0);
                    // Replaces the diffuse color SetParameters may have written, before the
                    // texture is connected to the same property.
                    if (input == "color" && p.IsValid()) p.Set(&white, eOzmDouble3);
                    if (p.IsValid()) p.ConnectSrcObject(texture);
                }
                break;
            }
        }
    }
    // Null when no surface node gave a material; nothing is recorded under the name then, and a
    // later call goes through the nodes again.
    return first;
}
