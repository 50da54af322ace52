/*
 * Moves the fields of file textures, and the blend modes of layered ones, between the objects and
 * the codec's current block. The readers come as a names step and a values step, and the writers
 * as a leading and a trailing step, which leaves the caller room to handle the properties between
 * them. Both writers take an optional second texture: null writes each field, otherwise a field
 * equal in both is left out, except "Version". The value reader matches this by leaving the
 * texture's own value in place where a field is absent.
 */
#include "fileio/native/records/texture_fields.h"

#include <cstring>

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "geometry/file_texture.h"
#include "geometry/layered_texture.h"
#include "platform/file_system.h"

namespace {
constexpr int kTextureVersion = 202;
// The index of a string is the value of the alpha source: the reader casts it to the enum and the
// writer indexes with it, so the order must follow the enum.
const char* const kAlphaSources[] = {"None", "RGB_Intensity", "Alpha_Black"};
}  // namespace

void OzmReadTextureNames(OzmIO& io, OzmFileTexture& texture, bool findMoved)
{
    // The name and the media are replaced only when their fields are present, while an absent
    // "FileName" or "RelativeFilename" sets an empty one.
    if (io.GetFieldInstanceCount("TextureName") > 0)
        texture.SetName(OzmObject::StripPrefix(io.ReadFieldString("TextureName", "")));
    texture.SetFileName(io.ReadFieldString("FileName", ""));
    texture.SetRelativeFileName(io.ReadFieldString("RelativeFilename", ""));
    // A file that moved with the scene is found beside it.
    if (findMoved && !io.HasEmbeddedFileCallback() && !OzmFileExists(texture.GetFileName()) &&
        *texture.GetRelativeFileName() && *io.GetFullPath())
    {
        const OzmString beside = OzmPathUtils::Clean(io.GetFullPathOf(texture.GetRelativeFileName()));
        OzmPlatformFileInfo info;
        // Only a regular file replaces the stored name; a folder found there leaves it as it was.
        if (OzmPlatformGetFileInfo(beside.Buffer(), info) && info.type == eOzmPlatformRegularFile)
            texture.SetFileName(beside.Buffer());
    }
    if (io.GetFieldInstanceCount("Media") > 0)
        texture.SetMediaString(OzmObject::StripPrefix(io.ReadFieldString("Media", "")));
}

void OzmReadTextureValues(OzmIO& io, OzmFileTexture& texture)
{
    // An absent field, or one with fewer than two values, leaves value untouched. The callers
    // therefore start from the texture's present pair and set it back unconditionally.
    auto readPair = [&io](const char* name, OzmVector2& value) {
        if (!io.BeginFieldRead(name)) return;
        if (io.GetRemainingValueCount() >= 2)
        {
            // Read in two statements because C++ does not fix the order in which the arguments of
            // a call are evaluated, and U comes first in the file.
            const double u = io.ReadValueDouble();
            const double v = io.ReadValueDouble();
            value = OzmVector2(u, v);
        }
        io.EndFieldRead();
    };
    OzmVector2 translation = texture.GetUVTranslation();
    readPair("ModelUVTranslation", translation);
    texture.SetUVTranslation(translation);
    OzmVector2 scaling = texture.GetUVScaling();
    readPair("ModelUVScaling", scaling);
    texture.SetUVScaling(scaling);
    if (io.GetFieldInstanceCount("Texture_Alpha_Source") > 0)
    {
        const char* source = io.ReadFieldString("Texture_Alpha_Source", "");
        // A string outside the table counts as "None", and "Alpha_Black" gives 2; without the
        // field the texture keeps its alpha source.
        int value = 0;
        for (int i = 0; i < 3; ++i)
            if (std::strcmp(source, kAlphaSources[i]) == 0) value = i;
        texture.SetAlphaSource(OzmTexture::EAlphaSource(value));
    }
    if (io.BeginFieldRead("Cropping"))
    {
        if (io.GetRemainingValueCount() >= 4)
        {
            const int left = io.ReadValueInt();
            const int right = io.ReadValueInt();
            const int top = io.ReadValueInt();
            const int bottom = io.ReadValueInt();
            // The file holds left, right, top, bottom, but the setter takes left, top, right,
            // bottom: stored values 1 2 3 4 become SetCropping(1, 3, 2, 4).
            texture.SetCropping(left, top, right, bottom);
        }
        io.EndFieldRead();
    }
}

void OzmWriteTextureLeading(OzmIO& io, const OzmFileTexture& texture, const OzmFileTexture* same)
{
    if (!same || texture.GetTextureType() != same->GetTextureType())
        io.WriteFieldString("Type", texture.GetTextureType().Buffer());
    io.WriteFieldInt("Version", kTextureVersion);
    const OzmString name = texture.GetNameWithNameSpacePrefix();
    if (!same || name != same->GetNameWithNameSpacePrefix()) io.WriteFieldString("TextureName", name.Buffer());
}

void OzmWriteTextureTrailing(OzmIO& io, OzmFileTexture& texture, OzmFileTexture* same)
{
    // The media names are compared without the "Video::" prefix, which is added only to the text
    // written; the reader passes that text through StripPrefix.
    if (!same || texture.GetMediaString() != same->GetMediaString())
    {
        OzmString media("Video::");
        media += texture.GetMediaString();
        io.WriteFieldString("Media", media.Buffer());
    }
    if (!same || std::strcmp(texture.GetFileName(), same->GetFileName()) != 0)
        io.WriteFieldString("FileName", texture.GetFileName());
    // Relative to the file written, as its video's name is; the texture
    // keeps its own.
    auto relativeOf = [&io](const OzmFileTexture& of) {
        return *of.GetFileName() ? OzmString(io.GetRelativePath(of.GetFileName()))
                                 : OzmString(of.GetRelativeFileName());
    };
    const OzmString relative = relativeOf(texture);
    // Both sides go through relativeOf, so what is compared is the text each texture would write,
    // not the relative name it stores.
    if (!same || relative != relativeOf(*same)) io.WriteFieldString("RelativeFilename", relative.Buffer());
    auto writePair = [&io](const char* field, const OzmVector2& value, const OzmVector2* other) {
        if (other && *other == value) return;
        io.BeginFieldWrite(field);
        io.WriteValueDouble(value[0]);
        io.WriteValueDouble(value[1]);
        io.EndFieldWrite();
    };
    writePair("ModelUVTranslation", texture.GetUVTranslation(), same ? &same->GetUVTranslation() : nullptr);
    writePair("ModelUVScaling", texture.GetUVScaling(), same ? &same->GetUVScaling() : nullptr);
    if (!same || texture.GetAlphaSource() != same->GetAlphaSource())
    {
        const int source = texture.GetAlphaSource();
        // A value outside the table is written as "None", which keeps the index within its three
        // entries.
        io.WriteFieldString("Texture_Alpha_Source", kAlphaSources[source >= 0 && source < 3 ? source : 0]);
    }
    // One differing side is enough to write all four, since the reader ignores a "Cropping" with
    // fewer than four values.
    if (!same || texture.GetCroppingLeft() != same->GetCroppingLeft() ||
        texture.GetCroppingRight() != same->GetCroppingRight() || texture.GetCroppingTop() != same->GetCroppingTop() ||
        texture.GetCroppingBottom() != same->GetCroppingBottom())
    {
        io.BeginFieldWrite("Cropping");
        io.WriteValueInt(texture.GetCroppingLeft());
        io.WriteValueInt(texture.GetCroppingRight());
        io.WriteValueInt(texture.GetCroppingTop());
        io.WriteValueInt(texture.GetCroppingBottom());
        io.EndFieldWrite();
    }
}

int OzmReadBlendModes(OzmIO& io, OzmLayeredTexture& texture)
{
    // The counts are those of the values the codec found in the record, so
    // the list never outgrows the record's bytes.
    if (!io.BeginFieldRead("BlendModes"))
    {
        texture.ResizeLayers(0);
        return 0;
    }
    // Taken before the loop, because the remaining count falls as values are read.
    const int layers = io.GetRemainingValueCount();
    texture.ResizeLayers(layers);
    for (int i = 0; i < layers; ++i)
    {
        const int mode = io.ReadValueInt();
        OzmLayeredTexture::Layer& layer = texture.GetLayer(i);
        // An unknown mode still uses up its value and its layer, so the modes after it stay with
        // their own layers.
        layer.mBlendMode = mode >= 0 && mode < OzmLayeredTexture::eBlendModeCount ? mode : OzmLayeredTexture::eNormal;
        layer.mAlpha = 1.0;
    }
    io.EndFieldRead();
    return layers;
}

// Only the modes are stored, not the layers' alpha, so a list read back is opaque. Without layers
// the field is written with no values, which reads back as an empty list.
void OzmWriteBlendModes(OzmIO& io, const OzmLayeredTexture& texture)
{
    io.BeginFieldWrite("BlendModes");
    for (int i = 0; i < texture.GetLayerCount(); ++i) io.WriteValueInt(texture.GetLayer(i).mBlendMode);
    io.EndFieldWrite();
}
