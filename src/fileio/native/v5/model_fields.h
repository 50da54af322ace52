#pragma once
// Version-5 "Model" records, and their plain fields that need nothing the
// model records keep between records (names to resolve go to the reader):
// display state, culling, children's names, pivots, limits, targets and
// default-value channels (bodies in model_records.cpp, the writing ones in
// model_writer.cpp).

#include "fileio/native/records/record_families.h"

class OzmNode;
class OzmNodeAttribute;

namespace OzmVersion5Records {
// The legacy layout: every "Model" field of the current block, each node
// handed to the reader's KeepRecordNode; false when a block failed to load.
bool ReadModels(OzmRecordReader& reader);
// The row body of a "Model" object record of the 5.8 layout, its block
// entered.
bool ReadModelObject(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// A "Model" record's block, entered, into node: its own fields here, the
// ones the reader keeps in blocks of its layout through its hooks. Answers
// the null or mesh the record made for the node (the reader's passes look
// for them), whether attaching kept it or not; null for other kinds.
OzmNodeAttribute* ReadModel(OzmRecordReader& reader, OzmNode& node);
// The attribute of the record's "Type" word (none: a mesh), with its
// fields; answers as ReadModel. An attribute that cannot be read is
// reported to the user and left out.
OzmNodeAttribute* ReadModelAttribute(OzmRecordReader& reader, OzmNode& node);
// "Hidden" and "Shading"; a node without them is visible and hard-shaded.
void ReadModelDisplay(OzmRecordReader& reader, OzmNode& node);
void ReadModelCulling(OzmRecordReader& reader, OzmNode& node);
// The names of the node's children, resolved once every record is read.
void ReadModelChildren(OzmRecordReader& reader, OzmNode& node);
// The look-at and up-vector models go to the reader's KeepTargetName, with
// the rotations.
void ReadModelTarget(OzmRecordReader& reader, OzmNode& node);
// The "Package" and "File" pivot sets of the "Pivots" block.
void ReadModelPivots(OzmRecordReader& reader, OzmNode& node);
// The "Limits" block of the legacy layout.
void ReadModelLimits(OzmRecordReader& reader, OzmNode& node);

void WriteModelLimits(OzmRecordWriter& writer, OzmNode& node);
// The look-at and up-vector models by name, with their rotations.
void WriteModelTarget(OzmRecordWriter& writer, OzmNode& node);
// Nothing for a node without children.
void WriteModelChildren(OzmRecordWriter& writer, OzmNode& node);
// A legacy channel holding default values only: a single value is the
// channel's own, more are its children's, named by component or, asMatrix,
// by matrix cell.
void WriteChannel(OzmRecordWriter& writer, const char* name, const double* values, int count, bool asMatrix);
}  // namespace OzmVersion5Records
