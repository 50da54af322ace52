#pragma once
// The version-7 records of NURBS curves and surfaces (both kinds), patches,
// trimmed surfaces, boundaries, lines and weighted maps: what follows the
// properties of each, for the record families (ozm7_families.cpp).

class OzmObject;
class OzmRecordReader;
class OzmRecordWriter;
struct OzmRecordHead;

bool OzmReadNurbsCurveContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteNurbsCurveContent(OzmRecordWriter& writer, OzmObject& object);
bool OzmReadNurbsSurfaceContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteNurbsSurfaceContent(OzmRecordWriter& writer, OzmObject& object);
bool OzmReadNurbContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteNurbContent(OzmRecordWriter& writer, OzmObject& object);
bool OzmReadPatchContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWritePatchContent(OzmRecordWriter& writer, OzmObject& object);
bool OzmReadTrimNurbsSurfaceContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteTrimNurbsSurfaceContent(OzmRecordWriter& writer, OzmObject& object);
bool OzmReadBoundaryContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteBoundaryContent(OzmRecordWriter& writer, OzmObject& object);
bool OzmReadLineContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteLineContent(OzmRecordWriter& writer, OzmObject& object);
// A weighted map's record has no properties: its whole body is the table.
bool OzmReadWeightedMapContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
void OzmWriteWeightedMapRecord(OzmRecordWriter& writer, OzmObject& object);
