#pragma once
// Version-6 "Model" and "NodeAttribute" records and the geometry content
// they carry, for the rows of ozm6_families.cpp (bodies in
// model_records.cpp and geometry_content.cpp).

#include "fileio/native/records/record_families.h"

class OzmNodeAttribute;

namespace OzmVersion6Records {
// A node with the attribute its record embeds or shares (by
// "NodeAttributeName"); an attribute without a node (false for a type
// word no attribute class answers to).
bool ReadModel(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
bool ReadNodeAttribute(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// Every node but the root, with its attribute unless that has a record of
// its own; attributes with such a record, and those without a node.
void WriteModel(OzmRecordWriter& writer, OzmObject& node);
void WriteNodeAttribute(OzmRecordWriter& writer, OzmObject& attribute);
// An attribute written as a record of its own when it has a node: a
// geometry other than a mesh, a patch or a NURBS (writer_ozm6_impl.cpp).
bool IsSeparateAttribute(const OzmManager& manager, const OzmObject& attribute);

// geometry_content.cpp: a geometry's content after its properties; false
// when it failed its checks. Embedded targets are made in container.
bool ReadGeometryContent(OzmRecordReader& reader, OzmNodeAttribute& attribute, OzmObject* container);
void WriteGeometryContent(OzmRecordWriter& writer, OzmNodeAttribute& attribute);
}  // namespace OzmVersion6Records
