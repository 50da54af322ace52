/*
 * Reads the <material>, <effect> and <image> elements of a Collada document into plain structs. A
 * caller first runs OzmColladaParseMaterial, looks up the effect by the id it stores, and hands
 * the returned <instance_effect> with that effect to OzmColladaParseEffect. There the scopes are
 * pushed on one parameter stack, and the shading element's channels, textures and transparency are
 * read against it. Elements that are absent leave the defaults of the structs; no message is given
 * here, so the flags beside the values are what tells a caller what was found.
 */
#include "fileio/collada/collada_material_data.h"

#include <cctype>
#include <cstring>

namespace {
OzmString FirstToken(OzmXmlElement element)
{
    const std::string_view token = OzmColladaFirstToken(element.Text());
    return OzmString(token.data(), token.size());
}

// The first token of the element's text, upper-cased.
OzmString UpperToken(OzmXmlElement element)
{
    OzmString text = FirstToken(element);
    char* p = text.Buffer();
    // The cast keeps bytes above 127 from reaching toupper as negative numbers, for which its
    // behaviour is undefined.
    for (size_t i = 0; p && i < text.GetLen(); ++i) p[i] = char(std::toupper(static_cast<unsigned char>(p[i])));
    return text;
}

// The image name is replaced only when the whole chain resolves. With texture="s", a newparam "s"
// whose sampler2D has the source "f", and a newparam "f" whose surface has the <init_from> "img1",
// the result is "img1"; if a link is missing, it stays "s".
void ParseTexture(OzmXmlElement texture, const OzmColladaParamStack& params, OzmColladaTextureData& out)
{
    out.mImage = OzmColladaAttr(texture, "texture");
    // A sampler names a surface, whose <init_from> names the image; a
    // texture may also name the image itself.
    if (const OzmXmlElement sampler = params.FindNewParam(out.mImage.Buffer()))
    {
        const OzmXmlElement sampler2D = sampler.FirstChild("sampler2D");
        const OzmXmlElement source = sampler2D ? sampler2D.FirstChild("source") : OzmXmlElement();
        const OzmString surfaceSid = source ? FirstToken(source) : OzmString();
        if (const OzmXmlElement surfaceParam = params.FindNewParam(surfaceSid.Buffer()))
        {
            const OzmXmlElement surface = surfaceParam.FirstChild("surface");
            const OzmXmlElement init = surface ? surface.FirstChild("init_from") : OzmXmlElement();
            if (init) out.mImage = FirstToken(init);
        }
    }
    const OzmXmlElement extra = texture.FirstChild("extra");
    OzmXmlElement technique = extra ? extra.FirstChild("technique") : OzmXmlElement();
    // Only the techniques of the first <extra> are searched, and the first one with this profile
    // is taken. When none has it, technique ends up null and the settings stay empty.
    while (technique && std::strcmp(OzmColladaAttr(technique, "profile"), "VASKO") != 0)
        technique = technique.Next("technique");
    out.mHasVasko = bool(technique);
    for (OzmXmlElement child = technique ? technique.FirstChild() : OzmXmlElement(); child; child = child.Next())
        out.mSettings.push_back(OzmColladaTextureData::Setting{OzmString(child.Name()), UpperToken(child)});
}

// The texture is read before the <param>, so that it is recorded even when the parameter does not
// resolve and the method returns early.
void ParseChannel(OzmXmlElement element, const OzmColladaParamStack& params, OzmColladaShadingChannel& out)
{
    out.mName = element.Name();
    OzmXmlElement asFloat, asColor;
    if (const OzmXmlElement texture = element.FirstChild("texture"))
    {
        out.mHasTexture = true;
        ParseTexture(texture, params, out.mTexture);
    }
    if (const OzmXmlElement param = element.FirstChild("param"))
    {
        out.mHasParam = true;
        const char* ref = OzmColladaAttr(param, "ref");
        const OzmXmlElement newParam = params.FindNewParam(ref);
        out.mParamFound = bool(newParam);
        // A reference that does not resolve leaves the number and the colour at zero; a <float> or
        // <color> beside the <param> is not used in its place.
        if (!newParam) return;
        const OzmXmlElement setParam = params.FindSetParam(ref);
        // The setparam replaces the newparam as a whole: if it holds no <float>, the one of the
        // newparam is not looked at. Without a newparam of that name a setparam does not count at
        // all.
        const OzmXmlElement holder = setParam ? setParam : newParam;
        asFloat = holder.FirstChild("float");
        asColor = holder.FirstChild("float4");
        if (!asColor) asColor = holder.FirstChild("float3");
    }
    else
    {
        asFloat = element.FirstChild("float");
        asColor = element.FirstChild("color");
    }
    if (asFloat) OzmColladaReadNumbers(asFloat, &out.mFloat, 1);
    // Three numbers are read even from a <float4>, so its fourth is dropped. A text "0.5 0.2"
    // gives 0.5, 0.2, 0.
    if (asColor) OzmColladaReadNumbers(asColor, out.mColor, 3);
}

void ParseTransparency(OzmXmlElement shading, OzmColladaTransparency& out)
{
    if (const OzmXmlElement transparency = shading.FirstChild("transparency"))
    {
        out.mHasAmount = true;
        const OzmXmlElement value = transparency.FirstChild("float");
        // The number stands in a <float> child or directly in <transparency>. A failed read leaves
        // mAmount untouched, so it has to be set to 0 here or it would keep its default of 1.
        if (OzmColladaReadNumbers(value ? value : transparency, &out.mAmount, 1) != 1) out.mAmount = 0.0;
    }
    if (const OzmXmlElement transparent = shading.FirstChild("transparent"))
    {
        // An empty or absent attribute keeps the default mode.
        if (*OzmColladaAttr(transparent, "opaque")) out.mMode = OzmColladaAttr(transparent, "opaque");
        if (const OzmXmlElement color = transparent.FirstChild("color"))
        {
            // Numbers that are missing keep their 1.0: "0.2 0.3 0.4" gives an alpha of 1.
            // mHasColor is set even when no number could be read.
            OzmColladaReadNumbers(color, out.mRgba, 4);
            out.mHasColor = true;
        }
        out.mHasTexture = bool(transparent.FirstChild("texture"));
    }
}

// The element's name picks the kind and with it the fields that are filled; a name not listed here
// leaves the kind at eOther and the other fields at their defaults.
void ParseValue(OzmXmlElement value, OzmColladaParamValue& out)
{
    if (value.Is("int"))
    {
        out.mKind = OzmColladaParamValue::eInt;
        bool overflow = false;
        const std::string_view text = value.Text();
        if (!OzmColladaReadInt(text.data(), text.data() + text.size(), out.mInt, overflow) || overflow) out.mInt = 0;
    }
    else if (value.Is("float"))
    {
        out.mKind = OzmColladaParamValue::eFloat;
        OzmColladaReadNumbers(value, out.mNumbers, 1);
    }
    else if (value.Is("float3"))
    {
        out.mKind = OzmColladaParamValue::eFloat3;
        OzmColladaReadNumbers(value, out.mNumbers, 3);
    }
    else if (value.Is("float4x4"))
    {
        out.mKind = OzmColladaParamValue::eFloat4x4;
        // The indices 0, 5, 10 and 15 are the diagonal. A text of only 12 numbers therefore keeps
        // 0 0 0 1 as its last four.
        for (int k = 0; k < 16; ++k) out.mNumbers[k] = k % 5 == 0 ? 1.0 : 0.0;
        OzmColladaReadNumbers(value, out.mNumbers, 16);
    }
    else if (value.Is("string"))
    {
        out.mKind = OzmColladaParamValue::eString;
        const std::string_view text = value.Text();
        out.mText = OzmString(text.data(), text.size());
    }
    else if (value.Is("surface"))
    {
        out.mKind = OzmColladaParamValue::eSurface;
        const OzmXmlElement init = value.FirstChild("init_from");
        out.mHasInit = bool(init);
        if (init) out.mImage = FirstToken(init);
    }
}
}  // namespace

// ---- Parameter scopes -----------------------------------------------------------------

void OzmColladaParamStack::Push(OzmXmlElement element)
{
    // The counts tell Pop how many entries belong to this scope. Both are stored even when zero,
    // so that the two count arrays stay equally long and one Push matches one Pop.
    int newCount = 0, setCount = 0;
    for (OzmXmlElement child = element ? element.FirstChild() : OzmXmlElement(); child; child = child.Next())
    {
        if (child.Is("newparam"))
        {
            mNewParams.Add(child);
            ++newCount;
        }
        else if (child.Is("setparam"))
        {
            mSetParams.Add(child);
            ++setCount;
        }
    }
    mNewCounts.Add(newCount);
    mSetCounts.Add(setCount);
}

// Cuts both lists back by the counts of the newest scope: five newparams in scopes of 2 and 3
// become 2. Without an open scope nothing happens.
void OzmColladaParamStack::Pop()
{
    const int last = mNewCounts.GetCount() - 1;
    if (last < 0) return;
    mNewParams.Resize(mNewParams.GetCount() - mNewCounts.GetAt(last));
    mSetParams.Resize(mSetParams.GetCount() - mSetCounts.GetAt(last));
    mNewCounts.RemoveLast();
    mSetCounts.RemoveLast();
}

// Searching from the back makes the newest scope win, and within one scope the last of equal sids.
// A null sid finds nothing and gives a null element.
OzmXmlElement OzmColladaParamStack::FindNewParam(const char* sid) const
{
    for (int i = mNewParams.GetCount() - 1; sid && i >= 0; --i)
        if (std::strcmp(OzmColladaAttr(mNewParams.GetAt(i), "sid"), sid) == 0) return mNewParams.GetAt(i);
    return OzmXmlElement();
}

OzmXmlElement OzmColladaParamStack::GetSetParam(int index) const
{
    return index >= 0 && index < mSetParams.GetCount() ? mSetParams.GetAt(index) : OzmXmlElement();
}

// Searches from the back as FindNewParam does, so among setparams of equal ref the one pushed last
// is returned.
OzmXmlElement OzmColladaParamStack::FindSetParam(const char* ref) const
{
    for (int i = mSetParams.GetCount() - 1; ref && i >= 0; --i)
        if (std::strcmp(OzmColladaAttr(mSetParams.GetAt(i), "ref"), ref) == 0) return mSetParams.GetAt(i);
    return OzmXmlElement();
}

// ---- Materials and effects ------------------------------------------------------------------

OzmXmlElement OzmColladaParseMaterial(OzmXmlElement material, OzmColladaMaterialData& out)
{
    // Starts from defaults, so that a struct used for several materials keeps nothing of the one
    // before. mHasEffect and mEffect are left for the caller to fill.
    out = OzmColladaMaterialData();
    out.mId = OzmColladaAttr(material, "id");
    out.mName = OzmColladaAttr(material, "name");
    const OzmXmlElement instance = material.FirstChild("instance_effect");
    out.mHasInstance = bool(instance);
    // A url without '#' gives an empty id.
    if (instance) out.mEffectId = OzmColladaUrlId(OzmColladaAttr(instance, "url"));
    return instance;
}

// Leaves out at eNone when neither an import nor a shading element is found. It does not reset
// out, and it appends to the lists in it, so the caller passes a fresh struct.
void OzmColladaParseEffect(OzmXmlElement instance, OzmXmlElement effect, OzmColladaEffectData& out)
{
    // Every material reads its effect with its own setparams.
    OzmColladaParamStack params;
    params.Push(instance);
    // Only the first <extra> of the effect is looked at. This branch runs while just the instance
    // is on the stack, so the setparams copied below are those of the material alone.
    if (const OzmXmlElement extra = effect.FirstChild("extra");
        extra && std::strcmp(OzmColladaAttr(extra, "type"), "import") == 0)
        for (OzmXmlElement technique = extra.FirstChild("technique"); technique;
             technique = technique.Next("technique"))
            if (std::strcmp(OzmColladaAttr(technique, "profile"), "NVIDIA_FXCOMPOSER") == 0)
            {
                const OzmXmlElement import = technique.FirstChild("import");
                // A technique of this profile without an <import> ends the reading with eNone;
                // profile_COMMON is not tried then.
                if (!import) return;
                out.mKind = OzmColladaEffectData::eShader;
                out.mImportUrl = OzmColladaAttr(import, "url");
                for (int i = 0; i < params.GetSetParamCount(); ++i)
                {
                    const OzmXmlElement setParam = params.GetSetParam(i);
                    OzmColladaSetParam& param = out.mSetParams.emplace_back();
                    param.mRef = OzmColladaAttr(setParam, "ref");
                    for (OzmXmlElement value = setParam.FirstChild(); value; value = value.Next())
                        ParseValue(value, param.mValues.emplace_back());
                }
                return;
            }
    const OzmXmlElement profile = effect.FirstChild("profile_COMMON");
    const OzmXmlElement technique = profile ? profile.FirstChild("technique") : OzmXmlElement();
    OzmXmlElement shading = technique ? technique.FirstChild() : OzmXmlElement();
    // Skip what the technique may hold before its shading element.
    while (shading && (shading.Is("asset") || shading.Is("image") || shading.Is("newparam") || shading.Is("extra")))
        shading = shading.Next();
    if (!shading) return;
    out.mKind = OzmColladaEffectData::eCommon;
    out.mModel = shading.Name();
    // Parameters resolve innermost first: technique, profile, effect.
    params.Push(effect);
    params.Push(profile);
    params.Push(technique);
    ParseTransparency(shading, out.mTransparency);
    // Every child becomes a channel, so <transparent> and <transparency> appear here as well as in
    // mTransparency.
    for (OzmXmlElement child = shading.FirstChild(); child; child = child.Next())
        ParseChannel(child, params, out.mChannels.emplace_back());
}

// ---- Images ------------------------------------------------------------------------------------

void OzmColladaParseImage(OzmXmlElement image, OzmColladaImageData& out)
{
    // out is not reset: an <image> without <init_from> returns before mPathOk and mPath are
    // written.
    out.mId = OzmColladaAttr(image, "id");
    out.mName = OzmColladaAttr(image, "name");
    const OzmXmlElement init = image.FirstChild("init_from");
    out.mHasInit = bool(init);
    if (!init) return;
    // Blanks are trimmed before the escapes are decoded, so a "%20" at either end stays part of
    // the path.
    out.mPathOk = OzmColladaDecodeUri(OzmColladaTrim(init.Text()), out.mPath);
    if (!out.mPathOk) return;
    // "file:///tex/a.png" names /tex/a.png, "file:///C:/a.png" names C:/a.png.
    if (out.mPath.Find("file://") == 0)
    {
        out.mPath = out.mPath.Mid(7);
        const char* text = out.mPath.Buffer();
        // text[1] is tested first, so that a path of just "/" is not read past its end.
        // "/C|/a.png" loses its slash; "/tex/a.png" has an 'e' in the third place and keeps it.
        if (text[0] == '/' && text[1] && (text[2] == ':' || text[2] == '|')) out.mPath = out.mPath.Mid(1);
    }
    const int bar = out.mPath.Find("|");
    // Only the first bar is changed, with or without a scheme: "C|/a.png" becomes "C:/a.png".
    if (bar >= 0) out.mPath.Buffer()[bar] = ':';
}
