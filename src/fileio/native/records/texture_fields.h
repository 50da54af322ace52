#pragma once
// The fields every native version gives file and layered textures around
// their properties: names, media and file names before them; UV values,
// alpha source and cropping after them; a layered texture's blend modes.

class OzmFileTexture;
class OzmIO;
class OzmLayeredTexture;

// "TextureName", "FileName", "RelativeFilename" and "Media" of the current
// block. With findMoved, a file that moved with the scene is found beside
// the file read through its relative name.
void OzmReadTextureNames(OzmIO& io, OzmFileTexture& texture, bool findMoved);
// "ModelUVTranslation" and "ModelUVScaling" (U, V), "Texture_Alpha_Source"
// and "Cropping" (left, right, top, bottom), each in the order written.
void OzmReadTextureValues(OzmIO& io, OzmFileTexture& texture);
// "Type", "Version" and "TextureName"; what an instance shares with same
// is left out.
void OzmWriteTextureLeading(OzmIO& io, const OzmFileTexture& texture, const OzmFileTexture* same);
// "Media" to "Cropping", with the relative name taken from the file written.
void OzmWriteTextureTrailing(OzmIO& io, OzmFileTexture& texture, OzmFileTexture* same);

// "BlendModes": one layer per value, each opaque, a mode outside the
// known ones read as normal; an absent field empties the list. Answers
// the layer count.
int OzmReadBlendModes(OzmIO& io, OzmLayeredTexture& texture);
void OzmWriteBlendModes(OzmIO& io, const OzmLayeredTexture& texture);
