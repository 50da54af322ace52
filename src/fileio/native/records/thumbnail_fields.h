#pragma once
// The fields of a thumbnail as native files of every version store them,
// in an object record of their own or as the "Thumbnail" field that scene
// information, summaries and takes carry. Versions differ in how the pixels
// travel, in what a short pixel list gives, and in their property table.

#include <functional>

class OzmIO;
class OzmManager;
class OzmThumbnail;

struct OzmThumbnailFieldStyle
{
    // The pixels as one byte array; otherwise one int value per byte.
    bool mByteArray = false;
    // Fewer pixel values than the image holds leave the rest zero;
    // otherwise the thumbnail is refused.
    bool mPadShortPixels = false;
    // The property table after the pixels; none when empty.
    std::function<void(const OzmThumbnail&)> mWriteProperties;
    // Read before the size is applied, so that a custom size is the one
    // the pixels were written with; none when empty.
    std::function<void(OzmThumbnail&)> mReadProperties;
};

// Into the current block: "Format", "Size", "ImageEncoding" 0 and
// "ImageData" (when the thumbnail has pixels, or always with alwaysPixels),
// only when withPixels; then the properties, naming the custom size the
// pixels have whatever the properties were changed to since.
void OzmWriteThumbnailFields(OzmIO& io, const OzmThumbnail& thumbnail, const OzmThumbnailFieldStyle& style,
                             bool withPixels, bool alwaysPixels);

// From the current block: "Version" (ignored), "Format", the properties,
// and with pixels, "Size" and "ImageData". False when the pixels are short
// and the style does not pad; values past the image are ignored and each
// int keeps its low 8 bits.
bool OzmReadThumbnailFields(OzmIO& io, OzmThumbnail& thumbnail, const OzmThumbnailFieldStyle& style, bool pixels);

// The "Thumbnail" field of the current block: nothing for null or a
// thumbnail without a size.
void OzmWriteEmbeddedThumbnail(OzmIO& io, const OzmThumbnail* thumbnail, const OzmThumbnailFieldStyle& style);
// A new unnamed thumbnail from the "Thumbnail" field of the current block;
// null when there is none, it is not a raw picture ("ImageEncoding" 0), has
// no size or its pixels are refused.
OzmThumbnail* OzmReadEmbeddedThumbnail(OzmIO& io, OzmManager& manager, const OzmThumbnailFieldStyle& style);
