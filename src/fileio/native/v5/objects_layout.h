#pragma once
// The 5.8 layout of version-5 files: the "Definitions" list, the "Objects"
// it lists and the "Connections" among them, which name the objects by
// their records' keys (OzmModelRegistry5 keeps them).

class OzmIO;
class OzmNode;
class OzmObject;
class OzmRecordReader;
class OzmScene;
class OzmStatus;
struct OzmModelRegistry5;

// The "Objects" of each type the "Definitions" list, in the list's order,
// each through its family's row; "Model::Scene" names root. Fills the
// map of keys to objects and names the models.
void OzmReadObjects5(OzmRecordReader& reader, OzmModelRegistry5& registry, OzmScene& scene, OzmNode& root);
// Keeps object under the key of the record being read, for the map.
void OzmKeepObject5(OzmModelRegistry5& registry, OzmObject* object);
// The "Connections" among the objects read; false (eInvalidFile
// "Malformed scene graph") for one that closes a cycle of nodes. Then
// clusters whose indices name no point of their geometry are dropped
// (eIndexOutOfRange), and texture elements without textures take their
// node's.
bool OzmReadConnections5(OzmIO& io, OzmStatus& status, OzmModelRegistry5& registry);
// Models named as producer cameras hand their cameras to the scene's
// camera settings and go, forgotten by name and key; a switcher model
// becomes the scene's switcher.
void OzmTakeOverCameraModels5(OzmScene& scene, OzmModelRegistry5& registry);
