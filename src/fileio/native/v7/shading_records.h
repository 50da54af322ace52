#pragma once
// Version-7 records of textures, videos, thumbnails and the shading
// objects: the bodies and contents the record-family rows name, and the
// inline thumbnail that scene information and takes carry.

#include "fileio/native/v7/ozm7_families.h"

class OzmDocumentInfo;
class OzmIO;
class OzmManager;
class OzmStatus;
class OzmThumbnail;

namespace OzmVersion7Records {
// "Material": version, shading model, multi-layer flag, properties. The
// reader makes a reference clone of the material referenced, else a
// material of the class the shading model names; nothing when that class
// is no material or the id was read already.
bool ReadMaterial(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void WriteMaterial(OzmRecordWriter& writer, OzmObject& object);
}  // namespace OzmVersion7Records

// "Texture": a file texture's names, media, UV values, alpha source and cropping.
bool OzmReadTextureRecord(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void OzmWriteTextureRecord(OzmRecordWriter& writer, OzmObject& object);
// "LayeredTexture": one blend mode and (after OZM201100) one alpha per layer.
bool OzmReadLayeredTextureRecord(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void OzmWriteLayeredTextureRecord(OzmRecordWriter& writer, OzmObject& object);
void OzmWriteProceduralTextureRecord(OzmRecordWriter& writer, OzmObject& object);
// "Video": the clip's names and, when media are embedded, its file.
bool OzmReadVideoContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteVideoRecord(OzmRecordWriter& writer, OzmObject& object);
// "Thumbnail": none for a thumbnail without a size.
bool OzmReadThumbnailRecord(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
void OzmWriteThumbnailRecord(OzmRecordWriter& writer, OzmObject& object);
// A container's embedded template files.
bool OzmReadContainerContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteContainerContent(OzmRecordWriter& writer, OzmObject& object);

// The inline "Thumbnail" field of the current block: nothing for null or
// a thumbnail without a size.
void OzmWriteInlineThumbnail(OzmIO& io, OzmRecordWriter& writer, const OzmThumbnail* thumbnail);
// After an animation stack's properties, for export versions up to
// OZM201400: the scene thumbnail's properties and its inline field, which
// readers pass over.
void OzmWriteStackThumbnail(OzmRecordWriter& writer, OzmObject& stack);
// A new unnamed thumbnail from the inline field of the current block; null
// when there is none or it holds no raw picture.
OzmThumbnail* OzmReadInlineThumbnail(OzmIO& io, OzmManager& manager, OzmStatus& status);
// The "SceneInfo" record of the current block with its inline scene
// thumbnail (see fileio/native/records/scene_info_record.h).
OzmDocumentInfo* OzmReadSceneInfoWithThumbnail(OzmIO& io, OzmManager& manager, OzmStatus& status);
void OzmWriteSceneInfoWithThumbnail(OzmRecordWriter& writer, OzmIO& io, const OzmDocumentInfo& info);
