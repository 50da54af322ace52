#pragma once
// Row bodies of the version-5 families for the 5.8 layout's "Material",
// "Texture", "Video", skin and cluster "Deformer" and "GenericNode" object
// records, their block entered: each object made joins the connections'
// map through the reader's KeepRecordObject.

#include "fileio/native/records/record_families.h"

namespace OzmVersion5Records {
// Records of other types are passed over (true, nothing made); a cluster
// also goes to the reader's KeepRecordCluster.
bool ReadSceneObject(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// The node joins the scene; nothing is made outside a scene.
bool ReadGenericNodeObject(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
}  // namespace OzmVersion5Records
