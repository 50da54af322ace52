#pragma once
// The content stream of geometry off-loading: a geometry's control points
// and layers (OzmGeometryBase::WriteContentTo / ReadContentFrom), a layer's
// 47 slot entries (OzmLayer::WriteContent / ReadContent) and an element's
// record (OzmLayerElement::WriteContent / ReadContent), as bytes that the
// same process reads back. Materials and textures travel as their objects'
// unique ids and user data by value, so no address is ever read back.

class OzmLayerElement;
class OzmLayerElementArray;
class OzmUserStream;

// A typed element's record from its two arrays: direct items (object ids
// for arrays of references), index items, both modes and the name. False
// for a missing array or a short write.
bool OzmWriteLayerElementContent(OzmUserStream& stream, const OzmLayerElement& element, OzmLayerElementArray* direct,
                                 OzmLayerElementArray* index);
// Reads such a record into the arrays; an object id becomes the live object
// of the element's kind (material or texture) in the manager of the
// element's owner, null when there is none. False for a missing array, a
// short read or a mode out of range.
bool OzmReadLayerElementContent(OzmUserStream& stream, OzmLayerElement& element, OzmLayerElementArray* direct,
                                OzmLayerElementArray* index);
