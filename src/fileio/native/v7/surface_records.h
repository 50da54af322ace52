#pragma once
// The version-7 records of NURBS curves and surfaces (both kinds), patches,
// trimmed surfaces, boundaries, lines and weighted maps: what follows the
// properties of each, for the record families (record_families.cpp).

class OzmObject;
class OzmReaderOzm7Impl;
class OzmWriterOzm7Impl;
struct OzmRecordHead;

bool OzmReadNurbsCurveContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteNurbsCurveContent(OzmWriterOzm7Impl& writer, OzmObject& object);
bool OzmReadNurbsSurfaceContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteNurbsSurfaceContent(OzmWriterOzm7Impl& writer, OzmObject& object);
bool OzmReadNurbContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteNurbContent(OzmWriterOzm7Impl& writer, OzmObject& object);
bool OzmReadPatchContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWritePatchContent(OzmWriterOzm7Impl& writer, OzmObject& object);
bool OzmReadTrimNurbsSurfaceContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteTrimNurbsSurfaceContent(OzmWriterOzm7Impl& writer, OzmObject& object);
bool OzmReadBoundaryContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteBoundaryContent(OzmWriterOzm7Impl& writer, OzmObject& object);
bool OzmReadLineContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteLineContent(OzmWriterOzm7Impl& writer, OzmObject& object);
// A weighted map's record has no properties: its whole body is the table.
bool OzmReadWeightedMapContent(OzmReaderOzm7Impl& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteWeightedMapRecord(OzmWriterOzm7Impl& writer, OzmObject& object);

// Every trimmed surface of scene groups its boundaries into regions again
// (files store no regions, only the boundaries' outer flags).
class OzmScene;
void OzmRebuildTrimRegions(OzmScene* scene);
